// The small readers behind every reply: numbers and ranges as HTTP writes
// them, header lists, and undoing a body's compression.

#include "net/BodyDecoder.h"
#include "net/HeaderValues.h"
#include "support/CannedServer.h"

#include <QTest>

#include <optional>

using namespace pellucor;

// Tests the header readers and BodyDecoder as plain functions with no server running; CannedServer
// only builds gzip bodies here.
class TestHeaderValues : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void ranges_data();
    void ranges();
    void items();
    void decoding_data();
    void decoding();
};

void TestHeaderValues::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("value"); // -1: none
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("leading zeros") << QByteArray("007") << qint64(7);
    // INT64_MAX is the largest value accepted; one more must be rejected rather than wrap.
    QTest::newRow("the largest") << QByteArray("9223372036854775807") << qint64(9223372036854775807LL);
    QTest::newRow("one past the largest") << QByteArray("9223372036854775808") << qint64(-1);
    // Nineteen nines and thirty ones also overflow; each must give no value.
    QTest::newRow("19 nines") << QByteArray("9999999999999999999") << qint64(-1);
    QTest::newRow("30 digits") << QByteArray(30, '1') << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // Only bare decimal digits count: a sign, an inner blank or a hex prefix gives no value.
    QTest::newRow("sign") << QByteArray("+5") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("blank inside") << QByteArray("1 2") << qint64(-1);
    QTest::newRow("hex") << QByteArray("0x10") << qint64(-1);
}

void TestHeaderValues::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, value);
    const std::optional<qint64> parsed = parseHttpNumber(text);
    // value_or(-1) folds no value into -1, which no accepted row produces.
    QCOMPARE(parsed.value_or(-1), value);
}

void TestHeaderValues::ranges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    // The last byte is inclusive: 0-99 of 100 is the whole body.
    QTest::newRow("whole") << QByteArray("bytes 0-99/100") << true << qint64(0) << qint64(99) << qint64(100);
    // A leading blank is allowed, and an unknown total '*' reads as -1.
    QTest::newRow("unknown total") << QByteArray(" bytes 5-9/*") << true << qint64(5) << qint64(9) << qint64(-1);
    // When the numbers parse but break a rule, they are still kept in first, last and total; when
    // the text itself does not parse, all three are -1.
    QTest::newRow("past the total") << QByteArray("bytes 0-100/100") << false << qint64(0) << qint64(100)
                                    << qint64(100);
    QTest::newRow("backwards") << QByteArray("bytes 9-5/100") << false << qint64(9) << qint64(5) << qint64(100);
    QTest::newRow("overflowing end") << QByteArray("bytes 0-99999999999999999999/100") << false << qint64(-1)
                                     << qint64(-1) << qint64(-1);
    QTest::newRow("unsatisfied") << QByteArray("bytes */100") << false << qint64(-1) << qint64(-1) << qint64(-1);
    QTest::newRow("other unit") << QByteArray("items 0-9/10") << false << qint64(-1) << qint64(-1) << qint64(-1);
    QTest::newRow("no blank after the unit")
        << QByteArray("bytes0-9/10") << false << qint64(-1) << qint64(-1) << qint64(-1);
}

void TestHeaderValues::ranges()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, total);
    const ContentRange range = parseContentRange(text);
    QCOMPARE(range.isValid(), valid);
    QCOMPARE(range.first, first);
    QCOMPARE(range.last, last);
    QCOMPARE(range.total, total);
}

void TestHeaderValues::items()
{
    // Items are split on commas, trimmed and lower-cased, and empty ones are dropped.
    QCOMPARE(headerItems(" gzip ,Chunked,, identity"), (QList<QByteArray>{"gzip", "chunked", "identity"}));
    QCOMPARE(headerItems(""), QList<QByteArray>());
    QCOMPARE(headerItems(" , "), QList<QByteArray>());
}

void TestHeaderValues::decoding_data()
{
    QTest::addColumn<int>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("piece"); // bytes fed at a time
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QByteArray>("plain"); // what a complete body decodes to

    // About 100 KB of varied digits, so the body is large against the pieces fed to the decoder.
    QByteArray plain;
    for (int i = 0; i < 20'000; ++i)
        plain += QByteArray::number(i * 7919 % 10007) + ' ';
    const QByteArray gzip = CannedServer::gzipped(plain);
    // qCompress puts a 4-byte length before a zlib stream; dropping it leaves the zlib-wrapped
    // form that HTTP calls deflate.
    const QByteArray zlib = qCompress(plain, 9).sliced(4);
    const QByteArray raw = zlib.sliced(2, zlib.size() - 6); // no zlib header or checksum
    // Passed as int, since the Coding enum is not declared as a metatype here.
    const int g = int(BodyDecoder::Coding::Gzip);
    const int d = int(BodyDecoder::Coding::Deflate);
    QTest::newRow("gzip at once") << g << gzip << int(gzip.size()) << true << false << plain;
    QTest::newRow("gzip a byte at a time") << g << gzip << 1 << true << false << plain;
    // Bytes after the gzip stream's end are ignored: the body is complete and not broken.
    QTest::newRow("gzip and bytes after its end") << g << gzip + "trailing" << 4096 << true << false << plain;
    QTest::newRow("gzip and zeros after its end")
        << g << gzip + QByteArray(600, '\0') << 4096 << true << false << plain;
    // A body cut short is incomplete but not broken: the decoder cannot tell it from data still to
    // come.
    QTest::newRow("gzip stopping at 85 %") << g << gzip.left(gzip.size() * 85 / 100) << 4096 << false << false << plain;
    // The last 8 bytes of a gzip member are its trailer; without them the member is never
    // complete.
    QTest::newRow("gzip without its checksum") << g << gzip.chopped(8) << 4096 << false << false << plain;
    // Members one after another are one body, as gunzip reads them.
    const qsizetype half = plain.size() / 2;
    const QByteArray first = CannedServer::gzipped(plain.first(half));
    const QByteArray second = CannedServer::gzipped(plain.sliced(half));
    const QByteArray members = first + second;
    QTest::newRow("gzip in two members at once") << g << members << int(members.size()) << true << false << plain;
    QTest::newRow("gzip in two members a byte at a time") << g << members << 1 << true << false << plain;
    QTest::newRow("gzip in two members, split in the magic")
        << g << members << int(first.size() + 1) << true << false << plain;
    const QByteArray three = members + CannedServer::gzipped("!");
    // The third member adds '!' at the end of the output.
    QTest::newRow("gzip in three members") << g << three << 4096 << true << false << plain + '!';
    QTest::newRow("gzip with an empty member")
        << g << first + CannedServer::gzipped({}) + second << 4096 << true << false << plain;
    QTest::newRow("gzip's second member stopping short")
        << g << first + second.left(second.size() / 2) << 4096 << false << false << plain;
    // Two bytes of a new member after a complete one leave the body incomplete.
    QTest::newRow("gzip's second member only begun") << g << first + "\x1f\x8b" << 4096 << false << false << plain;
    QByteArray brokenSecond = second;
    // Same single-byte corruption as in tst_getbody, here expected to surface as broken with an
    // error message.
    brokenSecond[brokenSecond.size() - 20] = char(brokenSecond[brokenSecond.size() - 20] ^ 0x5a);
    QTest::newRow("gzip's second member broken") << g << first + brokenSecond << 4096 << false << true << plain;
    QTest::newRow("deflate in zlib's wrapper") << d << zlib << 4096 << true << false << plain;
    QTest::newRow("bare deflate") << d << raw << 4096 << true << false << plain;
    QTest::newRow("bare deflate a byte at a time") << d << raw << 1 << true << false << plain;
    // One byte more than one output buffer holds, from one small piece.
    const QByteArray as(65'537, 'a');
    // Drops the 4-byte length and the 2-byte zlib header, then the 4-byte checksum, leaving bare
    // deflate.
    const QByteArray rawAs = qCompress(as, 9).sliced(6).chopped(4);
    QTest::newRow("bare deflate of 65,537 bytes in one piece")
        << d << rawAs << int(rawAs.size()) << true << false << as;
    // Unlike gzip members, a second zlib stream is not read: the output must equal plain once.
    QTest::newRow("deflate, then a second stream") << d << zlib + zlib << 4096 << true << false << plain;
    // Plain text fed as gzip is broken, not merely incomplete.
    QTest::newRow("not compressed") << g << plain << 4096 << false << true << plain;
}

void TestHeaderValues::decoding()
{
    QFETCH(int, coding);
    QFETCH(QByteArray, body);
    QFETCH(int, piece);
    QFETCH(bool, complete);
    QFETCH(bool, broken);
    QFETCH(QByteArray, plain);

    BodyDecoder decoder{BodyDecoder::Coding(coding)};
    QByteArray out;
    bool ok = true;
    // Feeds piece bytes at a time, with a shorter last piece (10 bytes by 4 go as 4, 4, 2), and
    // stops after the first failed call.
    for (qsizetype at = 0; ok && at < body.size(); at += piece) {
        ok = decoder.decode(QByteArrayView(body).sliced(at, std::min<qsizetype>(piece, body.size() - at)),
                            [&out](QByteArrayView bytes) {
                                // The sink returns true to let decoding go on.
                                out.append(bytes);
                                return true;
                            });
    }
    QCOMPARE(!ok, broken);
    QCOMPARE(decoder.isComplete(), complete);
    // A broken body must also carry an error message, and a good one none.
    QCOMPARE(decoder.error().isEmpty(), !broken);
    // Incomplete rows still carry plain, but their partial output is not compared.
    if (complete)
        QVERIFY2(out == plain, qPrintable(QStringLiteral("%1 bytes of %2").arg(out.size()).arg(plain.size())));
}

QTEST_GUILESS_MAIN(TestHeaderValues)
#include "tst_headervalues.moc"
