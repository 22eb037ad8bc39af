#include "platform/SaveDialog.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestSaveDialog : public QObject
{
    Q_OBJECT
private slots:
    void stateStaysInTheProgramsSettings();
};

// Qt's file dialog would keep its state in QtProject.conf, a file of Qt's own
// beside the program's: the program keeps it in its own settings file.
void TestSaveDialog::stateStaysInTheProgramsSettings()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    HomeIn inHome(home.path());
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Pellucor"_s);
    // The dialog's view, as the user left it last time.
    QSettings(QSettings::UserScope, u"Velmora"_s, u"Pellucor"_s).setValue(u"FileDialog/viewMode"_s, u"Detail"_s);

    QFileDialog::ViewMode viewShown = QFileDialog::List;
    QTimer::singleShot(0, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            viewShown = dialog->viewMode();
            dialog->reject();
        }
    });
    QtSaveDialog saveDialog;
    QCOMPARE(saveDialog.askSavePath(nullptr, u"保存视频"_s, home.filePath(u"v.mp4"_s), u"视频文件 (*.mp4)"_s),
             QString());

    QCOMPARE(viewShown, QFileDialog::Detail);
    const QString config = home.filePath(u".config"_s);
    QVERIFY(!QFile::exists(config + u"/QtProject.conf"_s));
    QSettings own(QSettings::UserScope, u"Velmora"_s, u"Pellucor"_s);
    QCOMPARE(own.fileName(), config + u"/Velmora/Pellucor.conf"_s);
    QVERIFY(own.contains(u"FileDialog/qtVersion"_s)); // written by the dialog as it closed
    // Settings made after the dialog are where they were.
    QCOMPARE(QSettings(QSettings::UserScope, u"QtProject"_s).fileName(), config + u"/QtProject.conf"_s);
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
