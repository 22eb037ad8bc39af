#include "net/Transport.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr long MaxRedirects = 20;
// curl refuses a single header line over 100 KB, but not a flood of short ones.
constexpr qint64 MaxHeaderBytes = 256 * 1024;
const char UserAgent[] = "Mozilla/5.0";

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

// A length as HTTP has it: digits only, and no more than a file can hold.
bool parseLength(QByteArrayView text, qint64* value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A server's reason phrase is its own text of any length and encoding; what
// is shown of it is short and whole characters.
QString reasonFrom(QByteArrayView bytes)
{
    QString reason = QString::fromUtf8(trimmed(bytes));
    if (reason.size() > Transfer::MaxReasonLength) {
        qsizetype keep = Transfer::MaxReasonLength;
        if (reason.at(keep - 1).isHighSurrogate())
            --keep;
        reason.truncate(keep);
    }
    return reason;
}

} // namespace

struct Transport::Curl
{
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CURLM* multi = nullptr;
    std::unordered_map<curl_socket_t, Watch> sockets;
    QList<Transfer*> transfers; // every transfer that has not been deleted
};

struct Transfer::Handle
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool added = false; // in the multi handle
    char error[CURL_ERROR_SIZE] = {};
    // The transfer's limits, to tell which one ended it.
    std::chrono::milliseconds connectLimit{0};
    std::chrono::milliseconds overallLimit{0};
    qint64 slowBytes = 0;
    std::chrono::seconds slowPeriod{0};
    // What our own checks found inside curl's callbacks: curl then only
    // reports that a callback refused.
    FetchFailure refused = FetchFailure::None;
    QString refusal;

    ~Handle()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// --- Transport

Transport::Transport(QObject* parent)
    : QObject(parent)
    , m_curl(std::make_unique<Curl>())
{
    // Counted by curl: the program's last cleanup is the one that ends it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_curl->multi = curl_multi_init();
    curl_multi_setopt(m_curl->multi, CURLMOPT_SOCKETFUNCTION, &Transport::onSocket);
    curl_multi_setopt(m_curl->multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_curl->multi, CURLMOPT_TIMERFUNCTION, &Transport::onTimer);
    curl_multi_setopt(m_curl->multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { socketReady(int(CURL_SOCKET_TIMEOUT), 0); });
}

Transport::~Transport()
{
    const QList<Transfer*> transfers = m_curl->transfers;
    for (Transfer* transfer : transfers) {
        forget(transfer);
        transfer->m_transport = nullptr;
        if (!transfer->m_finished) {
            transfer->m_finished = true;
            transfer->m_finishReported = true;
            transfer->m_failure = FetchFailure::NoConnection;
            transfer->m_error = u"the program's network was shut down"_s;
        }
    }
    curl_multi_cleanup(m_curl->multi);
    for (auto& [socket, watch] : m_curl->sockets) {
        delete watch.read;
        delete watch.write;
    }
    curl_global_cleanup();
}

std::unique_ptr<Transfer> Transport::start(const TransferRequest& request)
{
    std::unique_ptr<Transfer> transfer(new Transfer(this));
    m_curl->transfers.append(transfer.get());
    Transfer::Handle& handle = *transfer->m_handle;
    handle.connectLimit = request.connectLimit;
    handle.overallLimit = request.overallLimit;
    handle.slowBytes = request.slowBytes;
    handle.slowPeriod = request.slowPeriod;
    transfer->m_maxBytes = request.maxBytes;

    auto failAtOnce = [&](FetchFailure failure, const QString& why) {
        transfer->m_finished = true;
        transfer->m_failure = failure;
        transfer->m_error = why;
        queueDelivery(transfer.get());
        QMetaObject::invokeMethod(this, &Transport::deliver, Qt::QueuedConnection);
        return std::move(transfer);
    };
    const QUrl& url = request.url;
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return failAtOnce(FetchFailure::InvalidAddress, u"not an http or https address: "_s + url.toString());

    CURL* easy = handle.easy = curl_easy_init();
    if (!easy)
        return failAtOnce(FetchFailure::NoConnection, u"the transfer could not be set up"_s);
    // The address as a browser sends it: its host in ASCII, other characters
    // percent-encoded.
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle.error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (request.decodeContent) {
        // What every server offers and makes at once; brotli as servers make
        // it on the fly costs a small page more time than its bytes save.
        // Whatever coding the answer comes in, curl undoes.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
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
    if (request.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));

    if (curl_multi_add_handle(m_curl->multi, easy) != CURLM_OK)
        return failAtOnce(FetchFailure::NoConnection, u"the transfer could not be started"_s);
    handle.added = true;
    return transfer;
}

qsizetype Transport::transferCount() const
{
    return m_curl->transfers.size();
}

int Transport::onSocket(void*, int socket, int what, void* transport, void*)
{
    static_cast<Transport*>(transport)->watch(socket, what);
    return 0;
}

int Transport::onTimer(void*, long timeoutMs, void* transport)
{
    // Never act from inside curl: a deadline of 0 runs on the next turn of the loop.
    QTimer& timer = static_cast<Transport*>(transport)->m_timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void Transport::watch(int socket, int what)
{
    auto drop = [](QSocketNotifier*& notifier) {
        if (!notifier)
            return;
        // It may be the notifier whose signal is being handled right now.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    };
    auto set = [this, socket](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(qintptr(socket), type, this);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(
                notifier, &QSocketNotifier::activated, this, [this, socket, events] { socketReady(socket, events); });
        }
        notifier->setEnabled(true);
    };
    if (what == CURL_POLL_REMOVE) {
        const auto found = m_curl->sockets.find(socket);
        if (found != m_curl->sockets.end()) {
            drop(found->second.read);
            drop(found->second.write);
            m_curl->sockets.erase(found);
        }
        return;
    }
    Curl::Watch& notifiers = m_curl->sockets[socket];
    set(notifiers.read, QSocketNotifier::Read, what & CURL_POLL_IN);
    set(notifiers.write, QSocketNotifier::Write, what & CURL_POLL_OUT);
}

void Transport::socketReady(int socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_curl->multi, curl_socket_t(socket), events, &running);
    collectFinished();
    deliver();
}

void Transport::collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_curl->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result; // the message goes with the handle
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        long connections = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connections);
        m_connectionsOpened += connections;
        curl_multi_remove_handle(m_curl->multi, easy);
        if (!transfer)
            continue;
        transfer->m_handle->added = false;
        transfer->onDone(int(code));
        queueDelivery(transfer);
    }
}

// Owners hear of their transfers here, outside every curl call. A receiver
// that waits in an event loop of its own lets the others be told meanwhile.
void Transport::deliver()
{
    while (!m_pending.isEmpty()) {
        const QPointer<Transfer> transfer = m_pending.takeFirst();
        if (transfer)
            transfer->deliver();
    }
}

void Transport::queueDelivery(Transfer* transfer)
{
    if (!m_pending.contains(transfer))
        m_pending.append(transfer);
}

void Transport::forget(Transfer* transfer)
{
    m_curl->transfers.removeOne(transfer);
    m_pending.removeAll(transfer);
    if (transfer->m_handle->added)
        curl_multi_remove_handle(m_curl->multi, transfer->m_handle->easy);
    transfer->m_handle->added = false;
}

// --- Transfer

Transfer::Transfer(Transport* transport)
    : m_transport(transport)
    , m_handle(std::make_unique<Handle>())
{
}

Transfer::~Transfer()
{
    if (m_transport)
        m_transport->forget(this);
}

QByteArray Transfer::header(QByteArrayView name) const
{
    for (auto it = m_headers.crbegin(); it != m_headers.crend(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    }
    return {};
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
    const std::size_t bytes = size * count;
    return static_cast<Transfer*>(transfer)->onHeaderLine(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

std::size_t Transfer::onWrite(char* data, std::size_t size, std::size_t count, void* transfer)
{
    const std::size_t bytes = size * count;
    return static_cast<Transfer*>(transfer)->onBody(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

bool Transfer::refuse(FetchFailure failure, const QString& why)
{
    if (m_handle->refused == FetchFailure::None) {
        m_handle->refused = failure;
        m_handle->refusal = why;
    }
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
    m_status = 0;
    m_reason.clear();
    // "HTTP/1.1 200 OK", "HTTP/2 200"
    const qsizetype space = statusLine.indexOf(' ');
    if (space < 0)
        return;
    const QByteArrayView rest = statusLine.sliced(space + 1);
    const qsizetype codeEnd = rest.indexOf(' ');
    qint64 code = 0;
    if (parseLength(trimmed(codeEnd < 0 ? rest : rest.first(codeEnd)), &code) && code < 1000)
        m_status = int(code);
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
        return refuse(FetchFailure::BadResponse, u"the reply's headers are larger than 256 KiB"_s);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return true; // the blank line that ends the head
    const QByteArray name = trimmed(line.first(colon)).toByteArray().toLower();
    const QByteArray value = trimmed(line.sliced(colon + 1)).toByteArray();
    if (name == "content-length") {
        // RFC 9112 6.3: a list of one repeated value is that value; a length
        // that is no number, or two lengths, leave the body's end unknown.
        for (const QByteArray& item : value.split(',')) {
            qint64 length = 0;
            if (!parseLength(trimmed(item), &length))
                return refuse(FetchFailure::BadResponse, u"the reply's Content-Length is not a number"_s);
            if (m_declaredLength >= 0 && length != m_declaredLength) {
                return refuse(FetchFailure::BadResponse,
                              u"the reply declares two lengths, %1 and %2 bytes"_s.arg(m_declaredLength).arg(length));
            }
            m_declaredLength = length;
        }
    }
    m_headers.append({name, value});
    return true;
}

bool Transfer::onBody(QByteArrayView data)
{
    m_inBody = true;
    // curl checks a declared length against the cap; a body without one, or
    // one inflated from a compressed answer, is counted here.
    if (m_maxBytes > 0 && m_received + data.size() > m_maxBytes) {
        return refuse(FetchFailure::TooLarge, u"the response is larger than %1 MiB"_s.arg(m_maxBytes / (1024 * 1024)));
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
    if (m_handle->refused != FetchFailure::None) {
        m_failure = m_handle->refused;
        m_error = m_handle->refusal;
        return;
    }
    if (code == CURLE_OK)
        return;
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
    m_error = QString::fromUtf8(m_handle->error[0] ? m_handle->error : curl_easy_strerror(code));

    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        m_failure = redirected ? FetchFailure::BadRedirect : FetchFailure::InvalidAddress;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        m_failure = FetchFailure::BadRedirect;
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        m_failure = FetchFailure::NoConnection;
        break;
    case CURLE_OPERATION_TIMEDOUT: {
        const Handle& h = *m_handle;
        if (connectTime == 0 && !answered) {
            m_failure = FetchFailure::NoConnection;
            m_error = u"could not connect within %1 s"_s.arg(seconds(h.connectLimit));
        } else if (h.overallLimit.count() > 0 && totalTime / 1000 >= h.overallLimit.count()) {
            m_failure = FetchFailure::NoResponse;
            m_error = u"the response did not arrive within %1 s"_s.arg(seconds(h.overallLimit));
        } else {
            m_failure = FetchFailure::NoResponse;
            m_tooSlow = true;
            m_error = h.slowBytes <= 1
                ? u"no data from the server for %1 s"_s.arg(h.slowPeriod.count())
                : u"less than %1 bytes a second from the server for %2 s"_s.arg(h.slowBytes).arg(h.slowPeriod.count());
        }
        break;
    }
    case CURLE_GOT_NOTHING:
        m_failure = FetchFailure::NoResponse;
        break;
    case CURLE_RECV_ERROR:
        // Without a system error it was the reply's framing curl could not
        // read (a bad chunk), not the connection.
        if (osError == 0)
            m_failure = FetchFailure::BadResponse;
        else
            m_failure = answered ? FetchFailure::Incomplete : FetchFailure::NoResponse;
        break;
    case CURLE_PARTIAL_FILE:
        m_failure = FetchFailure::Incomplete;
        break;
    case CURLE_FILESIZE_EXCEEDED:
        m_failure = FetchFailure::TooLarge;
        m_error = u"the response is larger than %1 MiB"_s.arg(m_maxBytes / (1024 * 1024));
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_OUT_OF_MEMORY: // curl's cap on one header line
        m_failure = FetchFailure::BadResponse;
        break;
    case CURLE_SEND_ERROR:
        m_failure = answered ? FetchFailure::Incomplete : FetchFailure::NoResponse;
        break;
    default:
        m_failure = answered ? FetchFailure::Incomplete : FetchFailure::NoConnection;
        break;
    }
}

void Transfer::deliver()
{
    const QPointer<Transfer> self(this);
    // The response is told of once, before its first byte; a transfer that
    // fails before any byte had no response worth telling of.
    if (!m_responseReported && (m_bodyPending || (m_finished && m_failure == FetchFailure::None))) {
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
