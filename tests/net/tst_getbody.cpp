/*
 * Drives GetBody over one Transport against a CannedServer that replays raw HTTP answers, and
 * checks either the page text or the FetchError kind it returns. Data-driven rows cover charset
 * decoding, bad addresses and connections, broken or compressed bodies, and the byte cap under
 * each way of framing a body. Other cases cover the inactivity timeout and redirects. Two more
 * check that events keep running during the blocking call, even under a nested modal loop. The
 * last pair calls withoutLoneSurrogates directly.
 */
#include "net/GetBody.h"
#include "net/TextDecoding.h"
#include "net/Transport.h"
#include "support/CannedServer.h"

#include <QEventLoop>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace pellucor;

// Lets QTest::addColumn and QFETCH take FetchError::Kind and CannedServer::Answer as column types.
Q_DECLARE_METATYPE(pellucor::FetchError::Kind)
Q_DECLARE_METATYPE(CannedServer::Answer)

namespace {

// The page's text, or why there is none, for a comparison or a message.
QString textOf(const Result<FetchedPage, FetchError>& result)
{
    // Puts the error's detail in the string, so a failed QCOMPARE or QVERIFY2 shows why no page
    // came.
    return result ? result->text : u"(no page: %1)"_s.arg(result.error().detail);
}

} // namespace

class TestGetBody : public QObject
{
    Q_OBJECT
private slots:
    void body_data();
    void body();
    void sendsTheHeaderAndMethod();
    void failures_data();
    void failures();
    void brokenAnswersAreNoPage_data();
    void brokenAnswersAreNoPage();
    void silentServerTimesOut();
    void oversizedPageFails();
    void sizeCapIsTheLargestTaken_data();
    void sizeCapIsTheLargestTaken();
    void eventsRunDuringTheWait();
    void finishedReplyOutlastsAModalWait();
    void followsRedirects();
    void loneSurrogatesAreReplaced_data();
    void loneSurrogatesAreReplaced();

private:
    // One Transport serves every test function and every row of this class.
    Transport m_transport;
};

void TestGetBody::body_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    // Characters outside ASCII make the GBK and GB18030 bytes differ from UTF-8, so only a correct
    // decoding gives page back.
    const QString page = u"<html>页面 ok</html>"_s;
    QTest::newRow("200 utf-8") << CannedServer::response(200, page.toUtf8()) << page;
    QTest::newRow("no charset is utf-8") << CannedServer::response(200, page.toUtf8(), "text/html") << page;
    QTest::newRow("no content type") << CannedServer::response(200, page.toUtf8(), {}) << page;
    QStringEncoder gbk("GBK");
    // QStringEncoder::encode yields lazily encoded data; the QByteArray conversion produces the
    // bytes before CannedServer::response takes them.
    QTest::newRow("gbk") << CannedServer::response(200, QByteArray(gbk.encode(page)), "text/html; charset=GBK") << page;
    QStringEncoder gb18030("GB18030");
    QTest::newRow("quoted gb18030") << CannedServer::response(
        200, QByteArray(gb18030.encode(page)), "text/html; charset=\"gb18030\"")
                                    << page;
    QTest::newRow("unknown charset is utf-8")
        << CannedServer::response(200, page.toUtf8(), "text/html; charset=x-unheard-of") << page;
    // An error status is not a FetchError: its body still comes back as the page.
    QTest::newRow("404 keeps its page") << CannedServer::response(404, "<h1>Not Found</h1>") << u"<h1>Not Found</h1>"_s;
    QTest::newRow("500 keeps its page") << CannedServer::response(500, "oops") << u"oops"_s;
    QTest::newRow("empty body") << CannedServer::response(200, {}) << QString();
    // The literal is split because a hex escape takes every hex digit after it, and b is one; each
    // invalid byte becomes one U+FFFD.
    QTest::newRow("invalid utf-8") << CannedServer::response(200,
                                                             "a\xff\xfe"
                                                             "b")
                                   << u"a\uFFFD\uFFFDb"_s;
}

void TestGetBody::body()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    CannedServer server;
    server.on("/page", {raw});
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/page"));
    // Checked first so that a failure prints the error detail rather than a bare text mismatch.
    QVERIFY2(result.has_value(), qPrintable(textOf(result)));
    QCOMPARE(textOf(result), text);
}

void TestGetBody::sendsTheHeaderAndMethod()
{
    CannedServer server;
    server.on("/p?x=1", {CannedServer::response(200, "x")});
    QVERIFY(GetBody(m_transport, server.url("/p?x=1")).has_value());
    QVERIFY(server.lastRequest().startsWith("GET /p?x=1 HTTP/1.1\r\n"));
    // Appending CRLF lets the header match even as the last stored line, since the search needs a
    // CRLF on each side.
    QVERIFY2((server.lastRequest() + "\r\n").contains("\r\nIf-Modified-Since: 0\r\n"),
             server.lastRequest().constData());
}

void TestGetBody::failures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<FetchError::Kind>("failure");
    // Port 1 on loopback is expected to refuse, which counts as NoConnection, unlike an address
    // GetBody will not try at all.
    QTest::newRow("refused connection") << u"http://127.0.0.1:1/page"_s << FetchError::Kind::NoConnection;
    QTest::newRow("not http") << u"ftp://127.0.0.1/page"_s << FetchError::Kind::InvalidAddress;
    QTest::newRow("local file") << u"file:///etc/hostname"_s << FetchError::Kind::InvalidAddress;
    QTest::newRow("no scheme") << u"127.0.0.1/page"_s << FetchError::Kind::InvalidAddress;
    // Leading blanks are not trimmed, so this is an invalid address even though the rest would
    // refuse like the first row.
    QTest::newRow("leading spaces") << u"  http://127.0.0.1:1/page"_s << FetchError::Kind::InvalidAddress;
    QTest::newRow("empty") << QString() << FetchError::Kind::InvalidAddress;
    // Names under .invalid never resolve, so a failed lookup must also be NoConnection.
    QTest::newRow("unknown host") << u"http://no-such-host.invalid/page"_s << FetchError::Kind::NoConnection;
}

void TestGetBody::failures()
{
    QFETCH(QString, url);
    QFETCH(FetchError::Kind, failure);
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, url);
    QVERIFY(!result.has_value());
    QVERIFY(!result.error().detail.isEmpty());
    QCOMPARE(result.error().kind, failure);
}

void TestGetBody::brokenAnswersAreNoPage_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<FetchError::Kind>("failure");

    // Rows not about the cap run with the default limit.
    const qint64 cap = FetchLimits().maxBytes;
    // Inflates a thousandfold, far past the cap: it is stopped at the cap.
    QTest::newRow("deflate bomb") << CannedServer::deflated(200, QByteArray(64 * 1024 * 1024, '\0')) << cap
                                  << FetchError::Kind::TooLarge;
    QByteArray corrupt = CannedServer::deflated(200, QByteArray(4096, 'x'));
    // Flips bits in one byte 20 from the end of the answer, inside its compressed body, so
    // inflating fails as BadResponse rather than TooLarge.
    corrupt[corrupt.size() - 20] = char(corrupt[corrupt.size() - 20] ^ 0x5a);
    QTest::newRow("corrupt deflate stream") << corrupt << cap << FetchError::Kind::BadResponse;
    QTest::newRow("redirect to a local file")
        << CannedServer::redirect("file:///etc/hostname") << cap << FetchError::Kind::BadRedirect;
    QTest::newRow("redirect to ftp") << CannedServer::redirect("ftp://127.0.0.1/page") << cap
                                     << FetchError::Kind::BadRedirect;
    // Redirecting /page to itself never ends, so it must be cut off as BadRedirect.
    QTest::newRow("redirect loop") << CannedServer::redirect("/page") << cap << FetchError::Kind::BadRedirect;
    // A redirect target that refuses reports the connection failure, not BadRedirect.
    QTest::newRow("redirect to a closed port")
        << CannedServer::redirect("http://127.0.0.1:1/page") << cap << FetchError::Kind::NoConnection;
    // Text that inflates only a few times over, but past the cap.
    QByteArray text(3 * 1024 * 1024, Qt::Uninitialized);
    // A fixed-seed congruential generator makes the same text on each run; bits 16 and up pick one
    // of the eight letters a to h, so the text compresses only a few times over.
    quint32 seed = 1;
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 16) % 8);
    }
    // 3 MiB of text against a 1 MiB cap.
    QTest::newRow("deflated past the size cap")
        << CannedServer::deflated(200, text) << qint64(1024 * 1024) << FetchError::Kind::TooLarge;
}

void TestGetBody::brokenAnswersAreNoPage()
{
    QFETCH(QByteArray, raw);
    QFETCH(qint64, maxBytes);
    QFETCH(FetchError::Kind, failure);
    CannedServer server;
    server.on("/page", {raw});
    FetchLimits limits;
    limits.maxBytes = maxBytes;
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/page"), limits);
    QVERIFY2(!result.has_value(), qPrintable(textOf(result)));
    QVERIFY(!result.error().detail.isEmpty());
    QCOMPARE(result.error().kind, failure);
}

void TestGetBody::silentServerTimesOut()
{
    CannedServer server;
    // With inactivity cut to 200 ms, a server that sends nothing must end in NoResponse quickly.
    server.on("/silent", {{}, 0, true});
    FetchLimits limits;
    limits.inactivity = 200ms;
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/silent"), limits);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().detail.contains(u"no data"_s), qPrintable(textOf(result)));
    QCOMPARE(result.error().kind, FetchError::Kind::NoResponse);
}

void TestGetBody::oversizedPageFails()
{
    CannedServer server;
    server.on("/big", {CannedServer::response(200, QByteArray(4096, 'x'))});
    FetchLimits limits;
    // A 4096-byte body against a 1024-byte cap.
    limits.maxBytes = 1024;
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/big"), limits);
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().detail.contains(u"larger"_s), qPrintable(textOf(result)));
    QCOMPARE(result.error().kind, FetchError::Kind::TooLarge);

    // A connection cut short mid-body is a failure, not a short page.
    QByteArray cut = CannedServer::response(200, QByteArray(100, 'x'));
    // Leaves 50 of the 100 declared body bytes before the close.
    cut.chop(50);
    server.on("/cut", {cut});
    QCOMPARE(GetBody(m_transport, server.url("/cut")).error().kind, FetchError::Kind::Incomplete);
    // So is one reset before its declared length, however small.
    CannedServer::Answer reset{CannedServer::response(200, QByteArray(100, 'x'))};
    reset.resetAfter = 50;
    server.on("/reset", reset);
    QCOMPARE(GetBody(m_transport, server.url("/reset")).error().kind, FetchError::Kind::Incomplete);
}

void TestGetBody::sizeCapIsTheLargestTaken_data()
{
    using Answer = CannedServer::Answer;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("page"); // empty: refused as too large

    // Matches limits.maxBytes set in sizeCapIsTheLargestTaken; rows sit at Cap and Cap + 1, so the
    // cap itself is taken and one byte more is refused.
    constexpr qsizetype Cap = 1024;
    const QByteArray atCap(Cap, 'x');
    const QByteArray past(Cap + 1, 'x');
    // No Content-Length here: the size is known only as chunks arrive.
    const QByteArray chunkedHead
        = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    QTest::newRow("a declared length of the cap") << Answer{CannedServer::response(200, atCap)} << atCap;
    QTest::newRow("a declared length one past") << Answer{CannedServer::response(200, past)} << QByteArray();
    // Refused for its length alone: the server sends no byte of the body.
    Answer promised{CannedServer::head(200, Cap + 1)};
    promised.holdOpen = true;
    QTest::newRow("a declared length one past, nothing sent") << promised << QByteArray();
    QTest::newRow("chunked, the cap") << Answer{chunkedHead + CannedServer::chunked(atCap)} << atCap;
    QTest::newRow("chunked, one past") << Answer{chunkedHead + CannedServer::chunked(past)} << QByteArray();
    // A length of -1 gives a head with no length, so the body runs until the close, as the row
    // names say.
    QTest::newRow("to the close, the cap") << Answer{CannedServer::head(200, -1) + atCap} << atCap;
    QTest::newRow("to the close, one past") << Answer{CannedServer::head(200, -1) + past} << QByteArray();
    // The cap counts what the body inflates to.
    QTest::newRow("deflated to the cap") << Answer{CannedServer::deflated(200, atCap)} << atCap;
    QTest::newRow("deflated to one past") << Answer{CannedServer::deflated(200, past)} << QByteArray();
}

void TestGetBody::sizeCapIsTheLargestTaken()
{
    QFETCH(CannedServer::Answer, answer);
    QFETCH(QByteArray, page);
    CannedServer server;
    server.on("/page", answer);
    FetchLimits limits;
    limits.maxBytes = 1024;
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/page"), limits);
    // No accepted row has an empty page, so an empty page can mark refusal.
    if (page.isEmpty()) {
        QVERIFY2(!result.has_value(), "a page past the cap was taken");
        QCOMPARE(result.error().kind, FetchError::Kind::TooLarge);
    } else {
        QVERIFY2(result.has_value(), qPrintable(textOf(result)));
        // Every body is ASCII 'x', so Latin-1 gives the expected text.
        QCOMPARE(result->text, QString::fromLatin1(page));
    }
}

void TestGetBody::eventsRunDuringTheWait()
{
    CannedServer server;
    server.on("/slow", {CannedServer::response(200, "late"), 600});
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(50);
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/slow"));
    QCOMPARE(textOf(result), u"late"_s);
    // Three ticks of the 50 ms timer need at least 150 ms of event handling inside GetBody; a call
    // that held the thread without running events would count none.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

void TestGetBody::finishedReplyOutlastsAModalWait()
{
    // A box opened during the wait runs its own loop above it; the reply
    // finishes inside that loop, and the box stays open past both limits.
    CannedServer server;
    server.on("/page", {CannedServer::response(200, "whole"), 50});
    FetchLimits limits;
    limits.inactivity = 1000ms;
    limits.overall = 1500ms;
    // The nested loop starts 10 ms in and runs 2500 ms, past both the 1000 ms inactivity and 1500
    // ms overall limits; the answer lands inside it and must still count as whole once GetBody
    // regains control.
    QTimer::singleShot(10, this, [] {
        QEventLoop modal;
        QTimer::singleShot(2500, &modal, &QEventLoop::quit);
        modal.exec();
    });
    const Result<FetchedPage, FetchError> result = GetBody(m_transport, server.url("/page"), limits);
    QVERIFY2(result.has_value(), qPrintable(textOf(result)));
    QCOMPARE(textOf(result), u"whole"_s);
}

void TestGetBody::followsRedirects()
{
    CannedServer server;
    // A raw 302 whose Location is relative, resolved against the same server.
    server.on("/old", {"HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.on("/new", {CannedServer::response(200, "moved")});
    QCOMPARE(textOf(GetBody(m_transport, server.url("/old"))), u"moved"_s);
}

void TestGetBody::loneSurrogatesAreReplaced_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("whole");
    const QChar high(0xd83d);
    const QChar low(0xde00);
    // Each emoji is a valid surrogate pair and stays as it is.
    QTest::newRow("pairs stay") << u"a😀b😀"_s << u"a😀b😀"_s;
    QTest::newRow("high half at the end") << u"ab"_s + high << u"ab\uFFFD"_s;
    QTest::newRow("low half first") << QString(low) + u"ab"_s << u"\uFFFDab"_s;
    QTest::newRow("high half before a pair") << QString(high) + u"😀"_s << u"\uFFFD😀"_s;
    // A low half before a high half pairs with nothing, so both are replaced.
    QTest::newRow("halves the wrong way round") << QString(low) + high << u"\uFFFD\uFFFD"_s;
}

void TestGetBody::loneSurrogatesAreReplaced()
{
    QFETCH(QString, text);
    QFETCH(QString, whole);
    // Tested directly, without a fetch.
    QCOMPARE(withoutLoneSurrogates(text), whole);
}

QTEST_GUILESS_MAIN(TestGetBody)
#include "tst_getbody.moc"
