// The window on the services the program really runs with, after a real
// extraction from the stand-in site: the wiring that main() does and the
// window tests replace with doubles.

#include "downloadwindows/DownloadWindow.h"
#include "site/SiteServer.h"
#include "support/Doubles.h"
#include "window/ProgramServices.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

class TestProgramServices : public QObject
{
    Q_OBJECT
private slots:
    void downloadIsNamedFromThePageRecord_data();
    void downloadIsNamedFromThePageRecord();
    void installedProgramKeepsItsAvatarInTheDataFolder_data();
    void installedProgramKeepsItsAvatarInTheDataFolder();
};

void TestProgramServices::downloadIsNamedFromThePageRecord_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name"); // the whole date, author and description, not the labels
    QTest::newRow("long author") << u"2"_s << u"2013-07-15_爱旅行的四川小姑娘阿琳_稻城亚丁的秋天.mp4"_s;
    QTest::newRow("long description") << u"3"_s
                                      << u"2013-08-20_老王_今天带大家去看看重庆洪崖洞的夜景，灯光真的太美了.mp4"_s;
    QTest::newRow("no description") << u"4"_s << u"2013-09-03_阿杰.mp4"_s;
}

void TestProgramServices::downloadIsNamedFromThePageRecord()
{
    QFETCH(QString, id);
    QFETCH(QString, name);

    SiteOptions options;
    options.port = 0;
    SiteServer site(options);
    QString error;
    QVERIFY2(site.start(&error), qPrintable(error));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    ProgramServices program;
    Form1::Services services = program.services();
    const QString host = u"127.0.0.1:"_s + QString::number(site.port());
    services.settings.siteHost = host;
    services.settings.updateHost = host;
    services.settings.forumUrl = u"http://"_s + host + u"/bbs"_s;
    services.programFolder = folder.path();
    services.dataFolder = folder.filePath(u"data"_s);
    services.startDelay = std::chrono::hours(1);
    SaveDialogDouble saveDialog; // the user cancels it
    services.saveDialog = &saveDialog;
    Form1 form(services);
    form.Form_Load();
    QMetaObject::invokeMethod(form.findChild<QTimer*>(u"Timer1"_s), "timeout"); // the start timer's tick, now

    auto* address = form.findChild<QLineEdit*>(u"Text1"_s);
    QVERIFY(address && address->isEnabled());
    address->setText(services.settings.photoPagePrefix() + u"/"_s + id);
    QTest::mouseClick(form.findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    QCOMPARE(form.findChild<QLabel*>(u"Label5"_s)->text(), u"视频提取完毕.."_s);

    QTest::mouseClick(form.findChild<QPushButton*>(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(saveDialog.asked.size(), 1);
    const QString proposed = saveDialog.asked.constFirst().proposedPath;
    QCOMPARE(QFileInfo(proposed).fileName(), name);
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath();
    QCOMPARE(QFileInfo(proposed).absolutePath(), QDir(downloads).absolutePath());
    QCOMPARE(saveDialog.asked.constFirst().parent, &form);
    QVERIFY(form.findChildren<DownloadWindow*>().isEmpty());
}

void TestProgramServices::installedProgramKeepsItsAvatarInTheDataFolder_data()
{
    QTest::addColumn<QString>("folder"); // LINK: a link in a temporary folder to /usr/lib
    QTest::addColumn<bool>("installed");
    QTest::newRow("the package's folder") << u"/usr/lib"_s << true;
    QTest::newRow("reached by a detour") << u"/usr/bin/../lib"_s << true;
    QTest::newRow("reached by a link") << u"LINK"_s << true;
    QTest::newRow("the root") << u"/"_s << false;
    QTest::newRow("a folder of the user's") << u"TMP"_s << false;
}

// Run as root, an installed program would otherwise write "face" into the
// package's folder, which a purge leaves behind.
void TestProgramServices::installedProgramKeepsItsAvatarInTheDataFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, installed);
    QTemporaryDir tmp;
    if (folder == u"LINK"_s) {
        folder = tmp.filePath(u"program"_s);
        QVERIFY(QFile::link(u"/usr/lib"_s, folder));
    } else if (folder == u"TMP"_s) {
        folder = tmp.path();
    }
    QCOMPARE(isInstalledProgramFolder(folder), installed);

    // What the program runs with: a build folder keeps the avatar beside the
    // program (or where the window falls back to), an installed program in
    // the data folder.
    ProgramServices program;
    const Form1::Services services = program.services();
    const bool fromInstalled = isInstalledProgramFolder(QCoreApplication::applicationDirPath());
    QCOMPARE(services.avatarFolder, fromInstalled ? services.dataFolder : QString());
}

QTEST_MAIN(TestProgramServices)
#include "tst_programservices.moc"
