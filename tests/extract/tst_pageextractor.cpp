// One sequence of pages through the extraction model and through
// pellucor-extract: both must give the same fields, labels and status for
// every source, since both are the same extraction.

#include "config/Settings.h"
#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/SamplePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

const QByteArray FullPage = SamplePage{u"山城小李"_s,
                                       u"火锅真好吃"_s,
                                       u"2013-06-01"_s,
                                       u"http://127.0.0.1:1/a.jpg"_s,
                                       u"http://127.0.0.1:1/p.jpg"_s,
                                       u"http://127.0.0.1:1/v.mp4"_s}
                                .bytes();
// Author, date and avatar, but no poster marker: poster and video come from the page before.
const QByteArray NoPoster = "<div id=\"qqzone_web\"><span>第二位作者的名字很长: 另一段描述文字超过十个字符 </span>"
                            "<img src=\"http://127.0.0.1:1/b.jpg\"></div>"
                            "<p style=\"white-space:nowrap;\">2014-07-02</p>";

// What a source gave, in the command line's words.
QJsonObject asLine(const ExtractionOutcome& outcome)
{
    if (outcome.ending == ExtractionOutcome::Ending::Refused)
        return {{u"refused"_s, outcome.status}};
    const PageFields& f = outcome.fields;
    QJsonObject line{{u"fetched"_s, outcome.pageCame()},
                     {u"status_line"_s, outcome.status},
                     {u"author"_s, f.author},
                     {u"description"_s, f.description},
                     {u"date"_s, f.date},
                     {u"avatar"_s, f.avatar},
                     {u"poster"_s, f.poster},
                     {u"video"_s, f.video},
                     {u"labels"_s, QJsonArray{outcome.labels.author, outcome.labels.description, outcome.labels.date}}};
    if (outcome.httpStatus > 0)
        line.insert(u"status"_s, outcome.httpStatus);
    return line;
}

// The same keys of a line the command printed.
QJsonObject comparable(const QJsonObject& printed)
{
    QJsonObject kept;
    for (const QString& key : {u"refused"_s,
                               u"fetched"_s,
                               u"status"_s,
                               u"status_line"_s,
                               u"author"_s,
                               u"description"_s,
                               u"date"_s,
                               u"avatar"_s,
                               u"poster"_s,
                               u"video"_s,
                               u"labels"_s}) {
        if (printed.contains(key))
            kept.insert(key, printed[key]);
    }
    return kept;
}

} // namespace

class TestPageExtractor : public QObject
{
    Q_OBJECT
private slots:
    void windowAndCommandLineAgree();
    void fetchesTheAddressAsABrowserReadsIt();
    void pageInTheCharsetItDeclares();
    void eachPageIsJudgedByItsOwnVideo();
};

void TestPageExtractor::windowAndCommandLineAgree()
{
    CannedServer server;
    server.on("/full", {CannedServer::response(200, FullPage)});
    server.on("/no-poster", {CannedServer::response(200, NoPoster)});
    server.on("/empty", {CannedServer::response(200, {})});
    server.on("/error-page", {CannedServer::response(404, "<html>这个作品不存在</html>")});
    // Promises more than it sends, then closes: a failed fetch.
    server.on("/cut", {CannedServer::head(200, 5000) + FullPage.left(100)});

    // The site's own prefix is part of each address, as the address rule asks.
    const QString prefix = Settings::builtIn().photoPagePrefix();
    auto at = [&](const QByteArray& path) { return server.url(path) + u"?from="_s + prefix + u"/1"_s; };
    const QStringList sources{
        u"https://example.com/x"_s, // refused
        at("/cut"), // fails before any page: the captions stay
        at("/full"),
        at("/no-poster"),
        at("/empty"),
        at("/cut"), // fails after pages: nothing changes
        at("/error-page"),
        at("/full"),
    };

    Transport transport;
    PageExtractor extractor(transport, prefix);
    QList<QJsonObject> fromModel;
    for (const QString& source : sources)
        fromModel.append(asLine(extractor.extract(source)));

    const ExtractRun run = runExtract(sources);
    QList<QJsonObject> fromCommand;
    for (const QJsonObject& line : run.lines)
        fromCommand.append(comparable(line));

    QCOMPARE(fromCommand.size(), sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i)
        QVERIFY2(fromCommand[i] == fromModel[i],
                 qPrintable(u"source %1: %2\nmodel:   %3\ncommand: %4"_s.arg(i).arg(
                     sources[i],
                     QString::fromUtf8(QJsonDocument(fromModel[i]).toJson(QJsonDocument::Compact)),
                     QString::fromUtf8(QJsonDocument(fromCommand[i]).toJson(QJsonDocument::Compact)))));

    // The sequence shows what it is meant to: each kind of ending, and fields
    // carried over where a marker was missing.
    QCOMPARE(fromModel[0][u"refused"_s].toString(), u"请在网之前加入http://"_s);
    QCOMPARE(fromModel[1][u"labels"_s].toArray(), (QJsonArray{u"用户名"_s, u"描述"_s, u"日期"_s}));
    QCOMPARE(fromModel[1][u"status_line"_s].toString(), u"视频提取失败: 页面不完整"_s);
    QCOMPARE(fromModel[2][u"labels"_s].toArray(), (QJsonArray{u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s}));
    QCOMPARE(fromModel[3][u"author"_s].toString(), u"第二位作者的名字很长"_s);
    QCOMPARE(fromModel[3][u"video"_s].toString(), u"http://127.0.0.1:1/v.mp4"_s);
    QCOMPARE(fromModel[3][u"status_line"_s].toString(), u"视频提取失败: 页面中没有视频"_s);
    // An empty page is nothing fetched: it says so, and changes nothing.
    QCOMPARE(fromModel[4][u"fetched"_s].toBool(), false);
    QCOMPARE(fromModel[4][u"status_line"_s].toString(), u"视频提取失败: 页面是空的"_s);
    for (const QString& key : {u"author"_s, u"date"_s, u"poster"_s, u"video"_s, u"labels"_s})
        QCOMPARE(fromModel[4][key], fromModel[3][key]);
    QCOMPARE(fromModel[5][u"status_line"_s].toString(), u"视频提取失败: 页面不完整"_s);
    QCOMPARE(fromModel[5][u"labels"_s], fromModel[3][u"labels"_s]);
    QCOMPARE(fromModel[6][u"status_line"_s].toString(), u"视频提取失败: 服务器返回 404"_s);
    QCOMPARE(fromModel[6][u"status"_s].toInt(), 404);
    QCOMPARE(run.exitCode, 1);
}

// Pasted with a space before it, or broken over lines: the rule accepts it as
// typed, and the fetch reads it as a browser would.
void TestPageExtractor::fetchesTheAddressAsABrowserReadsIt()
{
    CannedServer server;
    server.on("/full", {CannedServer::response(200, FullPage)});
    const QString prefix = Settings::builtIn().photoPagePrefix();
    const QString address = server.url("/full") + u"?from="_s + prefix + u"/1"_s;

    Transport transport;
    PageExtractor extractor(transport, prefix);
    const QString middle = address.left(10) + u"\t\r\n"_s + address.mid(10);
    int fetched = 0;
    for (const QString& typed : {u" "_s + address, address + u"\n"_s, u"\t"_s + middle + u"  "_s}) {
        const ExtractionOutcome outcome = extractor.extract(typed);
        QVERIFY2(outcome.pageCame(), qPrintable(typed + u": "_s + outcome.status));
        QCOMPARE(server.requestCount("/full?from=" + prefix.toUtf8() + "/1"), ++fetched);
    }
    QCOMPARE(extractor.fields().author, u"山城小李"_s);
}

// Sent as "text/html" alone, the page says its charset itself: the fields, the
// labels and the download name are read in it.
void TestPageExtractor::pageInTheCharsetItDeclares()
{
    QStringEncoder gbk("GBK");
    const QByteArray page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
        + QByteArray(gbk(QString::fromUtf8(FullPage)));
    CannedServer server;
    server.on("/gbk", {CannedServer::response(200, page, "text/html")});
    const QString prefix = Settings::builtIn().photoPagePrefix();

    Transport transport;
    PageExtractor extractor(transport, prefix);
    const ExtractionOutcome outcome = extractor.extract(server.url("/gbk") + u"?from="_s + prefix + u"/1"_s);
    QVERIFY2(outcome.wasCut(), qPrintable(outcome.status));
    QCOMPARE(outcome.fields.author, u"山城小李"_s);
    QCOMPARE(outcome.labels.description, u"火锅真好吃"_s);
    QCOMPARE(outcome.nameHint.author, u"山城小李"_s);
    QCOMPARE(outcome.nameHint.description, u"火锅真好吃"_s);
}

// The record carries fields over from earlier pages, but only a page that
// names its own video gives one: the video marker behind its own poster marker.
void TestPageExtractor::eachPageIsJudgedByItsOwnVideo()
{
    struct Step
    {
        const char* what;
        Result<FetchedPage, FetchError> page;
        QString status;
        QString video; // what play, download and copy link get; empty: none
        // The video, if any, is this page's own; else the window keeps
        // offering the one before, which the outcome does not name.
        bool gave = true;
    };
    auto page = [](const QByteArray& text, int httpStatus = 200) {
        return Result<FetchedPage, FetchError>(FetchedPage{QString::fromUtf8(text), httpStatus});
    };
    const QString video = u"http://127.0.0.1:1/v.mp4"_s;
    const QString done = u"视频提取完毕.."_s;
    const QString noVideo = u"视频提取失败: 页面中没有视频"_s;
    const QList<Step> steps{
        {"a full page", page(FullPage), done, video},
        {"no poster marker", page(NoPoster), noVideo, {}},
        {"the full page again", page(FullPage), done, video},
        {"src before the poster only", page("<video src=\"http://127.0.0.1:1/w.mp4\" poster=\"/p.jpg\">"), noVideo, {}},
        {"an empty src", page("<video poster=\"/p.jpg\" src=\"\">"), noVideo, {}},
        {"a 404 page", page("<html>这个作品不存在</html>", 404), u"视频提取失败: 服务器返回 404"_s, {}},
        {"a 206 page with its video", page(FullPage, 206), done, video},
        // An empty answer is nothing fetched: the page before it stays, and its video.
        {"an empty page", page({}), u"视频提取失败: 页面是空的"_s, video, false},
        {"an empty 503 answer", page({}, 503), u"视频提取失败: 服务器返回 503"_s, video, false},
        // The previous page stays shown, and its video usable; none is this extraction's.
        {"a failed fetch",
         Failure{FetchError{FetchError::Kind::Incomplete, u"cut"_s, 200}},
         u"视频提取失败: 页面不完整"_s,
         video,
         false},
        {"a page without one", page(NoPoster), noVideo, {}},
        {"a failed fetch after it",
         Failure{FetchError{FetchError::Kind::NoResponse, u"silent"_s, 0}},
         u"视频提取失败: 服务器无响应"_s,
         {},
         false},
    };

    Transport transport;
    PageExtractor extractor(transport, Settings::builtIn().photoPagePrefix());
    for (const Step& step : steps) {
        const ExtractionOutcome outcome = extractor.cut(step.page);
        QVERIFY2(outcome.status == step.status,
                 qPrintable(u"%1: %2"_s.arg(QString::fromUtf8(step.what), outcome.status)));
        QVERIFY2(outcome.ownVideo() == (step.gave ? step.video : QString()), step.what);
        QCOMPARE(outcome.gaveVideo, step.gave && !step.video.isEmpty());
    }
    // The record itself is cut as it always was: the last page's video stays in slot 12.
    QCOMPARE(extractor.strData().text(PageRecord::VideoAddress), video);

    // A refused address is no extraction: it gives no video and takes none away.
    extractor.cut(page(FullPage));
    const ExtractionOutcome refused = extractor.extract(u"https://example.com/x"_s);
    QCOMPARE(refused.ending, ExtractionOutcome::Ending::Refused);
    QVERIFY(!refused.gaveVideo);
    QCOMPARE(extractor.strData().text(PageRecord::VideoAddress), video);
}

QTEST_GUILESS_MAIN(TestPageExtractor)
#include "tst_pageextractor.moc"
