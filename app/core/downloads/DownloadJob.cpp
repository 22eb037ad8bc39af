#include "downloads/DownloadJob.h"

#include "net/HeaderValues.h"
#include "net/HttpFetch.h"
#include "net/Transport.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Whether a Content-Type names a web page, parameters aside.
bool isWebPageType(const QByteArray& type)
{
    const qsizetype semicolon = type.indexOf(';');
    return (semicolon < 0 ? type : type.first(semicolon)).trimmed().toLower() == "text/html";
}

DownloadError fileFailure(FileError error)
{
    return {.kind = DownloadError::Kind::File, .file = std::move(error)};
}

} // namespace

DownloadJob::DownloadJob(Transport* transport, DownloadRequest request, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_request(std::move(request))
    , m_targetPath(m_request.target)
    , m_ranges(transport, m_part)
{
    m_progressTimer.setInterval(ProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &DownloadJob::tellProgress);
    m_retryTimer.setSingleShot(true);
    m_splitTimer.setSingleShot(true);
    m_rangeRetryTimer.setSingleShot(true);
    connect(&m_splitTimer, &QTimer::timeout, this, &DownloadJob::split);
    connect(&m_retryTimer, &QTimer::timeout, this, &DownloadJob::resumeNow);
    connect(&m_rangeRetryTimer, &QTimer::timeout, &m_ranges, &RangeSet::resumeDropped);
    connect(&m_ranges, &RangeSet::rangeComplete, this, &DownloadJob::onRangeComplete);
    connect(&m_ranges, &RangeSet::rangeFailed, this, &DownloadJob::onRangeFailed);
}

DownloadResult DownloadJob::result() const
{
    switch (m_state) {
    case State::Finished:
        return {.status = DownloadResult::Status::Saved, .saved = {m_targetPath, m_received, m_originKept}};
    case State::Failed:
        return {.status = DownloadResult::Status::Failed, .error = m_error};
    case State::Idle:
    case State::Running:
    case State::Cancelled:
        break;
    }
    return {.status = DownloadResult::Status::Cancelled};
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
    m_error = {};
    m_retries = 0;
    m_rangesRefused = false;
    setState(State::Running);
    if (!isDownloadable(m_request.address))
        return fail({.kind = DownloadError::Kind::NotDownloadable});
    // A part file whose name now leads elsewhere is not ours any more: take a new one.
    if (!m_part.isIntact()) {
        if (!reservePart())
            return;
        if (m_part.wasAdopted())
            return request(carriedOn());
    }
    request(from);
}

// Where a part file an earlier run left is carried on from: after what it
// holds, when it recorded the version it holds the start of.
qint64 DownloadJob::carriedOn()
{
    const PartRecord record = m_part.record();
    const qint64 size = m_part.size();
    m_etag = record.etag;
    m_lastModified = record.lastModified;
    if (validator().isEmpty() || record.total <= 0 || size >= record.total)
        return 0;
    m_total = record.total;
    return size;
}

bool DownloadJob::reservePart()
{
    m_part.close();
    if (m_request.keepPart)
        m_part.adoptPartsOf(m_request.address);
    const QFileInfo target(m_request.target);
    const FileResult<> reserved = m_request.existing == DownloadRequest::Existing::Replace
        ? m_part.reserveReplacing(m_request.target)
        : m_part.reserveNumbered(target.path(), target.fileName());
    if (!reserved) {
        fail(fileFailure(reserved.error()));
        return false;
    }
    m_targetPath = m_part.targetPath();
    return true;
}

void DownloadJob::request(qint64 from)
{
    m_requestedFrom = from;
    m_verdict = Verdict::Pending;
    m_refusal = {};
    m_refusalDropsPart = false;
    m_sniffing = false;
    m_opening = {};
    TransferRequest request = transferRequest();
    request.sink = this;
    if (from > 0) {
        // If-Range: a server whose file changed sends the new one whole.
        request.range = QByteArray::number(from) + '-';
        request.headers.append("If-Range: " + validator());
    }
    m_transfer = m_transport->start(request);
    connect(m_transfer.get(), &Transfer::finished, this, &DownloadJob::onFinished);
    m_progressTimer.start();
}

// What every request of this download has: the address, the limits.
TransferRequest DownloadJob::transferRequest() const
{
    TransferRequest request;
    request.url = QUrl(m_request.address);
    // Ranges count the bytes as sent, and the file is saved as sent.
    request.decodeContent = false;
    request.receiveBuffer = ReceiveBuffer;
    const std::chrono::seconds period = m_request.stallPeriod;
    request.connectLimit = period;
    request.slowPeriod = period;
    request.slowBytes = std::max<qint64>(1, (m_request.stallBytes + period.count() - 1) / period.count());
    // A download held below the stall limit on purpose has not stalled.
    if (const qint64 limit = m_request.maxBytesPerSecond; limit > 0) {
        request.maxBytesPerSecond = limit;
        // Smaller reads keep the pace even: each read may run ahead of it once.
        request.receiveBuffer = std::clamp<qint64>(limit / 8, 16 * 1024, ReceiveBuffer);
        request.slowBytes = std::min(request.slowBytes, std::max<qint64>(1, limit / 2));
    }
    return request;
}

// The first connection's pace decides: one that would bring the rest soon
// enough is left alone, for more connections only cost a fast one time (on
// loopback, 0.41-0.50 s against 0.27-0.37 s for 256 MiB).
void DownloadJob::watchPace()
{
    m_paceFrom = m_received;
    m_paceClock.start();
    m_splitTimer.start(SplitAfter);
}

// A large file that the server serves in ranges of one version, coming
// slowly, comes over several connections at once: this one keeps the start,
// each other one a range of the rest. Said outside curl's callbacks, where
// transfers may start.
void DownloadJob::split()
{
    const int connections = m_request.connections;
    if (m_state != State::Running || !m_transfer || m_verdict != Verdict::Accepted || m_ranges.hasBegun()
        || m_rangesRefused || connections < 2 || m_total < 0 || validator().isEmpty()
        || m_total - m_received < SplitFrom)
        return;
    const qint64 elapsed = std::max<qint64>(1, m_paceClock.elapsed());
    const double perSecond = double(m_received - m_paceFrom) * 1000.0 / double(elapsed);
    if (double(m_total - m_received) < perSecond * double(SlowIfLeft.count()) / 1000.0)
        return;
    const bool servesRanges
        = m_transfer->status() == 206 || headerItems(m_transfer->header("accept-ranges")).contains("bytes");
    if (!servesRanges)
        return;
    if (m_request.maxBytesPerSecond > 0)
        m_transfer->setMaxRate(rateShare());
    TransferRequest request = transferRequest();
    if (m_request.maxBytesPerSecond > 0)
        request.maxBytesPerSecond = rateShare();
    m_ranges.begin(request, {m_etag, m_lastModified, validator(), m_total}, m_received, connections);
    // Ranges are written at their places, past holes: a part file killed
    // meanwhile is no start of the file that a later run could carry on.
    // The record comes back once the file is cut to its start again.
    m_part.forgetRecord();
    m_ranges.topUp(m_received);
}

// A complete range's connection goes to the next range.
void DownloadJob::onRangeComplete()
{
    m_ranges.topUp(m_received);
    finishIfWhole();
}

// A range that dropped is asked again from its next byte after the
// download's pause; anything else (another answer, another version, retries
// spent) ends the ranges: the rest comes over one connection, checked as
// any resume is, so no two versions are ever joined.
void DownloadJob::onRangeFailed(bool dropped)
{
    if (dropped && resumeRangesLater())
        return;
    const bool streamDone = m_ranges.isStreamDone();
    if (!fallBack())
        return fail(m_refusal, true);
    // The first connection had ended at its share: one more carries on from there.
    if (streamDone) {
        letTransferGo();
        request(m_received);
    }
}

// Connections that drop together (a server restarting, a network changing)
// met one interruption: they wait for one pause and count as one attempt.
bool DownloadJob::resumeRangesLater()
{
    if (m_rangeRetryTimer.isActive())
        return true;
    if (m_retries >= m_retryPolicy.attempts)
        return false;
    m_rangeRetryTimer.start(retryPause());
    ++m_retries;
    emit retrying(m_retries);
    return true;
}

// The first connection dropped before the end of its share: the rest of the
// share becomes a range like the others, asked again after the pause, and
// the ranges carry on. False when the retries are spent.
bool DownloadJob::handOnShare()
{
    if (m_received < m_ranges.streamEnd() && !resumeRangesLater())
        return false;
    m_ranges.handOnStream(m_received);
    letTransferGo();
    m_ranges.topUp(m_received);
    finishIfWhole();
    return true;
}

// Each connection's part of the rate limit, so that together they keep it.
qint64 DownloadJob::rateShare() const
{
    return std::max<qint64>(1, m_request.maxBytesPerSecond / m_request.connections);
}

void DownloadJob::finishIfWhole()
{
    if (!m_ranges.isWhole())
        return;
    // The first connection may not have said it ended yet: what it brought
    // last is still in the buffer.
    if (!flush())
        return fail(m_refusal);
    m_received = m_total;
    complete();
}

// Back to one connection: the ranges go, with what they wrote past the
// first connection's end, so that the part file holds the file's start and
// nothing else. False, with the reason, when the file could not be cut.
bool DownloadJob::fallBack()
{
    // What the first connection brought goes to the file before it is cut there.
    if (m_verdict == Verdict::Accepted && !flush())
        return false;
    m_rangesRefused = true;
    if (m_transfer)
        m_transfer->setMaxRate(m_request.maxBytesPerSecond);
    return dropRanges();
}

bool DownloadJob::dropRanges()
{
    m_rangeRetryTimer.stop();
    if (!m_ranges.clear() || !m_part.isOpen())
        return true;
    if (const FileResult<> cut = m_part.cutTo(m_received); !cut) {
        m_refusal = fileFailure(cut.error());
        return false;
    }
    recordVersion();
    return true;
}

qint64 DownloadJob::bytesReceived() const
{
    return m_received + m_ranges.bytesReceived();
}

bool DownloadJob::refuse(const DownloadError& reason, bool dropPart)
{
    m_verdict = Verdict::Refused;
    m_refusal = reason;
    m_refusalDropsPart = dropPart;
    return false;
}

// Decides what the answer's body is to the part file, before its first byte
// (or, for an answer without one, once it has ended). It only looks and
// prepares the part file: what follows a refusal is onFinished()'s to do.
DownloadJob::Verdict DownloadJob::judge()
{
    if (m_verdict != Verdict::Pending)
        return m_verdict;
    const Transfer& transfer = *m_transfer;
    const int status = transfer.status();
    // Nothing asked for an encoded file, whole or in part; saving one would
    // save other bytes than the file's.
    const QList<QByteArray> codings = appliedCodings(transfer.header("content-encoding"));
    const bool encoded = !codings.isEmpty() && isSuccessStatus(status);
    if (encoded) {
        refuse({.kind = DownloadError::Kind::EncodedFile, .detail = QString::fromLatin1(codings.join(", ").left(40))});
        return m_verdict;
    }
    if (status == 206) {
        const ContentRange range = parseContentRange(transfer.header("content-range"));
        if (isRestOfOurFile(range)) {
            if (!openPart(m_requestedFrom))
                return m_verdict;
            if (m_requestedFrom == 0)
                noteValidators();
            m_total = range.total;
            m_sniffing = m_requestedFrom == 0 && isWebPageType(transfer.header("content-type"));
            recordVersion();
            watchPace();
            return m_verdict = Verdict::Accepted;
        }
        // Another part, or of another file, than asked for: fetch the whole file instead.
        if (m_requestedFrom > 0)
            return m_verdict = Verdict::StartOver;
        refuse({.kind = DownloadError::Kind::OnlyPartOfTheFile});
        return m_verdict;
    }
    if (status == 416 && m_requestedFrom > 0)
        return m_verdict = Verdict::StartOver;
    if (!isSuccessStatus(status)) {
        refuse({.kind = DownloadError::Kind::ServerAnswered, .status = status, .detail = transfer.reasonPhrase()});
        return m_verdict;
    }
    // No content by its very status.
    if (status == 204 || status == 205) {
        refuse({.kind = DownloadError::Kind::NoFileSent, .status = status});
        return m_verdict;
    }
    // A whole file, also when a part was asked for and the server ignored it.
    if (!openPart(0))
        return m_verdict;
    m_total = transfer.declaredLength();
    noteValidators();
    m_sniffing = isWebPageType(transfer.header("content-type"));
    recordVersion();
    watchPace();
    return m_verdict = Verdict::Accepted;
}

bool DownloadJob::open(const Transfer&)
{
    return judge() == Verdict::Accepted;
}

// From inside the transfer: gathered into one buffer of a fixed size, which
// goes to the part file whenever it is full; a failure to write stops the
// transfer.
bool DownloadJob::write(QByteArrayView bytes)
{
    const qint64 streamEnd = m_ranges.streamEnd();
    if (streamEnd < 0 || bytes.size() <= streamEnd - m_received)
        return take(bytes);
    // What follows is other connections' to bring: this one is done.
    if (!take(bytes.first(streamEnd - m_received)))
        return false;
    m_ranges.endStream();
    return false;
}

bool DownloadJob::take(QByteArrayView bytes)
{
    if (m_sniffing && !sniff(bytes, false))
        return false;
    if (m_buffered + bytes.size() > WriteBuffer && !flush())
        return false;
    if (bytes.size() >= WriteBuffer) {
        if (const FileResult<> written = m_part.write(bytes); !written)
            return refuseUnwritten(written.error());
    } else {
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(std::size_t(WriteBuffer));
        std::memcpy(m_buffer.get() + m_buffered, bytes.data(), std::size_t(bytes.size()));
        m_buffered += bytes.size();
    }
    m_received += bytes.size();
    return true;
}

bool DownloadJob::flush()
{
    const qsizetype buffered = std::exchange(m_buffered, 0);
    if (buffered == 0)
        return true;
    if (const FileResult<> written = m_part.write(QByteArrayView(m_buffer.get(), buffered)); !written)
        return refuseUnwritten(written.error());
    return true;
}

// What did not reach the file was never received, as far as a retry knows;
// a write that failed part way has put some of it there all the same.
bool DownloadJob::refuseUnwritten(const FileError& reason)
{
    m_received = m_part.size();
    return refuse(fileFailure(reason));
}

// A server that answers with a web page, a login or an error page sent as
// 200, has not sent the video. Only a body that says it is HTML and begins
// as HTML is taken for one: a video served under an odd type still downloads.
bool DownloadJob::sniff(QByteArrayView bytes, bool atEnd)
{
    const std::optional<bool> html = atEnd ? m_opening.atEnd() : m_opening.feed(bytes);
    if (!html)
        return true;
    m_sniffing = false;
    return *html ? refuse({.kind = DownloadError::Kind::WebPageNotVideo}, true) : true;
}

// A part answer fits the part file only when it starts where the file ends,
// belongs to a file of a length it says, and carries the same version marks
// as the answer the file began with. A part of a file of unknown length can
// never be known to complete it, however it began.
bool DownloadJob::isRestOfOurFile(const ContentRange& range) const
{
    if (!range.isValid() || range.first != m_requestedFrom || range.total < 0)
        return false;
    if (m_requestedFrom == 0)
        return true;
    if (m_total >= 0 && range.total != m_total)
        return false;
    const QByteArray etag = m_transfer->header("etag");
    const QByteArray lastModified = m_transfer->header("last-modified");
    if ((!etag.isEmpty() && etag != m_etag) || (!lastModified.isEmpty() && lastModified != m_lastModified))
        return false;
    // It must name the version it is of, by the mark If-Range sent: a server
    // that drops its marks proves nothing.
    const QByteArray sent = validator();
    return sent == m_etag ? etag == sent : lastModified == sent;
}

void DownloadJob::noteValidators()
{
    m_etag = m_transfer->header("etag");
    m_lastModified = m_transfer->header("last-modified");
}

// For a later run: which version of the file the part file holds the start of.
// A file system without user attributes keeps nothing, and that run starts over.
void DownloadJob::recordVersion()
{
    if (m_request.keepPart && m_total >= 0 && !validator().isEmpty())
        static_cast<void>(m_part.keepRecord({m_request.address, m_etag, m_lastModified, m_total}));
}

// What If-Range may carry: a strong ETag, else the date of the last change.
QByteArray DownloadJob::validator() const
{
    return !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
}

bool DownloadJob::openPart(qint64 from)
{
    if (const FileResult<> opened = from > 0 ? m_part.seekToEnd() : m_part.truncate(); !opened)
        return refuse(fileFailure(opened.error()));
    m_received = from;
    m_rate.restart(from);
    return true;
}

// Ten times a second: what the buffer holds goes to the file, so the part
// file is never far behind what came, and the news goes out.
void DownloadJob::tellProgress()
{
    if (m_verdict == Verdict::Accepted && m_state == State::Running && !flush())
        return fail(m_refusal);
    const qint64 received = bytesReceived();
    m_rate.note(received);
    if (received == m_told)
        return;
    m_told = received;
    emit progress(received, m_total);
}

// Why the transfer failed: stalled, by the limit the request set, or as the transport says.
DownloadError DownloadJob::transferFailure() const
{
    const Transfer& transfer = *m_transfer;
    if (transfer.wasTooSlow()) {
        if (m_received == m_requestedFrom)
            return {.kind = DownloadError::Kind::StalledSilent, .period = m_request.stallPeriod};
        return {
            .kind = DownloadError::Kind::StalledSlow, .period = m_request.stallPeriod, .least = m_request.stallBytes};
    }
    return {.kind = DownloadError::Kind::Fetch, .fetch = transfer.error()};
}

void DownloadJob::onFinished()
{
    if (m_ranges.isStreamDone()) {
        // The first connection brought its share and was stopped.
        if (!flush())
            return fail(m_refusal);
        m_transfer->disconnect(this);
        m_transfer.release()->deleteLater();
        m_ranges.topUp(m_received);
        return finishIfWhole();
    }
    const bool failed = m_transfer->failed();
    // An answer without a body is judged now; one the transfer could not
    // read is not judged at all.
    if (m_verdict == Verdict::Pending && !failed)
        judge();
    if (m_verdict == Verdict::Accepted && m_sniffing && !failed)
        sniff({}, true);
    // What came before a failure goes to the part file for a retry.
    if (m_verdict == Verdict::Accepted)
        flush();
    // The first connection ended before its share: a drop hands the rest of
    // the share on as a range; anything else ends the ranges, and the rest
    // comes over one connection.
    if (m_ranges.hasBegun()) {
        if (m_verdict == Verdict::Accepted && isDrop(failed) && handOnShare())
            return;
        if (!fallBack())
            return fail(m_refusal, true);
    }
    switch (m_verdict) {
    case Verdict::StartOver:
        dropTransfer();
        return request(0);
    case Verdict::Refused:
        return fail(m_refusal, m_refusalDropsPart);
    case Verdict::Pending:
    case Verdict::Accepted:
        break;
    }
    tellProgress();
    if (!failed && m_received == 0)
        return fail({.kind = DownloadError::Kind::NothingSent});
    const bool cut = !failed && m_total >= 0 && m_received != m_total;
    if (!failed && !cut)
        return complete();
    if (mayResume(failed))
        return resumeLater();
    fail(failed ? transferFailure()
                : DownloadError{.kind = DownloadError::Kind::ConnectionCut, .received = m_received, .total = m_total});
}

// A connection that dropped in the middle of the file (cut, reset, timed out)
// is carried on by itself, from the part file's end and only with a mark of
// the file's version to prove the rest is of the same file. An answer that
// never began is the server's refusal, unless the server is coming back
// after a drop; a refused answer, a bad reply or a failed write is no drop.
bool DownloadJob::mayResume(bool failed) const
{
    if (m_retries >= m_retryPolicy.attempts || validator().isEmpty() || !m_part.isIntact())
        return false;
    if (m_verdict == Verdict::Accepted)
        return isDrop(failed);
    if (!failed || m_verdict != Verdict::Pending || m_retries == 0)
        return false;
    const FetchError::Kind kind = m_transfer->error().kind;
    return connectionDropped(kind) || kind == FetchError::Kind::NoConnection;
}

// Whether the first connection's answer, once taken, ended for its
// connection rather than for what it brought.
bool DownloadJob::isDrop(bool failed) const
{
    return !failed || connectionDropped(m_transfer->error().kind);
}

// Each pause twice the one before.
std::chrono::milliseconds DownloadJob::retryPause() const
{
    return m_retryPolicy.firstPause * (1 << std::min(m_retries, 16));
}

void DownloadJob::resumeLater()
{
    dropTransfer();
    m_retryTimer.start(retryPause());
    ++m_retries;
    emit retrying(m_retries);
}

// A part file whose name now leads elsewhere is not carried on: a new one starts.
void DownloadJob::resumeNow()
{
    if (m_part.isIntact())
        return request(m_part.size());
    if (reservePart())
        request(0);
}

void DownloadJob::complete()
{
    dropTransfer();
    // A file system without user attributes keeps no record: the file is
    // saved all the same, and is only not known for this video later.
    m_part.forgetRecord();
    m_originKept = m_part.recordOrigin(m_request.address).has_value();
    if (const FileResult<> published = m_part.publish(); !published)
        return fail(fileFailure(published.error()));
    m_targetPath = m_part.targetPath();
    setState(State::Finished);
}

void DownloadJob::fail(const DownloadError& reason, bool dropPart)
{
    if (m_state != State::Running)
        return;
    dropTransfer();
    // An empty part file holds nothing to carry on from, and one that holds
    // no part of the file nothing worth carrying on.
    if (m_part.isOpen() && (dropPart || m_part.size() == 0))
        m_part.remove();
    m_error = reason;
    setState(State::Failed);
}

void DownloadJob::cancel()
{
    if (m_state == State::Finished || m_state == State::Cancelled)
        return;
    dropTransfer();
    m_part.remove();
    setState(State::Cancelled);
}

void DownloadJob::stopKeepingPart()
{
    if (m_state != State::Running || !m_request.keepPart)
        return cancel();
    if (m_verdict == Verdict::Accepted)
        flush();
    dropTransfer();
    m_part.close();
    setState(State::Cancelled);
}

void DownloadJob::discardPartial()
{
    if (m_state == State::Failed)
        m_part.remove();
}

void DownloadJob::dropTransfer()
{
    m_progressTimer.stop();
    m_retryTimer.stop();
    m_splitTimer.stop();
    dropRanges();
    m_buffered = 0;
    m_buffer.reset();
    letTransferGo();
}

void DownloadJob::letTransferGo()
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
    return m_state == State::Running ? m_rate.bytesPerSecond(bytesReceived()) : 0;
}

} // namespace pellucor
