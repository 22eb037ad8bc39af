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

// One range of a file, fetched over a connection of its own and written at
// its offset into the download's part file, beside the job's first
// connection. Its answer must be that very range of that very version (206,
// the Content-Range asked for, the same marks, no content coding), or not a
// byte of it is written.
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

    qint64 first() const { return m_first; }
    qint64 end() const { return m_end; }
    qint64 received() const { return m_next - m_first; }
    bool isComplete() const { return m_next == m_end; }
    bool isFinished() const { return !m_transfer; }
    void abort();

signals:
    // Complete, or not: then nothing more comes of it.
    void finished();

private:
    bool open(const Transfer& transfer) override;
    bool write(QByteArrayView bytes) override;
    bool isTheRangeAsked(const Transfer& transfer) const;

    std::unique_ptr<Transfer> m_transfer;
    const qint64 m_first;
    const qint64 m_end;
    qint64 m_next;
    const FileVersion m_version;
    PartFile& m_part;
};

} // namespace pellucor
