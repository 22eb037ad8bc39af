/*
 * Checks how decodeBody picks a page's encoding: a known charset from the answer first, else a
 * meta declaration near the page's start, else UTF-8, with a byte order mark taking precedence
 * over any declaration. Each row puts an ASCII head before a Chinese text in the expected
 * encoding. The result is then compared with either the right reading or a plain UTF-8 reading of
 * the same bytes.
 */
#include "net/TextDecoding.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestTextDecoding : public QObject
{
    Q_OBJECT
private slots:
    void charsetDeclaredInThePage_data();
    void charsetDeclaredInThePage();
    void byteOrderMarkComesBeforeThePage();
};

namespace {

QByteArray encoded(const char* charset, const QString& text)
{
    // Encodes with Qt's codec of that name, the same names the rows expect decodeBody to choose.
    QStringEncoder encoder(charset);
    return encoder(text);
}

} // namespace

// A page sent without a charset is read by the declaration near its start, as
// browsers read it; a charset the answer names comes first.
void TestTextDecoding::charsetDeclaredInThePage_data()
{
    QTest::addColumn<QByteArray>("head"); // ASCII, before the text
    QTest::addColumn<QByteArray>("charset"); // in the answer's Content-Type
    QTest::addColumn<QByteArray>("encoding"); // of the text in the page
    QTest::addColumn<bool>("read"); // false: the declaration does not count, the page is read as UTF-8

    QTest::newRow("meta charset") << "<html><head><meta charset=\"gbk\">"_ba << QByteArray() << "GBK"_ba << true;
    // Names GB2312 but carries GBK bytes, which the test still expects to read back whole.
    QTest::newRow("unquoted, in capitals") << "<HEAD><META CHARSET=GB2312>"_ba << QByteArray() << "GBK"_ba << true;
    QTest::newRow("http-equiv") << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"_ba
                                << QByteArray() << "GBK"_ba << true;
    QTest::newRow("content before http-equiv, Big5")
        << "<meta content='text/html;charset=big5' http-equiv='content-type'>"_ba << QByteArray() << "Big5"_ba << true;
    QTest::newRow("GB18030") << "<meta charset=\"GB18030\">"_ba << QByteArray() << "GB18030"_ba << true;
    QTest::newRow("UTF-8") << "<meta charset=utf-8>"_ba << QByteArray() << "UTF-8"_ba << true;
    QTest::newRow("after other tags and attributes")
        << "<!DOCTYPE html><html lang=\"zh\"><head><title>x</title><meta name=\"k\" content=\"charset=big5\">"
           "<meta charset=\"gbk\">"_ba
        << QByteArray() << "GBK"_ba << true;
    // A '>' inside a quoted attribute must not end the tag, so the meta inside the title attribute
    // is never taken as a declaration.
    QTest::newRow("a quoted '>' in an earlier tag")
        << "<a title=\"a>b <meta charset=big5>\"><meta charset=gbk>"_ba << QByteArray() << "GBK"_ba << true;
    QTest::newRow("the answer's charset comes first") << "<meta charset=\"gbk\">"_ba
                                                      << "utf-8"_ba
                                                      << "UTF-8"_ba << true;
    // An unknown charset from the answer is passed over, and the page's own declaration decides.
    QTest::newRow("an answer's unknown charset does not count") << "<meta charset=\"gbk\">"_ba
                                                                << "no-such-charset"_ba
                                                                << "GBK"_ba << true;
    QTest::newRow("in a comment") << "<!-- <meta charset=\"gbk\"> -->"_ba << QByteArray() << "GBK"_ba << false;
    // The meta begins at byte 1,030, after the 6-byte tag and 1,024 blanks.
    QTest::newRow("past the first 1,024 bytes")
        << "<html>" + QByteArray(1024, ' ') + "<meta charset=\"gbk\">" << QByteArray() << "GBK"_ba << false;
    QTest::newRow("http-equiv of another kind")
        << "<meta http-equiv=\"refresh\" content=\"0; charset=gbk\">"_ba << QByteArray() << "GBK"_ba << false;
    // Content alone counts only beside an http-equiv of Content-Type, as the neighbouring rows
    // show.
    QTest::newRow("content without http-equiv")
        << "<meta content=\"text/html; charset=gbk\">"_ba << QByteArray() << "GBK"_ba << false;
    QTest::newRow("unknown charset") << "<meta charset=\"no-such-charset\">"_ba << QByteArray() << "GBK"_ba << false;
    // A page that an ASCII search can read is no UTF-16 page, whatever it says.
    QTest::newRow("UTF-16 is read as UTF-8") << "<meta charset=\"utf-16\">"_ba << QByteArray() << "UTF-8"_ba << true;
    // The tag name must be meta exactly, not a longer name that begins with it.
    QTest::newRow("not a meta tag") << "<metadata charset=\"gbk\">"_ba << QByteArray() << "GBK"_ba << false;
    QTest::newRow("no declaration") << "<html><head><title>x</title>"_ba << QByteArray() << "GBK"_ba << false;
}

void TestTextDecoding::charsetDeclaredInThePage()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, read);

    // Characters each encoding has; GB18030 also one that GBK lacks.
    const QString text = encoding == "Big5" ? u"山城小李: 火鍋真好吃"_s
        : encoding == "GB18030"             ? u"山城小李: 火锅真好吃 𠀀"_s
                                            : u"山城小李: 火锅真好吃"_s;
    // The closing tag after the text must come through too, so decoding has to continue past the
    // encoded text.
    const QByteArray body = head + encoded(encoding.constData(), text) + "</head>";
    const QString decoded = decodeBody(body, charset);
    if (read)
        QCOMPARE(decoded, QString::fromLatin1(head) + text + u"</head>"_s);
    else
        QCOMPARE(decoded, QString::fromUtf8(body));
}

void TestTextDecoding::byteOrderMarkComesBeforeThePage()
{
    const QString page = u"<meta charset=\"gbk\">山城小李"_s;
    // UTF-16LE bytes behind their byte order mark are read as UTF-16, though the page declares
    // gbk.
    QCOMPARE(decodeBody("\xff\xfe" + encoded("UTF-16LE", page), {}), page);
    // A UTF-8 byte order mark is dropped from the text, not kept as a character.
    QCOMPARE(decodeBody("\xef\xbb\xbf" + page.toUtf8(), {}), page);
}

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
