#include "playback/PosterArea.h"

#include "platform/AlphaImage.h"
#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QPixmap>

namespace pellucor {

PosterArea::PosterArea(QLabel& poster, AlphaImage& icon, AlphaImage& litIcon, MediaPlayer& player)
    : m_poster(poster)
    , m_icon(icon)
    , m_litIcon(litIcon)
    , m_player(player)
{
}

void PosterArea::setState(State state)
{
    m_state = state;
    const bool playing = state == State::Playing;
    m_poster.setVisible(!playing);
    m_icon.setVisible(state == State::Poster || state == State::BothIcons);
    m_litIcon.setVisible(state == State::LitPoster || state == State::BothIcons);
    m_player.setVisible(playing);
}

void PosterArea::setPoster(const QImage& picture)
{
    ++m_posterChanges;
    m_poster.setPixmap(QPixmap::fromImage(picture));
}

QSize PosterArea::posterPixels() const
{
    return m_poster.size() * m_poster.devicePixelRatioF();
}

bool PosterArea::isPointerOnIcon() const
{
    // Both icons lie in the same place.
    return m_icon.isPointerOver();
}

} // namespace pellucor
