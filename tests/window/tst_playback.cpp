/*
 * Drives the window's playback and extraction behaviour through WindowFixture, which carries a
 * scripted media player, a canned web server and a record of the message boxes asked for. Most
 * tests replay a space-separated list of events through run(). They then read the result with
 * view(), which reduces the poster and the two play icons to one word such as "poster+lit". They
 * also compare the player's address, its calls, its preloaded address and its visibility, plus the
 * status line and the boxes shown. The pointer-following, rtsp and real-failure tests use a shown
 * window with real cursor moves or the real QtMediaPlayer. The volume tests build VolumeWindow
 * against StatusLineDouble and a bare MediaPlayerDouble.
 */
#include "support/CannedServer.h"
#include "support/SamplePage.h"
#include "support/WindowFixture.h"

#include "platform/AlphaImage.h"
#include "platform/QtMediaPlayer.h"
#include "playback/VolumeWindow.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace pellucor;

// Registers the server's answer type so it can serve as a column in playDuringAnExtraction's data
// table.
Q_DECLARE_METATYPE(CannedServer::Answer)

namespace {

// The video address most tests extract and then expect to reach the player, on port 1 of the local
// host.
const QString Video = u"http://127.0.0.1:1/video/1.mp4"_s;

// A main window that only keeps what its status line was told.
struct StatusLineDouble : MainWindow
{
    QStringList statuses;
    // Keeps every status text in order, so volumeWindow can compare the exact sequence of messages
    // the slider produced.
    void setStatus(const QString& text) override { statuses << text; }
    QMessageBox::StandardButton ask(const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) override
    {
        // Every question is answered with NoButton and no box is shown.
        return QMessageBox::NoButton;
    }
    // Launching, closing and ending do nothing here, so the volume window can call them without
    // side effects.
    void launch(const QString&) override { }
    void closeWindow() override { }
    void endProgram() override { }
};

// Applies the events in the order given. An unknown word fails the test and stops the loop.
void run(WindowFixture& f, const QString& events)
{
    // Splits on single spaces and skips empty parts, so doubled spaces are harmless. "stop" goes
    // through the menu's tz action, while "end" and "fail" are reports from the player's side.
    // "unplayable" makes the player refuse Video as the address is set. "address" types another
    // page into the address box without extracting it.
    for (const QString& e : events.split(u' ', Qt::SkipEmptyParts)) {
        if (e == u"over"_s)
            f.pointerOverIcon();
        else if (e == u"leave"_s)
            f.pointerOffLitIcon();
        else if (e == u"click"_s)
            f.clickLitIcon();
        else if (e == u"play"_s)
            f.action(u"bf2"_s)->trigger();
        else if (e == u"pause"_s)
            f.action(u"zt"_s)->trigger();
        else if (e == u"stop"_s)
            f.action(u"tz"_s)->trigger();
        else if (e == u"end"_s)
            f.player.reportState(MediaPlayer::Stopped);
        else if (e == u"fail"_s)
            f.player.reportFailure(MediaPlayer::NetworkFailure);
        else if (e == u"unplayable"_s)
            f.player.refuse(Video, MediaPlayer::Unreadable);
        else if (e == u"extract"_s)
            f.extractVideo(Video);
        else if (e == u"address"_s)
            f.window().findChild<QLineEdit*>(u"Text1"_s)->setText(u"http://127.0.0.1:1/i/photo/2"_s);
        else
            QFAIL(qPrintable(u"unknown event "_s + e));
    }
}

// The visible state in one word each: poster, normal icon, highlighted icon.
QString view(WindowFixture& f)
{
    // Visibility is taken relative to the window, so the answer holds even when the window itself
    // was never shown.
    QWidget* w = &f.window();
    QStringList shown;
    if (f.label(u"Image1"_s)->isVisibleTo(w))
        shown << u"poster"_s;
    if (f.alphaImage(u"aicAlphaImage1"_s)->isVisibleTo(w))
        shown << u"icon"_s;
    if (f.alphaImage(u"aicAlphaImage2"_s)->isVisibleTo(w))
        shown << u"lit"_s;
    // An empty result means none of the three widgets shows, which is the state while a video
    // plays.
    return shown.join(u'+');
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void iconFollowsThePointer_data();
    void iconFollowsThePointer();
    void videoLoadsAheadUnderThePointer_data();
    void videoLoadsAheadUnderThePointer();
    void onlyWebVideoAddressesReachThePlayer_data();
    void onlyWebVideoAddressesReachThePlayer();
    void rtspAddressOpensNoConnection();
    void realPlayerFailureRestoresThePoster_data();
    void realPlayerFailureRestoresThePoster();
    void extractionHidesThePlayer();
    void iconHoldsStillWhileAnExtractionEndsAVideo();
    void playDuringAnExtraction_data();
    void playDuringAnExtraction();
    void stopHandlingIsReentrant();
    void posterReturns_data();
    void posterReturns();
    void aNewerPosterStays();
    void leaveWhileTheNoVideoBoxIsOpen_data();
    void leaveWhileTheNoVideoBoxIsOpen();
    void volumeWindow();
    void volumeWindowIsModal();
};

// Columns: whether a video was extracted first, the events for run(), view() afterwards, and 1 if
// the window reports playing. Then the player's address, the expected status (empty means
// unchanged from before the events) and how many no-video boxes appeared.
void TestPlayback::transitions_data()
{
    QTest::addColumn<bool>("extracted");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("playing");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("boxes");

    const QString start; // as before the events
    const QString playing = u"视频正在播放.."_s;
    const QString stopped = u"视频已停止.."_s;
    const QString paused = u"视频已暂停.."_s;

    QTest::newRow("start state") << false << u""_s << u"poster+icon"_s << 0 << u""_s << start << 0;
    QTest::newRow("pointer over lights the icon") << true << u"over"_s << u"poster+lit"_s << 0 << u""_s << start << 0;
    QTest::newRow("leaving puts it back") << true << u"over leave"_s << u"poster+icon"_s << 0 << u""_s << start << 0;
    // Without a video, the click raises one box and leaves the lit icon up, because the pointer is
    // still over it.
    QTest::newRow("click without video") << false << u"over click"_s << u"poster+lit"_s << 0 << u""_s << start << 1;
    QTest::newRow("click starts the video") << true << u"over click"_s << u""_s << 1 << Video << playing << 0;
    // While a video plays, the icons are hidden, so pointer moves change nothing.
    QTest::newRow("no swap while playing") << true << u"over click over leave"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("pause keeps the poster hidden")
        << true << u"over click pause"_s << u""_s << 1 << Video << paused << 0;
    QTest::newRow("play resumes") << true << u"over click pause play"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("stop restores the poster view")
        << true << u"over click stop"_s << u"poster+icon"_s << 0 << u""_s << stopped << 0;
    QTest::newRow("the end of the video too")
        << true << u"over click end"_s << u"poster+icon"_s << 0 << u""_s << stopped << 0;
    QTest::newRow("menu play without video") << false << u"play"_s << u"poster+icon"_s << 0 << u""_s << start << 1;
    // A player without an address starts the video as the icon would: the
    // only way to play from the keyboard.
    QTest::newRow("menu play before the icon") << true << u"play"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("menu play after stop") << true << u"over click stop play"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("menu play after the end") << true << u"over click end play"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("menu play after a failure")
        << true << u"over click fail play"_s << u""_s << 1 << Video << playing << 0;
    // Pause and stop write their status even with nothing playing. Of the three menu entries, only
    // play asks for a video first.
    QTest::newRow("pause with nothing started") << false << u"pause"_s << u"poster+icon"_s << 0 << u""_s << paused << 0;
    QTest::newRow("stop before any extraction")
        << false << u"stop stop"_s << u"poster+icon"_s << 0 << u""_s << stopped << 0;
    QTest::newRow("swap works again after stop")
        << true << u"over click stop over"_s << u"poster+lit"_s << 0 << u""_s << stopped << 0;

    const QString failed = u"视频播放失败: 网络错误"_s;
    QTest::newRow("a failure restores the poster view")
        << true << u"over click fail"_s << u"poster+icon"_s << 0 << u""_s << failed << 0;
    QTest::newRow("a failure while paused too")
        << true << u"over click pause fail"_s << u"poster+icon"_s << 0 << u""_s << failed << 0;
    QTest::newRow("failing inside the address call")
        << true << u"unplayable over click"_s << u"poster+icon"_s << 0 << u""_s << u"视频播放失败: 无法读取视频"_s << 0;
    // A stop report from the player after a failure keeps the failure text. A stop from the menu,
    // two rows below, does replace it.
    QTest::newRow("a stop report keeps the failure's reason")
        << true << u"over click fail end"_s << u"poster+icon"_s << 0 << u""_s << failed << 0;
    QTest::newRow("swap works again after a failure")
        << true << u"over click fail over"_s << u"poster+lit"_s << 0 << u""_s << failed << 0;
    QTest::newRow("menu stop after a failure")
        << true << u"over click fail stop"_s << u"poster+icon"_s << 0 << u""_s << stopped << 0;
    QTest::newRow("the icon starts again after a failure")
        << true << u"over click fail over click"_s << u""_s << 1 << Video << playing << 0;
    QTest::newRow("and its end is a stop again")
        << true << u"over click fail over click end"_s << u"poster+icon"_s << 0 << u""_s << stopped << 0;

    // An extraction shows the normal icon and leaves the lit one as it is.
    const QString done = u"视频提取完毕.."_s;
    QTest::newRow("an extraction under the lit icon shows both")
        << true << u"over extract"_s << u"poster+icon+lit"_s << 0 << u""_s << done << 0;
    QTest::newRow("both until the pointer leaves")
        << true << u"over extract leave"_s << u"poster+icon"_s << 0 << u""_s << done << 0;
    QTest::newRow("the lit one of both starts the video")
        << true << u"over extract click"_s << u""_s << 1 << Video << playing << 0;
    // An extraction during playback ends it: the player's address is cleared, and the poster
    // returns with the normal icon.
    QTest::newRow("an extraction while playing shows the normal icon")
        << true << u"over click extract"_s << u"poster+icon"_s << 0 << u""_s << done << 0;
}

void TestPlayback::transitions()
{
    QFETCH(bool, extracted);
    QFETCH(QString, events);
    QFETCH(QString, shown);
    QFETCH(int, playing);
    QFETCH(QString, url);
    QFETCH(QString, status);
    QFETCH(int, boxes);

    // No address argument here, unlike the window layout tests.
    WindowFixture f;
    Form1& w = f.window();
    w.Form_Load();
    if (extracted)
        f.extractVideo(Video);
    // Taken after Form_Load and the optional extraction, so rows with an empty status compare
    // against whatever those steps left.
    const QString before = f.status();
    run(f, events);

    QCOMPARE(view(f), shown);
    QCOMPARE(w.isPlaying(), playing == 1);
    QCOMPARE(f.player.url(), url);
    // In every row the player is visible exactly when the window reports playing.
    QCOMPARE(f.player.isVisible(), playing == 1);
    QCOMPARE(f.status(), status.isEmpty() ? before : status);
    QCOMPARE(f.boxes.shown.size(), boxes);
    // Every box a row expects is the same no-video notice, with a single Ok button and the
    // information icon.
    if (boxes) {
        QCOMPARE(f.boxes.shown[0].text, u"请先获取视频!"_s);
        QCOMPARE(f.boxes.shown[0].buttons, QMessageBox::Ok);
        QCOMPARE(f.boxes.shown[0].icon, QMessageBox::Information);
    }
}

void TestPlayback::iconFollowsThePointer_data()
{
    // Steps, each "where=what shows then": the window shown with the pointer
    // where it is, the pointer on the icon, beside the poster, on a button,
    // outside the window, flicked on and off 20 times, an extraction under the
    // resting pointer, and one during which the pointer goes.
    QTest::addColumn<QStringList>("steps");
    const QString icon = u"poster+icon"_s;
    const QString lit = u"poster+lit"_s;
    // A step with "=" checks view() after it. A bare "on" or "off" before "show" only places the
    // pointer, since the window is not yet on screen.
    QTest::newRow("resting on the icon at start") << QStringList{u"on"_s, u"show="_s + lit, u"off="_s + icon};
    QTest::newRow("resting elsewhere at start") << QStringList{u"off"_s, u"show="_s + icon, u"on="_s + lit};
    QTest::newRow("jump off the window in one move")
        << QStringList{u"off"_s, u"show="_s + icon, u"on="_s + lit, u"out="_s + icon};
    QTest::newRow("jump onto a button") << QStringList{u"on"_s, u"show="_s + lit, u"button="_s + icon};
    QTest::newRow("flick, ending off") << QStringList{u"off"_s, u"show="_s + icon, u"flick="_s + icon};
    QTest::newRow("flick, ending on") << QStringList{u"off"_s, u"show="_s + icon, u"flick"_s, u"on="_s + lit};
    QTest::newRow("extraction under the resting pointer")
        << QStringList{u"off"_s, u"show="_s + icon, u"on="_s + lit, u"extract=poster+icon+lit"_s, u"off="_s + icon};
    QTest::newRow("both icons until the pointer jumps out")
        << QStringList{u"off"_s, u"show="_s + icon, u"on="_s + lit, u"extract=poster+icon+lit"_s, u"out="_s + icon};
    QTest::newRow("leaving during an extraction")
        << QStringList{u"off"_s, u"show="_s + icon, u"on="_s + lit, u"leave-while-extracting="_s + icon};
}

// The pointer really moves here: the platform turns each move into the
// window's own events, enters and leaves included, or not, as it does for a
// user.
void TestPlayback::iconFollowsThePointer()
{
    QFETCH(QStringList, steps);
    WindowFixture f;
    Form1& w = f.window();
    f.extractVideo(Video);
    // Served after a 600 ms delay, which is long enough for the 200 ms timer below to move the
    // pointer off while the extraction still waits.
    const QByteArray slow = SamplePage{u"a"_s, u"d"_s, u"2013-06-01"_s, {}, {}, Video}.bytes();
    f.site.on("/i/photo/slow", {CannedServer::response(200, slow), 600});
    auto* normal = f.alphaImage(u"aicAlphaImage1"_s);
    const auto global = [&](const QPoint& at) { return w.mapToGlobal(at); };
    const QPoint onIcon = normal->geometry().center();
    // A point on the window but away from the icons, shared with other tests through the fixture.
    const QPoint offIcon = WindowFixture::offIcon;
    const QPoint onButton = f.button(u"Command3"_s)->geometry().center();

    for (const QString& step : steps) {
        const QString where = step.section(u'=', 0, 0);
        const QString expected = step.section(u'=', 1);
        if (where == u"on"_s) {
            QCursor::setPos(global(onIcon));
        } else if (where == u"off"_s) {
            QCursor::setPos(global(offIcon));
        } else if (where == u"button"_s) {
            QCursor::setPos(global(onButton));
        } else if (where == u"out"_s) {
            // 40 pixels past the right edge, at mid-height: a point outside the window reached in
            // a single jump.
            QCursor::setPos(global(QPoint(w.width() + 40, w.height() / 2)));
        } else if (where == u"show"_s) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        } else if (where == u"flick"_s) {
            // Twenty round trips at 25 ms each way, about 1 s in all, end with the pointer off the
            // icon. The icon must then match where the pointer rests, however the enter and leave
            // events bunched up.
            for (int i = 0; i < 20; ++i) {
                QCursor::setPos(global(onIcon));
                QTest::qWait(25);
                QCursor::setPos(global(offIcon));
                QTest::qWait(25);
            }
        } else if (where == u"extract"_s) {
            f.extract(f.pageAddress(u"1"_s));
        } else if (where == u"leave-while-extracting"_s) {
            QTimer::singleShot(200, &w, [&] { QCursor::setPos(global(offIcon)); });
            f.extract(f.pageAddress(u"slow"_s));
            QCOMPARE(f.status(), u"视频提取完毕.."_s);
        } else {
            QFAIL(qPrintable(u"unknown step "_s + where));
        }
        // Retries for up to 1000 ms, because the events a cursor move causes arrive asynchronously
        // after setPos.
        if (!expected.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(view(f), expected, 1000);
    }
    // Settled, the icons stay as they are.
    const QString settled = view(f);
    // Waits 200 ms more with no input, so a late event or timer that still changed the icons would
    // show up here.
    QTest::qWait(200);
    QCOMPARE(view(f), settled);
}

void TestPlayback::videoLoadsAheadUnderThePointer_data()
{
    QTest::addColumn<bool>("extracted");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("preloaded");
    QTest::addColumn<bool>("startedPreloaded");

    // preloaded is the address the player is loading ahead of time (empty means none).
    // startedPreloaded says whether playback began from that loaded video.
    QTest::newRow("the pointer on the icon loads it") << true << u"over"_s << Video << false;
    QTest::newRow("leaving keeps it") << true << u"over leave"_s << Video << false;
    // The click uses up the preload: preloaded then reads empty and startedPreloaded is true.
    QTest::newRow("the click starts what was loaded") << true << u"over leave over click"_s << u""_s << true;
    QTest::newRow("so does menu play") << true << u"over leave play"_s << u""_s << true;
    QTest::newRow("nothing to load without a video") << false << u"over"_s << u""_s << false;
    // Pointer moves during playback load nothing, so the preload stays empty after the click used
    // it.
    QTest::newRow("not while the video plays") << true << u"over click over leave over"_s << u""_s << true;
    QTest::newRow("a new extraction lets it go") << true << u"over extract"_s << u""_s << false;
    QTest::newRow("and the pointer loads the new one") << true << u"over extract leave over"_s << Video << false;
    QTest::newRow("another address lets it go") << true << u"over address"_s << u""_s << false;
    // Once the address has changed, the click has no preload to use, so startedPreloaded stays
    // false.
    QTest::newRow("the click then loads afresh") << true << u"over address click"_s << u""_s << false;
    QTest::newRow("loaded again after a stop") << true << u"over click stop over"_s << Video << false;
    // Loading ahead reports nothing: the click meets the failure as before.
    QTest::newRow("an unplayable video, until the click") << true << u"unplayable over"_s << Video << false;
}

// None of it shows: the rows of transitions() hold with or without it.
void TestPlayback::videoLoadsAheadUnderThePointer()
{
    QFETCH(bool, extracted);
    QFETCH(QString, events);
    QFETCH(QString, preloaded);
    QFETCH(bool, startedPreloaded);

    WindowFixture f;
    f.window().Form_Load();
    if (extracted)
        f.extractVideo(Video);
    const QString before = f.status();
    run(f, events);
    QCOMPARE(f.player.preloaded(), preloaded);
    QCOMPARE(f.player.startedPreloaded(), startedPreloaded);
    // Rows without a click or play must leave the player without an address and hidden, the status
    // as it was, and no box.
    if (!events.contains(u"click"_s) && !events.contains(u"play"_s)) {
        QCOMPARE(f.player.url(), QString());
        QVERIFY(!f.player.isVisible());
        QCOMPARE(f.status(), before);
        QVERIFY(f.boxes.shown.isEmpty());
    }
}

void TestPlayback::onlyWebVideoAddressesReachThePlayer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("played");
    // Only http and https, in any letter case, reach the player. A host with no scheme and an http
    // address nested inside another scheme are refused like the rest.
    QTest::newRow("http") << Video << true;
    QTest::newRow("https, upper case") << u"HTTPS://127.0.0.1:1/v.mp4"_s << true;
    QTest::newRow("rtsp") << u"rtsp://127.0.0.1:554/live"_s << false;
    QTest::newRow("file address") << u"file:///etc/passwd"_s << false;
    QTest::newRow("local path") << u"/tmp/v.mp4"_s << false;
    QTest::newRow("relative path") << u"video/1.mp4"_s << false;
    QTest::newRow("no scheme, host given") << u"//127.0.0.1:1/v.mp4"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("data") << u"data:video/mp4;base64,AAAA"_s << false;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/v.mp4"_s << false;
    QTest::newRow("http inside another scheme") << u"smb://x/http://y/v.mp4"_s << false;
}

void TestPlayback::onlyWebVideoAddressesReachThePlayer()
{
    QFETCH(QString, address);
    QFETCH(bool, played);
    WindowFixture f;
    Form1& w = f.window();
    f.extractVideo(address);
    // A refused address is not even loaded ahead when the pointer rests on the icon.
    run(f, u"over"_s);
    QCOMPARE(f.player.preloaded(), played ? address : QString());
    run(f, u"click"_s);

    QCOMPARE(f.player.calls(), played ? QStringList{u"setUrl:"_s + address} : QStringList());
    QCOMPARE(f.player.isVisible(), played);
    QCOMPARE(w.isPlaying(), played);
    // A refused address leaves the poster with the lit icon, since the pointer is still on it. The
    // reason goes to the status line rather than a box.
    QCOMPARE(view(f), played ? QString() : u"poster+lit"_s);
    QCOMPARE(f.status(), played ? u"视频正在播放.."_s : u"视频播放失败: 视频地址不是 http 或 https 地址"_s);
    QVERIFY(f.boxes.shown.isEmpty());
}

void TestPlayback::rtspAddressOpensNoConnection()
{
    // The real player would hand this to its streaming handler, which connects at once.
    QTcpServer listener;
    // Listens on a free local port that the rtsp address points at, so any connection the real
    // player opened would be left pending here.
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QtMediaPlayer player;
    WindowFixture f;
    f.services.player = &player;
    Form1& w = f.window();
    w.show();
    f.extractVideo(u"rtsp://127.0.0.1:%1/live"_s.arg(listener.serverPort()));
    f.clickLitIcon();
    // Gives 1.5 s for a connection to appear, had the address reached the player.
    QTest::qWait(1500);
    QVERIFY(!listener.hasPendingConnections());
    QVERIFY(!player.isVisible());
    QVERIFY(!w.isPlaying());
}

void TestPlayback::realPlayerFailureRestoresThePoster_data()
{
    QTest::addColumn<bool>("rested");
    QTest::newRow("clicked at once") << false;
    // The video fails while it loads ahead, which says nothing until the click.
    QTest::newRow("the pointer rested first") << true;
}

void TestPlayback::realPlayerFailureRestoresThePoster()
{
    QFETCH(bool, rested);
    CannedServer server;
    // The server answers the video with a 404, so the real player fails only after it has tried
    // the address.
    server.on("/video/1.mp4", {CannedServer::response(404, "<h1>Not Found</h1>")});
    QtMediaPlayer player;
    WindowFixture f;
    f.services.player = &player;
    Form1& w = f.window();
    w.show();
    f.extractVideo(server.url("/video/1.mp4"));
    f.pointerOverIcon();
    if (rested) {
        const QString before = f.status();
        // While loading ahead, the failure changes nothing: the same status, the lit icon, and the
        // player still hidden.
        QTest::qWait(1500);
        QCOMPARE(f.status(), before);
        QCOMPARE(view(f), u"poster+lit"_s);
        QVERIFY(!player.isVisible());
    }
    f.clickLitIcon();
    // The click shows the player at once, before its failure arrives.
    QVERIFY(player.isVisible());
    // The pointer moves on; resting on the icon, it would light it again once
    // the poster view is back.
    QCursor::setPos(w.mapToGlobal(WindowFixture::offIcon));

    // Allows up to 30 s for the real player to report the failure.
    QTRY_COMPARE_WITH_TIMEOUT(f.status(), u"视频播放失败: 无法读取视频"_s, 30'000);
    QTest::qWait(500); // the player's trailing errors
    QCOMPARE(f.status(), u"视频播放失败: 无法读取视频"_s);
    QCOMPARE(view(f), u"poster+icon"_s);
    QVERIFY(!player.isVisible());
    // The failure clears the player's address as well as hiding the player.
    QCOMPARE(player.url(), QString());
    QVERIFY(!w.isPlaying());
}

void TestPlayback::extractionHidesThePlayer()
{
    WindowFixture f;
    f.extractVideo(Video);
    run(f, u"over click"_s);
    QVERIFY(f.player.isVisible());
    {
        // A player that stopped without a word: clearing its address will not
        // make it report anything either.
        const QSignalBlocker quiet(&f.player);
        f.player.reportState(MediaPlayer::Stopped);
    }

    f.extract(f.pageAddress(u"none"_s)); // the server's "no such page", which is cut like any page
    // Even a failed extraction hides the player and clears its address, although this player never
    // reported its stop.
    QCOMPARE(f.status(), u"视频提取失败: 服务器返回 404"_s);
    QVERIFY(!f.player.isVisible());
    QCOMPARE(view(f), u"poster+icon"_s);
    QCOMPARE(f.player.url(), QString());
}

void TestPlayback::iconHoldsStillWhileAnExtractionEndsAVideo()
{
    WindowFixture f;
    f.extractVideo(Video);
    run(f, u"over click"_s);
    {
        // Clearing the address will not make this player report a stop, so
        // nothing but the extraction's end frees the icon.
        const QSignalBlocker quiet(&f.player);
        f.player.reportState(MediaPlayer::Stopped);
    }
    const QByteArray slow = SamplePage{u"a"_s, u"d"_s, u"2013-06-01"_s, {}, {}, Video}.bytes();
    // The page takes 300 ms, so the zero-delay timer's pointer move lands while the extraction
    // still waits.
    f.site.on("/i/photo/slow", {CannedServer::response(200, slow), 300});

    QString shownWhileExtracting;
    QTimer::singleShot(0, &f.window(), [&] {
        run(f, u"over"_s);
        shownWhileExtracting = view(f);
    });
    f.extract(f.pageAddress(u"slow"_s));
    // During the extraction the icon does not light and nothing is loaded ahead. Once it ends, the
    // same move lights the icon and preloads Video.
    QCOMPARE(shownWhileExtracting, u"poster+icon"_s);
    QCOMPARE(f.player.preloaded(), QString());
    run(f, u"over"_s);
    QCOMPARE(view(f), u"poster+lit"_s);
    QCOMPARE(f.player.preloaded(), Video);
}

void TestPlayback::playDuringAnExtraction_data()
{
    using Answer = CannedServer::Answer;
    QTest::addColumn<Answer>("page"); // the second page, which the click comes while waiting for
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("playsOn"); // the previous page's video still plays, under that page
    QTest::addColumn<QString>("copied"); // what 复制链接 copies then; empty: it says there is no video

    const QString other = u"http://127.0.0.1:1/video/2.mp4"_s;
    const QByteArray withVideo = SamplePage{u"second"_s, u"d"_s, u"2013-06-02"_s, {}, {}, other}.bytes();
    const QByteArray withoutVideo = SamplePage{u"third"_s, u"d"_s, u"2013-06-03"_s, {}, {}, {}}.bytes();
    // A 4096-byte body that the server resets partway (resetAfter = 1000), sent after a 300 ms
    // delay, so no whole page arrives.
    Answer reset{CannedServer::response(200, QByteArray(4096, 'x'))};
    reset.resetAfter = 1000;
    reset.delayMs = 300;
    // The page comes: its labels are shown, and under them the old video
    // would play while 下载视频 and 复制链接 took another one.
    QTest::newRow("a page with another video")
        << Answer{CannedServer::response(200, withVideo), 300} << u"视频提取完毕.."_s << false << other;
    QTest::newRow("a page without a video") << Answer{CannedServer::response(200, withoutVideo), 300}
                                            << u"视频提取失败: 页面中没有视频"_s << false << QString();
    // No page comes: the previous page stands, and the video is its own.
    QTest::newRow("no page") << reset << u"视频提取失败: 页面不完整"_s << true << Video;
}

void TestPlayback::playDuringAnExtraction()
{
    QFETCH(CannedServer::Answer, page);
    QFETCH(QString, status);
    QFETCH(bool, playsOn);
    QFETCH(QString, copied);
    WindowFixture f;
    Form1& w = f.window();
    w.Form_Load();
    f.extractVideo(Video);
    const QString author = f.label(u"Label1"_s)->text();
    f.site.on("/i/photo/second", page);

    // Once the extraction waits for the page, the user points at the icon and clicks it.
    QTimer::singleShot(0, &w, [&] { run(f, u"over click"_s); });
    f.extract(f.pageAddress(u"second"_s));
    // Expected calls: an empty setUrl, then setUrl with Video from the click, and one more empty
    // setUrl only when a page arrives. With no page, the old video keeps its address.
    QStringList calls{u"setUrl:"_s, u"setUrl:"_s + Video};
    if (!playsOn)
        calls << u"setUrl:"_s;
    QCOMPARE(f.player.calls(), calls);
    QCOMPARE(f.status(), status);
    QCOMPARE(f.player.url(), playsOn ? Video : QString());
    QCOMPARE(f.player.isVisible(), playsOn);
    QCOMPARE(view(f), playsOn ? QString() : u"poster+icon"_s);
    QCOMPARE(f.label(u"Label1"_s)->text() == author, playsOn);
    // isPlaying stays false in all three rows, even in the row where the old video plays on.
    QVERIFY(!w.isPlaying());
    QVERIFY(f.boxes.shown.isEmpty());

    // What plays, if anything, is the video 复制链接 takes.
    QGuiApplication::clipboard()->setText(u"kept"_s);
    QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? u"kept"_s : copied);
    QCOMPARE(f.boxes.shown.size(), copied.isEmpty() ? 1 : 0);
}

void TestPlayback::stopHandlingIsReentrant()
{
    WindowFixture f;
    Form1& w = f.window();
    f.extractVideo(Video);
    run(f, u"over click"_s);
    // Drops the calls made so far, so only the stop's own calls are compared.
    f.player.takeCalls();
    // Clearing the address makes the double report Stopped from inside tzstop.
    f.action(u"tz"_s)->trigger();
    // A single empty setUrl shows that the Stopped report nested inside the stop handling did not
    // start a second clear.
    QCOMPARE(f.player.calls(), QStringList{u"setUrl:"_s});
    QCOMPARE(view(f), u"poster+icon"_s);
    QVERIFY(!w.isPlaying());
}

void TestPlayback::posterReturns_data()
{
    QTest::addColumn<bool>("failure");
    QTest::newRow("stop handling") << false;
    QTest::newRow("a failure") << true;
}

void TestPlayback::posterReturns()
{
    QFETCH(bool, failure);
    // A 40×30 red PNG, served locally as the poster.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    CannedServer server;
    server.on("/poster.png", {CannedServer::response(200, png, "image/png")});

    WindowFixture f;
    QLabel* poster = f.label(u"Image1"_s);
    auto end = [&] {
        if (failure)
            f.player.reportFailure(MediaPlayer::NetworkFailure);
        else
            f.action(u"tz"_s)->trigger();
    };
    f.extractVideo(Video, server.url("/poster.png"));
    // Clearing the label first makes the check depend on the stop or failure fetching the poster
    // again.
    poster->clear();
    end();
    QVERIFY(!poster->pixmap().isNull());
    // With a poster address the server does not know, the stop or failure leaves the label empty.
    f.extractVideo(Video, server.url("/missing.png"));
    end();
    QVERIFY(poster->pixmap().isNull());
}

void TestPlayback::aNewerPosterStays()
{
    const auto png = [](Qt::GlobalColor color) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    CannedServer server;
    // The old poster arrives after 1.5 s and the new one at once, so the new page's poster lands
    // first and must still be there after the old one comes.
    server.on("/old.png", {CannedServer::response(200, png(Qt::red), "image/png"), 1500});
    server.on("/new.png", {CannedServer::response(200, png(Qt::blue), "image/png")});
    WindowFixture f;
    f.extractVideo(Video, server.url("/old.png"));
    run(f, u"over click"_s);

    // The stop fetches the old page's poster again, and while it comes the
    // user extracts another page, whose poster comes first.
    bool extractedMeanwhile = false;
    QTimer::singleShot(0, &f.window(), [&] {
        QCOMPARE(f.status(), u"视频已停止.."_s);
        f.extractVideo(Video, server.url("/new.png"));
        extractedMeanwhile = true;
    });
    f.action(u"tz"_s)->trigger();
    QVERIFY(extractedMeanwhile);
    const QImage shown = f.label(u"Image1"_s)->pixmap().toImage();
    // Blue in the centre means the old page's red poster, though fetched first, did not overwrite
    // it.
    QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(Qt::blue));
}

void TestPlayback::leaveWhileTheNoVideoBoxIsOpen_data()
{
    QTest::addColumn<bool>("pointerStays");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pointer still on the icon") << true << u"poster+lit"_s;
    QTest::newRow("pointer gone meanwhile") << false << u"poster+icon"_s;
}

void TestPlayback::leaveWhileTheNoVideoBoxIsOpen()
{
    QFETCH(bool, pointerStays);
    QFETCH(QString, shown);
    WindowFixture f;
    Form1& w = f.window();
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* lit = f.alphaImage(u"aicAlphaImage2"_s);
    const QPoint onIcon = lit->geometry().center();
    // Starting at (650, 300), away from the icons, and then jumping onto the icon gives the lit
    // icon an enter event.
    QCursor::setPos(w.mapToGlobal(QPoint(650, 300)));
    QCursor::setPos(w.mapToGlobal(onIcon));
    QTRY_COMPARE(view(f), u"poster+lit"_s);

    // Opening a modal box makes the platform send a Leave to the widget under
    // the pointer, whether or not the pointer moved.
    QString shownWhileOpen;
    f.boxes.whileShown = [&] {
        if (!pointerStays)
            QCursor::setPos(w.mapToGlobal(QPoint(650, 300)));
        QEvent leave(QEvent::Leave);
        // The Leave is sent straight to the lit icon from inside the box callback, as it would be
        // delivered while a modal box is open.
        QCoreApplication::sendEvent(lit, &leave);
        shownWhileOpen = view(f);
    };
    QTest::mouseClick(lit, Qt::LeftButton, {}, lit->rect().center());
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, u"请先获取视频!"_s);
    // While the box is open, the Leave changes nothing. After the box closes, the icon follows
    // where the pointer really is.
    QCOMPARE(shownWhileOpen, u"poster+lit"_s);
    QCOMPARE(view(f), shown);
    // The no-video click leaves the status at its version-check text.
    QCOMPARE(f.status(), u"正在检测最新版本.."_s);
}

void TestPlayback::volumeWindow()
{
    MediaPlayerDouble player;
    StatusLineDouble window;
    const QStringList& statuses = window.statuses;
    {
        VolumeWindow form(player, window);
        auto* slider = form.findChild<QSlider*>(u"Slider1"_s);
        QCOMPARE(form.windowTitle(), u"音量调节"_s);
        QCOMPARE(form.size(), QSize(261, 66));
        QCOMPARE(slider->geometry(), QRect(8, 16, 241, 25));
        // A fresh player puts the slider at 50, and building the window writes no status.
        QCOMPARE(slider->value(), 50);
        QVERIFY(statuses.isEmpty()); // loading reports nothing
        QCOMPARE(slider->pageStep(), 5);

        form.show();
        QTest::keyClick(slider, Qt::Key_Home);
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QTest::keyClick(slider, Qt::Key_End);
        // Home gives 0, Right one step to 1, PageUp the page step of 5 to 6, and End 100. Each
        // change writes exactly one status.
        QCOMPARE(statuses, (QStringList{u"当前音量为:0"_s, u"当前音量为:1"_s, u"当前音量为:6"_s, u"当前音量为:100"_s}));
        // Escape does not close the volume window.
        QTest::keyClick(slider, Qt::Key_Escape);
        QVERIFY(form.isVisible());

        // One page step down from 100 gives 95.
        slider->triggerAction(QSlider::SliderPageStepSub);
        QCOMPARE(statuses.last(), u"当前音量为:95"_s);
    }
    // A fresh window starts where the last one left the player.
    VolumeWindow again(player, window);
    QCOMPARE(again.findChild<QSlider*>(u"Slider1"_s)->value(), 95);
    // The player itself holds the 95, which is where the new window read it from.
    QCOMPARE(player.volume(), 95);
}

void TestPlayback::volumeWindowIsModal()
{
    WindowFixture f;
    Form1& w = f.window();
    w.show();
    bool modal = false;
    QString status;
    // The volume window runs modally inside trigger(), so the checks run from a zero-delay timer
    // that fires within that modal loop.
    QTimer::singleShot(0, &w, [&] {
        auto* form = qobject_cast<VolumeWindow*>(QApplication::activeModalWidget());
        QVERIFY(form);
        modal = form->isModal();
        // Setting 37 here must reach both the status line and the player.
        form->findChild<QSlider*>(u"Slider1"_s)->setValue(37);
        status = f.status();
        form->close();
    });
    f.action(u"yl"_s)->trigger();
    QVERIFY(modal);
    QCOMPARE(status, u"当前音量为:37"_s);
    QCOMPARE(f.status(), u"当前音量为:37"_s); // stays after closing
    QCOMPARE(f.player.volume(), 37);
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
