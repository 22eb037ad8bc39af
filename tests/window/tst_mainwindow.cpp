/*
 * Checks the main window as WindowFixture builds it: its title, fixed size, starting captions and
 * disabled controls, each control's geometry and stacking order, the play menu's items and where
 * it opens, the status line's width and accessible name, and where keyboard focus first lands.
 * Each test builds its own fixture with the same address argument, so no state carries from one
 * test to the next. Only focusStartsOnTheDownloadButton calls Form_Load before its checks. The
 * other tests read the window as construction leaves it, and only the popup menu and focus tests
 * show it.
 */
#include "support/WindowFixture.h"

#include "platform/AlphaImage.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pellucor;

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void stateAtStart();
    void controls_data();
    void controls();
    void stacking();
    void popupMenu();
    void labelsSizeToTheirText();
    void focusStartsOnTheDownloadButton();
    void chineseFontIsInstalled();
    void accessibleNames_data();
    void accessibleNames();
    void statusLineSaysWhatItShows();
};

// Reads the window straight after construction, with no Form_Load, no show and no events, so every
// value here is what the constructor itself sets.
void TestMainWindow::stateAtStart()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    QCOMPARE(w.windowTitle(), u"Pellucor V1.0"_s);
    QCOMPARE(w.size(), QSize(668, 546));
    // Equal minimum and maximum sizes are what keep the window from being resized. The missing
    // maximize hint agrees with that, while minimizing stays allowed.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(f.addressBox()->text(), u"请在此粘贴您要获取的快手视频页面地址"_s);
    // The address box already shows its placeholder text, yet it starts disabled along with
    // Command1, so nothing can be typed or extracted at this point.
    QVERIFY(!f.addressBox()->isEnabled());
    QVERIFY(!f.button(u"Command1"_s)->isEnabled());
    QCOMPARE(f.status(), u"正在检测最新版本.."_s);
    QCOMPARE(f.label(u"Label1"_s)->text(), u"用户名"_s);
    QCOMPARE(f.label(u"Label2"_s)->text(), u"描述"_s);
    QCOMPARE(f.label(u"Label3"_s)->text(), u"日期"_s);
    QCOMPARE(f.label(u"Label4"_s)->text(), u"运行提示："_s);
    QCOMPARE(f.label(u"Label6"_s)->text(), u"Velmora出品"_s);
    auto* timer = f.find<QTimer>(u"Timer1"_s);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3'600'000); // the fixture's delay: the timer takes the one it is given
    // The normal play icon shows at start and the lit one waits hidden. Both share the rect (8,
    // 88, 377, 397) pinned in controls_data.
    QVERIFY(!f.alphaImage(u"aicAlphaImage2"_s)->isVisibleTo(&w));
    QVERIFY(f.alphaImage(u"aicAlphaImage1"_s)->isVisibleTo(&w));
    // Covers aicAlphaImage1 to aicAlphaImage7 by name. aicAlphaImage8 is left out because it is
    // expected to start with no picture.
    for (int i = 1; i <= 7; ++i) {
        const AlphaImage* picture = f.alphaImage(u"aicAlphaImage%1"_s.arg(i));
        QVERIFY2(!picture->picture().isNull(), qPrintable(picture->objectName()));
    }
    QVERIFY(w.grab().toImage().pixelColor(660, 8) != QColor(Qt::white)); // the background picture
    // The poster label and the avatar icon both start with no picture.
    QVERIFY(f.label(u"Image1"_s)->pixmap().isNull());
    QVERIFY(f.alphaImage(u"aicAlphaImage8"_s)->picture().isNull());
    // Two of the icons draw at half opacity, and the value is compared as the integer 50.
    QCOMPARE(f.alphaImage(u"aicAlphaImage7"_s)->opacity(), 50);
    QCOMPARE(f.alphaImage(u"aicAlphaImage4"_s)->opacity(), 50);
    QVERIFY(!w.isPlaying());
    // No page has been read yet, so every slot of the extraction's record, from 0 to
    // PageRecord::SlotCount - 1, is empty.
    for (int slot = 0; slot < PageRecord::SlotCount; ++slot)
        QVERIFY(w.extraction().strData().isEmpty(slot));
    // Restates the default on purpose: it pins the version check's first tick at 1000 ms.
    QCOMPARE(Form1::Services().startDelay, std::chrono::milliseconds(1000));
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    // Every control's place and caption, written out on purpose: a change to any of them shows here.
    QTest::newRow("Text1") << u"Text1"_s << QRect(16, 32, 473, 18) << QString();
    QTest::newRow("Command1") << u"Command1"_s << QRect(504, 27, 73, 33) << u"提取"_s;
    QTest::newRow("Command7") << u"Command7"_s << QRect(576, 27, 73, 33) << u"访问"_s;
    QTest::newRow("Command6") << u"Command6"_s << QRect(416, 416, 225, 41) << u"访问官方论坛"_s;
    QTest::newRow("Command5") << u"Command5"_s << QRect(416, 336, 113, 41) << u"视频操作"_s;
    QTest::newRow("Command4") << u"Command4"_s << QRect(528, 376, 113, 41) << u"退出程序"_s;
    QTest::newRow("Command3") << u"Command3"_s << QRect(416, 376, 113, 41) << u"复制链接"_s;
    QTest::newRow("Command2") << u"Command2"_s << QRect(528, 336, 113, 41) << u"下载视频"_s;
    // aicAlphaImage8 and Image2 share one rect, and so do aicAlphaImage1, aicAlphaImage2 and
    // Image1. The stacking() test decides which widget of each group lies in front.
    QTest::newRow("aicAlphaImage8") << u"aicAlphaImage8"_s << QRect(424, 216, 65, 65) << QString();
    QTest::newRow("Image2") << u"Image2"_s << QRect(424, 216, 65, 65) << QString();
    QTest::newRow("Label6") << u"Label6"_s << QRect(576, 520, 92, 12) << u"Velmora出品"_s;
    QTest::newRow("Label4") << u"Label4"_s << QRect(0, 520, 92, 12) << u"运行提示："_s;
    QTest::newRow("aicAlphaImage7") << u"aicAlphaImage7"_s << QRect(8, 16, 649, 55) << QString();
    // The x of -904 plus the width of 756 ends at -148, so this icon lies wholly left of the
    // window's visible area. Its rect is pinned all the same.
    QTest::newRow("aicAlphaImage6") << u"aicAlphaImage6"_s << QRect(-904, 288, 756, 64) << QString();
    QTest::newRow("aicAlphaImage4") << u"aicAlphaImage4"_s << QRect(408, 328, 238, 137) << QString();
    QTest::newRow("aicAlphaImage3") << u"aicAlphaImage3"_s << QRect(408, 88, 240, 92) << QString();
    QTest::newRow("aicAlphaImage2") << u"aicAlphaImage2"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("aicAlphaImage1") << u"aicAlphaImage1"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("Image1") << u"Image1"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("aicAlphaImage5") << u"aicAlphaImage5"_s << QRect(8, 88, 380, 400) << QString();
    // Two 1-pixel-thick widgets: a rule across the bottom at y = 504 and an upright one at x = 96,
    // which bounds the status area on its left.
    QTest::newRow("Line3") << u"Line3"_s << QRect(0, 504, 672, 1) << QString();
    QTest::newRow("Line4") << u"Line4"_s << QRect(96, 504, 1, 40) << QString();
}

// Each row builds a fresh fixture. Text is compared for every push button, but for a label only
// when the row gives text, so rows with empty text check geometry alone.
void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    WindowFixture f(u"127.0.0.1:1"_s);
    auto* control = f.window().findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), rect);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(control); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
}

void TestMainWindow::stacking()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    const QObjectList& children = w.children();
    // A widget's index in the window's child list is taken as its depth.
    auto depth = [&](const QString& name) { return children.indexOf(f.find<QWidget>(name)); };
    // Later children lie in front.
    QVERIFY(depth(u"aicAlphaImage2"_s) > depth(u"aicAlphaImage1"_s));
    QVERIFY(depth(u"aicAlphaImage1"_s) > depth(u"Image1"_s));
    QVERIFY(depth(u"Image1"_s) > depth(u"aicAlphaImage5"_s));
    QVERIFY(depth(u"aicAlphaImage8"_s) > depth(u"Image2"_s));
    QVERIFY(depth(u"Command1"_s) > depth(u"aicAlphaImage7"_s));
    QVERIFY(depth(u"Text1"_s) > depth(u"aicAlphaImage7"_s));
    QVERIFY(depth(u"Command2"_s) > depth(u"aicAlphaImage4"_s));
    // At (200, 200), aicAlphaImage5, Image1, aicAlphaImage1 and the hidden aicAlphaImage2 all
    // overlap. childAt skips hidden widgets, so the normal icon must be the frontmost visible one
    // and the one that receives the pointer there.
    QCOMPARE(w.childAt(200, 200), static_cast<QWidget*>(f.alphaImage(u"aicAlphaImage1"_s)));
}

void TestMainWindow::popupMenu()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    auto* menu = f.find<QMenu>(u"menu"_s);
    QCOMPARE(menu->title(), u"播放菜单"_s);
    QStringList items;
    // Each action is written as "text:objectName", with "-" for a separator. This pins both the
    // order and the names bf2, zt, tz and yl that the playback tests trigger.
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? u"-"_s : a->text()) + u":"_s + a->objectName();
    QCOMPARE(items,
             (QStringList{u"播放:bf2"_s, u"-:x2"_s, u"暂停:zt"_s, u"-:x1"_s, u"停止:tz"_s, u"-:x3"_s, u"音量:yl"_s}));
    // 220 twips right of the button's left edge, right under it: (6460, 5655) twips.
    // Wherever the button is clicked.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // One click near Command5's corner and one deeper inside it.
    for (const QPoint at : {QPoint(3, 3), QPoint(100, 30)}) {
        QTest::mouseClick(f.button(u"Command5"_s), Qt::LeftButton, {}, at);
        QVERIFY(menu->isVisible());
        // 6460 / 15 ≈ 430.7, rounded to 431, and 5655 / 15 = 377, at 15 twips per pixel. The 377
        // is Command5's bottom edge (336 + 41).
        QCOMPARE(menu->pos(), w.mapToGlobal(QPoint(431, 377)));
        // Closing the menu before the next click keeps the second check from seeing the menu still
        // open from the first.
        menu->close();
    }
}

void TestMainWindow::labelsSizeToTheirText()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    QLabel* status = f.label(u"Label5"_s);
    status->setText(u"x"_s);
    // Shrinking the label to one character gives a baseline width. The longer refusal from
    // Command7 must widen it with no adjustSize call from the test.
    status->adjustSize();
    const int narrow = status->width();
    f.addressBox()->setText(u"https://no"_s);
    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton); // writes a refusal to the status line
    QVERIFY(status->width() > narrow);
    // The label grows to the right only, so its left edge stays at x = 112, right of the Line4
    // divider at 96.
    QCOMPARE(status->pos(), QPoint(112, 520));
}

void TestMainWindow::focusStartsOnTheDownloadButton()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    // Form_Load runs before show, and the wait is for activation rather than exposure, because
    // focusWidget reports a widget only once its window is active.
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.button(u"Command2"_s)));
}

void TestMainWindow::chineseFontIsInstalled()
{
    // Checks the test machine rather than the window: the Chinese captions compared elsewhere need
    // a font family with Simplified Chinese coverage to be drawn.
    QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

void TestMainWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("play icon") << u"aicAlphaImage1"_s << u"播放"_s;
    // Both play icons share one accessible name, so assistive technology reports the same control
    // whichever icon is showing.
    QTest::newRow("lit play icon") << u"aicAlphaImage2"_s << u"播放"_s;
    QTest::newRow("poster") << u"Image1"_s << u"视频封面"_s;
    QTest::newRow("avatar") << u"aicAlphaImage8"_s << u"作者头像"_s;
    QTest::newRow("address box") << u"Text1"_s << u"视频页面地址"_s;
    // The status line's name is a fixed prefix followed by its current text.
    QTest::newRow("status line") << u"Label5"_s << u"运行提示: 正在检测最新版本.."_s;
}

void TestMainWindow::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    WindowFixture f(u"127.0.0.1:1"_s);
    // What assistive technology is told.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.find<QWidget>(control));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestMainWindow::statusLineSaysWhatItShows()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    QTest::mouseClick(f.button(u"Command7"_s), Qt::LeftButton); // the placeholder is refused
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.label(u"Label5"_s));
    // After Command7 refuses the placeholder address, the name carries the new refusal text. This
    // shows the name follows the label's text rather than being fixed at construction.
    QCOMPARE(accessible->text(QAccessible::Name), u"运行提示: 请在网之前加入http://"_s);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
