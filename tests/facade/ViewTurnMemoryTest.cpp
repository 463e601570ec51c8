// Turning the view of a scene of thousands of objects in the modeller keeps
// no memory once the drag ends: a turn changes where the scene is seen
// from, never what the objects hold. The press that starts a turn asks what
// lies under the cursor (a manipulator's handle takes the drag); that pick
// may look at what lies under the cursor, not at every object of the scene.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/document/SgDocumentFiles.h"
#include "facade/Viewing.h"
#include "platform/window/SgWindowMessages.h"
#include "tests/facade/FacadeTestSupport.h"

namespace {

using namespace facadetest;

// A scene of `count` objects at random places in a 100-unit cube, each a
// separator with its translation and its shape, as another program writes
// a crowd of small parts.
struct Crowd {
    const char *name;
    int count;
    // Every object a shape of a size of its own, of four kinds in turn;
    // otherwise equal spheres.
    bool mixed;
};

std::string CrowdScene(const Crowd &crowd)
{
    std::ostringstream out;
    out << "#VRML V1.0 ascii\nSeparator {\n";
    std::mt19937 places(1);
    std::uniform_real_distribution<double> along(-50.0, 50.0);
    std::uniform_real_distribution<double> size(0.15, 0.45);
    for (int i = 0; i < crowd.count; ++i) {
        out << "Separator { Transform { translation " << along(places) << ' ' << along(places) << ' '
            << along(places) << " } ";
        const double s = crowd.mixed ? size(places) : 0.3;
        switch (crowd.mixed ? i % 4 : 0) {
        case 0:
            out << "Sphere { radius " << s << " }";
            break;
        case 1:
            out << "Cube { width " << 2 * s << " height " << s << " depth " << 3 * s << " }";
            break;
        case 2:
            out << "Cone { bottomRadius " << s << " height " << 2 * s << " }";
            break;
        default:
            out << "Cylinder { radius " << s << " height " << 3 * s << " }";
            break;
        }
        out << " }\n";
    }
    out << "}\n";
    return out.str();
}

// The bytes the heap hands out now: the GL library's blocks as well as ours.
long long HeapInUse()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

class ViewTurnMemoryTest : public FacadeTest, public testing::WithParamInterface<Crowd> {
protected:
    // The timers that fall due within `milliseconds` (the refinement passes
    // after a turn) fire in order.
    void Advance(int milliseconds)
    {
        const std::int64_t target = m_clock.Milliseconds() + milliseconds;
        std::int64_t due = 0;
        while (m_window->NextTimerDue(due) && due <= target) {
            if (due > m_clock.Milliseconds())
                m_clock.SetMilliseconds(due);
            m_window->RunTimers();
        }
        m_clock.SetMilliseconds(target);
    }
    // A left drag from the middle of the window, as the window system sends
    // it, then the frames that follow it.
    void Turn()
    {
        m_window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(320, 240));
        for (int step = 1; step <= 8; ++step)
            m_window->Send(SgWM::kMouseMove, SgWM::kLeftButtonBit, SgWM::MakePoint(320 + 15 * step, 240 + 5 * step));
        m_window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(440, 280));
        Advance(2000);
    }
};

TEST_P(ViewTurnMemoryTest, TurningTheViewKeepsNoMemoryPerObject)
{
    const Crowd &crowd = GetParam();
    m_window = std::make_unique<SgHeadlessWindow>(640, 480);
    ASSERT_NE(m_facade->CreateViewer(m_window.get()), nullptr);
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / (std::string("turned_") + crowd.name + ".wrl");
    {
        std::ofstream out(file);
        out << CrowdScene(crowd);
    }
    const int read = Document()->Files().OpenFile(file.string().c_str(), true);
    std::filesystem::remove(file);
    ASSERT_EQ(read, SgDocumentFiles::kReadDone);
    // The left button turns the view, as the modeller's window starts.
    m_facade->GetViewing().OnRotateScene(1);
    m_window->Send(SgWM::kPaint, 0, 0);
    Advance(2000);
    // The first turn may leave what any turn reuses.
    Turn();
    const long long before = HeapInUse();
    constexpr int kTurns = 3;
    for (int turn = 0; turn < kTurns; ++turn)
        Turn();
    const long long kept = HeapInUse() - before;
    // A turn kept some 24 KB for every object of the scene, whatever lay
    // under the cursor. What a turn may still leave is the display lists
    // of the objects it brought near enough to be worth one, a few of a
    // crowd at each turn.
    constexpr long long kBytesPerObjectAndTurn = 4096;
    EXPECT_LT(kept, kBytesPerObjectAndTurn * crowd.count * kTurns)
        << kTurns << " turns of " << crowd.count << " objects kept " << kept << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Crowds, ViewTurnMemoryTest,
                         testing::Values(Crowd{"equal_spheres", 3000, false}, Crowd{"mixed_sizes", 1200, true}),
                         [](const testing::TestParamInfo<Crowd> &info) { return std::string(info.param.name); });

} // namespace
