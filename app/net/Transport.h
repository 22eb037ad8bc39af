#pragma once

#include "net/FetchFailure.h"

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

class Transfer;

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
};

// The program's one HTTP client: libcurl, driven from the Qt event loop (a
// socket notifier per connection, one timer for curl's deadlines), so that
// transfers run while the window handles its events and a nested wait costs
// no processor time. Connections are kept between transfers to one server.
class Transport : public QObject
{
    Q_OBJECT
public:
    explicit Transport(QObject* parent = nullptr);
    ~Transport() override;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts a transfer, which the caller owns; deleting it stops it. A
    // request that cannot be made fails at once: the transfer is finished.
    std::unique_ptr<Transfer> start(const TransferRequest& request);

    // The transfers that exist, running or finished but not yet deleted.
    qsizetype transferCount() const;
    // The connections opened so far; a transfer to a server that keeps its
    // connection open reuses it.
    qint64 connectionsOpened() const { return m_connectionsOpened; }

private:
    friend class Transfer;
    struct Curl;

    // curl's callbacks, and what they change: only the notifiers and the timer.
    static int onSocket(void* easy, int socket, int what, void* transport, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* transport);
    void watch(int socket, int what);

    void socketReady(int socket, int events);
    void collectFinished();
    void deliver();
    void queueDelivery(Transfer* transfer);
    void forget(Transfer* transfer);

    std::unique_ptr<Curl> m_curl;
    QTimer m_timer; // curl's next deadline
    QList<QPointer<Transfer>> m_pending; // transfers with news for their owners
    qint64 m_connectionsOpened = 0;
};

// A transfer started by Transport::start. Its signals come from the event
// loop, never from inside curl, so their receivers may do anything: abort or
// delete the transfer, start others, open a dialog.
class Transfer : public QObject
{
    Q_OBJECT
public:
    ~Transfer() override;

    bool isFinished() const { return m_finished; }
    // Why the transfer failed; None once a whole response has arrived, whatever
    // its status.
    FetchFailure failure() const { return m_failure; }
    QString errorString() const { return m_error; } // in English, for logs and scripts
    // Whether it failed for being slower than the request allowed.
    bool wasTooSlow() const { return m_tooSlow; }

    // The final response (an interim 1xx is skipped): its status, 0 before it
    // came; its reason phrase, decoded as UTF-8 and cut to 80 characters; the
    // last value of a header, empty when absent.
    int status() const { return m_status; }
    QString reasonPhrase() const { return m_reason; }
    QByteArray header(QByteArrayView name) const;
    qint64 declaredLength() const { return m_declaredLength; } // -1: none

    qint64 bytesReceived() const { return m_received; } // of the body, as handed out
    QByteArray takeBody(); // what arrived and was not taken yet

    // Stops the transfer; no signal follows.
    void abort();

    static constexpr qsizetype MaxReasonLength = 80;

signals:
    // The final response's status and headers are known; its body follows.
    void responseStarted();
    void bodyArrived();
    void finished();

private:
    friend class Transport;
    struct Handle;

    explicit Transfer(Transport* transport);
    // curl's callbacks: they only check and keep what arrives.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* transfer);
    bool refuse(FetchFailure failure, const QString& why);
    bool onHeaderLine(QByteArrayView line);
    bool onBody(QByteArrayView data);
    void startResponse(QByteArrayView statusLine);
    void onDone(int code);
    void deliver();

    QPointer<Transport> m_transport;
    std::unique_ptr<Handle> m_handle;
    qint64 m_maxBytes = 0;
    bool m_finished = false;
    bool m_finishReported = false;
    bool m_responseReported = false;
    bool m_bodyPending = false;
    FetchFailure m_failure = FetchFailure::None;
    QString m_error;
    bool m_tooSlow = false;
    int m_status = 0;
    QString m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers; // lower-case names
    qint64 m_headerBytes = 0;
    qint64 m_declaredLength = -1;
    bool m_inBody = false;
    QByteArray m_body;
    qint64 m_received = 0;
};

} // namespace pellucor
