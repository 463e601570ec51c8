#pragma once
// The cache that holds a result shape: a procedural shape's generated mesh or
// the solid library's boolean result.
#include "engine/core/SgCache.h"
#include "engine/core/SgRef.h"
#include "utilities/math/Vec3.h"
#include "engine/core/NodaraExport.h"

class SgShape;

class NODARA_API SgBooleanCache : public SgCache {
public:
    SgBooleanCache() = default;
    ~SgBooleanCache() override;

    // Lets go of the shape (deleted unless someone else holds a reference).
    void DestroyCache() override;

    SgShape *GetShape() const { return m_pShape; }
    // The cache holds a reference to the shape; a different shape stored in
    // its place is let go, so forgetting DestroyCache first leaks nothing.
    // `scale` is what the shape is drawn under: a mesh of unit size that
    // stands for a shape of any size (1, 1, 1 for a shape at its own size).
    void SetShape(SgShape *shape, const Vec3 &scale = Vec3(1.0, 1.0, 1.0));
    const Vec3 &GetScale() const { return m_scale; }
    bool IsScaled() const { return m_scale.x != 1.0 || m_scale.y != 1.0 || m_scale.z != 1.0; }

private:
    SgRef<SgShape> m_pShape;
    Vec3 m_scale{1.0, 1.0, 1.0};
};
