// The window against servers and pages that misbehave: each case ends with the
// window usable, the status line honest and the avatar file whole.

#include "support/CannedServer.h"
#include "support/FaultSupport.h"
#include "support/RecordingOpener.h"
#include "support/WindowFixture.h"

#include "extract/Labels.h"
#include "platform/AlphaImage.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace pellucor;
using namespace faults;

// Lets Answer values travel through QTest data columns and QFETCH; without it addColumn<Answer>
// would not compile.
Q_DECLARE_METATYPE(CannedServer::Answer)

namespace {

// Status line text after an extraction that ends without failure; secondExtraction builds each
// failure text from a fixed prefix plus the row's reason, and windowUsable compares against this
// by default.
const QString Done = u"视频提取完毕.."_s;
// A page that arrived but names no video of its own.
const QString NoVideo = u"页面中没有视频"_s;
// Path the window's version check asks for; initTestCase answers it on the shared server with a
// plain version text, and versionServer serves its faulty answers on the same path from a server
// of its own.
const QByteArray VersionPath = "/quorbenjc/dmvt/jc.txt";

// What the avatar file holds after the faulty extraction.
enum class Face {
    First, // the first page's avatar, byte for byte
    Second, // the faulty page's own, good avatar
};

// The text fields a sample page is built from; SamplePage takes them along with three addresses,
// and author and date are later compared against the window's labels.
struct Page
{
    QString author;
    QString description;
    QString date;
};

// The two pages differ in author and date, so after a second extraction the labels tell which page
// the window is showing.
const Page First{u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s};
const Page Second{u"胖橘猫爱睡觉的大橘子"_s, u"我家猫会开门"_s, u"2013-11-11"_s};

// Distinct colours let a test read one pixel, at (20, 20) inside the 40 x 40 avatar, and tell
// which avatar is on screen without comparing bytes.
const QColor FirstAvatarColour(200, 0, 0);
const QColor SecondAvatarColour(0, 160, 0);

// Whatever the fault, the user can go on and the status line says the
// extraction is over, as `status`.
bool windowUsable(WindowFixture& f, const QString& status = Done)
{
    // Both the extract button and the address box must be enabled as well as the status matching;
    // a fault that left either one disabled counts as a stuck window.
    return f.button(u"Command1"_s)->isEnabled() && f.addressBox()->isEnabled()
        && f.label(u"Label5"_s)->text() == status;
}

// Files beside the avatar whose name starts with "face": a download left
// behind half-written.
QStringList strayFaceFiles(const QString& path)
{
    const QFileInfo face(path);
    // The pattern also matches "face" itself, the real avatar, which is dropped next; a name such
    // as "face.part" would stay and fail the test's empty-list check.
    QStringList stray = face.dir().entryList({u"face*"_s}, QDir::Files | QDir::Hidden);
    stray.removeAll(u"face"_s);
    return stray;
}

// The real launcher, noting each address it is asked to open, so that a test
// knows how many starts of the opener to wait for.
struct NotingLauncher : DesktopLauncher
{
    // Every address in call order, duplicates kept; tests compare the whole list, so one click
    // must give exactly one entry.
    QStringList launched;
    void launch(const QString& address) override
    {
        launched.append(address);
        // The real launcher still runs, so RecordingOpener sees the process start and its exact
        // arguments, not just that a launch was asked for.
        DesktopLauncher::launch(address);
    }
};

} // namespace

// Needed for QTest::addColumn<Face> and QFETCH in secondExtraction.
Q_DECLARE_METATYPE(Face)

class TestWindowFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondExtraction_data();
    void secondExtraction();
    void steadyTrickleOutlastsTheInactivityLimit();
    void versionServer_data();
    void versionServer();
    void hostileAddressBox_data();
    void hostileAddressBox();
    void hostileFieldAddresses_data();
    void hostileFieldAddresses();
    void programFolderNotWritable_data();
    void programFolderNotWritable();
    void pictureAddressesReachNoLocalFile_data();
    void pictureAddressesReachNoLocalFile();
    void avatarFileReplacesAPlantedLink();
    void avatarWithBytesAfterItsEnd_data();
    void avatarWithBytesAfterItsEnd();

private:
    // Host and port of the shared server in the form WindowFixture takes; the port is read from
    // m_server on each call.
    QString host() const { return u"127.0.0.1:"_s + QString::number(m_server.port()); }
    // Full address of a path on the shared server, so page fields point back to pictures this test
    // serves.
    QString at(const char* path) const { return m_server.url(path); }
    // Page 2 as UTF-8, naming /img/a2.png and /img/p2.png as its pictures; the tests that use it
    // register answers for those paths themselves.
    QByteArray secondPage() const
    {
        return SamplePage{
            Second.author, Second.description, Second.date, at("/img/a2.png"), at("/img/p2.png"), at("/video/2.mp4")}
            .text()
            .toUtf8();
    }
    // The window after a good first extraction of /i/photo/1.
    Form1& afterGoodExtraction(WindowFixture& f);

    // One server for the whole test case: initTestCase registers the version path and page 1 with
    // its pictures, and each test registers the further paths it extracts.
    CannedServer m_server;
    // Generated once in initTestCase and compared byte for byte with the avatar file after each
    // extraction.
    QByteArray m_firstAvatar;
    QByteArray m_secondAvatar;
    QByteArray m_poster;
};

void TestWindowFaults::initTestCase()
{
    // Both avatars are 40 x 40, so the pixel at (20, 20) read later lies inside them.
    m_firstAvatar = pictureBytes(FirstAvatarColour, QSize(40, 40));
    m_secondAvatar = pictureBytes(SecondAvatarColour, QSize(40, 40));
    m_poster = pictureBytes(Qt::blue, QSize(64, 48));
    // An empty encoding would make every byte comparison below meaningless, so the case stops
    // here.
    QVERIFY(!m_firstAvatar.isEmpty() && !m_poster.isEmpty());
    // A plain version text for the check the window runs at start; versionServer covers bad
    // answers on this path.
    m_server.on(VersionPath, {CannedServer::response(200, "V1.0", "text/plain")});
    // Page 1, the good first extraction every fault is measured against; its avatar and poster are
    // served below, its video address is not.
    m_server.on(
        "/i/photo/1",
        {CannedServer::response(
            200,
            SamplePage{
                First.author, First.description, First.date, at("/img/a1.png"), at("/img/p1.png"), at("/video/1.mp4")}
                .text()
                .toUtf8())});
    // With this avatar served, afterGoodExtraction leaves the avatar file holding m_firstAvatar
    // before any fault row runs.
    m_server.on("/img/a1.png", {CannedServer::response(200, m_firstAvatar, "image/png")});
    m_server.on("/img/p1.png", {CannedServer::response(200, m_poster, "image/png")});
}

Form1& TestWindowFaults::afterGoodExtraction(WindowFixture& f)
{
    // The window is taken unlocked first, so the extraction runs against a window that accepts
    // input.
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    return w;
}

void TestWindowFaults::secondExtraction_data()
{
    using Answer = CannedServer::Answer;
    QTest::addColumn<Answer>("page");
    QTest::addColumn<Answer>("poster");
    QTest::addColumn<Answer>("avatar");
    QTest::addColumn<int>("limitMs"); // the overall fetch limit; 0: as the window has it
    QTest::addColumn<QString>("failure"); // why the page was not taken; empty: it was
    QTest::addColumn<QString>("author"); // the author label's text
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("posterShown");
    QTest::addColumn<Face>("face");

    // The page bytes the offsets below are measured in: half its size for a reset, the position of
    // "<video" for the unlengthed cut.
    const QByteArray page = secondPage();
    const Answer goodPage{CannedServer::response(200, page)};
    const Answer goodPoster{CannedServer::response(200, m_poster, "image/png")};
    const Answer goodAvatar{CannedServer::response(200, m_secondAvatar, "image/png")};
    const QString firstAuthor = authorLabelText(First.author);
    const QString secondAuthor = authorLabelText(Second.author);
    const QByteArray html = "<html><body>not a picture</body></html>";
    // 104,857,600 bytes, more than three times the 32 MiB cap secondExtraction's memory check
    // refers to.
    const qint64 hundredMiB = 100 * 1024 * 1024;

    // The page fails: the extraction stops and says why, and what the first
    // page gave stays on show.
    Answer trickle = goodPage;
    // One byte each 50 ms gives only 8 bytes within this row's 400 ms overall limit, so the page
    // cannot finish however active the connection stays.
    trickle.trickleBytes = 1;
    trickle.trickleMs = 50;
    QTest::newRow("page trickles past the limit") << trickle << goodPoster << goodAvatar << 400 << u"服务器无响应"_s
                                                  << firstAuthor << First.date << true << Face::First;
    Answer cut = goodPage;
    // Content-Length still announces the whole page, so a reset after half of it leaves the body
    // visibly short.
    cut.resetAfter = page.size() / 2;
    QTest::newRow("page reset mid-body") << cut << goodPoster << goodAvatar << 0 << u"页面不完整"_s << firstAuthor
                                         << First.date << true << Face::First;
    // Without a length the body ends where the connection does; a reset is
    // no end but a failure, and what came before it is no page.
    Answer cutNoLength{CannedServer::head(200, -1) + page};
    // Cut before the first "<video", so what arrives lacks the video; the row still expects the
    // incomplete-page failure, not NoVideo.
    cutNoLength.resetAfter = page.indexOf("<video");
    QTest::newRow("page without length reset before the video")
        << cutNoLength << goodPoster << goodAvatar << 0 << u"页面不完整"_s << firstAuthor << First.date << true
        << Face::First;
    // The header announces the full 100 MiB and the filler sends it, so the size limit can act on
    // the declared length or on the bytes counted.
    Answer huge{CannedServer::head(200, hundredMiB)};
    huge.fillBytes = hundredMiB;
    QTest::newRow("100 MB page") << huge << goodPoster << goodAvatar << 0 << u"页面过大"_s << firstAuthor << First.date
                                 << true << Face::First;
    // A length of -1 sends no Content-Length, so only the bytes counted as they arrive can stop
    // this body.
    Answer hugeNoLength{CannedServer::head(200, -1)};
    hugeNoLength.fillBytes = hundredMiB;
    QTest::newRow("100 MB page without length") << hugeNoLength << goodPoster << goodAvatar << 0 << u"页面过大"_s
                                                << firstAuthor << First.date << true << Face::First;
    // The page redirects to its own path, a loop that must end with the redirect failure rather
    // than hang.
    QTest::newRow("redirect loop") << Answer{CannedServer::redirect("/i/photo/2")} << goodPoster << goodAvatar << 0
                                   << u"页面跳转无效"_s << firstAuthor << First.date << true << Face::First;

    // The page arrives, however odd: it is cut by the usual rules.
    QTest::newRow("page sent with 404") << Answer{CannedServer::response(404, page)} << goodPoster << goodAvatar << 0
                                        << QString() << secondAuthor << Second.date << true << Face::Second;
    // GBK bytes with no charset; the expected author is those bytes read back as UTF-8, so the
    // window decodes as UTF-8 and shows the garbled name, while the ASCII date reads the same
    // either way.
    const QByteArray gbk = QStringEncoder("GBK").encode(QString::fromUtf8(page));
    QTest::newRow("GBK page without charset")
        << Answer{CannedServer::response(200, gbk, "text/html")} << goodPoster << goodAvatar << 0 << QString()
        << authorLabelText(QString::fromUtf8(QStringEncoder("GBK").encode(Second.author))) << Second.date << true
        << Face::Second;
    // 64 KiB from a fixed seed, so every run sends the same noise and a failure can be repeated.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20130601);
    for (char& c : noise)
        c = char(random.bounded(256));
    // No markers: every field is cut from the first page again, but no video.
    QTest::newRow("random bytes") << Answer{CannedServer::response(200, noise, "application/octet-stream")}
                                  << goodPoster << goodAvatar << 0 << NoVideo << firstAuthor << First.date << true
                                  << Face::First;
    // The _s literal keeps the embedded NUL in its length, so the label must show the whole
    // string, not stop at "nul".
    const QString withNul = u"nul\0name"_s;
    QTest::newRow("NUL bytes in the fields") << Answer{CannedServer::response(
        200,
        SamplePage{withNul, u"a\0b"_s, Second.date, at("/img/a2.png"), at("/img/p2.png"), at("/video/2.mp4")}
            .text()
            .toUtf8())} << goodPoster << goodAvatar
                                             << 0 << QString() << authorLabelText(withNul) << Second.date << true
                                             << Face::Second;

    // The page is good, a picture is not.
    QTest::newRow("poster is HTML") << goodPage << Answer{CannedServer::response(200, html, "image/jpeg")} << goodAvatar
                                    << 0 << QString() << secondAuthor << Second.date << false << Face::Second;
    // Poster failures leave the page taken, so the face is Second, but the poster label stays
    // empty.
    QTest::newRow("poster 404") << goodPage << Answer{CannedServer::response(404, html)} << goodAvatar << 0 << QString()
                                << secondAuthor << Second.date << false << Face::Second;
    // 50000 x 50000 is 2.5 billion pixels; the poster must be refused rather than decoded.
    QTest::newRow("poster PNG claims 50000 x 50000")
        << goodPage << Answer{CannedServer::response(200, pngClaiming(50000), "image/png")} << goodAvatar << 0
        << QString() << secondAuthor << Second.date << false << Face::Second;
    QTest::newRow("poster JPEG claims 50000 x 50000")
        << goodPage << Answer{CannedServer::response(200, jpegClaiming(50000), "image/jpeg")} << goodAvatar << 0
        << QString() << secondAuthor << Second.date << false << Face::Second;
    // In avatar failures the page is still taken, but the avatar file must keep the first avatar's
    // bytes and the control its red picture.
    QTest::newRow("avatar 404 after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(404, html)} << 0 << QString() << secondAuthor
        << Second.date << true << Face::First;
    // The status decides: a 404 is refused even though its body is a valid picture.
    QTest::newRow("avatar 404 with a real picture after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(404, m_secondAvatar, "image/png")} << 0 << QString()
        << secondAuthor << Second.date << true << Face::First;
    Answer avatarCut = goodAvatar;
    // Resets halfway through the second avatar's bytes, which must never reach the avatar file.
    avatarCut.resetAfter = m_secondAvatar.size() / 2;
    QTest::newRow("avatar reset mid-body after a good one")
        << goodPage << goodPoster << avatarCut << 0 << QString() << secondAuthor << Second.date << true << Face::First;
    Answer avatarTrickle = goodAvatar;
    avatarTrickle.trickleBytes = 1;
    avatarTrickle.trickleMs = 50;
    // The 400 ms limit in this row also sets pictureLimits, so the avatar, not the page, runs out
    // of time.
    QTest::newRow("avatar trickles past the limit after a good one")
        << goodPage << goodPoster << avatarTrickle << 400 << QString() << secondAuthor << Second.date << true
        << Face::First;
    QTest::newRow("avatar is HTML after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(200, html, "image/png")} << 0 << QString()
        << secondAuthor << Second.date << true << Face::First;
    // Pictures the avatar control would not show, or not whole.
    QTest::newRow("avatar JPEG cut short after a good one")
        << goodPage << goodPoster
        << Answer{CannedServer::response(200, jpegCutShort(SecondAvatarColour, QSize(200, 200)), "image/jpeg")} << 0
        << QString() << secondAuthor << Second.date << true << Face::First;
    // 7000 x 7000 is 49 million pixels; only the header claims it, while the next row sends a real
    // picture that large.
    QTest::newRow("avatar JPEG claims 7000 x 7000 after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(200, jpegClaiming(7000), "image/jpeg")} << 0
        << QString() << secondAuthor << Second.date << true << Face::First;
    QTest::newRow("avatar PNG of 7000 x 7000 after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(200, transparentPng(7000), "image/png")} << 0
        << QString() << secondAuthor << Second.date << true << Face::First;
    QTest::newRow("avatar PNG claims 50000 x 50000 after a good one")
        << goodPage << goodPoster << Answer{CannedServer::response(200, pngClaiming(50000), "image/png")} << 0
        << QString() << secondAuthor << Second.date << true << Face::First;
}

void TestWindowFaults::secondExtraction()
{
    QFETCH(CannedServer::Answer, page);
    QFETCH(CannedServer::Answer, poster);
    QFETCH(CannedServer::Answer, avatar);
    QFETCH(int, limitMs);
    QFETCH(QString, failure);
    QFETCH(QString, author);
    QFETCH(QString, date);
    QFETCH(bool, posterShown);
    QFETCH(Face, face);

    m_server.on("/i/photo/2", page);
    m_server.on("/img/p2.png", poster);
    m_server.on("/img/a2.png", avatar);
    WindowFixture f(host());
    // Zero keeps the fixture's limits; otherwise page and picture limits both shrink, so each
    // trickle row fails within test time.
    if (limitMs > 0) {
        f.services.settings.pageLimits.overall = std::chrono::milliseconds(limitMs);
        f.services.settings.pictureLimits.overall = std::chrono::milliseconds(limitMs);
    }
    Form1& w = afterGoodExtraction(f);
    // The first page's record entry, kept to tell afterwards whether the faulty page replaced the
    // record.
    const QString firstPage = w.extraction().strData()[0];
    const QString facePath = f.folder.filePath(u"face"_s);
    // Each row starts from the same known avatar file, so Face::First means nothing was written
    // over it.
    QCOMPARE(readFile(facePath), m_firstAvatar);

    PeakMemory memory;
    // Growth is the peak during the second extraction minus what was in use before it.
    const qint64 before = memoryInUse();
    f.extract(f.pageAddress(u"2"_s));
    const qint64 growth = memory.peak() - before;

    QVERIFY(f.button(u"Command1"_s)->isEnabled() && f.addressBox()->isEnabled());
    QCOMPARE(f.label(u"Label5"_s)->text(), failure.isEmpty() ? Done : u"视频提取失败: "_s + failure);
    QVERIFY(!w.isPlaying());
    // The record changes just when the page was taken: no failure, or NoVideo, where a page
    // arrived. "page reset mid-body" keeps the first record; "random bytes" replaces it.
    QCOMPARE(w.extraction().strData()[0] != firstPage, failure.isEmpty() || failure == NoVideo);
    QCOMPARE(f.label(u"Label1"_s)->text(), author);
    QCOMPARE(f.label(u"Label3"_s)->text(), date);
    // The poster label holds a picture exactly when the row says the poster was shown.
    QCOMPARE(!f.label(u"Image1"_s)->pixmap().isNull(), posterShown);
    QCOMPARE(readFile(facePath), face == Face::First ? m_firstAvatar : m_secondAvatar);
    // The shown avatar must match the file: red for the first page, green for the second.
    QCOMPARE(f.alphaImage(u"aicAlphaImage8"_s)->picture().pixelColor(20, 20),
             face == Face::First ? FirstAvatarColour : SecondAvatarColour);
    QCOMPARE(strayFaceFiles(facePath), QStringList());
    // No message box may appear for any fault; the status line alone reports it.
    QVERIFY(f.boxes.shown.isEmpty());
    // The 32 MiB cap holds however much the server sends; a body held whole,
    // or decoded into text, would take several times that.
    QVERIFY2(growth < 160 * 1024 * 1024, qPrintable(u"grew by %1 MiB"_s.arg(growth / (1024 * 1024))));
}

// A page and pictures that keep coming in small pieces are slow, not silent:
// however long they take in all, the inactivity limit does not end them.
void TestWindowFaults::steadyTrickleOutlastsTheInactivityLimit()
{
    constexpr int Pieces = 30;
    constexpr int PieceMs = 50; // 1.5 s for each reply
    auto trickled = [](const QByteArray& body, const QByteArray& type) {
        CannedServer::Answer answer{CannedServer::response(200, body, type)};
        // Splits the body into at most 30 pieces, 50 ms apart; the +1 keeps pieces non-empty for
        // bodies under 30 bytes. A 100-byte body goes out 4 bytes at a time, in 25 pieces.
        answer.trickleBytes = int(body.size() / Pieces) + 1;
        answer.trickleMs = PieceMs;
        return answer;
    };
    const QString page = SamplePage{Second.author,
                                    Second.description,
                                    Second.date,
                                    at("/img/a5.png"),
                                    at("/img/p5.png"),
                                    at("/video/5.mp4")}
                             .text();
    m_server.on("/i/photo/5", trickled(page.toUtf8(), "text/html; charset=utf-8"));
    m_server.on("/img/p5.png", trickled(m_poster, "image/png"));
    m_server.on("/img/a5.png", trickled(m_secondAvatar, "image/png"));
    WindowFixture f(host());
    // One second is far longer than any 50 ms gap yet shorter than a whole reply, so only an
    // inactivity limit that resets on each piece lets these replies through.
    f.services.settings.pageLimits.inactivity = std::chrono::seconds(1);
    f.services.settings.pictureLimits.inactivity = std::chrono::seconds(1);
    f.unlocked();

    QElapsedTimer clock;
    clock.start();
    f.extract(f.pageAddress(u"5"_s));
    // 3 * 30 * 50 / 2 is 2250 ms, longer than one full reply's 1.5 s, so more than one trickled
    // reply was waited for.
    QVERIFY(clock.elapsed() > 3 * Pieces * PieceMs / 2);
    QCOMPARE(f.status(), Done);
    QCOMPARE(f.label(u"Label1"_s)->text(), authorLabelText(Second.author));
    QVERIFY(!f.label(u"Image1"_s)->pixmap().isNull());
    QCOMPARE(readFile(f.folder.filePath(u"face"_s)), m_secondAvatar);
}

void TestWindowFaults::versionServer_data()
{
    QTest::addColumn<CannedServer::Answer>("answer");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QMessageBox::Icon>("icon");

    // The server answers nothing; with inactivity at 300 ms the check gives up and shows the
    // warning.
    QTest::newRow("silent") << CannedServer::Answer{{}, 0, true} << u"暂时无法使用!请您稍后再试!"_s
                            << QMessageBox::Warning;
    // A 500 status does not stop the body from being quoted into the box as the new version.
    QTest::newRow("500 with a body") << CannedServer::Answer{CannedServer::response(500, "<h1>Down</h1>")}
                                     << u"发现最新版本![<h1>Down</h1>]\r\n \r\n是否到官方网站下载"_s
                                     << QMessageBox::Information;
    // The trailing line end stays inside the brackets; the text is not trimmed.
    QTest::newRow("version with a line end")
        << CannedServer::Answer{CannedServer::response(200, "V1.0\r\n", "text/plain")}
        << u"发现最新版本![V1.0\r\n]\r\n \r\n是否到官方网站下载"_s << QMessageBox::Information;
}

void TestWindowFaults::versionServer()
{
    QFETCH(CannedServer::Answer, answer);
    QFETCH(QString, boxText);
    QFETCH(QMessageBox::Icon, icon);

    CannedServer server;
    server.on(VersionPath, answer);
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.services.settings.pageLimits.inactivity = std::chrono::milliseconds(300);
    // The box is answered No, so nothing is launched and the program ends once.
    f.boxes.answers = {QMessageBox::No};
    Form1& w = f.window();
    // Form_Load runs first, then the check is run explicitly.
    w.Form_Load();
    f.runVersionCheck();

    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, boxText);
    QCOMPARE(f.boxes.shown[0].icon, icon);
    QCOMPARE(f.programExit.ended, 1);
    QVERIFY(f.launcher.launched.isEmpty());
    // The window was never unlocked, so the extract button stays disabled.
    QVERIFY(!f.button(u"Command1"_s)->isEnabled());
}

void TestWindowFaults::hostileAddressBox_data()
{
    QTest::addColumn<QString>("tail"); // what follows the page address prefix
    QTest::addColumn<QString>("launched"); // and what follows it in the link launched

    // The link ends at the first blank or character no address holds
    // unescaped, less the punctuation that ends a sentence; what it keeps
    // goes out as one argument.
    QTest::newRow("semicolon") << u"/9;touch /tmp/pellucor_pwned_$RANDOM"_s << u"/9;touch"_s;
    // The backtick is a character no address holds unescaped, so the link ends right after "/9".
    QTest::newRow("backticks") << u"/9`touch /tmp/pellucor_pwned_bq`"_s << u"/9"_s;
    QTest::newRow("command substitution") << u"/9$(touch /tmp/pellucor_pwned_sub)"_s << u"/9$(touch"_s;
    QTest::newRow("pipe and ampersands") << u"/9&&touch /tmp/pellucor_pwned_and | sh &"_s << u"/9&&touch"_s;
    QTest::newRow("quotes and newline") << u"/9'\"\ntouch /tmp/pellucor_pwned_nl"_s << u"/9"_s;
    // The glob characters and tilde stay in the link; the Chinese text ends it before the tab.
    QTest::newRow("Chinese, glob and tab") << u"/9*?[a]~看这个\t>out"_s << u"/9*?[a]~"_s;
}

void TestWindowFaults::hostileAddressBox()
{
    QFETCH(QString, tail);
    QFETCH(QString, launched);
    // Records the arguments of each start; it must be valid or the waits below would only time
    // out.
    RecordingOpener opener;
    QVERIFY(opener.isValid());
    NotingLauncher launcher;
    WindowFixture f(host());
    // The launcher is declared before the fixture, so it is destroyed after it and the pointer
    // stays good for the fixture's lifetime.
    f.services.launcher = &launcher;
    f.unlocked();
    const QString text = f.services.settings.photoPagePrefix() + tail;
    const QString address = f.services.settings.photoPagePrefix() + launched;

    f.addressBox()->setText(text);
    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton);
    // The click opens the link without editing the box's text.
    QCOMPARE(f.addressBox()->text(), text);
    QCOMPARE(launcher.launched, QStringList{address});
    // The opener gets the link in the box's text as its one argument: a shell
    // between them would have split it or run a part of it.
    QTRY_COMPARE_WITH_TIMEOUT(opener.starts().size(), 1, 10'000);
    QCOMPARE(opener.starts().constFirst(), QList<QByteArray>{address.toUtf8()});

    // The hostile text is also extracted; the server has no such page, and the folder must stay
    // empty, so no file was made from any part of the text.
    f.extract(text);
    QVERIFY(windowUsable(f, u"视频提取失败: 服务器返回 404"_s)); // the server has no such page
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWindowFaults::hostileFieldAddresses_data()
{
    QTest::addColumn<QString>("address"); // given as the avatar, poster and video address
    QTest::addColumn<bool>("afterGood");

    QTest::newRow("file URL") << u"file:///etc/passwd"_s << true;
    // In first-extraction rows no avatar file exists before, and none may appear after.
    QTest::newRow("file URL, first extraction") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << true;
    QTest::newRow("ftp") << u"ftp://127.0.0.1:21/face.png"_s << true;
    QTest::newRow("local path") << u"/etc/passwd"_s << true;
    QTest::newRow("local picture, first extraction") << u"LOCAL_PICTURE"_s << false;
    QTest::newRow("shell in the address") << u"http://127.0.0.1:1/$(touch /tmp/pellucor_pwned_field)"_s << true;
}

void TestWindowFaults::hostileFieldAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, afterGood);
    RecordingOpener opener;
    QVERIFY(opener.isValid());
    NotingLauncher launcher;

    WindowFixture f(host());
    f.services.launcher = &launcher;
    // The row's text is swapped for the path of a real picture in the fixture folder, known only
    // once the fixture exists.
    if (address == u"LOCAL_PICTURE"_s) {
        // A picture the user has: it must not turn up as the avatar file.
        address = f.folder.filePath(u"mine.png"_s);
        QFile mine(address);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write(m_secondAvatar);
    }
    // The same address is given for avatar, poster and video.
    m_server.on(
        "/i/photo/3",
        {CannedServer::response(
            200,
            SamplePage{Second.author, Second.description, Second.date, address, address, address}.text().toUtf8())});
    Form1& w = afterGood ? afterGoodExtraction(f) : f.unlocked();
    const QString facePath = f.folder.filePath(u"face"_s);
    const QByteArray faceBefore = readFile(facePath);

    f.extract(f.pageAddress(u"3"_s));
    QVERIFY(windowUsable(f));
    // The record keeps the addresses verbatim, whatever their scheme.
    QCOMPARE(w.extraction().strData()[PageRecord::AvatarAddress], address);
    QCOMPARE(w.extraction().strData()[PageRecord::VideoAddress], address);
    QCOMPARE(QFile::exists(facePath), afterGood);
    // The avatar file is unchanged: the first avatar after a good page, still absent otherwise.
    QCOMPARE(readFile(facePath), faceBefore);
    QCOMPARE(strayFaceFiles(facePath), QStringList());

    // The video address goes to the download handler as text, and to the player
    // only when it is a web address.
    f.clickLitIcon();
    QCOMPARE(f.player.url(), address.startsWith(u"http://"_s) ? address : QString());
    // The tz action, then Command2, hands the video address to the download handler as plain text.
    f.action(u"tz"_s)->trigger();
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(f.downloads.downloaded, QStringList{address});
    // The address box is the one way to the opener.
    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton);
    // Command7 launches the page address, never an address taken from the page's fields.
    QCOMPARE(launcher.launched, QStringList{f.pageAddress(u"3"_s)});
    QTRY_COMPARE_WITH_TIMEOUT(opener.starts().size(), 1, 10'000);
    QCOMPARE(opener.starts().constFirst(), QList<QByteArray>{f.pageAddress(u"3"_s).toUtf8()});
}

void TestWindowFaults::programFolderNotWritable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder without write permission") << u"read-only"_s;
    QTest::newRow("a regular file") << u"file"_s;
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("under /proc") << u"proc"_s;
}

void TestWindowFaults::programFolderNotWritable()
{
    QFETCH(QString, kind);
    WindowFixture f(host());
    const QString program = f.folder.filePath(u"program"_s);
    if (kind == u"read-only"_s) {
        // Root writes past permission bits, so this row would prove nothing.
        if (geteuid() == 0)
            QSKIP("root writes into a folder without write permission; the other rows cover this as root");
        QVERIFY(QDir().mkpath(program));
        // Read and execute for owner, group and others, with no write bit anywhere.
        QVERIFY(QFile::setPermissions(program,
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther));
        f.services.programFolder = program;
    } else if (kind == u"file"_s) {
        // A plain file at the program path, so no folder can exist there.
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        f.services.programFolder = program;
    } else if (kind == u"missing"_s) {
        // The path is never created.
        f.services.programFolder = program;
    } else {
        // No one, root included, can make a file here.
        f.services.programFolder = u"/proc/self"_s;
    }

    afterGoodExtraction(f);
    QVERIFY(windowUsable(f));
    // The avatar is written into the data folder instead and shown from there.
    QCOMPARE(readFile(f.services.dataFolder + u"/face"_s), m_firstAvatar);
    QCOMPARE(f.alphaImage(u"aicAlphaImage8"_s)->picture().pixelColor(20, 20), FirstAvatarColour);
    // Nothing named face appears under the program folder, whichever kind it is.
    QVERIFY(!QFile::exists(f.services.programFolder + u"/face"_s));
}

void TestWindowFaults::pictureAddressesReachNoLocalFile_data()
{
    QTest::addColumn<QString>("form"); // how the page names a picture on this machine
    QTest::addColumn<bool>("afterGood");

    QTest::newRow("path, after a good page") << u"path"_s << true;
    QTest::newRow("path, first page") << u"path"_s << false;
    QTest::newRow("file URL, first page") << u"file URL"_s << false;
}

void TestWindowFaults::pictureAddressesReachNoLocalFile()
{
    QFETCH(QString, form);
    QFETCH(bool, afterGood);

    WindowFixture f(host());
    const QString mine = f.folder.filePath(u"mine.png"_s);
    QFile file(mine);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Yellow differs from both avatars, so a shown local picture would be plain to see.
    file.write(pictureBytes(Qt::yellow, QSize(40, 40)));
    file.close();
    const QString address = form == u"path"_s ? mine : QUrl::fromLocalFile(mine).toString();
    m_server.on("/i/photo/4",
                {CannedServer::response(
                    200,
                    SamplePage{Second.author, Second.description, Second.date, address, address, at("/video/4.mp4")}
                        .text()
                        .toUtf8())});
    // First-page rows plant an avatar, so the check below compares against real bytes.
    if (!afterGood) {
        // An avatar left by an earlier run.
        QFile face(f.folder.filePath(u"face"_s));
        QVERIFY(face.open(QIODevice::WriteOnly));
        face.write(m_secondAvatar);
    }
    Form1& w = afterGood ? afterGoodExtraction(f) : f.unlocked();
    const QString facePath = f.folder.filePath(u"face"_s);
    const QByteArray faceBefore = readFile(facePath);
    // The shown avatar is kept to prove the extraction did not change it.
    const QImage avatarBefore = f.alphaImage(u"aicAlphaImage8"_s)->picture();

    f.extract(f.pageAddress(u"4"_s));
    QVERIFY(windowUsable(f));
    QCOMPARE(w.extraction().strData()[PageRecord::PosterAddress], address);
    // The poster label stays empty: the local picture was not loaded.
    QVERIFY(f.label(u"Image1"_s)->pixmap().isNull());
    QCOMPARE(readFile(facePath), faceBefore);
    QCOMPARE(f.alphaImage(u"aicAlphaImage8"_s)->picture(), avatarBefore);

    // Stopping shows the poster again, through the same loader.
    f.clickLitIcon();
    f.action(u"tz"_s)->trigger();
    QVERIFY(f.label(u"Image1"_s)->pixmap().isNull());
}

// "face" sits in a known place; a link planted there must be replaced by the
// new avatar, never written through to what it points at.
void TestWindowFaults::avatarFileReplacesAPlantedLink()
{
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(u"precious"_s);
    QFile file(precious);
    // The write must return 8, the length of "precious".
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("precious") == 8);
    file.close();
    WindowFixture f(host());
    const QString face = f.folder.filePath(u"face"_s);
    // The avatar path is made a link to the other folder's file before any extraction.
    QVERIFY(QFile::link(precious, face));

    afterGoodExtraction(f);
    // The link's target keeps its text: the avatar was not written through the link.
    QCOMPARE(readFile(precious), QByteArray("precious"));
    // The link itself is gone, replaced by a plain file holding the first avatar.
    QVERIFY(!QFileInfo(face).isSymLink());
    QCOMPARE(readFile(face), m_firstAvatar);
    QCOMPARE(strayFaceFiles(face), QStringList());
}

void TestWindowFaults::avatarWithBytesAfterItsEnd_data()
{
    QTest::addColumn<QByteArray>("format");
    // The format names go to pictureBytes and, lowercased, make the content type: "image/jpg" and
    // "image/png".
    QTest::newRow("JPEG") << "JPG"_ba;
    QTest::newRow("PNG") << "PNG"_ba;
}

// A whole picture followed by a few more bytes, which every viewer shows, is
// taken as the avatar, bytes and all.
void TestWindowFaults::avatarWithBytesAfterItsEnd()
{
    QFETCH(QByteArray, format);
    // A whole encoded picture plus four zero bytes.
    const QByteArray sent = pictureBytes(SecondAvatarColour, QSize(64, 64), format.constData()) + QByteArray(4, '\0');
    m_server.on("/i/photo/2", {CannedServer::response(200, secondPage())});
    m_server.on("/img/p2.png", {CannedServer::response(200, m_poster, "image/png")});
    m_server.on("/img/a2.png", {CannedServer::response(200, sent, "image/" + format.toLower())});
    WindowFixture f(host());
    afterGoodExtraction(f);
    f.extract(f.pageAddress(u"2"_s));

    // The file keeps every byte sent, the trailing zeros included.
    QCOMPARE(readFile(f.folder.filePath(u"face"_s)), sent);
    const QColor shown = f.alphaImage(u"aicAlphaImage8"_s)->picture().pixelColor(20, 20);
    // JPEG is lossy, so the pixel only has to be within 8 of the green and nearly free of red.
    QVERIFY2(qAbs(shown.green() - SecondAvatarColour.green()) < 8 && shown.red() < 8, qPrintable(shown.name()));
}

// Generates main for the test case; the window and its controls need a widget application.
QTEST_MAIN(TestWindowFaults)
#include "tst_windowfaults.moc"
