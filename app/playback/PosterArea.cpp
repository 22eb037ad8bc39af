/*
 * Shows a poster, a normal or lit play icon, or the player's view in one area, and loads the
 * poster picture. setState is the only place that changes which of the four parts are visible.
 * showPoster remembers the page's poster address so that showPosterAgain can load it afresh. load
 * compares a counter before and after the picture loads, so that a load overtaken by a newer one
 * never replaces the picture already shown.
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
    , m_icon(icon)
    , m_litIcon(litIcon)
    , m_player(player)
    , m_pictures(pictures)
{
}

// Each state maps to one fixed visibility of all four parts. For example, LitPoster shows the
// poster and the lit icon, and hides the normal icon and the player.
void PosterArea::setState(State state)
{
    m_state = state;
    const bool playing = state == State::Playing;
    m_poster.setVisible(!playing);
    m_icon.setVisible(state == State::Poster || state == State::BothIcons);
    m_litIcon.setVisible(state == State::LitPoster || state == State::BothIcons);
    m_player.setVisible(playing);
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
    // Suppose before is 3. A load nested inside LoadPicture shows its picture and raises the count
    // to 4, so this older picture returns unshown.
    if (m_postersShown != before)
        return;
    ++m_postersShown;
    m_poster.setPixmap(QPixmap::fromImage(picture));
}

QSize PosterArea::posterPixels() const
{
    // A 377×397 label at ratio 2 asks for 754×794, which is the largest the picture needs
    // decoding.
    return m_poster.size() * m_poster.devicePixelRatioF();
}

bool PosterArea::isPointerOnIcon() const
{
    // Both icons lie in the same place.
    return m_icon.isPointerOver();
}

} // namespace pellucor
