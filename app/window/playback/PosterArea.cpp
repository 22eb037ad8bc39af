/*
 * Switches the poster area between the poster with its play icons and the player's view, and loads
 * the poster picture. show() and showPlayer() both record which icon stands, and showPosterAgain()
 * reloads the address that showPoster() last stored.
 */
#include "playback/PosterArea.h"

#include "pictures/Pictures.h"
#include "platform/AlphaImage.h"
#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QPixmap>

namespace pellucor {

PosterArea::PosterArea(
    QLabel& poster, AlphaImage& icon, AlphaImage& litIcon, MediaPlayer& player, const Pictures& pictures)
    : m_poster(poster)
    , m_normalIcon(icon)
    , m_litIcon(litIcon)
    , m_player(player)
    , m_pictures(pictures)
{
}

void PosterArea::show(Icon icon)
{
    m_icon = icon;
    m_poster.setVisible(true);
    m_normalIcon.setVisible(icon == Icon::Normal || icon == Icon::Both);
    m_litIcon.setVisible(icon == Icon::Lit || icon == Icon::Both);
    m_player.setVisible(false);
}

void PosterArea::showPlayer()
{
    m_icon = Icon::Normal;
    m_poster.setVisible(false);
    m_normalIcon.setVisible(false);
    m_litIcon.setVisible(false);
    m_player.setVisible(true);
}

void PosterArea::showPoster(const QString& address)
{
    m_posterAddress = address;
    load(address);
}

void PosterArea::showPosterAgain()
{
    load(m_posterAddress);
}

void PosterArea::load(const QString& address)
{
    // Loads nest: one that starts while another waits ends first, and is the newer.
    const quint64 before = m_postersShown;
    const QImage picture = m_pictures.LoadPicture(address, posterPixels());
    if (m_postersShown != before)
        return;
    ++m_postersShown;
    m_poster.setPixmap(QPixmap::fromImage(picture));
}

QSize PosterArea::posterPixels() const
{
    return m_poster.size() * m_poster.devicePixelRatioF();
}

bool PosterArea::isPointerOnIcon() const
{
    // Both icons lie in the same place.
    return m_normalIcon.isPointerOver();
}

} // namespace pellucor
