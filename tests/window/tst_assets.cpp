// The window's pictures: every asset decodes at its own size, the copies made at
// the sizes the window draws them are those sizes and those pixels, and the
// hand cursor agrees with the cursor file it stands in for.

#include "pictures/ReadPicture.h"
#include "platform/AlphaImage.h"
#include "platform/BakedImage.h"
#include "shell/BakedPictures.h"
#include "shell/Form1Ui.h"
#include "support/WindowFixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QResource>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace pellucor;

static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

class TestAssets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initAssets(); }
    void bundledAssetsDecode_data();
    void bundledAssetsDecode();
    void fittedCopiesMatchTheirControls_data();
    void fittedCopiesMatchTheirControls();
    void handCursorMatchesTheCursorFile();
    void bakedPicturesAreTheDecodedOnes();
    void picturesAreReadWhereTheProgramHoldsThem_data();
    void picturesAreReadWhereTheProgramHoldsThem();
};

void TestAssets::bundledAssetsDecode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QSize>>("frames");
    QTest::addColumn<bool>("alpha");

    const QList<QSize> iconFrames{
        {48, 48}, {48, 48}, {48, 48}, {32, 32}, {32, 32}, {32, 32}, {16, 16}, {16, 16}, {16, 16}};
    const QHash<QString, std::pair<QList<QSize>, bool>> expected{
        {u"background.jpg"_s, {{{800, 800}}, false}},
        {u"pellucor.ico"_s, {iconFrames, true}},
        {u"icon-16.png"_s, {{{16, 16}}, true}},
        {u"icon-32.png"_s, {{{32, 32}}, true}},
        {u"icon-48.png"_s, {{{48, 48}}, true}},
        {u"icon-64.png"_s, {{{64, 64}}, true}},
        {u"icon-128.png"_s, {{{128, 128}}, true}},
        {u"icon-256.png"_s, {{{256, 256}}, true}},
        {u"header-band.png"_s, {{{1417, 120}}, true}},
        {u"button-panel.png"_s, {{{1417, 816}}, true}},
        {u"site-logo.png"_s, {{{240, 92}}, true}},
        {u"play-normal.png"_s, {{{385, 405}}, true}},
        {u"play-hover.png"_s, {{{385, 405}}, true}},
        {u"emblem.png"_s, {{{380, 400}}, true}},
        {u"hand.png"_s, {{{32, 32}}, true}},
        {u"background@2x.jpg"_s, {{{1600, 1600}}, false}},
        {u"header-band@2x.png"_s, {{{2834, 240}}, true}},
        {u"button-panel@2x.png"_s, {{{2834, 1632}}, true}},
        {u"site-logo@2x.png"_s, {{{480, 184}}, true}},
        {u"play-normal@2x.png"_s, {{{770, 810}}, true}},
        {u"play-hover@2x.png"_s, {{{770, 810}}, true}},
        {u"emblem@2x.png"_s, {{{760, 800}}, true}},
        {u"hand@2x.png"_s, {{{64, 64}}, true}},
        {u"header-band.756x64.png"_s, {{{756, 64}}, true}},
        {u"header-band.649x55.png"_s, {{{649, 55}}, true}},
        {u"header-band.1512x128.png"_s, {{{1512, 128}}, true}},
        {u"header-band.1298x110.png"_s, {{{1298, 110}}, true}},
        {u"button-panel.238x137.png"_s, {{{238, 137}}, true}},
        {u"button-panel.476x274.png"_s, {{{476, 274}}, true}},
        {u"play-normal.377x397.png"_s, {{{377, 397}}, true}},
        {u"play-normal.754x794.png"_s, {{{754, 794}}, true}},
        {u"play-hover.377x397.png"_s, {{{377, 397}}, true}},
        {u"play-hover.754x794.png"_s, {{{754, 794}}, true}},
    };
    // Rows come from both sides, so an asset missing from the resource file
    // fails to load and one nobody expects has no frames to match.
    QStringList names = QDir(u":/assets"_s).entryList(QDir::Files);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!names.contains(it.key()))
            names.append(it.key());
    }
    names.sort();
    for (const QString& name : std::as_const(names)) {
        const auto [frames, alpha] = expected.value(name);
        QTest::newRow(qPrintable(name)) << u":/assets/"_s + name << frames << alpha;
    }
}

void TestAssets::bundledAssetsDecode()
{
    QFETCH(QString, path);
    QFETCH(QList<QSize>, frames);
    QFETCH(bool, alpha);

    QImageReader reader(path);
    QList<QSize> decoded;
    bool firstHasAlpha = false;
    do {
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        if (decoded.isEmpty())
            firstHasAlpha = frame.hasAlphaChannel();
        decoded.append(frame.size());
    } while (reader.jumpToNextImage());
    QCOMPARE(decoded, frames);
    QCOMPARE(firstHasAlpha, alpha);

    // The window loads its pictures through the widget, so it must agree.
    AlphaImage widget;
    const Result<> loaded = widget.loadFile(path);
    QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.error()));
    QCOMPARE(widget.picture().size(), frames.first());
}

void TestAssets::fittedCopiesMatchTheirControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("asset");
    QTest::addColumn<int>("scale");

    const std::pair<const char*, QString> shown[]{
        {"aicAlphaImage1", u"play-normal"_s},
        {"aicAlphaImage2", u"play-hover"_s},
        {"aicAlphaImage4", u"button-panel"_s},
        {"aicAlphaImage6", u"header-band"_s},
        {"aicAlphaImage7", u"header-band"_s},
    };
    for (const auto& [control, asset] : shown) {
        for (int scale : {1, 2})
            QTest::addRow("%s at %dx", control, scale) << QString::fromLatin1(control) << asset << scale;
    }
}

void TestAssets::fittedCopiesMatchTheirControls()
{
    QFETCH(QString, control);
    QFETCH(QString, asset);
    QFETCH(int, scale);

    // The sizes come from the window: moving or resizing a control without
    // making the assets again leaves it decoding the large picture at start.
    WindowFixture f(u"127.0.0.1:1"_s);
    const QSize pixels = f.alphaImage(control)->size() * scale;
    const QString fitted = u":/assets/%1.%2x%3.png"_s.arg(asset).arg(pixels.width()).arg(pixels.height());
    QVERIFY2(QFile::exists(fitted), qPrintable(fitted));

    // And they hold what the window would have drawn from the stored picture,
    // give or take the rounding of storing it again.
    QImageReader reader(u":/assets/"_s + asset + (scale == 1 ? u".png"_s : u"@2x.png"_s));
    const QImage expected = readPicture(reader, pixels).convertToFormat(QImage::Format_ARGB32);
    const QImage copy = QImage(fitted).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(copy.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < copy.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            // Colour only counts where the pixel can be seen.
            const int alpha = std::abs(qAlpha(a[x]) - qAlpha(b[x]));
            const int colour = qAlpha(b[x]) < 8 ? 0
                                                : std::max({std::abs(qRed(a[x]) - qRed(b[x])),
                                                            std::abs(qGreen(a[x]) - qGreen(b[x])),
                                                            std::abs(qBlue(a[x]) - qBlue(b[x]))});
            worst = std::max({worst, alpha, colour});
        }
    }
    QVERIFY2(worst <= 2, qPrintable(u"%1 differs by %2"_s.arg(fitted).arg(worst)));
}

// The cursor file is not bundled: it is what the bundled hand stands in for.
void TestAssets::handCursorMatchesTheCursorFile()
{
    const QString path = QStringLiteral(PELLUCOR_ASSETS_DIR "/hand.cur");
    QVERIFY(!QFile::exists(u":/assets/hand.cur"_s));
    QImageReader reader(path);
    QCOMPARE(reader.size(), QSize(32, 32));
    QVERIFY(reader.read().hasAlphaChannel());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // ICONDIR (reserved, type, count) then the first entry, whose planes and
    // bit count fields hold a cursor's hot spot.
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 reserved = 0, type = 0, count = 0;
    quint8 width = 0, height = 0, colours = 0, unused = 0;
    quint16 hotX = 0, hotY = 0;
    in >> reserved >> type >> count >> width >> height >> colours >> unused >> hotX >> hotY;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(type, quint16(2)); // a cursor, not an icon
    const QPoint fileHotSpot(hotX, hotY);

    // The window's hand, over its play icon.
    WindowFixture f(u"127.0.0.1:1"_s);
    const QCursor cursor = f.window().findChild<AlphaImage*>(u"aicAlphaImage1"_s)->cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    QCOMPARE(cursor.hotSpot(), fileHotSpot);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
}

// The window shows the pixels baked at build time instead of decoding its
// pictures: they have to be what the decode gives, to the bit.
void TestAssets::bakedPicturesAreTheDecodedOnes()
{
    useBakedPictures();
    const QStringList baked = QDir(u":/baked"_s).entryList(QDir::Files);
    QCOMPARE(baked.size(), 18);
    for (const QString& name : baked) {
        const QImage pixels = bakedImage(u":/baked/"_s + name);
        QVERIFY2(!pixels.isNull(), qPrintable(name));
        const QString base = u":/assets/"_s + name.chopped(2);
        QImageReader reader(QFile::exists(base + u"png"_s) ? base + u"png"_s : base + u"jpg"_s);
        reader.setAutoTransform(true);
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.fileName()));
        // The background is kept only as far as the window shows it.
        const bool background = name.startsWith(u"background"_s);
        const QSize window = QSize(668, 546) * (name.contains(u"@2x"_s) ? 2 : 1);
        QCOMPARE(pixels.size(), background ? window : decoded.size());
        QImage expected = decoded.copy(QRect(QPoint(), pixels.size())).convertToFormat(pixels.format());
        expected.setDevicePixelRatio(1); // read from an @2x name, which the window sets itself
        QCOMPARE(pixels, expected);
    }
}

void TestAssets::picturesAreReadWhereTheProgramHoldsThem_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QSize>("shown"); // none: drawn unscaled
    QTest::addColumn<qreal>("scale");

    const std::pair<const char*, QSize> pictures[]{
        {"background.jpg", {}},
        {"emblem.png", {380, 400}},
        {"play-normal.png", {377, 397}},
        {"play-hover.png", {377, 397}},
        {"site-logo.png", {240, 92}},
        {"button-panel.png", {238, 137}},
        {"header-band.png", {756, 64}},
        {"header-band.png", {649, 55}},
        {"hand.png", {}},
    };
    for (const auto& [asset, shown] : pictures) {
        for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            QTest::addRow("%s %dx%d at %g", asset, shown.width(), shown.height(), scale)
                << u":/assets/"_s + QString::fromLatin1(asset) << shown << scale;
        }
    }
}

// At every screen density the window draws its pictures over the pixels the
// program holds, as they lie there: none is decoded or unpacked at start, and
// the window starts as fast on a dense screen as on a plain one. Between one
// and two pixels a point they are the ones made for two, which the paint
// scales down.
void TestAssets::picturesAreReadWhereTheProgramHoldsThem()
{
    QFETCH(QString, asset);
    QFETCH(QSize, shown);
    QFETCH(qreal, scale);
    useBakedPictures();
    const QImage picture = Form1Ui::picture(asset, shown, scale);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.devicePixelRatio(), scale == 1 ? 1.0 : 2.0);
    if (shown.isValid())
        QCOMPARE(picture.size(), shown * picture.devicePixelRatio());
    bool held = false;
    for (const QString& name : QDir(u":/baked"_s).entryList(QDir::Files)) {
        const QResource resource(u":/baked/"_s + name);
        held = held
            || (picture.constBits() >= resource.data() && picture.constBits() < resource.data() + resource.size());
    }
    QVERIFY(held);
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
