#pragma once

#include "config/Settings.h"
#include "net/HttpFetch.h"

#include <QObject>
#include <QString>

namespace pellucor {

class MainWindow;
class Transport;

// What happens between the program's start and the moment 提取 can be used:
// the skin the window is loaded with, then, on the start timer's first tick,
// the check of the vendor's version file.
class Startup : public QObject
{
    Q_OBJECT
public:
    // The skin file is "skinh.she" in `programFolder`; the version file is
    // fetched as a page is, within the settings' page limits.
    Startup(const Settings& settings, const QString& programFolder, MainWindow& window, Transport& transport);

    void attachSkin();
    // The start timer's tick. True when the check is over and the timer goes off; false
    // when the program has ended, or for a tick that came while the check
    // waited for the version file.
    bool versionCheck();

signals:
    // The version is the current one: the address box and 提取, which Enter
    // presses, are to be unlocked.
    void unlocked();

private:
    Settings m_settings;
    QString m_skinFile;
    MainWindow& m_window;
    Transport& m_transport;
    // The wait for the version file handles events, the timer's ticks
    // included: only the first tick checks.
    bool m_versionCheckStarted = false;
};

} // namespace pellucor
