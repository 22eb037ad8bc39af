#pragma once

#include <QElapsedTimer>

#include <deque>

namespace pellucor {

// The recent speed of a transfer, over the last few seconds: an average since
// the start would hide a stall, a rate per chunk would flicker.
class TransferRate
{
public:
    void restart(qint64 bytes); // counting from `bytes` already there
    void note(qint64 bytes); // the total so far
    double bytesPerSecond(qint64 bytes) const;

private:
    struct Sample
    {
        qint64 ms;
        qint64 bytes;
    };
    QElapsedTimer m_clock;
    std::deque<Sample> m_samples;
};

} // namespace pellucor
