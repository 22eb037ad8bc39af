#include "downloads/RangeFetch.h"

#include "files/PartFile.h"
#include "net/HeaderValues.h"

#include <algorithm>

namespace pellucor {

bool connectionDropped(FetchError::Kind kind)
{
    return kind == FetchError::Kind::Incomplete || kind == FetchError::Kind::NoResponse;
}

RangeFetch::RangeFetch(Transport* transport,
                       TransferRequest request,
                       qint64 first,
                       qint64 end,
                       FileVersion version,
                       PartFile& part,
                       QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_request(std::move(request))
    , m_first(first)
    , m_end(end)
    , m_next(first)
    , m_version(std::move(version))
    , m_part(part)
{
    m_request.headers.append("If-Range: " + m_version.validator);
    m_request.sink = this;
    m_request.ownConnection = true;
}

RangeFetch::~RangeFetch()
{
    abort();
}

void RangeFetch::start()
{
    if (m_transfer || isComplete())
        return;
    m_askedFrom = m_next;
    m_askedEnd = m_end;
    m_answered = false;
    m_dropped = false;
    TransferRequest request = m_request;
    request.range = QByteArray::number(m_askedFrom) + '-' + QByteArray::number(m_askedEnd - 1);
    m_transfer = m_transport->start(request);
    connect(m_transfer.get(), &Transfer::finished, this, [this] {
        m_dropped = !isComplete() && droppedMidway(*m_transfer);
        m_transfer.release()->deleteLater();
        emit finished();
    });
}

void RangeFetch::shrinkTo(qint64 end)
{
    m_end = std::clamp(end, m_next, m_end);
}

void RangeFetch::abort()
{
    if (!m_transfer)
        return;
    m_transfer->disconnect(this);
    m_transfer->abort();
    m_transfer.release()->deleteLater();
}

// As the first connection is judged: an answer that was this range and then
// broke off dropped; one that never came dropped only when the server is
// being asked again after a drop, and may be coming back.
bool RangeFetch::droppedMidway(const Transfer& transfer) const
{
    if (!transfer.failed())
        return m_answered;
    const FetchError::Kind kind = transfer.error().kind;
    if (m_answered)
        return connectionDropped(kind);
    const bool askedAgain = m_askedFrom != m_first;
    return askedAgain && (connectionDropped(kind) || kind == FetchError::Kind::NoConnection);
}

bool RangeFetch::isTheRangeAsked(const Transfer& transfer) const
{
    if (transfer.status() != 206 || !appliedCodings(transfer.header("content-encoding")).isEmpty())
        return false;
    const ContentRange range = parseContentRange(transfer.header("content-range"));
    if (!range.isValid() || range.first != m_askedFrom || range.last != m_askedEnd - 1
        || range.total != m_version.total)
        return false;
    const QByteArray etag = transfer.header("etag");
    const QByteArray lastModified = transfer.header("last-modified");
    if ((!etag.isEmpty() && etag != m_version.etag)
        || (!lastModified.isEmpty() && lastModified != m_version.lastModified))
        return false;
    // It must name the version If-Range asked for: a server that drops its marks proves nothing.
    return m_version.validator == m_version.etag ? etag == m_version.validator : lastModified == m_version.validator;
}

bool RangeFetch::open(const Transfer& transfer)
{
    m_answered = isTheRangeAsked(transfer);
    return m_answered;
}

// The answer's length was checked with its range, so only a range that was
// shrunk meanwhile meets more than it lacks: it writes up to its new end
// and stops its transfer there.
bool RangeFetch::write(QByteArrayView bytes)
{
    const qsizetype wanted = qsizetype(std::min<qint64>(bytes.size(), m_end - m_next));
    if (wanted > 0 && !m_part.writeAt(m_next, bytes.first(wanted)))
        return false;
    m_next += wanted;
    return wanted == bytes.size();
}

} // namespace pellucor
