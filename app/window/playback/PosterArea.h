#pragma once

#include <QImage>
#include <QSize>

class QLabel;

namespace pellucor {

class AlphaImage;
class MediaPlayer;

// The poster area: the poster picture, the play icon over it (normal or lit)
// and the player's view, which covers them all while a video is shown. It is
// in one state at a time, and only setState() shows and hides its parts.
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

    PosterArea(QLabel& poster, AlphaImage& icon, AlphaImage& litIcon, MediaPlayer& player);

    State state() const { return m_state; }
    void setState(State state);

    void setPoster(const QImage& picture);
    // Counts the posters set: a poster loaded while the user could act is
    // set only when no other was set meanwhile.
    quint64 posterChanges() const { return m_posterChanges; }
    // The poster's size on the screen, in device pixels: no picture needs
    // decoding larger than this.
    QSize posterPixels() const;
    // Whether the pointer is on the play icon's place, lit or not, shown or not.
    bool isPointerOnIcon() const;

private:
    QLabel& m_poster;
    AlphaImage& m_icon;
    AlphaImage& m_litIcon;
    MediaPlayer& m_player;
    State m_state = State::Poster;
    quint64 m_posterChanges = 0;
};

} // namespace pellucor
