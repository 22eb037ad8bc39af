/*
 * Tests the download feature from the address a user asks for to the file on disk: refusing
 * non-web addresses, proposing a name and folder, remembering the last folder, running jobs into
 * chosen files, failing and retrying, removing part files, the failure wording, how progress
 * windows show outside text, and where those windows sit. Most tests drive a Downloads object
 * rebuilt in init() over a shared DownloadService and Transport, with message-box and save-dialog
 * doubles that record what was shown or asked. Tests that go through the main window's button use
 * WindowFixture instead. The site server starts once per run, the canned server's replies are set
 * per test, and cleanup() deletes every progress window before the next test.
 */
#include "downloads/DownloadJob.h"
#include "downloads/DownloadService.h"
#include "downloadwindows/DownloadWindow.h"
#include "downloadwindows/Downloads.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/RangeServer.h"
#include "words/FailureText.h"

#include "site/SiteServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "support/TestFiles.h"
#include "support/WindowFixture.h"

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;
using State = DownloadJob::State;

namespace {

// Timeout in milliseconds for every QTRY wait. It is a cap, not a pause: each wait returns as soon
// as its condition holds, so a passing test rarely spends it.
constexpr int Patience = 30'000;

} // namespace

// Registers DownloadError with the meta-type system so QTest can carry it as a data column in
// failuresReadInTheWindowsWords_data.
Q_DECLARE_METATYPE(DownloadError)

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each test function and before each of its data rows, so every row starts with an
    // empty temporary folder, a fresh home and a new Downloads.
    void init();
    // Runs after each test or row. Deleting the windows also lets their jobs go, as
    // windowGoneUnclosedLetsItsJobGo shows, so no transfer carries into the next test.
    void cleanup()
    {
        qDeleteAll(m_downloads->windows());
        m_homeIn.reset();
    }
    void refusesAddressesOtherThanWeb_data();
    void refusesAddressesOtherThanWeb();
    void proposesTheVideoNameInTheDownloadFolder();
    void startsInTheDownloadFolder_data();
    void startsInTheDownloadFolder();
    void remembersTheFolderLastSavedInto_data();
    void remembersTheFolderLastSavedInto();
    void downloadsIntoTheChosenFile();
    void replacesTheFileTheUserAgreedToReplace();
    void retryOnlyAfterAFailure();
    void failureShowsTheReasonAndRetryResumes();
    void droppedConnectionShowsItsRetry();
    void closingAfterFailureDropsThePart();
    void windowGoneUnclosedLetsItsJobGo();
    void failuresReadInTheWindowsWords_data();
    void failuresReadInTheWindowsWords();
    void downloadsRunSideBySide();
    void endingTheProgramRemovesThePartFiles_data();
    void endingTheProgramRemovesThePartFiles();
    void outsideTextIsNeverMarkup();
    void longAddressIsCutBeforeItIsShown();
    void serverTextKeepsTheWindowItsSize();
    void boxesShowPlainText();
    void progressWindowStaysAboveTheMainWindow_data();
    void progressWindowStaysAboveTheMainWindow();
    void progressWindowsCoverNoControl();

private:
    // Sets what the dialog double answers, asks for the download, and returns the window it
    // opened, or nullptr when no window was added.
    DownloadWindow* startDownload(const QString& address, const QString& path);

    // Port 0 lets the system pick a free port. url() gives the full address to request.
    SiteServer m_site{{u"V1.0"_s, u"127.0.0.1"_s, 0}};
    CannedServer m_canned;
    Transport m_transport;
    // Takes the transport declared just above, so m_transport must stay declared before m_service
    // for it to be built first.
    DownloadService m_service{m_transport};
    QByteArray m_video;
    QWidget m_mainWindow;
    std::unique_ptr<Downloads> m_downloads;
    // A fresh folder per test. Tests compare its listing with an empty or one-name list to prove
    // no part file or stray copy was left behind.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The user's home, with the one setting the program keeps.
    std::unique_ptr<QTemporaryDir> m_home;
    // Built in init() over m_home and dropped in cleanup(), so each test sees its own home.
    std::unique_ptr<HomeIn> m_homeIn;
    MessageBoxesDouble m_boxes;
    SaveDialogDouble m_dialog; // the proposed paths it opens with, what the user picks
    // An alias of the dialog double's answer, so assigning it sets the path the next save dialog
    // returns. An empty string stands for a cancelled dialog, as
    // proposesTheVideoNameInTheDownloadFolder uses it. It is declared after m_dialog, which it
    // binds to.
    QString& m_answer = m_dialog.answer;
};

// Runs once for the whole run. The organization and application names are set before anything asks
// QStandardPaths or settings for a location.
void TestDownloads::initTestCase()
{
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Pellucor"_s);
    QString error;
    // A failure here ends the whole run, since no test can reach the site without the server.
    QVERIFY2(m_site.start(&error), qPrintable(error));
    // The bytes the site serves for /video/1.mp4. Finished downloads are compared against them
    // byte for byte.
    m_video = readFile(QDir(defaultSiteMediaDir()).filePath(u"video1.mp4"_s));
    QVERIFY(!m_video.isEmpty());
}

// Order matters here. The temporary folder exists before m_answer points into it, and the home is
// replaced before Downloads is built. This lets the download folder resolve inside the fresh home,
// which remembersTheFolderLastSavedInto checks.
void TestDownloads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_home = std::make_unique<QTemporaryDir>();
    m_homeIn = std::make_unique<HomeIn>(m_home->path());
    m_boxes.shown.clear();
    m_dialog.asked.clear();
    // The default answer, used by tests that call download() directly without startDownload.
    m_answer = m_dir->filePath(u"saved.mp4"_s);
    m_downloads = std::make_unique<Downloads>(m_service, m_boxes, m_dialog, &m_mainWindow);
}

DownloadWindow* TestDownloads::startDownload(const QString& address, const QString& path)
{
    m_answer = path;
    // Example: with one window open before, an accepted download makes the count 2, which is
    // greater than 1, so the last window is returned. A refused one leaves it at 1, giving
    // nullptr, which downloadsRunSideBySide relies on.
    const qsizetype before = m_downloads->windows().size();
    m_downloads->download(address, {});
    return m_downloads->windows().size() > before ? m_downloads->windows().last() : nullptr;
}

void TestDownloads::refusesAddressesOtherThanWeb_data()
{
    // Each row is either not http or https, or is http with an empty host.
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << u"file:///etc/passwd"_s;
    QTest::newRow("relative local path") << u"/etc/passwd"_s;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/v.mp4"_s;
    QTest::newRow("script") << u"javascript:alert(1)"_s;
    QTest::newRow("no host") << u"http:///v.mp4"_s;
}

// A refused address must show exactly one box, never ask for a path, open no window and write
// nothing. The check is made before any save dialog appears.
void TestDownloads::refusesAddressesOtherThanWeb()
{
    QFETCH(QString, address);
    m_downloads->download(address, {});
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY2(m_boxes.shown.first().text.contains(u"无法下载"_s), qPrintable(m_boxes.shown.first().text));
    QVERIFY(m_dialog.asked.isEmpty());
    QVERIFY(m_downloads->windows().isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// An empty answer makes the dialog double act as cancelled, so no window opens and no box is
// shown.
void TestDownloads::proposesTheVideoNameInTheDownloadFolder()
{
    m_answer.clear(); // the user cancels the dialog
    m_downloads->download(m_site.url(u"/video/1.mp4?sign=1"_s), {u"2013-06-01"_s, u"作者"_s, u"描述: a/b"_s});

    QCOMPARE(m_dialog.asked.size(), 1);
    QCOMPARE(m_dialog.asked.first().parent, &m_mainWindow);
    const QFileInfo proposed(m_dialog.asked.first().proposedPath);
    // Worked example from the expectation: the parts "2013-06-01", "作者" and "描述: a/b" are joined
    // with underscores. The colon and slash of the last part are dropped, the space is kept, and
    // the extension comes from the URL path, with its query "?sign=1" ignored.
    QCOMPARE(proposed.fileName(), u"2013-06-01_作者_描述 ab.mp4"_s);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // When the platform gives no download location, the proposal falls back to the home folder.
    QCOMPARE(proposed.absolutePath(), QFileInfo(folder.isEmpty() ? QDir::homePath() : folder).absoluteFilePath());
    QVERIFY(m_downloads->windows().isEmpty());
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestDownloads::startsInTheDownloadFolder_data()
{
    // When true, a plain file is put where the download folder would be, so that folder cannot be
    // made.
    QTest::addColumn<bool>("blocked"); // a file where the folder would be
    QTest::newRow("a new account: proposed, not made") << false;
    QTest::newRow("no folder can be made: home") << true;
}

void TestDownloads::startsInTheDownloadFolder()
{
    QFETCH(bool, blocked);
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Points HOME and the XDG config folder at a temporary home so QStandardPaths resolves the
    // download folder inside it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    const QString downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (blocked) {
        QFile file(downloadFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString proposed = m_downloads->proposedPath(m_site.url(u"/video/1.mp4"_s), {});
    // Restores the environment before any check below, because a failing QCOMPARE returns at once
    // and would otherwise leave later tests in the temporary home.
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);

    QVERIFY(downloadFolder.startsWith(home.path()));
    // Worked cases: when not blocked, the folder is proposed even though it does not exist. When
    // blocked, the proposal falls back to the home folder.
    QCOMPARE(QFileInfo(proposed).absolutePath(), blocked ? home.path() : downloadFolder);
    // Asking for a proposed path never makes the folder. In the blocked row the path is still the
    // plain file.
    QVERIFY(!QFileInfo(downloadFolder).isDir());
}

void TestDownloads::remembersTheFolderLastSavedInto_data()
{
    // A row with no folder stands for a cancelled dialog. Otherwise the name is a folder under the
    // home where the video is saved.
    QTest::addColumn<QString>("saveInto"); // "", the download folder, or another folder
    QTest::addColumn<bool>("downloadFolderKept");
    QTest::newRow("cancelled: nothing made, nothing kept") << QString() << false;
    QTest::newRow("saved into the download folder: it stays") << u"Downloads"_s << true;
    QTest::newRow("saved elsewhere: proposed from then on") << u"videos"_s << false;
}

// Through the window's 下载视频, on an account that has no download folder yet.
void TestDownloads::remembersTheFolderLastSavedInto()
{
    QFETCH(QString, saveInto);
    QFETCH(bool, downloadFolderKept);
    const QTemporaryDir& home = *m_home;
    const QString downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Confirms the download folder resolves into the fresh home made in init(), so the test
    // changes nothing outside it.
    QCOMPARE(downloadFolder, home.filePath(u"Downloads"_s));
    // Made ahead of time because the dialog double simply returns a path and does not create its
    // folder.
    QVERIFY(QDir(home.path()).mkdir(u"videos"_s));

    WindowFixture f;
    f.site.on("/v.mp4", {videoHead("200 OK", 1000) + QByteArray(1000, 'v')});
    f.services.downloads = nullptr; // the program's own download windows
    f.saveDialog.answer = saveInto.isEmpty() ? QString() : home.filePath(saveInto + u"/v.mp4"_s);
    bool proposedFolderExists = false;
    // Called while the dialog is being asked, so it sees whether the proposed folder exists at
    // that moment, before any answer.
    f.saveDialog.whileAsked = [&](const QString& path) {
        proposedFolderExists = QFileInfo(path).dir().exists(); // a dialog opens in a folder that exists
    };
    f.extractVideo(f.site.url("/v.mp4"));
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(f.saveDialog.asked.size(), 1);
    QCOMPARE(QFileInfo(f.saveDialog.asked.first().proposedPath).absolutePath(), downloadFolder);
    QVERIFY(proposedFolderExists);
    // The folder made for the dialog stays only when the user saved into it. For a cancel or
    // another folder it is gone again afterwards.
    QCOMPARE(QFileInfo(downloadFolder).isDir(), downloadFolderKept);
    if (!saveInto.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(saveInto + u"/v.mp4"_s)), Patience);

    // The next run proposes the folder last saved into, while it is there.
    const QString next = Downloads(m_service, m_boxes, m_dialog, nullptr).proposedPath(f.site.url("/v.mp4"), {});
    QCOMPARE(QFileInfo(next).absolutePath(), saveInto.isEmpty() ? downloadFolder : home.filePath(saveInto));
    // Once the remembered folder has been removed, the proposal goes back to the download folder.
    if (saveInto == u"videos"_s) {
        QVERIFY(QDir(home.filePath(u"videos"_s)).removeRecursively());
        QCOMPARE(QFileInfo(Downloads(m_service, m_boxes, m_dialog, nullptr).proposedPath(f.site.url("/v.mp4"), {}))
                     .absolutePath(),
                 downloadFolder);
    }
}

void TestDownloads::downloadsIntoTheChosenFile()
{
    DownloadWindow* window = startDownload(m_site.url(u"/video/1.mp4"_s), m_dir->filePath(u"a.mp4"_s));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The progress window is a separate, non-modal top-level window owned by the main window, so
    // the main window stays usable while it runs.
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &m_mainWindow);

    // Waits only while the job runs. The exact end state is checked next, so a failure prints the
    // status text that explains it.
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() != State::Running, Patience);
    QVERIFY2(window->job()->state() == State::Finished, qPrintable(window->statusText()));
    QVERIFY(readFile(m_dir->filePath(u"a.mp4"_s)) == m_video);
    QCOMPARE(window->statusText(), u"下载完成"_s);
    // After a finish, open-folder is offered, retry is hidden, and the cancel button reads as a
    // close button.
    QVERIFY(window->openFolderButton()->isVisible());
    QVERIFY(!window->retryButton()->isVisible());
    QCOMPARE(window->cancelButton()->text(), u"关闭"_s);
}

// The save dialog asked whether to replace it, and the user said yes.
void TestDownloads::replacesTheFileTheUserAgreedToReplace()
{
    const QString chosen = m_dir->filePath(u"chosen.mp4"_s);
    QFile old(chosen);
    // A 12-byte file stands in the chosen place before the download. The write's return value is
    // checked against that length.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old file") == 12);
    old.close();

    DownloadWindow* window = startDownload(m_site.url(u"/video/1.mp4"_s), chosen);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() != State::Running, Patience);
    QVERIFY2(window->job()->state() == State::Finished, qPrintable(window->statusText()));
    QCOMPARE(window->job()->targetPath(), chosen);
    QVERIFY(readFile(chosen) == m_video);
    // Only the chosen name remains, so the old file was replaced in place and no part file or
    // renamed copy is left.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"chosen.mp4"_s});
}

// 重试 is there only for a failed transfer: not while one runs, nor once it
// was cancelled.
void TestDownloads::retryOnlyAfterAFailure()
{
    // Declares the full video length but sends only its first 10,000 bytes, so the connection ends
    // early and the job fails.
    m_canned.on("/v.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(10'000)});
    DownloadWindow* window = startDownload(m_canned.url("/v.mp4"), m_dir->filePath(u"v.mp4"_s));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Failed, Patience);
    QVERIFY(window->retryButton()->isVisible());

    m_canned.on("/v.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    QTest::mouseClick(window->retryButton(), Qt::LeftButton);
    // Clicking retry makes the job Running again at once, before any event-loop turn.
    QCOMPARE(window->job()->state(), State::Running);
    QTRY_COMPARE_WITH_TIMEOUT(window->job()->bytesReceived(), 4096, Patience);
    QVERIFY(!window->retryButton()->isVisible());
    QVERIFY(window->cancelButton()->isVisible() && window->cancelButton()->isEnabled());

    // cancel() changes the state at once. Retry stays hidden afterwards because the job was
    // cancelled, not failed.
    window->job()->cancel();
    QCOMPARE(window->job()->state(), State::Cancelled);
    QVERIFY(!window->retryButton()->isVisible());
    QVERIFY(window->cancelButton()->isVisible());

    // A QPointer becomes null when the window is deleted, which is how the wait below sees that
    // the window closed.
    QPointer<DownloadWindow> closing(window);
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!closing, Patience);
    // A cancelled job leaves neither its target nor its part file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The window says the job carries on by itself, and the file comes whole.
void TestDownloads::droppedConnectionShowsItsRetry()
{
    RangeServer server(m_video);
    server.drops = 1;
    // The connection drops once, halfway through the file.
    server.dropAfter = m_video.size() / 2;
    // Worked number: at a third of the size per second, the remaining half takes about 1.5 s. That
    // keeps the "downloading" status on screen long enough for the polling wait to see it.
    server.bytesPerSecond = m_video.size() / 3; // the resumed half comes over more than a second
    // A 2-second first pause keeps the retry status visible long enough to be observed. The scope
    // guard puts the default policy back even when a check returns early.
    m_service.setRetryPolicy({.attempts = 5, .firstPause = std::chrono::milliseconds(2000)});
    auto restore = qScopeGuard([this] { m_service.setRetryPolicy({}); });
    const QString target = m_dir->filePath(u"v.mp4"_s);
    DownloadWindow* window = startDownload(server.url(), target);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->statusText(), u"连接中断,第 1 次重试…"_s, Patience);
    QCOMPARE(window->job()->state(), State::Running);
    // While the job retries by itself it is still Running, so the user's retry button stays
    // hidden.
    QVERIFY(!window->retryButton()->isVisible());
    // Once bytes come again, it says so.
    QTRY_COMPARE_WITH_TIMEOUT(window->statusText(), u"正在下载…"_s, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() != State::Running, Patience);
    QVERIFY2(window->job()->state() == State::Finished, qPrintable(window->statusText()));
    QVERIFY(readFile(target) == m_video);
}

void TestDownloads::failureShowsTheReasonAndRetryResumes()
{
    // No automatic retries, so the first early disconnect fails the job and the user's retry is
    // what resumes it.
    m_service.setRetryPolicy({.attempts = 0}); // the user's retry, not the job's own
    auto restore = qScopeGuard([this] { m_service.setRetryPolicy({}); });
    m_canned.on("/v.mp4", {videoHead("200 OK", m_video.size(), "ETag: \"v\"\r\n") + m_video.left(10'000)});
    const QString target = m_dir->filePath(u"v.mp4"_s);
    DownloadWindow* window = startDownload(m_canned.url("/v.mp4"), target);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() != State::Running, Patience);
    QCOMPARE(window->job()->state(), State::Failed);
    QVERIFY2(window->statusText().contains(u"下载失败: 连接提前断开"_s), qPrintable(window->statusText()));
    QVERIFY(window->retryButton()->isVisible());
    QVERIFY(!window->openFolderButton()->isVisible());
    // A failed job does not create the target. Its bytes so far live only in the part file.
    QVERIFY(!QFile::exists(target));

    // Worked example: for a video of N bytes the header reads "bytes 10000-(N-1)/N", matching the
    // 10,000 bytes already received.
    const QByteArray range
        = "bytes 10000-" + QByteArray::number(m_video.size() - 1) + '/' + QByteArray::number(m_video.size()) + "\r\n";
    m_canned.on("/v.mp4",
                {videoHead("206 Partial Content", m_video.size() - 10'000, "ETag: \"v\"\r\nContent-Range: " + range)
                 + m_video.mid(10'000)});
    QTest::mouseClick(window->retryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Finished, Patience);
    // The retry asked only for the bytes from 10,000 on, and the file still came out whole, so the
    // part was resumed rather than restarted.
    QVERIFY(m_canned.lastRequest().contains("\r\nRange: bytes=10000-"));
    QVERIFY(readFile(target) == m_video);
    QVERIFY(!window->retryButton()->isVisible());
}

void TestDownloads::closingAfterFailureDropsThePart()
{
    m_canned.on("/cut.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(10'000)});
    DownloadWindow* window = startDownload(m_canned.url("/cut.mp4"), m_dir->filePath(u"cut.mp4"_s));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Failed, Patience);
    // The failed job keeps its part file, which is what lets a retry resume.
    QVERIFY(QFile::exists(window->job()->partPath()));

    // On a failed job this button closes the window, and closing drops the part.
    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_downloads->windows().isEmpty(), Patience);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A progress window that goes without being closed, as with its parent, lets
// its download go all the same, and hears nothing of it on its way out.
void TestDownloads::windowGoneUnclosedLetsItsJobGo()
{
    m_canned.on("/stall.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    const QString target = m_dir->filePath(u"gone.mp4"_s);
    DownloadWindow* window = startDownload(m_canned.url("/stall.mp4"), target);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->job()->bytesReceived(), 4096, Patience);
    QCOMPARE(m_service.jobs().size(), 1);

    // Deletes the window directly, as deleting its parent would. The service's job list empties at
    // once, with no event-loop turn, and the window leaves windows().
    delete window;
    QCOMPARE(m_service.jobs(), QList<DownloadJob*>{});
    QVERIFY(m_downloads->windows().isEmpty());
    // The stalled job's partial data is removed along with it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDownloads::failuresReadInTheWindowsWords_data()
{
    QTest::addColumn<DownloadError>("error");
    QTest::addColumn<QString>("shown"); // after "下载失败: "

    using Kind = DownloadError::Kind;
    // Builds a transport-level failure with its kind and the transport's own message.
    auto fetch = [](FetchError::Kind kind, const QString& detail) {
        DownloadError error{.kind = Kind::Fetch};
        error.fetch.kind = kind;
        error.fetch.detail = detail;
        return error;
    };
    // Builds a file-system failure. The name defaults to empty and is used only by the NoFreeName
    // row.
    auto file = [](FileError::Kind kind, const QString& path, const QString& detail, const QString& name = {}) {
        return DownloadError{.kind = Kind::File, .file = {.kind = kind, .path = path, .name = name, .detail = detail}};
    };
    QTest::newRow("no web address") << DownloadError{.kind = Kind::NotDownloadable}
                                    << u"不是 http 或 https 地址，无法下载"_s;
    QTest::newRow("no connection") << fetch(FetchError::Kind::NoConnection, u"Couldn't connect to server"_s)
                                   << u"无法连接服务器 (Couldn't connect to server)"_s;
    QTest::newRow("cut, as the transport says")
        << fetch(FetchError::Kind::Incomplete, u"transfer closed"_s) << u"连接提前断开 (transfer closed)"_s;
    QTest::newRow("redirected away") << fetch(FetchError::Kind::BadRedirect, u"file:"_s)
                                     << u"服务器转向了无法下载的地址 (file:)"_s;
    // Per the row name, a size-cap failure has no download-specific wording and reads as an
    // invalid server answer.
    QTest::newRow("a download has no size cap")
        << fetch(FetchError::Kind::TooLarge, u"big"_s) << u"服务器应答无效 (big)"_s;
    QTest::newRow("silent") << DownloadError{.kind = Kind::StalledSilent, .period = std::chrono::seconds(60)}
                            << u"传输停滞: 连续 60 秒没有收到数据"_s;
    // Worked number: 1024 bytes as the least amount expected in the period is shown as "1.0 KB".
    QTest::newRow("slow") << DownloadError{.kind = Kind::StalledSlow, .period = std::chrono::seconds(60), .least = 1024}
                          << u"传输停滞: 60 秒内收到的数据不到 1.0 KB"_s;
    QTest::newRow("status") << DownloadError{.kind = Kind::ServerAnswered, .status = 404} << u"服务器返回 404"_s;
    // The detail holds "%1" and must come out literally, so the wording is not built by
    // substituting placeholders into text that already contains the detail.
    QTest::newRow("status and reason") << DownloadError{.kind = Kind::ServerAnswered,
                                                        .status = 404,
                                                        .detail = u"Not %1 Found"_s}
                                       << u"服务器返回 404 (Not %1 Found)"_s;
    QTest::newRow("no content") << DownloadError{.kind = Kind::NoFileSent, .status = 204}
                                << u"服务器返回 204，没有发送文件"_s;
    QTest::newRow("a part of it") << DownloadError{.kind = Kind::OnlyPartOfTheFile} << u"服务器只返回了文件的一部分"_s;
    QTest::newRow("encoded") << DownloadError{.kind = Kind::EncodedFile, .detail = u"gzip, br"_s}
                             << u"服务器发送了编码过的内容 (gzip, br)，无法保存"_s;
    QTest::newRow("web page") << DownloadError{.kind = Kind::WebPageNotVideo} << u"服务器返回的是网页，不是视频"_s;
    QTest::newRow("nothing") << DownloadError{.kind = Kind::NothingSent} << u"服务器没有发送任何数据"_s;
    QTest::newRow("cut short of its length")
        << DownloadError{.kind = Kind::ConnectionCut, .received = 100, .total = 1000}
        << u"连接提前断开: 收到 100 / 1000 字节"_s;
    QTest::newRow("unusable name") << file(FileError::Kind::NameUnusable, u"/d/nnn"_s, u"File name too long"_s)
                                   << u"/d/nnn: File name too long"_s;
    QTest::newRow("part not made") << file(FileError::Kind::CannotCreatePart, u"/d/v.part"_s, u"Permission denied"_s)
                                   << u"无法创建临时文件 /d/v.part: Permission denied"_s;
    QTest::newRow("part names taken") << file(FileError::Kind::PartNamesTaken, u"/d/v.part"_s, {})
                                      << u"无法创建临时文件 /d/v.part: 名称都已被占用"_s;
    // A folder's name is never read as the place of the name after it.
    QTest::newRow("no free name") << file(FileError::Kind::NoFreeName, u"/d/%2"_s, {}, u"v.mp4"_s)
                                  << u"/d/%2 中没有可用的文件名: v.mp4"_s;
    QTest::newRow("part not emptied") << file(FileError::Kind::CannotEmptyPart, u"/d/v.part"_s, u"I/O error"_s)
                                      << u"无法清空临时文件 /d/v.part: I/O error"_s;
    QTest::newRow("part not carried on") << file(FileError::Kind::CannotAppendPart, u"/d/v.part"_s, u"I/O error"_s)
                                         << u"无法续写临时文件 /d/v.part: I/O error"_s;
    // With no path, the text gives only the generic write failure and the system's reason.
    QTest::newRow("write") << file(FileError::Kind::CannotWrite, {}, u"File too large"_s)
                           << u"写入文件失败: File too large"_s;
    QTest::newRow("part replaced") << file(FileError::Kind::PartReplaced, u"/d/v.part"_s, {})
                                   << u"临时文件 /d/v.part 已被删除或替换"_s;
    QTest::newRow("not saved") << file(FileError::Kind::CannotSaveAs, u"/d/v.mp4"_s, u"Permission denied"_s)
                               << u"无法保存为 /d/v.mp4: Permission denied"_s;
}

// What the core says of a failure as facts, the user reads in these words,
// in the progress window ("下载失败: " before them) as from pellucor-extract.
void TestDownloads::failuresReadInTheWindowsWords()
{
    QFETCH(DownloadError, error);
    QFETCH(QString, shown);
    // The same function gives the words for the window and for the extract tool, so one table
    // checks both.
    QCOMPARE(downloadFailureText(error), shown);
}

// A transfer that stalls keeps its window while another one completes; the
// same file cannot be started twice; cancelling takes its window and files away.
void TestDownloads::downloadsRunSideBySide()
{
    // Declares the full length but sends 4096 bytes, after which the job stays Running, as checked
    // at the end of the test.
    m_canned.on("/stall.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    const QString stalled = m_dir->filePath(u"stall.mp4"_s);
    DownloadWindow* slow = startDownload(m_canned.url("/stall.mp4"), stalled);
    QVERIFY(slow);
    QTRY_COMPARE_WITH_TIMEOUT(slow->job()->bytesReceived(), 4096, Patience);

    DownloadWindow* fast = startDownload(m_site.url(u"/video/1.mp4"_s), m_dir->filePath(u"fast.mp4"_s));
    QVERIFY(fast);
    QTRY_VERIFY_WITH_TIMEOUT(fast->job()->state() == State::Finished, Patience);
    // The finished download did not disturb the stalled one, and both windows are still open.
    QCOMPARE(slow->job()->state(), State::Running);
    QCOMPARE(m_downloads->windows().size(), 2);

    // A second download into a path already being written is refused. No window opens, so the
    // helper returns nullptr and one box is shown instead.
    QVERIFY(!startDownload(m_site.url(u"/video/2.mp4"_s), stalled));
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY(m_boxes.shown.first().text.contains(u"正在下载"_s));

    QTest::mouseClick(slow->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_downloads->windows().size(), 1, Patience);
    QVERIFY(!QFile::exists(stalled));
    // Both the target and the part file named after it with ".part" are gone after cancelling.
    QVERIFY(!QFile::exists(stalled + u".part"_s));
    QVERIFY(readFile(m_dir->filePath(u"fast.mp4"_s)) == m_video);
}

void TestDownloads::endingTheProgramRemovesThePartFiles_data()
{
    // The answer given to the second box shown on closing. The first box is always answered Yes.
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // to the closing dialog
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
}

// The closing dialog ends the program at once, and nothing is left to carry a
// download on: once the user agrees to leave the running one, the part files
// of the running one and of the failed one go, without waiting.
void TestDownloads::endingTheProgramRemovesThePartFiles()
{
    QFETCH(QMessageBox::StandardButton, answer);
    WindowFixture f;
    f.services.downloads = nullptr; // the program's own download windows
    f.site.on("/stall.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(4096), 0, false, true});
    f.site.on("/cut.mp4", {videoHead("200 OK", m_video.size()) + m_video.left(10'000)});

    // Each extraction is followed by clicking the download button, so two progress windows open in
    // order: the stalled one, then the one that will fail.
    f.extractVideo(f.site.url("/stall.mp4"));
    f.saveDialog.answer = m_dir->filePath(u"running.mp4"_s);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    f.extractVideo(f.site.url("/cut.mp4"));
    f.saveDialog.answer = m_dir->filePath(u"failed.mp4"_s);
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    // findChildren returns the children in creation order, so index 0 is the stalled download and
    // index 1 is the cut one.
    const QList<DownloadWindow*> windows = f.window().findChildren<DownloadWindow*>();
    QCOMPARE(windows.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(windows[0]->job()->bytesReceived(), 4096, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(windows[1]->job()->state(), State::Failed, Patience);
    // Before closing, the folder holds one file for each download.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);

    // The box double answers in this order. The part files go in both rows, whatever the second
    // answer.
    f.boxes.answers = {QMessageBox::Yes, answer};
    // Closing the main window ends the program exactly once and shows two boxes. The folder is
    // empty right after, without waiting.
    f.window().close();
    QCOMPARE(f.programExit.ended, 1);
    QCOMPARE(f.boxes.shown.size(), 2);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The text a label or tooltip puts on screen: markup that it would interpret is gone.
static QString shown(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A server's reason phrase, the page's video address and the chosen path may
// all hold markup; the window shows each as the text it is, loading nothing.
void TestDownloads::outsideTextIsNeverMarkup()
{
    // A real file is created so that an image tag naming it would load if the text were read as
    // markup.
    QFile picture(m_dir->filePath(u"picture.png"_s));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    const QByteArray img = "<img src=\"" + picture.fileName().toUtf8() + "\">";
    // The reason phrase in the status line is the image tag itself.
    m_canned.on("/markup.mp4", {"HTTP/1.1 404 " + img + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    const QString address = m_canned.url("/markup.mp4?<b>x</b>");
    QVERIFY(QDir(m_dir->path()).mkdir(u"<u>folder"_s));
    const QString folder = m_dir->filePath(u"<u>folder"_s);

    DownloadWindow* window = startDownload(address, folder + u"/<i>name.mp4"_s);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Failed, Patience);

    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    for (const QLabel* label : labels)
        QCOMPARE(shown(label->text(), label->textFormat()), label->text());
    auto label = [window](const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); };
    // The status says what is too long for its two lines in its tooltip.
    const QLabel* status = label("statusLabel");
    // A status too long for two lines keeps its whole text in the tooltip. The tooltip is run
    // through shown(), so markup there must only escape the text.
    const QString said = status->toolTip().isEmpty() ? status->text() : shown(status->toolTip());
    QVERIFY2(said.contains(QString::fromUtf8(img)), qPrintable(status->text() + u" | "_s + status->toolTip()));
    QCOMPARE(shown(label("sourceLabel")->toolTip()), address);
    QCOMPARE(shown(label("nameLabel")->toolTip()), u"<i>name.mp4"_s);
    // The folder is shown with the platform's separators.
    QCOMPARE(shown(label("folderLabel")->toolTip()), QDir::toNativeSeparators(folder));
}

// Every text the window shows of a 10 MB address is cut before it is laid out:
// the window comes up at once, its tooltips are short.
void TestDownloads::longAddressIsCutBeforeItIsShown()
{
    // 10 << 20 is 10,485,760 characters of 'a' between the fixed start and end.
    const QString tail = u"/v.mp4?q="_s + QString(10 << 20, u'a') + u"&end=1"_s;
    m_downloads->download(u"ftp://127.0.0.1"_s + tail, {});
    QCOMPARE(m_boxes.shown.size(), 1);
    // A refused address shows up in the box cut down to under 1100 characters.
    QVERIFY2(m_boxes.shown.first().text.size() < 1100, qPrintable(m_boxes.shown.first().text.left(200)));

    // Nothing listens on port 1: the transfer fails at once.
    DownloadWindow* window = startDownload(u"http://127.0.0.1:1"_s + tail, m_dir->filePath(u"long.mp4"_s));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Failed, Patience);
    const QLabel* source = window->findChild<QLabel*>(u"sourceLabel"_s);
    QVERIFY(source->text().size() < 200);
    // The source label keeps both the start and the end of the address, so the text is cut from
    // its middle.
    QVERIFY2(source->text().startsWith(u"http://127.0.0.1:1/v"_s), qPrintable(source->text()));
    QVERIFY2(source->text().endsWith(u"aaa&end=1"_s), qPrintable(source->text()));
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        QVERIFY2(label->text().size() <= 1002, qPrintable(label->objectName()));
        QVERIFY2(label->toolTip().size() <= 1002 + 40,
                 qPrintable(label->objectName())); // 1,000 and "..", in markup at most
    }
    // The tooltip keeps the address from its start.
    QVERIFY(source->toolTip().startsWith(u"http://127.0.0.1:1/v.mp4?q=aaa"_s));
}

// A server's reason phrase of 96,000 characters: the status says it in two
// lines at most, and the window keeps the size it has for a short one.
void TestDownloads::serverTextKeepsTheWindowItsSize()
{
    // 32,000 characters, three bytes each in UTF-8, make 96,000 bytes of reason phrase.
    const QByteArray reason = QString(32'000, u'错').toUtf8();
    m_canned.on("/short.mp4", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    m_canned.on("/long.mp4", {"HTTP/1.1 404 " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    DownloadWindow* normal = startDownload(m_canned.url("/short.mp4"), m_dir->filePath(u"short.mp4"_s));
    DownloadWindow* window = startDownload(m_canned.url("/long.mp4"), m_dir->filePath(u"long.mp4"_s));
    QVERIFY(normal && window);
    QTRY_VERIFY_WITH_TIMEOUT(normal->job()->state() == State::Failed, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(window->job()->state() == State::Failed, Patience);
    // Layout may settle after the failure, so the sizes are compared until they match within
    // QTRY's default timeout.
    QTRY_COMPARE(window->size(), normal->size());

    const QLabel* status = window->findChild<QLabel*>(u"statusLabel"_s);
    QVERIFY2(status->text().startsWith(u"下载失败: 服务器返回 404"_s), qPrintable(status->text().left(100)));
    QVERIFY(status->text().count(u'\n') <= 1);
    // Both lines whole, as the label lays them out: none cut off at the bottom.
    const QRect needed = status->fontMetrics().boundingRect(status->contentsRect(), Qt::AlignLeft, status->text());
    QVERIFY2(needed.height() <= status->contentsRect().height(),
             qPrintable(u"%1 > %2"_s.arg(needed.height()).arg(status->contentsRect().height())));
    // Three line spacings is the ceiling for a status label of two lines.
    QVERIFY(status->height() <= 3 * status->fontMetrics().lineSpacing());
    QVERIFY(status->toolTip().size() <= 1002 + 40);
    // The retry button lies within the window, so the long text did not push it out.
    QVERIFY(window->rect().contains(window->retryButton()->geometry()));
}

// Qt's message boxes guess whether a text is markup; these never guess. Like
// every box of the program, they carry its title.
void TestDownloads::boxesShowPlainText()
{
    // Uses the real Qt message boxes rather than the double, to see the text format actually set
    // on the box.
    QtMessageBoxes boxes;
    Downloads downloads(m_service, boxes, m_dialog, nullptr);
    Qt::TextFormat format = Qt::RichText;
    QString text;
    QString title;
    // Fires inside the modal box's own event loop. It reads the box's format, text and title, then
    // accepts the box so that download() returns.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat();
        text = box->text();
        title = box->windowTitle();
        box->accept();
    });
    downloads.download(u"javascript:<img src=x>"_s, {});
    QVERIFY2(text.contains(u"javascript:<img src=x>"_s), qPrintable(text));
    QCOMPARE(format, Qt::PlainText);
    // The title is the one shared by every box of the program.
    QCOMPARE(title, u"Velmora系列软件"_s);
}

void TestDownloads::progressWindowStaysAboveTheMainWindow_data()
{
    // True for a download that stays running after 4096 bytes, false for one that completes.
    QTest::addColumn<bool>("stalls"); // else the download completes
    QTest::newRow("while it runs") << true;
    QTest::newRow("once it is done") << false;
}

// From the real window: the progress window is a tool window of it, which
// window managers keep above it, and Escape closes it as 取消 and 关闭 do, once
// the box it asks while the transfer runs is answered 是 (the double's first
// button).
void TestDownloads::progressWindowStaysAboveTheMainWindow()
{
    QFETCH(bool, stalls);
    WindowFixture f;
    f.site.on("/v.mp4", {videoHead("200 OK", 100'000) + QByteArray(stalls ? 4096 : 100'000, 'v'), 0, false, stalls});
    f.services.downloads = nullptr; // the program's own download windows
    f.saveDialog.answer = m_dir->filePath(u"v.mp4"_s);
    Form1& w = f.window();
    w.show();
    f.extractVideo(f.site.url("/v.mp4"));
    QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(w.findChildren<DownloadWindow*>().size(), 1);
    QPointer<DownloadWindow> window = w.findChildren<DownloadWindow*>().first();
    // The progress window is a tool window whose parent is the main window.
    QCOMPARE(window->windowType(), Qt::Tool);
    QCOMPARE(window->parentWidget(), &w);
    QVERIFY(window->isVisible());
    DownloadJob* job = window->job();
    QTRY_VERIFY_WITH_TIMEOUT(job->bytesReceived() >= 4096, Patience);
    if (!stalls)
        QTRY_COMPARE_WITH_TIMEOUT(job->state(), State::Finished, Patience);

    // Escape closes the window. In the stalled row the box it asks is answered with the double's
    // first button.
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!window, Patience);
    // Hidden files are listed too, so a leftover part file would show. The stalled row must leave
    // nothing, and the completed row only the video.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             stalls ? QStringList() : QStringList{u"v.mp4"_s});
}

// From the real window, on whatever screen the tests have: three downloads
// at once hide none of its controls, the address box included, and none
// hides another's status or buttons.
void TestDownloads::progressWindowsCoverNoControl()
{
    WindowFixture f;
    f.site.on("/v.mp4", {videoHead("200 OK", 100'000) + QByteArray(4096, 'v'), 0, false, true});
    f.services.downloads = nullptr;
    Form1& w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    f.extractVideo(f.site.url("/v.mp4"));
    // Records the address box and every visible button before any progress window opens.
    QList<QWidget*> controls{f.addressBox()};
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            controls.append(button);
    }
    QList<DownloadWindow*> opened;
    // Three downloads of the same stalled video into different files, each waiting until its
    // window is on screen.
    for (const QString& name : {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}) {
        f.saveDialog.answer = m_dir->filePath(name);
        QTest::mouseClick(f.button(u"Command2"_s), Qt::LeftButton);
        QCOMPARE(w.findChildren<DownloadWindow*>().size(), opened.size() + 1);
        opened.append(w.findChildren<DownloadWindow*>().last());
        QVERIFY(QTest::qWaitForWindowExposed(opened.last()));
    }
    const QRect screen = w.screen()->availableGeometry();
    for (qsizetype i = 0; i < opened.size(); ++i) {
        const QRect window = opened[i]->frameGeometry();
        QVERIFY(screen.contains(window));
        for (const QWidget* control : std::as_const(controls)) {
            // A control's rectangle in global coordinates, so it can be compared with frame
            // geometries.
            const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
            QVERIFY2(!window.intersects(at), qPrintable(control->objectName()));
        }
        // Each window must leave the status and buttons of every earlier window uncovered.
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY(!window.intersects(opened[j]->statusAndButtons()));
    }
    // Stops the three stalled transfers before the fixture is destroyed.
    for (DownloadWindow* window : opened)
        window->job()->cancel();
}

// Builds the QApplication the widgets need, then runs every test slot in declaration order.
QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
