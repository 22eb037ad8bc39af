#pragma once

#include "downloads/DownloadJob.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pellucor {

// The small window that follows one download: what is saved where, how far it
// has got and how fast, why it failed; it cancels, retries, opens the folder.
// How the download ended it is told (showEnding), as the service says it.
// Closing it says it is done with the job, which the service then lets go:
// a running transfer is cancelled, what a failed one received is dropped.
// The job is the download service's.
class DownloadWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadWindow(DownloadJob* job, QWidget* parent = nullptr);
    ~DownloadWindow() override;

    DownloadJob* job() const { return m_job; } // none once the service has let it go
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    QString statusText() const;
    // Where the window says how the download stands and is answered, from the
    // status down to the buttons, in screen coordinates.
    QRect statusAndButtons() const;

    // Asked when Escape is pressed while the transfer runs; the transfer is
    // cancelled only on a yes. Without it, Escape leaves a running transfer be.
    void setCancelQuestion(std::function<bool()> ask) { m_askCancel = std::move(ask); }

    // How the download ended, each time it ends.
    void showEnding(const pellucor::DownloadResult& result);

signals:
    // Closed, or gone: the window is done with the job.
    void doneWith(pellucor::DownloadJob* job);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape: asks before it cancels a running transfer; 关闭 once it has ended.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showProgress();
    void showRunning();
    void setStatus(const QString& text);

    QPointer<DownloadJob> m_job;
    QLabel* m_name = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_source = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_tick; // refreshes the speed while no data comes
    qint64 m_retriedAt = -1; // what had come when the job began to retry; -1: it is not retrying
    std::function<bool()> m_askCancel;
};

} // namespace pellucor
