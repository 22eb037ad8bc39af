#pragma once

#include "result/Result.h"

#include <QImage>
#include <QWidget>

namespace pellucor {

// Draws a picture with its alpha channel, scaled to the widget's rectangle, at
// an opacity, over whatever lies behind it. Reports the pointer moving over it,
// leaving it and clicks on it. Over or not is decided by where the pointer is,
// not by the platform's enter and leave events, which do not always pair up: a
// widget shown under a resting pointer gets neither, and a box opening over it
// sends a leave while the pointer stays.
class AlphaImage : public QWidget
{
    Q_OBJECT
public:
    explicit AlphaImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }

    // Loads a picture file; on failure keeps the current picture and says why.
    Result<> loadFile(const QString& path);

    // Decodes a picture file's bytes exactly as loadFile does, so that a check
    // made before a file is written agrees with what the control will show: the
    // format by content, the whole picture within Qt's allocation limit, and
    // only a complete file (a JPEG ends with its end marker, a PNG with its end
    // chunk). Why not, when it will not be shown.
    static Result<QImage> decode(const QByteArray& bytes);

    // Whether the pointer is within the widget's rectangle now.
    bool isPointerOver() const;

    // 0 to 100; 100 draws the picture as it is.
    void setOpacity(int percent);
    int opacity() const { return m_opacity; }

signals:
    void pointerOver();
    void pointerLeave();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    QImage m_scaled; // m_picture at the widget's size, made when painted
    int m_opacity = 100;
};

} // namespace pellucor
