// A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C (SIGINT) while the window
// downloads a video ends the program as leaving it does: the download ends,
// its part file goes, and the exit status says which signal it was.
//
// The window runs in a child process: this test's own executable, started
// with PELLUCOR_SIGNAL_CHILD naming the video to download.

#include "downloads/DownloadService.h"
#include "files/Interruptions.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace pellucor;

namespace {

constexpr int Patience = 30'000;
const char ChildVariable[] = "PELLUCOR_SIGNAL_CHILD";
const char FolderVariable[] = "PELLUCOR_SIGNAL_FOLDER";

// The child: a window that extracts a page naming the video, saves the video
// into the folder and says "downloading" once its part file is there.
int runWindowChild()
{
    WindowFixture f;
    f.services.downloads = nullptr; // the program's own download windows
    Interruptions interruptions(u"pellucor"_s, [&f] { return f.downloadService.endAll(); });
    const QDir folder(qEnvironmentVariable(FolderVariable));
    f.saveDialog.answer = folder.filePath(u"video.mp4"_s);
    f.extractVideo(qEnvironmentVariable(ChildVariable));
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!folder.entryList({u"*.part"_s}, QDir::Files).isEmpty()) {
            poll.stop();
            std::puts("downloading");
            std::fflush(stdout);
        }
    });
    poll.start(10);
    return QCoreApplication::exec();
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalDuringADownload_data();
    void signalDuringADownload();
};

void TestSignals::signalDuringADownload_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSignals::signalDuringADownload()
{
    QFETCH(int, signal);
    // A video that takes minutes to come.
    CannedServer server;
    CannedServer::Answer slow{videoHead("200 OK", 1'000'000, "ETag: \"s\"\r\n")};
    slow.fillBytes = 1'000'000;
    slow.trickleBytes = 1000;
    slow.trickleMs = 100;
    server.on("/slow.mp4", slow);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The child ends by the signal without unwinding, so what it makes for
    // itself (its window's program folder) is made here, where this test
    // removes it.
    QTemporaryDir childTemp;
    QVERIFY(childTemp.isValid());

    QProcess child;
    endsWithThisTest(child);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), server.url("/slow.mp4"));
    environment.insert(QString::fromLatin1(FolderVariable), folder.path());
    environment.insert(u"TMPDIR"_s, childTemp.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("downloading")
                                 || child.state() == QProcess::NotRunning,
                             Patience);
    QVERIFY2(child.state() == QProcess::Running, (said + child.readAllStandardError()).constData());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);

    ::kill(pid_t(child.processId()), signal);
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, Patience);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + signal);
    QVERIFY2(child.readAllStandardError().contains("stopped by SIG"), "the child said nothing of the signal");
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runWindowChild();
    TestSignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signals.moc"
