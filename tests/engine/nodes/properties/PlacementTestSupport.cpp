/*
 * Test support for placement. A test action enables the transform, point and normal elements. A
 * probe node counts its visits and copies what those three elements hold in the action's state
 * each time it is visited. InitPlacementTestClasses must run before either is used. MaxDifference
 * and MatrixText compare matrices and print them in failure messages.
 */
#include "tests/engine/nodes/properties/PlacementTestSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/SgNodara.h"
#include "engine/core/SgElementClasses.h"

SG_ACTION_SOURCE(PlacementTestAction, "PlacementTestAction")
SG_CLASS_SOURCE(PlacementProbe, SgNode, SgFieldMngr, "PlacementProbe")

void PlacementTestAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Enable<TransformElement>();
    tables.Enable<PointElement>();
    tables.Enable<NormalElement>();
}

void PlacementProbe::DoAction(SgAction *action)
{
    ++m_visits;
    SgState *state = action->GetState();
    m_seenMatrix = TransformElement::Get(state);
    m_seenPoints = PointElement::Get(state);
    m_seenNormals = NormalElement::Get(state);
}

void InitPlacementTestClasses()
{
    // The static flag turns repeat calls into no-ops, so each test may call this freely.
    static bool done = false;
    if (done)
        return;
    done = true;
    SgNodara::Init();
    PlacementProbe::InitClass();
    PlacementTestAction::InitClass();
    // The probe came after the engine's start-up built the tables.
    SgAction::ReBuildVisitorsMaps();
}

// Largest absolute difference over all sixteen entries: 0 only when the matrices match entry for
// entry, whatever their sign.
double MaxDifference(const Mat4 &a, const Mat4 &b)
{
    double worst = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::fabs(a.Get(r, c) - b.Get(r, c)));
    return worst;
}

// Rows in order, entries split by spaces and rows by "; ": the identity prints as [1 0 0 0; 0 1 0
// 0; 0 0 1 0; 0 0 0 1].
std::string MatrixText(const Mat4 &m)
{
    std::ostringstream out;
    out << '[';
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out << (c ? " " : "") << m.Get(r, c);
        out << (r < 3 ? "; " : "]");
    }
    return out.str();
}
