#pragma once

#include "downloads/DownloadJob.h"
#include "downloads/DownloadRequest.h"
#include "downloads/DownloadResult.h"

#include <QList>
#include <QObject>

namespace pellucor {

class Transport;

// Runs the program's downloads: it makes and owns their jobs, tells who
// watches (a progress window, the command line's report) of each as it is
// added and how it ended, and ends them all when the program ends, however it
// ends. Several may run at once.
class DownloadService : public QObject
{
    Q_OBJECT
public:
    explicit DownloadService(Transport& transport, QObject* parent = nullptr);
    ~DownloadService() override; // ends every download

    // Starts a download: added() is said first, then the job starts (and
    // may already have failed, and finished() been said, when this returns).
    // The job is the service's.
    DownloadJob* start(const DownloadRequest& request);

    // How the downloads it starts from now on carry on after a dropped connection.
    void setRetryPolicy(RetryPolicy policy) { m_retryPolicy = policy; }

    QList<DownloadJob*> jobs() const { return m_jobs; }
    int runningCount() const;
    // The download into `target` that has not finished: a second one would
    // mix its bytes into the same part file.
    DownloadJob* unfinishedInto(const QString& target) const;

    // Whoever watched `job` is done with it: a running transfer is
    // cancelled, what a failed one kept for a retry is dropped, and the job
    // goes (later: it may be the one whose signal is being handled). The one
    // way a download is let go, however its watcher ends.
    void release(DownloadJob* job);
    // Ends every download, as when the program is left: the part files of
    // those not complete are removed, and nothing is left behind that a later
    // run would have to step around. Says how many part files were removed.
    int endAll();

signals:
    void added(pellucor::DownloadJob* job);
    // The job has ended: saved, failed (it may be started again, and end
    // again), or cancelled, cancelled by release() too. The one place a
    // download's ending is read: the progress windows and the command line
    // hear it here; the job's own signals only say how it runs.
    void finished(pellucor::DownloadJob* job, const pellucor::DownloadResult& result);

private:
    void onStateChanged(DownloadJob* job, DownloadJob::State state);

    Transport& m_transport;
    QList<DownloadJob*> m_jobs;
    RetryPolicy m_retryPolicy;
};

} // namespace pellucor
