/*
 * Checks findText against QStringView::indexOf on the same haystack, needle and start, so every
 * result must match, including -1 for no match. Table rows cover match positions, start bounds,
 * empty inputs and surrogates. A random pass then runs three thousand searches over a three-letter
 * alphabet.
 */
#include "text/TextSearch.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestTextSearch : public QObject
{
    Q_OBJECT
private slots:
    void cases_data();
    void cases();
    void agreesWithQtOnRandomText();
};

void TestTextSearch::cases_data()
{
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");

    // Layout: 40 'x', the marker at index 40, 17 'y', then poster=" at the very end.
    const QString page = QString(40, u'x') + u"<div id=\"qqzone_web\">"_s + QString(17, u'y') + u"poster=\""_s;
    QTest::newRow("marker inside the vector loop") << page << u"<div id=\"qqzone_web\">"_s << 0;
    QTest::newRow("marker in the tail") << page << u"poster=\""_s << 0;
    // The only "<div" starts at 40, so starting from 41 must give -1.
    QTest::newRow("from after the only match") << page << u"<div"_s << 41;
    QTest::newRow("match at from") << page << u"<div"_s << 40;
    QTest::newRow("needle at the very end") << u"abcdefghijklmnopqrstuvwxyz"_s << u"yz"_s << 0;
    QTest::newRow("needle is the haystack") << u"abcdefghij"_s << u"abcdefghij"_s << 0;
    QTest::newRow("longer than the haystack") << u"abc"_s << u"abcd"_s << 0;
    // The haystack ends in "axxa": the first and last letters of "abba" match there, but the
    // middle never does, so the answer is -1.
    QTest::newRow("first and last agree, middle not") << QString(30, u'a') + u"axxa"_s << u"abba"_s << 0;
    QTest::newRow("overlapping candidates") << u"aaaaaaaaaaaaaaaaaaab"_s << u"aab"_s << 0;
    QTest::newRow("two characters") << QString(33, u'.') + u"\r\n"_s << u"\r\n"_s << 0;
    QTest::newRow("single character") << u"a:b"_s << u":"_s << 0;
    // Empty needles, negative starts and starts past the end take whatever indexOf does with them.
    QTest::newRow("empty needle") << u"abc"_s << QString() << 1;
    QTest::newRow("empty haystack") << QString() << u"ab"_s << 0;
    QTest::newRow("negative from") << u"abcabc"_s << u"bc"_s << -5;
    QTest::newRow("from past the end") << u"abcabc"_s << u"bc"_s << 9;
    // The needle begins with a surrogate pair and must be found at the second emoji, not the
    // first.
    QTest::newRow("surrogates") << u"前😀后😀"_s << u"😀后"_s << 0;
    QTest::newRow("high code units") << QString(20, QChar(0xFFFF)) + u"\uFFFE\uFFFF"_s << u"\uFFFE\uFFFF"_s << 0;
}

void TestTextSearch::cases()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QCOMPARE(findText(haystack, needle, from), QStringView(haystack).indexOf(needle, from));
}

void TestTextSearch::agreesWithQtOnRandomText()
{
    // A small alphabet makes partial matches frequent, which is where a
    // vectorised search goes wrong.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 3000; ++round) {
        // Haystacks run from 0 to 119 units and needles from 1 to 5. Starts run from -2 to 39, so
        // negative starts and starts past the end of short haystacks both occur.
        QString haystack(random.bounded(0, 120), Qt::Uninitialized);
        for (QChar& c : haystack)
            c = QChar(u'a' + random.bounded(3));
        QString needle(random.bounded(1, 6), Qt::Uninitialized);
        for (QChar& c : needle)
            c = QChar(u'a' + random.bounded(3));
        const int from = random.bounded(-2, 40);
        QCOMPARE(findText(haystack, needle, from), QStringView(haystack).indexOf(needle, from));
    }
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
