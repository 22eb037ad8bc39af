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
// and the player's view, which covers them all while a video is shown. Which
// of them shows follows playback's state (PlaybackControl) and the pointer;
// only show() and showPlayer() show and hide the parts. The area is also the
// one place the poster is loaded.
class PosterArea
{
public:
    // The play icon over the poster.
    enum class Icon {
        Normal,
        Lit, // the pointer is on it
        // Both, the lit one in front: an extraction brought the normal icon
        // back while the pointer was on the lit one.
        Both,
    };

    PosterArea(QLabel& poster, AlphaImage& icon, AlphaImage& litIcon, MediaPlayer& player, const Pictures& pictures);

    // The poster with `icon` over it; the player's view hidden.
    void show(Icon icon);
    // The player's view over the whole area.
    void showPlayer();
    // The icon the poster shows; under the player's view, the normal one,
    // which the poster comes back with.
    Icon icon() const { return m_icon; }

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
    AlphaImage& m_normalIcon;
    AlphaImage& m_litIcon;
    MediaPlayer& m_player;
    const Pictures& m_pictures;
    Icon m_icon = Icon::Normal;
    QString m_posterAddress;
    quint64 m_postersShown = 0;
};

} // namespace pellucor
