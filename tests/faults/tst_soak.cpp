// Many extractions in one window, good, broken and missing pages mixed, with
// plays and stops between: nothing may pile up from one to the next.

#include "site/SitePages.h"
#include "site/SiteServer.h"
#include "support/CannedServer.h"
#include "support/FaultSupport.h"
#include "support/WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

using namespace pellucor;
using namespace faults;

class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void manyExtractionsInOneWindow();
};

void TestSoak::manyExtractionsInOneWindow()
{
    constexpr int Extractions = 500;
    constexpr int WarmedUp = 50;
    // Every video page carries this much filler, so that keeping one page per
    // extraction would hold at least 225 × 256 KiB = 56 MiB more at the end
    // than after the warm-up: seven times the growth allowed below.
    constexpr qsizetype Padding = 256 * 1024;
    constexpr qint64 AllowedGrowth = 8 * 1024 * 1024;

    // The pictures and videos come from the stand-in site, the pages from a
    // server that pads them.
    SiteOptions options;
    options.port = 0;
    SiteServer site(options);
    QString error;
    QVERIFY2(site.start(&error), qPrintable(error));

    CannedServer pages;
    pages.on(SiteServer::versionFilePath(), {CannedServer::response(200, "V1.0", "text/plain")});
    const QString filler = u"<!-- "_s + QString(Padding, u'~') + u" -->"_s;
    for (const SampleVideo& sample : sampleVideos()) {
        QString page = videoPageHtml(sample, site.baseUrl(), u"utf-8");
        page.replace(u"</body>"_s, filler + u"</body>"_s);
        pages.on(SiteServer::pagePath(sample.id), {CannedServer::response(200, page.toUtf8())});
    }

    CannedServer broken;
    const QByteArray page = SamplePage{u"老王"_s,
                                       u"洪崖洞的夜景"_s,
                                       u"2013-08-20"_s,
                                       site.url(u"/img/avatar/3.jpg"_s),
                                       site.url(u"/img/poster/3.jpg"_s),
                                       site.url(u"/video/3.mp4"_s)}
                                .text()
                                .toUtf8();
    QByteArray truncated = CannedServer::response(200, page);
    truncated.chop(page.size() / 2);
    broken.on("/truncated", {truncated});
    QByteArray garbage(16 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20131111);
    for (char& c : garbage)
        c = char(random.bounded(256));
    broken.on("/garbage", {CannedServer::response(200, garbage, "application/octet-stream")});
    broken.on("/no-markers", {CannedServer::response(200, "<html><body><p>热门作品</p></body></html>")});

    WindowFixture f(u"127.0.0.1:"_s + QString::number(pages.port()));
    f.services.settings.pageLimits.inactivity = std::chrono::seconds(2);
    f.services.settings.pictureLimits.inactivity = std::chrono::seconds(2);
    Form1& w = f.unlocked();
    QVERIFY(f.button(u"Command1"_s)->isEnabled());

    // The address rule asks only that the text contain the page prefix, so the
    // broken pages carry it in their query.
    const QString prefix = f.services.settings.photoPagePrefix();
    auto elsewhere = [&](const QString& base) { return base + u"?from="_s + prefix + u"/1"_s; };
    const QStringList others{
        elsewhere(broken.url("/truncated")),
        elsewhere(broken.url("/garbage")),
        elsewhere(broken.url("/no-markers")),
        elsewhere(broken.url("/missing")), // 404
        elsewhere(u"http://127.0.0.1:1/i/photo/1"_s), // refused
    };
    const QString noVideo = u"视频提取失败: 页面中没有视频"_s;
    const QHash<QString, QString> failures{
        {others[0], u"视频提取失败: 页面不完整"_s},
        {others[1], noVideo},
        {others[2], noVideo},
        {others[3], u"视频提取失败: 服务器返回 404"_s},
        {others[4], u"视频提取失败: 无法连接服务器"_s},
    };

    qint64 warmedUp = 0;
    QString video;
    QString offered; // what play, download and copy link use
    for (int i = 0; i < Extractions; ++i) {
        const bool good = i % 2 == 0;
        const int id = i / 2 % 6 + 1;
        // A broken or missing page leaves the record's video as it was; so does
        // page 5, whose video is cut from the poster tag it lacks. Neither
        // gives a video.
        const bool ownVideo = good && id != 5;
        if (ownVideo)
            video = site.url(u"/video/%1.mp4"_s.arg(id));
        const QString address = good ? f.pageAddress(QString::number(id)) : others[(i / 2) % others.size()];
        f.addressBox()->setText(address);
        QTest::mouseClick(f.button(u"Command1"_s), Qt::LeftButton);
        const QString status = ownVideo ? u"视频提取完毕.."_s : good ? noVideo : failures.value(address);
        QVERIFY2(f.button(u"Command1"_s)->isEnabled() && f.label(u"Label5"_s)->text() == status, qPrintable(address));
        QCOMPARE(w.extraction().strData()[PageRecord::VideoAddress], video);
        // A page that came without a video of its own offers none; a fetch
        // that failed leaves the page shown, and its video, as they were.
        const bool fetchFailed = address == others[0] || address == others[4];
        if (ownVideo)
            offered = video;
        else if (!fetchFailed)
            offered.clear();
        // What play, 下载视频 and 复制链接 take: 复制链接 shows it.
        QGuiApplication::clipboard()->setText(u"kept"_s);
        const qsizetype boxes = f.boxes.shown.size();
        QTest::mouseClick(f.button(u"Command3"_s), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), offered.isEmpty() ? u"kept"_s : offered);
        // Where there is none, it says so in a box; no other box may come.
        QCOMPARE(f.boxes.shown.size(), boxes + (offered.isEmpty() ? 1 : 0));
        if (offered.isEmpty())
            QCOMPARE(f.boxes.shown.takeLast().text, u"请先获取视频!"_s);
        // Every request of the extraction, page and pictures, is over and gone.
        QCOMPARE(f.transport.transferCount(), 0);
        if (i % 3 == 0 && ownVideo) {
            f.clickLitIcon();
            QVERIFY(w.isPlaying());
            f.action(u"tz"_s)->trigger();
            QVERIFY(!w.isPlaying());
            QCOMPARE(f.player.url(), QString());
        }
        if (i + 1 == WarmedUp)
            warmedUp = memoryInUse();
    }
    const qint64 last = memoryInUse();
    qInfo("memory in use after extraction %d: %lld KiB, after extraction %d: %lld KiB",
          WarmedUp,
          warmedUp / 1024,
          Extractions,
          last / 1024);
    QVERIFY(warmedUp > 0 && last > 0);
    // By the 50th extraction every kind of page, picture and failure has been
    // met, so caches and pools are as large as they get; what is allowed on top
    // is the allocator's fragmentation, which moves by a few MiB either way.
    QVERIFY2(last <= warmedUp + AllowedGrowth,
             qPrintable(u"grew from %1 to %2 KiB"_s.arg(warmedUp / 1024).arg(last / 1024)));
    QVERIFY(f.boxes.shown.isEmpty());
    QCOMPARE(f.programExit.ended, 0);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
