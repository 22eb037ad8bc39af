#include "site/SiteServer.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/RangeServer.h"
#include "support/SamplePage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

// pellucor-extract --download, run as its own process against the in-process site.
class TestDownloadCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void videoLandsInTheFolderNumberedNotReplaced();
    void failedDownloadExitsOne_data();
    void failedDownloadExitsOne();
    void pageWithoutItsOwnVideoSavesNothing();
    void droppedConnectionIsRetriedAndSaid();
    void rateLimitHoldsTheDownloadBack();
    void concurrentRunsKeepTheirOwnBytes();
    void folderThatCannotBeMadeSaysWhy_data();
    void folderThatCannotBeMadeSaysWhy();
    void terminalGetsNoControlCodes_data();
    void terminalGetsNoControlCodes();
    void interruptedRunRemovesItsPartFile_data();
    void interruptedRunRemovesItsPartFile();
    void interruptedWhileReadingAddresses();
    void continueCarriesOnAnInterruptedRun_data();
    void continueCarriesOnAnInterruptedRun();
    void partOfAKilledRunIsTakenOver_data();
    void partOfAKilledRunIsTakenOver();
    void ctrlCStopsAShellLoop();
    void unwritableStderrLetsTheDownloadEnd_data();
    void unwritableStderrLetsTheDownloadEnd();

private:
    QString writePage(const QString& videoAddress, const QString& name = u"page.html"_s);
    ExtractRun extract(const QString& page);

    SiteServer m_site{{u"V1.0"_s, u"127.0.0.1"_s, 0}};
    CannedServer m_canned;
    QTemporaryDir m_dir;
    QString m_out;
};

void TestDownloadCli::initTestCase()
{
    QString error;
    QVERIFY2(m_site.start(&error), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

QString TestDownloadCli::writePage(const QString& videoAddress, const QString& name)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, u"/a.jpg"_s, u"/p.jpg"_s, videoAddress}.bytes());
    return file.fileName();
}

ExtractRun TestDownloadCli::extract(const QString& page)
{
    return runExtract({u"--download"_s, m_out, u"--page"_s, page});
}

void TestDownloadCli::videoLandsInTheFolderNumberedNotReplaced()
{
    m_out = m_dir.filePath(u"out-ok"_s); // made by the program
    const QString page = writePage(m_site.url(u"/video/1.mp4"_s));
    const QByteArray served = readFile(QDir(defaultSiteMediaDir()).filePath(u"video1.mp4"_s));
    QVERIFY(!served.isEmpty());

    for (const QString& name : {u"2013-06-01_作者_描述.mp4"_s, u"2013-06-01_作者_描述 (1).mp4"_s}) {
        const ExtractRun run = extract(page);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.lines.size(), 1);
        const QJsonObject download = run.lines[0][u"download"_s].toObject();
        const QString path = QDir(m_out).filePath(name);
        QCOMPARE(download[u"path"_s].toString(), path);
        QCOMPARE(download[u"bytes"_s].toInteger(), served.size());
        QVERIFY(readFile(path) == served);
        QVERIFY2(run.err.contains("saved " + path.toUtf8()), run.err.constData());
    }
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 2);
}

void TestDownloadCli::failedDownloadExitsOne_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << m_site.url(u"/status/404"_s) << u"服务器返回 404"_s;
    QTest::newRow("local file") << u"file:///etc/passwd"_s << u"无法下载"_s;
}

void TestDownloadCli::failedDownloadExitsOne()
{
    QFETCH(QString, video);
    QFETCH(QString, reason);
    m_out = m_dir.filePath(u"out-"_s + QString::fromLatin1(QTest::currentDataTag()));
    const ExtractRun run = extract(writePage(video));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines.size(), 1);
    QVERIFY(run.lines[0][u"fetched"_s].toBool());
    QVERIFY(!run.lines[0].contains(u"download"_s));
    const QString error = run.lines[0][u"download_error"_s].toString();
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(QDir(m_out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A connection cut mid-file is carried on by itself; stderr says so, and the
// file comes whole.
void TestDownloadCli::droppedConnectionIsRetriedAndSaid()
{
    const QByteArray served = readFile(QDir(defaultSiteMediaDir()).filePath(u"video1.mp4"_s));
    RangeServer server(served);
    server.drops = 1;
    server.dropAfter = served.size() / 3;
    m_out = m_dir.filePath(u"out-dropped"_s);
    const ExtractRun run = extract(writePage(server.url()));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains(u"连接中断,第 1 次重试…\n"_s.toUtf8()), run.err.constData());
    const QString path = run.lines.value(0)[u"download"_s].toObject()[u"path"_s].toString();
    QVERIFY(readFile(path) == served);
    QCOMPARE(server.requests().size(), 2);
}

// A megabyte at 512 KiB a second cannot come in much under two seconds.
// Only the lower bound is checked: a busy machine makes it slower, never faster.
void TestDownloadCli::rateLimitHoldsTheDownloadBack()
{
    QByteArray file(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i * 31 + (i >> 12));
    RangeServer server(file);
    m_out = m_dir.filePath(u"out-limited"_s);
    QElapsedTimer clock;
    clock.start();
    const ExtractRun run
        = runExtract({u"--download"_s, m_out, u"--limit-rate"_s, u"512K"_s, u"--page"_s, writePage(server.url())});
    const qint64 took = clock.elapsed();
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(readFile(run.lines.value(0)[u"download"_s].toObject()[u"path"_s].toString()) == file);
    QVERIFY2(took >= 1400, qPrintable(QString::number(took)));
}

// The second page names no video; the record's video is still the first
// page's, which must not be saved again under the second page's names.
void TestDownloadCli::pageWithoutItsOwnVideoSavesNothing()
{
    m_out = m_dir.filePath(u"out-novideo"_s);
    QFile second(m_dir.filePath(u"second.html"_s));
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write(u"<div id=\"qqzone_web\">\r\n<span>别人: 别的 </span>"_s.toUtf8());
    second.close();

    QProcess process;
    endsWithThisTest(process);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                  {u"--download"_s,
                   m_out,
                   u"--page"_s,
                   writePage(m_site.url(u"/video/1.mp4"_s), u"first.html"_s),
                   u"--page"_s,
                   second.fileName()});
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60'000);
    const ExtractRun run = ExtractRun::of(process);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.lines.size(), 2);
    QVERIFY(run.lines[0].contains(u"download"_s));
    QVERIFY(!run.lines[1].contains(u"download"_s));
    QVERIFY(!run.lines[1].contains(u"download_error"_s));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList{u"2013-06-01_作者_描述.mp4"_s});
}

// Two runs at once whose pages propose the same name: each reserves a name of
// its own, so neither takes, mixes or reports the other's video.
void TestDownloadCli::concurrentRunsKeepTheirOwnBytes()
{
    constexpr qint64 Size = 20'000;
    for (const char fill : {'a', 'b'}) {
        CannedServer::Answer slow{videoHead("200 OK", Size)};
        slow.fillBytes = Size;
        slow.fill = fill;
        slow.trickleBytes = 1000; // two seconds each, so that the runs overlap
        slow.trickleMs = 100;
        m_canned.on("/" + QByteArray(1, fill) + ".mp4", slow);
    }
    m_out = m_dir.filePath(u"out-concurrent"_s);
    QProcess first;
    endsWithThisTest(first);
    QProcess second;
    endsWithThisTest(second);
    first.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                {u"--download"_s, m_out, u"--page"_s, writePage(m_canned.url("/a.mp4"), u"page-a.html"_s)});
    second.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                 {u"--download"_s, m_out, u"--page"_s, writePage(m_canned.url("/b.mp4"), u"page-b.html"_s)});
    // The server runs on this event loop: wait without blocking it.
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning, 60'000);

    QStringList paths;
    for (auto [process, fill] : {std::pair{&first, 'a'}, std::pair{&second, 'b'}}) {
        const ExtractRun run = ExtractRun::of(*process);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.lines.size(), 1);
        const QJsonObject download = run.lines[0][u"download"_s].toObject();
        const QString path = download[u"path"_s].toString();
        QCOMPARE(download[u"bytes"_s].toInteger(), Size);
        QVERIFY2(readFile(path) == QByteArray(Size, fill), qPrintable(path));
        paths.append(QFileInfo(path).fileName());
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{u"2013-06-01_作者_描述 (1).mp4"_s, u"2013-06-01_作者_描述.mp4"_s}));
    QCOMPARE(QDir(m_out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name), paths);
}

void TestDownloadCli::folderThatCannotBeMadeSaysWhy_data()
{
    QTest::addColumn<QString>("folder"); // in the test's folder, which holds a plain file "file"
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in its place") << u"file"_s << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("under a file") << u"file/sub"_s << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("name too long") << QString(300, u'n') << QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
}

// Not a usage error: the command was right, the file system said no.
void TestDownloadCli::folderThatCannotBeMadeSaysWhy()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QFile plain(m_dir.filePath(u"file"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    m_out = m_dir.filePath(folder);

    const ExtractRun run = extract(writePage(m_site.url(u"/video/1.mp4"_s)));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains(m_out.toUtf8()), run.err.constData());
    QVERIFY(run.lines.isEmpty());
}

void TestDownloadCli::terminalGetsNoControlCodes_data()
{
    QTest::addColumn<QString>("video");

    // Retitles the terminal, then clears it.
    const QString escapes = u"\x1b]0;owned\x07\x1b[2J"_s;
    m_canned.on("/reason.mp4", {"HTTP/1.1 404 Not Found" + escapes.toUtf8() + "\r\nContent-Length: 0\r\n\r\n"});
    QTest::newRow("in the video address") << m_canned.url("/v") + escapes + u".mp4"_s;
    QTest::newRow("in the server's reason") << m_canned.url("/reason.mp4");
    QTest::newRow("8-bit control and direction override in the address")
        << m_canned.url("/v") + u"\u009b2J\u202egpj.mp4"_s;
    QTest::newRow("line break in the address") << m_canned.url("/v") + u"\r\nsaved /etc/passwd.mp4"_s;
}

// The page and the server choose these texts; what reaches the terminal is
// text only, and still says what failed.
void TestDownloadCli::terminalGetsNoControlCodes()
{
    QFETCH(QString, video);
    m_out = m_dir.filePath(u"out-terminal"_s);
    const ExtractRun run = extract(writePage(video));
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(u"download failed: "_s), run.err.constData());
    for (const QChar c : err) {
        const bool control = (c.unicode() < 0x20 && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() < 0xa0)
            || c.category() == QChar::Other_Format;
        QVERIFY2(!control, qPrintable(u"U+%1 in: "_s.arg(int(c.unicode()), 4, 16, QChar(u'0')) + err.toHtmlEscaped()));
    }
    // No line of the page's making: each line is one of the program's.
    for (const QString& line : err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(u"downloading "_s) || line.startsWith(u"download failed: "_s), qPrintable(line));
}

void TestDownloadCli::interruptedRunRemovesItsPartFile_data()
{
    QTest::addColumn<QList<int>>("sent"); // in this order
    QTest::addColumn<bool>("hangUpIgnored"); // when the run started, as nohup does
    QTest::addColumn<int>("endedBy");
    QTest::newRow("SIGINT") << QList<int>{SIGINT} << false << SIGINT;
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << false << SIGTERM;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << false << SIGHUP;
    QTest::newRow("SIGHUP ignored from the start, then SIGTERM") << QList<int>{SIGHUP, SIGTERM} << true << SIGTERM;
}

// Ctrl+C during a download: the run ends by the signal, as if it had not
// stopped to clean up, and its part file goes with it, so the next run takes
// the name it proposes.
void TestDownloadCli::interruptedRunRemovesItsPartFile()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, hangUpIgnored);
    QFETCH(int, endedBy);
    m_out = m_dir.filePath(u"out-interrupted-"_s + QString::fromLatin1(QTest::currentDataTag()));
    m_canned.on("/stall.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    QProcess process;
    // Whatever the test's own caller ignores.
    endsWithThisTest(process, [hangUpIgnored] { ::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL); });
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                  {u"--download"_s, m_out, u"--page"_s, writePage(m_canned.url("/stall.mp4"))});
    const QString part = QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4.part"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() == 4096, 30'000);

    // What nohup ignores stays ignored: a SIGHUP would be lost, not noted.
    QCOMPARE(ignoresSignal(process.processId(), SIGHUP), hangUpIgnored);
    for (const int signal : sent)
        ::kill(pid_t(process.processId()), signal);
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30'000);
    const ExtractRun interrupted = ExtractRun::of(process);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), endedBy);
    QVERIFY2(interrupted.err.contains("stopped by SIG" + QByteArray(sigabbrev_np(endedBy))),
             interrupted.err.constData());
    QCOMPARE(QDir(m_out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    const ExtractRun next = extract(writePage(m_site.url(u"/video/1.mp4"_s)));
    QVERIFY2(next.exitCode == 0, next.err.constData());
    QCOMPARE(next.lines.value(0)[u"download"_s].toObject()[u"path"_s].toString(),
             QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4"_s));
}

// Ctrl+C in a terminal goes to the shell and the run alike; the shell stops
// its loop only when the run died of the signal, not when it exited 130.
void TestDownloadCli::ctrlCStopsAShellLoop()
{
    m_out = m_dir.filePath(u"out-loop"_s);
    m_canned.on("/stall.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    QProcess shell;
    endsWithThisTest(shell, [] { ::setpgid(0, 0); }); // a terminal's foreground group of its own
    shell.start(u"bash"_s,
                {u"-c"_s,
                 u"for run in 1 2; do \"$0\" --download \"$1\" --page \"$2\"; echo \"went on after $?\"; done"_s,
                 QStringLiteral(PELLUCOR_EXTRACT_EXE),
                 m_out,
                 writePage(m_canned.url("/stall.mp4"))});
    QVERIFY(shell.waitForStarted());
    const pid_t group = pid_t(shell.processId());
    auto ended = qScopeGuard([group] { ::kill(-group, SIGKILL); }); // whatever the outcome, nothing stays
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4.part"_s)).size() == 4096,
                             30'000);

    ::kill(-group, SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 30'000);
    QCOMPARE(shell.readAllStandardOutput(), QByteArray());
    QCOMPARE(shell.exitStatus(), QProcess::CrashExit);
    QCOMPARE(shell.exitCode(), SIGINT);
    QCOMPARE(QDir(m_out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDownloadCli::unwritableStderrLetsTheDownloadEnd_data()
{
    QTest::addColumn<Sink>("errors");
    QTest::newRow("reader gone") << Sink::ReaderGone;
    QTest::newRow("closed") << Sink::Closed;
    QTest::newRow("full disk") << Sink::FullDisk;
}

// Progress that no one reads is let go: the download goes on to its end, and
// the line on standard output says what was saved.
void TestDownloadCli::unwritableStderrLetsTheDownloadEnd()
{
    QFETCH(Sink, errors);
    constexpr qint64 Size = 20'000;
    CannedServer::Answer slow{videoHead("200 OK", Size)};
    slow.fillBytes = Size;
    slow.trickleBytes = 2000; // a second: a run that had died of SIGPIPE leaves its part file
    slow.trickleMs = 100;
    m_canned.on("/slow.mp4", slow);
    m_out = m_dir.filePath(u"out-stderr-"_s + QString::fromLatin1(QTest::currentDataTag()));
    QProcess process;
    sendInChild(process, STDERR_FILENO, errors);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                  {u"--download"_s, m_out, u"--page"_s, writePage(m_canned.url("/slow.mp4"))});
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60'000);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const ExtractRun run = ExtractRun::of(process);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 1);
    const QString path = QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4"_s);
    QCOMPARE(run.lines[0][u"download"_s].toObject()[u"bytes"_s].toInteger(), Size);
    QCOMPARE(QDir(m_out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(QFileInfo(path).size(), Size);
}

void TestDownloadCli::continueCarriesOnAnInterruptedRun_data()
{
    QTest::addColumn<bool>("changed"); // the server has another file by the second run
    QTest::newRow("same file: the rest") << false;
    QTest::newRow("changed file: starts over") << true;
}

// With --continue the part file and its record outlive Ctrl+C, and the next
// run asks only for the rest, of the same version; a server whose file
// changed sends the new one whole, and only that is saved.
void TestDownloadCli::continueCarriesOnAnInterruptedRun()
{
    QFETCH(bool, changed);
    m_out = m_dir.filePath(u"out-continued-"_s + QString::fromLatin1(QTest::currentDataTag()));
    QByteArray file(100'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i * 13 + 7);
    const QByteArray tag = "ETag: \"c1\"\r\n";
    m_canned.on("/cont.mp4", {videoHead("200 OK", file.size(), tag) + file.left(4096), 0, false, true});
    const QString page = writePage(m_canned.url("/cont.mp4"));
    QProcess process;
    endsWithThisTest(process);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), {u"--continue"_s, u"--download"_s, m_out, u"--page"_s, page});
    const QString part = QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4.part"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() == 4096, 30'000);
    ::kill(pid_t(process.processId()), SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30'000);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // by the signal, once the part is kept
    QCOMPARE(process.exitCode(), SIGINT);
    QCOMPARE(QFileInfo(part).size(), 4096);
    if (::getxattr(QFile::encodeName(part).constData(), "user.pellucor.part", nullptr, 0) <= 0)
        QSKIP("the temporary folder keeps no extended attributes: nothing is carried on there");

    // The whole file asked again would come as other bytes, and show.
    const QByteArray other(file.size(), 'x');
    const QByteArray otherTag = "ETag: \"c2\"\r\n";
    m_canned.on("/cont.mp4", {videoHead("200 OK", file.size(), otherTag) + other});
    const QByteArray rest = "Content-Range: bytes 4096-99999/100000\r\n";
    // A server honours If-Range: the new file whole, when it changed.
    m_canned.onRange("/cont.mp4",
                     {changed ? videoHead("200 OK", file.size(), otherTag) + other
                              : videoHead("206 Partial Content", file.size() - 4096, tag + rest) + file.mid(4096)});
    const int before = m_canned.requestCount("/cont.mp4");
    const ExtractRun next = runExtract({u"--continue"_s, u"--download"_s, m_out, u"--page"_s, page});
    QVERIFY2(next.exitCode == 0, next.err.constData());
    QCOMPARE(m_canned.requestCount("/cont.mp4"), before + 1);
    const QByteArray asked = m_canned.lastRequest();
    QVERIFY2(asked.contains("\r\nRange: bytes=4096-") && (asked + "\r\n").contains("\r\nIf-Range: \"c1\"\r\n"),
             asked.constData());
    const QString saved = QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4"_s);
    QVERIFY(readFile(saved) == (changed ? other : file));
    QVERIFY(!QFile::exists(part));
    QCOMPARE(::getxattr(QFile::encodeName(saved).constData(), "user.pellucor.part", nullptr, 0), -1);
}

// Waiting for the next address is no time to ignore Ctrl+C.
void TestDownloadCli::interruptedWhileReadingAddresses()
{
    QProcess process;
    endsWithThisTest(process);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), {u"--download"_s, m_dir.filePath(u"out-stdin"_s), u"-"_s});
    QVERIFY(process.waitForStarted());
    // Its answer to a first line shows that it is reading the next one.
    process.write("not an address\n");
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 30'000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(10'000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGINT);
}

void TestDownloadCli::partOfAKilledRunIsTakenOver_data()
{
    QTest::addColumn<bool>("killed"); // else it is still downloading
    QTest::addColumn<QString>("saved");
    QTest::newRow("killed outright") << true << u"2013-06-01_作者_描述.mp4"_s;
    QTest::newRow("still running") << false << u"2013-06-01_作者_描述 (1).mp4"_s;
}

// A run killed outright (SIGKILL, the OOM killer, a power cut) leaves its
// part file; the next run takes it over rather than numbering its own name.
// A part file a running copy is writing stays its own.
void TestDownloadCli::partOfAKilledRunIsTakenOver()
{
    QFETCH(bool, killed);
    QFETCH(QString, saved);
    m_out = m_dir.filePath(u"out-killed-"_s + QString::fromLatin1(QTest::currentDataTag()));
    m_canned.on("/stall.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    QProcess first;
    endsWithThisTest(first);
    first.start(QStringLiteral(PELLUCOR_EXTRACT_EXE),
                {u"--download"_s, m_out, u"--page"_s, writePage(m_canned.url("/stall.mp4"))});
    const QString part = QDir(m_out).filePath(u"2013-06-01_作者_描述.mp4.part"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() == 4096, 30'000);
    if (killed) {
        first.kill();
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 30'000);
        QVERIFY(QFileInfo::exists(part));
    }

    const ExtractRun next = runExtract({u"--download"_s,
                                        m_out,
                                        u"--no-overwrite"_s,
                                        u"--page"_s,
                                        writePage(m_site.url(u"/video/1.mp4"_s), u"page-next.html"_s)});
    QVERIFY2(next.exitCode == 0, next.err.constData());
    QCOMPARE(next.lines.value(0)[u"download"_s].toObject()[u"path"_s].toString(), QDir(m_out).filePath(saved));
    QCOMPARE(QFileInfo::exists(part), !killed);
    if (!killed) {
        QCOMPARE(QFileInfo(part).size(), 4096);
        first.kill();
        QVERIFY(first.waitForFinished(30'000));
    }
}

QTEST_GUILESS_MAIN(TestDownloadCli)
#include "tst_downloadcli.moc"
