/*
 * Implements the shape base's teardown and change handling, and the process-wide table through
 * which equal procedural shapes share one result. Add enters a result under its key in two maps
 * and marks the shape shared. For a marked shape, the destructor and OnChange call Forget, which
 * removes both entries and clears the mark. Every table access holds the one mutex.
 */
#include "engine/core/SgShape.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/SgModifiersCache.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgSharedShapes.h"

SgShape::~SgShape()
{
    // Leaving the table before the shape is torn down means Find cannot hand out a shape being
    // destroyed.
    if (m_bShared)
        SgSharedShapes::Forget(this);
    delete m_pModifierCache;
    m_pModifierCache = nullptr;
    m_pPointCache = nullptr;
}

void SgShape::OnChange(SgField *field)
{
    // An edited result no longer is what its key names.
    if (m_bShared)
        SgSharedShapes::Forget(this);
    if (m_pModifierCache)
        m_pModifierCache->Truncate(0);
    SgNode::OnChange(field);
}

Range<Vec3f> SgShape::BoundingBox()
{
    return Range<Vec3f>(Vec3f(0.0f, 0.0f, 0.0f), Vec3f(0.0f, 0.0f, 0.0f));
}

// --- The table of shared results -------------------------------------------

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<std::string, SgShape *> byKey;
    // The reverse map lets Forget find a key from the shape alone, and it keeps one result from
    // sitting under two keys.
    std::unordered_map<const SgShape *, std::string> keyOf;
};

Table &Shared()
{
    // Never destroyed: shapes released at exit still find it.
    static Table *table = new Table;
    return *table;
}

} // namespace

SgShape *SgSharedShapes::Find(const std::string &key)
{
    Table &table = Shared();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.byKey.find(key);
    return found == table.byKey.end() ? nullptr : found->second;
}

void SgSharedShapes::Add(const std::string &key, SgShape *result)
{
    if (!result || key.empty())
        return;
    Table &table = Shared();
    std::lock_guard<std::mutex> hold(table.lock);
    // A second Add under a taken key keeps the first result and leaves the new one unmarked.
    // Offering an already-held result under a new key also changes nothing.
    if (table.keyOf.count(result) || !table.byKey.emplace(key, result).second)
        return;
    table.keyOf.emplace(result, key);
    result->SetShared(true);
}

void SgSharedShapes::Forget(const SgShape *result)
{
    Table &table = Shared();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.keyOf.find(result);
    if (found == table.keyOf.end())
        return;
    table.byKey.erase(found->second);
    table.keyOf.erase(found);
    const_cast<SgShape *>(result)->SetShared(false);
}

std::size_t SgSharedShapes::GetCount()
{
    Table &table = Shared();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.byKey.size();
}

SG_SHAPE_SOURCE(SgShape, SgNode, "SgShape", {.picture = SgShapePicture::kShape})
