// The window on a screen of twice the pixel density: twice as many pixels,
// and every picture drawn from its twice-as-large twin, so nothing is blurred.

#include "platform/AlphaImage.h"
#include "shell/Form1Ui.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QTest>

using namespace pellucor;

class TestHiDpi : public QObject
{
    Q_OBJECT
private slots:
    void windowPicturesAreSharp();
};

void TestHiDpi::windowPicturesAreSharp()
{
    WindowFixture f(u"127.0.0.1:1"_s);
    Form1& w = f.window();
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.devicePixelRatio(), 2);
    const QPixmap shot = w.grab();
    QCOMPARE(shot.size(), QSize(1336, 1092));

    for (const char* name : {"aicAlphaImage1",
                             "aicAlphaImage2",
                             "aicAlphaImage3",
                             "aicAlphaImage4",
                             "aicAlphaImage5",
                             "aicAlphaImage6",
                             "aicAlphaImage7"}) {
        const AlphaImage* picture = f.alphaImage(QString::fromLatin1(name));
        QCOMPARE(picture->picture().devicePixelRatio(), 2.0);
        // Never smaller than what is drawn: decoded for the screen's pixels.
        QVERIFY2(picture->picture().width() >= picture->width() * 2 - 2, name);
    }
    QCOMPARE(Form1Ui::background(w.devicePixelRatioF()).devicePixelRatio(), 2.0);
    // As much of the background as the window shows, at the screen's pixels.
    QCOMPARE(Form1Ui::background(w.devicePixelRatioF()).size(), shot.size());
    const QCursor hand = f.alphaImage(u"aicAlphaImage1"_s)->cursor();
    QCOMPARE(hand.pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(hand.pixmap().size(), QSize(64, 64));
}

int main(int argc, char* argv[])
{
    // Before the application exists, as a desktop set to 200 % does it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
