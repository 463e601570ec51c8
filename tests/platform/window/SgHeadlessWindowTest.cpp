// The headless window: messages reach the listener with the engine's
// numbers, timers tick on the clock in use, and an expose carries its clip
// box clipped to the window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/SgClock.h"
#include "platform/window/SgHeadlessWindow.h"
#include "platform/window/SgWindowMessages.h"

namespace {

struct Heard {
    unsigned message;
    std::uintptr_t wParam;
    SgRect clip;
};

class RecordingListener : public SgPlatformWindow::Listener {
public:
    int OnWindowMessage(SgPlatformWindow *window, unsigned message, std::uintptr_t wParam, std::intptr_t) override
    {
        heard.push_back({message, wParam, window->GetPaintClipBox()});
        if (message == SgWM::kTimer && killOnTick)
            window->KillTimer(wParam);
        return 1;
    }
    std::vector<Heard> heard;
    bool killOnTick = false;
};

class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetClock(&m_clock);
        m_window.SetListener(&m_listener);
    }
    void TearDown() override { SetClock(m_previous); }

    int Ticks() const
    {
        int ticks = 0;
        for (const Heard &h : m_listener.heard)
            ticks += h.message == SgWM::kTimer ? 1 : 0;
        return ticks;
    }

    SgVirtualClock m_clock{0, 0};
    SgClock *m_previous = nullptr;
    // The listener outlives the window, which says goodbye when it goes.
    RecordingListener m_listener;
    SgHeadlessWindow m_window{32, 24};
};

TEST_F(HeadlessWindowTest, TimerTicksEachIntervalUntilKilled)
{
    m_window.SetTimer(7, 20);
    m_clock.Advance(19);
    EXPECT_EQ(m_window.RunTimers(), 0) << "not due yet";
    m_clock.Advance(1);
    EXPECT_EQ(m_window.RunTimers(), 1);
    EXPECT_EQ(m_listener.heard.back().wParam, 7u) << "the tick carries the timer's id";
    m_clock.Advance(20);
    EXPECT_EQ(m_window.RunTimers(), 1) << "periodic";
    m_clock.Advance(100);
    EXPECT_EQ(m_window.RunTimers(), 1) << "a late timer ticks once, not once per missed interval";
    m_window.KillTimer(7);
    m_clock.Advance(100);
    EXPECT_EQ(m_window.RunTimers(), 0);
    EXPECT_EQ(Ticks(), 3);
}

TEST_F(HeadlessWindowTest, ListenerMayKillTheTimerThatTicks)
{
    m_listener.killOnTick = true;
    m_window.SetTimer(1, 10);
    m_clock.Advance(50);
    EXPECT_EQ(m_window.RunTimers(), 1);
    EXPECT_FALSE(m_window.HasTimer(1));
}

TEST_F(HeadlessWindowTest, ExposeIsClippedToTheWindowAndDestroyIsSentOnce)
{
    m_window.Expose({-5, 10, 100, 30});
    ASSERT_EQ(m_listener.heard.size(), 1u);
    const SgRect clip = m_listener.heard[0].clip;
    EXPECT_EQ(m_listener.heard[0].message, SgWM::kPaint);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 10);
    EXPECT_EQ(clip.right, 32);
    EXPECT_EQ(clip.bottom, 24);
    EXPECT_TRUE(m_window.GetPaintClipBox().IsEmpty()) << "no clip box outside a paint";
    m_window.DestroyWindow();
    m_window.DestroyWindow();
    EXPECT_EQ(m_listener.heard.back().message, SgWM::kDestroy);
    EXPECT_EQ(m_listener.heard.size(), 2u) << "one destroy message";
}

TEST(SgWindowMessagesTest, PointsAndWheelDeltasKeepTheirSigns)
{
    struct Case {
        int x;
        int y;
    };
    for (const Case &c : {Case{0, 0}, Case{-3, 7}, Case{640, -480}, Case{32767, -32768}}) {
        const std::intptr_t point = SgWM::MakePoint(c.x, c.y);
        EXPECT_EQ(SgWM::LowWord(point), c.x);
        EXPECT_EQ(SgWM::HighWord(point), c.y);
    }
    const std::uintptr_t wheel = SgWM::MakeWheelParam(-240, SgWM::kShiftBit);
    EXPECT_EQ(SgWM::HighWord(static_cast<std::intptr_t>(wheel)), -240);
    EXPECT_EQ(wheel & 0xFFFFu, SgWM::kShiftBit);
}

} // namespace

namespace {

// Draws for `cost` milliseconds of the virtual clock on every paint.
class CostlyPainter : public SgPlatformWindow::Listener {
public:
    CostlyPainter(SgVirtualClock &clock, int cost) : m_clock(clock), m_cost(cost) {}
    int OnWindowMessage(SgPlatformWindow *, unsigned message, std::uintptr_t, std::intptr_t) override
    {
        if (message == SgWM::kPaint) {
            ++paints;
            m_clock.Advance(m_cost);
        }
        return 1;
    }
    int paints = 0;

private:
    SgVirtualClock &m_clock;
    int m_cost;
};

} // namespace

// Edits that mark a paced window one after another: no paint while a burst
// goes on, one once it pauses, and while marks never pause, at most one per
// frame interval, so that however long a picture takes, drawing keeps to
// its share of the stream's time.
TEST_F(HeadlessWindowTest, PacedPaintsWaitForAPauseOrTheFrameInterval)
{
    struct Case {
        const char *what;
        int marks;
        int gapMs;
        int paintCost;
        int fewestPaints;
        int mostPaints;
    };
    const Case cases[] = {
        {"a short burst", 50, 1, 5, 0, 0},
        {"a stream of cheap pictures", 1000, 1, 5, 9, 11},
        {"a stream of dear pictures", 3000, 1, 400, 1, 3},
        {"edits with pauses between", 10, 40, 5, 10, 10},
    };
    for (const Case &c : cases) {
        SgVirtualClock clock(0, 0);
        SgClock *previous = SetClock(&clock);
        CostlyPainter painter(clock, c.paintCost);
        SgHeadlessWindow window(32, 24);
        window.SetListener(&painter);
        window.SetPacedPaints(true);
        const std::int64_t start = clock.Milliseconds();
        for (int i = 0; i < c.marks; ++i) {
            {
                SgPlatformWindow::PaintsDeferred edit;
                window.Invalidate();
            }
            clock.Advance(c.gapMs);
            window.RunTimers();
        }
        const int during = painter.paints;
        EXPECT_GE(during, c.fewestPaints) << c.what;
        EXPECT_LE(during, c.mostPaints) << c.what;
        const std::int64_t streamed = clock.Milliseconds() - start;
        EXPECT_LE(during * c.paintCost, streamed / 3 + c.paintCost) << c.what << ": drawing took over its share";
        // Once the marks stop, the last of them is shown, and nothing more.
        for (int waited = 0; waited < 2000 && window.GetPaintPacer().IsPending(); waited += 10) {
            clock.Advance(10);
            window.RunTimers();
        }
        EXPECT_FALSE(window.GetPaintPacer().IsPending()) << c.what << ": the last edit was never shown";
        const int after = painter.paints;
        EXPECT_LE(after - during, 1) << c.what;
        clock.Advance(5000);
        window.RunTimers();
        EXPECT_EQ(painter.paints, after) << c.what << ": painted with nothing marked";
        window.SetListener(nullptr);
        SetClock(previous);
    }
}

// A paint that comes for any other reason (an expose, a paint asked for at
// once) shows what was marked: the paced one is not drawn again after it.
TEST_F(HeadlessWindowTest, AnyPaintShowsThePacedMarks)
{
    CostlyPainter painter(m_clock, 1);
    SgHeadlessWindow window(32, 24);
    window.SetListener(&painter);
    window.SetPacedPaints(true);
    {
        SgPlatformWindow::PaintsDeferred edit;
        window.Invalidate();
    }
    EXPECT_EQ(painter.paints, 0) << "a deferred mark painted at once";
    window.Invalidate();
    EXPECT_EQ(painter.paints, 1) << "a paint asked for outside a deferral waited";
    m_clock.Advance(1000);
    window.RunTimers();
    EXPECT_EQ(painter.paints, 1) << "the marks shown by the paint were painted again";
    window.SetListener(nullptr);
}
