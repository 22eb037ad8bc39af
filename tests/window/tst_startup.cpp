/*
 * Drives the main window through start-up, closing and loading by way of WindowFixture, whose
 * doubles record each message box shown, each launched address, each program exit and each player
 * preparation. Most tests serve the version file at VersionPath from a CannedServer, run the
 * check, then read the status label, the enabled state of Text1 and Command1, Timer1 and the
 * recorded boxes. Answers queued in f.boxes.answers are given to the boxes in the order they
 * appear, so a test that expects a closing question after the version box queues two answers. The
 * last tests cover preparing the player, the skin file and SkinH's colour adjustment.
 */
#include "support/CannedServer.h"
#include "support/WindowFixture.h"

#include "platform/SkinH.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellucor;

namespace {

// The request path the start-up check asks the server for; a test only gets its canned answer if
// the window requests exactly this path.
const QByteArray VersionPath = "/quorbenjc/dmvt/jc.txt";
// Status texts compared whole: Welcome once the check has reached a version answer, Checking while
// the window is still locked.
const QString Welcome = u"欢迎使用Velmora系列软件 .."_s;
const QString Checking = u"正在检测最新版本.."_s;
// Compared with QCOMPARE, so the "\r \r" breaks must match the window's text character for
// character.
const QString ClosingText
    = u"感谢您对Velmora、Velmora系列的软件的支持!\r \r是否退出并到论坛可以下载更多Velmora系列原创免费软件?"_s;

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void currentVersionUnlocks();
    void unavailableVersionEnds_data();
    void unavailableVersionEnds();
    void newerVersion_data();
    void newerVersion();
    void newerVersionYesThenCancelStaysLocked();
    void tickDuringTheWaitStartsNoSecondCheck();
    void closeDuringTheCheckThenCancel();
    void answerOutlastsAClosingDialogHeldOpen();
    void closingDialog_data();
    void closingDialog();
    void playerIsPreparedOnceAfterTheFirstPage();
    void loadingHidesThePlayerAndAttachesTheSkin();
    void hueShiftRotatesSkinColours();
};

void TestStartup::currentVersionUnlocks()
{
    CannedServer server;
    // "V1.0" is the one answer the tests treat as current: no box, no exit, controls unlocked,
    // Command1 the default button and Timer1 stopped.
    server.on(VersionPath, {CannedServer::response(200, "V1.0", "text/plain")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.window();
    QVERIFY(!f.addressBox()->isEnabled() && !f.button(u"Command1"_s)->isEnabled());
    f.runVersionCheck();
    QCOMPARE(f.status(), Welcome);
    QVERIFY(f.addressBox()->isEnabled() && f.button(u"Command1"_s)->isEnabled()
            && f.button(u"Command1"_s)->isDefault());
    QVERIFY(!f.find<QTimer>(u"Timer1"_s)->isActive());
    QVERIFY(f.boxes.shown.isEmpty());
    QCOMPARE(f.programExit.ended, 0);
}

void TestStartup::unavailableVersionEnds_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArray>("raw");
    // A 200 answer with an empty body ends the program the same way as no connection at all: one
    // warning box, one exit, status left at Checking and Command1 still locked.
    QTest::newRow("empty file") << true << CannedServer::response(200, {}, "text/plain");
    QTest::newRow("unreachable") << false << QByteArray();
}

void TestStartup::unavailableVersionEnds()
{
    QFETCH(bool, reachable);
    QFETCH(QByteArray, raw);
    CannedServer server;
    server.on(VersionPath, {raw});
    WindowFixture f(reachable ? u"127.0.0.1:"_s + QString::number(server.port()) : u"127.0.0.1:1"_s);
    f.window();
    f.runVersionCheck();
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, u"暂时无法使用!请您稍后再试!"_s);
    QCOMPARE(f.boxes.shown[0].title, u"Velmora系列软件"_s);
    QCOMPARE(f.boxes.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes.shown[0].buttons, QMessageBox::Ok);
    QCOMPARE(f.programExit.ended, 1);
    QCOMPARE(f.status(), Checking);
    QVERIFY(!f.button(u"Command1"_s)->isEnabled());
}

void TestStartup::newerVersion_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QMessageBox::StandardButton>("choice");

    // Anything but the exact "V1.0" counts as newer: a trailing CRLF, lower case, even a 500 error
    // page, whose body is shown verbatim between the brackets. NoButton stands for the box being
    // closed without a choice.
    QTest::newRow("newer, No") << CannedServer::response(200, "V1.1", "text/plain") << u"V1.1"_s << QMessageBox::No;
    QTest::newRow("line break, No") << CannedServer::response(200, "V1.0\r\n", "text/plain") << u"V1.0\r\n"_s
                                    << QMessageBox::No;
    QTest::newRow("lower case, closed") << CannedServer::response(200, "v1.0", "text/plain") << u"v1.0"_s
                                        << QMessageBox::NoButton;
    QTest::newRow("error page, Yes then No")
        << CannedServer::response(500, "<h1>Error</h1>") << u"<h1>Error</h1>"_s << QMessageBox::Yes;
}

void TestStartup::newerVersion()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, answer);
    QFETCH(QMessageBox::StandardButton, choice);
    CannedServer server;
    server.on(VersionPath, {raw});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    Form1& w = f.window();
    w.show();
    // The second No is only used in the Yes row, where opening the forum closes the window and the
    // closing question then needs its own answer.
    f.boxes.answers = {choice, QMessageBox::No};
    f.runVersionCheck();

    QVERIFY(!f.boxes.shown.isEmpty());
    const auto& box = f.boxes.shown[0];
    QCOMPARE(box.text, u"发现最新版本!["_s + answer + u"]\r\n \r\n是否到官方网站下载"_s);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(f.status(), Welcome);
    // The program ends after the newer-version box whatever the user chose.
    QCOMPARE(f.programExit.ended, 1);
    if (choice == QMessageBox::Yes) {
        // Yes opens the forum, then the window's close asks the closing question.
        QCOMPARE(f.launcher.launched, QStringList{f.services.settings.forumUrl});
        QCOMPARE(f.boxes.shown.size(), 2);
        QCOMPARE(f.boxes.shown[1].text, ClosingText);
    } else {
        QVERIFY(f.launcher.launched.isEmpty());
        QCOMPARE(f.boxes.shown.size(), 1);
    }
}

void TestStartup::newerVersionYesThenCancelStaysLocked()
{
    CannedServer server;
    server.on(VersionPath, {CannedServer::response(200, "V2.0", "text/plain")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    Form1& w = f.window();
    w.show();
    // Yes opens the forum and starts the close; Cancel at the closing question keeps the window,
    // but it stays locked with no exit.
    f.boxes.answers = {QMessageBox::Yes, QMessageBox::Cancel};
    f.runVersionCheck();
    QVERIFY(w.isVisible());
    QCOMPARE(f.programExit.ended, 0);
    QVERIFY(!f.button(u"Command1"_s)->isEnabled() && !f.addressBox()->isEnabled());
    QVERIFY(!f.find<QTimer>(u"Timer1"_s)->isActive());
    QCOMPARE(f.status(), Welcome);

    // The other commands still work.
    f.button(u"Command6"_s)->click();
    // Two launches: the forum from Yes, then one from Command6.
    QCOMPARE(f.launcher.launched.size(), 2);
}

void TestStartup::tickDuringTheWaitStartsNoSecondCheck()
{
    CannedServer server;
    // The 400 given with the response holds the answer back long enough for the 20 ms start delay
    // to pass, so Timer1 can tick again while the first check still waits.
    server.on(VersionPath, {CannedServer::response(200, "V3.0", "text/plain"), 400});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.services.startDelay = std::chrono::milliseconds(20);
    f.window();
    f.boxes.answers = {QMessageBox::No};
    QTRY_COMPARE_WITH_TIMEOUT(f.programExit.ended, 1, 5000);
    // The extra 100 ms leaves room for a second check to show a second box, which would fail the
    // count below.
    QTest::qWait(100);
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.status(), Welcome);
}

void TestStartup::closeDuringTheCheckThenCancel()
{
    CannedServer server;
    server.on(VersionPath, {CannedServer::response(200, "V1.0", "text/plain"), 300});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    Form1& w = f.window();
    w.show();
    f.boxes.answers = {QMessageBox::Cancel};
    // The close comes 50 ms in, before the delayed answer; Cancel keeps the window, and since V1.0
    // is current the check still unlocks Command1 and shows only the closing box.
    QTimer::singleShot(50, &w, [&] { w.close(); });
    f.runVersionCheck();
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, ClosingText);
    QVERIFY(w.isVisible());
    QCOMPARE(f.status(), Welcome);
    QVERIFY(f.button(u"Command1"_s)->isEnabled());
}

void TestStartup::answerOutlastsAClosingDialogHeldOpen()
{
    // The version file arrives while the closing dialog is open, and the user
    // leaves the dialog open for longer than either fetch limit.
    CannedServer server;
    server.on(VersionPath, {CannedServer::response(200, "V1.0", "text/plain"), 100});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    // Both page limits are set below the 2500 ms passed to cancelledCloseHeldOpen, so an answer
    // that arrived during the dialog must still be used after the dialog has outlasted them.
    f.services.settings.pageLimits.inactivity = std::chrono::milliseconds(1000);
    f.services.settings.pageLimits.overall = std::chrono::milliseconds(1500);
    Form1& w = f.window();
    w.show();
    f.cancelledCloseHeldOpen(std::chrono::milliseconds(20), std::chrono::milliseconds(2500));
    f.runVersionCheck();

    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, ClosingText);
    QCOMPARE(f.programExit.ended, 0);
    QCOMPARE(f.status(), Welcome);
    QVERIFY(f.button(u"Command1"_s)->isEnabled() && f.addressBox()->isEnabled());
}

void TestStartup::closingDialog_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("launched");
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("Yes") << QMessageBox::Yes << QStringList{u"http://forum.test/bbs/"_s} << 1 << false;
    QTest::newRow("No") << QMessageBox::No << QStringList() << 1 << false;
    QTest::newRow("Cancel") << QMessageBox::Cancel << QStringList() << 0 << true;
}

void TestStartup::closingDialog()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, launched);
    QFETCH(int, ended);
    QFETCH(bool, stillOpen);
    WindowFixture f(u"127.0.0.1:1"_s);
    f.services.settings.forumUrl = u"http://forum.test/bbs"_s;
    Form1& w = f.window();
    w.show();
    f.boxes.answers = {answer};
    // Command4 asks the closing question directly; no version answer is involved.
    QTest::mouseClick(f.button(u"Command4"_s), Qt::LeftButton);
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, ClosingText);
    QCOMPARE(f.boxes.shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(f.boxes.shown[0].icon, QMessageBox::Information);
    QCOMPARE(f.launcher.launched, launched);
    QCOMPARE(f.programExit.ended, ended);
    QCOMPARE(w.isVisible(), stillOpen);
}

void TestStartup::playerIsPreparedOnceAfterTheFirstPage()
{
    // The media framework holds tens of megabytes: a window at rest does not
    // start it, and the first page shown does not wait for it.
    WindowFixture f;
    // unlocked() gives a window already past the version check.
    Form1& w = f.unlocked();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.repaint();
    QTest::qWait(50);
    // Showing and repainting the window at rest must not prepare the player.
    QCOMPARE(f.player.prepared(), 0);

    int preparedWhenShown = -1;
    // Records whether the status already reads the extraction-done text when preparation happens,
    // so preparation that delays the first page fails the test.
    f.player.whenPrepared = [&] { preparedWhenShown = f.status() == u"视频提取完毕.."_s ? 1 : 0; };
    f.extractVideo(f.site.url("/v.mp4"));
    QTRY_COMPARE(f.player.prepared(), 1);
    QCOMPARE(preparedWhenShown, 1);

    // Later pages ask no more.
    f.extractVideo(f.site.url("/w.mp4"));
    QTest::qWait(50);
    QCOMPARE(f.player.prepared(), 1);
}

void TestStartup::loadingHidesThePlayerAndAttachesTheSkin()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    QFile skin(f.folder.filePath(u"skinh.she"_s));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write("QPushButton { background: #ff0000; }");
    skin.close();
    Form1& w = f.window();
    QVERIFY(!w.windowIcon().isNull());
    // Form_Load hides the player, clears the window icon and applies the skin file with the
    // window's colour adjustment.
    w.Form_Load();
    QVERIFY(!f.player.isVisible());
    QVERIFY(w.windowIcon().isNull());
    // The red in the skin file comes back as #00ffff, the same half turn of hue checked in
    // hueShiftRotatesSkinColours.
    QCOMPARE(qApp->styleSheet(), u"QPushButton { background: #00ffff; }"_s);
    // The style sheet belongs to the whole application, so it is reset before the second fixture
    // loads.
    qApp->setStyleSheet({});

    // Without a skin file the window loads all the same.
    QVERIFY(QFile::remove(skin.fileName()));
    // A new fixture, as the skin file was removed from the first one's folder.
    WindowFixture g(u"127.0.0.1:1"_s);
    g.window().Form_Load();
    QVERIFY(!g.player.isVisible());
    // Nor does the skin attached before come back with the colour adjustment.
    QCOMPARE(qApp->styleSheet(), QString());
}

void TestStartup::hueShiftRotatesSkinColours()
{
    // A -180 turn takes #ff0000 to #00ffff; grey #808080 has no hue and stays, and the eight-digit
    // #00ff00ee is left untouched.
    QCOMPARE(SkinH::adjustedStyleSheet(u"a { color: #ff0000; b: #808080; c: #00ff00ee; }"_s, -180, 0, 0),
             u"a { color: #00ffff; b: #808080; c: #00ff00ee; }"_s);
    // A full 360 turn returns the colour unchanged.
    QCOMPARE(SkinH::adjustedStyleSheet(u"#3366cc"_s, 360, 0, 0), u"#3366cc"_s);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
