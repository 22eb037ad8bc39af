// Pictures kept as pixels: what is written reads back as the same pixels, and
// bytes that are not exactly that form give no picture rather than one read
// past their end.

#include "platform/BakedImage.h"

#include <QTest>
#include <QtEndian>

using namespace pellucor;

namespace {

QImage sample(QImage::Format format)
{
    QImage image(7, 5, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 30, y * 50, 90, format == QImage::Format_RGB32 ? 255 : 40 + x * 20));
    return image;
}

// The bytes with the 32-bit number at `at` replaced.
QByteArray withNumber(QByteArray bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
    return bytes;
}

} // namespace

class TestBakedImage : public QObject
{
    Q_OBJECT
private slots:
    void picturesReadBackAsTheirPixels_data();
    void picturesReadBackAsTheirPixels();
    void otherBytesGiveNoPicture_data();
    void otherBytesGiveNoPicture();
    void missingResourceGivesNoPicture();
};

void TestBakedImage::picturesReadBackAsTheirPixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("kept");
    QTest::newRow("opaque") << sample(QImage::Format_RGB32) << int(QImage::Format_RGB32);
    QTest::newRow("translucent") << sample(QImage::Format_ARGB32) << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("24-bit") << sample(QImage::Format_RGB888) << int(QImage::Format_RGB32);
}

void TestBakedImage::picturesReadBackAsTheirPixels()
{
    QFETCH(QImage, image);
    QFETCH(int, kept);
    const QByteArray bytes = bakedImageBytes(image);
    QCOMPARE(bytes.size(), 16 + image.width() * image.height() * 4);
    const QImage read = bakedImageOver(bytes);
    QCOMPARE(read.format(), QImage::Format(kept));
    QCOMPARE(read, image.convertToFormat(QImage::Format(kept)));
    // Drawn from the bytes themselves, not from a copy of them.
    QCOMPARE(static_cast<const void*>(read.constBits()), static_cast<const void*>(bytes.constData() + 16));
}

void TestBakedImage::otherBytesGiveNoPicture_data()
{
    const QByteArray good = bakedImageBytes(sample(QImage::Format_RGB32));
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("header only") << good.left(16);
    QTest::newRow("one byte short") << good.chopped(1);
    QTest::newRow("one byte over") << good + '\0';
    QTest::newRow("other magic") << QByteArray(good).replace(0, 4, "PXL2");
    QTest::newRow("no width") << withNumber(good, 4, 0);
    QTest::newRow("wider than the pixels") << withNumber(good, 4, 8);
    QTest::newRow("width past any screen") << withNumber(good, 4, 0x40000001);
    QTest::newRow("height that wraps the size") << withNumber(withNumber(good, 4, 0x10000), 8, 0x10000);
    QTest::newRow("indexed format") << withNumber(good, 12, quint32(QImage::Format_Indexed8));
    QTest::newRow("unknown format") << withNumber(good, 12, 0xffffffff);
}

void TestBakedImage::otherBytesGiveNoPicture()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bakedImageOver(bytes).isNull());
}

void TestBakedImage::missingResourceGivesNoPicture()
{
    QVERIFY(bakedImage(QStringLiteral(":/no/such/picture.px")).isNull());
}

QTEST_GUILESS_MAIN(TestBakedImage)
#include "tst_bakedimage.moc"
