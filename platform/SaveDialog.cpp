#include "platform/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

const QString QtFileDialogFile = u"QtProject"_s; // Qt's own settings file, shared by every Qt program
const QString FileDialogGroup = u"FileDialog"_s;

QVariantMap readGroup(QSettings& settings)
{
    QVariantMap values;
    settings.beginGroup(FileDialogGroup);
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    settings.endGroup();
    return values;
}

void writeGroup(QSettings& settings, const QVariantMap& values)
{
    settings.remove(FileDialogGroup);
    settings.beginGroup(FileDialogGroup);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
}

} // namespace

// Qt's file dialog keeps its state (the folders visited, its view) in a
// settings file of Qt's own beside the user's other settings, QtProject.conf.
// This one keeps it in the program's own settings file instead: while the
// dialog is open, Qt's file is one in a folder of its own, filled from the
// program's settings and read back into them.
QString
QtSaveDialog::askSavePath(QWidget* parent, const QString& caption, const QString& proposedPath, const QString& filter)
{
    QSettings own;
    QTemporaryDir aside;
    if (!aside.isValid())
        return QFileDialog::getSaveFileName(parent, caption, proposedPath, filter);
    const QString userFolder = QFileInfo(QSettings(QSettings::UserScope, QtFileDialogFile).fileName()).absolutePath();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, aside.path());
    {
        QSettings dialogs(QSettings::UserScope, QtFileDialogFile);
        writeGroup(dialogs, readGroup(own));
    }
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, proposedPath, filter);
    QSettings dialogs(QSettings::UserScope, QtFileDialogFile);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userFolder);
    writeGroup(own, readGroup(dialogs));
    return chosen;
}

} // namespace pellucor
