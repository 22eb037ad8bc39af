#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

// A loopback server of one file at "/file" that serves byte ranges as a file
// server does (Range, If-Range, Content-Range), with the faults a download
// meets on the way: connections cut at a chosen byte, a server that ignores
// Range, a file changed between two requests, and a pace per connection
// (one request's slower than the rest's).
// Every answer closes its connection. Runs on the test's own event loop.
class RangeServer : public QObject
{
    Q_OBJECT
public:
    explicit RangeServer(QByteArray file, QObject* parent = nullptr);

    QString url() const;

    // The file's version marks; empty: not sent.
    QByteArray etag = "\"v1\"";
    QByteArray lastModified;
    // false: Range is ignored, every answer is the whole file with 200.
    bool servesRanges = true;
    // Says "Accept-Ranges: bytes" even where it does not serve them.
    bool claimsRanges = false;
    // What a request for a range with an end meets instead of its range.
    enum class RangeFault { None, Unsatisfiable, Shorter };
    RangeFault rangeFault = RangeFault::None;
    // The next `drops` answers from the request numbered `dropsFrom` on are
    // cut off by a reset after `dropAfter` bytes of their body.
    int drops = 0;
    int dropsFrom = 0;
    qint64 dropAfter = 0;
    // From the request numbered `changeAt` on (0: the first), the file is
    // another one of the same length, with another ETag and date.
    int changeAt = -1;
    // The most body bytes a second each connection sends; 0: as fast as it is taken.
    qint64 bytesPerSecond = 0;
    // The answer to the request numbered `slowRequest` goes at `slowBytesPerSecond` instead.
    int slowRequest = -1;
    qint64 slowBytesPerSecond = 0;
    // The first answer is cut off by a reset as soon as the request numbered
    // `cutFirstWhen` comes (-1: never), wherever it is.
    int cutFirstWhen = -1;

    // The file as served now: the changed one once it changed.
    QByteArray file() const;
    // Every request head received, in order.
    QList<QByteArray> requests() const { return m_requests; }
    // Whether the answer to the request numbered `request` went out to its
    // last byte, rather than being cut or left by the client.
    bool answeredWhole(int request) const { return m_whole.value(request); }

private:
    void serve(class QTcpSocket* socket);
    bool changed() const { return changeAt >= 0 && m_requests.size() > changeAt; }

    QTcpServer m_server;
    QByteArray m_file;
    QByteArray m_changed;
    QList<QByteArray> m_requests;
    QList<bool> m_whole;
    QPointer<QObject> m_firstSender; // what sends the first answer
};
