// Replies that break HTTP's framing rules, sent byte for byte to every door
// the program fetches through: a page, a picture, the version file, and a
// download from the window and from pellucor-extract. Each is a failure that
// says why or, where HTTP allows the reply, the final answer read; a failure
// saves nothing and replaces nothing.

#include "config/Config.h"
#include "downloads/DownloadJob.h"
#include "downloads/DownloadService.h"
#include "downloadwindows/DownloadWindow.h"
#include "downloadwindows/Downloads.h"
#include "extract/Labels.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/FaultSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pellucor;
using namespace faults;

namespace {

enum class Fault {
    ChunkSizeOverflows, // ffffffffffffffffff
    NegativeChunkSize,
    TwoLengths,
    EarlyHints, // a 103 before the 200
    NoContent, // 204
    Encoded, // deflated though the client may not have asked for it
    LongReason, // a 404 whose reason phrase is 20,000 characters
    HugeReason, // one past what a header line may hold
    CutMidChunk,
    TransferGzipChunked, // "Transfer-Encoding: gzip, chunked"
    TransferGzipAtClose, // "Transfer-Encoding: gzip", the body ending with the connection
    RepeatedEncoding, // "Content-Encoding: gzip" and then "Content-Encoding: identity"
    PartialEncoded, // a 206 of the whole, gzipped
    ShortGzip, // a gzip stream that stops at 85 %, its length saying so
    EmptyOk, // a 200 with "Content-Length: 0"
    HugeLength, // a Content-Length past what a file offset holds
    PartOfUnknownTotal, // an unasked 206 of the whole payload, "bytes 0-N/*"
    Trailer, // a chunked body with a trailer that names a huge length
    GzipMembers, // gzipped as two members, the video tag in the second
};

// What becomes of the payload at each door.
struct Outcome
{
    QString pageFailure; // why the extraction of the page failed; empty: it gave its video
    bool pageRead = true; // the page came and its own fields are cut
    bool versionRead = false; // the version file's text comes through
    bool pictureTaken = false; // a picture from this reply is shown and kept
    QString downloadFailure; // a word of why the download fails; empty: it is saved
};

QByteArray chunkedHead(const QByteArray& type)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
}

QByteArray repeated(const QString& text, int times)
{
    return text.repeated(times).toUtf8();
}

QByteArray rawReply(Fault fault, const QByteArray& payload, const QByteArray& type)
{
    switch (fault) {
    case Fault::ChunkSizeOverflows:
        return chunkedHead(type) + "ffffffffffffffffff\r\n" + payload + "\r\n0\r\n\r\n";
    case Fault::NegativeChunkSize:
        return chunkedHead(type) + "-10\r\n" + payload + "\r\n0\r\n\r\n";
    case Fault::TwoLengths:
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: 10\r\nContent-Length: "
            + QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
    case Fault::EarlyHints:
        return "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
            + CannedServer::response(200, payload, type);
    case Fault::NoContent:
        return "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    case Fault::Encoded:
        return CannedServer::deflated(200, payload, type);
    case Fault::LongReason:
    case Fault::HugeReason: {
        const int times = fault == Fault::LongReason ? 20'000 : 40'000; // three bytes each
        return "HTTP/1.1 404 " + repeated(u"找"_s, times) + "\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
    }
    case Fault::CutMidChunk:
        return chunkedHead(type) + QByteArray::number(payload.size(), 16) + "\r\n" + payload.left(payload.size() / 2);
    case Fault::TransferGzipChunked:
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type
            + "\r\nTransfer-Encoding: gzip, chunked\r\nConnection: close\r\n\r\n"
            + CannedServer::chunked(CannedServer::gzipped(payload));
    case Fault::TransferGzipAtClose:
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n"
            + CannedServer::gzipped(payload);
    case Fault::RepeatedEncoding:
    case Fault::PartialEncoded:
    case Fault::ShortGzip: {
        QByteArray body = CannedServer::gzipped(payload);
        if (fault == Fault::ShortGzip)
            body.truncate(body.size() * 85 / 100);
        const QByteArray size = QByteArray::number(body.size());
        const QByteArray status = fault == Fault::PartialEncoded ? "206 Partial Content" : "200 OK";
        const QByteArray codings = fault == Fault::RepeatedEncoding
            ? "Content-Encoding: gzip\r\nContent-Encoding: identity\r\n"
            : "Content-Encoding: gzip\r\n";
        const QByteArray range = fault == Fault::PartialEncoded
            ? "Content-Range: bytes 0-" + QByteArray::number(body.size() - 1) + '/' + size + "\r\n"
            : QByteArray();
        return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + codings + range + "Content-Length: " + size
            + "\r\nConnection: close\r\n\r\n" + body;
    }
    case Fault::EmptyOk:
        return CannedServer::head(200, 0, type);
    case Fault::PartOfUnknownTotal:
        return "HTTP/1.1 206 Partial Content\r\nContent-Type: " + type + "\r\nContent-Range: bytes 0-"
            + QByteArray::number(payload.size() - 1) + "/*\r\nContent-Length: " + QByteArray::number(payload.size())
            + "\r\nConnection: close\r\n\r\n" + payload;
    case Fault::HugeLength:
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type
            + "\r\nContent-Length: 9999999999999999999\r\nConnection: close\r\n\r\n" + payload;
    case Fault::Trailer:
        return chunkedHead(type) + QByteArray::number(payload.size(), 16) + "\r\n" + payload
            + "\r\n0\r\nContent-Length: 99999999999\r\n\r\n";
    case Fault::GzipMembers: {
        const qsizetype video = payload.indexOf("<video");
        const qsizetype cut = video > 0 ? video : payload.size() / 2;
        const QByteArray body = CannedServer::gzipped(payload.first(cut)) + CannedServer::gzipped(payload.sliced(cut));
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Encoding: gzip\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    }
    return {};
}

void addFaultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Outcome>("outcome");

    const QString bad = u"服务器应答无效"_s;
    QTest::newRow("chunk size overflows") << Fault::ChunkSizeOverflows << Outcome{bad, false, false, false, bad};
    QTest::newRow("negative chunk size") << Fault::NegativeChunkSize << Outcome{bad, false, false, false, bad};
    QTest::newRow("two different lengths") << Fault::TwoLengths << Outcome{bad, false, false, false, bad};
    QTest::newRow("103 before the reply") << Fault::EarlyHints << Outcome{{}, true, true, true, {}};
    // Empty: nothing fetched, as a failed fetch is.
    QTest::newRow("204 no content") << Fault::NoContent << Outcome{u"页面是空的"_s, false, false, false, u"204"_s};
    QTest::newRow("encoded") << Fault::Encoded << Outcome{{}, true, true, true, u"编码"_s};
    // An error page is a page; it is no picture and no download.
    QTest::newRow("404 with a long reason") << Fault::LongReason << Outcome{{}, true, true, false, u"404"_s};
    QTest::newRow("reason past a header line's cap") << Fault::HugeReason << Outcome{bad, false, false, false, bad};
    QTest::newRow("cut mid-chunk") << Fault::CutMidChunk
                                   << Outcome{u"页面不完整"_s, false, false, false, u"连接提前断开"_s};
    // Curl would hand these bodies on still gzipped.
    QTest::newRow("gzip as a transfer coding, chunked")
        << Fault::TransferGzipChunked << Outcome{bad, false, false, false, bad};
    QTest::newRow("gzip as a transfer coding, to the close")
        << Fault::TransferGzipAtClose << Outcome{bad, false, false, false, bad};
    // Two lines of one header are one list: gzip, identity is gzip. A page
    // undoes it; a download, which asked for the file as it is, is refused.
    const QString encoded = u"编码"_s;
    QTest::newRow("content coding on two lines") << Fault::RepeatedEncoding << Outcome{{}, true, true, true, encoded};
    QTest::newRow("206, gzipped") << Fault::PartialEncoded << Outcome{{}, true, true, true, encoded};
    QTest::newRow("gzip stream stops early")
        << Fault::ShortGzip << Outcome{u"页面不完整"_s, false, false, false, encoded};
    QTest::newRow("empty 200") << Fault::EmptyOk << Outcome{u"页面是空的"_s, false, false, false, u"没有发送"_s};
    QTest::newRow("19-digit length") << Fault::HugeLength << Outcome{bad, false, false, false, bad};
    // A part of a file whose length is not said is never known to be the whole file.
    QTest::newRow("unasked 206 of an unknown total")
        << Fault::PartOfUnknownTotal << Outcome{{}, true, true, true, u"一部分"_s};
    // What follows the last chunk is a trailer, not the reply's head.
    QTest::newRow("trailer naming a length") << Fault::Trailer << Outcome{{}, true, true, true, {}};
    QTest::newRow("gzip in two members") << Fault::GzipMembers << Outcome{{}, true, true, true, encoded};
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Outcome)

class TestRawReplies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void page_data() { addFaultRows(); }
    void page();
    void pictures_data() { addFaultRows(); }
    void pictures();
    void versionFile_data() { addFaultRows(); }
    void versionFile();
    void windowDownload_data() { addFaultRows(); }
    void windowDownload();
    void commandLine_data() { addFaultRows(); }
    void commandLine();

private:
    QByteArray page(int id) const;

    CannedServer m_server;
    QTemporaryDir m_dir;
    QByteArray m_firstAvatar;
    QByteArray m_secondAvatar;
    QByteArray m_video;
};

void TestRawReplies::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_firstAvatar = pictureBytes(QColor(200, 0, 0), QSize(40, 40));
    m_secondAvatar = pictureBytes(QColor(0, 160, 0), QSize(40, 40));
    m_video = QByteArray(64 * 1024, 'v');
    m_server.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
    m_server.on("/i/photo/1", {CannedServer::response(200, page(1))});
    m_server.on("/img/a1.png", {CannedServer::response(200, m_firstAvatar, "image/png")});
    m_server.on("/img/p1.png", {CannedServer::response(200, m_firstAvatar, "image/png")});
}

QByteArray TestRawReplies::page(int id) const
{
    const QString n = QString::number(id);
    return SamplePage{u"作者"_s + n,
                      u"描述"_s + n,
                      u"2013-06-0"_s + n,
                      m_server.url("/img/a" + n.toLatin1() + ".png"),
                      m_server.url("/img/p" + n.toLatin1() + ".png"),
                      m_server.url("/video/" + n.toLatin1() + ".mp4")}
        .text()
        .toUtf8();
}

void TestRawReplies::page()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    m_server.on("/i/photo/2", {rawReply(fault, page(2), "text/html; charset=utf-8")});
    m_server.on("/img/a2.png", {CannedServer::response(200, m_secondAvatar, "image/png")});
    m_server.on("/img/p2.png", {CannedServer::response(200, m_secondAvatar, "image/png")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(m_server.port()));
    f.unlocked();
    f.extract(f.pageAddress(u"1"_s));

    f.extract(f.pageAddress(u"2"_s));
    QCOMPARE(f.status(),
             outcome.pageFailure.isEmpty() ? u"视频提取完毕.."_s : u"视频提取失败: "_s + outcome.pageFailure);
    QCOMPARE(f.label(u"Label1"_s)->text(), outcome.pageRead ? u"作者2"_s : u"作者1"_s);
    QVERIFY(f.button(u"Command1"_s)->isEnabled());
}

void TestRawReplies::pictures()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    m_server.on("/i/photo/2", {CannedServer::response(200, page(2))});
    m_server.on("/img/a2.png", {rawReply(fault, m_secondAvatar, "image/png")});
    m_server.on("/img/p2.png", {rawReply(fault, m_secondAvatar, "image/png")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(m_server.port()));
    f.unlocked();
    f.extract(f.pageAddress(u"1"_s));
    const QString face = f.folder.filePath(u"face"_s);
    QCOMPARE(readFile(face), m_firstAvatar);

    f.extract(f.pageAddress(u"2"_s));
    QCOMPARE(f.status(), u"视频提取完毕.."_s);
    QCOMPARE(!f.label(u"Image1"_s)->pixmap().isNull(), outcome.pictureTaken);
    QCOMPARE(readFile(face), outcome.pictureTaken ? m_secondAvatar : m_firstAvatar);
    QCOMPARE(QDir(f.folder.path()).entryList({u"face*"_s}, QDir::Files | QDir::Hidden), QStringList{u"face"_s});
}

void TestRawReplies::versionFile()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    CannedServer server;
    server.on("/quorbenjc/dmvt/jc.txt", {rawReply(fault, "V1.0", "text/plain")});
    WindowFixture f(u"127.0.0.1:"_s + QString::number(server.port()));
    f.unlocked();

    QCOMPARE(f.button(u"Command1"_s)->isEnabled(), outcome.versionRead);
    QCOMPARE(f.programExit.ended, outcome.versionRead ? 0 : 1);
    if (!outcome.versionRead) {
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].text, u"暂时无法使用!请您稍后再试!"_s);
    }
}

// Into a file the user chose and agreed to replace: it is replaced only by
// the whole video.
void TestRawReplies::windowDownload()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    m_server.on("/video/d.mp4", {rawReply(fault, m_video, "video/mp4")});
    QTemporaryDir dir;
    const QString target = dir.filePath(u"video.mp4"_s);
    QFile chosen(target);
    QVERIFY(chosen.open(QIODevice::WriteOnly) && chosen.write("precious") == 8);
    chosen.close();

    Transport transport;
    DownloadService service(transport);
    QWidget mainWindow;
    MessageBoxesDouble boxes;
    SaveDialogDouble saveDialog;
    saveDialog.answer = target;
    Downloads downloads(service, boxes, saveDialog, &mainWindow);
    downloads.download(m_server.url("/video/d.mp4"), {});
    QCOMPARE(downloads.windows().size(), 1);
    DownloadWindow* window = downloads.windows().constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() != DownloadJob::State::Running, 30'000);

    const QString status = window->statusText();
    if (outcome.downloadFailure.isEmpty()) {
        QCOMPARE(window->job()->state(), DownloadJob::State::Finished);
        QVERIFY(readFile(target) == m_video);
    } else {
        QCOMPARE(window->job()->state(), DownloadJob::State::Failed);
        QVERIFY2(status.startsWith(u"下载失败: "_s) && status.contains(outcome.downloadFailure), qPrintable(status));
        QCOMPARE(readFile(target), QByteArray("precious"));
        // A server's own words are shown at most 80 characters long.
        QVERIFY2(!status.contains(u"找"_s.repeated(Transfer::MaxReasonLength + 1)), qPrintable(status.left(200)));
    }
    // Closing the window drops what a failed transfer kept for a retry.
    window->close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"video.mp4"_s});
}

// pellucor-extract fetches a page and then its video: first the page is the
// faulty reply, then the video is.
void TestRawReplies::commandLine()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    const QString from = u"?from=http://"_s + QStringLiteral(PELLUCOR_SITE_HOST) + u"/i/photo/9"_s;
    m_server.on("/cli/page", {rawReply(fault, page(3), "text/html; charset=utf-8")});
    const ExtractRun pageRun = runExtract({m_server.url("/cli/page") + from});
    QCOMPARE(pageRun.lines.size(), 1);
    const QJsonObject pageLine = pageRun.lines.constFirst();
    QCOMPARE(pageLine[u"fetched"_s].toBool(), outcome.pageRead);
    QCOMPARE(pageLine[u"status_line"_s].toString(),
             outcome.pageFailure.isEmpty() ? u"视频提取完毕.."_s : u"视频提取失败: "_s + outcome.pageFailure);
    QCOMPARE(pageRun.exitCode, !outcome.pageRead ? 1 : outcome.pageFailure.isEmpty() ? 0 : 3);

    QTemporaryDir out;
    m_server.on("/cli/video-page", {CannedServer::response(200, page(4))});
    m_server.on("/video/4.mp4", {rawReply(fault, m_video, "video/mp4")});
    const ExtractRun videoRun = runExtract({u"--download"_s, out.path(), m_server.url("/cli/video-page") + from});
    QCOMPARE(videoRun.lines.size(), 1);
    const QJsonObject videoLine = videoRun.lines.constFirst();
    const QStringList saved = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (outcome.downloadFailure.isEmpty()) {
        QCOMPARE(videoRun.exitCode, 0);
        QCOMPARE(saved.size(), 1);
        QVERIFY(readFile(out.filePath(saved.constFirst())) == m_video);
    } else {
        QCOMPARE(videoRun.exitCode, 1);
        const QString error = videoLine[u"download_error"_s].toString();
        QVERIFY2(error.contains(outcome.downloadFailure), qPrintable(error.left(200)));
        QVERIFY(error.size() < 300);
        QCOMPARE(saved, QStringList());
    }
}

QTEST_MAIN(TestRawReplies)
#include "tst_rawreplies.moc"
