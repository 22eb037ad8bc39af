#include "downloads/TransferRate.h"

namespace pellucor {

namespace {

constexpr qint64 WindowMs = 3000;

} // namespace

void TransferRate::restart(qint64 bytes)
{
    m_clock.start();
    m_samples.assign(1, {0, bytes});
}

void TransferRate::note(qint64 bytes)
{
    if (!m_clock.isValid())
        restart(0);
    const qint64 now = m_clock.elapsed();
    m_samples.push_back({now, bytes});
    // One sample from before the window stays, so that the rate spans all of it.
    while (m_samples.size() > 2 && m_samples[1].ms <= now - WindowMs)
        m_samples.pop_front();
}

double TransferRate::bytesPerSecond(qint64 bytes) const
{
    if (m_samples.empty())
        return 0;
    const qint64 elapsed = m_clock.elapsed() - m_samples.front().ms;
    return elapsed > 0 ? double(bytes - m_samples.front().bytes) * 1000.0 / double(elapsed) : 0;
}

} // namespace pellucor
