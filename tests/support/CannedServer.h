#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A loopback HTTP server that answers each path with canned bytes, after an
// optional delay, or not at all. Runs on the test's own event loop, so a client
// that waits in a nested loop is served while it waits.
class CannedServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArray raw; // the whole response, head and body
        int delayMs = 0;
        bool silent = false; // accept the request, never answer
        bool holdOpen = false; // send `raw`, then keep the connection open without a word more
        // The body goes out `trickleBytes` at a time, `trickleMs` apart; 0: at once.
        int trickleBytes = 0;
        int trickleMs = 0;
        // After this many body bytes the connection is reset; negative: never.
        qint64 resetAfter = -1;
        // This many bytes of `fill` follow raw's body. They are made as the client
        // takes them, so a body of any size costs the server no memory.
        qint64 fillBytes = 0;
        char fill = 'x';
    };

    // How a file server answers a request that asks for part of a file. A
    // server may ignore Range and send the whole file, with or without
    // offering ranges.
    enum class Ranges {
        Served, // 206 with the part asked for, "Accept-Ranges: bytes"
        IgnoredButOffered, // 200 with the whole file, "Accept-Ranges: bytes" all the same
        Ignored, // 200 with the whole file, no word about ranges
    };
    Q_ENUM(Ranges)

    explicit CannedServer(QObject* parent = nullptr);

    // A path with a query that has no answer of its own gets its path's answer.
    void on(const QByteArray& path, const Answer& answer) { m_answers.insert(path, answer); }
    // The answer to a request for `path` that asks for a range, where it differs
    // from the answer to a request for the whole.
    void onRange(const QByteArray& path, const Answer& answer) { m_rangeAnswers.insert(path, answer); }
    // `path` answers with `body` as a file server does, each request on its own
    // and a request for part of it as `ranges` says.
    void
    onFile(const QByteArray& path, const QByteArray& body, Ranges ranges, const QByteArray& contentType = "video/mp4");
    QString url(const QByteArray& path) const;
    quint16 port() const { return m_server.serverPort(); }

    // The request head of the last request received.
    QByteArray lastRequest() const { return m_lastRequest; }
    // Every request head received, in order.
    QList<QByteArray> requests() const { return m_requests; }
    // How many requests asked for `target` (path and query, as sent).
    int requestCount(const QByteArray& target) const { return m_requestCounts.value(target); }

    static QByteArray
    response(int status, const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8");
    // A response head alone; a negative length leaves the length out, so the body
    // ends when the connection does.
    static QByteArray
    head(int status, qint64 contentLength, const QByteArray& contentType = "text/html; charset=utf-8");
    static QByteArray redirect(const QByteArray& location);
    // A response whose body is `plain` sent deflated ("Content-Encoding: deflate").
    static QByteArray deflated(int status, const QByteArray& plain, const QByteArray& contentType = "text/html");
    // `plain` as a gzip stream, the way a server compresses a body.
    static QByteArray gzipped(const QByteArray& plain);
    // `body` as one chunk and the last, for "Transfer-Encoding: chunked".
    static QByteArray chunked(const QByteArray& body);

private:
    struct File
    {
        QByteArray body;
        Ranges ranges;
        QByteArray contentType;
    };

    void serve(class QTcpSocket* socket);
    static Answer fileAnswer(const File& file, const QByteArray& requestHead);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, Answer> m_rangeAnswers;
    QHash<QByteArray, File> m_files;
    QByteArray m_lastRequest;
    QList<QByteArray> m_requests;
    QHash<QByteArray, int> m_requestCounts;
};
