#include "DownloadJob.h"

#include "HttpFetch.h"

#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

DownloadJob::DownloadJob(QNetworkAccessManager* network,
                         const QString& address,
                         const QString& targetPath,
                         QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_address(address)
    , m_requestedPath(targetPath)
    , m_targetPath(targetPath)
{
    m_stallCheck.setInterval(std::chrono::seconds(60));
    connect(&m_stallCheck, &QTimer::timeout, this, &DownloadJob::checkStall);
}

void DownloadJob::setStallLimit(qint64 bytes, std::chrono::milliseconds period)
{
    m_stallBytes = bytes;
    m_stallCheck.setInterval(period);
}

// Counted per period rather than from the last byte: a server that sends a
// byte now and then must not keep a transfer alive forever.
void DownloadJob::checkStall()
{
    const qint64 received = std::exchange(m_receivedThisPeriod, 0);
    if (received >= m_stallBytes)
        return;
    const QString seconds = QLocale::c().toString(double(m_stallCheck.interval()) / 1000.0);
    fail(received == 0 ? u"传输停滞: 连续 %1 秒没有收到数据"_s.arg(seconds)
                       : u"传输停滞: %1 秒内只收到 %2 字节"_s.arg(seconds).arg(received));
}

DownloadJob::~DownloadJob()
{
    if (m_state == State::Running) {
        dropReply();
        m_part.remove();
    }
}

bool DownloadJob::isDownloadable(const QString& address)
{
    const QUrl url(address);
    return url.isValid() && isWebAddress(url) && !url.host().isEmpty();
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
        return fail(u"不是 http 或 https 地址，无法下载"_s);
    // A part file whose name now leads elsewhere is not ours any more: take a new one.
    if (!m_part.isIntact() && !reservePart())
        return;
    request(from);
}

bool DownloadJob::reservePart()
{
    m_part.close();
    const QFileInfo target(m_requestedPath);
    const bool reserved = m_replaceExisting ? m_part.reserveReplacing(m_requestedPath)
                                            : m_part.reserveNumbered(target.path(), target.fileName());
    if (!reserved) {
        fail(m_part.errorString());
        return false;
    }
    m_targetPath = m_part.targetPath();
    return true;
}

void DownloadJob::request(qint64 from)
{
    m_requestedFrom = from;
    m_accepted = false;
    QNetworkRequest request{QUrl(m_address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Ranges count the bytes as sent; a compressed answer would count others.
    request.setRawHeader("Accept-Encoding", "identity");
    if (from > 0) {
        // If-Range: a server whose file changed sends the new one whole.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
        request.setRawHeader("If-Range", validator());
    }
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadJob::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadJob::onFinished);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (!isWebAddress(target))
            fail(u"服务器转向了无法下载的地址: "_s + target.toDisplayString());
    });
    m_receivedThisPeriod = 0;
    m_stallCheck.start();
}

// Decides what the answer's body is to the part file. False when the answer
// ended the attempt or a new request replaced it.
bool DownloadJob::acceptResponse()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return false; // no answer at all: onFinished reports the network error
    if (status == 206) {
        const ContentRange range = parseContentRange(m_reply->rawHeader("Content-Range"));
        if (isRestOfOurFile(range) && openPart(m_requestedFrom)) {
            if (m_requestedFrom == 0)
                noteValidators();
            m_total = range.total;
            return m_accepted = true;
        }
        if (m_state != State::Running)
            return false;
        if (m_requestedFrom > 0) {
            dropReply();
            request(0); // another part, or of another file, than asked for: fetch the whole file instead
            return false;
        }
        fail(u"服务器只返回了文件的一部分"_s);
        return false;
    }
    if (status == 416 && m_requestedFrom > 0) {
        dropReply();
        request(0);
        return false;
    }
    if (status < 200 || status > 299) {
        const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(reason.isEmpty() ? u"服务器返回 %1"_s.arg(status) : u"服务器返回 %1 (%2)"_s.arg(status).arg(reason));
        return false;
    }
    // A whole file, also when a part was asked for and the server ignored it.
    if (!openPart(0))
        return false;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_total = length.isValid() ? length.toLongLong() : -1;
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
    auto agrees = [this](const QByteArray& header, const QByteArray& known) {
        return !m_reply->hasRawHeader(header) || m_reply->rawHeader(header) == known;
    };
    return agrees("ETag", m_etag) && agrees("Last-Modified", m_lastModified);
}

void DownloadJob::noteValidators()
{
    m_etag = m_reply->rawHeader("ETag");
    m_lastModified = m_reply->rawHeader("Last-Modified");
}

// What If-Range may carry: a strong ETag, else the date of the last change.
QByteArray DownloadJob::validator() const
{
    return !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
}

bool DownloadJob::openPart(qint64 from)
{
    if (!(from > 0 ? m_part.seekToEnd() : m_part.truncate())) {
        fail(m_part.errorString());
        return false;
    }
    m_received = from;
    m_rate.restart(from);
    return true;
}

void DownloadJob::onReadyRead()
{
    if (!m_accepted && !acceptResponse())
        return;
    store(m_reply->readAll());
}

bool DownloadJob::store(const QByteArray& data)
{
    if (data.isEmpty())
        return true;
    if (!m_part.write(data)) {
        fail(m_part.errorString());
        return false;
    }
    m_received += data.size();
    m_receivedThisPeriod += data.size();
    m_rate.note(m_received);
    emit progress(m_received, m_total);
    return true;
}

void DownloadJob::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || reply != sender())
        return;
    m_stallCheck.stop();
    if (!m_accepted) {
        const bool accepted = acceptResponse();
        if (m_reply != reply || m_state != State::Running)
            return; // it failed, or a new request took over
        if (!accepted)
            return fail(u"网络错误: "_s + reply->errorString());
    }
    if (!store(reply->readAll()))
        return;
    if (reply->error() != QNetworkReply::NoError)
        return fail(u"网络错误: "_s + reply->errorString());
    if (m_total >= 0 && m_received != m_total)
        return fail(u"连接提前断开: 收到 %1 / %2 字节"_s.arg(m_received).arg(m_total));
    complete();
}

void DownloadJob::complete()
{
    dropReply();
    if (!m_part.publish())
        return fail(m_part.errorString());
    m_targetPath = m_part.targetPath();
    setState(State::Finished);
    emit finished();
}

void DownloadJob::fail(const QString& reason)
{
    if (m_state != State::Running)
        return;
    dropReply();
    m_stallCheck.stop();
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
    dropReply();
    m_stallCheck.stop();
    m_part.remove();
    setState(State::Cancelled);
    emit cancelled();
}

void DownloadJob::discardPartial()
{
    if (m_state == State::Failed)
        m_part.remove();
}

void DownloadJob::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // Qt sets an error status's error itself once the body is in and warns when
    // an abort came first; deleting the reply closes its connection just as well.
    if (reply->isRunning() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < 400)
        reply->abort();
    reply->deleteLater();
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
