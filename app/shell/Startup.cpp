/*
 * Covers start-up in two steps. Form_Load hides the player, attaches the skin file with a colour
 * adjustment and clears the window icon. On the start timer's ticks, versionCheck runs only once:
 * it fetches the vendor's version file, classifies the answer, and then ends the program, unlocks
 * extraction, or offers the forum and closes the window. The timer is stopped only when a check
 * does not end the program.
 */
#include "shell/Startup.h"

#include "platform/SkinH.h"
#include "shell/VersionCheck.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Startup::Startup(const Addresses& addresses, const QString& programFolder, Window& window)
    : m_addresses(addresses)
    , m_skinFile(programFolder + u"/skinh.she"_s)
    , m_window(window)
{
}

void Startup::Form_Load()
{
    m_window.hidePlayer();
    SkinH::SkinH_AttachEx(m_skinFile, QString());
    SkinH::SkinH_AdjustHSV(-180, 0, 0);
    m_window.clearWindowIcon();
}

void Startup::versionCheck()
{
    // The flag is set before the fetch, not after, so a tick that arrives while GetBody waits
    // returns here.
    if (m_versionCheckStarted)
        return;
    m_versionCheckStarted = true;

    const FetchResult fetched = m_window.GetBody(m_addresses.versionFileUrl());
    // A failed fetch counts as an empty answer, and an empty answer is classified as unavailable.
    const QString answer = fetched.ok ? fetched.text : QString();

    switch (classifyVersionAnswer(answer)) {
    case VersionOutcome::Unavailable:
        m_window.ask(u"暂时无法使用!请您稍后再试!"_s, QMessageBox::Warning, QMessageBox::Ok);
        // The program ends without the timer being stopped.
        m_window.endProgram();
        return;
    case VersionOutcome::Current:
        m_window.setStatus(u"欢迎使用Velmora系列软件 .."_s);
        m_window.unlockExtraction();
        break;
    case VersionOutcome::Newer:
        m_window.setStatus(u"欢迎使用Velmora系列软件 .."_s);
        // Declining a newer version ends the program. Accepting it opens the forum.
        if (m_window.ask(newerVersionMessage(answer), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
            m_window.endProgram();
            return;
        }
        m_window.launch(m_addresses.forumUrl);
        // This is only a close request, which the closing dialog answers. If it is refused, the
        // window stays open with extraction still locked.
        m_window.closeWindow();
        break;
    }
    // Reached for a current version and for an accepted newer one.
    m_window.stopStartTimer();
}

} // namespace pellucor
