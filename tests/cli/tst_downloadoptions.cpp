// pellucor-extract --download with the options a script sets: --output,
// --no-overwrite and --quiet, run as its own process against a loopback server.

#include "config/Config.h"
#include "support/CannedServer.h"
#include "support/ExtractRun.h"
#include "support/SamplePage.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// What is found at the name a video would be saved under.
enum class AtTheName { ThisVideo, OtherVideo, UnknownFile, DanglingLink };

// Says where the file at `path` came from, as a finished download does;
// false on a file system that keeps no user attributes.
bool recordOrigin(const QString& path, const QString& address)
{
    // setxattr takes raw bytes and a length, so the address goes in as UTF-8 with no closing NUL.
    // Flags of 0 create the attribute or replace it. Any nonzero return counts as false, not only
    // a missing attribute feature, and the callers skip on false.
    const QByteArray value = address.toUtf8();
    return ::setxattr(QFile::encodeName(path).constData(),
                      "user.xdg.origin.url",
                      value.constData(),
                      std::size_t(value.size()),
                      0)
        == 0;
}

} // namespace

// Registers the enum so that a QTest data column and QFETCH can carry it between the data function
// and its test.
Q_DECLARE_METATYPE(AtTheName)

class TestDownloadOptions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void outputNamesTheFile();
    void noOverwriteSkipsWhatIsThere();
    void noOverwriteSkipsOnlyThatVideo_data();
    void noOverwriteSkipsOnlyThatVideo();
    void twoVideosOfOneNameAreBothKept();
    void idEndsBeforeQueryAndFragment_data();
    void idEndsBeforeQueryAndFragment();
    void quietSaysOnlyFailures();

private:
    // The address of a page served here, as the address rule accepts it,
    // whose identifier after the photo page prefix is `id`.
    QString pageAddress(const QByteArray& path, const QString& id) const;
    // Each test writes into its own subfolder of the one temporary folder, so no run sees a file
    // that another test left behind.
    QString folder(const QString& name) const { return m_dir.filePath(name); }

    // One loopback server serves every test. Its routes are set once in initTestCase, and its
    // request counts let a test see whether a run fetched a video again.
    CannedServer m_server;
    QTemporaryDir m_dir;
};

QString TestDownloadOptions::pageAddress(const QByteArray& path, const QString& id) const
{
    return m_server.url(path) + u"?from=http://"_s + QStringLiteral(PELLUCOR_SITE_HOST) + u"/i/photo/"_s + id;
}

void TestDownloadOptions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The length of 5 matches the five-byte bodies, which is the "bytes": 5 the tests expect. The
    // two bodies differ, so a test can tell which video was saved under which name.
    m_server.on("/v.mp4", {videoHead("200 OK", 5) + "video"});
    m_server.on("/w.mp4", {videoHead("200 OK", 5) + "other"});
    m_server.on("/missing.mp4", {CannedServer::response(404, "no")});
    // All three pages have the same author, description and date, so under the default template
    // they share one file name, "2013-06-01_作者_描述.mp4". They differ only in the video they link
    // to, and the server answers /missing.mp4 with 404.
    m_server.on(
        "/page",
        {CannedServer::response(
            200, SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, {}, u"/p.jpg"_s, m_server.url("/v.mp4")}.bytes())});
    m_server.on(
        "/page-w",
        {CannedServer::response(
            200, SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, {}, u"/p.jpg"_s, m_server.url("/w.mp4")}.bytes())});
    m_server.on(
        "/page-404",
        {CannedServer::response(
            200,
            SamplePage{u"作者"_s, u"描述"_s, u"2013-06-01"_s, {}, u"/p.jpg"_s, m_server.url("/missing.mp4")}.bytes())});
}

// The template's fields, numbered rather than replacing on a second run.
void TestDownloadOptions::outputNamesTheFile()
{
    const QString out = folder(u"out-template"_s);
    // The source is shared text, "看 " followed by the address. The id "7x?s=1" still yields "7x
    // 作者.mp4", so the id stops before the "?".
    const QStringList args{
        u"--download"_s, out, u"--output={id} {author}.{ext}"_s, u"--"_s, u"看 "_s + pageAddress("/page", u"7x?s=1"_s)};
    // The same arguments run twice without --no-overwrite. The second run must save under " (1)"
    // and leave the first file in place.
    for (const QString& name : {u"7x 作者.mp4"_s, u"7x 作者 (1).mp4"_s}) {
        const ExtractRun run = runExtract(args);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // value(0) gives an empty object when no line was printed, so the compare fails instead of
        // reading past the end of the list.
        const QJsonObject download = run.lines.value(0)[u"download"_s].toObject();
        QCOMPARE(download[u"path"_s].toString(), QDir(out).filePath(name));
        QCOMPARE(readFile(QDir(out).filePath(name)), "video"_ba);
    }
}

// A list run again after an interruption: what the first run saved is not
// fetched again, and what it did not is.
void TestDownloadOptions::noOverwriteSkipsWhatIsThere()
{
    const QString out = folder(u"out-skip"_s);
    const QString page = pageAddress("/page", u"1"_s);
    ExtractRun run = runExtract({u"--download"_s, out, u"--no-overwrite"_s, page});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString path = QDir(out).filePath(u"2013-06-01_作者_描述.mp4"_s);
    QCOMPARE(run.lines.value(0)[u"download"_s].toObject(), (QJsonObject{{u"path"_s, path}, {u"bytes"_s, 5}}));
    // Snapshot of the fetch count. The final check then proves that the second and third runs
    // together fetched the video only once.
    const int fetched = m_server.requestCount("/v.mp4");

    // This run uses the template {id}.{ext}. The first of the two identical sources names 1.mp4,
    // which is not yet on disk, so it downloads. Since only one fetch happens over this run and
    // the next, the second source is not fetched.
    run = runExtract({u"--download"_s, out, u"--no-overwrite"_s, u"--output"_s, u"{id}.{ext}"_s, page, page});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines.size(), 2);
    QCOMPARE(run.lines[0][u"download"_s].toObject()[u"bytes"_s].toInt(), 5); // a new name: downloaded

    // The option comes after the source here. 1.mp4 now exists from this video, so "skipped": true
    // stands where "bytes" stood, and stderr mentions the skip.
    run = runExtract({u"--download"_s, out, u"--no-overwrite"_s, page, u"--output"_s, u"{id}.{ext}"_s});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines.value(0)[u"download"_s].toObject(),
             (QJsonObject{{u"path"_s, QDir(out).filePath(u"1.mp4"_s)}, {u"skipped"_s, true}}));
    QVERIFY2(run.err.contains("skipped"), run.err.constData());
    QCOMPARE(m_server.requestCount("/v.mp4"), fetched + 1);
    // The list is sorted by name, so "1.mp4" comes first. Exactly two files also proves that no
    // numbered copy was made.
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{u"1.mp4"_s, u"2013-06-01_作者_描述.mp4"_s}));
}

void TestDownloadOptions::noOverwriteSkipsOnlyThatVideo_data()
{
    // atTheName is what sits at the default name before the run. skipped says whether the run must
    // report a skip instead of a fresh download.
    QTest::addColumn<AtTheName>("atTheName");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("this video") << AtTheName::ThisVideo << true;
    QTest::newRow("another video") << AtTheName::OtherVideo << false;
    QTest::newRow("a file from nowhere known") << AtTheName::UnknownFile << false;
    QTest::newRow("a dangling link") << AtTheName::DanglingLink << false;
}

// Only the video itself, known by the address recorded on its file, is
// skipped; anything else at its name is left as it is and the video saved
// under the next name.
void TestDownloadOptions::noOverwriteSkipsOnlyThatVideo()
{
    QFETCH(AtTheName, atTheName);
    QFETCH(bool, skipped);
    // The row's tag becomes part of the folder name, for example "out-only-this video", so each
    // row starts from an empty folder.
    const QString out = folder(u"out-only-"_s + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(out));
    const QString name = QDir(out).filePath(u"2013-06-01_作者_描述.mp4"_s);
    // A path inside the temporary folder that is never created. It serves as the target of the
    // dangling link.
    const QString absent = folder(u"absent"_s);
    if (atTheName == AtTheName::DanglingLink) {
        QVERIFY(QFile::link(absent, name));
    } else {
        QFile file(name);
        // NewOnly fails if the file already exists, so a leftover file makes the check fail
        // instead of being reused. "theirs" differs from both served bodies, so the final read
        // shows whether the file was touched.
        QVERIFY(file.open(QIODevice::NewOnly) && file.write("theirs") == 6);
        file.close();
        if (atTheName != AtTheName::UnknownFile) {
            // ThisVideo records the address of /v.mp4, the video /page links to. OtherVideo
            // records the address of /w.mp4, a different video.
            const QByteArray from = atTheName == AtTheName::ThisVideo ? "/v.mp4" : "/w.mp4";
            // QSKIP ends only the current row, so the rows that need no attribute still run.
            if (!recordOrigin(name, m_server.url(from)))
                QSKIP("the file system keeps no user attributes");
        }
    }

    const ExtractRun run = runExtract({u"--download"_s, out, u"--no-overwrite"_s, pageAddress("/page", u"1"_s)});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonObject download = run.lines.value(0)[u"download"_s].toObject();
    if (skipped) {
        QCOMPARE(download, (QJsonObject{{u"path"_s, name}, {u"skipped"_s, true}}));
    } else {
        // The numbered name puts " (1)" before the extension.
        const QString numbered = QDir(out).filePath(u"2013-06-01_作者_描述 (1).mp4"_s);
        QCOMPARE(download, (QJsonObject{{u"path"_s, numbered}, {u"bytes"_s, 5}}));
        QCOMPARE(readFile(numbered), "video"_ba);
    }
    if (atTheName == AtTheName::DanglingLink) {
        // The link must still point at the absent path, and that path must still not exist. This
        // shows the run did not write through the link.
        QCOMPARE(QFileInfo(name).symLinkTarget(), absent);
        QVERIFY(!QFileInfo::exists(absent));
    } else {
        QCOMPARE(readFile(name), "theirs"_ba);
    }
}

// Two pages by one author on one day get one name: each video is saved,
// and a second run skips each as its own.
void TestDownloadOptions::twoVideosOfOneNameAreBothKept()
{
    const QString out = folder(u"out-two"_s);
    const QStringList args{
        u"--download"_s, out, u"--no-overwrite"_s, pageAddress("/page", u"1"_s), pageAddress("/page-w", u"2"_s)};
    const QString first = QDir(out).filePath(u"2013-06-01_作者_描述.mp4"_s);
    const QString second = QDir(out).filePath(u"2013-06-01_作者_描述 (1).mp4"_s);
    ExtractRun run = runExtract(args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines.size(), 2);
    QCOMPARE(run.lines[0][u"download"_s].toObject(), (QJsonObject{{u"path"_s, first}, {u"bytes"_s, 5}}));
    QCOMPARE(run.lines[1][u"download"_s].toObject(), (QJsonObject{{u"path"_s, second}, {u"bytes"_s, 5}}));
    QCOMPARE(readFile(first), "video"_ba);
    QCOMPARE(readFile(second), "other"_ba);

    run = runExtract(args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines.size(), 2);
    // A missing "skipped" key reads as false, which means the skip could not be based on a
    // recorded origin.
    const bool recorded = run.lines[0][u"download"_s].toObject()[u"skipped"_s].toBool();
    if (!recorded) {
        // Where no record is kept, nothing is claimed: both are saved again.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 4);
        QSKIP("the file system keeps no user attributes");
    }
    QCOMPARE(run.lines[0][u"download"_s].toObject(), (QJsonObject{{u"path"_s, first}, {u"skipped"_s, true}}));
    QCOMPARE(run.lines[1][u"download"_s].toObject(), (QJsonObject{{u"path"_s, second}, {u"skipped"_s, true}}));
    // Only the two files from the first run remain, so nothing new was written.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
}

void TestDownloadOptions::idEndsBeforeQueryAndFragment_data()
{
    QTest::addColumn<QString>("id");
    // Each id begins with "7x". Every row must still save as 7x.mp4.
    QTest::newRow("query") << u"7x?s=1"_s;
    QTest::newRow("fragment") << u"7x#top"_s;
    QTest::newRow("fragment, then what looks like a query") << u"7x#top?s=1"_s;
}

void TestDownloadOptions::idEndsBeforeQueryAndFragment()
{
    QFETCH(QString, id);
    const QString out = folder(u"out-id-"_s + QString::fromLatin1(QTest::currentDataTag()));
    const ExtractRun run
        = runExtract({u"--download"_s, out, u"--output={id}.{ext}"_s, u"--"_s, pageAddress("/page", id)});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines.value(0)[u"download"_s].toObject()[u"path"_s].toString(), QDir(out).filePath(u"7x.mp4"_s));
}

void TestDownloadOptions::quietSaysOnlyFailures()
{
    // --quiet leaves stderr exactly empty on success, while stdout still carries the download
    // line.
    ExtractRun run = runExtract({u"--quiet"_s, u"--download"_s, folder(u"out-quiet"_s), pageAddress("/page", u"1"_s)});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    QVERIFY(run.lines.value(0).contains(u"download"_s));

    // This run reuses the folder. The page links to /missing.mp4, which answers 404, so the run
    // exits 1 with a single stderr line.
    run = runExtract({u"--quiet"_s, u"--download"_s, folder(u"out-quiet"_s), pageAddress("/page-404", u"2"_s)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("download failed: "), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestDownloadOptions)
#include "tst_downloadoptions.moc"
