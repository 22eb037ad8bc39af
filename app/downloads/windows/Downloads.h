#pragma once

#include "downloads/windows/DownloadHandler.h"
#include "files/DownloadName.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace pellucor {

class Transport;

class DownloadWindow;

// Downloads the way a browser does when sent to a file: asks where to save it,
// then carries the transfer on in its own small window while the main window
// stays usable. Several downloads may run at once. Only http and https
// addresses are fetched, so no page can have a local file copied.
class Downloads : public QObject, public DownloadHandler
{
    Q_OBJECT
public:
    explicit Downloads(Transport* transport, QObject* parent = nullptr);
    ~Downloads() override;

    void setParentWindow(QWidget* window);
    // Where the current video's date, author and description come from, for the file name.
    void setNameHint(std::function<NameHint()> hint) { m_nameHint = std::move(hint); }
    // See DownloadJob::setStallLimit.
    void setStallLimit(qint64 bytes, std::chrono::seconds period)
    {
        m_stallBytes = bytes;
        m_stallPeriod = period;
    }

    void navigate(const QString& address) override;
    int runningCount() const override;
    void endAll() override;

    // The path offered in the save dialog for `address`: in the folder last
    // saved into, else in the user's download folder (which may not be made yet).
    QString proposedPath(const QString& address) const;
    QList<DownloadWindow*> windows() const; // the open progress windows

    // Asks for the path to save to, starting at `proposedPath`; empty when the
    // user cancelled. The user has agreed to replace the file at the path.
    std::function<QString(QWidget* parent, const QString& proposedPath)> askSavePath;
    // Tells the user something, with the window's buttons.
    std::function<void(QWidget* parent, const QString& text)> tell;

private:
    QString proposedFolder() const;
    // The save dialog; remembers the folder of the path chosen.
    QString askForPath(const QString& address);
    void placeOverParent(QWidget* window) const;

    Transport* m_transport;
    QPointer<QWidget> m_parentWindow;
    std::function<NameHint()> m_nameHint;
    qint64 m_stallBytes = 1024;
    std::chrono::seconds m_stallPeriod{60};
    QList<QPointer<DownloadWindow>> m_windows;
};

} // namespace pellucor
