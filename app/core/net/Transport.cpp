#include "net/Transport.h"

#include "net/CurlHandles.h"
#include "net/HttpFetch.h"

#include <QSocketNotifier>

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
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { socketReady(int(CURL_SOCKET_TIMEOUT), 0); });
    CURLM* multi = curl_multi_init();
    if (!multi)
        return;
    // Without its callbacks nothing would ever drive the handle.
    const bool ready
        = check(curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Transport::onSocket), "curl_multi_setopt")
        && check(curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this), "curl_multi_setopt")
        && check(curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Transport::onTimer), "curl_multi_setopt")
        && check(curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this), "curl_multi_setopt");
    if (ready)
        m_curl->multi = multi;
    else
        check(curl_multi_cleanup(multi), "curl_multi_cleanup");
}

// curl closes the connections it kept for reuse without a word about their
// sockets: what watched them goes with this object, their parent.
Transport::~Transport()
{
    const QList<Transfer*> transfers = m_curl->transfers;
    for (Transfer* transfer : transfers) {
        forget(transfer);
        transfer->detach();
    }
    if (m_curl->multi)
        check(curl_multi_cleanup(m_curl->multi), "curl_multi_cleanup");
    curl_global_cleanup();
}

// An address is checked here, where it enters the network, whoever asks for
// it: a page must never make the program read a local file or hand an
// address to another kind of handler. Where the user is told that an address
// is not fetched, it was checked before, to say so in the user's words: the
// window's download box, the progress window, the command line's message.
std::unique_ptr<Transfer> Transport::start(const TransferRequest& request)
{
    std::unique_ptr<Transfer> transfer(new Transfer(this));
    m_curl->transfers.append(transfer.get());
    if (!isFetchableAddress(request.url)) {
        transfer->failNow(FetchError::Kind::InvalidAddress,
                          u"not an http or https address: "_s + request.url.toString());
        return transfer;
    }
    if (!m_curl->multi) {
        transfer->failNow(FetchError::Kind::NoConnection, u"the program's network could not be set up"_s);
        return transfer;
    }
    if (!transfer->configure(request))
        return transfer;
    const CURLMcode added = curl_multi_add_handle(m_curl->multi, transfer->easy());
    // One curl did not take is not curl's to let go: it fails on its own.
    if (added != CURLM_OK) {
        transfer->failNow(FetchError::Kind::NoConnection,
                          u"the transfer could not be started: "_s + QString::fromUtf8(curl_multi_strerror(added)));
    }
    check(added, "curl_multi_add_handle");
    return transfer;
}

qsizetype Transport::transferCount() const
{
    return m_curl->transfers.size();
}

int Transport::onSocket(void*, int socket, int what, void* transport, void* watch)
{
    // A refusal makes curl fail the call that asked, and check() hears of it.
    return static_cast<Transport*>(transport)->watch(socket, what, watch) ? 0 : -1;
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

namespace {

// What is watched on one of curl's sockets: curl keeps it with the socket and
// hands it back with every change.
struct SocketWatch : QObject
{
    using QObject::QObject;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

} // namespace

bool Transport::watch(int socket, int what, void* assigned)
{
    auto* watch = static_cast<SocketWatch*>(assigned);
    if (what == CURL_POLL_REMOVE) {
        if (watch) {
            // It may hold the notifier whose signal is being handled right now.
            for (QSocketNotifier* notifier : {watch->read, watch->write}) {
                if (notifier)
                    notifier->setEnabled(false);
            }
            watch->deleteLater();
        }
        return true;
    }
    if (!watch) {
        watch = new SocketWatch(this);
        if (curl_multi_assign(m_curl->multi, curl_socket_t(socket), watch) != CURLM_OK) {
            delete watch;
            return false;
        }
    }
    auto set = [this, socket, watch](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(qintptr(socket), type, watch);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(
                notifier, &QSocketNotifier::activated, this, [this, socket, events] { socketReady(socket, events); });
        }
        notifier->setEnabled(true);
    };
    set(watch->read, QSocketNotifier::Read, what & CURL_POLL_IN);
    set(watch->write, QSocketNotifier::Write, what & CURL_POLL_OUT);
    return true;
}

// A call that failed leaves curl's state unknown: what is running in it might
// never end, or end looking whole. So it all ends here, failed, and is told
// on the loop's next turn; the transport takes new transfers as before.
bool Transport::check(int code, const char* call)
{
    if (code == CURLM_OK)
        return true;
    const QString why = u"the network failed: %1 (%2)"_s.arg(QString::fromUtf8(curl_multi_strerror(CURLMcode(code))),
                                                             QString::fromLatin1(call));
    const QList<Transfer*> transfers = m_curl->transfers;
    for (Transfer* transfer : transfers) {
        if (transfer->isFinished())
            continue;
        // Whatever curl answers to this, the transfer has failed.
        curl_multi_remove_handle(m_curl->multi, transfer->easy());
        transfer->failNow(transfer->status() == 0 ? FetchError::Kind::NoConnection : FetchError::Kind::Incomplete, why);
    }
    return false;
}

void Transport::socketReady(int socket, int events)
{
    int running = 0;
    check(curl_multi_socket_action(m_curl->multi, curl_socket_t(socket), events, &running), "curl_multi_socket_action");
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
        check(curl_multi_remove_handle(m_curl->multi, easy), "curl_multi_remove_handle");
        // One that failed, or was let go, while curl still held it has been told of.
        if (!transfer || transfer->isFinished())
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

// A transfer that has not finished is in the multi handle: curl took it at its
// start, and lets it go at its end, when it fails with the multi handle, or here.
void Transport::forget(Transfer* transfer)
{
    m_curl->transfers.removeOne(transfer);
    m_pending.removeAll(transfer);
    if (!transfer->isFinished())
        check(curl_multi_remove_handle(m_curl->multi, transfer->easy()), "curl_multi_remove_handle");
}

} // namespace pellucor
