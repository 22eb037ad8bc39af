#include "downloads/RangeFetch.h"

#include "files/PartFile.h"
#include "net/HeaderValues.h"

namespace pellucor {

RangeFetch::RangeFetch(Transport* transport,
                       TransferRequest request,
                       qint64 first,
                       qint64 end,
                       FileVersion version,
                       PartFile& part,
                       QObject* parent)
    : QObject(parent)
    , m_first(first)
    , m_end(end)
    , m_next(first)
    , m_version(std::move(version))
    , m_part(part)
{
    request.range = QByteArray::number(first) + '-' + QByteArray::number(end - 1);
    request.headers.append("If-Range: " + m_version.validator);
    request.sink = this;
    request.ownConnection = true;
    m_transfer = transport->start(request);
    connect(m_transfer.get(), &Transfer::finished, this, [this] {
        m_transfer.release()->deleteLater();
        emit finished();
    });
}

RangeFetch::~RangeFetch()
{
    abort();
}

void RangeFetch::abort()
{
    if (!m_transfer)
        return;
    m_transfer->disconnect(this);
    m_transfer->abort();
    m_transfer.release()->deleteLater();
}

bool RangeFetch::isTheRangeAsked(const Transfer& transfer) const
{
    if (transfer.status() != 206 || !appliedCodings(transfer.header("content-encoding")).isEmpty())
        return false;
    const ContentRange range = parseContentRange(transfer.header("content-range"));
    if (!range.isValid() || range.first != m_first || range.last != m_end - 1 || range.total != m_version.total)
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
    return isTheRangeAsked(transfer);
}

bool RangeFetch::write(QByteArrayView bytes)
{
    // The answer's length was checked with its range: more cannot come.
    if (bytes.size() > m_end - m_next || !m_part.writeAt(m_next, bytes))
        return false;
    m_next += bytes.size();
    return true;
}

} // namespace pellucor
