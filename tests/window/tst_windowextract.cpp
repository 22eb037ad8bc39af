/*
 * Drives the main window end to end against local HTTP servers. One SiteServer, started once for
 * the whole case, serves the numbered sample pages, and tests that need hand-built answers start
 * their own CannedServer. Each test builds a WindowFixture aimed at a host, unlocks the window,
 * calls extract with an address, then reads the labels, the extraction record's slots, the avatar
 * file in the fixture's folder, the player and the message boxes the fixture records. Many tests
 * extract a good page first and then check what a later extraction keeps or replaces. Timers set
 * before extract fire while its fetch is still in flight, so they act mid-extraction.
 */
#include "site/SiteServer.h"
#include "support/CannedServer.h"
#include "support/FaultSupport.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include "platform/AlphaImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

using namespace pellucor;

namespace {

// Gives the "host:port" form WindowFixture takes. initTestCase asks for port 0, so the real port
// is read back from the running server here rather than written into the tests.
QString siteHost(const SiteServer& site)
{
    return u"127.0.0.1:"_s + QString::number(site.port());
}

// The average colour of `rect` in `image`.
QColor averageColour(const QImage& image, const QRect& rect)
{
    // The sums are 64-bit so that any rect inside the image can be added up without overflow. The
    // rect must be non-empty, because its pixel count is the divisor below.
    qint64 red = 0, green = 0, blue = 0;
    // QRect's bottom() and right() are inclusive, hence the <=. For example, QRect(31, 0, 62, 397)
    // covers x 31..92 and y 0..396, which is 62 × 397 pixels, matching n.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
        }
    }
    // The integer division rounds each channel average down.
    const qint64 n = qint64(rect.width()) * rect.height();
    return QColor(int(red / n), int(green / n), int(blue / n));
}

// Each channel may differ by up to 12 steps. bigPosterFillsThePosterArea compares colours that
// have passed through JPEG coding and rescaling, so exact equality would not hold.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

// QTest runs initTestCase before the other private slots, and each _data slot feeds one row at a
// time to the slot of the same name. Only m_site outlives a single test.
class TestWindowExtract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void samplePages_data();
    void samplePages();
    void workedExample();
    void linkInSharedTextIsFetched_data();
    void linkInSharedTextIsFetched();
    void installedProgramKeepsTheAvatarInTheDataFolder();
    void statusDuringTheFetch();
    void refusedAddressChangesNothing();
    void failedOrEmptyFetchKeepsThePreviousPage_data();
    void failedOrEmptyFetchKeepsThePreviousPage();
    void pageOutlastsAClosingDialogHeldOpen();
    void longDateIsShownShort();
    void bigPosterFillsThePosterArea();
    void secondExtractionReplacesTheAvatar();
    void extractionStopsAPlayingVideo();
    void enterExtractsOnlyWhenUnlocked();
    void iconClickDuringTheFetchStopsWithTheNewPage();
    void pageWithoutItsOwnVideoGivesNone_data();
    void pageWithoutItsOwnVideoGivesNone();
    void pictureWaitsLetTheUserAct();

private:
    // Shared by every test that uses siteHost. A test that needs failures, delays or odd pages
    // starts its own CannedServer instead.
    std::unique_ptr<SiteServer> m_site;
};

// QVERIFY2 ends the whole run here with the server's error text. Without a running site, none of
// the shared-site tests could fetch anything.
void TestWindowExtract::initTestCase()
{
    SiteOptions options;
    options.port = 0;
    m_site = std::make_unique<SiteServer>(options);
    QString error;
    QVERIFY2(m_site->start(&error), qPrintable(error));
}

// Each row names one sample page by id together with the texts the labels should show, which are
// already cut where the window cuts them. An author longer than eight characters and a description
// longer than ten end in "..".
void TestWindowExtract::samplePages_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("author"); // the labels as shown
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("video"); // the video address's path on the site; empty: none
    QTest::addColumn<bool>("poster");

    // Columns in order: id, author, description, date, video path, and whether a poster is
    // expected.
    QTest::newRow("ordinary") << u"1"_s << u"山城小李"_s << u"火锅真好吃"_s << u"2013-06-01"_s << u"/video/1.mp4"_s
                              << true;
    QTest::newRow("long author") << u"2"_s << u"爱旅行的四川小姑.."_s << u"稻城亚丁的秋天"_s << u"2013-07-15"_s
                                 << u"/video/2.mp4"_s << true;
    QTest::newRow("long description") << u"3"_s << u"老王"_s << u"今天带大家去看看重庆.."_s << u"2013-08-20"_s
                                      << u"/video/3.mp4"_s << true;
    QTest::newRow("no description") << u"4"_s << u"阿杰"_s << u"该视频暂无描述"_s << u"2013-09-03"_s
                                    << u"/video/4.mp4"_s << true;
    // The video address is cut from behind the poster marker, which this page
    // lacks: on a first extraction there is no video.
    QTest::newRow("no poster marker") << u"5"_s << u"小米粒"_s << u"跳一段新学的舞"_s << u"2013-10-10"_s << QString()
                                      << false;
    // Page 6 is the one whose avatar is a PNG. secondExtractionReplacesTheAvatar relies on this.
    QTest::newRow("PNG avatar") << u"6"_s << u"胖橘猫"_s << u"我家猫会开门"_s << u"2013-11-11"_s << u"/video/6.mp4"_s
                                << true;
}

// Runs one fresh fixture per row, so every row is a first extraction with no earlier page behind
// it.
void TestWindowExtract::samplePages()
{
    QFETCH(QString, id);
    QFETCH(QString, author);
    QFETCH(QString, description);
    QFETCH(QString, date);
    QFETCH(QString, video);
    QFETCH(bool, poster);

    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(id));

    auto label = [&w](const QString& name) { return w.findChild<QLabel*>(name); };
    // The status line depends only on whether a video was found. An empty video column expects the
    // no-video failure text instead of the completion text.
    QCOMPARE(label(u"Label5"_s)->text(), video.isEmpty() ? u"视频提取失败: 页面中没有视频"_s : u"视频提取完毕.."_s);
    QVERIFY(w.findChild<QPushButton*>(u"Command1"_s)->isEnabled());
    QCOMPARE(label(u"Label1"_s)->text(), author);
    QCOMPARE(label(u"Label2"_s)->text(), description);
    QCOMPARE(label(u"Label3"_s)->text(), date);
    // Label1 must be laid out at the fixed point (504, 216) with a non-zero width, not merely hold
    // the right text.
    QVERIFY(label(u"Label1"_s)->width() > 0 && label(u"Label1"_s)->pos() == QPoint(504, 216));
    QCOMPARE(!label(u"Image1"_s)->pixmap().isNull(), poster);
    // The VideoAddress slot holds the full URL built by the site from the path. When there is no
    // video it is a null QString, not an empty one.
    QCOMPARE(w.extraction().strData()[PageRecord::VideoAddress], video.isEmpty() ? QString() : m_site->url(video));
    QVERIFY(!w.findChild<AlphaImage*>(u"aicAlphaImage8"_s)->picture().isNull());
    // The avatar is written as the file "face" in the fixture's folder.
    // installedProgramKeepsTheAvatarInTheDataFolder shows that a different avatar folder moves
    // this file.
    QVERIFY(QFile::exists(f.folder.filePath(u"face"_s)));
    QVERIFY(!w.isPlaying());
    // A successful extraction raises no message box.
    QVERIFY(f.boxes.shown.isEmpty());
}

// A single hand-written page whose texts trace the cuts. The author "demo_user" has 9 characters,
// so it keeps 8 and gains "..". The trimmed description "sunset over the lake" keeps 10
// characters, "sunset ove", and gains "..".
void TestWindowExtract::workedExample()
{
    CannedServer server;
    server.on("/i/photo/7",
              {CannedServer::response(200,
                                      "<html><body>\r\n<div id=\"qqzone_web\">\r\n"
                                      "<span>demo_user: sunset over the lake </span>\r\n"
                                      "<img src=\"/avatar/42.jpg\">\r\n</div>\r\n"
                                      "<p style=\"white-space:nowrap;\"> 2013-06-01 </p>\r\n"
                                      "<video poster=\"/poster/7.jpg\" src=\"/video/7.mp4\"></video>\r\n"
                                      "</body></html>\r\n")});
    // The fixture takes a host:port string, built here from the canned server's own port.
    const QString host = u"127.0.0.1:"_s + QString::number(server.port());
    WindowFixture f(host);
    // Serves "V1.0", which classifyVersionAnswer rates as Current.
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    f.unlocked();
    f.extract(f.pageAddress(u"7"_s));

    // The surrounding blanks in the span's text do not count toward the cut. The author and
    // description are the parts before and after the colon.
    QCOMPARE(f.label(u"Label1"_s)->text(), u"demo_use.."_s);
    QCOMPARE(f.label(u"Label2"_s)->text(), u"sunset ove.."_s);
    QCOMPARE(f.label(u"Label3"_s)->text(), u"2013-06-01"_s);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
    // Relative addresses are no pictures: the poster goes blank, the avatar stays empty.
    QVERIFY(f.label(u"Image1"_s)->pixmap().isNull());
    QVERIFY(f.alphaImage(u"aicAlphaImage8"_s)->picture().isNull());
}

// PAGE1 and PAGE2 stay placeholders until the test runs, because the real addresses depend on the
// server's port.
void TestWindowExtract::linkInSharedTextIsFetched_data()
{
    QTest::addColumn<QString>("pasted"); // PAGE1 and PAGE2: those pages' addresses
    QTest::addColumn<QString>("author"); // of the page fetched

    const QString first = u"山城小李"_s;
    QTest::newRow("blank and line break around") << u" PAGE1\r\n"_s << first;
    QTest::newRow("text before") << u"老王的作品 PAGE1"_s << first;
    QTest::newRow("text after") << u"PAGE1 快来看"_s << first;
    QTest::newRow("text around") << u"老王的作品 PAGE1 快来看"_s << first;
    // With two links, the first one in the text wins: page 2's author is expected, shown cut to
    // eight characters and "..".
    QTest::newRow("two links") << u"PAGE2 PAGE1"_s << u"爱旅行的四川小姑.."_s;
    QTest::newRow("full-width spaces") << u"作品\u3000PAGE1\u3000快来看"_s << first;
    QTest::newRow("Chinese punctuation right after") << u"作品：PAGE1，复制打开"_s << first;
}

// What a share button copies: the check takes the whole text as typed, and
// the box keeps it so, but the link inside it is what is fetched.
void TestWindowExtract::linkInSharedTextIsFetched()
{
    QFETCH(QString, pasted);
    QFETCH(QString, author);
    WindowFixture f(siteHost(*m_site));
    f.unlocked();
    // QString::replace returns the string itself, so the two replacements chain on the same text.
    pasted.replace(u"PAGE1"_s, f.pageAddress(u"1"_s)).replace(u"PAGE2"_s, f.pageAddress(u"2"_s));
    f.extract(pasted);
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QCOMPARE(f.label(u"Label1"_s)->text(), author);
    // The box still shows the pasted text whole, surroundings included, not just the link that was
    // fetched.
    QCOMPARE(f.addressBox()->text(), pasted);
}

// Nothing is written into an installed program's folder, even where it may
// (a root run): a package's purge would leave it behind.
void TestWindowExtract::installedProgramKeepsTheAvatarInTheDataFolder()
{
    WindowFixture f(siteHost(*m_site));
    // Points the avatar folder at the data folder. The checks below then require the file there
    // and absent from the fixture folder.
    f.services.avatarFolder = f.services.dataFolder;
    f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QVERIFY(QFile::exists(f.services.dataFolder + u"/face"_s));
    QVERIFY(!QFile::exists(f.folder.filePath(u"face"_s)));
    QVERIFY(!f.alphaImage(u"aicAlphaImage8"_s)->picture().isNull());
}

// The page is asked for with delay=600, and the 150 ms timer must fire while extract is still
// waiting. buttonMeanwhile starts true and statusMeanwhile empty, so a timer that never fired
// fails both checks.
void TestWindowExtract::statusDuringTheFetch()
{
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    QString statusMeanwhile;
    bool buttonMeanwhile = true;
    QTimer::singleShot(150, &w, [&] {
        statusMeanwhile = f.label(u"Label5"_s)->text();
        buttonMeanwhile = f.button(u"Command1"_s)->isEnabled();
    });
    f.extract(f.pageAddress(u"3?delay=600"_s));
    QCOMPARE(statusMeanwhile, u"正在提取视频,请稍等..."_s);
    QVERIFY(!buttonMeanwhile);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
    // Page 3 has the long description, so the finished label ends in "..".
    QVERIFY(f.label(u"Label2"_s)->text().endsWith(u".."_s));
}

// A refused address changes nothing that is shown: the earlier author, record slot 12 and the
// enabled button all stay. The box keeps the refused text as typed.
void TestWindowExtract::refusedAddressChangesNothing()
{
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    const QString author = f.label(u"Label1"_s)->text();
    const QString video = w.extraction().strData()[12];

    f.extract(u"https://example.com/i/photo/1"_s);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"请在网之前加入http://"_s);
    QVERIFY(f.button(u"Command1"_s)->isEnabled());
    QCOMPARE(f.label(u"Label1"_s)->text(), author);
    QCOMPARE(w.extraction().strData()[12], video);
    QCOMPARE(f.addressBox()->text(), u"https://example.com/i/photo/1"_s);
}

// The rows share one setup. Page 1 is fetched first, then the row's answer is served at
// /i/photo/2, or the row's own address is used, and the status must name the reason.
void TestWindowExtract::failedOrEmptyFetchKeepsThePreviousPage_data()
{
    using Answer = CannedServer::Answer;
    QTest::addColumn<Answer>("page"); // served at /i/photo/2
    QTest::addColumn<QString>("address"); // empty: that page's address
    QTest::addColumn<QString>("reason"); // what the status line gives after "视频提取失败: "

    // Port 1 on the loopback address is expected to refuse the connection, so this row's served
    // answer is never used.
    QTest::newRow("connection refused") << Answer{} << u"http://127.0.0.1:1/?PREFIX/2"_s << u"无法连接服务器"_s;
    QTest::newRow("silent server") << Answer{{}, 0, true} << QString() << u"服务器无响应"_s;
    QTest::newRow("closed without an answer") << Answer{"", 0} << QString() << u"服务器无响应"_s;
    // 200 × 1024 = 204800 bytes against the 65536-byte cap set in the test.
    QTest::newRow("page over the size cap")
        << Answer{CannedServer::response(200, QByteArray(200 * 1024, 'x'))} << QString() << u"页面过大"_s;
    // A 4096-byte body whose connection is reset after 1000 bytes.
    Answer cut{CannedServer::response(200, QByteArray(4096, 'x'))};
    cut.resetAfter = 1000;
    QTest::newRow("reset mid-body") << cut << QString() << u"页面不完整"_s;
    // 64 MiB of zero bytes compresses to very little, but it would exceed the 64 KiB cap once
    // inflated.
    QTest::newRow("deflate bomb") << Answer{CannedServer::deflated(200, QByteArray(64 * 1024 * 1024, '\0'))}
                                  << QString() << u"页面过大"_s;
    QTest::newRow("redirect to a local file")
        << Answer{CannedServer::redirect("file:///etc/hostname")} << QString() << u"页面跳转无效"_s;
    // The page redirects to itself, so following it never reaches a page.
    QTest::newRow("redirect loop") << Answer{CannedServer::redirect("/i/photo/2")} << QString() << u"页面跳转无效"_s;
    // The address rule asks only that the prefix appear somewhere.
    QTest::newRow("not a web address") << Answer{} << u"x file:///x#PREFIX/2"_s << u"地址无效"_s;
    // An empty answer brings nothing: it is no page, as a failed fetch is.
    QTest::newRow("empty page") << Answer{CannedServer::response(200, {})} << QString() << u"页面是空的"_s;
    QTest::newRow("empty 404") << Answer{CannedServer::response(404, {})} << QString() << u"服务器返回 404"_s;
}

// Snapshots everything page 1 put on screen, on disk and in the record, then runs the failing
// extraction and compares every snapshot unchanged.
void TestWindowExtract::failedOrEmptyFetchKeepsThePreviousPage()
{
    QFETCH(CannedServer::Answer, page);
    QFETCH(QString, address);
    QFETCH(QString, reason);

    CannedServer server;
    const auto at = [&](const char* path) { return server.url(path); };
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    server.on(
        "/i/photo/1",
        {CannedServer::response(
            200,
            SamplePage{u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s, at("/a1.png"), at("/p1.png"), at("/1.mp4")}
                .text()
                .toUtf8())});
    server.on("/a1.png", {CannedServer::response(200, faults::pictureBytes(Qt::red, QSize(40, 40)), "image/png")});
    server.on("/p1.png", {CannedServer::response(200, faults::pictureBytes(Qt::blue, QSize(64, 48)), "image/png")});
    server.on("/i/photo/2", page);
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    // The 700 ms inactivity limit makes the silent-server rows fail quickly. The 64 KiB byte cap
    // is what the two oversize rows exceed.
    f.services.settings.pageLimits.inactivity = std::chrono::milliseconds(700);
    f.services.settings.pageLimits.maxBytes = 64 * 1024;
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);

    const QStringList labels{f.label(u"Label1"_s)->text(), f.label(u"Label2"_s)->text(), f.label(u"Label3"_s)->text()};
    const QImage poster = f.label(u"Image1"_s)->pixmap().toImage();
    const QImage avatar = f.alphaImage(u"aicAlphaImage8"_s)->picture();
    const QByteArray face = readFile(f.folder.filePath(u"face"_s));
    QStringList record;
    // Copies every record slot, from 0 to SlotCount - 1, so that no slot can change unnoticed.
    for (int slot = 0; slot < PageRecord::SlotCount; ++slot)
        record.append(w.extraction().strData()[slot]);
    QVERIFY(!poster.isNull() && !avatar.isNull() && !face.isEmpty());

    // An empty address column means page 2's own address. Otherwise PREFIX is replaced with the
    // configured photo-page prefix.
    address = address.isEmpty() ? f.pageAddress(u"2"_s)
                                : address.replace(u"PREFIX"_s, f.services.settings.photoPagePrefix());
    f.extract(address);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取失败: "_s + reason);
    QVERIFY(f.button(u"Command1"_s)->isEnabled());
    // The previous page is still shown, and its video still plays, downloads
    // and copies (复制链接, below).
    QVERIFY(!w.isPlaying());
    QCOMPARE((QStringList{f.label(u"Label1"_s)->text(), f.label(u"Label2"_s)->text(), f.label(u"Label3"_s)->text()}),
             labels);
    QCOMPARE(f.label(u"Image1"_s)->pixmap().toImage(), poster);
    QCOMPARE(f.alphaImage(u"aicAlphaImage8"_s)->picture(), avatar);
    QCOMPARE(readFile(f.folder.filePath(u"face"_s)), face);
    for (int slot = 0; slot < PageRecord::SlotCount; ++slot)
        QCOMPARE(w.extraction().strData()[slot], record[slot]);
    // The previous page's pictures are not fetched again.
    QCOMPARE(server.requestCount("/p1.png"), 1);
    QCOMPARE(server.requestCount("/a1.png"), 1);
    QVERIFY(f.boxes.shown.isEmpty());
    // The clipboard is primed with "kept", so a copy that did nothing would leave that text behind
    // and fail the comparison.
    QGuiApplication::clipboard()->setText(u"kept"_s);
    QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton); // 复制链接
    QCOMPARE(QGuiApplication::clipboard()->text(), at("/1.mp4"));
    QVERIFY(f.boxes.shown.isEmpty());
}

// Page 2's fetch limits are 1000 ms of inactivity and 1500 ms overall, while the dialog is held
// for 2500 ms. The page must still be accepted, and the one box recorded is the closing dialog.
void TestWindowExtract::pageOutlastsAClosingDialogHeldOpen()
{
    CannedServer server;
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    server.on("/i/photo/1",
              {CannedServer::response(
                  200, SamplePage{u"第一位"_s, u"一"_s, u"2013-06-01"_s, {}, {}, u"/1.mp4"_s}.text().toUtf8())});
    server.on("/i/photo/2",
              {CannedServer::response(
                   200, SamplePage{u"第二位"_s, u"二"_s, u"2014-07-02"_s, {}, {}, u"/2.mp4"_s}.text().toUtf8()),
               100});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.services.settings.pageLimits.inactivity = std::chrono::milliseconds(1000);
    f.services.settings.pageLimits.overall = std::chrono::milliseconds(1500);
    Form1& w = f.unlocked();
    // The window is shown, unlike in most tests.
    w.show();
    f.extract(f.pageAddress(u"1"_s));
    QCOMPARE(f.label(u"Label1"_s)->text(), u"第一位"_s);

    // The page arrives while the closing dialog is open, and the user leaves
    // the dialog open for longer than either fetch limit.
    f.cancelledCloseHeldOpen(std::chrono::milliseconds(20), std::chrono::milliseconds(2500));
    f.extract(f.pageAddress(u"2"_s));
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.label(u"Label1"_s)->text(), u"第二位"_s);
    QCOMPARE(f.label(u"Label3"_s)->text(), u"2014-07-02"_s);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
}

void TestWindowExtract::longDateIsShownShort()
{
    // Eleven million characters in one label would block every repaint for seconds.
    const QString date = u"2013-06-01 "_s.repeated(1'000'000);
    CannedServer server;
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    server.on("/i/photo/1",
              {CannedServer::response(
                  200, SamplePage{u"山城小李"_s, u"火锅真好吃"_s, date, {}, {}, u"/1.mp4"_s}.text().toUtf8())});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
    // The label keeps the first 1000 characters plus "..". The record at 439 keeps the whole date,
    // trimmed of its trailing blank.
    QCOMPARE(f.label(u"Label3"_s)->text(), date.first(1000) + u".."_s);
    QCOMPARE(w.extraction().strData()[PageRecord::Date], date.trimmed());
}

void TestWindowExtract::bigPosterFillsThePosterArea()
{
    // A poster far larger than its place, and of other proportions, is decoded
    // at about the size it is shown; Image1 still shows all of it, stretched to
    // its rectangle, neither cut nor bordered: red, green and blue thirds.
    const QList<QColor> thirds{QColor(200, 30, 30), QColor(40, 170, 60), QColor(30, 60, 200)};
    // A 3000 × 1200 picture in three 1000-pixel columns, each in one of the colours of `thirds`.
    QImage drawn(3000, 1200, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        // In Format_RGB32 every pixel of a scan line is one QRgb, so the columns can be filled as
        // plain ranges.
        auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        for (int third = 0; third < 3; ++third)
            std::fill(line + third * 1000, line + (third + 1) * 1000, thirds[third].rgb());
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the picture into the in-memory buffer, giving the poster's JPEG bytes.
    QVERIFY(QImageWriter(&buffer, "jpeg").write(drawn));

    // The fixture is built without a host here. It serves the poster from its own site, and
    // extractVideo is given the video and poster URLs directly.
    WindowFixture f;
    f.site.on("/poster/big.jpg", {CannedServer::response(200, jpeg, "image/jpeg")});
    f.extractVideo(f.site.url("/video/1.mp4"), f.site.url("/poster/big.jpg"));
    QLabel* poster = f.label(u"Image1"_s);
    QVERIFY(!poster->pixmap().isNull());
    const QImage shown = poster->grab().toImage();
    // The grab is the label's full 377 × 397 area. A cut or bordered poster would change the
    // colour averages measured below.
    QCOMPARE(shown.size(), QSize(377, 397));
    // The middle of each third, full height.
    const int band = shown.width() / 6;
    for (int third = 0; third < 3; ++third) {
        const int middle = shown.width() * (2 * third + 1) / 6;
        const QColor seen = averageColour(shown, QRect(middle - band / 2, 0, band, shown.height()));
        QVERIFY2(near(seen, thirds[third]), qPrintable(u"third %1: %2"_s.arg(third).arg(seen.name())));
    }
}

// Page 1's avatar is followed by page 6's PNG avatar in the same file. The second read must begin
// with the PNG signature and differ from the first.
void TestWindowExtract::secondExtractionReplacesTheAvatar()
{
    WindowFixture f(siteHost(*m_site));
    f.unlocked();
    const QString face = f.folder.filePath(u"face"_s);
    f.extract(f.pageAddress(u"1"_s));
    const QByteArray first = readFile(face);
    f.extract(f.pageAddress(u"6"_s));
    const QByteArray second = readFile(face);
    QVERIFY(!first.isEmpty());
    QVERIFY(second.startsWith("\x89PNG"));
    QVERIFY(first != second);
}

// The lit icon is clicked to start page 1's video. The next extraction must clear the player's URL
// and show the poster and aicAlphaImage1 again.
void TestWindowExtract::extractionStopsAPlayingVideo()
{
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    f.clickLitIcon();
    QVERIFY(w.isPlaying());
    QCOMPARE(f.player.state(), MediaPlayer::Playing);

    f.extract(f.pageAddress(u"3"_s));
    QCOMPARE(f.player.url(), QString());
    QVERIFY(!w.isPlaying());
    QVERIFY(f.label(u"Image1"_s)->isVisibleTo(&w));
    QVERIFY(f.alphaImage(u"aicAlphaImage1"_s)->isVisibleTo(&w));
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
}

// Before the version check has run, Return only leaves the version-check status in place. After
// runVersionCheck, Return in the address box extracts page 1.
void TestWindowExtract::enterExtractsOnlyWhenUnlocked()
{
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.window();
    f.addressBox()->setText(f.pageAddress(u"1"_s));
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"正在检测最新版本.."_s);

    f.runVersionCheck();
    f.addressBox()->setText(f.pageAddress(u"1"_s));
    f.addressBox()->setFocus();
    QTest::keyClick(f.addressBox(), Qt::Key_Return);
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
    QCOMPARE(f.label(u"Label1"_s)->text(), u"山城小李"_s);
}

// The 100 ms timer fires inside page 2's fetch, asked with delay=500. At that moment the record
// still holds page 1, so the click plays page 1's video.
void TestWindowExtract::iconClickDuringTheFetchStopsWithTheNewPage()
{
    // The click during the fetch starts the previous video; once the new page
    // is shown, that video is not the page's, and it stops.
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    const QString previousVideo = w.extraction().strData()[12];
    QString playedMeanwhile;
    QTimer::singleShot(100, &w, [&] {
        f.pointerOverIcon();
        f.clickLitIcon();
        playedMeanwhile = f.player.url();
    });
    f.extract(f.pageAddress(u"2?delay=500"_s));
    QCOMPARE(playedMeanwhile, previousVideo);
    QCOMPARE(f.player.url(), QString());
    QVERIFY(!w.isPlaying());
    QVERIFY(f.label(u"Image1"_s)->isVisibleTo(&w));
    QVERIFY(f.alphaImage(u"aicAlphaImage1"_s)->isVisibleTo(&w));
    // aicAlphaImage2 is the lit icon, and it must be hidden again once the new page is shown.
    QVERIFY(!f.alphaImage(u"aicAlphaImage2"_s)->isVisibleTo(&w));
    QCOMPARE(f.label(u"Label5"_s)->text(), u"视频提取完毕.."_s);
    QVERIFY(w.extraction().strData()[12] != previousVideo);
}

// Both rows follow page 4, which has its own video. Page 5 lacks the poster marker, and page 99
// does not exist on the site.
void TestWindowExtract::pageWithoutItsOwnVideoGivesNone_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("status");
    // Sample page 5 has no poster marker, so the record keeps page 4's video.
    QTest::newRow("no poster marker") << u"5"_s << u"视频提取失败: 页面中没有视频"_s;
    // The sample site answers an unknown page with 404.
    QTest::newRow("missing page") << u"99"_s << u"视频提取失败: 服务器返回 404"_s;
}

// After a page that names no video of its own, the previous page's video is
// not offered under this page's names: every way to the video says there is none.
void TestWindowExtract::pageWithoutItsOwnVideoGivesNone()
{
    QFETCH(QString, id);
    QFETCH(QString, status);
    WindowFixture f(siteHost(*m_site));
    Form1& w = f.unlocked();
    f.extract(f.pageAddress(u"4"_s));
    QCOMPARE(f.status(), u"视频提取完毕.."_s);

    f.extract(f.pageAddress(id));
    QCOMPARE(f.status(), status);
    QCOMPARE(w.extraction().strData()[PageRecord::VideoAddress], m_site->url(u"/video/4.mp4"_s));
    QGuiApplication::clipboard()->setText(u"kept"_s);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton);
    f.pointerOverIcon();
    f.clickLitIcon();
    f.action(u"bf2"_s)->trigger();
    // Four boxes, one per route, each with the same text. Nothing is downloaded, the clipboard
    // still says "kept", and the player stays empty.
    QCOMPARE(f.boxes.shown.size(), 4);
    for (const MessageBoxesDouble::Shown& box : std::as_const(f.boxes.shown))
        QCOMPARE(box.text, u"请先获取视频!"_s);
    QVERIFY(f.downloads.downloaded.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_s);
    QCOMPARE(f.player.url(), QString());
    QCOMPARE(f.status(), status);

    // A page with its own video gives it again.
    f.extract(f.pageAddress(u"1"_s));
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    // After page 1, Command2 hands exactly page 1's video URL to the downloads double.
    QCOMPARE(f.downloads.downloaded, QStringList{m_site->url(u"/video/1.mp4"_s)});
}

// The poster and the avatar come from a server that never answers. While the
// window waits for them the user is not set aside: the pointer still lights
// the play icon, 复制链接 copies the page as it stands and the close box asks.
void TestWindowExtract::pictureWaitsLetTheUserAct()
{
    CannedServer server;
    const auto at = [&](const char* path) { return server.url(path); };
    server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    server.on("/p.jpg", {{}, 0, true});
    server.on("/a.jpg", {{}, 0, true});
    server.on("/i/photo/1",
              {CannedServer::response(
                  200,
                  SamplePage{u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s, at("/a.jpg"), at("/p.jpg"), at("/1.mp4")}
                      .bytes())});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.services.settings.pictureLimits.inactivity = std::chrono::seconds(2);
    Form1& w = f.unlocked();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The pointer starts off the icon, so lighting it later can only come from the move made at
    // 500 ms.
    QCursor::setPos(w.mapToGlobal(WindowFixture::offIcon));
    auto* lit = f.alphaImage(u"aicAlphaImage2"_s);

    QElapsedTimer clock;
    qint64 litAfter = -1;
    qint64 askedAfter = -1;
    QString copied;
    QTimer watch;
    // Polls every 10 ms and records how long after the clock started the lit icon first became
    // visible. The isValid check ignores polls made before the clock was started at 500 ms.
    connect(&watch, &QTimer::timeout, &w, [&] {
        if (litAfter < 0 && clock.isValid() && lit->isVisibleTo(&w))
            litAfter = clock.elapsed();
    });
    watch.start(10);
    f.boxes.answers = {QMessageBox::Cancel};
    f.boxes.whileShown = [&] { askedAfter = clock.elapsed(); };
    QTimer::singleShot(500, &w, [&] {
        // At 500 ms the poster has been requested once and Command1 is still disabled, so the
        // window is in its picture wait when the clock starts.
        QVERIFY(server.requestCount("/p.jpg") == 1 && f.button(u"Command1"_s)->isEnabled() == false);
        clock.start();
        // A move of the platform's own, which a wait that held input back
        // would keep until the pictures gave up.
        QCursor::setPos(w.mapToGlobal(lit->geometry().center()));
        QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton);
        copied = QGuiApplication::clipboard()->text();
        w.close();
    });
    f.extract(f.pageAddress(u"1"_s));
    const qint64 waited = clock.elapsed();

    // waited is measured from the 500 ms mark. More than 3 s means extract did not return before
    // the pictures gave up.
    QVERIFY2(waited > 3000, "the pictures were not waited for");
    QVERIFY2(litAfter >= 0 && litAfter < 1000, qPrintable(QString::number(litAfter)));
    QVERIFY2(askedAfter >= 0 && askedAfter < 1000, qPrintable(QString::number(askedAfter)));
    // The copy made mid-wait already holds the new page's video URL.
    QCOMPARE(copied, at("/1.mp4"));
    QVERIFY(w.isVisible());
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QCOMPARE(f.label(u"Label1"_s)->text(), u"山城小李"_s);
}

// QTEST_MAIN creates a full application object, which the widgets, cursor and clipboard used here
// need.
QTEST_MAIN(TestWindowExtract)
#include "tst_windowextract.moc"
