#include "AuxiliaryCommands.h"

#include "PageAddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AuxiliaryCommands::AuxiliaryCommands(const Addresses& addresses, QLineEdit& Text1, Window& window)
    : m_addresses(addresses)
    , m_Text1(Text1)
    , m_window(window)
{
}

QString AuxiliaryCommands::placeholderText()
{
    return u"请在此粘贴您要获取的快手视频页面地址"_s;
}

bool AuxiliaryCommands::haveVideo()
{
    if (!m_window.videoAddress().isEmpty())
        return true;
    m_window.ask(u"请先获取视频!"_s, QMessageBox::Information, QMessageBox::Ok);
    return false;
}

void AuxiliaryCommands::download()
{
    if (haveVideo())
        m_window.navigate(m_window.videoAddress());
}

void AuxiliaryCommands::copyLink()
{
    if (!haveVideo())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_window.videoAddress());
    m_window.setStatus(u"视频链接地址已复制.."_s);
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
    if (!m_window.CheckPageAddress())
        return;
    // The rule only asks that the site's prefix appear somewhere in the text,
    // so "file:///...#http://..." passes it. What is launched is the address a
    // browser reads, encoded as it was read, so the opener sees what was checked.
    const QUrl page = webPageUrl(m_Text1.text());
    if (page.isEmpty()) {
        m_window.setStatus(u"只能访问http或https网页地址!"_s);
        return;
    }
    m_window.launch(page.toString(QUrl::FullyEncoded));
}

bool AuxiliaryCommands::closeRequested()
{
    const QString text
        = u"感谢您对Velmora、Velmora系列的软件的支持!\r \r是否退出并到论坛可以下载更多Velmora系列原创免费软件?"_s;
    switch (m_window.ask(text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        m_window.launch(m_addresses.forumUrl + u"/"_s);
        m_window.endProgram();
        return true;
    case QMessageBox::No:
        m_window.endProgram();
        return true;
    default:
        return false;
    }
}

void AuxiliaryCommands::pointerOverWindow()
{
    if (m_Text1.text().isEmpty())
        m_Text1.setText(placeholderText());
}

// A disabled box still passes pointer events on; while it is locked it must
// neither lose its placeholder nor take a pasted address.
void AuxiliaryCommands::pointerOverAddressBox()
{
    if (m_Text1.isEnabled() && m_Text1.text() == placeholderText())
        m_Text1.setText(QString());
}

void AuxiliaryCommands::addressBoxDoubleClicked()
{
    if (m_Text1.isEnabled())
        m_Text1.setText(QGuiApplication::clipboard()->text());
}

} // namespace pellucor
