#pragma once

// A main window wired to test doubles, a temporary program folder and the
// given addresses. The transport is real: tests point it at loopback servers.
// Tests reach the controls by their object names (Command1, Label5...), one
// for each control a user sees.

#include "downloads/DownloadService.h"
#include "net/Transport.h"
#include "platform/AlphaImage.h"
#include "support/CannedServer.h"
#include "support/Doubles.h"
#include "support/MediaPlayerDouble.h"
#include "support/SamplePage.h"
#include "window/Form1.h"
#include "window/ProgramServices.h"

#include <QAction>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

struct WindowFixture
{
    // A window whose video site and update server are `host`. Without one they
    // are the fixture's own loopback server, `site`, which answers the version
    // check with the current version and serves the pages extractVideo() makes.
    explicit WindowFixture(const QString& host = {})
    {
        // The pointer starts away from the window, wherever an earlier test left it.
        QCursor::setPos(0, 0);
        const QString at = host.isEmpty() ? u"127.0.0.1:"_s + QString::number(site.port()) : host;
        site.on("/quorbenjc/dmvt/jc.txt", {CannedServer::response(200, "V1.0", "text/plain")});
        services.settings.siteHost = at;
        services.settings.updateHost = at;
        services.settings.forumUrl = u"http://"_s + at + u"/bbs"_s;
        services.transport = &transport;
        services.player = &player;
        services.messageBoxes = &boxes;
        services.launcher = &launcher;
        services.programExit = &programExit;
        services.downloads
            = [this](QWidget&, const pellucor::Form1::Services&) -> pellucor::DownloadHandler& { return downloads; };
        services.saveDialog = &saveDialog;
        services.downloadService = &downloadService;
        services.programFolder = folder.path();
        services.dataFolder = folder.filePath(u"data"_s);
        services.settings.pictureLimits.inactivity = std::chrono::seconds(5);
        services.settings.pageLimits.inactivity = std::chrono::seconds(5);
        services.startDelay = std::chrono::hours(1); // tests run the check themselves
    }

    // With services.downloads set to none, the window gets the program's own
    // download windows, saving where saveDialog says.
    pellucor::Form1& window()
    {
        if (!form) {
            if (!services.downloads)
                services.downloads = &pellucor::downloadWindows;
            form = std::make_unique<pellucor::Form1>(services);
        }
        return *form;
    }

    // The window as the user gets it after the version check.
    pellucor::Form1& unlocked()
    {
        pellucor::Form1& w = window();
        w.Form_Load();
        runVersionCheck();
        return w;
    }

    // The start timer's tick, now; returns once the check is over.
    void runVersionCheck() { QMetaObject::invokeMethod(find<QTimer>(u"Timer1"_s), "timeout"); }

    template <class T> T* find(const QString& name) { return window().findChild<T*>(name); }
    QLabel* label(const QString& name) { return find<QLabel>(name); }
    QPushButton* button(const QString& name) { return find<QPushButton>(name); }
    pellucor::AlphaImage* alphaImage(const QString& name) { return find<pellucor::AlphaImage>(name); }
    QAction* action(const QString& name) { return find<QAction>(name); }
    QLineEdit* addressBox() { return find<QLineEdit>(u"Text1"_s); }
    QString status() { return label(u"Label5"_s)->text(); }

    // The pointer over the play icon, off the lit one, a click on the lit one.
    // The window need not be shown: the pointer is put where the icon is, or
    // beside the poster, and the icon reports it.
    void pointerOverIcon()
    {
        pellucor::AlphaImage* icon = alphaImage(u"aicAlphaImage1"_s);
        QCursor::setPos(icon->mapToGlobal(icon->rect().center()));
        emit icon->pointerOver();
    }
    void pointerOffLitIcon()
    {
        QCursor::setPos(window().mapToGlobal(offIcon));
        emit alphaImage(u"aicAlphaImage2"_s)->pointerLeave();
    }
    void clickLitIcon() { emit alphaImage(u"aicAlphaImage2"_s)->clicked(); }
    // A place in the window off the poster area and every control.
    static constexpr QPoint offIcon{650, 300};

    // In `after`, the user asks to close the window, and leaves the closing
    // dialog open for `open` before cancelling it: a modal loop runs all the
    // while, as a real dialog's does.
    void cancelledCloseHeldOpen(std::chrono::milliseconds after, std::chrono::milliseconds open)
    {
        boxes.answers = {QMessageBox::Cancel};
        boxes.whileShown = [open] {
            QEventLoop dialog;
            QTimer::singleShot(open, &dialog, &QEventLoop::quit);
            dialog.exec();
        };
        QTimer::singleShot(after, form.get(), [this] { form->close(); });
    }

    // Types `address` into the address box and presses 提取; returns once the
    // extraction is over.
    void extract(const QString& address)
    {
        addressBox()->setText(address);
        QTest::mouseClick(button(u"Command1"_s), Qt::LeftButton);
    }

    // Extracts a video page of the fixture's own server that names these
    // addresses, unlocking the window first if need be. What the extraction
    // asked of the player is forgotten.
    void extractVideo(const QString& video, const QString& poster = {})
    {
        QVERIFY2(services.settings.siteHost.endsWith(u':' + QString::number(site.port())),
                 "extractVideo needs the fixture's own server");
        if (!button(u"Command1"_s)->isEnabled())
            unlocked();
        const QByteArray page = SamplePage{u"author"_s, u"description"_s, u"2013-06-01"_s, {}, poster, video}.bytes();
        const QByteArray path = "/i/photo/" + QByteArray::number(++m_pages);
        site.on(path, {CannedServer::response(200, page)});
        extract(pageAddress(QString::fromLatin1(path.mid(9))));
        QCOMPARE(form->extraction().strData().text(pellucor::PageRecord::VideoAddress), video);
        player.takeCalls();
    }

    QString pageAddress(const QString& id) const { return services.settings.photoPagePrefix() + u"/"_s + id; }

    CannedServer site;
    QTemporaryDir folder;
    pellucor::Transport transport;
    pellucor::DownloadService downloadService{transport}; // what the program's own download windows run on
    pellucor::MediaPlayerDouble player;
    MessageBoxesDouble boxes;
    LauncherDouble launcher;
    ProgramExitDouble programExit;
    DownloadHandlerDouble downloads; // what the window downloads through, unless told otherwise
    SaveDialogDouble saveDialog;
    pellucor::Form1::Services services;
    std::unique_ptr<pellucor::Form1> form;

private:
    int m_pages = 0;
};
