#pragma once

#include "downloads/RangeFetch.h"

#include <QObject>

#include <memory>
#include <vector>

namespace pellucor {

// The ranges of a large file fetched beside a download's first connection,
// which keeps the file's start up to streamEnd(): which range is asked next,
// which wait to be asked again after a drop, and what they brought. Every
// connection is kept busy: a free one takes the next range, and once none is
// left half of what the one most behind still lacks, so the last seconds do
// not run on one connection. What a drop or a refusal leads to is the job's
// to decide; nothing here cuts the part file or counts retries.
class RangeSet : public QObject
{
    Q_OBJECT
public:
    RangeSet(Transport* transport, PartFile& part);
    ~RangeSet() override;

    // The most one range request asks for.
    static constexpr qint64 RangeBytes = 1024 * 1024;
    // The least a free connection takes over of another's range once none
    // is left to ask for. A new request costs a connection's set-up and its
    // slow start, a few round trips (about 0.1 s to a distant server), in
    // which a connection paced at 2 MB/s, as video servers pace them, brings
    // a quarter of a MiB by itself: a smaller half comes as soon without help.
    static constexpr qint64 StealFrom = 256 * 1024;

    // Splits what the file has left after `streamAt` among `connections`:
    // the first connection keeps a share up to streamEnd(), ranges of
    // `version` take the rest, each asked with `request`'s address and limits.
    void begin(const TransferRequest& request, const FileVersion& version, qint64 streamAt, int connections);
    bool hasBegun() const { return m_streamEnd >= 0; }
    // Where the first connection stops; -1 (at the file's end) before begin().
    qint64 streamEnd() const { return m_streamEnd; }
    bool isStreamDone() const { return m_streamDone; }
    // The first connection has brought its share.
    void endStream() { m_streamDone = true; }
    // The first connection dropped at `streamAt`: the rest of its share
    // becomes a range, asked with the next resumeDropped().
    void handOnStream(qint64 streamAt);
    // Gives every free connection work; `streamAt` is where the first
    // connection is, while it runs.
    void topUp(qint64 streamAt);
    // Asks every range that dropped again, for what it lacks.
    void resumeDropped();

    qint64 bytesReceived() const; // by the ranges, complete or not
    // The first connection's share and every range have come.
    bool isWhole() const;
    // Ends every range and forgets the split. True when ranges had been
    // asked: the part file may hold their bytes past the first connection's.
    bool clear();

signals:
    // Each range's end: complete, or short because its connection dropped
    // (it waits to be asked again) or for a refusal.
    void rangeComplete();
    void rangeFailed(bool dropped);

private:
    void add(qint64 first, qint64 end, bool now);
    bool steal(qint64 streamAt);
    void onFinished(RangeFetch* range);

    Transport* m_transport;
    PartFile& m_part;
    TransferRequest m_request;
    FileVersion m_version;
    int m_connections = 1;
    // A range whose connection dropped stays among them, not running, until
    // it is asked again.
    std::vector<std::unique_ptr<RangeFetch>> m_ranges;
    qint64 m_streamEnd = -1;
    bool m_streamDone = false;
    qint64 m_next = -1; // where the next range starts; the file's length: none left
    qint64 m_completeBytes = 0; // of the ranges complete
};

} // namespace pellucor
