#pragma once

// The memory a window holds once it rests: /proc/self/status's VmRSS and its
// parts RssAnon, RssFile and RssShmem (the window's pixels shared with the X
// server), read a given time after its first paint while the event loop runs
// on, printed as "rest_MS_rss_kb=X", "rest_MS_anon_kb=X", "rest_MS_file_kb=X"
// and "rest_MS_shmem_kb=X".

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

// The number of kB after "FIELD:" in /proc/self/status, 0 when there is none.
inline qint64 statusKb(const QByteArray& status, const char* field)
{
    const QByteArray key = QByteArray(field) + ':';
    const qsizetype at = status.indexOf(key);
    if (at < 0)
        return 0;
    const qsizetype from = at + key.size();
    return status.mid(from, status.indexOf('\n', from) - from).trimmed().split(' ').value(0).toLongLong();
}

// `times` are in ms from the first paint, `paintedNs` on `clock`, rising.
inline void printRestingMemory(const QElapsedTimer& clock, qint64 paintedNs, std::initializer_list<int> times)
{
    constexpr std::pair<const char*, const char*> fields[]
        = {{"VmRSS", "rss"}, {"RssAnon", "anon"}, {"RssFile", "file"}, {"RssShmem", "shmem"}};
    for (const int time : times) {
        QEventLoop loop;
        const qint64 left = (paintedNs + qint64(time) * 1'000'000 - clock.nsecsElapsed()) / 1'000'000;
        QTimer::singleShot(std::max<qint64>(0, left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        QFile file(QStringLiteral("/proc/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray status = file.readAll();
        for (const auto& [field, name] : fields)
            std::printf("rest_%d_%s_kb=%lld\n", time, name, statusKb(status, field));
        std::fflush(stdout);
    }
}
