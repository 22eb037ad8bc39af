#pragma once

#include <QMessageBox>
#include <QString>

namespace pellucor {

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
