#pragma once

// Test doubles for the window's outside services: each records what it was
// asked and answers from a script.

#include "downloadwindows/DownloadHandler.h"
#include "platform/Launcher.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramExit.h"
#include "platform/SaveDialog.h"

#include <QList>
#include <QString>

#include <functional>

struct MessageBoxesDouble : pellucor::MessageBoxes
{
    struct Shown
    {
        QString text;
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers; // taken in order; then the first button offered
    std::function<void()> whileShown; // runs inside the box, as if the user acted meanwhile

    QMessageBox::StandardButton show(QWidget*,
                                     const QString& text,
                                     const QString& title,
                                     QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) override
    {
        shown.append({text, title, icon, buttons});
        if (whileShown)
            std::exchange(whileShown, nullptr)();
        if (!answers.isEmpty())
            return answers.takeFirst();
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
            if (buttons.testFlag(QMessageBox::StandardButton(b)))
                return QMessageBox::StandardButton(b);
        }
        return QMessageBox::NoButton;
    }
};

// No Q_OBJECT: it adds no signals or slots, so tests include it without moc.
struct LauncherDouble : pellucor::Launcher
{
    QStringList launched;
    void launch(const QString& address) override { launched.append(address); }
};

struct ProgramExitDouble : pellucor::ProgramExit
{
    int ended = 0;
    void endNow() override { ++ended; }
};

struct DownloadHandlerDouble : pellucor::DownloadHandler
{
    QStringList downloaded; // the addresses
    QList<pellucor::NameHint> hints; // and the names they came with
    int running = 0;
    int endedAll = 0;
    void download(const QString& address, const pellucor::NameHint& hint) override
    {
        downloaded.append(address);
        hints.append(hint);
    }
    int runningCount() const override { return running; }
    void endAll() override { ++endedAll; }
};

// The save dialog: notes where it was asked to open, and answers as scripted.
struct SaveDialogDouble : pellucor::SaveDialog
{
    struct Asked
    {
        QWidget* parent;
        QString proposedPath;
    };
    QList<Asked> asked;
    QStringList answers; // the paths chosen, taken in order; then `answer`
    QString answer; // empty: cancelled
    std::function<void(const QString& proposedPath)> whileAsked; // runs while the dialog is open
    QString askSavePath(QWidget* parent, const QString&, const QString& proposedPath, const QString&) override
    {
        asked.append({parent, proposedPath});
        if (whileAsked)
            whileAsked(proposedPath);
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
};
