#include "WindowFixture.h"

#include "platform/AlphaImage.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace pellucor;

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void designTimeState();
    void controls_data();
    void controls();
    void stacking();
    void popupMenu();
    void labelsSizeToTheirText();
    void focusStartsOnTheDownloadButton();
    void chineseFontIsInstalled();
};

void TestMainWindow::designTimeState()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    QCOMPARE(w.windowTitle(), u"Pellucor V1.0"_s);
    QCOMPARE(w.size(), QSize(668, 546));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w.Text1->text(), u"请在此粘贴您要获取的快手视频页面地址"_s);
    QVERIFY(!w.Text1->isEnabled());
    QVERIFY(!w.Command1->isEnabled());
    QCOMPARE(w.Label5->text(), u"正在检测最新版本.."_s);
    QCOMPARE(w.Label1->text(), u"用户名"_s);
    QCOMPARE(w.Label2->text(), u"描述"_s);
    QCOMPARE(w.Label3->text(), u"日期"_s);
    QCOMPARE(w.Label4->text(), u"运行提示："_s);
    QCOMPARE(w.Label6->text(), u"Velmora出品"_s);
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 3'600'000); // the fixture's delay: the timer takes the one it is given
    QVERIFY(!w.aicAlphaImage2->isVisibleTo(&w));
    QVERIFY(w.aicAlphaImage1->isVisibleTo(&w));
    for (const AlphaImage* picture : {w.aicAlphaImage1,
                                      w.aicAlphaImage2,
                                      w.aicAlphaImage3,
                                      w.aicAlphaImage4,
                                      w.aicAlphaImage5,
                                      w.aicAlphaImage6,
                                      w.aicAlphaImage7})
        QVERIFY2(!picture->picture().isNull(), qPrintable(picture->objectName()));
    QVERIFY(w.grab().toImage().pixelColor(660, 8) != QColor(Qt::white)); // the background picture
    QVERIFY(w.Image1->pixmap().isNull());
    QVERIFY(w.aicAlphaImage8->picture().isNull());
    QCOMPARE(w.aicAlphaImage7->opacity(), 50);
    QCOMPARE(w.aicAlphaImage4->opacity(), 50);
    QCOMPARE(w.intPlaying, 0);
    for (int slot = 0; slot < PageRecord::SlotCount; ++slot)
        QVERIFY(w.strData.isEmpty(slot));
    // Restates the default on purpose: it pins the design's first tick at 1000 ms.
    QCOMPARE(Form1::Services().startDelay, std::chrono::milliseconds(1000));
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    // The design's control table, copied on purpose: it pins every control's place and caption.
    QTest::newRow("Text1") << u"Text1"_s << QRect(16, 32, 473, 18) << QString();
    QTest::newRow("Command1") << u"Command1"_s << QRect(504, 27, 73, 33) << u"提取"_s;
    QTest::newRow("Command7") << u"Command7"_s << QRect(576, 27, 73, 33) << u"访问"_s;
    QTest::newRow("Command6") << u"Command6"_s << QRect(416, 416, 225, 41) << u"访问官方论坛"_s;
    QTest::newRow("Command5") << u"Command5"_s << QRect(416, 336, 113, 41) << u"视频操作"_s;
    QTest::newRow("Command4") << u"Command4"_s << QRect(528, 376, 113, 41) << u"退出程序"_s;
    QTest::newRow("Command3") << u"Command3"_s << QRect(416, 376, 113, 41) << u"复制链接"_s;
    QTest::newRow("Command2") << u"Command2"_s << QRect(528, 336, 113, 41) << u"下载视频"_s;
    QTest::newRow("aicAlphaImage8") << u"aicAlphaImage8"_s << QRect(424, 216, 65, 65) << QString();
    QTest::newRow("Image2") << u"Image2"_s << QRect(424, 216, 65, 65) << QString();
    QTest::newRow("Label6") << u"Label6"_s << QRect(576, 520, 92, 12) << u"Velmora出品"_s;
    QTest::newRow("Label4") << u"Label4"_s << QRect(0, 520, 92, 12) << u"运行提示："_s;
    QTest::newRow("aicAlphaImage7") << u"aicAlphaImage7"_s << QRect(8, 16, 649, 55) << QString();
    QTest::newRow("aicAlphaImage6") << u"aicAlphaImage6"_s << QRect(-904, 288, 756, 64) << QString();
    QTest::newRow("aicAlphaImage4") << u"aicAlphaImage4"_s << QRect(408, 328, 238, 137) << QString();
    QTest::newRow("aicAlphaImage3") << u"aicAlphaImage3"_s << QRect(408, 88, 240, 92) << QString();
    QTest::newRow("aicAlphaImage2") << u"aicAlphaImage2"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("aicAlphaImage1") << u"aicAlphaImage1"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("Image1") << u"Image1"_s << QRect(8, 88, 377, 397) << QString();
    QTest::newRow("aicAlphaImage5") << u"aicAlphaImage5"_s << QRect(8, 88, 380, 400) << QString();
    QTest::newRow("Line3") << u"Line3"_s << QRect(0, 504, 672, 1) << QString();
    QTest::newRow("Line4") << u"Line4"_s << QRect(96, 504, 1, 40) << QString();
}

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
    auto depth = [&](const QWidget* widget) { return children.indexOf(widget); };
    // Later children lie in front.
    QVERIFY(depth(w.aicAlphaImage2) > depth(w.aicAlphaImage1));
    QVERIFY(depth(w.aicAlphaImage1) > depth(w.Image1));
    QVERIFY(depth(w.Image1) > depth(w.aicAlphaImage5));
    QVERIFY(depth(w.aicAlphaImage8) > depth(w.Image2));
    QVERIFY(depth(w.Command1) > depth(w.aicAlphaImage7));
    QVERIFY(depth(w.Text1) > depth(w.aicAlphaImage7));
    QVERIFY(depth(w.Command2) > depth(w.aicAlphaImage4));
    QCOMPARE(w.childAt(200, 200), static_cast<QWidget*>(w.aicAlphaImage1));
}

void TestMainWindow::popupMenu()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    QCOMPARE(w.menu->title(), u"播放菜单"_s);
    QStringList items;
    for (QAction* a : w.menu->actions())
        items << (a->isSeparator() ? u"-"_s : a->text()) + u":"_s + a->objectName();
    QCOMPARE(items,
             (QStringList{u"播放:bf2"_s, u"-:x2"_s, u"暂停:zt"_s, u"-:x1"_s, u"停止:tz"_s, u"-:x3"_s, u"音量:yl"_s}));
    // 220 twips right of the button's left edge, right under it: (6460, 5655) twips.
    QCOMPARE(w.menuPosition(), QPoint(431, 377));
}

void TestMainWindow::labelsSizeToTheirText()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    w.Label5->setText(u"x"_s);
    w.Label5->adjustSize();
    const int narrow = w.Label5->width();
    w.Text1->setEnabled(true);
    w.Text1->setText(u"https://no"_s);
    w.on_Command7_clicked(); // writes a refusal to the status line
    QVERIFY(w.Label5->width() > narrow);
    QCOMPARE(w.Label5->pos(), QPoint(112, 520));
}

void TestMainWindow::focusStartsOnTheDownloadButton()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Command2));
}

void TestMainWindow::chineseFontIsInstalled()
{
    QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
