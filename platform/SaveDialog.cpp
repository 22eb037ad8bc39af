#include "platform/SaveDialog.h"

#include <QFileDialog>

namespace pellucor {

QString
QtSaveDialog::askSavePath(QWidget* parent, const QString& caption, const QString& proposedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposedPath, filter);
}

} // namespace pellucor
