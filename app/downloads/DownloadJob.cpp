#include "downloads/DownloadJob.h"

#include "downloads/ByteSizes.h"
#include "net/HttpFetch.h"
#include "net/Transport.h"
#include "words/Words.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

using ContentRange = DownloadJob::ContentRange;

ContentRange parseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(u"^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return {};
    const QString total = match.captured(3);
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong(), total == u"*"_s ? -1 : total.toLongLong()};
}

} // namespace

DownloadJob::DownloadJob(Transport* transport, const QString& address, const QString& targetPath, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_address(address)
    , m_requestedPath(targetPath)
    , m_targetPath(targetPath)
{
}

void DownloadJob::setStallLimit(qint64 bytes, std::chrono::seconds period)
{
    m_stallBytes = bytes;
    m_stallPeriod = period;
}

DownloadJob::~DownloadJob()
{
    if (m_state == State::Running) {
        dropTransfer();
        m_part.remove();
    }
}

bool DownloadJob::isDownloadable(const QString& address)
{
    return isFetchableAddress(QUrl(address));
}

void DownloadJob::start()
{
    if (m_state == State::Running || m_state == State::Finished)
        return;
    // Only a failed transfer is carried on, and only when the server named the
    // file's version: without it, the rest might come from another file.
    const bool resumable = m_state == State::Failed && !validator().isEmpty() && m_part.isIntact();
    const qint64 from = resumable ? m_part.size() : 0;
    m_error.clear();
    setState(State::Running);
    if (!isDownloadable(m_address))
        return fail(words::NotDownloadable);
    // A part file whose name now leads elsewhere is not ours any more: take a new one.
    if (!m_part.isIntact() && !reservePart())
        return;
    request(from);
}

bool DownloadJob::reservePart()
{
    m_part.close();
    const QFileInfo target(m_requestedPath);
    const Result<> reserved = m_replaceExisting ? m_part.reserveReplacing(m_requestedPath)
                                                : m_part.reserveNumbered(target.path(), target.fileName());
    if (!reserved) {
        fail(reserved.why());
        return false;
    }
    m_targetPath = m_part.targetPath();
    return true;
}

void DownloadJob::request(qint64 from)
{
    m_requestedFrom = from;
    m_accepted = false;
    TransferRequest request;
    request.url = QUrl(m_address);
    // Ranges count the bytes as sent, and the file is saved as sent.
    request.decodeContent = false;
    if (from > 0) {
        // If-Range: a server whose file changed sends the new one whole.
        request.range = QByteArray::number(from) + '-';
        request.headers.append("If-Range: " + validator());
    }
    request.connectLimit = m_stallPeriod;
    request.slowPeriod = m_stallPeriod;
    request.slowBytes = std::max<qint64>(1, (m_stallBytes + m_stallPeriod.count() - 1) / m_stallPeriod.count());
    m_transfer = m_transport->start(request);
    connect(m_transfer.get(), &Transfer::responseStarted, this, &DownloadJob::acceptResponse);
    connect(m_transfer.get(), &Transfer::bodyArrived, this, &DownloadJob::onBody);
    connect(m_transfer.get(), &Transfer::finished, this, &DownloadJob::onFinished);
}

// Decides what the answer's body is to the part file, before its first byte.
// False when the answer ended the attempt or a new request replaced it.
bool DownloadJob::acceptResponse()
{
    if (m_accepted)
        return true;
    const int status = m_transfer->status();
    if (status == 206) {
        const ContentRange range = parseContentRange(m_transfer->header("content-range"));
        if (isRestOfOurFile(range) && openPart(m_requestedFrom)) {
            if (m_requestedFrom == 0)
                noteValidators();
            m_total = range.total;
            return m_accepted = true;
        }
        if (m_state != State::Running)
            return false;
        if (m_requestedFrom > 0) {
            dropTransfer();
            request(0); // another part, or of another file, than asked for: fetch the whole file instead
            return false;
        }
        fail(words::OnlyPartOfTheFile);
        return false;
    }
    if (status == 416 && m_requestedFrom > 0) {
        dropTransfer();
        request(0);
        return false;
    }
    if (!isSuccessStatus(status)) {
        const QString reason = m_transfer->reasonPhrase();
        fail(reason.isEmpty() ? words::ServerAnswered.arg(status)
                              : words::ServerAnsweredWithReason.arg(status).arg(reason));
        return false;
    }
    // No content by its very status.
    if (status == 204 || status == 205) {
        fail(words::NoFileSent.arg(status));
        return false;
    }
    // Nothing asked for an encoded file; saving one would save other bytes
    // than the file's.
    const QByteArray encoding = m_transfer->header("content-encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(words::EncodedFile.arg(QString::fromLatin1(encoding.left(40))));
        return false;
    }
    // A whole file, also when a part was asked for and the server ignored it.
    if (!openPart(0))
        return false;
    m_total = m_transfer->declaredLength();
    noteValidators();
    return m_accepted = true;
}

// A part answer fits the part file only when it starts where the file ends,
// belongs to a file of the known length, and carries the same version marks
// as the answer the file began with.
bool DownloadJob::isRestOfOurFile(const ContentRange& range) const
{
    if (range.first != m_requestedFrom || range.last < range.first)
        return false;
    if (range.total >= 0 && range.last >= range.total)
        return false;
    if (m_requestedFrom == 0)
        return true;
    if (m_total >= 0 && range.total != m_total)
        return false;
    auto agrees = [this](const char* header, const QByteArray& known) {
        const QByteArray value = m_transfer->header(header);
        return value.isEmpty() || value == known;
    };
    return agrees("etag", m_etag) && agrees("last-modified", m_lastModified);
}

void DownloadJob::noteValidators()
{
    m_etag = m_transfer->header("etag");
    m_lastModified = m_transfer->header("last-modified");
}

// What If-Range may carry: a strong ETag, else the date of the last change.
QByteArray DownloadJob::validator() const
{
    return !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
}

bool DownloadJob::openPart(qint64 from)
{
    if (const Result<> opened = from > 0 ? m_part.seekToEnd() : m_part.truncate(); !opened) {
        fail(opened.why());
        return false;
    }
    m_received = from;
    m_rate.restart(from);
    return true;
}

void DownloadJob::onBody()
{
    if (m_accepted)
        store(m_transfer->takeBody());
}

bool DownloadJob::store(const QByteArray& data)
{
    if (data.isEmpty())
        return true;
    if (const Result<> written = m_part.write(data); !written) {
        fail(written.why());
        return false;
    }
    m_received += data.size();
    m_rate.note(m_received);
    emit progress(m_received, m_total);
    return true;
}

// Why the transfer failed, in the words the progress window shows.
QString DownloadJob::transferFailure() const
{
    const Transfer& transfer = *m_transfer;
    if (transfer.wasTooSlow()) {
        const QString period = QString::number(m_stallPeriod.count());
        return m_received == m_requestedFrom ? words::StalledSilent.arg(period)
                                             : words::StalledSlow.arg(period, formatBytes(m_stallBytes));
    }
    QString kind;
    switch (transfer.failure()) {
    case FetchFailure::NoConnection:
        kind = words::NoConnection;
        break;
    case FetchFailure::NoResponse:
        kind = words::NoResponse;
        break;
    case FetchFailure::Incomplete:
        kind = words::ConnectionCut;
        break;
    case FetchFailure::BadRedirect:
        kind = words::RedirectedAway;
        break;
    default:
        kind = words::BadResponse;
        break;
    }
    return words::WithDetail.arg(kind, transfer.errorString());
}

void DownloadJob::onFinished()
{
    const bool failed = m_transfer->failure() != FetchFailure::None;
    if (!m_accepted && !failed && !acceptResponse())
        return; // refused, or a new request took over
    // What came before a failure stays in the part file for a retry.
    if (m_accepted && !store(m_transfer->takeBody()))
        return;
    if (failed)
        return fail(transferFailure());
    if (m_received == 0)
        return fail(words::NothingSent);
    if (m_total >= 0 && m_received != m_total)
        return fail(words::ConnectionCutAt.arg(m_received).arg(m_total));
    complete();
}

void DownloadJob::complete()
{
    dropTransfer();
    if (const Result<> published = m_part.publish(); !published)
        return fail(published.why());
    m_targetPath = m_part.targetPath();
    setState(State::Finished);
    emit finished();
}

void DownloadJob::fail(const QString& reason)
{
    if (m_state != State::Running)
        return;
    dropTransfer();
    // An empty part file holds nothing to carry on from.
    if (m_part.isOpen() && m_part.size() == 0)
        m_part.remove();
    m_error = reason;
    setState(State::Failed);
    emit failed(reason);
}

void DownloadJob::cancel()
{
    if (m_state == State::Finished || m_state == State::Cancelled)
        return;
    dropTransfer();
    m_part.remove();
    setState(State::Cancelled);
    emit cancelled();
}

void DownloadJob::discardPartial()
{
    if (m_state == State::Failed)
        m_part.remove();
}

void DownloadJob::dropTransfer()
{
    if (!m_transfer)
        return;
    m_transfer->disconnect(this);
    m_transfer->abort();
    // It may be the transfer whose signal is being handled.
    m_transfer.release()->deleteLater();
}

void DownloadJob::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

QString DownloadJob::partPath() const
{
    return m_part.path().isEmpty() ? m_targetPath + u".part"_s : m_part.path();
}

double DownloadJob::bytesPerSecond() const
{
    return m_state == State::Running ? m_rate.bytesPerSecond(m_received) : 0;
}

} // namespace pellucor
