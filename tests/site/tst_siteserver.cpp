/*
 * Tests the local site server, started once on a port the system picks, by fetching its pages over
 * HTTP and checking status, headers and bytes. The sample pages also go through ParseBody, to
 * confirm their fields and that every address in them leads back to this server. getUrl waits in a
 * nested event loop until each reply finishes, so each test reads its answers one after another.
 * initTestCase must run first, because the other tests use m_server and, apart from startFailure,
 * m_network. cleanup restores the default version text after each run, so exactBody's changes do
 * not carry over into later rows.
 */
#include "extract/PageRecord.h"
#include "site/SiteServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// The parts of one reply that the tests compare. status stays 0 when the reply carried no HTTP
// status code, because toInt on an empty QVariant gives 0.
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray contentRange;
    QByteArray body;
};

// Reads the served video for page id straight from the media directory, as the reference that the
// served bytes must equal. It returns an empty array when the file cannot be opened.
QByteArray mediaFile(int id)
{
    QFile file(QDir(defaultSiteMediaDir()).filePath(u"video%1.mp4"_s.arg(id)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSiteServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void samplePage_data();
    void samplePage();
    void videoRange_data();
    void videoRange();
    void exactBody_data();
    void exactBody();
    void otherAnswers_data();
    void otherAnswers();
    void gbkPage();
    void startFailure_data();
    void startFailure();

private:
    // get is getUrl on the server's own address for path. A non-empty range is sent unchanged as
    // the Range header, for example "bytes=0-99".
    Answer get(const QString& path, const QByteArray& range = {});
    Answer getUrl(const QString& url, const QByteArray& range = {});

    std::unique_ptr<SiteServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

Answer TestSiteServer::get(const QString& path, const QByteArray& range)
{
    return getUrl(m_server->url(path), range);
}

Answer TestSiteServer::getUrl(const QString& url, const QByteArray& range)
{
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    request.setTransferTimeout(10'000); // only so that a hung server fails the test
    // The reply is owned here and deleted on return, after its body has been read.
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The check keeps exec from waiting on a reply that had already finished before the connection
    // was made; that wait would end only at the transfer timeout.
    if (!reply->isFinished())
        loop.exec();
    // The loop ends only on finished, so readAll returns the whole body.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->rawHeader("Content-Type"),
            reply->rawHeader("Content-Range"),
            reply->readAll()};
}

void TestSiteServer::initTestCase()
{
    SiteOptions options;
    // Port 0 lets the system pick a free port, which baseUrl must then carry.
    options.port = 0;
    m_server = std::make_unique<SiteServer>(options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    QVERIFY(m_server->port() > 0);
    QCOMPARE(m_server->baseUrl(), u"http://127.0.0.1:%1"_s.arg(m_server->port()));
    m_network = std::make_unique<QNetworkAccessManager>();
}

void TestSiteServer::cleanupTestCase()
{
    m_network.reset();
    m_server.reset();
}

void TestSiteServer::cleanup()
{
    // exactBody rows change the version text. Putting back a fresh SiteOptions default after every
    // row lets each later row and test start from the built-in text.
    m_server->setVersionText(SiteOptions().versionText);
}

void TestSiteServer::samplePage_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("hasPoster");
    QTest::addColumn<QString>("avatarPath");

    // The ids run from 1 to 6. Row 5 has no poster, so its video appears as a plain video src. Row
    // 6's avatar exists only as a PNG, which otherAnswers relies on for its missing-picture row.
    QTest::newRow("ordinary") << 1 << u"山城小李"_s << u"火锅真好吃"_s << u"2013-06-01"_s << true
                              << u"/img/avatar/1.jpg"_s;
    QTest::newRow("long author") << 2 << u"爱旅行的四川小姑娘阿琳"_s << u"稻城亚丁的秋天"_s << u"2013-07-15"_s << true
                                 << u"/img/avatar/2.jpg"_s;
    QTest::newRow("long description") << 3 << u"老王"_s << u"今天带大家去看看重庆洪崖洞的夜景，灯光真的太美了"_s
                                      << u"2013-08-20"_s << true << u"/img/avatar/3.jpg"_s;
    QTest::newRow("no description") << 4 << u"阿杰"_s << QString() << u"2013-09-03"_s << true << u"/img/avatar/4.jpg"_s;
    QTest::newRow("no poster") << 5 << u"小米粒"_s << u"跳一段新学的舞"_s << u"2013-10-10"_s << false
                               << u"/img/avatar/5.jpg"_s;
    QTest::newRow("png avatar") << 6 << u"胖橘猫"_s << u"我家猫会开门"_s << u"2013-11-11"_s << true
                                << u"/img/avatar/6.png"_s;
}

// Each page must come apart into the expected fields, and every address in it
// must lead back to this server.
void TestSiteServer::samplePage()
{
    QFETCH(int, id);
    QFETCH(QString, author);
    QFETCH(QString, description);
    QFETCH(QString, date);
    QFETCH(bool, hasPoster);
    QFETCH(QString, avatarPath);

    // pagePath gives bytes, which are converted to a path on this server.
    const Answer page = get(QString::fromUtf8(SiteServer::pagePath(id)));
    QCOMPARE(page.status, 200);
    QCOMPARE(page.contentType, "text/html; charset=utf-8");
    QVERIFY(page.body.startsWith("<!DOCTYPE html>\r\n"));
    // Equal counts mean that every newline belongs to a CRLF, with no bare LF in the page.
    QCOMPARE(page.body.count("\n"), page.body.count("\r\n"));
    // A second author marker would cut the author block short.
    QCOMPARE(page.body.count("<div id=\"qqzone_web\">"), 1);
    // Each marker that ParseBody relies on must appear exactly once, and the poster attribute only
    // in rows that have a poster.
    QCOMPARE(page.body.count("white-space:nowrap;\">"), 1);
    QCOMPARE(page.body.count("poster=\""), hasPoster ? 1 : 0);

    PageRecord record;
    record.setText(PageRecord::PageText, QString::fromUtf8(page.body));
    ParseBody(record);
    QCOMPARE(record.text(PageRecord::AuthorName), author);
    QCOMPARE(record.text(PageRecord::Description), description);
    QCOMPARE(record.text(PageRecord::Date), date);
    // The avatar address must equal this server's URL for avatarPath, so that the parsed address
    // leads back here.
    QCOMPARE(record.text(PageRecord::AvatarAddress), m_server->url(avatarPath));

    const QString videoUrl = m_server->url(u"/video/%1.mp4"_s.arg(id));
    if (hasPoster) {
        QCOMPARE(record.text(PageRecord::PosterAddress), m_server->url(u"/img/poster/%1.jpg"_s.arg(id)));
        QCOMPARE(record.text(PageRecord::VideoAddress), videoUrl);
        const Answer poster = getUrl(record.text(PageRecord::PosterAddress));
        QCOMPARE(poster.contentType, "image/jpeg");
        // Decoding the bytes checks that a whole image of the expected size arrives, not merely
        // the right Content-Type.
        QCOMPARE(QImage::fromData(poster.body, "JPEG").size(), QSize(480, 640));
    } else {
        QVERIFY(record.isEmpty(PageRecord::PosterAddress));
        // With no poster, PosterAddress stays empty, so the video address is looked for in the raw
        // HTML instead.
        QVERIFY(page.body.contains("<video src=\"" + videoUrl.toUtf8() + '"'));
    }

    const Answer avatar = getUrl(record.text(PageRecord::AvatarAddress));
    const bool png = avatarPath.endsWith(u".png");
    QCOMPARE(avatar.contentType, png ? "image/png" : "image/jpeg");
    QCOMPARE(QImage::fromData(avatar.body, png ? "PNG" : "JPEG").size(), QSize(100, 100));

    const Answer video = getUrl(videoUrl);
    QCOMPARE(video.status, 200);
    QCOMPARE(video.contentType, "video/mp4");
    QVERIFY(!video.body.isEmpty());
    // The served video must match the file on disk byte for byte.
    QVERIFY(video.body == mediaFile(id));
}

void TestSiteServer::videoRange_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qsizetype>("from"); // negative: counted from the end
    QTest::addColumn<qsizetype>("length"); // -1: to the end

    // Example: "bytes=0-99" expects 206 with Content-Range "bytes 0-99/size" and a body of
    // file.mid(0, 100).
    QTest::newRow("first bytes") << "bytes=0-99"_ba << 206 << qsizetype(0) << qsizetype(100);
    QTest::newRow("middle") << "bytes=1000-1999"_ba << 206 << qsizetype(1000) << qsizetype(1000);
    QTest::newRow("open end") << "bytes=5000-"_ba << 206 << qsizetype(5000) << qsizetype(-1);
    // In the suffix row, from -500 becomes size - 500 and length becomes 500. A 20000-byte file
    // would give "bytes 19500-19999/20000".
    QTest::newRow("suffix") << "bytes=-500"_ba << 206 << qsizetype(-500) << qsizetype(-1);
    // A start past the end must be refused with 416; from and length are then unused.
    QTest::newRow("past the end") << "bytes=9999999-"_ba << 416 << qsizetype(0) << qsizetype(0);
}

void TestSiteServer::videoRange()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, length);

    const QByteArray file = mediaFile(1);
    // The file must be larger than 10 000 bytes so that the first, middle, open-end and suffix
    // ranges all fall inside it.
    QVERIFY(file.size() > 10'000);
    const Answer answer = get(u"/video/1.mp4"_s, range);
    QCOMPARE(answer.status, status);
    // Only a 206 answer has a Content-Range and a partial body to check.
    if (status != 206)
        return;
    if (from < 0)
        from += file.size();
    if (length < 0)
        length = file.size() - from;
    QCOMPARE(answer.contentType, "video/mp4");
    // The end in Content-Range is inclusive, hence from + length - 1. The middle row gives "bytes
    // 1000-1999/total".
    QCOMPARE(answer.contentRange, u"bytes %1-%2/%3"_s.arg(from).arg(from + length - 1).arg(file.size()).toLatin1());
    QVERIFY(answer.body == file.mid(from, length));
}

void TestSiteServer::exactBody_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("setVersion");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    const QString versionFile = QString::fromUtf8(SiteServer::versionFilePath());
    // Without setVersion the built-in text V1.0 is served. The empty row expects a 200 with no
    // body, and the newline row shows the text is sent as given, not trimmed.
    QTest::newRow("version built in") << versionFile << false << QString() << "text/plain"_ba
                                      << "V1.0"_ba;
    QTest::newRow("version changed") << versionFile << true << u"V2.0"_s << "text/plain"_ba
                                     << "V2.0"_ba;
    QTest::newRow("version empty") << versionFile << true << QString() << "text/plain"_ba << QByteArray();
    QTest::newRow("version with newline") << versionFile << true << u"V1.0\n"_s << "text/plain"_ba
                                          << "V1.0\n"_ba;
    // The empty page answers 200 with the HTML content type and no body at all.
    QTest::newRow("empty page") << u"/empty"_s << false << QString() << "text/html; charset=utf-8"_ba << QByteArray();
}

void TestSiteServer::exactBody()
{
    QFETCH(QString, path);
    QFETCH(bool, setVersion);
    QFETCH(QString, versionText);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    if (setVersion)
        m_server->setVersionText(versionText);
    const Answer answer = get(path);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, contentType);
    QCOMPARE(answer.body, body);
}

void TestSiteServer::otherAnswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("contains");
    QTest::addColumn<QByteArrayList>("excludes");

    // Rows that list these markers as excludes must not contain any marker that ParseBody looks
    // for.
    const QByteArrayList markers{"<div id=\"qqzone_web\">", "white-space:nowrap;\">", "poster=\"", "<img src=\""};
    QTest::newRow("status 404") << u"/status/404"_s << 404 << QByteArrayList{"<h1>404 Not Found</h1>"}
                                << QByteArrayList();
    QTest::newRow("status 503") << u"/status/503"_s << 503 << QByteArrayList{"<h1>503 Service Unavailable</h1>"}
                                << QByteArrayList();
    // An unknown page id gets the 404 page, with none of the page markers.
    QTest::newRow("unknown page") << u"/i/photo/99"_s << 404 << QByteArrayList{"<h1>404 Not Found</h1>"} << markers;
    QTest::newRow("unknown path") << u"/no/such/thing"_s << 404 << QByteArrayList{"<h1>404 Not Found</h1>"}
                                  << QByteArrayList();
    // Avatar 6 exists only as a PNG, so its jpg path is a 404. Only the bare "404 Not Found" text
    // is required here.
    QTest::newRow("missing picture") << u"/img/avatar/6.jpg"_s << 404 << QByteArrayList{"404 Not Found"}
                                     << QByteArrayList();
    // Page 7 is a complete HTML document without any of the markers.
    QTest::newRow("plain page") << u"/i/photo/7"_s << 200 << QByteArrayList{"<!DOCTYPE html>\r\n", "</html>\r\n"}
                                << markers;
    QTest::newRow("forum") << u"/bbs"_s << 200 << QByteArrayList{"论坛"} << markers;
    QTest::newRow("forum slash") << u"/bbs/"_s << 200 << QByteArrayList{"论坛"} << markers;
    // The slow path prefix and the delay query must still end in a 200 that carries the page's
    // author and description span.
    QTest::newRow("slow page") << u"/slow/i/photo/1?ms=20"_s << 200
                               << QByteArrayList{"<span>山城小李: 火锅真好吃 </span>"} << QByteArrayList();
    QTest::newRow("delayed page") << u"/i/photo/2?delay=20"_s << 200
                                  << QByteArrayList{"<span>爱旅行的四川小姑娘阿琳: 稻城亚丁的秋天 </span>"}
                                  << QByteArrayList();
}

void TestSiteServer::otherAnswers()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArrayList, contains);
    QFETCH(QByteArrayList, excludes);

    const Answer answer = get(path);
    QCOMPARE(answer.status, status);
    // Every answer in this table, error pages included, must be HTML.
    QVERIFY(answer.contentType.startsWith("text/html"));
    for (const QByteArray& part : contains)
        QVERIFY2(answer.body.contains(part), part.constData());
    for (const QByteArray& part : excludes)
        QVERIFY2(!answer.body.contains(part), part.constData());
}

void TestSiteServer::gbkPage()
{
    // The gbk prefix serves page 1 encoded as GBK.
    const Answer answer = get(u"/gbk/i/photo/1"_s);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, "text/html; charset=GBK");
    const QString span = u"<span>山城小李: 火锅真好吃 </span>"_s;
    // The span's UTF-8 bytes must be absent and its GBK bytes present, which shows the body really
    // is re-encoded and not just relabelled.
    QVERIFY(!answer.body.contains(span.toUtf8()));
    QStringEncoder encoder("GBK");
    QVERIFY(answer.body.contains(QByteArray(encoder.encode(span))));

    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(answer.body);
    // The page must decode as GBK without errors and then parse like the UTF-8 page: same author,
    // same video address.
    QVERIFY(!decoder.hasError());
    PageRecord record;
    record.setText(PageRecord::PageText, text);
    ParseBody(record);
    QCOMPARE(record.text(PageRecord::AuthorName), u"山城小李"_s);
    QCOMPARE(record.text(PageRecord::VideoAddress), m_server->url(u"/video/1.mp4"_s));
}

void TestSiteServer::startFailure_data()
{
    QTest::addColumn<QString>("mediaDir");
    QTest::addColumn<bool>("busyPort");
    QTest::addColumn<QString>("errorPart");

    // With no media directory, start must fail, and the error must name the first video file it
    // needs.
    QTest::newRow("no media") << u"/nonexistent/media"_s << false << u"/nonexistent/media/video1.mp4"_s;
    QTest::newRow("busy port") << defaultSiteMediaDir() << true << u"cannot listen"_s;
}

void TestSiteServer::startFailure()
{
    QFETCH(QString, mediaDir);
    QFETCH(bool, busyPort);
    QFETCH(QString, errorPart);

    SiteOptions options;
    options.mediaDir = mediaDir;
    // Reusing the running server's port makes listening fail while m_server still holds it.
    options.port = busyPort ? m_server->port() : 0;
    SiteServer server(options);
    QString error;
    QVERIFY(!server.start(&error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSiteServer)
#include "tst_siteserver.moc"
