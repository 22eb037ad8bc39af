#pragma once

#include "downloadwindows/DownloadHandler.h"
#include "files/DownloadName.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pellucor {

class DownloadJob;
struct DownloadResult;
class DownloadService;
class DownloadWindow;
class MessageBoxes;
class SaveDialog;

// Downloads the way a browser does when sent to a file: asks where to save it,
// then has the download service carry the transfer on, shown in a small
// window of its own while the main window stays usable. Several downloads may
// run at once. Only http and https addresses are fetched, so no page can have
// a local file copied.
class Downloads : public QObject, public DownloadHandler
{
    Q_OBJECT
public:
    // The save dialog, the boxes and the progress windows open over
    // `parentWindow` (none: on their own).
    Downloads(DownloadService& service,
              MessageBoxes& messageBoxes,
              SaveDialog& saveDialog,
              QWidget* parentWindow,
              QObject* parent = nullptr);
    ~Downloads() override;

    void download(const QString& address, const NameHint& hint) override;
    int runningCount() const override;
    void endAll() override;

    // The path offered in the save dialog: the name the hint gives the video at
    // `address`, in the folder last saved into, else in the user's download
    // folder (which may not be made yet).
    QString proposedPath(const QString& address, const NameHint& hint) const;
    QList<DownloadWindow*> windows() const; // the open progress windows

private:
    QString proposedFolder() const;
    // The save dialog; remembers the folder of the path chosen.
    QString askForPath(const QString& address, const NameHint& hint);
    void tell(const QString& text);
    void placeBesideParent(QWidget* window) const;
    // A window for each download the service adds; closing it lets the job go.
    void openWindow(DownloadJob* job);
    // What the service says of a download's end goes to its window.
    void showEnding(DownloadJob* job, const DownloadResult& result);

    DownloadService& m_service;
    MessageBoxes& m_messageBoxes;
    SaveDialog& m_saveDialog;
    QPointer<QWidget> m_parentWindow;
    QList<QPointer<DownloadWindow>> m_windows;
};

} // namespace pellucor
