/*
 * Loads the window's skin and runs the start-up version check, reporting everything through the
 * MainWindow interface. The check fetches the version file within the settings' page limits and
 * treats a failed fetch as an empty answer. An unavailable answer warns and ends the program. The
 * current version welcomes the user and emits unlocked. Any other answer offers the newer version,
 * and on Yes opens the forum and asks the window to close.
 */
#include "shell/Startup.h"

#include "net/GetBody.h"
#include "platform/SkinH.h"
#include "shell/MainWindow.h"
#include "shell/VersionCheck.h"
#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Startup::Startup(const Settings& settings, const QString& programFolder, MainWindow& window, Transport& transport)
    : m_settings(settings)
    , m_skinFile(programFolder + u"/skinh.she"_s)
    , m_window(window)
    , m_transport(transport)
{
}

void Startup::attachSkin()
{
    SkinH::SkinH_AttachEx(m_skinFile, QString());
    SkinH::SkinH_AdjustHSV(-180, 0, 0);
}

bool Startup::versionCheck()
{
    if (m_versionCheckStarted)
        return false;
    // Set before the fetch, because ticks delivered while the fetch waits re-enter here and must
    // return false at once.
    m_versionCheckStarted = true;

    const Result<FetchedPage, FetchError> fetched
        = GetBody(m_transport, m_settings.versionFileUrl(), m_settings.pageLimits);
    const QString answer = fetched ? fetched->text : QString();

    switch (classifyVersionAnswer(answer)) {
    case VersionOutcome::Unavailable:
        m_window.ask(words::Unavailable, QMessageBox::Warning, QMessageBox::Ok);
        m_window.endProgram();
        return false;
    case VersionOutcome::Current:
        m_window.setStatus(words::Welcome);
        emit unlocked();
        break;
    case VersionOutcome::Different:
        m_window.setStatus(words::Welcome);
        if (m_window.ask(newerVersionMessage(answer), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
            m_window.endProgram();
            return false;
        }
        m_window.launch(m_settings.forumUrl);
        m_window.closeWindow();
        break;
    }
    return true;
}

} // namespace pellucor
