#include "shell/AuxiliaryCommands.h"

#include "downloadwindows/DownloadHandler.h"
#include "extract/PageExtractor.h"
#include "shell/MainWindow.h"
#include "words/Words.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AuxiliaryCommands::AuxiliaryCommands(const Addresses& addresses,
                                     QLineEdit& Text1,
                                     MainWindow& window,
                                     const PageExtractor& extraction,
                                     DownloadHandler& downloads)
    : m_addresses(addresses)
    , m_Text1(Text1)
    , m_window(window)
    , m_extraction(extraction)
    , m_downloads(downloads)
{
}

bool AuxiliaryCommands::haveVideo()
{
    if (!m_extraction.video().isEmpty())
        return true;
    m_window.inform(words::NoVideo);
    return false;
}

void AuxiliaryCommands::download()
{
    if (haveVideo())
        m_downloads.download(m_extraction.video(), m_extraction.nameHint());
}

void AuxiliaryCommands::copyLink()
{
    if (!haveVideo())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_extraction.video());
    m_window.setStatus(words::LinkCopied);
}

void AuxiliaryCommands::exit()
{
    m_window.closeWindow();
}

void AuxiliaryCommands::visitForum()
{
    m_window.launch(m_addresses.forumUrl);
}

void AuxiliaryCommands::openPage()
{
    const AddressVerdict verdict = m_extraction.checkAddress(m_Text1.text());
    if (!verdict) {
        m_window.setStatus(verdict.error());
        return;
    }
    // The rule only asks that the site's prefix appear somewhere in the text,
    // so "file:///...#http://..." passes it. What is launched is the link in
    // the text as a browser reads it, encoded as it was read, so the opener
    // sees what was checked.
    const QUrl page = webPageUrl(m_extraction.pageAddress(m_Text1.text()));
    if (page.isEmpty()) {
        m_window.setStatus(words::OnlyWebPages);
        return;
    }
    m_window.launch(page.toString(QUrl::FullyEncoded));
}

bool AuxiliaryCommands::leavingDownloadsAgreed()
{
    const int running = m_downloads.runningCount();
    if (running == 0)
        return true;
    const QString text = words::DownloadsRunning.arg(running);
    return m_window.ask(text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
}

// The program ends at once, so the downloads end first: a part file left
// behind could never be carried on.
void AuxiliaryCommands::endProgram()
{
    m_downloads.endAll();
    m_window.endProgram();
}

bool AuxiliaryCommands::closeRequested()
{
    if (!leavingDownloadsAgreed())
        return false;
    switch (m_window.ask(
        words::ClosingQuestion, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        m_window.launch(m_addresses.forumUrl + u"/"_s);
        endProgram();
        return true;
    case QMessageBox::No:
        endProgram();
        return true;
    default:
        return false;
    }
}

void AuxiliaryCommands::pointerOverWindow()
{
    if (m_Text1.text().isEmpty())
        m_Text1.setText(words::Text1Placeholder);
}

// A disabled box still passes pointer events on; while it is locked it must
// neither lose its placeholder nor take a pasted address.
void AuxiliaryCommands::pointerOverAddressBox()
{
    if (m_Text1.isEnabled() && m_Text1.text() == words::Text1Placeholder)
        m_Text1.setText(QString());
}

void AuxiliaryCommands::addressBoxDoubleClicked()
{
    if (m_Text1.isEnabled())
        m_Text1.setText(QGuiApplication::clipboard()->text());
}

namespace {

// A drag's first link; else its text, as a paste of it would give. (Qt offers
// a drag's links as its text too, one a line.)
QString droppedText(const QMimeData& dropped)
{
    const QList<QUrl> urls = dropped.urls();
    if (!urls.isEmpty())
        return urls.constFirst().toString();
    return dropped.text();
}

} // namespace

bool AuxiliaryCommands::takesDrop(const QMimeData& dropped) const
{
    return m_Text1.isEnabled() && !droppedText(dropped).isEmpty();
}

void AuxiliaryCommands::dropped(const QMimeData& dropped)
{
    if (takesDrop(dropped))
        m_Text1.setText(droppedText(dropped));
}

} // namespace pellucor
