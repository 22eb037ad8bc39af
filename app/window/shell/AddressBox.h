#pragma once

#include <QObject>

class QLineEdit;
class QMimeData;

namespace pellucor {

// The address box's conveniences: its placeholder text, which comes back when
// the pointer is over the window's own surface and the box is empty and goes
// when the pointer is over the box; pasting by double-click; and links dropped
// on the window. While the box is locked it keeps its placeholder and takes
// nothing.
class AddressBox : public QObject
{
    Q_OBJECT
public:
    // Watches `box` for the pointer and double-clicks.
    explicit AddressBox(QLineEdit& box, QObject* parent = nullptr);

    // A link dragged over the window, from a browser or a chat, may be dropped
    // while the box takes input; dropped, it replaces the box's text, as a
    // paste does. Nothing else starts.
    bool takesDrop(const QMimeData& dropped) const;
    void drop(const QMimeData& dropped);
    void pointerOverWindow(); // over the window's own surface, not a control

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOverBox();
    void doubleClicked();

    QLineEdit& m_box;
};

} // namespace pellucor
