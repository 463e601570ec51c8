#include "engine/nodes/geometry/SgTorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "platform/SgError.h"

namespace {

// Writes a circle's fields only when they change, so an unchanged torus
// sends no notices while it builds.
void SetCircle(SgCircle *circle, double radius, int segments)
{
    if (!circle)
        return;
    if (circle->m_radius.Get() != radius)
        circle->m_radius.Set(radius);
    if (circle->m_segments.Get() != segments)
        circle->m_segments.Set(segments);
}

} // namespace

SgTorus::SgTorus()
{
    AddField(m_radius1, "radius1", 1.0);
    AddField(m_radius2, "radius2", 0.25);
    AddField(m_sides, "sides", 20);
    SetQuietly(m_segments, 32);
    SetBuiltinMacro(true);
    DeferHeldNodes();
}

void SgTorus::MakeHeldNodes()
{
    InstallCurve(new SgCircle, kProfileSlot);
    InstallCurve(new SgCircle, kSpineSlot);
}

SgNode *SgTorus::DeferredSlotNode(int slot) const
{
    return slot == kProfileSlot || slot == kSpineSlot ? StandardNode<SgCircle>() : nullptr;
}

void SgTorus::PrepareTube()
{
    const double tube = IsUnitBuild() ? m_radius2.Get() / m_radius1.Get() : m_radius2.Get();
    SetCircle(dynamic_cast<SgCircle *>(GetSlotNode(kProfileSlot)), tube,
              ClampedCount(this, "sides", m_sides.Get(), 3));
}

void SgTorus::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    // Without a ring or a tube the sweep collapses onto a circle or a point
    // and leaves only flat caps behind.
    if (m_radius1.Get() == 0.0 || m_radius2.Get() == 0.0)
        throw SgInvalidArgument("SgTorus: a torus of radius 0 has no faces");
    PrepareTube();
    SetCircle(dynamic_cast<SgCircle *>(GetSlotNode(kSpineSlot)), IsUnitBuild() ? 1.0 : m_radius1.Get(),
              ClampedCount(this, "segments", m_segments.Get(), 3));
    SgExtrude::DoExtrude(faceSet, action);
}

std::string SgTorus::ResultKey(SgAction *action)
{
    return PrimitiveResultKey(action, SgCircle::ClassID(), {}, -1, kSpineSlot);
}

std::string SgTorus::UnitResultKey(SgAction *action, Vec3 &scale)
{
    // Radii given negative turn the circles half round: left to the
    // torus's own mesh.
    const double ring = m_radius1.Get();
    const double tube = m_radius2.Get();
    if (!(ring > 0.0) || !(tube > 0.0))
        return {};
    scale = Vec3(ring, ring, ring);
    return WithSizeRatio(UnitPrimitiveKey(action, SgCircle::ClassID(), {&m_radius1, &m_radius2}, true, -1, kSpineSlot), tube / ring);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
constexpr double kMinTorusRadius = 0.01;
constexpr double kTorusTubeStart = 0.2;
constexpr double kMaxTubeShare = 0.9999;
void SizeTorus(SgNode *s, SgCreationDrag &drag)
{
    const double r = std::max(drag.distance, kMinTorusRadius);
    if (drag.stage == 1) {
        SgFieldNumbers::SetDouble(s, "radius1", r);
        SgFieldNumbers::SetDouble(s, "radius2", kTorusTubeStart);
    } else {
        const double r1 = SgFieldNumbers::GetDouble(s, "radius1");
        SgFieldNumbers::SetDouble(s, "radius2", std::min(std::abs(r - r1), kMaxTubeShare * r1));
    }
}
Vec3 TorusHandle(SgNode *s, int i)
{
    const double r1 = SgFieldNumbers::GetDouble(s, "radius1");
    return Vec3(i == 0 ? r1 : r1 + SgFieldNumbers::GetDouble(s, "radius2"), 0, 0);
}
void SetTorusHandle(SgNode *s, int i, double d)
{
    if (i == 0)
        SgFieldNumbers::SetDouble(s, "radius1", d);
    else
        SgFieldNumbers::SetDouble(s, "radius2", std::abs(d - SgFieldNumbers::GetDouble(s, "radius1")));
}
const SgShapeHandles kTorusHandles{
    .count = 2, .position = TorusHandle, .set = SetTorusHandle, .fields = {"radius1", "radius2"}};
Range<Vec3f> TorusBox(SgNode *s, bool)
{
    auto *torus = static_cast<SgTorus *>(s);
    const double xy = torus->m_radius1.Get() + torus->m_radius2.Get();
    const double z = torus->m_radius2.Get();
    return Range<Vec3f>(Vec3f(Vec3(-xy, -xy, -z)), Vec3f(Vec3(xy, xy, z)));
}
// A ball of the tube's radius swept round the ring: the ring's extent and
// the ball's, added.
Range<Vec3f> TorusExtent(SgNode *s, const Mat4 &toFrame)
{
    auto *torus = static_cast<SgTorus *>(s);
    const Range<Vec3f> ring = SgRoundExtent::Disc(toFrame, torus->m_radius1.Get(), 0);
    const Range<Vec3f> ball = SgRoundExtent::Ball(toFrame, torus->m_radius2.Get());
    const Vec3f centre = (ball.GetMin() + ball.GetMax()) * 0.5f;
    return Range<Vec3f>(ring.GetMin() + (ball.GetMin() - centre), ring.GetMax() + (ball.GetMax() - centre));
}
} // namespace

const SgCreationSizing SgTorus::kDrag{.extent = SizeTorus};

SG_SHAPE_SOURCE(SgTorus, SgExtrude, "SgTorus", {.picture = SgShapePicture::kTorus, .creation = &SgTorus::kDrag, .handles = &kTorusHandles, .box = TorusBox, .extent = TorusExtent})
