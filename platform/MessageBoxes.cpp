#include "MessageBoxes.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QMessageBox::StandardButton QtMessageBoxes::show(QWidget* parent,
                                                 const QString& text,
                                                 const QString& title,
                                                 QMessageBox::Icon icon,
                                                 QMessageBox::StandardButtons buttons)
{
    // Texts break lines with CR alone or CR LF; a label only breaks on LF.
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QMessageBox box(icon, title, shown, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = box.exec();
    // A box ended without one of its buttons answers with none, not with the
    // dialog's result code. Closing it presses Qt's escape button: Cancel, else
    // No, else a lone OK.
    return buttons.testFlag(static_cast<QMessageBox::StandardButton>(answer))
        ? static_cast<QMessageBox::StandardButton>(answer)
        : QMessageBox::NoButton;
}

} // namespace pellucor
