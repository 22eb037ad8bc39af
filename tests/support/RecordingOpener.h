#pragma once

// A stand-in for the desktop's URL opener (xdg-open), put first on PATH for the
// life of the object: each start records its arguments, one file per argument,
// byte for byte, and opens nothing. What the real launcher hands over can then
// be checked exactly, as the started process received it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

class RecordingOpener
{
public:
    RecordingOpener()
        : m_savedPath(qgetenv("PATH"))
    {
        const QString bin = m_dir.filePath(u"bin"_s);
        QDir().mkpath(bin);
        QDir().mkpath(recordFolder());
        // A start is written under a temporary name and renamed when complete,
        // so a record that can be seen is whole.
        QFile script(bin + u"/xdg-open"_s);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "record='"
                         + QFile::encodeName(recordFolder())
                         + "'/$$\n"
                           "mkdir \"$record.part\" || exit 1\n"
                           "n=0\n"
                           "for argument in \"$@\"; do\n"
                           "    n=$((n + 1))\n"
                           "    printf '%s' \"$argument\" >\"$record.part/$n\"\n"
                           "done\n"
                           "mv \"$record.part\" \"$record\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_savedPath);
    }
    ~RecordingOpener() { qputenv("PATH", m_savedPath); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    bool isValid() const { return m_dir.isValid() && QFile::exists(m_dir.filePath(u"bin/xdg-open"_s)); }

    // The arguments of every finished start, in no particular order.
    QList<QList<QByteArray>> starts() const
    {
        QList<QList<QByteArray>> all;
        const QDir records(recordFolder());
        for (const QString& start : records.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (start.endsWith(u".part"_s))
                continue;
            QList<QByteArray> arguments;
            for (int n = 1;; ++n) {
                QFile argument(records.filePath(start + u'/' + QString::number(n)));
                if (!argument.open(QIODevice::ReadOnly))
                    break;
                arguments.append(argument.readAll());
            }
            all.append(arguments);
        }
        return all;
    }

    // Forgets the starts recorded so far.
    void clear()
    {
        QDir(recordFolder()).removeRecursively();
        QDir().mkpath(recordFolder());
    }

private:
    QString recordFolder() const { return m_dir.filePath(u"starts"_s); }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
