/*
 * Runs real downloads against a canned local server into a fresh temporary folder. It checks which
 * names a download writes, and that whatever someone else placed at those names is left as it was
 * found. Each test plants a file, a locked file, a link or a dangling link at the target or at its
 * part name: before the start, while the answer is delayed, or between a failure and the retry. It
 * then compares the saved name, the bytes, the folder listing and the planted object. init gives
 * every row a new download folder and a new outside folder holding "precious". plant and
 * verifyUntouched both use that outside folder as the links' destination, and m_held keeps the
 * locks alive until the next init.
 */
#include "downloads/DownloadJob.h"
#include "net/Transport.h"
#include "support/CannedServer.h"
#include "support/DownloadRun.h"

#include "site/SiteServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

#include "support/TestFiles.h"

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;
using State = DownloadJob::State;

namespace {

// Milliseconds each QTRY wait gives the job to leave Running before the row fails.
constexpr int Patience = 30'000;
// Bytes the first answer of the retry test sends before it ends; initTestCase checks the sample
// video is longer, so a short part file remains and a range request still has bytes to ask for.
constexpr qsizetype Cut = 20'000;

// What someone else put at a name the download might use. A held file is
// another download's part file: its writer holds it open, locked.
enum class Planted { File, HeldFile, Link, DanglingLink };

} // namespace

// Registers Planted with Qt's metatype system so QTest::addColumn<Planted> and QFETCH can carry it
// through the data tables.
Q_DECLARE_METATYPE(Planted)

// What a download does to its folder: which names it writes, and that nothing
// found at those names, nor anything a link there points to, is written to.
class TestDownloadFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void takenPartNameIsLeftAlone_data();
    void takenPartNameIsLeftAlone();
    void takenTargetIsNeverWrittenThrough_data();
    void takenTargetIsNeverWrittenThrough();
    void retryAfterThePartWasSwapped_data();
    void retryAfterThePartWasSwapped();
    void abandonedPartIsTakenOver_data();
    void abandonedPartIsTakenOver();

private:
    QString inDir(const QString& name) const { return m_dir->filePath(name); }
    void plant(Planted what, const QString& path);
    void verifyUntouched(Planted what, const QString& path);
    QStringList folder() const;

    // One server for the whole run: initTestCase registers /v.mp4, and tests register their own
    // paths on it, the retry test registering /swap.mp4 a second time with the whole video.
    CannedServer m_canned;
    Transport m_transport;
    // The sample video's bytes, read once; every saved file is compared with them byte for byte.
    QByteArray m_video;
    // Recreated by init for each row, so folder() lists only what that row and its download made.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_elsewhere; // a folder the download must never touch
    std::vector<std::unique_ptr<QFile>> m_held; // the held files' writers
};

void TestDownloadFiles::initTestCase()
{
    m_video = readFile(QDir(defaultSiteMediaDir()).filePath(u"video1.mp4"_s));
    QVERIFY(m_video.size() > Cut);
    m_canned.on("/v.mp4", {videoHead("200 OK", m_video.size(), "ETag: \"v\"\r\n") + m_video});
}

void TestDownloadFiles::init()
{
    // Destroying the previous row's QFiles closes their descriptors, which releases their flock
    // locks.
    m_held.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_elsewhere = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_elsewhere->isValid());
    QFile precious(m_elsewhere->filePath(u"precious"_s));
    // Eight known bytes that verifyUntouched reads back, proving nothing was written through a
    // link to this file.
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("precious") == 8);
}

// Creates the planted object at path. NewOnly makes the check fail if anything is already there,
// so planting never overwrites. A held file stays open with an exclusive lock, and m_held keeps
// its QFile alive so the lock lasts until the next init. Links point into m_elsewhere, either at
// "precious" or at "absent", which is never created.
void TestDownloadFiles::plant(Planted what, const QString& path)
{
    switch (what) {
    case Planted::File:
    case Planted::HeldFile: {
        auto file = std::make_unique<QFile>(path);
        QVERIFY(file->open(QIODevice::NewOnly) && file->write("theirs") == 6 && file->flush());
        if (what == Planted::HeldFile) {
            // LOCK_NB makes the lock attempt return at once instead of blocking the test when the
            // lock cannot be taken.
            QCOMPARE(::flock(file->handle(), LOCK_EX | LOCK_NB), 0);
            m_held.push_back(std::move(file));
        }
        break;
    }
    case Planted::Link:
        QVERIFY(QFile::link(m_elsewhere->filePath(u"precious"_s), path));
        break;
    case Planted::DanglingLink:
        QVERIFY(QFile::link(m_elsewhere->filePath(u"absent"_s), path));
        break;
    }
}

// Checks both sides: "precious" still reads the same and "absent" still does not exist, so no
// write went through either link. A planted file is still a plain file reading "theirs", and a
// planted link still points where plant aimed it.
void TestDownloadFiles::verifyUntouched(Planted what, const QString& path)
{
    QCOMPARE(readFile(m_elsewhere->filePath(u"precious"_s)), QByteArray("precious"));
    QVERIFY(!QFileInfo::exists(m_elsewhere->filePath(u"absent"_s)));
    const QFileInfo info(path);
    if (what == Planted::File || what == Planted::HeldFile) {
        QVERIFY(!info.isSymLink());
        QCOMPARE(readFile(path), QByteArray("theirs"));
    } else {
        QVERIFY2(info.isSymLink(), qPrintable(path));
        const QString pointsTo = what == Planted::Link ? u"precious"_s : u"absent"_s;
        QCOMPARE(info.symLinkTarget(), m_elsewhere->filePath(pointsTo));
    }
}

// Entries of the download folder in name order; QDir::System is needed for a dangling link to be
// listed, so a leftover link or part file cannot hide from the comparisons.
QStringList TestDownloadFiles::folder() const
{
    return QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name);
}

// Every planted kind at "video.mp4.part" is tried under both policies: with Number the download
// moves to "video (1).mp4", with Replace it still saves at the chosen "video.mp4".
void TestDownloadFiles::takenPartNameIsLeftAlone_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("saved");

    QTest::newRow("link, numbered names") << Planted::Link << false << u"video (1).mp4"_s;
    QTest::newRow("dangling link, numbered names") << Planted::DanglingLink << false << u"video (1).mp4"_s;
    QTest::newRow("another download's part, numbered names") << Planted::HeldFile << false << u"video (1).mp4"_s;
    QTest::newRow("link, chosen path") << Planted::Link << true << u"video.mp4"_s;
    QTest::newRow("dangling link, chosen path") << Planted::DanglingLink << true << u"video.mp4"_s;
    QTest::newRow("another download's part, chosen path") << Planted::HeldFile << true << u"video.mp4"_s;
}

// "NAME.part" is predictable: whatever is found there stays as it is, and the
// download takes a name of its own.
void TestDownloadFiles::takenPartNameIsLeftAlone()
{
    QFETCH(Planted, planted);
    QFETCH(bool, replace);
    QFETCH(QString, saved);

    const QString part = inDir(u"video.mp4.part"_s);
    plant(planted, part);
    DownloadRun run(m_transport);
    DownloadJob& job
        = run.start({.address = m_canned.url("/v.mp4"),
                     .target = inDir(u"video.mp4"_s),
                     .existing = replace ? DownloadRequest::Existing::Replace : DownloadRequest::Existing::Number});
    // Waits for any end state; run.saved() then tells whether it succeeded and run.why() gives the
    // reason when it did not.
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QVERIFY2(run.saved(), qPrintable(run.why()));
    QCOMPARE(job.targetPath(), inDir(saved));
    QVERIFY(readFile(inDir(saved)) == m_video);
    verifyUntouched(planted, part);
    // Exactly two entries: the saved video and the planted part name, so no part file of the
    // download's own is left behind.
    QCOMPARE(folder(), (QStringList{saved, u"video.mp4.part"_s}));
}

void TestDownloadFiles::takenTargetIsNeverWrittenThrough_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("meanwhile"); // else before the download starts
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("saved");

    QTest::newRow("file before, numbered names") << Planted::File << false << false << u"video (1).mp4"_s;
    QTest::newRow("file meanwhile, numbered names") << Planted::File << true << false << u"video (1).mp4"_s;
    QTest::newRow("link before, numbered names") << Planted::Link << false << false << u"video (1).mp4"_s;
    QTest::newRow("link meanwhile, numbered names") << Planted::Link << true << false << u"video (1).mp4"_s;
    QTest::newRow("dangling link meanwhile, numbered names")
        << Planted::DanglingLink << true << false << u"video (1).mp4"_s;
    // The user agreed to replace the file at the path: the link itself is replaced.
    QTest::newRow("file before, chosen path") << Planted::File << false << true << u"video.mp4"_s;
    QTest::newRow("link meanwhile, chosen path") << Planted::Link << true << true << u"video.mp4"_s;
    QTest::newRow("dangling link meanwhile, chosen path") << Planted::DanglingLink << true << true << u"video.mp4"_s;
}

// The target name itself is taken, either before start() or after it while the answer is delayed.
// With numbered names the planted object must stay and the video go to "video (1).mp4". With
// Replace the planted object is replaced by a regular file and never written through, so the
// outside files keep their state.
void TestDownloadFiles::takenTargetIsNeverWrittenThrough()
{
    QFETCH(Planted, planted);
    QFETCH(bool, meanwhile);
    QFETCH(bool, replace);
    QFETCH(QString, saved);

    const QString target = inDir(u"video.mp4"_s);
    if (!meanwhile)
        plant(planted, target);
    // A separate path whose answer is delayed by 200 ms, so the meanwhile rows plant at the target
    // while the job is already running.
    CannedServer::Answer slow{videoHead("200 OK", m_video.size()) + m_video};
    slow.delayMs = 200;
    m_canned.on("/slow.mp4", slow);
    DownloadRun run(m_transport);
    DownloadJob& job
        = run.start({.address = m_canned.url("/slow.mp4"),
                     .target = target,
                     .existing = replace ? DownloadRequest::Existing::Replace : DownloadRequest::Existing::Number});
    if (meanwhile)
        plant(planted, target);
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QVERIFY2(run.saved(), qPrintable(run.why()));
    QCOMPARE(job.targetPath(), inDir(saved));
    QVERIFY(readFile(inDir(saved)) == m_video);
    // Even where Replace let the download take video.mp4, the result must be a regular file, not
    // the link with the video written behind it.
    QVERIFY(!QFileInfo(inDir(saved)).isSymLink());
    // Only the Replace rows save at video.mp4; there the planted object is gone, so only the
    // outside folder can still be checked.
    if (saved != u"video.mp4"_s) {
        verifyUntouched(planted, target);
        QCOMPARE(folder(), (QStringList{saved, u"video.mp4"_s}));
    } else {
        QCOMPARE(readFile(m_elsewhere->filePath(u"precious"_s)), QByteArray("precious"));
        QVERIFY(!QFileInfo::exists(m_elsewhere->filePath(u"absent"_s)));
        QCOMPARE(folder(), QStringList{saved});
    }
}

void TestDownloadFiles::retryAfterThePartWasSwapped_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("saved");

    QTest::newRow("link, numbered names") << Planted::Link << false << u"video (1).mp4"_s;
    QTest::newRow("dangling link, numbered names") << Planted::DanglingLink << false << u"video (1).mp4"_s;
    QTest::newRow("link, chosen path") << Planted::Link << true << u"video.mp4"_s;
    QTest::newRow("other download's part, chosen path") << Planted::HeldFile << true << u"video.mp4"_s;
}

// Between a failure and the retry, the part file's name can be made to point
// elsewhere; the retry must not follow it.
void TestDownloadFiles::retryAfterThePartWasSwapped()
{
    QFETCH(Planted, planted);
    QFETCH(bool, replace);
    QFETCH(QString, saved);

    // The answer announces the full size but sends only Cut bytes, so the first attempt fails and
    // leaves a part file of exactly Cut bytes.
    m_canned.on("/swap.mp4", {videoHead("200 OK", m_video.size(), "ETag: \"v\"\r\n") + m_video.left(Cut)});
    DownloadRun run(m_transport, {.attempts = 0}); // the user's retry, not the job's own
    DownloadJob& job
        = run.start({.address = m_canned.url("/swap.mp4"),
                     .target = inDir(u"video.mp4"_s),
                     .existing = replace ? DownloadRequest::Existing::Replace : DownloadRequest::Existing::Number});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);
    QCOMPARE(job.state(), State::Failed);
    const QString part = job.partPath();
    QCOMPARE(QFileInfo(part).size(), Cut);

    // The part file is removed and the planted object put at its exact name, as if swapped while
    // the job waited for the user to retry.
    QVERIFY(QFile::remove(part));
    plant(planted, part);
    // With Cut 20000 and a video of N bytes, this reads "Content-Range: bytes 20000-(N-1)/N",
    // matching the 206 answer of N - 20000 bytes.
    const QByteArray range = "Content-Range: bytes " + QByteArray::number(Cut) + '-'
        + QByteArray::number(m_video.size() - 1) + '/' + QByteArray::number(m_video.size()) + "\r\n";
    // The plain answer now carries the whole video, so a retry that starts over instead of
    // resuming still gets complete bytes.
    m_canned.on("/swap.mp4", {videoHead("200 OK", m_video.size(), "ETag: \"v\"\r\n") + m_video});
    m_canned.onRange(
        "/swap.mp4",
        {videoHead("206 Partial Content", m_video.size() - Cut, "ETag: \"v\"\r\n" + range) + m_video.mid(Cut)});
    // Starting the same job again is the user's retry; it must not append to or follow whatever
    // now sits at its old part name.
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QVERIFY2(run.saved(), qPrintable(run.why()));
    QCOMPARE(job.targetPath(), inDir(saved));
    QVERIFY(readFile(inDir(saved)) == m_video);
    verifyUntouched(planted, part);
    // The old part name, taken from partPath() before the swap, is the only other entry.
    QCOMPARE(folder(), (QStringList{saved, QFileInfo(part).fileName()}));
}

void TestDownloadFiles::abandonedPartIsTakenOver_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("numbered names") << false;
    QTest::newRow("chosen path") << true;
}

// What a download killed outright left behind is held by no one: the next
// download of that name removes it and takes the name, instead of numbering
// its own for ever after.
void TestDownloadFiles::abandonedPartIsTakenOver()
{
    QFETCH(bool, replace);
    // A plain file at the part name that no one holds locked is what a killed download leaves.
    plant(Planted::File, inDir(u"video.mp4.part"_s));
    DownloadRun run(m_transport);
    DownloadJob& job
        = run.start({.address = m_canned.url("/v.mp4"),
                     .target = inDir(u"video.mp4"_s),
                     .existing = replace ? DownloadRequest::Existing::Replace : DownloadRequest::Existing::Number});
    QTRY_VERIFY_WITH_TIMEOUT(job.state() != State::Running, Patience);

    QVERIFY2(run.saved(), qPrintable(run.why()));
    QCOMPARE(job.targetPath(), inDir(u"video.mp4"_s));
    QVERIFY(readFile(inDir(u"video.mp4"_s)) == m_video);
    // A single entry: the abandoned part is gone and the video saved under the unnumbered name
    // under both policies.
    QCOMPARE(folder(), QStringList{u"video.mp4"_s});
    QCOMPARE(readFile(m_elsewhere->filePath(u"precious"_s)), QByteArray("precious"));
}

// Builds a main with a QCoreApplication and no GUI; its event loop lets the jobs run during the
// QTRY waits.
QTEST_GUILESS_MAIN(TestDownloadFiles)
#include "tst_downloadfiles.moc"
