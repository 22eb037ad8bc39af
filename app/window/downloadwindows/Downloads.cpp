#include "downloadwindows/Downloads.h"

#include "config/Settings.h"
#include "downloads/DownloadService.h"
#include "downloadwindows/DownloadWindow.h"
#include "downloadwindows/WindowPlacement.h"
#include "platform/MessageBoxes.h"
#include "platform/SaveDialog.h"
#include "process/Interruptions.h"
#include "text/TextCut.h"
#include "words/Words.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr int FrameAllowance = 4; // a window manager's border
constexpr int TitleAllowance = 32; // and its title bar

} // namespace

Downloads::Downloads(DownloadService& service,
                     MessageBoxes& messageBoxes,
                     SaveDialog& saveDialog,
                     QWidget* parentWindow,
                     QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_messageBoxes(messageBoxes)
    , m_saveDialog(saveDialog)
    , m_parentWindow(parentWindow)
{
    connect(&m_service, &DownloadService::added, this, &Downloads::openWindow);
    connect(&m_service, &DownloadService::finished, this, &Downloads::showEnding);
}

Downloads::~Downloads()
{
    // Windows without a parent window are ours to close; their jobs go with them.
    for (DownloadWindow* window : windows()) {
        if (!window->parentWidget())
            delete window;
    }
}

// Addresses and paths are shown as they are, in a box titled as every box of
// the program.
void Downloads::tell(const QString& text)
{
    m_messageBoxes.show(m_parentWindow, text, words::BoxTitle, QMessageBox::Information, QMessageBox::Ok);
}

QString Downloads::proposedFolder() const
{
    // The folder last saved into while it is there; else the user's download
    // folder, which a new account may not have yet; else the home folder,
    // never the folder the program happened to start in.
    const QString remembered = kept::downloadFolder();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QFileInfo folder(downloads);
    if (!downloads.isEmpty() && (folder.isDir() || (!folder.exists() && folder.dir().exists())))
        return downloads;
    return QDir::homePath();
}

QString Downloads::proposedPath(const QString& address, const NameHint& hint) const
{
    return QDir(proposedFolder()).filePath(proposedDownloadName(hint, address));
}

QString Downloads::askForPath(const QString& address, const NameHint& hint)
{
    QString proposed = proposedPath(address, hint);
    // The dialog opens in the proposed folder only if it is there. A download
    // folder that a new account lacks is made for the dialog and taken away
    // again unless the video is saved into it.
    const QString folder = QFileInfo(proposed).absolutePath();
    const bool made = !QFileInfo::exists(folder) && QDir().mkdir(folder);
    // Ended by a signal while the dialog is open, the program takes it away too.
    std::optional<UndoOnSignal> unmake;
    if (made)
        unmake.emplace([folder] { QDir().rmdir(folder); });
    if (!QFileInfo(folder).isDir())
        proposed = QDir(QDir::homePath()).filePath(QFileInfo(proposed).fileName());
    const QString filter = words::SaveDialogFilter.arg(QFileInfo(proposed).suffix());
    const QString path = m_saveDialog.askSavePath(m_parentWindow, words::SaveDialogCaption, proposed, filter);
    const QString chosenFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    if (made && chosenFolder != folder)
        QDir().rmdir(folder);
    if (!chosenFolder.isEmpty())
        kept::setDownloadFolder(chosenFolder);
    return path;
}

QList<DownloadWindow*> Downloads::windows() const
{
    QList<DownloadWindow*> open;
    for (const QPointer<DownloadWindow>& window : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

int Downloads::runningCount() const
{
    return m_service.runningCount();
}

void Downloads::endAll()
{
    // Every transfer is cancelled, and what failed ones kept is dropped:
    // nothing is left that a later run could carry on.
    for (DownloadWindow* window : windows())
        window->close();
    m_service.endAll();
}

// Beside the main window while the screen has room, else over as little of it
// as can be, never over its controls nor another progress window's status and
// buttons (downloadwindows/WindowPlacement.h).
void Downloads::placeBesideParent(QWidget* window) const
{
    if (!m_parentWindow)
        return;
    window->adjustSize();
    PlacementScene scene;
    const QScreen* screen = m_parentWindow->screen();
    scene.screen = screen ? screen->availableGeometry() : QRect();
    scene.mainWindow = m_parentWindow->frameGeometry();
    // The title bar, which the window is moved and closed by.
    const QRect client = m_parentWindow->geometry();
    if (client.top() > scene.mainWindow.top())
        scene.mainControls.append(
            QRect(scene.mainWindow.topLeft(), QPoint(scene.mainWindow.right(), client.top() - 1)));
    for (const QWidget* control : m_parentWindow->findChildren<QWidget*>()) {
        const bool kept = qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLineEdit*>(control)
            || control->property(KeepInSight).toBool();
        if (kept && control->isVisible() && control->window() == m_parentWindow)
            scene.mainControls.append(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
    }
    for (const DownloadWindow* other : windows()) {
        if (other != window && other->isVisible()) {
            scene.progressWindows.append(other->frameGeometry());
            scene.progressControls.append(other->statusAndButtons());
        }
    }
    if (!scene.screen.isValid())
        scene.screen = scene.mainWindow.united(QRect(scene.mainWindow.topLeft(), window->size()));
    // Room for a window manager's frame, which the window has not got yet.
    const QSize size = window->size() + QSize(2 * FrameAllowance, FrameAllowance + TitleAllowance);
    window->move(progressWindowPlace(scene, size));
}

void Downloads::download(const QString& address, const NameHint& hint)
{
    if (!DownloadJob::isDownloadable(address)) {
        // A box lays out its whole text, and a page's address can be megabytes.
        tell(words::CannotDownload.arg(shortened(address, LongestLaidOut)));
        return;
    }
    const QString path = askForPath(address, hint);
    if (path.isEmpty())
        return;
    const QString target = QFileInfo(path).absoluteFilePath();
    // Two transfers into one part file would mix their bytes.
    if (const DownloadJob* running = m_service.unfinishedInto(target)) {
        tell(words::AlreadyDownloading.arg(QDir::toNativeSeparators(target)));
        for (DownloadWindow* window : windows()) {
            if (window->job() == running) {
                window->raise();
                window->activateWindow();
            }
        }
        return;
    }
    m_service.start({.address = address, .target = target, .existing = DownloadRequest::Existing::Replace});
}

void Downloads::showEnding(DownloadJob* job, const DownloadResult& result)
{
    for (DownloadWindow* window : windows()) {
        if (window->job() == job)
            window->showEnding(result);
    }
}

void Downloads::openWindow(DownloadJob* job)
{
    auto* window = new DownloadWindow(job, m_parentWindow);
    // Closed, or gone with its parent unclosed, the window lets its job go.
    connect(window, &DownloadWindow::doneWith, &m_service, &DownloadService::release);
    m_windows.removeAll(nullptr);
    window->setCancelQuestion([this, window] {
        return m_messageBoxes.show(window,
                                   words::CancelDownloadQuestion,
                                   words::BoxTitle,
                                   QMessageBox::Information,
                                   QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    });
    placeBesideParent(window);
    m_windows.append(window);
    window->show();
}

} // namespace pellucor
