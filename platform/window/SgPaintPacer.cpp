#include "platform/window/SgPaintPacer.h"

#include <algorithm>

void SgPaintPacer::Mark(std::int64_t now)
{
    if (!m_pending)
        m_firstMark = now;
    m_pending = true;
    m_lastMark = now;
}

int SgPaintPacer::DueIn(std::int64_t now) const
{
    if (!m_pending)
        return -1;
    const std::int64_t spacing = kCostsBetweenPaints * m_lastCost;
    const std::int64_t interval = std::max<std::int64_t>(kMinIntervalMs, spacing);
    const std::int64_t wanted = std::min(m_lastMark + kQuietMs, m_firstMark + interval);
    // Right after an expensive picture the next waits its share even when
    // the edits paused: a script that edits, waits a little and edits again
    // would otherwise draw all the time.
    const std::int64_t due = std::max(wanted, m_lastPaintEnd + spacing);
    return static_cast<int>(std::max<std::int64_t>(due - now, 0));
}

void SgPaintPacer::Painted(std::int64_t start, std::int64_t end)
{
    m_pending = false;
    m_lastPaintEnd = end;
    m_lastCost = std::max<std::int64_t>(end - start, 0);
}
