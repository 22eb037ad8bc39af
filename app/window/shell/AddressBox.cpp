#include "shell/AddressBox.h"

#include "words/Words.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace pellucor {

namespace {

// A drag's first link; else its text, as a paste of it would give. (Qt offers
// a drag's links as its text too, one a line.)
QString droppedText(const QMimeData& dropped)
{
    const QList<QUrl> urls = dropped.urls();
    if (!urls.isEmpty())
        return urls.constFirst().toString();
    return dropped.text();
}

} // namespace

AddressBox::AddressBox(QLineEdit& box, QObject* parent)
    : QObject(parent)
    , m_box(box)
{
    m_box.installEventFilter(this);
}

bool AddressBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_box) {
        if (event->type() == QEvent::MouseMove) {
            pointerOverBox();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            doubleClicked();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AddressBox::pointerOverWindow()
{
    if (m_box.text().isEmpty())
        m_box.setText(words::AddressBoxPlaceholder);
}

// A disabled box still passes pointer events on; while it is locked it must
// neither lose its placeholder nor take a pasted address.
void AddressBox::pointerOverBox()
{
    if (m_box.isEnabled() && m_box.text() == words::AddressBoxPlaceholder)
        m_box.setText(QString());
}

void AddressBox::doubleClicked()
{
    if (m_box.isEnabled())
        m_box.setText(QGuiApplication::clipboard()->text());
}

bool AddressBox::takesDrop(const QMimeData& dropped) const
{
    return m_box.isEnabled() && !droppedText(dropped).isEmpty();
}

void AddressBox::drop(const QMimeData& dropped)
{
    if (takesDrop(dropped))
        m_box.setText(droppedText(dropped));
}

} // namespace pellucor
