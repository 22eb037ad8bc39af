#include "downloads/RangeSet.h"

#include <algorithm>

namespace pellucor {

RangeSet::RangeSet(Transport* transport, PartFile& part)
    : m_transport(transport)
    , m_part(part)
{
}

RangeSet::~RangeSet()
{
    clear();
}

void RangeSet::begin(const TransferRequest& request, const FileVersion& version, qint64 streamAt, int connections)
{
    m_request = request;
    m_version = version;
    m_connections = connections;
    m_streamEnd = streamAt + std::min(RangeBytes, (version.total - streamAt) / connections);
    m_streamDone = false;
    m_next = m_streamEnd;
}

// Each range is a request of its own, a short one, as a server that paces
// each request lets a new one start fast.
void RangeSet::topUp(qint64 streamAt)
{
    qsizetype busy = (m_streamDone ? 0 : 1) + qsizetype(m_ranges.size());
    for (; busy < m_connections && m_next >= 0 && m_next < m_version.total; ++busy) {
        const qint64 end = std::min(m_version.total, m_next + RangeBytes);
        add(m_next, end, true);
        m_next = end;
    }
    while (busy < m_connections && steal(streamAt))
        ++busy;
}

void RangeSet::add(qint64 first, qint64 end, bool now)
{
    auto range = std::make_unique<RangeFetch>(m_transport, m_request, first, end, m_version, m_part, this);
    RangeFetch* fetch = range.get();
    connect(fetch, &RangeFetch::finished, this, [this, fetch] { onFinished(fetch); });
    m_ranges.push_back(std::move(range));
    if (now)
        fetch->start();
}

// The connection with the most left to bring, the first one or a range's,
// gives the second half of it to a new request: it stops where that begins,
// so no byte is fetched twice. Ranges waiting after a drop keep theirs: the
// server that dropped them gets its pause.
bool RangeSet::steal(qint64 streamAt)
{
    qint64 mostLeft = 0;
    RangeFetch* victim = nullptr;
    if (!m_streamDone && m_streamEnd >= 0)
        mostLeft = m_streamEnd - streamAt;
    for (const std::unique_ptr<RangeFetch>& range : m_ranges) {
        if (range->isRunning() && range->end() - range->next() > mostLeft) {
            mostLeft = range->end() - range->next();
            victim = range.get();
        }
    }
    if (mostLeft < 2 * StealFrom)
        return false;
    const qint64 end = victim ? victim->end() : m_streamEnd;
    const qint64 middle = end - mostLeft / 2;
    if (victim)
        victim->shrinkTo(middle);
    else
        m_streamEnd = middle;
    add(middle, end, true);
    return true;
}

void RangeSet::handOnStream(qint64 streamAt)
{
    if (streamAt < m_streamEnd)
        add(streamAt, m_streamEnd, false);
    m_streamDone = true;
}

void RangeSet::resumeDropped()
{
    for (const std::unique_ptr<RangeFetch>& range : m_ranges)
        range->start();
}

// A complete range is counted, and its connection is free.
void RangeSet::onFinished(RangeFetch* range)
{
    if (!range->isComplete())
        return emit rangeFailed(range->dropped());
    m_completeBytes += range->received();
    const auto it
        = std::find_if(m_ranges.begin(), m_ranges.end(), [range](const auto& held) { return held.get() == range; });
    range->disconnect(this);
    // It is the range whose signal is being handled.
    it->release()->deleteLater();
    m_ranges.erase(it);
    emit rangeComplete();
}

qint64 RangeSet::bytesReceived() const
{
    qint64 received = m_completeBytes;
    for (const std::unique_ptr<RangeFetch>& range : m_ranges)
        received += range->received();
    return received;
}

bool RangeSet::isWhole() const
{
    return m_streamDone && m_next >= m_version.total
        && std::all_of(m_ranges.begin(), m_ranges.end(), [](const auto& range) { return range->isComplete(); });
}

bool RangeSet::clear()
{
    const bool any = !m_ranges.empty() || m_completeBytes > 0;
    for (std::unique_ptr<RangeFetch>& range : m_ranges) {
        range->disconnect(this);
        range->abort();
        // It may be the range whose signal is being handled.
        range.release()->deleteLater();
    }
    m_ranges.clear();
    m_completeBytes = 0;
    m_next = -1;
    m_streamEnd = -1;
    m_streamDone = false;
    return any;
}

} // namespace pellucor
