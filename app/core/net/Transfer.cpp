#include "net/Transfer.h"

#include "net/BodyDecoder.h"
#include "net/CurlHandles.h"
#include "net/HeaderValues.h"
#include "text/TextCut.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// curl refuses a single header line over 100 KB, but not a flood of short ones.
constexpr qint64 MaxHeaderBytes = 256 * 1024;
constexpr long MaxRedirects = 20;

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

// A server's reason phrase is its own text of any length and encoding; what
// is shown of it is short and whole characters.
QString reasonFrom(QByteArrayView bytes)
{
    return firstWhole(QString::fromUtf8(trimmedField(bytes)), Transfer::MaxReasonLength);
}

} // namespace

Transfer::Transfer(Transport* transport)
    : m_transport(transport)
    , m_handle(std::make_unique<Handle>())
{
}

void Transfer::setMaxRate(qint64 bytesPerSecond)
{
    if (bytesPerSecond > 0 && m_maxRate <= 0) {
        m_paceTimer.setSingleShot(true);
        connect(&m_paceTimer, &QTimer::timeout, this, &Transfer::resumePaced, Qt::UniqueConnection);
    }
    m_maxRate = bytesPerSecond;
    m_paceClock.invalidate();
    if (m_maxRate <= 0 && m_paceTimer.isActive()) {
        m_paceTimer.stop();
        QMetaObject::invokeMethod(this, &Transfer::resumePaced, Qt::QueuedConnection);
    }
}

Transfer::~Transfer()
{
    if (m_transport)
        m_transport->forget(this);
}

bool Transfer::configure(const TransferRequest& request)
{
    Handle& handle = *m_handle;
    handle.connectLimit = request.connectLimit;
    handle.overallLimit = request.overallLimit;
    handle.slowBytes = request.slowBytes;
    handle.slowPeriod = request.slowPeriod;
    m_maxBytes = request.maxBytes;
    m_sink = request.sink;
    m_decodeContent = request.decodeContent;

    CURL* easy = handle.easy = curl_easy_init();
    if (!easy) {
        failNow(FetchError::Kind::NoConnection, u"the transfer could not be set up"_s);
        return false;
    }
    // The address as a browser sends it: its host in ASCII, other characters
    // percent-encoded.
    const QByteArray address = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle.error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    const QByteArray userAgent = m_transport->settings().userAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // The body comes as sent: the transfer undoes a compression itself, so
    // that it knows whether the compressed stream ended where it should.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (request.decodeContent) {
        // What every server offers and makes at once; brotli as servers make
        // it on the fly costs a small page more time than its bytes save.
        handle.headers = curl_slist_append(handle.headers, "Accept-Encoding: gzip, deflate");
    } else {
        handle.headers = curl_slist_append(handle.headers, "Accept-Encoding: identity");
    }
    for (const QByteArray& header : request.headers)
        handle.headers = curl_slist_append(handle.headers, header.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handle.headers);
    if (!request.range.isEmpty())
        curl_easy_setopt(easy, CURLOPT_RANGE, request.range.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectLimit.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.overallLimit.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, long(request.slowBytes));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.slowPeriod.count()));
    // The size cap is the transfer's own to check (curl's would take a
    // length past what it can count for a large file, not a broken reply).
    if (request.receiveBuffer > 0)
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(request.receiveBuffer));
    if (request.ownConnection) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    // Paced here, not by curl's own limit: curl 7.88 reads up to a hundred
    // buffers per wake-up before it looks at the rate, so a file of a few
    // megabytes came whole at full speed.
    setMaxRate(request.maxBytesPerSecond);
    return true;
}

void* Transfer::easy() const
{
    return m_handle->easy;
}

void Transfer::fail(FetchError::Kind kind, const QString& why)
{
    m_error = FetchError{kind, why, m_status};
}

void Transfer::failNow(FetchError::Kind kind, const QString& why)
{
    m_finished = true;
    fail(kind, why);
    if (m_transport)
        m_transport->deliverSoon(this);
}

void Transfer::detach()
{
    m_transport = nullptr;
    if (m_finished)
        return;
    m_finished = true;
    m_finishReported = true;
    fail(FetchError::Kind::NoConnection, u"the program's network was shut down"_s);
}

// RFC 9110 5.3: lines of one name are one list, in their order.
QByteArray Transfer::header(QByteArrayView name) const
{
    QByteArray joined;
    bool found = false;
    for (const auto& [lineName, value] : m_headers) {
        if (lineName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            joined += ", ";
        joined += value;
        found = true;
    }
    return joined;
}

QByteArray Transfer::takeBody()
{
    return std::exchange(m_body, {});
}

void Transfer::abort()
{
    if (m_transport)
        m_transport->forget(this);
    m_finished = true;
    m_finishReported = true;
    m_responseReported = true;
    m_bodyPending = false;
}

std::size_t Transfer::onHeader(char* data, std::size_t size, std::size_t count, void* transfer)
{
    auto* self = static_cast<Transfer*>(transfer);
    const std::size_t bytes = size * count;
    if (self->m_finished)
        return 0;
    return self->onHeaderLine(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

std::size_t Transfer::onWrite(char* data, std::size_t size, std::size_t count, void* transfer)
{
    auto* self = static_cast<Transfer*>(transfer);
    const std::size_t bytes = size * count;
    // A refusal sticks, also for what curl hands on again after a pause. One
    // that ended while curl would not let it go (it was let go from inside
    // curl) takes nothing more: curl ends it, and lets it go then.
    if (self->m_finished || self->m_handle->refused)
        return 0;
    if (self->isAheadOfPace())
        return CURL_WRITEFUNC_PAUSE; // curl keeps these bytes and hands them on again
    return self->onBody(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

// The bytes taken so far may have come by now at the most at the request's
// rate; ahead of that, the transfer waits. A transfer held up by the network
// makes up for at most a second of it.
bool Transfer::isAheadOfPace()
{
    if (m_maxRate <= 0)
        return false;
    if (!m_paceClock.isValid()) {
        m_paceClock.start();
        m_paceBase = m_received;
    }
    const qint64 due = (m_received - m_paceBase) * 1000 / m_maxRate;
    const qint64 wait = due - m_paceClock.elapsed();
    if (wait < -1000) {
        m_paceClock.restart();
        m_paceBase = m_received;
    }
    if (wait <= 0)
        return false;
    m_paceTimer.start(int(std::min<qint64>(wait, 60'000)));
    return true;
}

void Transfer::resumePaced()
{
    if (m_finished || !m_handle->easy)
        return;
    // The bytes held back may be handed on right here.
    curl_easy_pause(m_handle->easy, CURLPAUSE_CONT);
    if (m_transport && (m_bodyPending || m_finished))
        m_transport->deliverSoon(this);
}

bool Transfer::refuseTooLarge()
{
    return refuse(FetchError::Kind::TooLarge, u"the response is larger than %1 MiB"_s.arg(m_maxBytes / (1024 * 1024)));
}

bool Transfer::refuse(FetchError::Kind kind, const QString& why)
{
    if (!m_handle->refused)
        m_handle->refused = FetchError{kind, why, 0};
    return false;
}

// Every response's head passes here, the interim ones and the redirects
// included; each status line starts a new response.
void Transfer::startResponse(QByteArrayView statusLine)
{
    m_headers.clear();
    m_headerBytes = statusLine.size();
    m_declaredLength = -1;
    m_inBody = false;
    m_codingsChecked = false;
    m_decoder.reset();
    m_status = 0;
    m_reason.clear();
    // "HTTP/1.1 200 OK", "HTTP/2 200"
    const qsizetype space = statusLine.indexOf(' ');
    if (space < 0)
        return;
    const QByteArrayView rest = statusLine.sliced(space + 1);
    const qsizetype codeEnd = rest.indexOf(' ');
    const std::optional<qint64> code = parseHttpNumber(trimmedField(codeEnd < 0 ? rest : rest.first(codeEnd)));
    if (code && *code < 1000)
        m_status = int(*code);
    if (codeEnd >= 0)
        m_reason = reasonFrom(rest.sliced(codeEnd + 1));
}

bool Transfer::onHeaderLine(QByteArrayView line)
{
    if (line.startsWith("HTTP/")) {
        startResponse(line);
        return true;
    }
    if (m_inBody)
        return true; // a trailer after a chunked body
    m_headerBytes += line.size();
    if (m_headerBytes > MaxHeaderBytes)
        return refuse(FetchError::Kind::BadResponse, u"the reply's headers are larger than 256 KiB"_s);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return true; // the blank line that ends the head
    const QByteArray name = trimmedField(line.first(colon)).toByteArray().toLower();
    const QByteArray value = trimmedField(line.sliced(colon + 1)).toByteArray();
    if (name == "content-length") {
        // RFC 9112 6.3: a list of one repeated value is that value; a length
        // that is no number, or two lengths, leave the body's end unknown.
        for (const QByteArray& item : value.split(',')) {
            const std::optional<qint64> length = parseHttpNumber(trimmedField(item));
            if (!length)
                return refuse(FetchError::Kind::BadResponse, u"the reply's Content-Length is not a number"_s);
            if (m_declaredLength >= 0 && *length != m_declaredLength) {
                return refuse(FetchError::Kind::BadResponse,
                              u"the reply declares two lengths, %1 and %2 bytes"_s.arg(m_declaredLength).arg(*length));
            }
            m_declaredLength = *length;
        }
        if (m_maxBytes > 0 && m_declaredLength > m_maxBytes)
            return refuseTooLarge();
    }
    m_headers.append({name, value});
    return true;
}

// The codings of the final response, checked before its body is taken.
// Chunked is the one transfer coding HTTP/1.1 clients must read; any other
// (gzip, ...) curl would pass on still encoded. A body that is to be decoded
// may come in gzip or deflate, the two asked for; one taken as sent is
// judged by its sink.
bool Transfer::checkCodings()
{
    if (m_codingsChecked)
        return true;
    m_codingsChecked = true;
    const QByteArray transferCoding = header("transfer-encoding");
    if (const QList<QByteArray> items = headerItems(transferCoding);
        !items.isEmpty() && items != QList{QByteArray("chunked")}) {
        return refuse(
            FetchError::Kind::BadResponse,
            u"the reply's transfer coding is \"%1\", not chunked"_s.arg(QString::fromLatin1(transferCoding.left(40))));
    }
    if (!m_decodeContent)
        return true;
    const QList<QByteArray> codings = appliedCodings(header("content-encoding"));
    if (codings.isEmpty())
        return true;
    if (codings.size() == 1 && (codings[0] == "gzip" || codings[0] == "x-gzip"))
        m_decoder = std::make_unique<BodyDecoder>(BodyDecoder::Coding::Gzip);
    else if (codings.size() == 1 && codings[0] == "deflate")
        m_decoder = std::make_unique<BodyDecoder>(BodyDecoder::Coding::Deflate);
    else
        return refuse(FetchError::Kind::BadResponse,
                      u"the reply's content coding \"%1\" is not one asked for"_s.arg(
                          QString::fromLatin1(codings.join(", ").left(40))));
    return true;
}

bool Transfer::onBody(QByteArrayView data)
{
    if (!m_inBody) {
        m_inBody = true;
        if (!checkCodings())
            return false;
        if (m_sink && !m_sink->open(*this))
            return refuse(FetchError::Kind::BadResponse, u"the reply was refused"_s);
    }
    if (!m_decoder)
        return take(data);
    if (!m_decoder->decode(data, [this](QByteArrayView piece) { return take(piece); })) {
        return m_handle->refused ? false : refuse(FetchError::Kind::BadResponse, m_decoder->error());
    }
    return true;
}

bool Transfer::take(QByteArrayView data)
{
    // A declared length was checked against the cap as its header came; a
    // body without one, or one inflated from a compressed answer, is counted here.
    if (m_maxBytes > 0 && m_received + data.size() > m_maxBytes)
        return refuseTooLarge();
    if (m_sink) {
        if (!m_sink->write(data))
            return refuse(FetchError::Kind::BadResponse, u"the reply was refused"_s);
        m_received += data.size();
        return true;
    }
    m_body.append(data);
    m_received += data.size();
    m_bodyPending = true;
    if (m_transport)
        m_transport->queueDelivery(this);
    return true;
}

void Transfer::onDone(int result)
{
    m_finished = true;
    const CURLcode code = CURLcode(result);
    if (m_handle->refused) {
        fail(m_handle->refused->kind, m_handle->refused->detail);
        return;
    }
    if (code == CURLE_OK) {
        if (!checkCodings()) {
            fail(m_handle->refused->kind, m_handle->refused->detail);
        } else if (m_inBody && m_decoder && !m_decoder->isComplete()) {
            // curl counts the bytes as sent; only the decoder knows the
            // compressed stream stopped before its end.
            fail(FetchError::Kind::Incomplete, u"the compressed reply ends before its end"_s);
        }
        return;
    }
    CURL* easy = m_handle->easy;
    long osError = 0;
    long redirects = 0;
    curl_off_t connectTime = 0;
    curl_off_t totalTime = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &totalTime);
    const bool answered = m_status != 0;
    const bool redirected = redirects > 0 || (m_status >= 300 && m_status < 400);
    QString why = QString::fromUtf8(m_handle->error[0] ? m_handle->error : curl_easy_strerror(code));
    using Kind = FetchError::Kind;
    Kind kind = Kind::BadResponse;

    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        kind = redirected ? Kind::BadRedirect : Kind::InvalidAddress;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        kind = Kind::BadRedirect;
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        kind = Kind::NoConnection;
        break;
    case CURLE_OPERATION_TIMEDOUT: {
        const Handle& h = *m_handle;
        if (connectTime == 0 && !answered) {
            kind = Kind::NoConnection;
            why = u"could not connect within %1 s"_s.arg(seconds(h.connectLimit));
        } else if (h.overallLimit.count() > 0 && totalTime / 1000 >= h.overallLimit.count()) {
            kind = Kind::NoResponse;
            why = u"the response did not arrive within %1 s"_s.arg(seconds(h.overallLimit));
        } else {
            kind = Kind::NoResponse;
            m_tooSlow = true;
            why = h.slowBytes <= 1
                ? u"no data from the server for %1 s"_s.arg(h.slowPeriod.count())
                : u"less than %1 bytes a second from the server for %2 s"_s.arg(h.slowBytes).arg(h.slowPeriod.count());
        }
        break;
    }
    case CURLE_GOT_NOTHING:
        kind = Kind::NoResponse;
        break;
    case CURLE_RECV_ERROR:
        // Without a system error it was the reply's framing curl could not
        // read (a bad chunk), not the connection.
        if (osError == 0)
            kind = Kind::BadResponse;
        else
            kind = answered ? Kind::Incomplete : Kind::NoResponse;
        break;
    case CURLE_PARTIAL_FILE:
        kind = Kind::Incomplete;
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_OUT_OF_MEMORY: // curl's cap on one header line
        kind = Kind::BadResponse;
        break;
    case CURLE_SEND_ERROR:
        kind = answered ? Kind::Incomplete : Kind::NoResponse;
        break;
    default:
        kind = answered ? Kind::Incomplete : Kind::NoConnection;
        break;
    }
    fail(kind, why);
}

void Transfer::deliver()
{
    const QPointer<Transfer> self(this);
    // The response is told of once, before its first byte; a transfer that
    // fails before any byte had no response worth telling of.
    if (m_sink)
        m_responseReported = true; // the sink has heard of it
    if (!m_responseReported && (m_bodyPending || (m_finished && !m_error))) {
        m_responseReported = true;
        emit responseStarted();
        if (!self || m_finishReported)
            return;
    }
    if (m_bodyPending) {
        m_bodyPending = false;
        emit bodyArrived();
        if (!self || m_finishReported)
            return;
    }
    if (m_finished && !m_finishReported) {
        m_finishReported = true;
        emit finished();
    }
}

} // namespace pellucor
