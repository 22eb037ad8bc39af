#pragma once

#include "downloads/DownloadService.h"
#include "words/FailureText.h"

#include <QList>
#include <QObject>
#include <QString>

// A download run as the window and the command line run theirs: by a service
// of its own, whose finished() is the one word of how it ended; its states
// are heard from before it starts, a failure at the start included.
class DownloadRun
{
public:
    explicit DownloadRun(pellucor::Transport& transport, pellucor::RetryPolicy retries = {})
        : service(transport)
    {
        using namespace pellucor;
        service.setRetryPolicy(retries);
        QObject::connect(&service, &DownloadService::added, &service, [this](DownloadJob* job) {
            QObject::connect(
                job, &DownloadJob::stateChanged, &service, [this](DownloadJob::State state) { states.append(state); });
        });
        QObject::connect(&service,
                         &DownloadService::finished,
                         &service,
                         [this](DownloadJob*, const DownloadResult& result) { endings.append(result); });
    }

    pellucor::DownloadJob& start(const pellucor::DownloadRequest& request) { return *service.start(request); }

    // How it ended last; only once it has.
    const pellucor::DownloadResult& ending() const { return endings.last(); }
    bool saved() const { return !endings.isEmpty() && ending().status == pellucor::DownloadResult::Status::Saved; }
    bool failed() const { return !endings.isEmpty() && ending().status == pellucor::DownloadResult::Status::Failed; }
    // How it ended, for a failed check's message.
    QString why() const
    {
        if (endings.isEmpty())
            return QStringLiteral("not ended");
        switch (ending().status) {
        case pellucor::DownloadResult::Status::Saved:
            return QStringLiteral("saved");
        case pellucor::DownloadResult::Status::Failed:
            return pellucor::downloadFailureText(ending().error);
        case pellucor::DownloadResult::Status::Cancelled:
            break;
        }
        return QStringLiteral("cancelled");
    }

    // Before the service, which says more as it ends its jobs.
    QList<pellucor::DownloadJob::State> states; // every state the job said, in order
    QList<pellucor::DownloadResult> endings; // every ending said, in order
    pellucor::DownloadService service;
};
