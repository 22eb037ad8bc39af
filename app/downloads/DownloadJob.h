#pragma once

#include "downloads/TransferRate.h"
#include "files/PartFile.h"
#include "net/Transfer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

#include <chrono>
#include <memory>

namespace pellucor {

class Transport;
struct ContentRange;

// One file transfer from an http or https address to a target path. The bytes
// go to a part file beside the target first (see PartFile), which becomes the
// target only once complete; after a failure, start() again carries on from
// the end of that file when the server can send the rest of the same file.
// Runs on the event loop; it never waits. The bytes go from the connection's
// buffer straight into the part file, and progress is told a few times a
// second, whatever the speed.
class DownloadJob : public QObject, private BodySink
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Finished, Failed, Cancelled };
    Q_ENUM(State)

    DownloadJob(Transport* transport, const QString& address, const QString& targetPath, QObject* parent = nullptr);
    ~DownloadJob() override;

    // Whether a file at the target may be replaced; the user who chose the path
    // in a save dialog has agreed to that. Otherwise the file takes the first
    // free name of "name", "stem (1).ext", "stem (2).ext"..., and targetPath()
    // says which.
    void setReplaceExisting(bool replace) { m_replaceExisting = replace; }
    // A transfer that receives fewer than `bytes` in `period` has stalled and
    // fails; its part file stays for a retry. By default 1 KiB in 60 seconds.
    void setStallLimit(qint64 bytes, std::chrono::seconds period);

    void start(); // from the beginning, or after a failure from where it stopped
    void cancel(); // stops and removes the part file
    void discardPartial(); // removes what a failed transfer left

    State state() const { return m_state; }
    QString address() const { return m_address; }
    QString targetPath() const { return m_targetPath; }
    QString partPath() const; // the part file, or where it would be
    QString errorString() const { return m_error; }
    qint64 bytesReceived() const { return m_received; }
    qint64 bytesTotal() const { return m_total; } // -1 while unknown
    double bytesPerSecond() const;

    static bool isDownloadable(const QString& address); // http or https

    // How often progress() is said at the most.
    static constexpr std::chrono::milliseconds ProgressInterval{100};
    // What one read from the connection may bring, and what is gathered
    // before one write to the part file: curl hands the body on 16 KiB at a time.
    static constexpr qint64 ReceiveBuffer = 512 * 1024;
    static constexpr qsizetype WriteBuffer = 512 * 1024;

signals:
    void progress(qint64 received, qint64 total);
    void stateChanged(pellucor::DownloadJob::State state);
    void finished();
    void failed(const QString& reason);
    void cancelled();

private:
    // What becomes of an answer, decided before its first byte.
    enum class Verdict { Pending, Accepted, Refused, StartOver };

    void request(qint64 from);
    Verdict judge();
    bool isRestOfOurFile(const ContentRange& range) const;
    void noteValidators();
    QByteArray validator() const;
    bool reservePart();
    bool openPart(qint64 from);
    bool refuse(const QString& reason, bool dropPart = false);
    bool open(const Transfer& transfer) override;
    bool write(QByteArrayView bytes) override;
    bool flush();
    bool sniff(QByteArrayView bytes, bool atEnd);
    void onFinished();
    void tellProgress();
    void complete();
    void fail(const QString& reason, bool dropPart = false);
    void dropTransfer();
    void setState(State state);
    QString transferFailure() const;

    Transport* m_transport;
    QString m_address;
    const QString m_requestedPath;
    QString m_targetPath;
    PartFile m_part;
    std::unique_ptr<Transfer> m_transfer;
    qint64 m_stallBytes = 1024;
    std::chrono::seconds m_stallPeriod{60};
    State m_state = State::Idle;
    QString m_error;
    bool m_replaceExisting = false;
    Verdict m_verdict = Verdict::Pending; // of the current answer
    QString m_refusal; // why it was refused
    bool m_refusalDropsPart = false; // what it brought is no part of the file
    // The first bytes of an answer served as a web page, until they show
    // whether it is one.
    bool m_sniffing = false;
    std::array<char, 64> m_head{};
    qsizetype m_headSize = 0;
    std::unique_ptr<char[]> m_buffer; // WriteBuffer bytes, while running
    qsizetype m_buffered = 0;
    QTimer m_progressTimer;
    qint64 m_told = -1; // the amount progress() last said
    qint64 m_requestedFrom = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    // The version marks of the answer that the part file began with.
    QByteArray m_etag;
    QByteArray m_lastModified;
    TransferRate m_rate;
};

} // namespace pellucor
