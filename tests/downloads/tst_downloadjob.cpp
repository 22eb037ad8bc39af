#include "downloads/DownloadJob.h"
#include "downloads/DownloadService.h"
#include "files/FileOrigin.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/DownloadRun.h"
#include "support/RangeServer.h"

#include "site/SiteServer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/xattr.h>

#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace pellucor;
using State = DownloadJob::State;
using Kind = DownloadError::Kind;

namespace {

constexpr int Patience = 30'000;

// The states a job ended in, in the order it said them.
QList<State> endings(const QList<State>& states)
{
    QList<State> ended;
    for (const State state : states) {
        if (state != State::Running && state != State::Idle)
            ended.append(state);
    }
    return ended;
}

// Whether a failure is the one expected, by its facts: its kind, and the
// status, transport's kind, limits and byte counts it names; the server's and
// the system's own words aside.
bool sameFacts(const DownloadError& a, const DownloadError& b)
{
    return a.kind == b.kind && a.fetch.kind == b.fetch.kind && a.status == b.status && a.period == b.period
        && a.least == b.least && a.received == b.received && a.total == b.total && a.file.kind == b.file.kind;
}

constexpr qsizetype Cut = 20'000; // where the first answer breaks off

bool keepsUserAttributes(const QString& folder)
{
    QFile probe(QDir(folder).filePath(u"probe"_s));
    const bool kept = probe.open(QIODevice::WriteOnly) && ::fsetxattr(probe.handle(), "user.probe", "1", 1, 0) == 0;
    probe.remove();
    return kept;
}

} // namespace

Q_DECLARE_METATYPE(DownloadError)

class TestDownloadJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void completedDownloadHasTheServedBytes();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void webPageIsNoVideo_data();
    void webPageIsNoVideo();
    void cancelMidwayLeavesNothing();
    void serviceTellsAndEndsItsDownloads();
    void unfinishedDownloadKeepsItsTarget_data();
    void unfinishedDownloadKeepsItsTarget();
    void retryAfterCut_data();
    void retryAfterCut();
    void tricklingServerFailsResumably();
    void droppedConnectionResumesByItself_data();
    void droppedConnectionResumesByItself();
    void cancelDuringThePauseEndsAtOnce();
    void largeFileComesInRanges_data();
    void largeFileComesInRanges();
    void rangesThatKeepDroppingFailHonestly();
    void keptPartIsTheFilesStartWheneverItIsRecorded();
    void writeFailureGivesTheSystemsReason();

private:
    QString target(const QString& name = u"video.mp4"_s) const { return m_dir->filePath(name); }

    SiteServer m_site{{u"V1.0"_s, u"127.0.0.1"_s, 0}};
    CannedServer m_canned;
    Transport m_transport;
    QByteArray m_video;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDownloadJob::initTestCase()
{
    QString error;
    QVERIFY2(m_site.start(&error), qPrintable(error));
    m_video = readFile(QDir(defaultSiteMediaDir()).filePath(u"video1.mp4"_s));
    QVERIFY(m_video.size() > 10'000);
}

void TestDownloadJob::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadJob::completedDownloadHasTheServedBytes()
{
    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = m_site.url(u"/video/1.mp4"_s), .target = target()});
    QSignalSpy progress(&job, &DownloadJob::progress);
    QCOMPARE(job.state(), State::Running);
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QVERIFY2(run.saved(), qPrintable(run.why()));
    QCOMPARE(endings(run.states), QList{State::Finished});
    QCOMPARE(run.endings.size(), 1);
    QCOMPARE(run.ending().saved.path, target());
    QCOMPARE(run.ending().saved.bytes, m_video.size());
    QVERIFY(readFile(target()) == m_video);
    QVERIFY(!QFile::exists(job.partPath()));
    QCOMPARE(job.bytesReceived(), m_video.size());
    QCOMPARE(job.bytesTotal(), m_video.size());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), m_video.size());
    // Where it came from is kept with it, where the file system keeps attributes.
    if (keepsUserAttributes(m_dir->path()))
        QCOMPARE(recordedOrigin(target()), job.address());
}

void TestDownloadJob::failuresLeaveNoFile_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<DownloadError>("reason");
    QTest::addColumn<bool>("partKept");

    m_canned.on("/silent", {{}, 0, true});
    m_canned.on("/stall", {videoHead("200 OK", 1000) + QByteArray(100, 'v'), 0, false, true});
    m_canned.on("/short", {videoHead("200 OK", 1000) + QByteArray(900, 'v')});
    m_canned.on("/to-file", {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"});
    // A part nobody asked for, which says the file is longer than what comes.
    m_canned.on("/unasked-part",
                {videoHead("206 Partial Content", 100, "Content-Range: bytes 0-99/1000\r\n") + QByteArray(100, 'v')});
    // A part of a file whose length is not said can never be known to be all of it.
    m_canned.on("/unasked-part-of-unknown",
                {videoHead("206 Partial Content", 100, "Content-Range: bytes 0-99/*\r\n") + QByteArray(100, 'v')});

    auto fetch = [](FetchError::Kind kind) {
        DownloadError error{.kind = Kind::Fetch};
        error.fetch.kind = kind;
        return error;
    };
    QTest::newRow("404") << m_site.url(u"/status/404"_s) << DownloadError{.kind = Kind::ServerAnswered, .status = 404}
                         << false;
    QTest::newRow("500") << m_site.url(u"/status/500"_s) << DownloadError{.kind = Kind::ServerAnswered, .status = 500}
                         << false;
    QTest::newRow("refused connection") << u"http://127.0.0.1:1/v.mp4"_s << fetch(FetchError::Kind::NoConnection)
                                        << false;
    QTest::newRow("silent server") << m_canned.url("/silent")
                                   << DownloadError{.kind = Kind::StalledSilent, .period = 1s} << false;
    QTest::newRow("stalls mid-body") << m_canned.url("/stall")
                                     << DownloadError{.kind = Kind::StalledSlow, .period = 1s, .least = 1024} << true;
    QTest::newRow("ends short of its length") << m_canned.url("/short") << fetch(FetchError::Kind::Incomplete) << true;
    QTest::newRow("local file") << u"file:///etc/passwd"_s << DownloadError{.kind = Kind::NotDownloadable} << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/v.mp4"_s << DownloadError{.kind = Kind::NotDownloadable}
                                  << false;
    QTest::newRow("redirect to a local file")
        << m_canned.url("/to-file") << fetch(FetchError::Kind::BadRedirect) << false;
    QTest::newRow("unasked 206 short of its total")
        << m_canned.url("/unasked-part") << DownloadError{.kind = Kind::ConnectionCut, .received = 100, .total = 1000}
        << true;
    QTest::newRow("unasked 206 of an unknown total")
        << m_canned.url("/unasked-part-of-unknown") << DownloadError{.kind = Kind::OnlyPartOfTheFile} << false;
}

void TestDownloadJob::webPageIsNoVideo_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("saved");

    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>登录</title></head><body>请先登录</body></html>\n";
    QTest::newRow("web page") << QByteArray("text/html; charset=utf-8") << page << false;
    QTest::newRow("web page after a BOM and blanks")
        << QByteArray("Text/HTML") << QByteArray("\xEF\xBB\xBF \r\n\t<HTML lang=zh>" + QByteArray(2000, ' ')) << false;
    // However many blanks come first, in however many pieces.
    QTest::newRow("web page after 60 blank bytes")
        << QByteArray("text/html") << QByteArray("\r\n").repeated(30) + page << false;
    QTest::newRow("web page after a megabyte of blanks")
        << QByteArray("text/html") << QByteArray(1024 * 1024, ' ') + "<html>" << false;
    QTest::newRow("nothing but blanks") << QByteArray("text/html") << QByteArray(3000, '\n') << false;
    QTest::newRow("html in one byte") << QByteArray("text/html") << QByteArray("<") << true;
    QTest::newRow("html after a broken byte order mark")
        << QByteArray("text/html") << QByteArray("\xEF\xBB<html>") << true;
    // Only both together: a video served under the wrong type still comes.
    QTest::newRow("video served as text/html") << QByteArray("text/html") << m_video << true;
    QTest::newRow("page served as octet-stream") << QByteArray("application/octet-stream") << page << true;
    QTest::newRow("other text as text/html") << QByteArray("text/html") << QByteArray("<htm? not a page") << true;
}

// A page in place of the video (a login, an error page sent as 200) is no
// video: it is refused, and nothing of it is kept.
void TestDownloadJob::webPageIsNoVideo()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);
    // Sent in small pieces, so the first write holds less than the page's opening.
    CannedServer::Answer answer{"HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
    answer.trickleBytes = body.size() > 100 ? 4096 : 1;
    answer.trickleMs = 5;
    m_canned.on("/typed", answer);

    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = m_canned.url("/typed"), .target = target()});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    if (saved) {
        QVERIFY2(run.saved(), qPrintable(run.why()));
        QVERIFY(readFile(target()) == body);
    } else {
        QVERIFY(run.failed());
        QCOMPARE(run.ending().error.kind, Kind::WebPageNotVideo);
        QVERIFY(!QFile::exists(target()));
        QVERIFY(!QFile::exists(job.partPath()));
    }
}

void TestDownloadJob::failuresLeaveNoFile()
{
    QFETCH(QString, address);
    QFETCH(DownloadError, reason);
    QFETCH(bool, partKept);

    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = address, .target = target(), .stallBytes = 1024, .stallPeriod = 1s});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QCOMPARE(job.state(), State::Failed);
    QCOMPARE(endings(run.states), QList{State::Failed});
    QCOMPARE(run.endings.size(), 1);
    QVERIFY2(run.failed() && sameFacts(run.ending().error, reason), qPrintable(run.why()));
    QVERIFY(!QFile::exists(target()));
    const QString part = job.partPath();
    QCOMPARE(QFile::exists(part), partKept);
    run.service.release(&job);
    QVERIFY(!QFile::exists(part));
}

void TestDownloadJob::cancelMidwayLeavesNothing()
{
    m_canned.on("/stall", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = m_canned.url("/stall"), .target = target()});
    QTRY_COMPARE_WITH_TIMEOUT(job.bytesReceived(), 4096, Patience);
    QVERIFY(QFile::exists(job.partPath()));

    job.cancel();
    QCOMPARE(job.state(), State::Cancelled);
    QCOMPARE(endings(run.states), QList{State::Cancelled});
    QCOMPARE(run.ending().status, DownloadResult::Status::Cancelled);
    QVERIFY(!QFile::exists(target()));
    QVERIFY(!QFile::exists(job.partPath()));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The service owns its jobs: it says when each is added and how each ended,
// and ending them all leaves no part file behind.
void TestDownloadJob::serviceTellsAndEndsItsDownloads()
{
    m_canned.on("/stall", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    DownloadService service(m_transport);
    QSignalSpy added(&service, &DownloadService::added);
    QList<DownloadResult> outcomes;
    connect(&service, &DownloadService::finished, this, [&](DownloadJob*, const DownloadResult& outcome) {
        outcomes.append(outcome);
    });

    DownloadJob* whole = service.start({.address = m_site.url(u"/video/1.mp4"_s), .target = target()});
    DownloadJob* stalled = service.start({.address = m_canned.url("/stall"), .target = target(u"b.mp4"_s)});
    QCOMPARE(added.size(), 2);
    QCOMPARE(service.runningCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, Patience);
    QVERIFY2(outcomes[0].status == DownloadResult::Status::Saved, qPrintable(downloadFailureText(outcomes[0].error)));
    QCOMPARE(outcomes[0].saved.path, target());
    QCOMPARE(outcomes[0].saved.bytes, m_video.size());
    QCOMPARE(whole->state(), State::Finished);
    QTRY_COMPARE_WITH_TIMEOUT(stalled->bytesReceived(), 4096, Patience);
    QCOMPARE(service.runningCount(), 1);
    QCOMPARE(service.unfinishedInto(target(u"b.mp4"_s)), stalled);
    QCOMPARE(service.unfinishedInto(target()), nullptr);

    QCOMPARE(service.endAll(), 1); // the stalled one's part file
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes[1].status, DownloadResult::Status::Cancelled);
    QCOMPARE(service.jobs(), QList<DownloadJob*>{});
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"video.mp4"_s});
}

void TestDownloadJob::unfinishedDownloadKeepsItsTarget_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("unfinished"); // a second download into its target is refused

    const QByteArray head = videoHead("200 OK", m_video.size(), "ETag: \"k\"\r\n");
    QTest::newRow("running") << head + m_video.left(4096) << State::Running << true;
    QTest::newRow("failed, its part kept for a retry") << head + m_video.left(Cut) << State::Failed << true;
    QTest::newRow("finished") << head + m_video << State::Finished << false;
}

void TestDownloadJob::unfinishedDownloadKeepsItsTarget()
{
    QFETCH(QByteArray, answer);
    QFETCH(State, state);
    QFETCH(bool, unfinished);
    CannedServer::Answer canned{answer};
    canned.holdOpen = state == State::Running;
    m_canned.on("/kept", canned);
    DownloadService service(m_transport);
    service.setRetryPolicy({.attempts = 0}); // a cut fails at once
    DownloadJob* job = service.start({.address = m_canned.url("/kept"), .target = target()});
    if (state == State::Running)
        QTRY_COMPARE_WITH_TIMEOUT(job->bytesReceived(), 4096, Patience);
    else
        QTRY_COMPARE_WITH_TIMEOUT(job->state(), state, Patience);
    QCOMPARE(job->state(), state);
    QCOMPARE(job->hasPartFile(), state != State::Finished);
    QCOMPARE(service.unfinishedInto(target()), unfinished ? job : nullptr);
}

void TestDownloadJob::retryAfterCut_data()
{
    QTest::addColumn<QByteArray>("firstHeaders"); // of the answer that is cut short
    QTest::addColumn<QByteArray>("rangeAnswer");
    QTest::addColumn<QByteArray>("wholeAnswer");
    QTest::addColumn<QByteArray>("ifRange"); // empty: the retry asks for the whole file
    QTest::addColumn<QByteArray>("expected");

    // The same length as the first file, so a splice of the two would not show by its size.
    QByteArray changed = m_video;
    for (char& byte : changed)
        byte = char(byte ^ 0x5a);
    const QByteArray grown = changed + QByteArray(1000, 'g');
    const QByteArray etag = "ETag: \"v1\"\r\n";
    const QByteArray date = "Last-Modified: Sat, 01 Jun 2013 08:00:00 GMT\r\n";
    auto rest = [](const QByteArray& file, const QByteArray& headers, const QByteArray& total = {}) {
        const QByteArray range = "Content-Range: bytes " + QByteArray::number(Cut) + '-'
            + QByteArray::number(file.size() - 1) + '/' + (total.isEmpty() ? QByteArray::number(file.size()) : total);
        return videoHead("206 Partial Content", file.size() - Cut, headers + range + "\r\n") + file.mid(Cut);
    };
    auto whole = [](const QByteArray& file, const QByteArray& headers) {
        return videoHead("200 OK", file.size(), headers) + file;
    };
    const QByteArray otherTag = "ETag: \"v2\"\r\n";
    const QByteArray otherDate = "Last-Modified: Sun, 02 Jun 2013 08:00:00 GMT\r\n";

    QTest::newRow("206 of the same file, ETag")
        << etag << rest(m_video, etag) << whole(m_video, etag) << QByteArray("\"v1\"") << m_video;
    QTest::newRow("206 of the same file, Last-Modified") << date << rest(m_video, date) << whole(m_video, date)
                                                         << QByteArray("Sat, 01 Jun 2013 08:00:00 GMT") << m_video;
    // Appending this to the part file would make it too long.
    QTest::newRow("200 instead of the rest")
        << etag << whole(changed, otherTag) << whole(changed, otherTag) << QByteArray("\"v1\"") << changed;
    QTest::newRow("206 of a changed file, ETag")
        << etag << rest(changed, otherTag) << whole(changed, otherTag) << QByteArray("\"v1\"") << changed;
    QTest::newRow("206 of a changed file, Last-Modified")
        << date << rest(changed, otherDate) << whole(changed, otherDate) << QByteArray("Sat, 01 Jun 2013 08:00:00 GMT")
        << changed;
    QTest::newRow("206 of the same ETag, another date")
        << etag + date << rest(changed, etag + otherDate) << whole(changed, etag + otherDate) << QByteArray("\"v1\"")
        << changed;
    QTest::newRow("416 to the rest: fetched whole")
        << etag
        << QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */"
                      + QByteArray::number(m_video.size()) + "\r\nContent-Length: 0\r\n\r\n")
        << whole(m_video, etag) << QByteArray("\"v1\"") << m_video;
    QTest::newRow("206 with another total")
        << etag << rest(grown, etag) << whole(grown, etag) << QByteArray("\"v1\"") << grown;
    QTest::newRow("206 with an unknown total")
        << etag << rest(grown, etag, "*") << whole(grown, etag) << QByteArray("\"v1\"") << grown;
    QTest::newRow("206 without its validator: starts over")
        << etag << rest(changed, {}) << whole(changed, {}) << QByteArray("\"v1\"") << changed;
    QTest::newRow("206 without its date: starts over")
        << date << rest(changed, etag) << whole(changed, {}) << QByteArray("Sat, 01 Jun 2013 08:00:00 GMT") << changed;
    QTest::newRow("no validator: starts over")
        << QByteArray() << rest(changed, {}) << whole(changed, {}) << QByteArray() << changed;
    QTest::newRow("weak ETag only: starts over")
        << QByteArray("ETag: W/\"v1\"\r\n") << rest(changed, "ETag: W/\"v1\"\r\n")
        << whole(changed, "ETag: W/\"v1\"\r\n") << QByteArray() << changed;
}

// Carrying on after a cut never joins two different files: the rest is taken
// only from the same file, else the file is fetched anew.
void TestDownloadJob::retryAfterCut()
{
    QFETCH(QByteArray, firstHeaders);
    QFETCH(QByteArray, rangeAnswer);
    QFETCH(QByteArray, wholeAnswer);
    QFETCH(QByteArray, ifRange);
    QFETCH(QByteArray, expected);

    m_canned.on("/cut", {videoHead("200 OK", m_video.size(), firstHeaders) + m_video.left(Cut)});
    DownloadRun run(m_transport, {.attempts = 0}); // the user's retry, not the job's own
    DownloadJob& job = run.start({.address = m_canned.url("/cut"), .target = target()});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QCOMPARE(job.state(), State::Failed);
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(QFileInfo(job.partPath()).size(), Cut);

    m_canned.on("/cut", {wholeAnswer});
    m_canned.onRange("/cut", {rangeAnswer});
    const qsizetype before = m_canned.requests().size();
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.saved(), qPrintable(run.why()));
    const QByteArray retry = m_canned.requests().at(before);
    if (ifRange.isEmpty()) {
        QVERIFY2(!retry.contains("\r\nRange:"), retry.constData());
    } else {
        QVERIFY2(retry.contains("\r\nRange: bytes=" + QByteArray::number(Cut) + '-'), retry.constData());
        QVERIFY2((retry + "\r\n").contains("\r\nIf-Range: " + ifRange + "\r\n"), retry.constData());
    }
    QVERIFY(readFile(target()) == expected);
    QVERIFY(!QFile::exists(job.partPath()));
    QCOMPARE(job.bytesReceived(), expected.size());
}

void TestDownloadJob::droppedConnectionResumesByItself_data()
{
    QTest::addColumn<int>("drops");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<int>("changeAt"); // the request from which the server has another file; -1: never
    QTest::addColumn<bool>("servesRanges");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("cut"); // it fails with the connection cut; else the file comes whole

    const QByteArray tag = "\"v1\"";
    const QByteArray date = "Sat, 01 Jun 2013 08:00:00 GMT";
    QTest::newRow("one drop, ETag") << 1 << tag << QByteArray() << -1 << true << 2 << false;
    QTest::newRow("one drop, Last-Modified") << 1 << QByteArray() << date << -1 << true << 2 << false;
    QTest::newRow("weak ETag and a date: the date") << 1 << QByteArray("W/\"w\"") << date << -1 << true << 2 << false;
    QTest::newRow("five drops") << 5 << tag << QByteArray() << -1 << true << 6 << false;
    QTest::newRow("six drops: fails") << 6 << tag << QByteArray() << -1 << true << 6 << true;
    // Nothing proves the rest would be of the same file.
    QTest::newRow("no validator: fails") << 1 << QByteArray() << QByteArray() << -1 << true << 1 << true;
    QTest::newRow("weak ETag alone: fails") << 1 << QByteArray("W/\"w\"") << QByteArray() << -1 << true << 1 << true;
    // The server's 200 to If-Range brings the new file whole, from its first byte.
    QTest::newRow("file changed: starts over") << 1 << tag << QByteArray() << 1 << true << 2 << false;
    QTest::newRow("Range ignored: starts over") << 1 << tag << QByteArray() << -1 << false << 2 << false;
}

// A connection cut mid-file carries on from the part file's end, each time
// with If-Range and the version mark; the file comes byte for byte, or, when
// it cannot be proven the same file, the job fails as it always did.
void TestDownloadJob::droppedConnectionResumesByItself()
{
    QFETCH(int, drops);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(int, changeAt);
    QFETCH(bool, servesRanges);
    QFETCH(int, requests);
    QFETCH(bool, cut);

    QByteArray file(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 7919) >> 5);
    RangeServer server(file);
    server.etag = etag;
    server.lastModified = lastModified;
    server.changeAt = changeAt;
    server.servesRanges = servesRanges;
    server.drops = drops;
    server.dropAfter = 150'000;
    DownloadRun run(m_transport, {.attempts = 5, .firstPause = 10ms});
    DownloadJob& job = run.start({.address = server.url(), .target = target()});
    QSignalSpy retries(&job, &DownloadJob::retrying);
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(retries.size(), requests - 1);
    for (qsizetype i = 0; i < retries.size(); ++i)
        QCOMPARE(retries.at(i).at(0).toInt(), i + 1);
    const QByteArray validator = !etag.isEmpty() && !etag.startsWith("W/") ? etag : lastModified;
    for (const QByteArray& resume : server.requests().sliced(1)) {
        QVERIFY2(resume.contains("\r\nRange: bytes="), resume.constData());
        QVERIFY2((resume + "\r\n").contains("\r\nIf-Range: " + validator + "\r\n"), resume.constData());
    }
    if (!cut) {
        QVERIFY2(run.saved(), qPrintable(run.why()));
        QVERIFY(readFile(target()) == server.file());
        QCOMPARE(job.bytesReceived(), file.size());
    } else {
        QVERIFY(run.failed());
        QCOMPARE(run.ending().error.kind, Kind::Fetch);
        QCOMPARE(run.ending().error.fetch.kind, FetchError::Kind::Incomplete);
        QVERIFY(!QFile::exists(target()));
        // What came is kept for the user's retry.
        QCOMPARE(QFileInfo(job.partPath()).size(), job.bytesReceived());
    }
}

void TestDownloadJob::cancelDuringThePauseEndsAtOnce()
{
    RangeServer server(QByteArray(1024 * 1024, 'c'));
    server.drops = 1;
    server.dropAfter = 100'000;
    DownloadRun run(m_transport, {.attempts = 5, .firstPause = 500ms});
    DownloadJob& job = run.start({.address = server.url(), .target = target()});
    QSignalSpy retries(&job, &DownloadJob::retrying);
    QTRY_COMPARE_WITH_TIMEOUT(retries.size(), 1, Patience);
    job.cancel();
    QCOMPARE(job.state(), State::Cancelled);
    QVERIFY(!QFile::exists(job.partPath()));
    // Well past the pause, no resume was asked for.
    QTest::qWait(1500);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(job.state(), State::Cancelled);
}

struct RangeServerSetup
{
    QByteArray etag = "\"v1\"";
    QByteArray lastModified;
    bool servesRanges = true;
    bool claimsRanges = false;
    RangeServer::RangeFault fault = RangeServer::RangeFault::None;
    int changeAt = -1;
    int drops = 0;
    int dropsFrom = 0;
    qint64 dropAfter = 300'000;
    int cutFirstWhen = -1;
    int slowRequest = -1;
    int attempts = 5; // the download's automatic resumes
};
Q_DECLARE_METATYPE(RangeServerSetup)

namespace {

// What a request asked for: [first, last], the whole file when it named no range.
struct Asked
{
    qint64 first = 0;
    qint64 last = 0;
    bool closed = false; // a range with an end
    qint64 end = 0; // where its bytes were taken up by a later request, else last + 1
};

QList<Asked> askedOf(const QList<QByteArray>& requests, qint64 size)
{
    QList<Asked> asked;
    for (const QByteArray& request : requests) {
        Asked one{0, size - 1};
        if (const qsizetype at = request.indexOf("\r\nRange: bytes="); at >= 0) {
            const QByteArray spec = request.mid(at + 15, request.indexOf("\r\n", at + 2) - at - 15);
            const QList<QByteArray> ends = spec.split('-');
            one.first = ends[0].toLongLong();
            one.closed = !ends.value(1).isEmpty();
            if (one.closed)
                one.last = ends[1].toLongLong();
        }
        asked.append(one);
    }
    // A later request that starts inside an earlier one took the rest of it
    // up: a resume after a drop, or a free connection's share.
    for (qsizetype i = 0; i < asked.size(); ++i) {
        asked[i].end = asked[i].last + 1;
        for (qsizetype j = i + 1; j < asked.size(); ++j) {
            if (asked[j].first >= asked[i].first && asked[j].first <= asked[i].last)
                asked[i].end = std::min(asked[i].end, asked[j].first);
        }
    }
    return asked;
}

// Whether the spans, each up to where it was taken up, follow each other
// without a gap or a byte in two; from `from` to `to` unless those are -1.
bool follow(QList<Asked> spans, qint64 from, qint64 to)
{
    std::sort(spans.begin(), spans.end(), [](const Asked& a, const Asked& b) {
        return std::pair(a.first, a.end) < std::pair(b.first, b.end);
    });
    if (spans.isEmpty())
        return from < 0;
    for (qsizetype i = 1; i < spans.size(); ++i) {
        if (spans[i].first != spans[i - 1].end)
            return false;
    }
    return (from < 0 || spans.first().first == from) && (to < 0 || spans.last().end == to);
}

} // namespace

void TestDownloadJob::largeFileComesInRanges_data()
{
    QTest::addColumn<RangeServerSetup>("setup");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("inRanges"); // requests for closed ranges were made
    // Once the ranges began, the rest came over one connection: the first
    // answer went on to its end, or a request for the rest to the end followed.
    QTest::addColumn<bool>("fellBack");
    QTest::addColumn<int>("retries"); // the times the download said it carries on by itself
    QTest::addColumn<int>("takenUp"); // the request a later one carries on from inside; -1: none

    using Fault = RangeServer::RangeFault;
    auto with = [](auto change) {
        RangeServerSetup setup;
        change(setup);
        return setup;
    };
    QTest::newRow("ranges of an ETag's version") << RangeServerSetup{} << 4 << true << false << 0 << -1;
    QTest::newRow("ranges of a date's version") << with([](RangeServerSetup& s) {
        s.etag.clear();
        s.lastModified = "Sat, 01 Jun 2013 08:00:00 GMT";
    }) << 4 << true << false << 0 << -1;
    QTest::newRow("two connections") << RangeServerSetup{} << 2 << true << false << 0 << -1;
    QTest::newRow("one connection asked") << RangeServerSetup{} << 1 << false << false << 0 << -1;
    QTest::newRow("no validator: one stream")
        << with([](RangeServerSetup& s) { s.etag.clear(); }) << 4 << false << false << 0 << -1;
    QTest::newRow("no ranges served: one stream")
        << with([](RangeServerSetup& s) { s.servesRanges = false; }) << 4 << false << false << 0 << -1;
    // Each of these is taken for nothing: one connection brings the rest.
    QTest::newRow("ranges said, 200 sent") << with([](RangeServerSetup& s) {
        s.servesRanges = false;
        s.claimsRanges = true;
    }) << 4 << true << true << 0 << -1;
    QTest::newRow("ETag changes mid-way")
        << with([](RangeServerSetup& s) { s.changeAt = 2; }) << 4 << true << true << 0 << -1;
    QTest::newRow("416 to a range") << with([](RangeServerSetup& s) { s.fault = Fault::Unsatisfiable; }) << 4 << true
                                    << true << 0 << -1;
    QTest::newRow("shorter range") << with([](RangeServerSetup& s) { s.fault = Fault::Shorter; }) << 4 << true << true
                                   << 0 << -1;
    // A drop is no refusal: the range alone is asked again, from its next byte.
    QTest::newRow("a range drops") << with([](RangeServerSetup& s) {
        s.drops = 1;
        s.dropsFrom = 2;
    }) << 4 << true << false << 1 << 2;
    // The third drop finds the one retry spent.
    QTest::newRow("a range drops more often than the retries allow") << with([](RangeServerSetup& s) {
        s.drops = 3;
        s.dropsFrom = 2;
        s.attempts = 1;
    }) << 4 << true << true << 1 << 2;
    // Before the ranges: one stream resumes from its end, and splits later.
    QTest::newRow("first connection drops")
        << with([](RangeServerSetup& s) { s.drops = 1; }) << 4 << true << false << 1 << 0;
    QTest::newRow("first connection drops once the ranges began")
        << with([](RangeServerSetup& s) { s.cutFirstWhen = 1; }) << 4 << true << false << 1 << 0;
    // A free connection takes over the second half of what the slow one lacks.
    QTest::newRow("one range much slower")
        << with([](RangeServerSetup& s) { s.slowRequest = 2; }) << 4 << true << false << 0 << 2;
}

// A large file of one version comes over several connections, each range
// asked with If-Range; a range whose connection drops is asked again for
// what it lacks, and a free connection takes over half of a slow one's; any
// answer that is not that range of that version ends the ranges. No byte is
// asked twice (but where an answer broke off or was handed on), and the
// file is the server's, byte for byte.
void TestDownloadJob::largeFileComesInRanges()
{
    QFETCH(RangeServerSetup, setup);
    QFETCH(int, connections);
    QFETCH(bool, inRanges);
    QFETCH(bool, fellBack);
    QFETCH(int, retries);
    QFETCH(int, takenUp);

    QByteArray file(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 131) ^ (i >> 11));
    RangeServer server(file);
    server.etag = setup.etag;
    server.lastModified = setup.lastModified;
    server.servesRanges = setup.servesRanges;
    server.claimsRanges = setup.claimsRanges;
    server.rangeFault = setup.fault;
    server.changeAt = setup.changeAt;
    server.drops = setup.drops;
    server.dropsFrom = setup.dropsFrom;
    server.dropAfter = setup.dropAfter;
    server.cutFirstWhen = setup.cutFirstWhen;
    // Slow enough for more connections: the rest would take seconds over one.
    server.bytesPerSecond = 2 * 1024 * 1024;
    server.slowRequest = setup.slowRequest;
    server.slowBytesPerSecond = 256 * 1024;
    DownloadRun run(m_transport, {.attempts = setup.attempts, .firstPause = 10ms});
    DownloadJob& job = run.start({.address = server.url(), .target = target(), .connections = connections});
    QSignalSpy said(&job, &DownloadJob::retrying);
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.saved(), qPrintable(run.why()));
    QVERIFY(readFile(target()) == file);
    QCOMPARE(job.bytesReceived(), file.size());
    QCOMPARE(said.size(), retries);

    const QList<QByteArray> requests = server.requests();
    QVERIFY2(!requests.first().contains("\r\nRange:"), requests.first().constData());
    const QByteArray validator = setup.etag.isEmpty() ? setup.lastModified : setup.etag;
    for (const QByteArray& request : requests.sliced(1)) {
        QVERIFY2((request + "\r\n").contains("\r\nIf-Range: " + validator + "\r\n"), request.constData());
        QVERIFY2(request.contains("\r\nRange: bytes="), request.constData());
    }
    const QList<Asked> asked = askedOf(requests, file.size());
    QList<Asked> ranges;
    std::copy_if(asked.begin(), asked.end(), std::back_inserter(ranges), [](const Asked& a) { return a.closed; });
    QCOMPARE(!ranges.isEmpty(), inRanges);
    const qsizetype firstRange
        = std::find_if(asked.begin(), asked.end(), [](const Asked& a) { return a.closed; }) - asked.begin();
    const bool toTheEnd = std::any_of(
        asked.begin() + std::min(firstRange, asked.size()), asked.end(), [](const Asked& a) { return !a.closed; });
    QCOMPARE(toTheEnd || (inRanges && server.answeredWhole(0)), fellBack);
    QVERIFY(follow(ranges, -1, -1));
    // Without a fall back, what was asked, each up to where it was taken
    // up, is the file once.
    if (!fellBack)
        QVERIFY(follow(asked, 0, file.size()));
    if (takenUp >= 0) {
        const Asked& from = asked.at(takenUp);
        QVERIFY2(std::any_of(asked.begin() + takenUp + 1,
                             asked.end(),
                             [&](const Asked& a) { return a.first > from.first && a.first <= from.last; }),
                 "no later request carries on from inside it");
    }
}

// Once the retries are spent the download fails as one connection would,
// its part file cut back to the file's start: what ranges wrote past holes
// must not be taken for more of it when the user tries again.
void TestDownloadJob::rangesThatKeepDroppingFailHonestly()
{
    QByteArray file(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 131) ^ (i >> 11));
    RangeServer server(file);
    server.bytesPerSecond = 2 * 1024 * 1024;
    server.cutFirstWhen = 1;
    server.drops = 1000;
    server.dropsFrom = 1;
    server.dropAfter = 300'000;
    DownloadRun run(m_transport, {.attempts = 1, .firstPause = 10ms});
    DownloadJob& job = run.start({.address = server.url(), .target = target()});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.failed(), qPrintable(run.why()));
    QCOMPARE(run.ending().error.kind, Kind::Fetch);
    QCOMPARE(run.ending().error.fetch.kind, FetchError::Kind::Incomplete);
    QVERIFY(!QFile::exists(target()));
    const QByteArray kept = readFile(job.partPath());
    QVERIFY(kept.size() > 0);
    QCOMPARE(job.bytesReceived(), kept.size());
    QVERIFY(kept == file.first(kept.size()));

    server.drops = 0;
    const qsizetype before = server.requests().size();
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.saved(), qPrintable(run.why()));
    QVERIFY(server.requests().at(before).contains("\r\nRange: bytes=" + QByteArray::number(kept.size()) + "-\r\n"));
    QVERIFY(readFile(target()) == file);
}

// A byte now and then keeps a connection open but brings the file no nearer.
void TestDownloadJob::tricklingServerFailsResumably()
{
    CannedServer::Answer trickle{videoHead("200 OK", m_video.size(), "ETag: \"t\"\r\n") + m_video};
    trickle.trickleBytes = 1;
    trickle.trickleMs = 100;
    m_canned.on("/trickle", trickle);
    DownloadRun run(m_transport, {.attempts = 0});
    DownloadJob& job
        = run.start({.address = m_canned.url("/trickle"), .target = target(), .stallBytes = 1024, .stallPeriod = 1s});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, 10'000);
    QCOMPARE(job.state(), State::Failed);
    QVERIFY2(run.failed() && run.ending().error.kind == Kind::StalledSlow, qPrintable(run.why()));
    const qint64 kept = QFileInfo(job.partPath()).size();
    QVERIFY(kept > 0);
    QCOMPARE(job.bytesReceived(), kept);

    m_canned.on("/trickle", {videoHead("200 OK", m_video.size(), "ETag: \"t\"\r\n") + m_video});
    const qsizetype before = m_canned.requests().size();
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.saved(), qPrintable(run.why()));
    QVERIFY(m_canned.requests().at(before).contains("\r\nRange: bytes=" + QByteArray::number(kept) + '-'));
    QVERIFY(readFile(target()) == m_video);
}

// A file size limit makes writing fail part way, as a full disk does.
void TestDownloadJob::writeFailureGivesTheSystemsReason()
{
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    constexpr rlim_t Limit = 16 * 1024;
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < Limit)
        QSKIP("the file size limit is already below what the test needs");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{Limit, old.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    });

    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = m_site.url(u"/video/1.mp4"_s), .target = target()});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QVERIFY2(run.failed() && run.ending().error.kind == Kind::File, qPrintable(run.why()));
    QCOMPARE(run.ending().error.file.kind, FileError::Kind::CannotWrite);
    QCOMPARE(run.ending().error.file.detail, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QVERIFY(!QFile::exists(target()));
    // What was received, as far as a retry goes, is what the part file holds.
    QCOMPARE(QFileInfo(job.partPath()).size(), qint64(Limit));
    QCOMPARE(job.bytesReceived(), qint64(Limit));
}

// A part file kept for a later run is carried on from its end: whenever its
// record says it can be, it must hold the file's start and nothing past it,
// also while ranges are written at their places beyond (a kill then leaves
// the file as it is at that moment).
void TestDownloadJob::keptPartIsTheFilesStartWheneverItIsRecorded()
{
    QByteArray file(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 131) ^ (i >> 11));
    RangeServer server(file);
    server.bytesPerSecond = 2 * 1024 * 1024;
    DownloadRun run(m_transport);
    DownloadJob& job = run.start({.address = server.url(), .target = target(), .keepPart = true});
    int recordedLooks = 0;
    QString wrong;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        const QByteArray part = QFile::encodeName(job.partPath());
        if (::getxattr(part.constData(), "user.pellucor.part", nullptr, 0) <= 0)
            return;
        ++recordedLooks;
        const QByteArray held = readFile(job.partPath());
        if (wrong.isEmpty() && held != file.first(std::min(held.size(), file.size())))
            wrong = u"recorded while holding %1 bytes that are not the file's start"_s.arg(held.size());
    });
    look.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    look.stop();
    QVERIFY2(run.saved(), qPrintable(run.why()));
    QVERIFY(readFile(target()) == file);
    QVERIFY2(server.requests().size() > 2, "the file did not come in ranges");
    QVERIFY(recordedLooks > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(TestDownloadJob)
#include "tst_downloadjob.moc"
