// The play icon, the popup menu and stop handling, tying the poster view and
// the player together.

#include "Form1.h"

#include "net/HttpFetch.h"
#include "platform/AlphaImage.h"
#include "platform/MediaPlayer.h"
#include "playback/Form2.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr int TwipsPerPixel = 15;

} // namespace

void Form1::on_aicAlphaImage1_pointerOver()
{
    if (intPlaying == 1)
        return;
    aicAlphaImage1->hide();
    aicAlphaImage2->show();
}

void Form1::on_aicAlphaImage2_pointerLeave()
{
    if (intPlaying == 1)
        return;
    // Opening the box below sends a Leave whether or not the pointer moved;
    // the box decides once it has closed.
    if (m_noVideoBoxOpen) {
        m_leftDuringNoVideoBox = true;
        return;
    }
    aicAlphaImage1->show();
    aicAlphaImage2->hide();
}

void Form1::on_aicAlphaImage2_clicked()
{
    if (strData.isEmpty(PageRecord::VideoAddress)) {
        m_leftDuringNoVideoBox = false;
        {
            const QScopedValueRollback boxOpen(m_noVideoBoxOpen, true);
            ask(u"请先获取视频!"_s, QMessageBox::Information, QMessageBox::Ok);
        }
        const bool pointerOnIcon = aicAlphaImage2->rect().contains(aicAlphaImage2->mapFromGlobal(QCursor::pos()));
        if (m_leftDuringNoVideoBox && !pointerOnIcon)
            on_aicAlphaImage2_pointerLeave();
        return;
    }
    // The address comes from a web page, and the player opens whatever it is
    // given: local files, streams, other handlers. Only a web address goes on.
    if (!isWebAddress(QUrl(strData.text(PageRecord::VideoAddress)))) {
        setStatus(u"视频播放失败: 视频地址不是 http 或 https 地址"_s);
        return;
    }
    aicAlphaImage1->hide();
    aicAlphaImage2->hide();
    Image1->hide();
    // The player covers the poster area while the video runs.
    W1->setVisible(true);
    m_playbackFailed = false;
    W1->setUrl(strData.text(PageRecord::VideoAddress));
    if (m_playbackFailed)
        return; // refused at once: the poster view and the reason are back already
    intPlaying = 1;
    setStatus(u"视频正在播放.."_s);
}

QPoint Form1::menuPosition() const
{
    // The menu opens 220 twips right of the button's left edge, under it.
    const float x = float(Command5->x() * TwipsPerPixel) + 220.0f;
    const float y = float(Command5->y() * TwipsPerPixel) + float(Command5->height() * TwipsPerPixel);
    return {qRound(x / TwipsPerPixel), qRound(y / TwipsPerPixel)};
}

void Form1::on_Command5_clicked()
{
    menu->popup(mapToGlobal(menuPosition()));
}

void Form1::on_bf2_triggered()
{
    if (strData.isEmpty(PageRecord::VideoAddress)) {
        ask(u"请先获取视频!"_s, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    W1->play();
    setStatus(u"视频正在播放.."_s);
}

void Form1::on_zt_triggered()
{
    W1->pause();
    setStatus(u"视频已暂停.."_s);
}

void Form1::on_tz_triggered()
{
    tzstop();
}

void Form1::on_W1_playStateChanged(int state)
{
    // After a failure the poster view is back and the status line says why; a
    // stop report that trails it must not turn that into a plain stop.
    if (state == MediaPlayer::Stopped && !m_playbackFailed)
        tzstop();
}

void Form1::on_W1_failed(const QString& reason)
{
    m_playbackFailed = true;
    endPlayback(u"视频播放失败: "_s + reason);
}

void Form1::tzstop()
{
    endPlayback(u"视频已停止.."_s);
}

void Form1::endPlayback(const QString& status)
{
    // Clearing the address makes the player report that it stopped, which
    // lands here again; the outer call sets the same state, so let it.
    if (m_inStopHandling)
        return;
    m_inStopHandling = true;
    W1->setUrl(QString());
    Image1->setPixmap(QPixmap::fromImage(LoadPicture(strData.text(PageRecord::PosterAddress))));
    Image1->show();
    aicAlphaImage1->show();
    aicAlphaImage2->hide();
    W1->setVisible(false);
    intPlaying = 0;
    setStatus(status);
    m_inStopHandling = false;
}

void Form1::on_yl_triggered()
{
    Form2 volumeWindow(W1, [this](const QString& text) { setStatus(text); });
    volumeWindow.exec();
}

} // namespace pellucor
