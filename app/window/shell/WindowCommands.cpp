#include "shell/WindowCommands.h"

#include "downloadwindows/DownloadHandler.h"
#include "extract/PageExtractor.h"
#include "shell/MainWindow.h"
#include "words/Words.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

WindowCommands::WindowCommands(const Settings& settings,
                               const QLineEdit& addressBox,
                               MainWindow& window,
                               const PageExtractor& extraction,
                               DownloadHandler& downloads,
                               QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_addressBox(addressBox)
    , m_window(window)
    , m_extraction(extraction)
    , m_downloads(downloads)
{
}

void WindowCommands::pageShown(const ExtractionOutcome& page)
{
    m_video = page.ownVideo();
    m_nameHint = page.nameHint;
}

bool WindowCommands::haveVideo()
{
    if (!m_video.isEmpty())
        return true;
    m_window.inform(words::NoVideo);
    return false;
}

void WindowCommands::download()
{
    if (haveVideo())
        m_downloads.download(m_video, m_nameHint);
}

void WindowCommands::copyLink()
{
    if (!haveVideo())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_video);
    m_window.setStatus(words::LinkCopied);
}

void WindowCommands::exit()
{
    m_window.closeWindow();
}

void WindowCommands::visitForum()
{
    m_window.launch(m_settings.forumUrl);
}

void WindowCommands::openPage()
{
    const AddressVerdict verdict = m_extraction.checkAddress(m_addressBox.text());
    if (!verdict) {
        m_window.setStatus(verdict.error());
        return;
    }
    // The rule only asks that the site's prefix appear somewhere in the text,
    // so "file:///...#http://..." passes it. What is launched is the link in
    // the text as a browser reads it, encoded as it was read, so the opener
    // sees what was checked.
    const QUrl page = webPageUrl(m_extraction.pageAddress(m_addressBox.text()));
    if (page.isEmpty()) {
        m_window.setStatus(words::OnlyWebPages);
        return;
    }
    m_window.launch(page.toString(QUrl::FullyEncoded));
}

bool WindowCommands::leavingDownloadsAgreed()
{
    const int running = m_downloads.runningCount();
    if (running == 0)
        return true;
    const QString text = words::DownloadsRunning.arg(running);
    return m_window.ask(text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
}

// The program ends at once, so the downloads end first: a part file left
// behind could never be carried on.
void WindowCommands::endProgram()
{
    m_downloads.endAll();
    m_window.endProgram();
}

bool WindowCommands::closeRequested()
{
    if (!leavingDownloadsAgreed())
        return false;
    switch (m_window.ask(
        words::ClosingQuestion, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        m_window.launch(m_settings.forumUrl + u"/"_s);
        endProgram();
        return true;
    case QMessageBox::No:
        endProgram();
        return true;
    default:
        return false;
    }
}

} // namespace pellucor
