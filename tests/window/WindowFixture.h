#pragma once

// A main window wired to test doubles, a temporary program folder and the
// given addresses. The network is real: tests point it at loopback servers.

#include "Form1.h"
#include "support/Doubles.h"
#include "support/MediaPlayerDouble.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

struct WindowFixture
{
    explicit WindowFixture(const QString& host)
    {
        services.addresses = {host, host, u"http://"_s + host + u"/bbs"_s};
        services.network = &network;
        services.player = &player;
        services.messageBoxes = &boxes;
        services.launcher = &launcher;
        services.programExit = &programExit;
        services.downloads = &downloads;
        services.programFolder = folder.path();
        services.dataFolder = folder.filePath(u"data"_s);
        services.pictureLimits.inactivity = std::chrono::seconds(5);
        services.pageLimits.inactivity = std::chrono::seconds(5);
        services.startDelay = std::chrono::hours(1); // tests run the check themselves
    }

    pellucor::Form1& window()
    {
        if (!form)
            form = std::make_unique<pellucor::Form1>(services);
        return *form;
    }

    // The window as the user gets it after a successful version check.
    pellucor::Form1& unlocked()
    {
        pellucor::Form1& w = window();
        w.Form_Load();
        w.on_Timer1_timeout();
        return w;
    }

    QString pageAddress(const QString& id) const { return services.addresses.photoPagePrefix() + u"/"_s + id; }

    QTemporaryDir folder;
    QNetworkAccessManager network;
    pellucor::MediaPlayerDouble player;
    MessageBoxesDouble boxes;
    LauncherDouble launcher;
    ProgramExitDouble programExit;
    DownloadHandlerDouble downloads;
    pellucor::Form1::Services services;
    std::unique_ptr<pellucor::Form1> form;
};
