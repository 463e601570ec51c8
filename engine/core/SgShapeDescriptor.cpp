#include "engine/core/SgShapeDescriptor.h"

#include <cmath>
#include <vector>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgNode.h"

namespace {
// By class offset; never destroyed, so that shapes released at exit still
// find their records.
std::vector<const SgShapeDescriptor *> &Records()
{
    static auto *records = new std::vector<const SgShapeDescriptor *>;
    return *records;
}
} // namespace

const SgShapeDescriptor *SgShapeDescriptor::Find(int classId)
{
    const int offset = classId - SgFieldMngr::GetBase();
    const std::vector<const SgShapeDescriptor *> &records = Records();
    return offset >= 0 && offset < static_cast<int>(records.size()) ? records[offset] : nullptr;
}

void SgShapeDescriptor::Register(int classId, const SgShapeDescriptor *descriptor)
{
    const int offset = classId - SgFieldMngr::GetBase();
    if (offset < 0)
        return;
    std::vector<const SgShapeDescriptor *> &records = Records();
    if (offset >= static_cast<int>(records.size()))
        records.resize(offset + 1, nullptr);
    records[offset] = descriptor;
}

namespace {
void SizeRadius(SgNode *shape, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(shape, "radius", drag.distance);
}
Vec3 RadiusHandle(SgNode *shape, int)
{
    return {SgFieldNumbers::GetDouble(shape, "radius"), 0, 0};
}
void SetRadiusHandle(SgNode *shape, int, double distance)
{
    SgFieldNumbers::SetDouble(shape, "radius", distance);
}
} // namespace

const SgCreationSizing SgCreationSizing::kRadius{.extent = SizeRadius};
const SgShapeHandles SgShapeHandles::kRadius{
    .count = 1, .position = RadiusHandle, .set = SetRadiusHandle, .fields = {"radius"}};

namespace {

// The frame's axes that the local x, y and z axes become, and where the
// local origin goes.
struct Axes {
    Vec3 origin;
    Vec3 axis[3];
};

Axes AxesOf(const Mat4 &m)
{
    Axes a;
    a.origin = m.MultPoint(Vec3(0, 0, 0));
    a.axis[0] = m.MultPoint(Vec3(1, 0, 0)) - a.origin;
    a.axis[1] = m.MultPoint(Vec3(0, 1, 0)) - a.origin;
    a.axis[2] = m.MultPoint(Vec3(0, 0, 1)) - a.origin;
    return a;
}

// The box about `centre` of the local ellipsoid with these half sizes along
// the local axes (0 for a flat one): along each axis of the frame, the
// length of the half sizes' images projected on it.
Range<Vec3f> Around(const Axes &a, const Vec3 &centre, double rx, double ry, double rz)
{
    Vec3 half;
    for (int j = 0; j < 3; ++j) {
        const double x = rx * a.axis[0][j], y = ry * a.axis[1][j], z = rz * a.axis[2][j];
        half[j] = std::sqrt(x * x + y * y + z * z);
    }
    return Range<Vec3f>(Vec3f(centre - half), Vec3f(centre + half));
}

} // namespace

namespace SgRoundExtent {

Range<Vec3f> Disc(const Mat4 &toFrame, double radius, double height)
{
    const Axes a = AxesOf(toFrame);
    const double r = std::fabs(radius);
    return Around(a, a.origin + a.axis[2] * height, r, r, 0);
}

Range<Vec3f> Ball(const Mat4 &toFrame, double radius)
{
    const Axes a = AxesOf(toFrame);
    const double r = std::fabs(radius);
    return Around(a, a.origin, r, r, r);
}

Range<Vec3f> Point(const Mat4 &toFrame, double height)
{
    const Vec3f p(toFrame.MultPoint(Vec3(0, 0, height)));
    return Range<Vec3f>(p, p);
}

Range<Vec3f> Join(const Range<Vec3f> &a, const Range<Vec3f> &b)
{
    Range<Vec3f> both = a;
    both.Extend(b);
    return both;
}

} // namespace SgRoundExtent
