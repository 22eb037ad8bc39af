#pragma once

#include "config/Settings.h"
#include "net/Transfer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <memory>

namespace pellucor {

// One HTTP GET as the program makes it, with the limits it must keep.
struct TransferRequest
{
    QUrl url; // http or https; every redirect must be one too
    QList<QByteArray> headers; // "Name: value", sent as they are
    QByteArray range; // "FROM-": the rest of a file; empty: all of it
    // Ask for a compressed answer and undo the compression: pages and
    // pictures. A download takes the bytes exactly as the server sends them.
    bool decodeContent = true;
    std::chrono::milliseconds connectLimit{30'000};
    std::chrono::milliseconds overallLimit{0}; // 0: none
    // Slower than `slowBytes` a second for `slowPeriod` on end: a silent or
    // stalled server, and the transfer fails.
    qint64 slowBytes = 1;
    std::chrono::seconds slowPeriod{30};
    qint64 maxBytes = 0; // the largest body taken; 0: no cap
    // Where the body goes instead of memory; it must outlive the transfer.
    BodySink* sink = nullptr;
    // How much one read from the connection may bring; 0: curl's own 16 KiB.
    // A large file comes faster in larger reads: fewer turns of the loop.
    qint64 receiveBuffer = 0;
    qint64 maxBytesPerSecond = 0; // the most the body may come at, on average; 0: no limit
    // A connection of its own, never shared with another transfer: on HTTP/2
    // a server paces one connection, whatever the streams it carries.
    bool ownConnection = false;
};

// The program's one HTTP client: libcurl, driven from the Qt event loop (a
// socket notifier per connection, one timer for curl's deadlines), so that
// transfers run while the window handles its events and a nested wait costs
// no processor time. Connections are kept between transfers to one server.
class Transport : public QObject
{
    Q_OBJECT
public:
    explicit Transport(NetworkSettings settings = {}, QObject* parent = nullptr);
    ~Transport() override;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts a transfer, which the caller owns; deleting it stops it. A
    // request that cannot be made fails at once: the transfer is finished.
    // So does every request of a transport that curl could not set up.
    std::unique_ptr<Transfer> start(const TransferRequest& request);

    // The transfers that exist, running or finished but not yet deleted.
    qsizetype transferCount() const;
    // The connections opened so far; a transfer to a server that keeps its
    // connection open reuses it.
    qint64 connectionsOpened() const { return m_connectionsOpened; }
    const NetworkSettings& settings() const { return m_settings; }

private:
    friend class Transfer;
    struct Curl;

    // curl's callbacks, and what they change: only the notifiers and the timer.
    static int onSocket(void* easy, int socket, int what, void* transport, void* watch);
    static int onTimer(void* multi, long timeoutMs, void* transport);
    bool watch(int socket, int what, void* watch);

    // Every code a call on the multi handle gives is read here: false, and
    // every transfer still running has failed, when the call did not do
    // what it was asked.
    bool check(int code, const char* call);
    void socketReady(int socket, int events);
    void collectFinished();
    void deliver();
    // For transfers: news to tell their owners, now or on the loop's next
    // turn; a transfer's end.
    void queueDelivery(Transfer* transfer);
    void deliverSoon(Transfer* transfer);
    void forget(Transfer* transfer);

    const NetworkSettings m_settings;
    std::unique_ptr<Curl> m_curl;
    QTimer m_timer; // curl's next deadline
    QList<QPointer<Transfer>> m_pending; // transfers with news for their owners
    qint64 m_connectionsOpened = 0;
};

} // namespace pellucor
