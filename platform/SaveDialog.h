#pragma once

#include <QString>

class QWidget;

namespace pellucor {

// Asks the user where to save a file.
class SaveDialog
{
public:
    virtual ~SaveDialog() = default;
    // The path chosen, starting from `proposedPath`; empty when the user
    // cancelled. A user who chose a file that is there has agreed to replace it.
    virtual QString
    askSavePath(QWidget* parent, const QString& caption, const QString& proposedPath, const QString& filter)
        = 0;
};

// Qt's save dialog, its state (the folders visited, its view) kept in the
// program's own settings file, under "FileDialog".
class QtSaveDialog : public SaveDialog
{
public:
    QString
    askSavePath(QWidget* parent, const QString& caption, const QString& proposedPath, const QString& filter) override;
};

} // namespace pellucor
