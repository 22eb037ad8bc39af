#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>

// The whole content of a file, or nothing when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A video response head that announces `length` body bytes, however many follow.
inline QByteArray videoHead(const QByteArray& statusLine, qint64 length, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(length)
        + "\r\n" + extra + "Connection: close\r\n\r\n";
}

// The user's home, and the configuration and settings in it, in `home` (a
// folder of the test's) for the life of the object: what the program finds
// there and what it keeps there stay out of the account running the tests.
struct HomeIn
{
    explicit HomeIn(const QString& home)
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        // QSettings reads XDG_CONFIG_HOME once per process.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/.config"));
    }
    ~HomeIn()
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    HomeIn(const HomeIn&) = delete;
    HomeIn& operator=(const HomeIn&) = delete;

    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
};

// Whether the process `pid` ignores `signal` now, as the kernel has it: a
// signal sent to see would race with any other sent after it.
inline bool ignoresSignal(qint64 pid, int signal)
{
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf("\nSigIgn:");
    if (at < 0)
        return false;
    const qsizetype start = at + int(sizeof "\nSigIgn:") - 1;
    const QByteArray mask = status.mid(start, status.indexOf('\n', start) - start).trimmed();
    return (mask.toULongLong(nullptr, 16) >> (signal - 1)) & 1;
}
