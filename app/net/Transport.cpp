#include "net/Transport.h"

#include "net/CurlHandles.h"
#include "net/HttpFetch.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr long MaxRedirects = 20;
const char UserAgent[] = "Mozilla/5.0";

} // namespace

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
    transfer->m_sink = request.sink;
    transfer->m_decodeContent = request.decodeContent;

    auto failAtOnce = [&](FetchFailure failure, const QString& why) {
        transfer->m_finished = true;
        transfer->m_failure = failure;
        transfer->m_error = why;
        queueDelivery(transfer.get());
        QMetaObject::invokeMethod(this, &Transport::deliver, Qt::QueuedConnection);
        return std::move(transfer);
    };
    const QUrl& url = request.url;
    if (!isFetchableAddress(url))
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

} // namespace pellucor
