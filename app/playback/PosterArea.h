#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QLabel;

namespace pellucor {

class AlphaImage;
class MediaPlayer;
class Pictures;

// The poster area: the poster picture, the play icon over it (normal or lit)
// and the player's view, which covers them all while a video is shown. It is
// in one state at a time, and only setState() shows and hides its parts. The
// area is also the one place the poster is loaded.
class PosterArea
{
public:
    enum class State {
        Poster, // the poster with the normal play icon
        LitPoster, // the poster with the lit play icon: the pointer is on it
        // The poster with both icons, the lit one in front: an extraction
        // brought the normal icon back while the pointer was on the lit one.
        BothIcons,
        Playing, // the player's view over the whole area
    };

    PosterArea(QLabel& poster, AlphaImage& icon, AlphaImage& litIcon, MediaPlayer& player, const Pictures& pictures);

    State state() const { return m_state; }
    void setState(State state);

    // Loads the poster at `address` and shows it: the page's poster, which
    // showPosterAgain() loads afresh. The user may act while it comes; a
    // poster loaded meanwhile is the newer one and stays.
    void showPoster(const QString& address);
    void showPosterAgain();

    // Whether the pointer is on the play icon's place, lit or not, shown or not.
    bool isPointerOnIcon() const;

private:
    void load(const QString& address);
    // The poster's size on the screen, in device pixels: no picture needs
    // decoding larger than this.
    QSize posterPixels() const;

    QLabel& m_poster;
    AlphaImage& m_icon;
    AlphaImage& m_litIcon;
    MediaPlayer& m_player;
    const Pictures& m_pictures;
    State m_state = State::Poster;
    QString m_posterAddress;
    quint64 m_postersShown = 0;
};

} // namespace pellucor
