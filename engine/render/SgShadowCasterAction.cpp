#include "engine/render/SgShadowCasterAction.h"

#include <utility>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShape.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/engines/SgParametric.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/groups/SgLOD.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgGLStateReads.h"
#include "utilities/math/Mat4.h"

SG_ACTION_SOURCE(SgShadowCasterAction, "SgShadowCasterAction")

namespace {

// The draw style whose faces the render action fills ("style").
constexpr int kStyleFilled = 4;

} // namespace

void SgShadowCasterAction::InitTables(ClassTables &tables)
{
    // What the render action passes over unseen is passed over here too;
    // every shape is unknown unless its class is named below.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgShape::ClassID(), VisitUnknown);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgSeparator::ClassID(), VisitDefault);
    tables.Visit(SgObject::ClassID(), VisitObject);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    tables.Visit(SgLayers::ClassID(), VisitDefault);
    tables.Visit(SgMaterial::ClassID(), VisitMaterial);
    tables.Visit(SgCube::ClassID(), VisitCube);
    tables.Visit(SgDrawStyle::ClassID(), VisitDefault);
    // The state a shape's build reads (its crease angle, points, font):
    // set as for the render action, so that the meshes are the same.
    for (int id : {SgShapeHints::ClassID(), SgCoordinate3::ClassID(), SgFont::ClassID(), SgFormat::ClassID()})
        tables.Visit(id, VisitDefault);
    for (int id : {SgSphere::ClassID(), SgCone::ClassID(), SgCylinder::ClassID()})
        tables.Visit(id, VisitRoundShape);
    tables.Visit(SgFaceSet::ClassID(), VisitFaceSet);
    // Drawn by rules of their own (the view's distance or direction, the
    // instance, a deformation, lines or points, an image's alpha).
    for (int id : {SgLOD::ClassID(), SgBillboard::ClassID(), SgParametricObject::ClassID(),
                   SgParametricModel::ClassID(), SgModifier::ClassID(), SgTexture2D::ClassID()})
        tables.Visit(id, VisitUnknown);
    tables.Enable<TransformElement>();
    tables.Enable<LayerFlagsElement>();
    tables.Enable<AlphaBlendElement>();
    tables.Enable<DrawOverElement>();
    // What a shape's build reads, so that a mesh built here is the one the
    // render action then finds (and one it built is found here).
    tables.EnableShapeBuildElements();
}

SgShadowCasterAction::SgShadowCasterAction()
{
    InitState();
}

bool SgShadowCasterAction::Apply(SgNode *node)
{
    m_Corners.clear();
    m_bComplete = true;
    m_bOverLimit = false;
    const bool applied = SgAction::Apply(node);
    m_bComplete = m_bComplete && applied;
    return applied;
}

bool SgShadowCasterAction::Room(size_t triangles)
{
    if (m_nTriangleLimit == 0 || TriangleCount() + triangles <= m_nTriangleLimit)
        return true;
    m_bOverLimit = true;
    m_bComplete = false;
    m_nTerminate = 1;
    std::vector<float>().swap(m_Corners);
    return false;
}

void SgShadowCasterAction::VisitUnknown(SgAction *action, SgNode *)
{
    // Nothing more is of use: the traversal ends here.
    static_cast<SgShadowCasterAction *>(action)->m_bComplete = false;
    action->m_nTerminate = 1;
}

void SgShadowCasterAction::VisitObject(SgAction *action, SgNode *node)
{
    // As the render action: a hidden object, or one on a hidden layer (an
    // index past the table counts as layer 0), draws nothing.
    auto *object = static_cast<SgObject *>(node);
    if (object->m_hide.Get(true) != 0)
        return;
    if (SgVecField<int, 1> *flags = SgGLStateReads::LayerFlags(action)) {
        const int count = flags->GetCount();
        int layer = object->m_layer.Get(true);
        if (layer < 0 || layer >= count)
            layer = 0;
        if (count > 0 && (flags->GetValue(layer, true) & SgLayers::kHidden) != 0)
            return;
    }
    node->DoAction(action);
}

void SgShadowCasterAction::VisitMaterial(SgAction *action, SgNode *node)
{
    // A see-through material puts the shapes after it in the transparent
    // pass, which the shadow frame does not draw.
    const std::vector<Color> &diffuse = static_cast<SgMaterial *>(node)->m_diffuseColor.GetValues();
    if (!diffuse.empty())
        AlphaBlendElement::Set(action->GetState(), node, diffuse.front().a < 1.0f ? 1 : 0);
}

bool SgShadowCasterAction::FacesFilled(SgAction *action, SgNode *node)
{
    // Faces drawn as lines or points leave no polygons; a style the render
    // action leaves to the one before is not followed here.
    const int *style = DrawStyleElement::Get(action->GetState());
    if (style && *style != kStyleFilled) {
        VisitUnknown(action, node);
        return false;
    }
    return true;
}

void SgShadowCasterAction::VisitCube(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgShadowCasterAction *>(action);
    if (TestTransparency(action, false, false) || !FacesFilled(action, node))
        return;
    auto *cube = static_cast<SgCube *>(node);
    // The corners the render action draws: x across the width, y across the
    // depth, z across the height; each face a quad, fanned from its first
    // corner.
    const Vec3 halfSizes = cube->HalfSizes();
    const double half[3] = {halfSizes.x, halfSizes.y, halfSizes.z};
    const Mat4 &m = TransformElement::Get(action->GetState());
    Vec3 corner[8];
    for (int c = 0; c < 8; ++c)
        corner[c] = m.MultPoint(Vec3((c & 1) ? half[0] : -half[0], (c & 2) ? half[1] : -half[1],
                                     (c & 4) ? half[2] : -half[2]));
    // Each face's corners in turn round it, clockwise seen from outside.
    static constexpr int kFaces[6][4] = {{4, 6, 7, 5}, {1, 5, 7, 3}, {0, 2, 6, 4},
                                         {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}};
    if (!self->Room(12))
        return;
    std::vector<float> &out = self->m_Corners;
    for (const auto &face : kFaces)
        for (int t = 1; t < 3; ++t)
            for (int k : {face[0], face[t], face[t + 1]})
                out.insert(out.end(), {float(corner[k].x), float(corner[k].y), float(corner[k].z)});
}

void SgShadowCasterAction::VisitRoundShape(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgShadowCasterAction *>(action);
    if (TestTransparency(action, false, false) || !FacesFilled(action, node))
        return;
    // A shape with its sides or a cap left out is open: the triangles
    // turning one way would not cover its outline.
    auto *shape = static_cast<SgExtrude *>(node);
    if (shape->m_cap0.Get(true) == 0 || shape->m_cap1.Get(true) == 0 || shape->m_mainPart.Get(true) == 0) {
        VisitUnknown(action, node);
        return;
    }
    // The shape finds or builds its mesh, as for the render action, and
    // hands it on, under the scale that sizes a shared unit mesh.
    SgNode *outer = std::exchange(self->m_pRoundShape, node);
    node->DoAction(action);
    self->m_pRoundShape = outer;
}

void SgShadowCasterAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgShadowCasterAction *>(action);
    auto *mesh = static_cast<SgFaceSet *>(node);
    // Points a modifier or a skin moved are drawn from elsewhere.
    if (!self->m_pRoundShape || mesh->GetPointCache()) {
        VisitUnknown(action, node);
        return;
    }
    const Vec3 *points = mesh->GetDeformedPoints();
    const size_t pointCount = size_t(mesh->GetVertexCount());
    const std::vector<unsigned short> &loops = mesh->m_loopCount.GetValues();
    const std::vector<unsigned short> &sizes = mesh->m_sizes.GetValues();
    const std::vector<int> &indexes = mesh->m_indexes.GetValues();
    if (loops.empty())
        return;
    if (!points || loops.size() > sizes.size()) {
        VisitUnknown(action, node);
        return;
    }
    // Every face is a triangle or a quad of one loop (as GL takes them
    // whole; a quad is the triangles (0, 1, 2) and (0, 2, 3)), on points
    // the mesh has; any other face is drawn otherwise.
    size_t corners = 0;
    for (size_t f = 0; f < loops.size(); ++f) {
        const unsigned n = sizes[f];
        if (loops[f] != 1 || (n != 3 && n != 4) || corners + n > indexes.size()) {
            VisitUnknown(action, node);
            return;
        }
        for (size_t k = corners; k < corners + n; ++k)
            if (indexes[k] < 0 || size_t(indexes[k]) >= pointCount) {
                VisitUnknown(action, node);
                return;
            }
        corners += n;
    }
    if (!self->Room(corners - 2 * loops.size()))
        return;
    const Mat4 &m = TransformElement::Get(action->GetState());
    std::vector<float> &out = self->m_Corners;
    corners = 0;
    for (size_t f = 0; f < loops.size(); ++f) {
        const int *face = &indexes[corners];
        const unsigned n = sizes[f];
        for (unsigned t = 1; t + 1 < n; ++t)
            for (int k : {face[0], face[t], face[t + 1]}) {
                const Vec3 p = m.MultPoint(points[k]);
                out.insert(out.end(), {float(p.x), float(p.y), float(p.z)});
            }
        corners += n;
    }
}
