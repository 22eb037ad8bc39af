#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/SamplePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

// Both programs as a script meets them: their standard streams closed, full or
// gone, short options, and pages from pipes.
class TestUnixTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writeErrors_data();
    void writeErrors();
    void closedStandardInput_data();
    void closedStandardInput();
    void pageFromAPipe_data();
    void pageFromAPipe();
    void shortOptions();

private:
    QString writePage(const QByteArray& bytes);
    ExtractRun run(const QString& program, const QStringList& args, const QByteArray& input = {});

    QTemporaryDir m_dir;
    QString m_page; // names a video of its own
};

void TestUnixTool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_page
        = writePage(SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, u"/a.jpg"_s, u"/p.jpg"_s, u"/v.mp4"_s}.bytes());
}

QString TestUnixTool::writePage(const QByteArray& bytes)
{
    static int pages = 0;
    QFile file(m_dir.filePath(u"page%1.html"_s.arg(++pages)));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// Run as runExtract() does, with what the test set up on the process first.
ExtractRun runPrepared(QProcess& process, const QString& program, const QStringList& args, const QByteArray& input)
{
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!finished.wait(60'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return ExtractRun::of(process);
}

ExtractRun TestUnixTool::run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    endsWithThisTest(process);
    return runPrepared(process, program, args, input);
}

void TestUnixTool::writeErrors_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Sink>("output");
    QTest::addColumn<int>("error");
    const QString extract = QStringLiteral(PELLUCOR_EXTRACT_EXE);
    const QString window = QStringLiteral(PELLUCOR_EXE);
    const QStringList page{u"--page"_s, m_page};
    QTest::newRow("extract --help, full disk") << extract << QStringList{u"--help"_s} << Sink::FullDisk << ENOSPC;
    QTest::newRow("extract --version, closed") << extract << QStringList{u"--version"_s} << Sink::Closed << EBADF;
    QTest::newRow("extract -h, reader gone") << extract << QStringList{u"-h"_s} << Sink::ReaderGone << EPIPE;
    QTest::newRow("extract lines, full disk") << extract << page + page << Sink::FullDisk << ENOSPC;
    QTest::newRow("extract lines, closed") << extract << page << Sink::Closed << EBADF;
    QTest::newRow("extract lines, reader gone") << extract << page + page << Sink::ReaderGone << EPIPE;
    QTest::newRow("window --help, full disk") << window << QStringList{u"--help"_s} << Sink::FullDisk << ENOSPC;
    QTest::newRow("window --version, closed") << window << QStringList{u"--version"_s} << Sink::Closed << EBADF;
    QTest::newRow("window --help, reader gone") << window << QStringList{u"--help"_s} << Sink::ReaderGone << EPIPE;
}

// Output that cannot be written is a failure said on stderr, as the core
// utilities say it, never a quiet success or a death by SIGPIPE.
void TestUnixTool::writeErrors()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(Sink, output);
    QFETCH(int, error);
    QProcess process;
    sendInChild(process, STDOUT_FILENO, output);
    const ExtractRun ran = runPrepared(process, program, args, {});
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ran.exitCode, 1);
    const QByteArray said = QFileInfo(program).fileName().toUtf8() + ": write error: " + std::strerror(error) + '\n';
    QCOMPARE(ran.err, said); // said once: the run stops at the first line lost
}

void TestUnixTool::closedStandardInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("addresses from it") << QStringList{u"-"_s} << 0 << 0;
    QTest::newRow("addresses from it, then a page") << QStringList{u"-"_s, u"--page"_s, m_page} << 1 << 0;
}

// A closed standard input is an empty one, not a descriptor that the next file
// opened (Qt's own, at start) takes over and that is read for ever.
void TestUnixTool::closedStandardInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, lines);
    QFETCH(int, exitCode);
    QProcess process;
    sendInChild(process, STDIN_FILENO, Sink::Closed);
    const ExtractRun ran = runPrepared(process, QStringLiteral(PELLUCOR_EXTRACT_EXE), args, {});
    QVERIFY2(ran.exitCode == exitCode, ran.err.constData()); // -1: it did not end within a minute
    QCOMPARE(ran.lines.size(), lines);
    QVERIFY2(ran.err.isEmpty(), ran.err.constData());
}

void TestUnixTool::pageFromAPipe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");
    const QByteArray page = SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, {}, u"/p.jpg"_s, u"/v.mp4"_s}.bytes();
    const qint64 cap = 32 * 1024 * 1024;
    // /dev/stdin is what a shell's <(…) gives: a path that is a pipe.
    QTest::newRow("-") << u"-"_s << page << 0 << u"视频提取完毕.."_s;
    QTest::newRow("a path that is a pipe") << u"/dev/stdin"_s << page << 0 << u"视频提取完毕.."_s;
    QTest::newRow("as much as a fetch takes")
        << u"/dev/stdin"_s << page + QByteArray(cap - page.size(), ' ') << 0 << u"视频提取完毕.."_s;
    QTest::newRow("a byte more than a fetch takes")
        << u"-"_s << page + QByteArray(cap + 1 - page.size(), ' ') << 1 << u"视频提取失败: 页面过大"_s;
    QTest::newRow("an endless device") << u"/dev/zero"_s << QByteArray() << 1 << u"视频提取失败: 页面过大"_s;
}

// A page from a pipe is read as a file is, up to the same cap.
void TestUnixTool::pageFromAPipe()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    const ExtractRun ran = run(QStringLiteral(PELLUCOR_EXTRACT_EXE), {u"-p"_s, file}, input);
    QVERIFY2(ran.exitCode == exitCode, ran.err.constData());
    QCOMPARE(ran.lines.size(), 1);
    QCOMPARE(ran.lines[0][u"source"_s].toString(), file);
    QCOMPARE(ran.lines[0][u"status_line"_s].toString(), status);
    if (exitCode == 0)
        QCOMPARE(ran.lines[0][u"date"_s].toString(), u"2013-06-01"_s);
}

// Short options mean their long ones: grouped, with a value attached or apart.
void TestUnixTool::shortOptions()
{
    const QString folder = m_dir.filePath(u"short"_s);
    const QList<QStringList> spellings{
        {u"--record"_s, u"--quiet"_s, u"--no-overwrite"_s, u"--download"_s, folder, u"--output"_s, u"{id}.{ext}"_s},
        {u"-r"_s, u"-q"_s, u"-n"_s, u"-d"_s, folder, u"-o"_s, u"{id}.{ext}"_s},
        {u"-rqnd"_s, folder, u"-o{id}.{ext}"_s},
    };
    QList<QByteArray> outputs;
    for (const QStringList& options : spellings) {
        // The page's video is no web address: nothing is downloaded, nothing is said.
        const ExtractRun ran = run(QStringLiteral(PELLUCOR_EXTRACT_EXE), options + QStringList{u"-p"_s, m_page});
        QVERIFY2(ran.exitCode == 1, ran.err.constData());
        QCOMPARE(ran.lines.size(), 1);
        QVERIFY(ran.lines[0].contains(u"record"_s));
        QVERIFY(ran.lines[0].contains(u"download_error"_s));
        outputs.append(ran.rawLines.value(0));
    }
    QCOMPARE(outputs.value(1), outputs.value(0));
    QCOMPARE(outputs.value(2), outputs.value(0));
}

QTEST_GUILESS_MAIN(TestUnixTool)
#include "tst_unixtool.moc"
