/*
 * Checks the AlphaImage widget and the handCursor helper with data-driven slots. Each slot builds
 * a widget and gives it one of: a picture, a size, an opacity, pointer events or a file on disk.
 * It then compares the outcome with the row's expectation. Drawing is checked by rendering onto a
 * surface already filled with a background and reading pixels back within a small per-channel
 * tolerance. Pointer handling is checked by spying on the pointerOver, pointerLeave and clicked
 * signals. Loading writes each row's bytes into a temporary folder, then expects either the stated
 * picture size or an error that names the path and leaves the earlier picture in place.
 */
#include "platform/AlphaImage.h"
#include "platform/HandCursor.h"

#include <QBuffer>
#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

// Selects which event reportsThePointer sends to the widget; each value maps to one case of the
// switch there.
enum class Gesture { Move, Enter, Leave, LeftClick, RightClick, ReleaseOutside };

} // namespace pellucor

// QTest stores data columns as QVariant, so Gesture must be a registered metatype before
// addColumn<Gesture> can use it.
Q_DECLARE_METATYPE(pellucor::Gesture)

namespace pellucor {
namespace {

// A solid picture in non-premultiplied ARGB32, so the colour's channels, alpha included, are
// stored as given; used as widget content and as encoder input.
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// What the widget leaves on a surface that already holds the background.
QImage rendered(AlphaImage& widget, QColor background)
{
    // The premultiplied surface lets render blend the widget over the background; converting back
    // to ARGB32 makes pixel() return unpremultiplied channels comparable with QColor::rgba(). For
    // example, half-opaque white over transparent reads back near 255,255,255,128.
    QImage surface(widget.size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(background);
    widget.render(&surface);
    return surface.convertToFormat(QImage::Format_ARGB32);
}

// True only when all four channels, alpha included, differ by no more than tolerance; 50% blends
// can round to 127 or 128, so an exact comparison would fail on rounding alone.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance
        && std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

// Formats a pixel as r,g,b,a for failure messages.
QByteArray describe(QRgb pixel)
{
    return QByteArray::number(qRed(pixel)) + ',' + QByteArray::number(qGreen(pixel)) + ','
        + QByteArray::number(qBlue(pixel)) + ',' + QByteArray::number(qAlpha(pixel));
}

// Encodes a solid green picture as PNG in memory, so rows can write either a real file or a
// deliberately cut or padded copy of one.
QByteArray pngBytes(QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filled(size, Qt::green).save(&buffer, "PNG");
    return bytes;
}

// JPEG counterpart of pngBytes; the encoding is lossy, so tests compare only the decoded size,
// never the pixels.
QByteArray jpegBytes(QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filled(size, Qt::green).save(&buffer, "JPG");
    return bytes;
}

} // namespace

class TestAlphaImage : public QObject
{
    Q_OBJECT

private slots:
    void drawsAtOpacity_data();
    void drawsAtOpacity();
    void fillsItsRectangle_data();
    void fillsItsRectangle();
    void reportsThePointer_data();
    void reportsThePointer();
    void loadsFiles_data();
    void loadsFiles();
    void handCursorShowsItsPicture();
};

// Expected colour is white at the given percentage over the background: 50 over black gives
// 128,128,128 (half of 255, rounded); over blue, red and green rise to 128 while blue stays 255.
// Rows outside 0 to 100 expect the result of the nearest end.
void TestAlphaImage::drawsAtOpacity_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("half over black") << 50 << QColor(Qt::black) << QColor(128, 128, 128);
    QTest::newRow("half over nothing") << 50 << QColor(Qt::transparent) << QColor(255, 255, 255, 128);
    QTest::newRow("half over blue") << 50 << QColor(Qt::blue) << QColor(128, 128, 255);
    QTest::newRow("full") << 100 << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("none") << 0 << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("above range is full") << 180 << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("below range is none") << -5 << QColor(Qt::blue) << QColor(Qt::blue);
}

void TestAlphaImage::drawsAtOpacity()
{
    QFETCH(int, opacity);
    QFETCH(QColor, background);
    QFETCH(QColor, expected);

    AlphaImage widget;
    // A 4x4 white picture on a 20x10 widget: scaling a uniform picture changes nothing, so every
    // pixel should show the same blend.
    widget.setPicture(filled(QSize(4, 4), Qt::white));
    widget.resize(20, 10);
    widget.setOpacity(opacity);
    // The getter must return the clamped value: 180 reads back as 100 and -5 as 0.
    QCOMPARE(widget.opacity(), std::clamp(opacity, 0, 100));

    const QImage surface = rendered(widget, background);
    // Every pixel is checked, so a picture that is drawn only in part, or is offset, fails at its
    // first uncovered pixel.
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const QRgb pixel = surface.pixel(x, y);
            QVERIFY2(near(pixel, expected.rgba(), 2),
                     "pixel " + QByteArray::number(x) + ',' + QByteArray::number(y) + " is " + describe(pixel));
        }
    }
}

void TestAlphaImage::fillsItsRectangle_data()
{
    // Sizes larger than, of another shape than, and smaller than the 8x8 picture, so the picture
    // must be scaled to the widget rather than drawn at its own size.
    QTest::addColumn<QSize>("size");

    QTest::newRow("enlarged") << QSize(40, 20);
    QTest::newRow("tall and narrow") << QSize(9, 31);
    QTest::newRow("shrunk") << QSize(2, 3);
}

void TestAlphaImage::fillsItsRectangle()
{
    QFETCH(QSize, size);

    // One colour per quadrant: each corner of the widget must show its own.
    QImage picture(8, 8, QImage::Format_ARGB32);
    // corners[row][column] holds red top-left, green top-right, blue bottom-left and yellow
    // bottom-right; y / 4 and x / 4 pick the quadrant, so pixel (5,2) falls in row 0, column 1 and
    // is green.
    const QRgb corners[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(255, 255, 0)}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, corners[y / 4][x / 4]);
    }
    AlphaImage widget;
    widget.setPicture(picture);
    widget.resize(size);

    // Only the four extreme pixels are compared: a picture not stretched to the full widget would
    // leave the right or bottom edge transparent. For the 2x3 row, right is 1 and bottom is 2.
    const QImage surface = rendered(widget, Qt::transparent);
    const int right = size.width() - 1;
    const int bottom = size.height() - 1;
    QVERIFY2(near(surface.pixel(0, 0), corners[0][0], 3), describe(surface.pixel(0, 0)));
    QVERIFY2(near(surface.pixel(right, 0), corners[0][1], 3), describe(surface.pixel(right, 0)));
    QVERIFY2(near(surface.pixel(0, bottom), corners[1][0], 3), describe(surface.pixel(0, bottom)));
    QVERIFY2(near(surface.pixel(right, bottom), corners[1][1], 3), describe(surface.pixel(right, bottom)));
}

void TestAlphaImage::reportsThePointer_data()
{
    QTest::addColumn<Gesture>("gesture");
    // Each row gives where the cursor is when the event arrives and whether each of the three
    // signals must fire at least once.
    QTest::addColumn<bool>("pointerOn"); // where the pointer is when the event comes
    QTest::addColumn<bool>("over");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("clicked");

    QTest::newRow("move without a button") << Gesture::Move << true << true << false << false;
    // A buttonless move whose cursor is off the widget reports a leave, not an over.
    QTest::newRow("move that ends off it") << Gesture::Move << false << false << true << false;
    QTest::newRow("enter") << Gesture::Enter << true << true << false << false;
    // An enter alone is not enough: with the cursor already elsewhere, no signal is expected.
    QTest::newRow("enter with the pointer gone again") << Gesture::Enter << false << false << false << false;
    QTest::newRow("leave") << Gesture::Leave << false << false << true << false;
    // A box opening over it sends a leave while the pointer stays.
    QTest::newRow("leave with the pointer still on it") << Gesture::Leave << true << false << false << false;
    // A left click fires clicked only; over is not expected, even though the cursor is on the
    // widget.
    QTest::newRow("left click") << Gesture::LeftClick << true << false << false << true;
    QTest::newRow("right click") << Gesture::RightClick << true << false << false << false;
    // Pressing at 10,12 and releasing at 60,12, past the 50-pixel width, must not count as a
    // click.
    QTest::newRow("left released outside") << Gesture::ReleaseOutside << true << false << false << false;
}

void TestAlphaImage::reportsThePointer()
{
    QFETCH(Gesture, gesture);
    QFETCH(bool, pointerOn);
    QFETCH(bool, over);
    QFETCH(bool, leave);
    QFETCH(bool, clicked);

    // Events go straight to the widget: a window system would add enters and
    // leaves of its own. The widget is never shown, so the pointer set here
    // only says where it is.
    AlphaImage widget;
    widget.resize(50, 40);
    QSignalSpy overSpy(&widget, &AlphaImage::pointerOver);
    QSignalSpy leaveSpy(&widget, &AlphaImage::pointerLeave);
    QSignalSpy clickedSpy(&widget, &AlphaImage::clicked);
    const QPoint inside(10, 12);
    // 60,12 lies beyond the right edge of the 50x40 widget, so it is the off-widget position;
    // 10,12 is inside.
    const QPointF at(pointerOn ? inside : QPoint(60, 12));
    const QPointF global = widget.mapToGlobal(at);
    // The check below expects isPointerOver to agree with where the cursor now is, before any
    // event reaches the widget.
    QCursor::setPos(global.toPoint());
    QCOMPARE(widget.isPointerOver(), pointerOn);

    switch (gesture) {
    case Gesture::Move: {
        // QApplication drops buttonless moves for widgets that do not track
        // the mouse, so this goes through it like a real move.
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        break;
    }
    case Gesture::Enter: {
        // Local and window positions are the same, since the parentless widget is its own window.
        QEnterEvent enter(at, at, global);
        QApplication::sendEvent(&widget, &enter);
        break;
    }
    case Gesture::Leave: {
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(&widget, &leaveEvent);
        break;
    }
    case Gesture::LeftClick:
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, inside);
        break;
    case Gesture::RightClick:
        QTest::mouseClick(&widget, Qt::RightButton, Qt::NoModifier, inside);
        break;
    case Gesture::ReleaseOutside:
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
        break;
    }

    // Only whether each signal fired is compared, not how many times.
    QCOMPARE(!overSpy.isEmpty(), over);
    QCOMPARE(!leaveSpy.isEmpty(), leave);
    QCOMPARE(!clickedSpy.isEmpty(), clicked);
}

void TestAlphaImage::loadsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // a null array writes no file at all
    QTest::addColumn<QSize>("loadedSize"); // invalid when the load must fail

    // Names with and without extensions, including a PNG named .jpg that must still load, show the
    // result depends on the bytes and not on the name.
    QTest::newRow("png without extension") << u"still"_s << pngBytes(QSize(5, 7)) << QSize(5, 7);
    QTest::newRow("png named as jpeg") << u"still.jpg"_s << pngBytes(QSize(6, 2)) << QSize(6, 2);
    QTest::newRow("missing file") << u"absent.png"_s << QByteArray() << QSize();
    QTest::newRow("text file") << u"notes.png"_s << "not a picture at all\n"_ba << QSize();
    QTest::newRow("empty file") << u"empty"_s << ""_ba << QSize();
    // Only the first 30 bytes of the PNG are kept; the next row drops just the last 12 bytes, so
    // even a file whose pixel data is complete must fail without its end chunk.
    QTest::newRow("truncated png") << u"cut.png"_s << pngBytes(QSize(5, 7)).left(30) << QSize();
    QTest::newRow("png without its end chunk") << u"open.png"_s << pngBytes(QSize(5, 7)).chopped(12) << QSize();
    QTest::newRow("jpeg") << u"photo"_s << jpegBytes(QSize(64, 48)) << QSize(64, 48);
    // Decoders show a cut JPEG with no more than a warning; it is not whole.
    QTest::newRow("jpeg without its end marker") << u"open.jpg"_s << jpegBytes(QSize(64, 48)).chopped(2) << QSize();
    const QByteArray jpeg = jpegBytes(QSize(200, 200));
    // scan is the first position of that two-byte marker; the row keeps everything before it plus
    // half of what follows, so the headers are whole while the data after the marker is cut short.
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    QTest::newRow("jpeg cut in its image data")
        << u"cut.jpg"_s << jpeg.left(scan + (jpeg.size() - scan) / 2) << QSize();
    // Whole pictures with something after their end, which every viewer shows.
    QTest::newRow("jpeg followed by zero bytes") << u"padded.jpg"_s << jpeg + QByteArray(4, '\0') << QSize(200, 200);
    QTest::newRow("jpeg followed by text") << u"tagged.jpg"_s << jpeg + "\r\nsaved by an editor" << QSize(200, 200);
    QTest::newRow("png followed by zero bytes")
        << u"padded.png"_s << pngBytes(QSize(5, 7)) + QByteArray(4, '\0') << QSize(5, 7);
    // The end marker of a thumbnail inside the file is not the picture's end.
    const QByteArray thumbnail = jpegBytes(QSize(8, 8));
    // A whole 8x8 JPEG is inserted right after the first two bytes of the 200x200 one, behind a
    // two-byte marker and a big-endian length that counts itself plus the thumbnail. For example,
    // a 300-byte thumbnail gives 302, written as bytes 1 and 46.
    QByteArray withThumbnail = jpeg;
    const qsizetype segment = thumbnail.size() + 2;
    withThumbnail.insert(
        2, "\xff\xe1" + QByteArray(1, char(segment >> 8)) + QByteArray(1, char(segment & 0xff)) + thumbnail);
    // lastIndexOf skips the thumbnail's copy of the marker, which lies earlier, so the thumbnail
    // stays whole while the main picture's data is cut.
    const qsizetype mainScan = withThumbnail.lastIndexOf("\xff\xda");
    QTest::newRow("jpeg with a thumbnail, cut in its image data")
        << u"thumb.jpg"_s << withThumbnail.left(mainScan + (withThumbnail.size() - mainScan) / 2) << QSize();
}

void TestAlphaImage::loadsFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QSize, loadedSize);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    // A null array means a missing file and nothing is written; the empty row's ""_ba is not null,
    // so it creates a zero-byte file.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    AlphaImage widget;
    // A red 3x3 picture set before loading, so a failed load can be seen to leave it untouched.
    const QImage previous = filled(QSize(3, 3), Qt::red);
    widget.setPicture(previous);
    const Result<> loaded = widget.loadFile(path);

    // Success must match whether the row gives a valid size; on failure, the message must be
    // non-empty and contain the full temporary path.
    QCOMPARE(loaded.has_value(), loadedSize.isValid());
    if (loaded) {
        QCOMPARE(widget.picture().size(), loadedSize);
    } else {
        QVERIFY(!loaded.error().isEmpty());
        QVERIFY2(loaded.error().contains(path), qPrintable(loaded.error()));
        QCOMPARE(widget.picture(), previous);
    }
}

void TestAlphaImage::handCursorShowsItsPicture()
{
    QPixmap hand(32, 32);
    hand.fill(Qt::black);
    // With a picture, handCursor gives a bitmap cursor of that picture's size and the given hot
    // spot.
    const QCursor cursor = handCursor(hand, QPoint(5, 0));
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    // Without a picture, the system's own pointing hand.
    QCOMPARE(handCursor(QPixmap(), QPoint(5, 0)).shape(), Qt::PointingHandCursor);
}

} // namespace pellucor

QTEST_MAIN(pellucor::TestAlphaImage)
#include "tst_alphaimage.moc"
