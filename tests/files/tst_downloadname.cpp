/*
 * Checks the naming rules of downloads without a network. It covers the name proposed from a date,
 * author, description and address, names built from a template, and cuts that keep names within
 * MaxDownloadNameBytes with room for ".part". It also covers numbered names, and how PartFile
 * reserves a part file in a real temporary folder while passing over names held by others.
 * savedCopy is checked with a supplied record reader, along with the size, speed and rate text.
 * The helpers create empty files, read files back and measure names in UTF-8 bytes, the unit the
 * length limits count in.
 */
#include "downloads/ByteSizes.h"
#include "files/DownloadName.h"
#include "files/FileOrigin.h"
#include "files/PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/file.h>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// Concatenates text the given number of times; zero or a negative count gives an empty string.
QString repeated(const QString& text, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Gives an empty array when the file cannot be opened, so a missing target compares unequal to any
// expected non-empty bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates each name as an empty, closed file, stopping at the first that cannot be opened after a
// warning naming it; WriteOnly truncates an existing file instead of failing.
bool createEmpty(const QTemporaryDir& dir, const QStringList& names)
{
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            qWarning("%s: %s", qPrintable(name), qPrintable(file.errorString()));
            return false;
        }
    }
    return true;
}

// Bytes in UTF-8, the unit the 255-byte file name limit counts: a Chinese character takes 3 and an
// emoji 4.
qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

} // namespace

class TestDownloadName : public QObject
{
    Q_OBJECT
private slots:
    void name_data();
    void name();
    void templatedName_data();
    void templatedName();
    void longNamesAreCutWhole_data();
    void longNamesAreCutWhole();
    void numberedNamesFit_data();
    void numberedNamesFit();
    void reservationNumbersTakenNames_data();
    void reservationNumbersTakenNames();
    void unusableNameFailsAtOnce();
    void savedCopyIsOnlyTheSameVideo_data();
    void savedCopyIsOnlyTheSameVideo();
    void partNamesFitTheFileSystem_data();
    void partNamesFitTheFileSystem();
    void sizesAsShown_data();
    void sizesAsShown();
    void ratesAsCurlSpellsThem_data();
    void ratesAsCurlSpellsThem();
};

void TestDownloadName::name_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // With a hint, the non-empty parts are joined by underscores and unsafe characters dropped,
    // and the extension comes from the address path. When the hint leaves nothing, the address's
    // own name is used, as "1.mp4" here shows; with neither, the name is "video.mp4".
    const QString video = u"http://h.example/video/1.mp4"_s;
    QTest::newRow("all parts") << u"2013-06-01"_s << u"作者"_s << u"描述"_s << video << u"2013-06-01_作者_描述.mp4"_s;
    QTest::newRow("empty parts left out") << QString() << u"作者"_s << QString() << video << u"作者.mp4"_s;
    QTest::newRow("reserved characters") << u"2013/06/01"_s << u"a:b*c?"_s << u"\"x<y>|z\\"_s << video
                                         << u"20130601_abc_xyz.mp4"_s;
    QTest::newRow("line breaks and controls")
        << QString() << u"作者"_s << u"第一行\r\n第二行\t\x01 end\x7f"_s << video << u"作者_第一行 第二行 end.mp4"_s;
    QTest::newRow("dots and spaces at the ends")
        << u" ..2013. "_s << u"．作者"_s << u"...隐藏..."_s << video << u"2013_．作者_隐藏.mp4"_s;
    QTest::newRow("direction override") << QString() << u"abc\u202Egpj.exe"_s << QString() << video
                                        << u"abcgpj.exe.mp4"_s;
    QTest::newRow("part of only unsafe characters") << QString() << u"/// ..."_s << QString() << video << u"1.mp4"_s;
    // Only the path gives the extension: the query's "b.mp4" is ignored and ".webm" kept.
    QTest::newRow("extension of the path, not the query")
        << u"d"_s << u"a"_s << QString() << u"http://h/v/clip.webm?sign=a/b.mp4&t=1"_s << u"d_a.webm"_s;
    QTest::newRow("no extension") << u"d"_s << QString() << QString() << u"http://h/play?id=3"_s << u"d.mp4"_s;
    // An extension that is too long or holds a hyphen is not kept; ".mp4" is used in its place.
    QTest::newRow("long extension") << u"d"_s << QString() << QString() << u"http://h/v.verylong"_s << u"d.mp4"_s;
    QTest::newRow("odd extension") << u"d"_s << QString() << QString() << u"http://h/v.m-4"_s << u"d.mp4"_s;
    QTest::newRow("no hint") << QString() << QString() << QString() << video << u"1.mp4"_s;
    // Without a hint the address name keeps its own extension, upper case included, and the
    // query's ".mp4" is again ignored.
    QTest::newRow("no hint, query") << QString() << QString() << QString() << u"http://h/v/clip.MOV?x=y.mp4"_s
                                    << u"clip.MOV"_s;
    QTest::newRow("no hint, no extension")
        << QString() << QString() << QString() << u"http://h/play?id=3"_s << u"play.mp4"_s;
    QTest::newRow("no hint, encoded name")
        << QString() << QString() << QString() << u"http://h/%E8%A7%86%E9%A2%91.mp4"_s << u"视频.mp4"_s;
    // The decoded "../../x.mp4" keeps only its last component, so no slash reaches the name.
    QTest::newRow("no hint, encoded slash")
        << QString() << QString() << QString() << u"http://h/..%2F..%2Fx.mp4"_s << u"x.mp4"_s;
    // The leading dot is dropped so the name is not hidden, and ".mp4" is added since "profile"
    // has no extension.
    QTest::newRow("no hint, hidden name")
        << QString() << QString() << QString() << u"http://h/.profile"_s << u"profile.mp4"_s;
    QTest::newRow("no hint, no name") << QString() << QString() << QString() << u"http://h/"_s << u"video.mp4"_s;
    QTest::newRow("no hint, no address") << QString() << QString() << QString() << QString() << u"video.mp4"_s;
}

void TestDownloadName::name()
{
    QFETCH(QString, date);
    QFETCH(QString, author);
    QFETCH(QString, description);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(proposedDownloadName({date, author, description}, address), expected);
}

// templatedName fixes date 2013/06/01, description "desc\n" and id 3x9, so each row can be traced:
// {date} becomes 20130601, and {ext} becomes mov from the address, or mp4 when the address has
// none.
void TestDownloadName::templatedName_data()
{
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("name");

    const QString video = u"http://h/v/1.mov?x=1"_s;
    const QString author = u"a-b"_s;
    QTest::newRow("every field") << u"{id}_{date}_{author}_{description}.{ext}"_s << video << author
                                 << u"3x9_20130601_a-b_desc.mov"_s;
    QTest::newRow("no extension asked") << u"{author} {id}"_s << video << author << u"a-b 3x9"_s;
    QTest::newRow("extension by default") << u"{id}.{ext}"_s << u"http://h/play?id=3"_s << author << u"3x9.mp4"_s;
    QTest::newRow("fields made safe") << u"{date}.{ext}"_s << video << author << u"20130601.mov"_s;
    QTest::newRow("literal text made safe") << u"x:y*<{id}>.{ext}"_s << video << author << u"xy3x9.mov"_s;
    QTest::newRow("literal text kept") << u"快手 {id} (1).{ext}"_s << video << author << u"快手 3x9 (1).mov"_s;
    // Braces that name no known field, or are never closed, are copied as literal text.
    QTest::newRow("unknown braces stay") << u"{x}{id"_s << video << author << u"{x}{id"_s;
    QTest::newRow("one field") << u"{description}"_s << video << author << u"desc"_s;
    // A template that leaves nothing after cleaning gives plain "video".
    QTest::newRow("nothing left") << u" .."_s << video << author << u"video"_s;
    // 100 three-byte characters plus "3x9" are cut to 82 characters, so with ".mov" the name is 82
    // × 3 + 4 = 250 bytes; the id falls past the cut and the extension stays.
    QTest::newRow("too long, extension kept")
        << repeated(u"视"_s, 100) + u"{id}.{ext}"_s << video << author << repeated(u"视"_s, 82) + u".mov"_s;
    // Each field loses its own dots and blanks at its ends, not only the whole name.
    QTest::newRow("each field cleaned on its own")
        << u"{author}_{id}.{ext}"_s << video << u"作者. "_s << u"作者_3x9.mov"_s;
}

void TestDownloadName::templatedName()
{
    QFETCH(QString, nameTemplate);
    QFETCH(QString, address);
    QFETCH(QString, author);
    QFETCH(QString, name);
    // The slash in the date and the line break in the description are fixed here, so every row
    // also checks that they are removed.
    const NameHint hint{u"2013/06/01"_s, author, u"desc\n"_s};
    QCOMPARE(templatedDownloadName(nameTemplate, hint, u"3x9"_s, address), name);
    // encodeName gives the bytes handed to the operating system; every templated name must fit
    // MaxDownloadNameBytes in those bytes.
    QVERIFY(QFile::encodeName(name).size() <= MaxDownloadNameBytes);
}

void TestDownloadName::longNamesAreCutWhole_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    // ".mp4" leaves 246 bytes: 82 three-byte characters.
    const QString fits = repeated(u"视"_s, 82);
    QTest::newRow("chinese that fits") << fits << fits + u".mp4"_s;
    // One character past the fit is dropped whole, never split inside its three bytes.
    QTest::newRow("chinese one too long") << fits + u"频"_s << fits + u".mp4"_s;
    // 400 three-byte characters are cut to 82, which is 41 pairs.
    QTest::newRow("chinese far too long") << repeated(u"视频"_s, 200) << repeated(u"视频"_s, 41) + u".mp4"_s;
    // 247 one-byte letters are cut to 246, ahead of ".mp4".
    QTest::newRow("ascii one too long") << repeated(u"a"_s, 247) << repeated(u"a"_s, 246) + u".mp4"_s;
    // A four-byte character is two UTF-16 units; neither half may be left alone.
    QTest::newRow("pairs kept whole") << u"ab"_s + repeated(u"😀"_s, 70) << u"ab"_s + repeated(u"😀"_s, 61) + u".mp4"_s;
    // 81 characters take 243 bytes, the blank makes 244 and the next 频 would reach 247, so the cut
    // falls after the blank, which is then trimmed.
    QTest::newRow("no space before the extension after a cut")
        << repeated(u"视"_s, 81) + u" 频频"_s << repeated(u"视"_s, 81) + u".mp4"_s;
}

void TestDownloadName::longNamesAreCutWhole()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    // Only the description is set, so the name is the description cut to fit, plus the address's
    // extension.
    const QString name = proposedDownloadName({{}, {}, description}, u"http://h/v.mp4"_s);
    QCOMPARE(name, expected);
    QVERIFY(utf8Size(name) <= MaxDownloadNameBytes);
    // 255 bytes is the usual limit for one file name, so a name within MaxDownloadNameBytes must
    // still leave room for ".part".
    QVERIFY(utf8Size(name + u".part"_s) <= 255);
}

void TestDownloadName::numberedNamesFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // Exactly 250 bytes: 82 × 3 + 4.
    const QString longest = repeated(u"长"_s, 82) + u".mp4"_s;
    QTest::newRow("the name itself") << u"a.mp4"_s << 0 << u"a.mp4"_s;
    QTest::newRow("before the extension") << u"a.mp4"_s << 1 << u"a (1).mp4"_s;
    // An extension counts only up to ten characters after the dot; with eleven the number goes at
    // the end.
    QTest::newRow("ten characters are an extension") << u"a.abcdefghij"_s << 2 << u"a (2).abcdefghij"_s;
    QTest::newRow("eleven are not") << u"a.abcdefghijk"_s << 2 << u"a.abcdefghijk (2)"_s;
    // A dot followed by a blank starts no extension, so the number goes at the end.
    QTest::newRow("a blank ends no extension") << u"Hi. there"_s << 1 << u"Hi. there (1)"_s;
    QTest::newRow("no extension") << u"v1.0 final"_s << 3 << u"v1.0 final (3)"_s;
    // " (9999)" takes 7 bytes: 79 × 3 + 7 + 4 = 248, while 80 characters would make 251.
    QTest::newRow("longest, cut for the number") << longest << 9999 << repeated(u"长"_s, 79) + u" (9999).mp4"_s;
    // No extension here: " (12)" takes 5 bytes, so 4 + 80 × 3 + 5 = 249 fits, while 81 characters
    // would make 252.
    QTest::newRow("early dot in a long name, cut for the number")
        << u"Hi. "_s + repeated(u"长"_s, 82) << 12 << u"Hi. "_s + repeated(u"长"_s, 80) + u" (12)"_s;
    // Number 0 adds nothing but still cuts: 4 + 82 × 3 = 250.
    QTest::newRow("early dot in a name too long")
        << u"Hi. "_s + repeated(u"长"_s, 200) << 0 << u"Hi. "_s + repeated(u"长"_s, 82);
}

// Every numbered name fits the longest name, with room for ".part".
void TestDownloadName::numberedNamesFit()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    const QString numbered = numberedFileName(name, number);
    QCOMPARE(numbered, expected);
    QVERIFY(utf8Size(numbered) <= MaxDownloadNameBytes);
}

void TestDownloadName::reservationNumbersTakenNames_data()
{
    QTest::addColumn<QStringList>("existing"); // a part file among them is held by its download
    QTest::addColumn<QStringList>("abandoned"); // part files whose download is gone
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList{u"other.mp4"_s} << QStringList() << u"a.mp4"_s << u"a.mp4"_s;
    QTest::newRow("taken") << QStringList{u"a.mp4"_s} << QStringList() << u"a.mp4"_s << u"a (1).mp4"_s;
    QTest::newRow("taken twice") << QStringList{u"a.mp4"_s, u"a (1).mp4"_s} << QStringList() << u"a.mp4"_s
                                 << u"a (2).mp4"_s;
    QTest::newRow("part name taken") << QStringList{u"a.mp4.part"_s} << QStringList() << u"a.mp4"_s << u"a (1).mp4"_s;
    // Each number is checked against both the name and its part name: (1) is ruled out by its held
    // part, so (2) is chosen.
    QTest::newRow("name and next part name taken")
        << QStringList{u"a.mp4"_s, u"a (1).mp4.part"_s} << QStringList() << u"a.mp4"_s << u"a (2).mp4"_s;
    // An abandoned part that no one holds locked does not block the name; the reservation takes it
    // over.
    QTest::newRow("abandoned part name") << QStringList() << QStringList{u"a.mp4.part"_s} << u"a.mp4"_s << u"a.mp4"_s;
    QTest::newRow("name taken, next part abandoned")
        << QStringList{u"a.mp4"_s} << QStringList{u"a (1).mp4.part"_s} << u"a.mp4"_s << u"a (1).mp4"_s;
    QTest::newRow("no extension") << QStringList{u"a"_s} << QStringList() << u"a"_s << u"a (1)"_s;
    const QString longest = repeated(u"视"_s, 82) + u".mp4"_s;
    // Numbering the 250-byte name drops two characters: 80 × 3 + 4 for " (1)" + 4 = 248.
    QTest::newRow("longest name") << QStringList{longest} << QStringList() << longest
                                  << repeated(u"视"_s, 80) + u" (1).mp4"_s;
    // The tail after an early dot is no extension: the stem is cut instead.
    const QString earlyDot = u"Hi. "_s + repeated(u"长"_s, 82);
    QTest::newRow("early dot in the longest name")
        << QStringList{earlyDot} << QStringList() << earlyDot << u"Hi. "_s + repeated(u"长"_s, 80) + u" (1)"_s;
}

void TestDownloadName::reservationNumbersTakenNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, abandoned);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // All files start empty and closed; the .part names among existing are then reopened and
    // locked below, while the abandoned ones stay unlocked.
    QVERIFY(createEmpty(dir, existing + abandoned));
    std::vector<std::unique_ptr<QFile>> writers;
    for (const QString& held : existing) {
        if (!held.endsWith(u".part"_s))
            continue;
        auto& writer = writers.emplace_back(std::make_unique<QFile>(dir.filePath(held)));
        // A ReadOnly descriptor is enough for flock; the locks last as long as writers, through
        // the reservation and the checks after it.
        QVERIFY(writer->open(QIODevice::ReadOnly) && ::flock(writer->handle(), LOCK_EX | LOCK_NB) == 0);
    }
    PartFile part;
    // On success the part file targetPath() + ".part" exists and the target itself does not yet,
    // as the checks below require.
    const FileResult<> reserved = part.reserveNumbered(dir.path(), name);
    QVERIFY2(reserved, qPrintable(reserved ? QString() : reserved.error().path + u": "_s + reserved.error().detail));
    QCOMPARE(part.targetPath(), dir.filePath(expected));
    QCOMPARE(part.path(), dir.filePath(expected + u".part"_s));
    QVERIFY(QFileInfo(part.path()).isFile());
    QVERIFY(!QFileInfo::exists(part.targetPath()));
    // Nothing listed as existing may be removed by the reservation.
    for (const QString& held : existing)
        QVERIFY2(QFileInfo::exists(dir.filePath(held)), qPrintable(held));
}

// A name the system cannot use at all says why at once: it is not taken,
// and no other number would do better.
void TestDownloadName::unusableNameFailsAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PartFile part;
    // A 300-character folder name is too long for the system, so creating anything inside fails
    // with ENAMETOOLONG. That must come back at once as NameUnusable with the system's message,
    // instead of trying further numbers.
    const FileResult<> reserved = part.reserveNumbered(dir.filePath(QString(300, u'n')), u"a.mp4"_s);
    QVERIFY(!reserved);
    QCOMPARE(reserved.error().kind, FileError::Kind::NameUnusable);
    QCOMPARE(reserved.error().detail, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
}

void TestDownloadName::savedCopyIsOnlyTheSameVideo_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("recorded"); // name=address of the files that say where they are from
    QTest::addColumn<QString>("expected"); // empty: no copy, the video is to be downloaded

    const QString a = u"http://h/a.mp4"_s;
    QTest::newRow("nothing there") << QStringList() << QStringList() << QString();
    QTest::newRow("this video") << QStringList{u"v.mp4"_s} << QStringList{u"v.mp4="_s + a} << u"v.mp4"_s;
    QTest::newRow("another video") << QStringList{u"v.mp4"_s} << QStringList{u"v.mp4=http://h/b.mp4"_s} << QString();
    QTest::newRow("another video, this one numbered")
        << QStringList{u"v.mp4"_s, u"v (1).mp4"_s} << QStringList{u"v.mp4=http://h/b.mp4"_s, u"v (1).mp4="_s + a}
        << u"v (1).mp4"_s;
    // A file system without user attributes keeps no record: nothing is
    // claimed as this video.
    QTest::newRow("no record kept") << QStringList{u"v.mp4"_s, u"v (1).mp4"_s} << QStringList() << QString();
    // The search stops at the first free name, v (1).mp4, so the matching v (2).mp4 past it is
    // never found.
    QTest::newRow("looked for up to the first free name")
        << QStringList{u"v.mp4"_s, u"v (2).mp4"_s} << QStringList{u"v (2).mp4="_s + a} << QString();
    // v.mp4 is absent but its part name exists, so the search goes past it and finds v (1).mp4.
    QTest::newRow("past a name being downloaded to")
        << QStringList{u"v.mp4.part"_s, u"v (1).mp4"_s} << QStringList{u"v (1).mp4="_s + a} << u"v (1).mp4"_s;
}

void TestDownloadName::savedCopyIsOnlyTheSameVideo()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, recorded);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createEmpty(dir, existing));
    // Maps each recorded file's full path to its address; read returns an empty string for a path
    // with no record.
    std::map<QString, QString> records;
    for (const QString& record : recorded)
        records[dir.filePath(record.section(u'=', 0, 0))] = record.section(u'=', 1);
    const auto read = [&records](const QString& path) {
        const auto found = records.find(path);
        return found == records.end() ? QString() : found->second;
    };
    // savedCopy takes the reader as its last argument, so the rows decide what each file records
    // without touching file attributes.
    const QString copy = savedCopy(dir.path(), u"v.mp4"_s, u"http://h/a.mp4"_s, read);
    // An empty expected means no copy, and savedCopy must then return an empty string.
    QCOMPARE(copy, expected.isEmpty() ? QString() : dir.filePath(expected));
}

void TestDownloadName::partNamesFitTheFileSystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chosen"); // the user chose it and agreed to replace it; else numbered names
    QTest::addColumn<QStringList>("existing");

    // a250 is 246 + 4 = 250 bytes, a255 is 251 + 4 = 255, han253 is 83 × 3 + 4 = 253 and emoji254
    // is 62 × 4 + 4 = 254; all but a250 leave no room for ".part" in 255 bytes, and a250's own
    // part name is taken.
    const QString a250 = QString(246, u'a') + u".mp4"_s;
    const QString a255 = QString(251, u'a') + u".mp4"_s;
    const QString han253 = repeated(u"视"_s, 83) + u".mp4"_s;
    const QString emoji254 = repeated(u"😀"_s, 62) + u".mp4"_s;
    QTest::newRow("250 bytes, its part name taken") << a250 << true << QStringList{a250 + u".part"_s};
    QTest::newRow("255 bytes") << a255 << true << QStringList{a255};
    QTest::newRow("253 bytes of Chinese") << han253 << true << QStringList();
    QTest::newRow("254 bytes of emoji") << emoji254 << true << QStringList();
    // The plain part name and the (1) part name are both taken; 242 letters + " (1)" + ".mp4" is
    // 250 bytes, the cut numbered form of a250.
    QTest::newRow("250 bytes numbered, its part name taken")
        << a250 << false << QStringList{a250 + u".part"_s, u"a"_s.repeated(242) + u" (1).mp4.part"_s};
}

// "NAME.part", or another new name when that is taken: each is a name the file
// system takes, cut at a character, never in one.
void TestDownloadName::partNamesFitTheFileSystem()
{
    QFETCH(QString, name);
    QFETCH(bool, chosen);
    QFETCH(QStringList, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createEmpty(dir, existing));
    PartFile part;
    // Replace reserves for the chosen path itself, while a numbered reservation may change the
    // name.
    const FileResult<> reserved
        = chosen ? part.reserveReplacing(dir.filePath(name)) : part.reserveNumbered(dir.path(), name);
    QVERIFY2(reserved, qPrintable(reserved ? QString() : reserved.error().path + u": "_s + reserved.error().detail));
    const QFileInfo info(part.path());
    QVERIFY(info.isFile());
    QCOMPARE(info.absolutePath(), dir.path());
    // Whatever part name is chosen stays in this folder, fits 255 bytes and ends in ".part"; valid
    // UTF-16 shows no surrogate pair was split by a cut.
    QVERIFY2(utf8Size(info.fileName()) <= 255, qPrintable(info.fileName()));
    QVERIFY(info.fileName().endsWith(u".part"_s));
    QVERIFY(info.fileName().isValidUtf16());
    // With Replace the target stays the chosen name even when the part name had to change.
    if (chosen)
        QCOMPARE(part.targetPath(), dir.filePath(name));
    // After publish the target, not the part name, holds the written bytes.
    QVERIFY(part.write("bytes") && part.publish());
    QCOMPARE(readAll(part.targetPath()), QByteArray("bytes"));
}

void TestDownloadName::sizesAsShown_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing") << qint64(0) << u"0 B"_s;
    // 1023 stays in bytes with no decimal; from 1024 the unit is KB with one decimal.
    QTest::newRow("under a kilobyte") << qint64(1023) << u"1023 B"_s;
    QTest::newRow("a kilobyte") << qint64(1024) << u"1.0 KB"_s;
    // 55350 / 1024 = 54.05..., shown to one decimal as 54.1.
    QTest::newRow("sample video") << qint64(55'350) << u"54.1 KB"_s;
    // 5 MB plus 200 KB is 5.195... MB, shown as 5.2.
    QTest::newRow("megabytes") << qint64(5 * 1024 * 1024 + 200 * 1024) << u"5.2 MB"_s;
    QTest::newRow("gigabytes") << qint64(3) * 1024 * 1024 * 1024 << u"3.0 GB"_s;
}

void TestDownloadName::sizesAsShown()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(formatBytes(bytes), shown);
    // Restates formatSpeed's own rule (the size, per second); the table pins the units.
    QCOMPARE(formatSpeed(double(bytes)), shown + u"/s"_s);
}

void TestDownloadName::ratesAsCurlSpellsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes"); // 0: refused
    QTest::newRow("bytes") << u"512000"_s << qint64(512'000);
    QTest::newRow("K") << u"500K"_s << qint64(500 * 1024);
    QTest::newRow("k") << u"500k"_s << qint64(500 * 1024);
    QTest::newRow("M") << u"2M"_s << qint64(2 * 1024 * 1024);
    // 1.5 × 1024 × 1024 = 1536 × 1024 = 1572864 bytes.
    QTest::newRow("decimal M") << u"1.5m"_s << qint64(1536 * 1024);
    QTest::newRow("G") << u"1G"_s << qint64(1024) * 1024 * 1024;
    QTest::newRow("one byte") << u"1"_s << qint64(1);
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("nothing a second") << u"0"_s << qint64(0);
    // Half a byte is under one byte and is refused.
    QTest::newRow("under a byte") << u"0.5"_s << qint64(0);
    QTest::newRow("negative") << u"-1M"_s << qint64(0);
    QTest::newRow("plus sign") << u"+1M"_s << qint64(0);
    QTest::newRow("unknown unit") << u"3T"_s << qint64(0);
    QTest::newRow("unit alone") << u"M"_s << qint64(0);
    QTest::newRow("two units") << u"1KK"_s << qint64(0);
    // Exponent notation is refused, though 1e3 would read as a number elsewhere.
    QTest::newRow("exponent") << u"1e3"_s << qint64(0);
    // A leading blank is refused instead of skipped.
    QTest::newRow("blank") << u" 1K"_s << qint64(0);
    QTest::newRow("two points") << u"1.2.3"_s << qint64(0);
    QTest::newRow("beyond any line") << u"99999999G"_s << qint64(0);
}

void TestDownloadName::ratesAsCurlSpellsThem()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    // value_or(0) makes a refused text compare as 0; since "0" itself is refused, no accepted row
    // can expect 0.
    QCOMPARE(parseByteRate(text).value_or(0), bytes);
}

// Builds a main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDownloadName)
#include "tst_downloadname.moc"
