// The small commands around extraction, the closing dialog and the address
// box's conveniences.

#include "Form1.h"

#include "extract/PageAddress.h"
#include "platform/DownloadHandler.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

const QString NoVideo = u"请先获取视频!"_s;

} // namespace

void Form1::on_Command2_clicked()
{
    if (strData.isEmpty(PageRecord::VideoAddress)) {
        ask(NoVideo, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    if (Web1)
        Web1->navigate(strData.text(PageRecord::VideoAddress));
}

void Form1::on_Command3_clicked()
{
    if (strData.isEmpty(PageRecord::VideoAddress)) {
        ask(NoVideo, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(strData.text(PageRecord::VideoAddress));
    setStatus(u"视频链接地址已复制.."_s);
}

void Form1::on_Command4_clicked()
{
    close();
}

void Form1::on_Command6_clicked()
{
    launch(m_services.addresses.forumUrl);
}

void Form1::on_Command7_clicked()
{
    if (!CheckPageAddress())
        return;
    launch(Text1->text());
}

void Form1::closeEvent(QCloseEvent* event)
{
    const QString text
        = u"感谢您对Velmora、Velmora系列的软件的支持!\r \r是否退出并到论坛可以下载更多Velmora系列原创免费软件?"_s;
    switch (ask(text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        launch(m_services.addresses.forumUrl + u"/"_s);
        endProgram();
        event->accept();
        break;
    case QMessageBox::No:
        endProgram();
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void Form1::on_Form1_pointerMoved()
{
    if (Text1->text().isEmpty())
        Text1->setText(placeholderText());
}

void Form1::on_Text1_pointerMoved()
{
    if (Text1->text() == placeholderText())
        Text1->setText(QString());
}

void Form1::on_Text1_doubleClicked()
{
    Text1->setText(QGuiApplication::clipboard()->text());
}

} // namespace pellucor
