#include "net/Transport.h"

#include "net/CurlHandles.h"
#include "net/HttpFetch.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Transport::Transport(NetworkSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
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
        transfer->detach();
    }
    curl_multi_cleanup(m_curl->multi);
    for (auto& [socket, watch] : m_curl->sockets) {
        delete watch.read;
        delete watch.write;
    }
    curl_global_cleanup();
}

// An address is checked here, where it enters the network, and nowhere on the
// way: a page must never make the program read a local file or hand an
// address to another kind of handler.
std::unique_ptr<Transfer> Transport::start(const TransferRequest& request)
{
    std::unique_ptr<Transfer> transfer(new Transfer(this));
    m_curl->transfers.append(transfer.get());
    if (!isFetchableAddress(request.url)) {
        transfer->failNow(FetchError::Kind::InvalidAddress,
                          u"not an http or https address: "_s + request.url.toString());
        return transfer;
    }
    if (!transfer->configure(request))
        return transfer;
    CURL* easy = transfer->easy();
    if (curl_multi_add_handle(m_curl->multi, easy) != CURLM_OK) {
        transfer->failNow(FetchError::Kind::NoConnection, u"the transfer could not be started"_s);
        return transfer;
    }
    m_curl->added.insert(easy);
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
        m_curl->added.erase(easy);
        if (!transfer)
            continue;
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

void Transport::deliverSoon(Transfer* transfer)
{
    queueDelivery(transfer);
    QMetaObject::invokeMethod(this, &Transport::deliver, Qt::QueuedConnection);
}

void Transport::forget(Transfer* transfer)
{
    m_curl->transfers.removeOne(transfer);
    m_pending.removeAll(transfer);
    if (CURL* easy = transfer->easy(); easy && m_curl->added.erase(easy) > 0)
        curl_multi_remove_handle(m_curl->multi, easy);
}

} // namespace pellucor
