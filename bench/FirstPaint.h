#pragma once

// What the window benchmarks share: milliseconds for printing, and a filter
// that notes when the watched window paints for the first time.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>

inline double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

class FirstPaint : public QObject
{
public:
    bool seen = false;
    qint64 atNs = 0;
    const QElapsedTimer* clock = nullptr;
    std::function<void()> whenSeen; // optional

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint) {
            seen = true;
            atNs = clock->nsecsElapsed();
            if (whenSeen)
                whenSeen();
        }
        return QObject::eventFilter(watched, event);
    }
};
