/*
 * Keeps the jobs the service made in m_jobs, turns each job's ending state into finished() with
 * its result, and lets jobs go only through release(), which endAll() runs on every job. start()
 * gives each job the current retry policy, connects it and says added() before starting it, so a
 * watcher that connects on added() hears even a failure inside start().
 */
#include "downloads/DownloadService.h"

#include <QFileInfo>

#include <algorithm>

namespace pellucor {

DownloadService::DownloadService(Transport& transport, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
{
}

DownloadService::~DownloadService()
{
    endAll();
}

DownloadJob* DownloadService::start(const DownloadRequest& request)
{
    auto* job = new DownloadJob(&m_transport, request, this);
    job->setRetryPolicy(m_retryPolicy);
    // Connected before job->start(), so an ending reached within start() still reaches finished().
    m_jobs.append(job);
    connect(
        job, &DownloadJob::stateChanged, this, [this, job](DownloadJob::State state) { onStateChanged(job, state); });
    emit added(job);
    job->start();
    return job;
}

void DownloadService::onStateChanged(DownloadJob* job, DownloadJob::State state)
{
    switch (state) {
    case DownloadJob::State::Finished:
    case DownloadJob::State::Failed:
    case DownloadJob::State::Cancelled:
        emit finished(job, job->result());
        break;
    case DownloadJob::State::Idle:
    case DownloadJob::State::Running:
        break;
    }
}

int DownloadService::runningCount() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [](const DownloadJob* job) {
        return job->state() == DownloadJob::State::Running;
    }));
}

DownloadJob* DownloadService::unfinishedInto(const QString& target) const
{
    // Failed and cancelled jobs count as unfinished here: only Finished frees the target.
    const QString path = QFileInfo(target).absoluteFilePath();
    for (DownloadJob* job : m_jobs) {
        if (job->state() != DownloadJob::State::Finished && QFileInfo(job->targetPath()).absoluteFilePath() == path)
            return job;
    }
    return nullptr;
}

void DownloadService::release(DownloadJob* job)
{
    // A job not in the list, such as one already released, is ignored, so a second release does
    // nothing.
    if (!m_jobs.removeOne(job))
        return;
    if (job->state() == DownloadJob::State::Running)
        job->cancel(); // told as any ending is
    else if (!job->keepsPart())
        job->discardPartial();
    // Cancel comes first so its ending is still told; after this no state change of the job
    // reaches finished().
    job->disconnect(this);
    job->deleteLater();
}

int DownloadService::endAll()
{
    int removed = 0;
    // A copy, as release() removes each job from m_jobs during the loop.
    const QList<DownloadJob*> jobs = m_jobs;
    for (DownloadJob* job : jobs) {
        // Kept part files are let go too; the count is taken before release() removes them.
        if (job->keepsPart())
            job->stopKeepingPart();
        removed += job->hasPartFile() && !job->keepsPart() ? 1 : 0;
        release(job);
    }
    return removed;
}

} // namespace pellucor
