#include "AlphaImage.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AlphaImage::AlphaImage(QWidget* parent)
    : QWidget(parent)
{
    // The picture's transparent parts must show the window's background, so
    // Qt must not clear the rectangle first; tracking reports hovering without
    // a button held.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void AlphaImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_scaled = QImage();
    update();
}

bool AlphaImage::loadFile(const QString& path, QString* error)
{
    QImageReader reader(path);
    // Files are named by the site or the user and may lack or misstate their
    // extension; the bytes decide.
    reader.setDecideFormatFromContent(true);
    const QImage loaded = reader.read();
    if (loaded.isNull()) {
        if (error)
            *error = u"cannot read a picture from "_s + path + u": "_s + reader.errorString();
        return false;
    }

    setPicture(loaded);
    if (error)
        error->clear();
    return true;
}

void AlphaImage::setOpacity(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_opacity)
        return;
    m_opacity = percent;
    update();
}

void AlphaImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull() || m_opacity == 0)
        return;
    // Scaling a large picture smoothly on every paint is what makes hovering
    // slow; do it once per size.
    const QSize target = size() * devicePixelRatioF();
    if (m_scaled.size() != target) {
        m_scaled = m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setOpacity(m_opacity / 100.0);
    painter.drawImage(QPoint(0, 0), m_scaled);
}

void AlphaImage::mouseMoveEvent(QMouseEvent*)
{
    emit pointerOver();
}

void AlphaImage::enterEvent(QEnterEvent*)
{
    emit pointerOver();
}

void AlphaImage::leaveEvent(QEvent*)
{
    emit pointerLeave();
}

void AlphaImage::mousePressEvent(QMouseEvent* event)
{
    // Taking the press keeps the matching release here rather than letting a
    // parent claim the click.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void AlphaImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the picture is how a user backs out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace pellucor
