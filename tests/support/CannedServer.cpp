/*
 * Serves canned HTTP answers on loopback for tests. serve reads each request head, records it,
 * counts its target, and picks an answer. A registered file for the path comes first. Otherwise it
 * looks up the answer table, or the range table when the request has a Range header and that table
 * knows the target or path, matching the full target before the path without its query and falling
 * back to a 404. Plain answers are written whole after an optional delay. Answers that trickle,
 * reset or carry fill bytes go through Feed, which writes the head at once and the body piece by
 * piece as the socket drains. Static helpers build raw responses for tests to register.
 */
#include "support/CannedServer.h"

#include "support/LoopbackSockets.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <zlib.h>

namespace {

// Hands one answer to its socket as the socket drains, so that neither a huge
// body nor a slow one is ever held whole. Lives as the socket's child.
class Feed : public QObject
{
public:
    Feed(QTcpSocket* socket, const CannedServer::Answer& answer)
        : QObject(socket)
        , m_socket(socket)
        , m_answer(answer)
    {
        // The head runs up to and including the blank line. Raw bytes without a blank line count
        // as all head, leaving the body empty.
        const qsizetype headEnd = answer.raw.indexOf("\r\n\r\n");
        const qsizetype bodyStart = headEnd < 0 ? answer.raw.size() : headEnd + 4;
        m_head = answer.raw.first(bodyStart);
        m_body = answer.raw.sliced(bodyStart);
        // Fill bytes follow the body and are only counted, so the fill never has to exist whole in
        // memory.
        m_fillLeft = answer.fillBytes;
    }

    void start()
    {
        m_socket->write(m_head);
        // With trickleBytes set, a timer sends that many bytes every trickleMs whatever the drain.
        // Otherwise pump refills the socket each time bytes are written.
        if (m_answer.trickleBytes > 0) {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { send(m_answer.trickleBytes); });
            timer->start(m_answer.trickleMs);
        } else {
            connect(m_socket, &QTcpSocket::bytesWritten, this, &Feed::pump);
            pump();
        }
    }

private:
    // pump stops queueing once 256 KiB wait unsent, so at most four pieces, just under 320 KiB,
    // are ever queued.
    static constexpr qint64 Piece = 64 * 1024;
    static constexpr qint64 HighWater = 4 * Piece;

    // The bytes still owed: the rest of the body plus the fill not yet sent.
    qint64 left() const { return m_body.size() - m_bodyAt + m_fillLeft; }

    void pump()
    {
        while (!m_done && m_socket->bytesToWrite() < HighWater)
            send(Piece);
    }

    void send(qint64 wanted)
    {
        if (m_done)
            return;
        // resetAfter caps the total. With resetAfter 100 and 80 bytes already sent, at most 20
        // more go out.
        qint64 n = std::min(wanted, left());
        if (m_answer.resetAfter >= 0)
            n = std::min(n, m_answer.resetAfter - m_sent);
        if (n > 0) {
            // Body bytes go first; only what n has left over comes from the fill.
            const qint64 fromBody = std::min(n, qint64(m_body.size()) - m_bodyAt);
            m_socket->write(m_body.sliced(m_bodyAt, fromBody));
            m_bodyAt += fromBody;
            if (const qint64 fromFill = n - fromBody; fromFill > 0) {
                // The fill piece is built once, as 64 KiB of the fill byte, and its prefixes are
                // reused.
                if (m_fillPiece.isEmpty())
                    m_fillPiece = QByteArray(Piece, m_answer.fill);
                m_socket->write(m_fillPiece.first(fromFill));
                m_fillLeft -= fromFill;
            }
            m_sent += n;
        }
        // Reaching resetAfter ends the answer with a reset, once written, even if bytes remain.
        // m_done then makes later pump calls and timer ticks do nothing.
        if (m_answer.resetAfter >= 0 && m_sent >= m_answer.resetAfter)
            resetWhenFlushed();
        else if (left() == 0)
            finish();
    }

    void finish()
    {
        m_done = true;
        m_socket->disconnectFromHost();
    }

    void resetWhenFlushed()
    {
        m_done = true;
        loopback::resetWhenFlushed(m_socket);
    }

    QTcpSocket* m_socket;
    CannedServer::Answer m_answer;
    QByteArray m_head;
    QByteArray m_body;
    QByteArray m_fillPiece;
    qint64 m_bodyAt = 0;
    qint64 m_fillLeft = 0;
    qint64 m_sent = 0;
    bool m_done = false;
};

} // namespace

// Each accepted connection is handed to serve.
CannedServer::CannedServer(QObject* parent)
    : QObject(parent)
{
    loopback::serveEach(m_server, this, [this](QTcpSocket* socket) { serve(socket); });
}

void CannedServer::onFile(const QByteArray& path, const QByteArray& body, Ranges ranges, const QByteArray& contentType)
{
    // A later call for the same path replaces the earlier file.
    m_files.insert(path, {body, ranges, contentType});
}

CannedServer::Answer CannedServer::fileAnswer(const File& file, const QByteArray& requestHead)
{
    const qint64 total = file.body.size();
    QByteArray whole = head(200, total, file.contentType);
    // Accept-Ranges is advertised unless ranges are Ignored. It is inserted before the Connection
    // line, which head always writes last.
    if (file.ranges != Ranges::Ignored)
        whole.insert(whole.indexOf("Connection:"), "Accept-Ranges: bytes\r\n");
    qint64 first = -1;
    qint64 last = total - 1;
    // For a 2000-byte file, "bytes=-500" gives 1500..1999, "bytes=100-" gives 100..1999 and
    // "bytes=100-199" gives 100..199.
    for (const QByteArray& line : requestHead.split('\n')) {
        const QByteArray field = line.trimmed();
        if (!field.toLower().startsWith("range:"))
            continue;
        const QByteArray spec = field.mid(6).trimmed();
        if (!spec.startsWith("bytes=") || spec.contains(','))
            break; // not a single byte range: the whole file, as a server may
        const QList<QByteArray> ends = spec.mid(6).split('-');
        if (ends.size() != 2)
            break;
        if (ends[0].isEmpty()) { // the last N bytes
            first = std::max<qint64>(0, total - ends[1].toLongLong());
        } else {
            first = ends[0].toLongLong();
            if (!ends[1].isEmpty())
                last = std::min(last, ends[1].toLongLong());
        }
    }
    // With no usable range, or with ranges not Served, the whole file goes out with 200.
    if (first < 0 || file.ranges != Ranges::Served)
        return {whole + file.body};
    if (first > last) {
        QByteArray refused = head(416, 0, {});
        refused.insert(refused.indexOf("Connection:"), "Content-Range: bytes */" + QByteArray::number(total) + "\r\n");
        return {refused};
    }
    // Example: "bytes=100-199" yields Content-Length 100 and bytes 100 to 199 of the file.
    QByteArray part = head(206, last - first + 1, file.contentType);
    part.insert(part.indexOf("Connection:"),
                "Accept-Ranges: bytes\r\nContent-Range: bytes " + QByteArray::number(first) + '-'
                    + QByteArray::number(last) + '/' + QByteArray::number(total) + "\r\n");
    return {part + file.body.sliced(first, last - first + 1)};
}

QString CannedServer::url(const QByteArray& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(path);
}

QByteArray CannedServer::response(int status, const QByteArray& body, const QByteArray& contentType)
{
    return head(status, body.size(), contentType) + body;
}

QByteArray CannedServer::head(int status, qint64 contentLength, const QByteArray& contentType)
{
    // The reason phrase is always "Canned". "Connection: close" always comes last, and the helpers
    // that insert headers rely on finding it.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    // A negative length leaves out Content-Length, so the body ends when the connection closes.
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

QByteArray CannedServer::redirect(const QByteArray& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

QByteArray CannedServer::deflated(int status, const QByteArray& plain, const QByteArray& contentType)
{
    // qCompress prepends a 4-byte length. Dropping it leaves the plain zlib stream that HTTP
    // deflate carries.
    const QByteArray body = qCompress(plain, 9).sliced(4); // a zlib stream, without Qt's length prefix
    QByteArray raw = head(status, body.size(), contentType);
    raw.insert(raw.indexOf("Connection:"), "Content-Encoding: deflate\r\n");
    return raw + body;
}

QByteArray CannedServer::gzipped(const QByteArray& plain)
{
    z_stream z{};
    // Adding 16 to windowBits 15 makes zlib write a gzip wrapper instead of a zlib one, at level
    // 9.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer for one Z_FINISH call, and the result is then cut to
    // total_out.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray CannedServer::chunked(const QByteArray& body)
{
    // A single chunk with its size in hex, so a 255-byte body gets "ff", followed by the
    // terminating zero-size chunk.
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

void CannedServer::serve(QTcpSocket* socket)
{
    // Without a complete request head, nothing is answered here.
    const std::optional<QByteArray> head = loopback::takeRequestHead(socket);
    if (!head)
        return;
    m_lastRequest = *head;
    m_requests.append(m_lastRequest);

    const QList<QByteArray> firstLine = m_lastRequest.left(m_lastRequest.indexOf("\r\n")).split(' ');
    const QByteArray target = firstLine.value(1);
    // Counts go by the full target, query included.
    ++m_requestCounts[target];
    const Answer notFound{response(404, "<html>no such page</html>")};
    const QByteArray path = target.split('?').constFirst();
    // Looking only after a CRLF matches a header line and never the request line; lowercasing
    // makes the match case-insensitive.
    const bool ranged = m_lastRequest.toLower().contains("\r\nrange:");
    const QHash<QByteArray, Answer>& answers
        = ranged && (m_rangeAnswers.contains(target) || m_rangeAnswers.contains(path)) ? m_rangeAnswers : m_answers;
    const Answer answer = m_files.contains(path) ? fileAnswer(m_files.value(path), m_lastRequest)
                                                 : answers.value(target, answers.value(path, notFound));
    // A silent answer sends nothing and leaves the connection as it is.
    if (answer.silent)
        return;
    const bool plain = answer.trickleBytes <= 0 && answer.resetAfter < 0 && answer.fillBytes <= 0;
    // The socket is the timer's context, so a socket deleted during the delay gets no answer. Feed
    // is the socket's child and goes with it.
    QTimer::singleShot(answer.delayMs, socket, [socket, answer, plain] {
        if (plain) {
            socket->write(answer.raw);
            // holdOpen keeps the connection open after the answer is written.
            if (!answer.holdOpen)
                socket->disconnectFromHost();
            return;
        }
        (new Feed(socket, answer))->start();
    });
}
