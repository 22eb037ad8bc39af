#include "platform/MessageBoxes.h"

#include <QGridLayout>
#include <QSpacerItem>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// A title bar's icon and its three buttons, with the gaps between them.
constexpr int TitleBarControls = 128;

} // namespace

void fitToTitle(QMessageBox& box)
{
    // Title bars commonly draw the title in a bold face of about the window's size.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarControls;
    // The box sizes itself to its layout whenever it is shown, so the width
    // goes into the layout, as a row of its own.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(),
                  0,
                  1,
                  grid->columnCount());
}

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
    fitToTitle(box);
    const int answer = box.exec();
    // A box ended without one of its buttons answers with none, not with the
    // dialog's result code. Closing it presses Qt's escape button: Cancel, else
    // No, else a lone OK.
    return buttons.testFlag(static_cast<QMessageBox::StandardButton>(answer))
        ? static_cast<QMessageBox::StandardButton>(answer)
        : QMessageBox::NoButton;
}

} // namespace pellucor
