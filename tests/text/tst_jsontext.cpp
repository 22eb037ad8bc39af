/*
 * Checks that JsonObjectText writes, byte for byte, what QJsonDocument writes in compact form for
 * the same object. The reference side is always built as a QJsonObject and serialised by Qt, while
 * our writer gets the raw input. Coverage comes from a table of awkward texts, three thousand
 * random texts drawn from a small alphabet, and one object exercising repeated keys, nesting,
 * arrays and integer extremes.
 */
#include "net/TextDecoding.h"
#include "text/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

// The command line's lines were written by QJsonDocument, after replacing
// half a surrogate pair by U+FFFD; scripts compare them byte for byte, so the
// writer is held to exactly that.
class TestJsonText : public QObject
{
    Q_OBJECT
private slots:
    void textsAsQtWritesThem_data();
    void textsAsQtWritesThem();
    void agreesWithQtOnRandomTexts();
    void objectsAsQtWritesThem();
};

namespace {

// Compact form is the reference: no spaces or newlines between tokens.
QByteArray byQt(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only the reference is handed the text after withoutLoneSurrogates, so ours() must make that
// replacement itself to match.
QByteArray byQt(const QString& text)
{
    return byQt(QJsonObject{{u"text"_s, withoutLoneSurrogates(text)}});
}

// The same one-field object under the key "text", written by the writer under test.
QByteArray ours(const QString& text)
{
    JsonObjectText object;
    object.insert("text"_L1, text);
    return object.toJson();
}

// Builds a string from raw UTF-16 code units, so lone or misordered surrogate halves can be made,
// which a string literal cannot spell.
QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar*>(list.begin()), qsizetype(list.size()));
}

} // namespace

void TestJsonText::textsAsQtWritesThem_data()
{
    QTest::addColumn<QString>("text");

    // All 32 units from U+0000 to U+001F, each of which JSON must escape.
    QString controls;
    for (char16_t unit = 0; unit < 0x20; ++unit)
        controls += QChar(unit);
    QTest::newRow("empty") << QString();
    QTest::newRow("plain address") << u"http://127.0.0.1:8796/video/1.mp4?a=1&b=2#x"_s;
    QTest::newRow("quotes and backslashes") << u"say \"hi\" \\ \\\\ \\\"\""_s;
    QTest::newRow("slash and DEL go out as they are") << u"</script>\x7f"_s;
    QTest::newRow("every control character") << controls;
    QTest::newRow("NUL between letters") << u"a"_s + QChar(0) + u"b"_s;
    QTest::newRow("Chinese") << u"山城小李的作品，火锅真好吃！"_s;
    QTest::newRow("two-byte letters") << u"café © ߿ \u0080"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s;
    QTest::newRow("byte order mark and noncharacters") << u"\ufeff\ufdd0\ufffe\uffff"_s;
    QTest::newRow("outside the BMP") << u"😀 𠀀 \U0010FFFF \U0001FFFF"_s;
    QTest::newRow("lone high surrogate inside") << units({u'a', 0xd800, u'b'});
    QTest::newRow("lone high surrogate at the end") << units({u'a', 0xdbff});
    QTest::newRow("lone low surrogate") << units({0xdc00, u'a'});
    QTest::newRow("pair the wrong way round") << units({0xdc00, 0xd800});
    QTest::newRow("two highs, then a low") << units({0xd800, 0xd83d, 0xde00});
    QTest::newRow("high before a quote") << units({0xd800, u'"'});
    QTest::newRow("many control characters") << QString(5000, QChar(0x1f));
    QTest::newRow("long text of every kind") << (controls + u"x\"\\é火😀"_s + units({0xd800})).repeated(300);
}

void TestJsonText::textsAsQtWritesThem()
{
    QFETCH(QString, text);
    QCOMPARE(ours(text), byQt(text));
}

void TestJsonText::agreesWithQtOnRandomTexts()
{
    // Units where writers go wrong: escapes, each UTF-8 length, both halves
    // of a pair, alone or together.
    const char16_t alphabet[] = {0x00,  0x08,  0x0a,   0x1f,   u' ',   u'"',   u'/',   u'\\',  u'a',   0x7f,   0x80,
                                 0x7ff, 0x800, 0x2028, 0x6c34, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xffff};
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    QRandomGenerator random(20240613);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // bounded(40) gives 0 to 39 units, so empty texts are drawn too.
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[random.bounded(int(std::size(alphabet)))]);
        QCOMPARE(ours(text), byQt(text));
    }
}

void TestJsonText::objectsAsQtWritesThem()
{
    // Packs a quote, a backslash, a newline, U+2028, a pair outside the BMP and a lone high half
    // into one value, used both alone and inside an array.
    const QString hostile = u"\"\\\n\u2028😀"_s + units({0xd800});
    const QString labels[] = {u"用户名"_s, hostile, QString()};

    JsonObjectText inner;
    inner.insert("path"_L1, u"/tmp/视频.mp4"_s);
    inner.insert("bytes"_L1, std::numeric_limits<qint64>::max());
    JsonObjectText object;
    // Inserted out of order, and some twice: the last value stands.
    object.insert("video"_L1, hostile);
    object.insert("status"_L1, 404);
    object.insert("status_line"_L1, u"first"_s);
    object.insert("fetched"_L1, false);
    // An empty string must still be written as "".
    object.insert("author"_L1, QString());
    object.insert("labels"_L1, labels);
    // An empty span must come out as [].
    object.insert("empty"_L1, std::span<const QString>());
    object.insert("download"_L1, inner);
    object.insert("download_error"_L1, u"x"_s);
    object.insert("negative"_L1, std::numeric_limits<qint64>::min());
    object.insert("fetched"_L1, true);
    object.insert("status_line"_L1, u"视频提取完毕.."_s);
    object.insert("zero"_L1, 0);

    // Each key appears once here, with its last inserted value. QJsonObject keeps its keys sorted,
    // so the match also requires toJson to order keys that way, whatever the insertion order.
    const QJsonObject expected{
        {u"video"_s, withoutLoneSurrogates(hostile)},
        {u"status"_s, 404},
        {u"status_line"_s, u"视频提取完毕.."_s},
        {u"fetched"_s, true},
        {u"author"_s, QString()},
        {u"labels"_s, QJsonArray{u"用户名"_s, withoutLoneSurrogates(hostile), QString()}},
        {u"empty"_s, QJsonArray()},
        {u"download"_s, QJsonObject{{u"path"_s, u"/tmp/视频.mp4"_s}, {u"bytes"_s, std::numeric_limits<qint64>::max()}}},
        {u"download_error"_s, u"x"_s},
        {u"negative"_s, std::numeric_limits<qint64>::min()},
        {u"zero"_s, 0},
    };
    QCOMPARE(object.toJson(), byQt(expected));
    // The character passed to toJson is appended after the closing brace.
    QCOMPARE(object.toJson('\n'), byQt(expected) + '\n');
    // An object with nothing inserted must give Qt's empty object.
    QCOMPARE(JsonObjectText().toJson(), byQt(QJsonObject()));
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
