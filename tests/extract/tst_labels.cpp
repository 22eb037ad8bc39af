/*
 * Table-driven checks of the three label shorteners. Each _data slot lists an input and the text
 * expected on screen, and its partner slot fetches the pair and compares one call's result. Author
 * labels keep at most eight UTF-16 units, descriptions ten and dates a thousand. Longer text is
 * cut and ends in "..", and a cut that would split a surrogate pair falls before the pair.
 */
#include "extract/Labels.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestLabels : public QObject
{
    Q_OBJECT
private slots:
    void author_data();
    void author();
    void description_data();
    void description();
    void date_data();
    void date();
};

void TestLabels::author_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("8 characters") << u"一二三四五六七八"_s << u"一二三四五六七八"_s;
    // Nine units is one past the author limit, so the first eight stay and ".." follows them.
    QTest::newRow("9 characters") << u"一二三四五六七八九"_s << u"一二三四五六七八.."_s;
    QTest::newRow("worked example") << u"demo_user"_s << u"demo_use.."_s;
    // A cut never splits a surrogate pair: it ends before the pair.
    QTest::newRow("pair across the cut") << u"1234567😀"_s << u"1234567.."_s;
    // Six digits and the two-unit emoji fill exactly eight units, so the pair stays whole and only
    // the trailing 9 is cut.
    QTest::newRow("pair before the cut") << u"123456😀9"_s << u"123456😀.."_s;
}

void TestLabels::author()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(authorLabelText(name), shown);
}

void TestLabels::description_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shown");
    // Unlike author and date, an empty description shows a fixed placeholder instead of nothing.
    QTest::newRow("empty") << QString() << u"该视频暂无描述"_s;
    QTest::newRow("1 character") << u"a"_s << u"a"_s;
    QTest::newRow("10 characters") << u"0123456789"_s << u"0123456789"_s;
    QTest::newRow("11 characters") << u"0123456789A"_s << u"0123456789.."_s;
    QTest::newRow("worked example") << u"sunset over the lake"_s << u"sunset ove.."_s;
    // The text is 9 + 2 + 1 = 12 units, and a cut at ten would leave half the pair, so only nine
    // are kept.
    QTest::newRow("pair across the cut") << u"123456789😀x"_s << u"123456789.."_s;
}

void TestLabels::description()
{
    QFETCH(QString, description);
    QFETCH(QString, shown);
    QCOMPARE(descriptionLabelText(description), shown);
}

void TestLabels::date_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("worked example") << u"2013-06-01"_s << u"2013-06-01"_s;
    // Whole up to the longest text the window lays out, LongestLaidOut.
    QTest::newRow("1,000 characters") << QString(1000, u'7') << QString(1000, u'7');
    QTest::newRow("1,001 characters") << QString(1001, u'7') << QString(1000, u'7') + u".."_s;
    // However long the page makes it, the label stays short enough to draw.
    QTest::newRow("10 million characters") << QString(10'000'000, u'7') << QString(1000, u'7') + u".."_s;
    QTest::newRow("pair across the cut") << QString(999, u'7') + u"😀"_s << QString(999, u'7') + u".."_s;
}

void TestLabels::date()
{
    QFETCH(QString, date);
    QFETCH(QString, shown);
    QCOMPARE(dateLabelText(date), shown);
}

QTEST_GUILESS_MAIN(TestLabels)
#include "tst_labels.moc"
