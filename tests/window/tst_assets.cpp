// The window's pictures: every asset decodes as designed, and the hand cursor
// agrees with the cursor file it stands in for.

#include "AlphaImage.h"
#include "WindowFixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTest>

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
    void handCursorMatchesTheCursorFile();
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
        {u"hand.cur"_s, {{{32, 32}}, true}},
        {u"background@2x.jpg"_s, {{{1600, 1600}}, false}},
        {u"header-band@2x.png"_s, {{{2834, 240}}, true}},
        {u"button-panel@2x.png"_s, {{{2834, 1632}}, true}},
        {u"site-logo@2x.png"_s, {{{480, 184}}, true}},
        {u"play-normal@2x.png"_s, {{{770, 810}}, true}},
        {u"play-hover@2x.png"_s, {{{770, 810}}, true}},
        {u"emblem@2x.png"_s, {{{760, 800}}, true}},
        {u"hand@2x.png"_s, {{{64, 64}}, true}},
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
    QString error;
    QVERIFY2(widget.loadFile(path, &error), qPrintable(error));
    QCOMPARE(widget.picture().size(), frames.first());
}

void TestAssets::handCursorMatchesTheCursorFile()
{
    QFile file(u":/assets/hand.cur"_s);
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

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
