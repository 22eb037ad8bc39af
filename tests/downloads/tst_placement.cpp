#include "downloadwindows/WindowPlacement.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// The main window as a window manager frames it: a border of 4 and a title
// bar of 30 around its 668 x 546 client area.
constexpr int Border = 4;
constexpr int TitleBar = 30;
const QSize MainFrame(668 + 2 * Border, 546 + Border + TitleBar);

// Its address box, buttons and status line, in its client area.
const QList<QRect> ClientControls{
    {16, 32, 473, 18}, // the address box
    {504, 27, 73, 33}, // 提取
    {576, 27, 73, 33}, // 访问
    {416, 416, 225, 41}, // 访问官方论坛
    {416, 336, 113, 41}, // 视频操作
    {528, 376, 113, 41}, // 退出程序
    {416, 376, 113, 41}, // 复制链接
    {528, 336, 113, 41}, // 下载视频
    {112, 520, 460, 12}, // the status line, as long as it gets
};

// A progress window as it opens, with the frame allowance the program adds,
// and how much of its bottom its status and buttons take.
const QSize Progress(431, 231);
constexpr int ProgressControls = 85;

enum class Where { Centred, AtTheLeft, AtTheTop };

PlacementScene sceneOf(const QRect& screen, Where where)
{
    PlacementScene scene;
    scene.screen = screen;
    QRect main(QPoint(), MainFrame);
    switch (where) {
    case Where::Centred:
        main.moveCenter(screen.center());
        break;
    case Where::AtTheLeft:
        main.moveTopLeft(screen.topLeft() + QPoint(0, (screen.height() - main.height()) / 2));
        break;
    case Where::AtTheTop:
        main.moveTopLeft(screen.topLeft());
        break;
    }
    scene.mainWindow = main;
    const QPoint client = main.topLeft() + QPoint(Border, TitleBar);
    scene.mainControls.append(QRect(main.topLeft(), QSize(main.width(), TitleBar)));
    for (const QRect& control : ClientControls)
        scene.mainControls.append(control.translated(client));
    return scene;
}

// Opens `count` progress windows one after another, each where the placement
// puts it among those before it.
QList<QRect> openWindows(PlacementScene& scene, int count)
{
    QList<QRect> opened;
    for (int i = 0; i < count; ++i) {
        const QRect window(progressWindowPlace(scene, Progress), Progress);
        opened.append(window);
        scene.progressWindows.append(window);
        scene.progressControls.append(window.adjusted(0, window.height() - ProgressControls, 0, 0));
    }
    return opened;
}

QString describe(const QRect& rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void coversNoControl_data();
    void coversNoControl();
    void besideTheMainWindowOneUnderAnother();
    void aScreenTooSmallCoversTheLeast();
};

void TestPlacement::coversNoControl_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<Where>("where");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("beside"); // how many of them lie wholly off the main window
    QTest::addColumn<int>("clear"); // how many of them cover no control

    const QRect large(0, 0, 1280, 1024);
    const QRect wide(0, 0, 1280, 800);
    const QRect small(0, 0, 1024, 768);
    const QRect panelled(0, 28, 1366, 740); // a panel along the top
    const QRect tight(0, 0, 760, 680); // hardly more than the main window
    for (int count = 1; count <= 4; ++count) {
        const auto row = [&](const char* name, const QRect& screen, Where where, int beside, int clear) {
            QTest::addRow("%s, %d", name, count)
                << screen << where << count << std::min(count, beside) << std::min(count, clear);
        };
        // Centred on 1280 x 1024, the screen has room beside the main window
        // for none, but below its bottom edge for two that cover a few rows of
        // its frame.
        row("1280x1024 centred", large, Where::Centred, 0, 4);
        row("1280x1024 at the left", large, Where::AtTheLeft, 3, 4);
        row("1280x1024 at the top", large, Where::AtTheTop, 4, 4);
        row("1280x800 centred", wide, Where::Centred, 0, 2);
        row("1280x800 at the left", wide, Where::AtTheLeft, 2, 4);
        row("1024x768 centred", small, Where::Centred, 0, 2);
        row("1024x768 at the left", small, Where::AtTheLeft, 0, 2);
        row("1366x768 with a panel, centred", panelled, Where::Centred, 0, 4);
        row("760x680 at the top", tight, Where::AtTheTop, 0, 1);
    }
}

// Wherever the main window stands, no progress window hides another's status
// and buttons, and while the screen has room none hides the main window's
// title bar, address box, buttons or status line; where it has more room,
// they keep off the main window altogether.
void TestPlacement::coversNoControl()
{
    QFETCH(QRect, screen);
    QFETCH(Where, where);
    QFETCH(int, count);
    QFETCH(int, beside);
    QFETCH(int, clear);
    PlacementScene scene = sceneOf(screen, where);
    const QList<QRect> controls = scene.mainControls;
    const QList<QRect> opened = openWindows(scene, count);
    for (int i = 0; i < opened.size(); ++i) {
        const QRect& window = opened[i];
        const QString at = u"window %1 at %2"_s.arg(i + 1).arg(describe(window));
        QVERIFY2(screen.contains(window), qPrintable(at));
        for (const QRect& control : controls) {
            if (i < clear)
                QVERIFY2(!window.intersects(control), qPrintable(at + u" covers "_s + describe(control)));
        }
        // A window opens above those before it.
        for (int j = 0; j < i; ++j) {
            QVERIFY2(!window.intersects(scene.progressControls[j]),
                     qPrintable(at + u" covers the status or buttons of window %1"_s.arg(j + 1)));
        }
        if (i < beside)
            QVERIFY2(!window.intersects(scene.mainWindow), qPrintable(at + u" covers the main window"_s));
    }
}

// With room on both sides: the first to the right at the main window's top,
// the next ones under it while the screen has room, then to the left.
void TestPlacement::besideTheMainWindowOneUnderAnother()
{
    PlacementScene scene = sceneOf(QRect(0, 0, 1920, 1080), Where::Centred);
    const QRect main = scene.mainWindow;
    const QList<QRect> opened = openWindows(scene, 4);
    QCOMPARE(opened[0].topLeft(), QPoint(main.right() + 1 + 8, main.top()));
    QCOMPARE(opened[1].topLeft(), QPoint(main.right() + 1 + 8, opened[0].bottom() + 1 + 8));
    QCOMPARE(opened[2].topLeft(), QPoint(main.right() + 1 + 8, opened[1].bottom() + 1 + 8));
    QCOMPARE(opened[3].topLeft(), QPoint(main.left() - 8 - Progress.width(), main.top()));
}

// A screen no larger than the main window leaves no place that covers
// nothing: the window goes where it covers the least of the controls, and is
// still on the screen.
void TestPlacement::aScreenTooSmallCoversTheLeast()
{
    PlacementScene scene = sceneOf(QRect(0, 0, 676, 580), Where::AtTheTop);
    const QList<QRect> opened = openWindows(scene, 3);
    for (const QRect& window : opened)
        QVERIFY2(scene.screen.contains(window), qPrintable(describe(window)));
    // The first still finds room over the poster, below the address box.
    for (const QRect& control : std::as_const(scene.mainControls))
        QVERIFY2(!opened[0].intersects(control), qPrintable(describe(opened[0]) + u" covers "_s + describe(control)));
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
