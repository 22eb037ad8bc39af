// The program itself, started as a user starts it: what it prints before its
// window is up.

#include "support/CannedServer.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void runtimeFolderWithoutASession_data();
    void runtimeFolderWithoutASession();
    void argumentsAreUsageErrors_data();
    void argumentsAreUsageErrors();
};

void TestProgram::runtimeFolderWithoutASession_data()
{
    QTest::addColumn<bool>("sessionFolder"); // XDG_RUNTIME_DIR is set, as in a login session
    QTest::addColumn<int>("before"); // the mode of the private folder before the start; 0: none yet
    QTest::newRow("a root shell: the folder is made") << false << 0;
    QTest::newRow("a folder left open to others is closed") << false << 0755;
    QTest::newRow("a folder of the last run") << false << 0700;
    QTest::newRow("a login session's folder is used as it is") << true << 0;
}

// Without a login session (a root shell, ssh, a container) XDG_RUNTIME_DIR is
// unset, and Qt warns about it on the terminal unless the program makes the
// private folder it would fall back to itself.
void TestProgram::runtimeFolderWithoutASession()
{
    QFETCH(bool, sessionFolder);
    QFETCH(int, before);
    QTemporaryDir tmp;
    QTemporaryDir session;
    const passwd* user = ::getpwuid(::getuid());
    QVERIFY(user);
    const QString folder = tmp.filePath(u"runtime-"_s + QString::fromLocal8Bit(user->pw_name));
    if (before) {
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(before)), 0);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, tmp.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.remove(u"QT_LOGGING_RULES"_s);
    if (sessionFolder)
        environment.insert(u"XDG_RUNTIME_DIR"_s, session.path());
    else
        environment.remove(u"XDG_RUNTIME_DIR"_s);
    // Start-up ends with the check of the vendor's version file: its request
    // reaches a stand-in here, as the proxy every http request goes through.
    CannedServer proxy;
    environment.insert(u"http_proxy"_s, proxy.url("/"));
    environment.remove(u"no_proxy"_s);
    environment.remove(u"NO_PROXY"_s);
    QProcess program;
    endsWithThisTest(program);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PELLUCOR_EXE), {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.requests().isEmpty(), 60000);
    QVERIFY2(proxy.requests().constFirst().contains("/quorbenjc/dmvt/jc.txt"), proxy.requests().constFirst());
    program.kill();
    program.waitForFinished();

    const QByteArray err = program.readAllStandardError();
    QVERIFY2(!err.contains("XDG_RUNTIME_DIR") && !err.contains("runtime directory"), err.constData());
    if (sessionFolder) {
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    struct stat made = {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &made), 0);
    QVERIFY(S_ISDIR(made.st_mode));
    QCOMPARE(made.st_uid, ::getuid());
    QCOMPARE(int(made.st_mode & 0777), 0700);
}

void TestProgram::argumentsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("long option") << QStringList{u"--bogus"_s} << "pellucor: unknown option '--bogus'"_ba;
    QTest::newRow("short option") << QStringList{u"-q"_s} << "pellucor: unknown option '-q'"_ba;
    QTest::newRow("Qt's own option") << QStringList{u"-platform"_s, u"offscreen"_s}
                                     << "pellucor: unknown option '-platform'"_ba;
    QTest::newRow("an address") << QStringList{u"http://example.com/i/photo/1"_s}
                                << "pellucor: unexpected argument 'http://example.com/i/photo/1'"_ba;
}

// A mistyped option ends the program before any window opens.
void TestProgram::argumentsAreUsageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, said);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    endsWithThisTest(program);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PELLUCOR_EXE), args);
    QVERIFY(program.waitForFinished(10'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 64);
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(err.startsWith(said + '\n'), err.constData());
    QVERIFY(err.contains("usage: pellucor"));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
