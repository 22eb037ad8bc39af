/*
 * Serves one file over loopback HTTP, one request per connection, as a server would that may
 * honour Range and If-Range, change the file between requests, or falter. serve() reads each
 * request head, picks a 200, 206 or 416 answer from the file's current version and the fault
 * settings, writes the head, and hands the body to a Sender. The Sender writes it as the socket
 * drains or at a set pace, then closes or resets the connection. The first request's Sender is
 * kept, so a later request can cut it off; m_whole records, per request, whether its body went out
 * whole.
 */
#include "support/RangeServer.h"

#include "support/LoopbackSockets.h"

#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace {

constexpr qint64 Piece = 64 * 1024;
// Draining keeps at most about four pieces (256 KiB) queued in the socket, so a body of any size
// is never queued whole.
constexpr qint64 HighWater = 4 * Piece;
constexpr int TickMs = 50;

// Sends one slice of the file as the socket drains, or at a pace, and ends
// the connection after it: with a close, or with a reset where it is cut.
class Sender : public QObject
{
public:
    Sender(QTcpSocket* socket, QByteArray body, qint64 cutAfter, qint64 bytesPerSecond, std::function<void()> sentWhole)
        : QObject(socket)
        , m_socket(socket)
        , m_body(std::move(body))
        , m_end(cutAfter >= 0 ? std::min(cutAfter, qint64(m_body.size())) : m_body.size())
        , m_cut(cutAfter >= 0)
        , m_bytesPerSecond(bytesPerSecond)
        , m_sentWhole(std::move(sentWhole))
    {
    }

    // Ends the answer where it is, with a reset.
    void cutNow()
    {
        // Ending at the bytes already sent turns the send(0) below into a finish with a reset; if
        // the Sender is already done, nothing changes.
        m_end = m_at;
        m_cut = true;
        send(0);
    }

    void start()
    {
        if (m_bytesPerSecond > 0) {
            auto* timer = new QTimer(this);
            connect(
                timer, &QTimer::timeout, this, [this] { send(std::max<qint64>(1, m_bytesPerSecond * TickMs / 1000)); });
            timer->start(TickMs);
        } else {
            connect(m_socket, &QTcpSocket::bytesWritten, this, &Sender::pump);
            pump();
        }
    }

private:
    void pump()
    {
        // bytesWritten re-enters pump(), so writing goes on as the client reads.
        while (!m_done && m_socket->bytesToWrite() < HighWater)
            send(Piece);
    }

    void send(qint64 wanted)
    {
        if (m_done)
            return;
        const qint64 n = std::min(wanted, m_end - m_at);
        if (n > 0)
            m_socket->write(m_body.sliced(m_at, n));
        m_at += n;
        if (m_at < m_end)
            return;
        m_done = true;
        // Only a full send calls sentWhole and closes in order; a cut send resets, so a client
        // without a length cannot take the cut for the body's end.
        if (!m_cut) {
            m_sentWhole();
            m_socket->disconnectFromHost();
            return;
        }
        loopback::resetWhenFlushed(m_socket);
    }

    QTcpSocket* m_socket;
    QByteArray m_body;
    qint64 m_end;
    bool m_cut;
    qint64 m_bytesPerSecond;
    std::function<void()> m_sentWhole;
    qint64 m_at = 0;
    bool m_done = false;
};

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().toLower() == name)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}

struct Span
{
    qint64 first = -1; // -1: no range
    qint64 last = -1; // inclusive
};

// "bytes=A-B" or "bytes=A-" of a file of `size` bytes; no range for anything else.
Span parseRange(const QByteArray& value, qint64 size)
{
    if (!value.startsWith("bytes=") || value.contains(','))
        return {};
    const QByteArray spec = value.sliced(6);
    const qsizetype dash = spec.indexOf('-');
    bool ok = false;
    // When there is no dash, first(0) is empty and fails to parse; a dash at 0 ("bytes=-500", a
    // suffix range) also gives no range, so such requests get the whole file.
    const qint64 first = spec.first(std::max<qsizetype>(dash, 0)).toLongLong(&ok);
    if (dash <= 0 || !ok)
        return {};
    qint64 last = size - 1;
    if (dash + 1 < spec.size()) {
        // An end past the file is clamped: "bytes=100-999999" on a 1000-byte file gives 100 to
        // 999.
        last = std::min(spec.sliced(dash + 1).toLongLong(&ok), size - 1);
        if (!ok)
            return {};
    }
    return {first, last};
}

} // namespace

RangeServer::RangeServer(QByteArray file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_changed(m_file)
{
    // XOR with a nonzero byte changes every byte, so the changed version matches the original
    // nowhere.
    for (char& byte : m_changed)
        byte = char(byte ^ 0x5a);
    loopback::serveEach(m_server, this, [this](QTcpSocket* socket) { serve(socket); });
}

QString RangeServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/file").arg(m_server.serverPort());
}

QByteArray RangeServer::file() const
{
    return changed() ? m_changed : m_file;
}

void RangeServer::serve(QTcpSocket* socket)
{
    const std::optional<QByteArray> taken = loopback::takeRequestHead(socket);
    if (!taken)
        return;
    const QByteArray head = *taken;
    m_requests.append(head);

    const QByteArray body = file();
    // After a change, an ETag or Last-Modified is sent only if one was set, and with a new value,
    // so a client's old validator no longer matches.
    const QByteArray tag = changed() ? (etag.isEmpty() ? QByteArray() : "\"v2\"") : etag;
    const QByteArray date = changed() && !lastModified.isEmpty() ? "Sun, 02 Jun 2013 08:00:00 GMT" : lastModified;
    QByteArray marks;
    if (!tag.isEmpty())
        marks += "ETag: " + tag + "\r\n";
    if (!date.isEmpty())
        marks += "Last-Modified: " + date + "\r\n";

    const QByteArray ifRange = headerValue(head, "if-range");
    // An If-Range naming a stale version makes the request get the whole file with a 200.
    const bool sameVersion = ifRange.isEmpty() || ifRange == tag || ifRange == date;
    Span span = servesRanges && sameVersion ? parseRange(headerValue(head, "range"), body.size()) : Span{};
    QByteArray answer;
    QByteArray sent;
    const QByteArray size = QByteArray::number(body.size());
    // Only a range with an end meets the fault: one to the file's end is a resume.
    const RangeFault fault = headerValue(head, "range").endsWith('-') ? RangeFault::None : rangeFault;
    const bool ranged = span.first >= 0;
    // With the Shorter fault, 0-4999 becomes 0-3999, and the Content-Range states the shorter
    // part; a one-byte range stays as it is.
    if (ranged && fault == RangeFault::Shorter && span.last > span.first)
        span.last -= std::min<qint64>(1000, span.last - span.first);
    if (ranged && (span.first >= body.size() || fault == RangeFault::Unsatisfiable)) {
        answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + size
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (ranged) {
        sent = body.sliced(span.first, span.last - span.first + 1);
        answer = "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\n" + marks
            + "Accept-Ranges: bytes\r\nContent-Range: bytes " + QByteArray::number(span.first) + '-'
            + QByteArray::number(span.last) + '/' + size + "\r\nContent-Length: " + QByteArray::number(sent.size())
            + "\r\nConnection: close\r\n\r\n";
    } else {
        sent = body;
        answer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n" + marks
            + (servesRanges || claimsRanges ? QByteArray("Accept-Ranges: bytes\r\n") : QByteArray())
            + "Content-Length: " + size + "\r\nConnection: close\r\n\r\n";
    }
    socket->write(answer);
    qint64 cutAfter = -1;
    // The request count already includes this request, so requests from number dropsFrom on are
    // cut at dropAfter bytes, each using up one of the drops.
    if (drops > 0 && !sent.isEmpty() && m_requests.size() > dropsFrom) {
        --drops;
        cutAfter = dropAfter;
    }
    const int number = int(m_requests.size()) - 1;
    // When the request numbered cutFirstWhen arrives, the first request's answer stops where it
    // is, with a reset.
    if (number == cutFirstWhen && m_firstSender)
        static_cast<Sender*>(m_firstSender.data())->cutNow();
    m_whole.append(false);
    const qint64 pace = number == slowRequest ? slowBytesPerSecond : bytesPerSecond;
    auto* sender = new Sender(socket, sent, cutAfter, pace, [this, number] { m_whole[number] = true; });
    if (number == 0)
        m_firstSender = sender;
    sender->start();
}
