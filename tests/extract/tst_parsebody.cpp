/*
 * Feeds pages through ParseBody and checks the thirteen text slots it leaves in a PageRecord. Slot
 * 0 holds the page, each odd slot holds the rest of the page after one marker, and the even slot
 * after it holds the field cut from that block. Each call starts from the record it is given, so a
 * marker the new page lacks leaves the old block in place, and that block's field is cut from it
 * again.
 */
#include "extract/PageRecord.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

QString crlfLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return text;
}

// There is one line per marker: the author block, the avatar, the date, then the poster and video
// on a single line.
const QStringList WorkedExample = {
    u"<html><body>"_s,
    u"<div id=\"qqzone_web\">"_s,
    u"<span>demo_user: sunset over the lake </span>"_s,
    u"<img src=\"/avatar/42.jpg\">"_s,
    u"</div>"_s,
    u"<p style=\"white-space:nowrap;\"> 2013-06-01 </p>"_s,
    u"<video poster=\"/poster/7.jpg\" src=\"/video/7.mp4\"></video>"_s,
    u"</body></html>"_s,
};

// from counts lines from 1, so tailLines(3) is the third line onward, each line ending in its CR
// LF.
QString tailLines(int from)
{
    return crlfLines(WorkedExample.mid(from - 1));
}

// record is taken by value, so passing an earlier result replays a later page over its slots
// without changing the caller's copy.
PageRecord parsed(const QString& page, PageRecord record = {})
{
    record.setText(PageRecord::PageText, page);
    ParseBody(record);
    return record;
}

} // namespace

class TestParseBody : public QObject
{
    Q_OBJECT
private slots:
    void workedExample();
    void fields_data();
    void fields();
    void failedStepsKeepThePreviousPage();
    void noMarkersOnFirstPage();
    void lastSlotsStayEmpty();
};

void TestParseBody::workedExample()
{
    const PageRecord r = parsed(crlfLines(WorkedExample));
    QCOMPARE(r[1], u"\r\n"_s + tailLines(3));
    QCOMPARE(r[2], u"demo_user"_s);
    // Slot 3 is the author block from its first colon on; slot 4 drops the colon, the closing span
    // and the surrounding spaces.
    QCOMPARE(r[3], u": sunset over the lake </span>\r\n"_s + tailLines(4));
    QCOMPARE(r[4], u"sunset over the lake"_s);
    QCOMPARE(r[5], u" 2013-06-01 </p>\r\n"_s + tailLines(7));
    QCOMPARE(r[6], u"2013-06-01"_s);
    QCOMPARE(r[7], u"/avatar/42.jpg\">\r\n"_s + tailLines(5));
    QCOMPARE(r[8], u"/avatar/42.jpg"_s);
    QCOMPARE(r[9], u"/poster/7.jpg\" src=\"/video/7.mp4\"></video>\r\n"_s + tailLines(8));
    QCOMPARE(r[10], u"/poster/7.jpg"_s);
    QCOMPARE(r[11], u"/video/7.mp4\"></video>\r\n"_s + tailLines(8));
    QCOMPARE(r[12], u"/video/7.mp4"_s);
    QCOMPARE(r[0], crlfLines(WorkedExample));
}

// One page, a few slots checked: the rules that are easy to get subtly wrong.
void TestParseBody::fields_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("expected");

    const QString author = u"<div id=\"qqzone_web\">"_s;
    QTest::newRow("author marker twice bounds the avatar search")
        << author + u"<span>a: b</span>"_s + author + u"<img src=\"/x.jpg\">"_s << 8 << QString();
    QTest::newRow("author marker in capitals does not match")
        << u"<DIV id=\"qqzone_web\"><span>a: b</span>"_s << 2 << QString();
    QTest::newRow("author keeps spaces and tabs") << author + u" \t<span>x y:d</span>"_s << 2 << u" \tx y"_s;
    QTest::newRow("author keeps a lone LF and a lone CR")
        << author + u"\n<span>a\rb\r\n:d</span>"_s << 2 << u"\na\rb"_s;
    // From ": time: 5<6</span>", every colon and every < are removed and the ends are trimmed,
    // leaving "time 56".
    QTest::newRow("description loses every colon and <")
        << author + u"<span>demo: time: 5<6</span>"_s << 4 << u"time 56"_s;
    QTest::newRow("author before the first colon") << author + u"<span>demo: time: 5<6</span>"_s << 2 << u"demo"_s;
    QTest::newRow("description trims spaces only") << author + u"<span>a:\t x \t</span>"_s << 4 << u"\t x \t"_s;
    QTest::newRow("no colon empties the author") << author + u"<span>nobody</span>"_s << 2 << QString();
    // The avatar runs to the next >, with every double quote removed rather than stopping at the
    // first quote.
    QTest::newRow("avatar keeps further attributes")
        << author + u"<span>a:b</span><img src=\"/a.jpg\" alt=\"x\">"_s << 8 << u"/a.jpg alt=x"_s;
    QTest::newRow("avatar only behind the author marker")
        << u"<img src=\"/early.jpg\">"_s + author + u"<span>a:b</span>"_s << 8 << QString();
    QTest::newRow("date trimmed of spaces") << u"white-space:nowrap;\"> 2013-06-01 </p>"_s << 6 << u"2013-06-01"_s;
    QTest::newRow("date is never cut short")
        << u"white-space:nowrap;\">"_s + QString(300, u'9') + u"<"_s << 6 << QString(300, u'9');
    QTest::newRow("date without < is empty") << u"white-space:nowrap;\"> 2013"_s << 6 << QString();
    QTest::newRow("poster up to the next quote") << u"poster=\"/p.jpg\" src=\"/v.mp4\""_s << 10 << u"/p.jpg"_s;
    QTest::newRow("poster without a quote is empty") << u"poster=\"/p.jpg"_s << 10 << QString();
    QTest::newRow("poster in single quotes does not match") << u"poster='/p.jpg' src=\"/v.mp4\""_s << 12 << QString();
    QTest::newRow("poster with spaces does not match") << u"poster = \"/p.jpg\" src=\"/v.mp4\""_s << 10 << QString();
    // The video is looked for only behind the poster marker, so a src before it is missed.
    QTest::newRow("src before poster gives no video")
        << u"<video src=\"/v.mp4\" poster=\"/p.jpg\">"_s << 12 << QString();
    QTest::newRow("video up to the next quote") << u"poster=\"/p.jpg\" src=\"/v.mp4\">"_s << 12 << u"/v.mp4"_s;
    QTest::newRow("NUL and a lone surrogate pass through") << author + u"<span>a"_s + QChar(0) + QChar(0xD800)
            + u"b:c</span>"_s << 2 << u"a"_s + QChar(0) + QChar(0xD800) + u"b"_s;
    // The emoji is two UTF-16 units, and it survives both the cut at the colon and the trim.
    QTest::newRow("non-BMP characters count as two units")
        << author + u"<span>😀名字: 描述😀 </span>"_s << 4 << u"描述😀"_s;
}

void TestParseBody::fields()
{
    QFETCH(QString, page);
    QFETCH(int, slot);
    QFETCH(QString, expected);
    QCOMPARE(parsed(page)[slot], expected);
}

void TestParseBody::failedStepsKeepThePreviousPage()
{
    const PageRecord first = parsed(crlfLines(WorkedExample));
    // A page with a date, but no author, poster or video marker.
    const QString second = u"<p style=\"white-space:nowrap;\">2020-02-02</p>"_s;
    // The second page has only the date marker, so slots 0, 5 and 6 change and the rest stay as
    // the first page left them.
    const PageRecord r = parsed(second, first);

    QCOMPARE(r[0], second);
    QCOMPARE(r[6], u"2020-02-02"_s);
    // Everything else is derived from the blocks the first page left.
    for (int slot : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12})
        QCOMPARE(r[slot], first[slot]);

    // The poster marker without a video marker behind it: slot 12 comes from
    // the old video block, slot 10 from the new poster block.
    const PageRecord third = parsed(u"poster=\"/new.jpg\">"_s, r);
    QCOMPARE(third[10], u"/new.jpg"_s);
    // With no src marker behind the new poster, the old video block and its address remain.
    QCOMPARE(third[11], first[11]);
    QCOMPARE(third[12], u"/video/7.mp4"_s);

    // A new author block without a colon: slot 3 keeps the old tail, slot 4 is
    // recomputed from it, slot 2 becomes empty.
    const PageRecord fourth = parsed(u"<div id=\"qqzone_web\"><span>x</span>"_s, third);
    QCOMPARE(fourth[2], QString());
    QCOMPARE(fourth[3], first[3]);
    QCOMPARE(fourth[4], u"sunset over the lake"_s);
    // The new author block holds no image, so slot 7 keeps the old avatar block and slot 8 keeps
    // its address.
    QCOMPARE(fourth[8], u"/avatar/42.jpg"_s);
}

void TestParseBody::noMarkersOnFirstPage()
{
    const PageRecord r = parsed(u"<html><body>nothing here: at all</body></html>"_s);
    // With a fresh record and no markers, every derived slot is empty; slot 0 is not checked here.
    for (int slot = 1; slot <= 12; ++slot)
        QVERIFY2(r[slot].isEmpty(), qPrintable(QString::number(slot)));
}

void TestParseBody::lastSlotsStayEmpty()
{
    const PageRecord r = parsed(crlfLines(WorkedExample));
    // ParseBody fills no slot past 12, so these slots stay empty.
    for (int slot = 13; slot < PageRecord::SlotCount; ++slot)
        QVERIFY(r[slot].isEmpty());
}

QTEST_GUILESS_MAIN(TestParseBody)
#include "tst_parsebody.moc"
