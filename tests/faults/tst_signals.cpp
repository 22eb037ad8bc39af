// A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C (SIGINT) while the window
// downloads a video ends the program as leaving it does: the download ends,
// its part file goes, and the exit status says which signal it was.
//
// The window runs in a child process: this test's own executable, started
// with PELLUCOR_SIGNAL_CHILD naming the video to download, or with
// PELLUCOR_DIALOG_CHILD to hold the save dialog open.

#include "downloads/DownloadService.h"
#include "process/Interruptions.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace pellucor;

namespace {

constexpr int Patience = 30'000;
const char ChildVariable[] = "PELLUCOR_SIGNAL_CHILD";
const char FolderVariable[] = "PELLUCOR_SIGNAL_FOLDER";
const char DialogVariable[] = "PELLUCOR_DIALOG_CHILD";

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

// The child: a window on an account without a download folder, whose save
// dialog, asked to save a video, stays open; it says "dialog open" and the
// folder the dialog was offered.
int runDialogChild()
{
    WindowFixture f;
    f.services.downloads = nullptr; // the program's own download windows
    Interruptions interruptions(u"pellucor"_s, [&f] { return f.downloadService.endAll(); });
    f.saveDialog.whileAsked = [](const QString& proposedPath) {
        std::printf("dialog open in %s\n", QFile::encodeName(QFileInfo(proposedPath).absolutePath()).constData());
        std::fflush(stdout);
        QEventLoop().exec(); // as a dialog waits for its user: until the signal
    };
    f.extractVideo(u"http://127.0.0.1:9/v.mp4"_s);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    return 1; // the dialog never closes
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalDuringADownload_data();
    void signalDuringADownload();
    void signalWhileTheSaveDialogIsOpen_data();
    void signalWhileTheSaveDialogIsOpen();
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
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // by the signal, as the shell should see it
    QCOMPARE(child.exitCode(), signal);
    QVERIFY2(child.readAllStandardError().contains("stopped by SIG"), "the child said nothing of the signal");
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestSignals::signalWhileTheSaveDialogIsOpen_data()
{
    QTest::addColumn<QList<int>>("sent"); // in this order
    QTest::addColumn<bool>("hangUpIgnored"); // when the program started, as nohup does
    QTest::addColumn<int>("endedBy");
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << false << SIGTERM;
    QTest::newRow("SIGHUP ignored from the start, then SIGTERM") << QList<int>{SIGHUP, SIGTERM} << true << SIGTERM;
}

// The download folder a new account lacks is made for the dialog and taken
// away when the dialog is left without saving into it; a signal that ends the
// program meanwhile takes it away too.
void TestSignals::signalWhileTheSaveDialogIsOpen()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, hangUpIgnored);
    QFETCH(int, endedBy);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // What the child makes for itself goes where this test removes it (see above).
    QTemporaryDir childTemp;
    QVERIFY(childTemp.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(DialogVariable), u"1"_s);
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"TMPDIR"_s, childTemp.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
    child.setProcessEnvironment(environment);
    // Whatever the test's own caller ignores.
    endsWithThisTest(child, [hangUpIgnored] { ::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL); });
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    auto ended = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished();
    });
    const QString downloadFolder = home.filePath(u"Downloads"_s);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("dialog open")
                                 || child.state() == QProcess::NotRunning,
                             Patience);
    QVERIFY2(said.contains("dialog open in " + QFile::encodeName(downloadFolder)),
             (said + child.readAllStandardError()).constData());
    QVERIFY(QFileInfo(downloadFolder).isDir());

    // What nohup ignores stays ignored: a SIGHUP would be lost, not noted.
    QCOMPARE(ignoresSignal(child.processId(), SIGHUP), hangUpIgnored);
    for (const int signal : sent)
        ::kill(pid_t(child.processId()), signal);
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, Patience);
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), endedBy);
    QVERIFY(!QFileInfo::exists(downloadFolder));
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runWindowChild();
    if (qEnvironmentVariableIsSet(DialogVariable))
        return runDialogChild();
    TestSignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signals.moc"
