#include "engine/core/SgShapeDescriptor.h"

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
