#include "CannedServer.h"
#include "Launcher.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace pellucor;

namespace {

const QString Video = u"http://127.0.0.1:1/video/1.mp4"_s;
const QString Placeholder = u"请在此粘贴您要获取的快手视频页面地址"_s;

} // namespace

class TestAuxCommands : public QObject
{
    Q_OBJECT
private slots:
    void withoutVideo_data();
    void withoutVideo();
    void downloadHandsTheAddressOn();
    void copyLinkReplacesTheClipboard();
    void openPage_data();
    void openPage();
    void forum();
    void placeholder();
    void doubleClickPastes();
    void lockedBoxTakesNoInput_data();
    void lockedBoxTakesNoInput();
    void missingBrowserIsReported_data();
    void missingBrowserIsReported();
};

void TestAuxCommands::withoutVideo_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("download") << u"Command2"_s;
    QTest::newRow("copy link") << u"Command3"_s;
}

void TestAuxCommands::withoutVideo()
{
    QFETCH(QString, button);
    WindowFixture f(u"127.0.0.1:1"_s);
    QGuiApplication::clipboard()->setText(u"kept"_s);
    QTest::mouseClick(f.button(button), Qt::LeftButton);
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, u"请先获取视频!"_s);
    QCOMPARE(f.boxes.shown[0].title, u"Velmora系列软件"_s);
    QCOMPARE(f.boxes.shown[0].buttons, QMessageBox::Ok);
    QCOMPARE(f.status(), u"正在检测最新版本.."_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_s);
    QVERIFY(f.downloads.navigated.isEmpty());
}

void TestAuxCommands::downloadHandsTheAddressOn()
{
    WindowFixture f;
    f.extractVideo(Video);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(f.downloads.navigated, QStringList{Video});
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QVERIFY(f.boxes.shown.isEmpty());
}

void TestAuxCommands::copyLinkReplacesTheClipboard()
{
    WindowFixture f;
    f.extractVideo(Video);
    auto* mime = new QMimeData;
    mime->setHtml(u"<b>old</b>"_s);
    mime->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(mime);

    QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(now->text(), Video);
    QVERIFY(!now->hasHtml());
    QVERIFY(!now->hasImage());
    QCOMPARE(f.status(), u"视频链接地址已复制.."_s);
}

void TestAuxCommands::openPage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("launched"); // empty: nothing launched
    QTest::addColumn<QString>("status"); // empty: unchanged
    const QString prefix = u"http://127.0.0.1:1/i/photo"_s;
    const QString notWeb = u"只能访问http或https网页地址!"_s;
    QTest::newRow("page") << prefix + u"/1"_s << prefix + u"/1"_s << QString();
    // Read as a browser reads it, and launched as it was read.
    QTest::newRow("spaces and a line break around") << u" "_s + prefix + u"/1\r\n"_s << prefix + u"/1"_s << QString();
    QTest::newRow("line break inside") << prefix + u"/\n1"_s << prefix + u"/1"_s << QString();
    QTest::newRow("text after") << prefix + u"/1 ; rm -rf ~"_s << prefix + u"/1%20;%20rm%20-rf%20~"_s << QString();
    QTest::newRow("text before") << u" 看 "_s + prefix + u"/1"_s << QString() << notWeb;
    QTest::newRow("local file") << u"file:///etc/passwd#"_s + prefix + u"/1"_s << QString() << notWeb;
    QTest::newRow("file share") << u"smb://host/share/x.desktop?"_s + prefix + u"/1"_s << QString() << notWeb;
    QTest::newRow("script") << u"javascript:alert(1)//"_s + prefix + u"/1"_s << QString() << notWeb;
    QTest::newRow("no host") << u"http:///x?"_s + prefix + u"/1"_s << QString() << notWeb;
    QTest::newRow("placeholder") << Placeholder << QString() << u"请在网之前加入http://"_s;
    QTest::newRow("empty") << QString() << QString() << u"请您输入快手网页版地址.."_s;
    QTest::newRow("prefix alone") << prefix << QString() << u"请输入正确的快手地址.."_s;
}

void TestAuxCommands::openPage()
{
    QFETCH(QString, text);
    QFETCH(QString, launched);
    QFETCH(QString, status);
    WindowFixture f(u"127.0.0.1:1"_s);
    const QString before = f.status();
    f.addressBox()->setText(text);
    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton);
    QCOMPARE(f.launcher.launched, launched.isEmpty() ? QStringList() : QStringList{launched});
    QCOMPARE(f.status(), status.isEmpty() ? before : status);
    QCOMPARE(f.addressBox()->text(), text);
}

void TestAuxCommands::forum()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    QTest::mouseClick(f.button(u"Command6"_s), Qt::LeftButton);
    QCOMPARE(f.launcher.launched, QStringList{f.services.addresses.forumUrl});
    QCOMPARE(f.status(), u"正在检测最新版本.."_s);
}

void TestAuxCommands::placeholder()
{
    WindowFixture f;
    Form1& w = f.unlocked();
    w.show();
    QLineEdit* box = f.addressBox();
    // Over the address box: the placeholder goes, typed text stays.
    QTest::mouseMove(box, {5, 5});
    QTRY_COMPARE(box->text(), QString());
    // Over a drawn control (the poster area) nothing returns; over the window's
    // own surface it does.
    QTest::mouseMove(&w, {200, 200});
    QCOMPARE(box->text(), QString());
    QTest::mouseMove(&w, {660, 300});
    QTRY_COMPARE(box->text(), Placeholder);

    box->setText(u"abc"_s);
    QTest::mouseMove(box, {8, 6});
    QTest::mouseMove(&w, {660, 310});
    QCOMPARE(box->text(), u"abc"_s);
}

void TestAuxCommands::doubleClickPastes()
{
    WindowFixture f;
    f.unlocked();
    QLineEdit* box = f.addressBox();
    QGuiApplication::clipboard()->setText(u"http://127.0.0.1:1/i/photo/9"_s);
    QTest::mouseDClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), u"http://127.0.0.1:1/i/photo/9"_s);

    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    QTest::mouseDClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), QString());
}

void TestAuxCommands::lockedBoxTakesNoInput_data()
{
    QTest::addColumn<bool>("newerVersionYesCancel");
    QTest::newRow("before the version check") << false;
    QTest::newRow("newer version, Yes, then Cancel") << true;
}

void TestAuxCommands::lockedBoxTakesNoInput()
{
    QFETCH(bool, newerVersionYesCancel);
    CannedServer server;
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V2.0", "text/plain")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    Form1& w = f.window();
    w.Form_Load();
    w.show();
    if (newerVersionYesCancel) {
        f.boxes.answers = {QMessageBox::Yes, QMessageBox::Cancel};
        f.runVersionCheck();
        f.launcher.launched.clear(); // the forum, from Yes
    }
    QLineEdit* box = f.addressBox();
    QVERIFY(!box->isEnabled());

    // Hovering would clear the placeholder, a double-click would paste an address
    // that the open-page command would then launch.
    QGuiApplication::clipboard()->setText(f.pageAddress(u"9"_s));
    // Sent straight to the box: the platform delivers a move to a disabled box
    // too, but the offscreen one sends none when the pointer is already there.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(box, &move);
    QCOMPARE(box->text(), Placeholder);
    QTest::mouseDClick(box, Qt::LeftButton, {}, {8, 6});
    QCOMPARE(box->text(), Placeholder);

    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton);
    QCOMPARE(f.status(), u"请在网之前加入http://"_s);
    QVERIFY(f.launcher.launched.isEmpty());
}

void TestAuxCommands::missingBrowserIsReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("访问官方论坛") << u"Command6"_s;
    QTest::newRow("访问") << u"Command7"_s;
}

void TestAuxCommands::missingBrowserIsReported()
{
    QFETCH(QString, button);
    // The real launcher on a machine without the desktop's URL opener.
    QTemporaryDir emptyBin;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    DesktopLauncher launcher;
    WindowFixture f(u"127.0.0.1:1"_s);
    f.services.launcher = &launcher;
    f.addressBox()->setText(f.pageAddress(u"1"_s));
    QTest::mouseClick(f.button(button), Qt::LeftButton);
    qputenv("PATH", savedPath);
    QCOMPARE(f.status(), u"无法打开浏览器: 找不到 xdg-open (请安装 xdg-utils)"_s);
}

QTEST_MAIN(TestAuxCommands)
#include "tst_auxcommands.moc"
