#pragma once

#include "downloads/DownloadRequest.h"
#include "downloads/DownloadResult.h"
#include "downloads/HtmlOpening.h"
#include "downloads/RangeSet.h"
#include "downloads/TransferRate.h"
#include "files/PartFile.h"
#include "net/Transfer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace pellucor {

class Transport;
struct ContentRange;

// One file transfer from an http or https address to a target path, as a
// DownloadService runs it. The bytes go to a part file beside the target first
// (see PartFile), which becomes the target only once complete; after a
// failure, start() again carries on from the end of that file when the server
// can send the rest of the same file. Runs on the event loop; it never waits.
// The bytes go from the connection's buffer straight into the part file, and
// progress is told a few times a second, whatever the speed.
class DownloadJob : public QObject, private BodySink
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Finished, Failed, Cancelled };
    Q_ENUM(State)

    DownloadJob(Transport* transport, DownloadRequest request, QObject* parent = nullptr);
    ~DownloadJob() override;

    void start(); // from the beginning, or after a failure from where it stopped
    void cancel(); // stops and removes the part file
    bool keepsPart() const { return m_request.keepPart; }
    void setRetryPolicy(RetryPolicy policy) { m_retryPolicy = policy; }

    State state() const { return m_state; }
    QString address() const { return m_request.address; }
    // The file's path: the target asked for, or the numbered name taken.
    QString targetPath() const { return m_targetPath; }
    QString partPath() const; // the part file, or where it would be
    bool hasPartFile() const { return m_part.isIntact(); }
    qint64 bytesReceived() const;
    qint64 bytesTotal() const { return m_total; } // -1 while unknown
    double bytesPerSecond() const;

    static bool isDownloadable(const QString& address); // http or https

    // How often progress() is said at the most.
    static constexpr std::chrono::milliseconds ProgressInterval{100};
    // What one read from the connection may bring, and what is gathered
    // before one write to the part file: curl hands the body on 16 KiB at a time.
    static constexpr qint64 ReceiveBuffer = 512 * 1024;
    static constexpr qsizetype WriteBuffer = 512 * 1024;
    // The least a file must have left to be fetched in ranges at once.
    static constexpr qint64 SplitFrom = 4 * 1024 * 1024;
    // How long the first connection is watched, and how long the rest would
    // take at its pace for more connections to be worth opening.
    static constexpr std::chrono::milliseconds SplitAfter{500};
    static constexpr std::chrono::milliseconds SlowIfLeft{2000};

signals:
    void progress(qint64 received, qint64 total);
    void stateChanged(pellucor::DownloadJob::State state);
    // The connection dropped and the download carries on by itself after a
    // pause: the how-manyth time, from 1.
    void retrying(int attempt);

private:
    // How it ended is told by the service that runs it, and only there.
    friend class DownloadService;
    // What it came to, once it has ended.
    DownloadResult result() const;
    // What the service does as it lets the job go.
    void discardPartial(); // removes what a failed transfer left
    // Ends as cancel() does, but keeps the part file with what came, for a
    // later run; only a download asked to keep its part.
    void stopKeepingPart();

    // What becomes of an answer, decided before its first byte.
    enum class Verdict { Pending, Accepted, Refused, StartOver };

    void request(qint64 from);
    Verdict judge();
    bool isRestOfOurFile(const ContentRange& range) const;
    void noteValidators();
    void recordVersion();
    QByteArray validator() const;
    bool reservePart();
    qint64 carriedOn();
    bool openPart(qint64 from);
    bool refuse(const DownloadError& reason, bool dropPart = false);
    bool refuseUnwritten(const FileError& reason);
    bool open(const Transfer& transfer) override;
    bool write(QByteArrayView bytes) override;
    bool take(QByteArrayView bytes);
    void watchPace();
    void split();
    void onRangeComplete();
    void onRangeFailed(bool dropped);
    bool resumeRangesLater();
    bool handOnShare();
    void finishIfWhole();
    bool fallBack();
    bool dropRanges();
    TransferRequest transferRequest() const;
    bool flush();
    bool sniff(QByteArrayView bytes, bool atEnd);
    void onFinished();
    bool mayResume(bool failed) const;
    bool isDrop(bool failed) const;
    std::chrono::milliseconds retryPause() const;
    void resumeLater();
    void resumeNow();
    void tellProgress();
    void complete();
    void fail(const DownloadError& reason, bool dropPart = false);
    void dropTransfer();
    void letTransferGo();
    qint64 rateShare() const;
    void setState(State state);
    DownloadError transferFailure() const;

    Transport* m_transport;
    const DownloadRequest m_request;
    QString m_targetPath;
    PartFile m_part;
    std::unique_ptr<Transfer> m_transfer;
    State m_state = State::Idle;
    DownloadError m_error; // why it failed
    Verdict m_verdict = Verdict::Pending; // of the current answer
    DownloadError m_refusal; // why it was refused
    bool m_refusalDropsPart = false; // what it brought is no part of the file
    // An answer served as a web page is looked at until its first bytes show
    // whether it is one.
    bool m_sniffing = false;
    HtmlOpening m_opening;
    std::unique_ptr<char[]> m_buffer; // WriteBuffer bytes, while running
    qsizetype m_buffered = 0;
    QTimer m_progressTimer;
    qint64 m_told = -1; // the amount progress() last said
    qint64 m_requestedFrom = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_originKept = false;
    // The version marks of the answer that the part file began with.
    QByteArray m_etag;
    QByteArray m_lastModified;
    TransferRate m_rate;
    // The ranges fetched beside the first connection, which then ends at
    // their streamEnd().
    RangeSet m_ranges;
    bool m_rangesRefused = false; // a range came wrong: one connection from then on
    QTimer m_splitTimer;
    QElapsedTimer m_paceClock;
    qint64 m_paceFrom = 0;
    RetryPolicy m_retryPolicy;
    int m_retries = 0; // the automatic resumes so far, of the first connection and the ranges
    QTimer m_retryTimer;
    QTimer m_rangeRetryTimer; // the pause before dropped ranges are asked again
};

} // namespace pellucor
