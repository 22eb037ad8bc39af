#pragma once

#include <QMessageBox>
#include <QString>

namespace pellucor {

// Makes `box` at least as wide as its title needs in a title bar, beside the
// window's icon and buttons: a short message would make it so narrow that a
// window manager cuts the title.
void fitToTitle(QMessageBox& box);

// Modal message boxes. The window asks through this so tests can answer.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent,
                                             const QString& text,
                                             const QString& title,
                                             QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons)
        = 0;
};

class QtMessageBoxes : public MessageBoxes
{
public:
    QMessageBox::StandardButton show(QWidget* parent,
                                     const QString& text,
                                     const QString& title,
                                     QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) override;
};

} // namespace pellucor
