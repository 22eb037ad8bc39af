// The real message boxes, shown under the offscreen platform and answered from
// a timer the way a user would: what the window's doubles stand in for.

#include "platform/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// What showAndAct found on the open box, recorded from inside the box's own event loop.
struct Seen
{
    // Set only when a modal QMessageBox was found, so a test can tell that the box never opened.
    bool open = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    // True only for application modality; window modality reads false.
    bool modal = false;
};

// Shows a box through QtMessageBoxes; once it is open, notes what it shows and
// runs `act` on it.
QMessageBox::StandardButton showAndAct(const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       const std::function<void(QMessageBox&)>& act,
                                       Seen& seen,
                                       QMessageBox::Icon icon = QMessageBox::Information)
{
    // show only returns once the box has been ended, so this zero timer runs from inside the box's
    // event loop. act must end the box, or the call below never returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no modal box active, seen stays closed and act is not run.
        if (!box)
            return;
        seen = {true,
                box->text(),
                box->windowTitle(),
                box->icon(),
                box->standardButtons(),
                box->textFormat(),
                box->windowModality() == Qt::ApplicationModal};
        act(*box);
    });
    return QtMessageBoxes().show(nullptr, text, u"Velmora系列软件"_s, icon, buttons);
}

void click(QMessageBox& box, QMessageBox::StandardButton button)
{
    // QMessageBox::button gives null for a button the box lacks, so rows may only click buttons
    // they asked for.
    box.button(button)->click();
}

} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void lineBreaks_data();
    void lineBreaks();
    void showsTitleIconAndButtons_data();
    void showsTitleIconAndButtons();
    void answers_data();
    void answers();
    void longTextStaysInsideTheBox_data();
    void longTextStaysInsideTheBox();
};

void TestMessageBoxes::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Every CR, alone or in a CR LF pair, must become one LF: a\r\r\nb shows as a\n\nb, and LF CR
    // also gives two breaks. Markup and entities stay as typed, because the text must be plain.
    QTest::newRow("CR LF") << u"发现最新版本![V1.1]\r\n \r\n是否到官方网站下载"_s
                           << u"发现最新版本![V1.1]\n \n是否到官方网站下载"_s;
    QTest::newRow("lone CR") << u"感谢您的支持!\r \r是否退出?"_s << u"感谢您的支持!\n \n是否退出?"_s;
    QTest::newRow("CR before CR LF") << u"a\r\r\nb"_s << u"a\n\nb"_s;
    QTest::newRow("LF CR") << u"a\n\rb"_s << u"a\n\nb"_s;
    QTest::newRow("markup stays text") << u"<b>V1.1</b>\r\n&amp;"_s << u"<b>V1.1</b>\n&amp;"_s;
}

void TestMessageBoxes::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Seen seen;
    showAndAct(
        text, QMessageBox::Ok, [](QMessageBox& box) { click(box, QMessageBox::Ok); }, seen);
    QVERIFY(seen.open);
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.format, Qt::PlainText);
}

void TestMessageBoxes::showsTitleIconAndButtons_data()
{
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    // A single enum value is wrapped in StandardButtons so that it matches the column's flags
    // type.
    QTest::newRow("warning, OK") << QMessageBox::Warning << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("information, yes and no") << QMessageBox::Information << (QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("information, yes, no and cancel")
        << QMessageBox::Information << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void TestMessageBoxes::showsTitleIconAndButtons()
{
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    Seen seen;
    showAndAct(
        u"text"_s, buttons, [](QMessageBox& box) { box.buttons().constFirst()->click(); }, seen, icon);
    QVERIFY(seen.open);
    QCOMPARE(seen.title, u"Velmora系列软件"_s);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QVERIFY(seen.modal);
}

void TestMessageBoxes::answers_data()
{
    using Act = std::function<void(QMessageBox&)>;
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    const auto yesNo = QMessageBox::Yes | QMessageBox::No;
    const auto yesNoCancel = yesNo | QMessageBox::Cancel;
    QTest::newRow("yes") << yesNo << Act([](QMessageBox& box) { click(box, QMessageBox::Yes); }) << QMessageBox::Yes;
    QTest::newRow("no") << yesNo << Act([](QMessageBox& box) { click(box, QMessageBox::No); }) << QMessageBox::No;
    QTest::newRow("cancel") << yesNoCancel << Act([](QMessageBox& box) { click(box, QMessageBox::Cancel); })
                            << QMessageBox::Cancel;
    QTest::newRow("OK") << QMessageBox::StandardButtons(QMessageBox::Ok)
                        << Act([](QMessageBox& box) { click(box, QMessageBox::Ok); }) << QMessageBox::Ok;
    // Both Escape and closing the window give Cancel when the box has one.
    QTest::newRow("Escape, with cancel") << yesNoCancel
                                         << Act([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); })
                                         << QMessageBox::Cancel;
    QTest::newRow("closed, with cancel") << yesNoCancel << Act([](QMessageBox& box) { box.close(); })
                                         << QMessageBox::Cancel;
    // Without a Cancel button, Qt lets No stand for closing.
    QTest::newRow("closed, yes and no") << yesNo << Act([](QMessageBox& box) { box.close(); }) << QMessageBox::No;
    // Ended without a button, a box answers none, not the dialog's result code.
    QTest::newRow("accepted without a button")
        << yesNo << Act([](QMessageBox& box) { box.accept(); }) << QMessageBox::NoButton;
    QTest::newRow("rejected without a button")
        << yesNo << Act([](QMessageBox& box) { box.reject(); }) << QMessageBox::NoButton;
}

void TestMessageBoxes::answers()
{
    using Act = std::function<void(QMessageBox&)>;
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(Act, act);
    QFETCH(QMessageBox::StandardButton, answer);
    Seen seen;
    // The answer compared is what show returns after act has ended the box.
    QCOMPARE(showAndAct(u"text"_s, buttons, act, seen), answer);
    QVERIFY(seen.open);
}

void TestMessageBoxes::longTextStaysInsideTheBox_data()
{
    QTest::addColumn<QString>("answer");
    // Long unbroken runs, an address, CJK text, lines with CR LF and trailing spaces, plain words
    // and surrogate pairs each give the layout different places to wrap; the trailing .. marks the
    // end that must still fit.
    QTest::newRow("one word of 1,000") << QString(1000, u'x') + u".."_s;
    QTest::newRow("an address") << u"http://update.example.com/"_s + QString(980, u'a') + u".."_s;
    QTest::newRow("Chinese") << QString(1000, u'版') + u".."_s;
    QTest::newRow("an error page's lines") << u"<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>"_s
            + QString(300, u'-') + u"</body>\r\n</html>"_s + QString(400, u' ') + u"end.."_s;
    QTest::newRow("words") << QString(u"newer version "_s).repeated(70) + u".."_s;
    QTest::newRow("surrogate pairs") << QString(u"😀"_s).repeated(500) + u".."_s;
}

// However long the text, the box lays all of it out inside itself, the end
// of the answer and the closing bracket included, and stays on the screen.
void TestMessageBoxes::longTextStaysInsideTheBox()
{
    QFETCH(QString, answer);
    // The answer is placed between the same prefix and CR LF suffix used in the CR LF row of
    // lineBreaks.
    const QString text = u"发现最新版本!["_s + answer + u"]\r\n \r\n是否到官方网站下载"_s;
    QRect box;
    QRect screen;
    QRect label;
    QRect needed;
    QString shown;
    Seen seen;
    showAndAct(
        text,
        QMessageBox::Yes | QMessageBox::No,
        [&](QMessageBox& b) {
            box = b.geometry();
            screen = b.screen()->availableGeometry();
            // The text label is found by the object name Qt gives it inside QMessageBox.
            const auto* l = b.findChild<QLabel*>(u"qt_msgbox_label"_s);
            // The label's content area in the box's coordinates, so it can be checked against the
            // box's own rectangle.
            label = QRect(l->mapTo(&b, l->contentsRect().topLeft()), l->contentsRect().size());
            // needed is the space the label's font takes to wrap its text within the content
            // width; it must not exceed the label in either direction.
            needed
                = l->fontMetrics().boundingRect(l->contentsRect(), int(l->alignment()) | Qt::TextWordWrap, l->text());
            shown = l->text();
            click(b, QMessageBox::No);
        },
        seen);
    QVERIFY(seen.open);
    QString whole = text;
    whole.replace(u"\r\n"_s, u"\n"_s);
    // Zero-width spaces (U+200B) may be added as break points; once they are removed, the shown
    // text must equal the input with CR LF turned into LF.
    QCOMPARE(shown.remove(QChar(0x200B)), whole);
    QVERIFY2(needed.width() <= label.width() && needed.height() <= label.height(),
             qPrintable(u"the text needs %1x%2, the label has %3x%4"_s.arg(needed.width())
                            .arg(needed.height())
                            .arg(label.width())
                            .arg(label.height())));
    // The label must lie wholly inside the box, measured from the box's own origin.
    QVERIFY(QRect(QPoint(), box.size()).contains(label));
    // The box must be no larger than the screen's available area.
    QVERIFY2(box.width() <= screen.width() && box.height() <= screen.height(),
             qPrintable(u"%1x%2"_s.arg(box.width()).arg(box.height())));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
