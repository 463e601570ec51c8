#pragma once
// When a window that edits keep marking for painting paints: a burst of
// edits (a script's requests one after another) pays for one picture once it
// pauses, and a stream that does not pause still shows its progress, at most
// once per frame interval, so that drawing never takes more than a fixed
// share of the stream's time however long one picture of the scene takes.
//
//   pacer.Mark(now);                      // an edit asked for a picture
//   int wait = pacer.DueIn(now);          // 0: paint now; -1: nothing asked
//   pacer.Painted(start, end);            // any paint, asked for or not
#include <cstdint>
#include "platform/PlatformExport.h"

class PLATFORM_API SgPaintPacer {
public:
    // A pause this long ends a burst: a script that waits for the user, or
    // for the picture, sees it at once.
    static constexpr int kQuietMs = 15;
    // While marks keep coming, the picture is at most this old...
    static constexpr int kMinIntervalMs = 100;
    // ... or this many times the last picture's cost, so that a stream
    // spends at most a quarter of its time drawing.
    static constexpr int kCostsBetweenPaints = 3;

    void Mark(std::int64_t now);
    bool IsPending() const { return m_pending; }
    // Milliseconds until the paint is due (0 when it is due now), -1 when
    // nothing waits for one.
    int DueIn(std::int64_t now) const;
    // A paint ran from `start` to `end`: whatever was marked before is shown.
    void Painted(std::int64_t start, std::int64_t end);
    std::int64_t GetLastPaintCost() const { return m_lastCost; }

private:
    bool m_pending = false;
    std::int64_t m_firstMark = 0;
    std::int64_t m_lastMark = 0;
    std::int64_t m_lastPaintEnd = 0;
    std::int64_t m_lastCost = 0;
};
