// Loading the main window and the start-up version check.

#include "Form1.h"

#include "platform/MediaPlayer.h"
#include "platform/SkinH.h"
#include "shell/VersionCheck.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

void Form1::Form_Load()
{
    W1->setVisible(false);
    SkinH::SkinH_AttachEx(m_services.programFolder + u"/skinh.she"_s, QString());
    SkinH::SkinH_AdjustHSV(-180, 0, 0);
    setWindowIcon(QIcon());
}

void Form1::on_Timer1_timeout()
{
    // The wait for the version file handles events, ticks included: one check.
    if (m_versionCheckStarted)
        return;
    m_versionCheckStarted = true;

    const FetchResult fetched = GetBody(m_services.addresses.versionFileUrl());
    const QString answer = fetched.ok ? fetched.text : QString();

    switch (classifyVersionAnswer(answer)) {
    case VersionOutcome::Unavailable:
        ask(u"暂时无法使用!请您稍后再试!"_s, QMessageBox::Warning, QMessageBox::Ok);
        endProgram();
        return;
    case VersionOutcome::Current:
        setStatus(u"欢迎使用Velmora系列软件 .."_s);
        Command1->setEnabled(true);
        Text1->setEnabled(true);
        Command1->setDefault(true);
        break;
    case VersionOutcome::Newer:
        setStatus(u"欢迎使用Velmora系列软件 .."_s);
        if (ask(newerVersionMessage(answer), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
            endProgram();
            return;
        }
        launch(m_services.addresses.forumUrl);
        close();
        break;
    }
    Timer1->stop();
}

} // namespace pellucor
