#pragma once

#include "net/FetchError.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <optional>

namespace pellucor {

class BodyDecoder;
class Transfer;
class Transport;
struct TransferRequest;

// Where a transfer's body goes as it arrives, instead of into memory: a file
// being downloaded. It is called from inside curl's callbacks, so it may read
// the transfer and keep the bytes, but never start, abort or delete a
// transfer; saying false ends the transfer, which then fails, and the sink
// keeps its own reason.
class BodySink
{
public:
    // The final response's head is known and its first byte is here.
    virtual bool open(const Transfer& transfer) = 0;
    virtual bool write(QByteArrayView bytes) = 0;

protected:
    ~BodySink() = default;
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
    // Whether it ended without a whole response; one that arrived whole is no
    // failure, whatever its status. Why: error(), only after a failure.
    bool failed() const { return m_error.has_value(); }
    const FetchError& error() const { return *m_error; }
    // Whether it failed for being slower than the request allowed.
    bool wasTooSlow() const { return m_tooSlow; }

    // The final response (an interim 1xx is skipped): its status, 0 before it
    // came; its reason phrase, decoded as UTF-8 and cut to 80 characters; a
    // header's value, the values of repeated lines joined into one list as
    // "a, b", empty when absent.
    int status() const { return m_status; }
    QString reasonPhrase() const { return m_reason; }
    QByteArray header(QByteArrayView name) const;
    qint64 declaredLength() const { return m_declaredLength; } // -1: none

    qint64 bytesReceived() const { return m_received; } // of the body, as handed out
    QByteArray takeBody(); // what arrived and was not taken yet; nothing with a sink

    // Stops the transfer; no signal follows.
    void abort();
    // The most body bytes a second from now on; 0: no limit.
    void setMaxRate(qint64 bytesPerSecond);

    static constexpr qsizetype MaxReasonLength = 80;

signals:
    // The final response's status and headers are known; its body follows.
    // Neither is said of a transfer whose body goes to a sink.
    void responseStarted();
    void bodyArrived();
    void finished();

private:
    // Transport makes transfers, and tells each of its start, its end and its
    // own end; every change to a transfer's state is the transfer's own.
    friend class Transport;
    struct Handle;

    explicit Transfer(Transport* transport);
    // Sets the request up on a curl handle of its own; false when it could
    // not be, and the transfer has failed.
    bool configure(const TransferRequest& request);
    void* easy() const; // curl's handle (CURL is void)
    // Fails, told on the loop's next turn.
    void failNow(FetchError::Kind kind, const QString& why);
    // curl's verdict on the finished handle.
    void onDone(int code);
    // The transport is going away: a running transfer fails, silently.
    void detach();

    // curl's callbacks: they only check and keep what arrives.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* transfer);
    bool isAheadOfPace();
    void resumePaced();
    bool refuse(FetchError::Kind kind, const QString& why);
    bool refuseTooLarge(); // past the request's size cap
    bool onHeaderLine(QByteArrayView line);
    bool onBody(QByteArrayView data);
    bool checkCodings();
    bool take(QByteArrayView data);
    void startResponse(QByteArrayView statusLine);
    void fail(FetchError::Kind kind, const QString& why);
    void deliver();

    QPointer<Transport> m_transport;
    std::unique_ptr<Handle> m_handle;
    qint64 m_maxBytes = 0;
    BodySink* m_sink = nullptr;
    bool m_decodeContent = true;
    bool m_codingsChecked = false;
    std::unique_ptr<BodyDecoder> m_decoder;
    bool m_finished = false;
    bool m_finishReported = false;
    bool m_responseReported = false;
    bool m_bodyPending = false;
    std::optional<FetchError> m_error;
    bool m_tooSlow = false;
    int m_status = 0;
    QString m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers; // lower-case names
    qint64 m_headerBytes = 0;
    qint64 m_declaredLength = -1;
    bool m_inBody = false;
    QByteArray m_body;
    qint64 m_received = 0;
    // The most body bytes a second, and how far the body is from that pace.
    qint64 m_maxRate = 0;
    QElapsedTimer m_paceClock;
    qint64 m_paceBase = 0;
    QTimer m_paceTimer;
};

} // namespace pellucor
