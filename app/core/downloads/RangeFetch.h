#pragma once

#include "net/Transfer.h"
#include "net/Transport.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace pellucor {

class PartFile;

// The version of a file a download has begun: what every later answer must
// carry to be taken as more of it.
struct FileVersion
{
    QByteArray etag;
    QByteArray lastModified;
    QByteArray validator; // what If-Range sends: the strong ETag, else the date
    qint64 total = -1;
};

// Whether a failed transfer lost its connection (cut, reset, timed out),
// which asking again may mend, rather than being refused.
bool connectionDropped(FetchError::Kind kind);

// One range of a file, fetched over a connection of its own and written at
// its offset into the download's part file, beside the job's first
// connection. Its answer must be that very range of that very version (206,
// the Content-Range asked for, the same marks, no content coding), or not a
// byte of it is written. A range whose connection dropped can be asked
// again for what it still lacks, and one that another connection takes a
// share of ends sooner.
class RangeFetch : public QObject, private BodySink
{
    Q_OBJECT
public:
    // [first, end) of `version`; `request` holds the address and the limits.
    RangeFetch(Transport* transport,
               TransferRequest request,
               qint64 first,
               qint64 end,
               FileVersion version,
               PartFile& part,
               QObject* parent = nullptr);
    ~RangeFetch() override;

    // Asks for what the range still lacks: all of it, or after a drop the
    // rest from its next byte.
    void start();
    // From now on the range ends at `end`, between next() and end(): what
    // comes past it is not written, and the range is complete there.
    void shrinkTo(qint64 end);

    qint64 first() const { return m_first; }
    qint64 next() const { return m_next; }
    qint64 end() const { return m_end; }
    qint64 received() const { return m_next - m_first; }
    bool isComplete() const { return m_next == m_end; }
    bool isRunning() const { return bool(m_transfer); }
    // It ended short because its connection dropped, not for a refusal:
    // start() again may bring the rest.
    bool dropped() const { return m_dropped; }
    void abort();

signals:
    // Its request ended, complete or not; nothing more comes of it until it
    // is started again.
    void finished();

private:
    bool open(const Transfer& transfer) override;
    bool write(QByteArrayView bytes) override;
    bool isTheRangeAsked(const Transfer& transfer) const;
    bool droppedMidway(const Transfer& transfer) const;

    Transport* m_transport;
    TransferRequest m_request;
    std::unique_ptr<Transfer> m_transfer;
    const qint64 m_first;
    qint64 m_end;
    qint64 m_next;
    // What the running request asked for: [m_askedFrom, m_askedEnd).
    qint64 m_askedFrom = -1;
    qint64 m_askedEnd = -1;
    bool m_answered = false; // its answer was taken as that range of that version
    bool m_dropped = false;
    const FileVersion m_version;
    PartFile& m_part;
};

} // namespace pellucor
