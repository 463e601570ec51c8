/*
 * Keeps a counted reference to one result shape and its drawing scale; clearing releases the shape
 * and resets the scale.
 */
#include "engine/core/SgBooleanCache.h"

#include "engine/core/SgShape.h"

SgBooleanCache::~SgBooleanCache()
{
    DestroyCache();
}

void SgBooleanCache::DestroyCache()
{
    m_pShape.reset();
    m_scale = Vec3(1.0, 1.0, 1.0);
}

void SgBooleanCache::SetShape(SgShape *shape, const Vec3 &scale)
{
    if (shape != m_pShape.get())
        m_pShape = shape;
    m_scale = scale;
}
