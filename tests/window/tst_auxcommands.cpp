#include "downloads/DownloadJob.h"
#include "downloadwindows/DownloadWindow.h"
#include "downloadwindows/Downloads.h"
#include "platform/Launcher.h"
#include "platform/MessageBoxes.h"
#include "support/CannedServer.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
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
    void browserThatDoesNotComeUpIsReported_data();
    void browserThatDoesNotComeUpIsReported();
    void lateBrowserFailureKeepsNewerNews_data();
    void lateBrowserFailureKeepsNewerNews();
    void escapeOnARunningDownloadAsks_data();
    void escapeOnARunningDownloadAsks();
    void progressWindowsLeaveTheButtonsFree();
    void leavingAsksWhileDownloadsRun_data();
    void leavingAsksWhileDownloadsRun();
    void boxesAreAsWideAsTheirTitle();
    void droppedLinkLandsInTheAddressBox_data();
    void droppedLinkLandsInTheAddressBox();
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
    QVERIFY(f.downloads.downloaded.isEmpty());
}

void TestAuxCommands::downloadHandsTheAddressOn()
{
    WindowFixture f;
    f.extractVideo(Video);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(f.downloads.downloaded, QStringList{Video});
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
    // The link in the text, read as a browser reads it, and launched as it was read.
    QTest::newRow("spaces and a line break around") << u" "_s + prefix + u"/1\r\n"_s << prefix + u"/1"_s << QString();
    QTest::newRow("a line break ends it") << prefix + u"/\n1"_s << prefix + u"/"_s << QString();
    QTest::newRow("text after") << prefix + u"/1 ; rm -rf ~"_s << prefix + u"/1"_s << QString();
    QTest::newRow("text before") << u" 看 "_s + prefix + u"/1"_s << prefix + u"/1"_s << QString();
    QTest::newRow("text around") << u"老王的作品 "_s + prefix + u"/1 快来看"_s << prefix + u"/1"_s << QString();
    QTest::newRow("two links") << prefix + u"/1 "_s + prefix + u"/2"_s << prefix + u"/1"_s << QString();
    QTest::newRow("full-width spaces") << u"作品\u3000"_s + prefix + u"/1\u3000看"_s << prefix + u"/1"_s << QString();
    QTest::newRow("Chinese punctuation right after") << prefix + u"/1，复制打开"_s << prefix + u"/1"_s << QString();
    QTest::newRow("an escape stays as sent")
        << prefix + u"/1?q=%E4%B8%AD"_s << prefix + u"/1?q=%E4%B8%AD"_s << QString();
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
    QCOMPARE(f.launcher.launched, QStringList{f.services.settings.forumUrl});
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

void TestAuxCommands::browserThatDoesNotComeUpIsReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("opener"); // the script on PATH as xdg-open; empty: none there
    QTest::addColumn<QString>("status"); // after "无法打开浏览器: ", %1 the opener; empty: nothing is reported

    // What xdg-open does on a desktop without a browser: a line in English on
    // each channel, and exit status 3.
    const QByteArray noBrowser = "#!/bin/sh\n"
                                 "out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)\n"
                                 "echo \"$out\" >\"$(dirname \"$0\")/stdout\"\n"
                                 "echo \"$err\" >\"$(dirname \"$0\")/stderr\"\n"
                                 "echo \"xdg-open: no method available for opening '$1'\"\n"
                                 "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                 "exit 3\n";
    const QByteArray opens = "#!/bin/sh\nexit 0\n";
    // Found on PATH and executable, but its interpreter is missing.
    const QByteArray cannotStart = "#!/nonexistent/interpreter\n";
    for (const QString& button : {u"Command6"_s, u"Command7"_s}) {
        const QByteArray name = button == u"Command6"_s ? "访问官方论坛" : "访问";
        QTest::newRow(name + ", no opener") << button << QByteArray() << u"找不到 xdg-open (请安装 xdg-utils)"_s;
        QTest::newRow(name + ", opener cannot start") << button << cannotStart << u"无法启动 %1"_s;
        QTest::newRow(name + ", no browser") << button << noBrowser << u"没有可用的浏览器 (xdg-open 退出状态 3)"_s;
        QTest::newRow(name + ", browser opens") << button << opens << QString();
    }
}

// The real launcher: the opener's end is watched without blocking the window,
// and its own words stay off the terminal.
void TestAuxCommands::browserThatDoesNotComeUpIsReported()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, opener);
    QFETCH(QString, status);
    QTemporaryDir bin;
    const QString script = bin.filePath(u"xdg-open"_s);
    if (!opener.isEmpty()) {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(opener);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + (opener.isEmpty() ? QByteArray() : ':' + savedPath));
    DesktopLauncher launcher;
    WindowFixture f(u"127.0.0.1:1"_s);
    f.services.launcher = &launcher;
    f.addressBox()->setText(f.pageAddress(u"1"_s));
    const QString before = f.status();
    QTest::mouseClick(f.button(button), Qt::LeftButton);
    qputenv("PATH", savedPath);

    if (status.isEmpty()) {
        QTest::qWait(500);
        QCOMPARE(f.status(), before);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(f.status(), u"无法打开浏览器: "_s + status.replace(u"%1"_s, script), 10'000);
    }
    if (opener.contains("readlink")) {
        QCOMPARE(readFile(bin.filePath(u"stdout"_s)), QByteArray("/dev/null\n"));
        QCOMPARE(readFile(bin.filePath(u"stderr"_s)), QByteArray("/dev/null\n"));
    }
}

void TestAuxCommands::lateBrowserFailureKeepsNewerNews_data()
{
    QTest::addColumn<bool>("newer"); // the status line was written after the launch
    QTest::newRow("nothing newer: the failure is said") << false;
    QTest::newRow("newer news stays") << true;
}

// The opener reports its failure when it ends, which may be long after: by
// then the status line may say something newer, which the failure must not
// replace with old news.
void TestAuxCommands::lateBrowserFailureKeepsNewerNews()
{
    QFETCH(bool, newer);
    WindowFixture f;
    f.unlocked();
    f.extractVideo(u"http://127.0.0.1:1/v.mp4"_s);
    QTest::mouseClick(f.button(u"Command6"_s), Qt::LeftButton); // 访问官方论坛
    QCOMPARE(f.launcher.launched.size(), 1);
    if (newer)
        QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton); // 复制链接
    const QString before = f.status();
    emit f.launcher.failed(f.launcher.launched.first(), LaunchFailure{LaunchFailure::OpenerFailed, {}, 3});
    QCOMPARE(f.status(), newer ? before : u"无法打开浏览器: 没有可用的浏览器 (xdg-open 退出状态 3)"_s);
    if (newer)
        QCOMPARE(before, u"视频链接地址已复制.."_s);
}

void TestAuxCommands::escapeOnARunningDownloadAsks_data()
{
    QTest::addColumn<bool>("running"); // else the download has finished
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // to the question, when asked
    QTest::addColumn<bool>("closed");
    QTest::newRow("running, 否: it goes on") << true << QMessageBox::No << false;
    QTest::newRow("running, the box closed: it goes on") << true << QMessageBox::NoButton << false;
    QTest::newRow("running, 是: cancelled") << true << QMessageBox::Yes << true;
    QTest::newRow("finished: closed without a word") << false << QMessageBox::NoButton << true;
}

// Escape is how a window is got out of the way; on a running download it asks
// before it throws the transfer and its part file away.
void TestAuxCommands::escapeOnARunningDownloadAsks()
{
    QFETCH(bool, running);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closed);
    QTemporaryDir saved;
    WindowFixture f;
    f.site.on("/v.mp4", {videoHead("200 OK", 100'000) + QByteArray(running ? 4096 : 100'000, 'v'), 0, false, running});
    f.services.downloads = nullptr; // the program's own download windows
    f.saveDialog.answers = {saved.filePath(u"v.mp4"_s)};
    Form1& w = f.window();
    w.show();
    f.extractVideo(f.site.url("/v.mp4"));
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QPointer<DownloadWindow> window = w.findChildren<DownloadWindow*>().value(0);
    QVERIFY(window);
    DownloadJob* job = window->job();
    QTRY_VERIFY_WITH_TIMEOUT(job->bytesReceived() >= 4096, 10'000);
    if (!running)
        QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Finished, 10'000);

    f.boxes.answers = {answer};
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(f.boxes.shown.size(), running ? 1 : 0);
    if (running) {
        const MessageBoxesDouble::Shown& asked = f.boxes.shown.first();
        QCOMPARE(asked.title, u"Velmora系列软件"_s);
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(asked.text, u"要取消这个下载吗?已下载的部分将被删除。"_s);
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.isNull(), closed, 5000);
    if (!closed) {
        QTest::qWait(100);
        QVERIFY(window && window->isVisible());
        QCOMPARE(job->state(), DownloadJob::State::Running);
        window->close(); // 取消 at last, so that nothing is left behind
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
    QCOMPARE(QDir(saved.path()).entryList(QDir::Files | QDir::Hidden),
             running ? QStringList() : QStringList{u"v.mp4"_s});
}

// However many downloads run, their windows leave every button of the main
// window free, and none lies exactly on another.
void TestAuxCommands::progressWindowsLeaveTheButtonsFree()
{
    QTemporaryDir saved;
    WindowFixture f;
    f.site.on("/v.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    f.services.downloads = nullptr;
    for (int i = 0; i < 4; ++i)
        f.saveDialog.answers.append(saved.filePath(u"v%1.mp4"_s.arg(i)));
    Form1& w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    f.extractVideo(f.site.url("/v.mp4"));
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    const QList<DownloadWindow*> windows = w.findChildren<DownloadWindow*>();
    QCOMPARE(windows.size(), 4);
    QList<QPoint> corners;
    for (const DownloadWindow* window : windows) {
        QVERIFY(window->isVisible());
        const QRect place = window->frameGeometry();
        for (const QPushButton* button : w.findChildren<QPushButton*>()) {
            if (button->window() != &w || !button->isVisible())
                continue;
            const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(!place.intersects(at), qPrintable(button->objectName()));
        }
        QVERIFY(!corners.contains(place.topLeft()));
        corners.append(place.topLeft());
    }
    for (DownloadWindow* window : windows)
        window->close();
}

void TestAuxCommands::leavingAsksWhileDownloadsRun_data()
{
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("ended"); // else the window stays and the downloads run on

    QTest::newRow("取消 keeps the window") << QList{QMessageBox::Cancel} << false;
    QTest::newRow("the box closed keeps it") << QList{QMessageBox::NoButton} << false;
    QTest::newRow("是, then 否 in the closing dialog") << QList{QMessageBox::Yes, QMessageBox::No} << true;
    QTest::newRow("是, then 是 in the closing dialog") << QList{QMessageBox::Yes, QMessageBox::Yes} << true;
    QTest::newRow("是, then 取消 in the closing dialog") << QList{QMessageBox::Yes, QMessageBox::Cancel} << false;
}

// Two transfers that stall half-way: leaving would lose them, so the user is
// asked first; when the program ends, their part files go with it.
void TestAuxCommands::leavingAsksWhileDownloadsRun()
{
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, ended);
    QTemporaryDir saved;
    QTemporaryDir home;
    const HomeIn at(home.path());
    WindowFixture f;
    f.site.on("/stall.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    f.services.downloads = nullptr; // the program's own download windows
    f.saveDialog.answers = {saved.filePath(u"v1.mp4"_s), saved.filePath(u"v2.mp4"_s)};
    Form1& w = f.window();
    w.show();
    f.extractVideo(f.site.url("/stall.mp4"));
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(w.findChildren<DownloadWindow*>().size(), 2);
    for (DownloadWindow* window : w.findChildren<DownloadWindow*>())
        QTRY_COMPARE_WITH_TIMEOUT(window->job()->bytesReceived(), 4096, 10'000);

    f.boxes.answers = answers;
    QTest::mouseClick(f.button(u"Command4"_s), Qt::LeftButton);
    QVERIFY(!f.boxes.shown.isEmpty());
    const MessageBoxesDouble::Shown first = f.boxes.shown.first();
    QCOMPARE(first.title, u"Velmora系列软件"_s);
    QCOMPARE(first.text, u"还有 2 个视频正在下载,退出程序将取消这些下载。\r \r是否退出?"_s);
    QCOMPARE(first.icon, QMessageBox::Information);
    QCOMPARE(first.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // Agreeing leads to the closing dialog, as when nothing runs.
    QCOMPARE(f.boxes.shown.size(), answers.first() == QMessageBox::Yes ? 2 : 1);
    if (f.boxes.shown.size() == 2)
        QVERIFY(f.boxes.shown[1].text.startsWith(u"感谢您对Velmora"_s));

    QCOMPARE(f.programExit.ended, ended ? 1 : 0);
    QCOMPARE(w.isVisible(), !ended);
    const QStringList left = QDir(saved.path()).entryList(QDir::Files | QDir::Hidden);
    if (ended) {
        QCOMPARE(left, QStringList()); // no part file outlives the program
    } else {
        QCOMPARE(left.size(), 2);
        for (DownloadWindow* window : w.findChildren<DownloadWindow*>())
            QCOMPARE(window->job()->state(), DownloadJob::State::Running);
    }
}

// The real message box, from the window: its shortest text would make a box
// so narrow that a window manager cuts its title ("Velm… 列软件").
void TestAuxCommands::boxesAreAsWideAsTheirTitle()
{
    QtMessageBoxes boxes;
    WindowFixture f(u"127.0.0.1:1"_s);
    f.services.messageBoxes = &boxes;
    Form1& w = f.window();
    w.show();
    QString title;
    int width = 0;
    QTimer::singleShot(0, &w, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(title, u"Velmora系列软件"_s);
    // The title in a title bar's bold face, with room for the window's icon
    // and three buttons beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 128;
    QVERIFY2(width >= needed, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
}

void TestAuxCommands::droppedLinkLandsInTheAddressBox_data()
{
    QTest::addColumn<QString>("where"); // the control it is dropped on
    QTest::addColumn<QString>("text"); // the drag's plain text; empty: none
    QTest::addColumn<QStringList>("urls"); // its links
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("landed"); // the address box's text after the drop

    const QString page = u"http://127.0.0.1:1/i/photo/3"_s;
    QTest::newRow("from a browser, on the poster") << u"Image1"_s << page << QStringList{page} << true << page;
    QTest::newRow("on the address box: it replaces its text")
        << u"Text1"_s << page << QStringList{page} << true << page;
    QTest::newRow("from a chat: text only")
        << u"Label5"_s << u"看看 "_s + page << QStringList() << true << u"看看 "_s + page;
    QTest::newRow("links only") << u"Command1"_s << QString() << QStringList{page, u"http://x/2"_s} << true << page;
    QTest::newRow("locked: nothing lands") << u"Image1"_s << page << QStringList{page} << false << Placeholder;
}

// Dragged and dropped as a window system does it: to the window, which finds
// the control under the pointer that takes drops.
void TestAuxCommands::droppedLinkLandsInTheAddressBox()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QStringList, urls);
    QFETCH(bool, unlocked);
    QFETCH(QString, landed);
    WindowFixture f;
    Form1& w = unlocked ? f.unlocked() : f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString status = f.status();
    const int requests = f.site.requestCount("/i/photo/3");

    QMimeData mime;
    if (!text.isEmpty())
        mime.setText(text);
    QList<QUrl> links;
    for (const QString& url : urls)
        links.append(QUrl(url));
    if (!links.isEmpty())
        mime.setUrls(links);
    auto* target = f.find<QWidget>(where);
    QVERIFY(target);
    const QPoint at = target->mapTo(&w, target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &drop);

    QCOMPARE(f.addressBox()->text(), landed);
    QCOMPARE(enter.isAccepted(), unlocked);
    // Nothing starts: no extraction, no box, no browser.
    QCOMPARE(f.status(), status);
    QCOMPARE(f.site.requestCount("/i/photo/3"), requests);
    QVERIFY(f.boxes.shown.isEmpty());
    QVERIFY(f.launcher.launched.isEmpty());
}

QTEST_MAIN(TestAuxCommands)
#include "tst_auxcommands.moc"
