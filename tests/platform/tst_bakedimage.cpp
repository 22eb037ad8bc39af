// Pictures kept as pixels, as they are or packed: what is written reads back as
// the same pixels, and bytes that are not exactly one of the two forms give no
// picture rather than one read or written past an end.

#include "platform/BakedImage.h"

#include <QTest>
#include <QtEndian>

using namespace pellucor;

namespace {

QImage sample(QImage::Format format)
{
    // A 7x5 picture whose colour depends on both column and row, so swapped axes or a wrong stride
    // change some pixel. Alpha runs from 40 to 160 across the columns, except in RGB32, which
    // stays opaque.
    QImage image(7, 5, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 30, y * 50, 90, format == QImage::Format_RGB32 ? 255 : 40 + x * 20));
    return image;
}

// The bytes with the 32-bit number at `at` replaced.
QByteArray withNumber(QByteArray bytes, qsizetype at, quint32 value)
{
    // Writes value in little-endian order over the four bytes at at; bytes is a copy taken by
    // value, so the caller's array is left as it was.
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
    void plainAreasPackSmall();
    void otherBytesGiveNoPicture_data();
    void otherBytesGiveNoPicture();
    void missingResourceGivesNoPicture();
};

void TestBakedImage::picturesReadBackAsTheirPixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<BakedForm>("form");
    // kept is the format expected back: RGB32 and 24-bit RGB888 both come back as RGB32, and
    // ARGB32 comes back premultiplied.
    QTest::addColumn<int>("kept");
    for (const auto& [form, name] :
         {std::pair{BakedForm::Pixels, "as they are"}, std::pair{BakedForm::Packed, "packed"}}) {
        QTest::addRow("opaque, %s", name) << sample(QImage::Format_RGB32) << form << int(QImage::Format_RGB32);
        QTest::addRow("translucent, %s", name)
            << sample(QImage::Format_ARGB32) << form << int(QImage::Format_ARGB32_Premultiplied);
        QTest::addRow("24-bit, %s", name) << sample(QImage::Format_RGB888) << form << int(QImage::Format_RGB32);
    }
}

void TestBakedImage::picturesReadBackAsTheirPixels()
{
    QFETCH(QImage, image);
    QFETCH(BakedForm, form);
    QFETCH(int, kept);
    const QByteArray bytes = bakedImageBytes(image, form);
    QCOMPARE(bytes.size() % 4, 0); // what follows it in a resource stays aligned
    const QImage read = bakedImageOver(bytes);
    QCOMPARE(read.format(), QImage::Format(kept));
    // The source is converted to the kept format first, so conversion rounding is not counted as a
    // difference.
    QCOMPARE(read, image.convertToFormat(QImage::Format(kept)));
    // Pixels as they are are drawn from the bytes themselves, not from a copy.
    const bool over = read.constBits() == reinterpret_cast<const uchar*>(bytes.constData()) + 16;
    QCOMPARE(over, form == BakedForm::Pixels);
    // Unpacked size is the header plus 4 bytes per pixel: 16 + 7 * 5 * 4 = 156.
    if (form == BakedForm::Pixels)
        QCOMPARE(bytes.size(), 16 + image.width() * image.height() * 4);
}

// What packing is for: a drawing's plain areas take next to nothing.
void TestBakedImage::plainAreasPackSmall()
{
    // A 400x300 picture, transparent except for a 100-row opaque band; the packed bytes must be
    // under a twentieth of the 480,000 raw bytes, that is, below 24,000.
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(200, 30, x % 256, 255));
    const QByteArray bytes = bakedImageBytes(image, BakedForm::Packed);
    QVERIFY2(bytes.size() < image.sizeInBytes() / 20, QByteArray::number(bytes.size()));
    QCOMPARE(bakedImageOver(bytes), image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestBakedImage::otherBytesGiveNoPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [form, name] :
         {std::pair{BakedForm::Pixels, "as they are"}, std::pair{BakedForm::Packed, "packed"}}) {
        const QByteArray good = bakedImageBytes(sample(QImage::Format_RGB32), form);
        QTest::addRow("header only, %s", name) << good.left(16);
        // Cut inside the pixels, or inside the block, not in the padding after it.
        const qsizetype end
            = form == BakedForm::Pixels ? good.size() : 20 + qFromLittleEndian<quint32>(good.constData() + 16);
        QTest::addRow("one byte short, %s", name) << good.left(end - 1);
        QTest::addRow("four bytes over, %s", name) << good + QByteArray(4, '\0');
        QTest::addRow("other magic, %s", name) << QByteArray(good).replace(0, 4, "PXL2");
        // Rows change one header field each: width at 4, height at 8, format at 12. The real width
        // is 7, so both 6 and 8 disagree with the pixel bytes present.
        QTest::addRow("no width, %s", name) << withNumber(good, 4, 0);
        QTest::addRow("wider than the pixels, %s", name) << withNumber(good, 4, 8);
        QTest::addRow("narrower than the pixels, %s", name) << withNumber(good, 4, 6);
        QTest::addRow("width past any screen, %s", name) << withNumber(good, 4, 0x40000001);
        // 65536 by 65536 multiplies to 2^32, which is 0 in 32 bits, so a size computed in 32 bits
        // would wrap.
        QTest::addRow("height that wraps the size, %s", name) << withNumber(withNumber(good, 4, 0x10000), 8, 0x10000);
        QTest::addRow("indexed format, %s", name) << withNumber(good, 12, quint32(QImage::Format_Indexed8));
        QTest::addRow("unknown format, %s", name) << withNumber(good, 12, 0xffffffff);
    }
    const QByteArray packed = bakedImageBytes(sample(QImage::Format_RGB32), BakedForm::Packed);
    const quint32 block = qFromLittleEndian<quint32>(packed.constData() + 16);
    QTest::newRow("nothing") << QByteArray();
    // The 20 bytes of header and block length are kept; every byte of the block is replaced by
    // 0xff.
    QTest::newRow("block garbled") << packed.left(20) + QByteArray(packed.size() - 20, '\xff');
    // Length fields that run past the bytes, end one byte short of the block, exceed 2^31, or are
    // zero.
    QTest::newRow("block longer than the bytes") << withNumber(packed, 16, block + 4);
    QTest::newRow("block a byte short") << withNumber(packed, 16, block - 1);
    QTest::newRow("block past 2 GB") << withNumber(packed, 16, 0x80000000);
    QTest::newRow("no block") << withNumber(packed, 16, 0);
}

void TestBakedImage::otherBytesGiveNoPicture()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bakedImageOver(bytes).isNull());
}

void TestBakedImage::missingResourceGivesNoPicture()
{
    // A resource path that was never compiled in must give a null image.
    QVERIFY(bakedImage(QStringLiteral(":/no/such/picture.px")).isNull());
}

QTEST_GUILESS_MAIN(TestBakedImage)
#include "tst_bakedimage.moc"
