// pellucor-extract against pages and servers that misbehave.

#include "FaultSupport.h"
#include "support/CannedServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Registers Answer with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(CannedServer::Answer)

namespace {

// exitCode stays -1 when the process timed out or crashed; lines holds one JSON object for each
// non-empty line of its output.
struct Run
{
    int exitCode = -1;
    QList<QJsonObject> lines;
};

// The page address prefix is compiled in, and the address rule only asks that
// the text contain it: carried in the query, it lets an address on the loopback
// server through.
QString addressOn(const CannedServer& server, const QByteArray& path)
{
    return server.url(path) + u"?from=http://"_s + QStringLiteral(PELLUCOR_TEST_SITE_HOST) + u"/i/photo/1"_s;
}

} // namespace

class TestExtractFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void faults_data();
    void faults();

private:
    Run extract(const QStringList& args);
    QString writePage(const QString& name, const QByteArray& bytes);

    CannedServer m_server;
    QTemporaryDir m_dir;
};

Run TestExtractFaults::extract(const QStringList& args)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), args);
    // Waits in an event loop, so that the canned server can answer meanwhile.
    if (!finished.wait(60'000)) {
        process.kill();
        process.waitForFinished();
        // After a timeout the run is empty, so the exit-code comparison fails the row.
        return {};
    }
    Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, {}};
    // A line that is not a JSON object parses to an empty object, which then fails the field
    // checks.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines.append(QJsonDocument::fromJson(line).object());
    }
    return run;
}

QString TestExtractFaults::writePage(const QString& name, const QByteArray& bytes)
{
    QFile file(m_dir.filePath(name));
    // An empty path on failure makes the binary file row fail instead of stopping here.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    // The QFile closes when it goes out of scope, so the bytes are on disk before the command
    // reads them.
    return file.fileName();
}

void TestExtractFaults::initTestCase()
{
    // faults_data writes noise.bin into this directory.
    QVERIFY(m_dir.isValid());
}

void TestExtractFaults::faults_data()
{
    using Answer = CannedServer::Answer;
    QTest::addColumn<Answer>("answer"); // served at /fault
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QString>("error"); // a word of the error, if any
    QTest::addColumn<QString>("status"); // the window's status line

    const QString address = addressOn(m_server, "/fault");
    const QByteArray page
        = faults::videoPageText(u"山城小李"_s, u"火锅真好吃"_s, u"2013-06-01"_s, u"/a.png"_s, u"/p.png"_s, u"/v.mp4"_s)
              .toUtf8();
    // These are 64 KiB of random bytes from a fixed seed, so every run serves the same noise.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20130601);
    for (char& c : noise)
        c = char(random.bounded(256));
    // A NUL at byte 100 makes sure the body holds a zero byte.
    noise[100] = '\0';

    Answer cut{CannedServer::response(200, page)};
    // The connection resets halfway through the body, so nothing is fetched and the status reports
    // an incomplete page.
    cut.resetAfter = page.size() / 2;
    QTest::newRow("reset mid-body") << cut << QStringList{address} << 1 << false << u""_s
                                    << u"视频提取失败: 页面不完整"_s;
    QTest::newRow("redirect loop") << Answer{CannedServer::redirect("/fault")} << QStringList{address} << 1 << false
                                   << u""_s << u"视频提取失败: 页面跳转无效"_s;
    const qint64 hundredMiB = 100 * 1024 * 1024;
    Answer huge{CannedServer::head(200, hundredMiB)};
    // The header announces 100 MiB and fillBytes sends that many bytes, so the size limit is
    // reached; the error must contain "larger".
    huge.fillBytes = hundredMiB;
    QTest::newRow("100 MB page") << huge << QStringList{address} << 1 << false << u"larger"_s
                                 << u"视频提取失败: 页面过大"_s;
    // This is the same body with no length announced, so the limit must be found while reading.
    Answer hugeNoLength{CannedServer::head(200, -1)};
    hugeNoLength.fillBytes = hundredMiB;
    QTest::newRow("100 MB page without length")
        << hugeNoLength << QStringList{address} << 1 << false << u"larger"_s << u"视频提取失败: 页面过大"_s;
    QTest::newRow("binary page") << Answer{CannedServer::response(200, noise, "application/octet-stream")}
                                 << QStringList{address} << 0 << true << QString() << u"视频提取完毕.."_s;
    // The page is read from a file with --page, so the server's answer is never asked for.
    QTest::newRow("binary page file") << Answer{} << QStringList{u"--page"_s, writePage(u"noise.bin"_s, noise)} << 0
                                      << true << QString() << u"视频提取完毕.."_s;
}

void TestExtractFaults::faults()
{
    QFETCH(CannedServer::Answer, answer);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, fetched);
    QFETCH(QString, error);
    QFETCH(QString, status);

    // Each row replaces the answer at /fault on the one server that the whole test shares.
    m_server.on("/fault", answer);
    const Run run = extract(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lines.size(), 1);
    const QJsonObject line = run.lines[0];
    QCOMPARE(line[u"fetched"_s].toBool(), fetched);
    // The error key is present exactly when the page was not fetched.
    QCOMPARE(line.contains(u"error"_s), !fetched);
    if (!fetched)
        QVERIFY(!line[u"error"_s].toString().isEmpty());
    // An empty expected word matches any text, so rows without an error pass this check.
    QVERIFY2(line[u"error"_s].toString().contains(error), qPrintable(line[u"error"_s].toString()));
    QCOMPARE(line[u"status"_s].toString(), status);
}

QTEST_GUILESS_MAIN(TestExtractFaults)
#include "tst_extractfaults.moc"
