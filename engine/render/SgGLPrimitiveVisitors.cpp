#include "engine/render/SgGLPrimitiveVisitors.h"

#include <array>
#include <cmath>

#include <GL/gl.h>

#include "engine/nodes/geometry/ExtrudeParams.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/render/SgGLMaterialBundle.h"
#include "engine/render/SgGLShapeDrawing.h"
#include "engine/render/SgGLStateReads.h"

namespace {

// How a cone, cylinder or sphere is drawn part by part: a material per
// part under a per-part binding; the interchange format's texture axes for a
// shape read from its files (s round the shape from its back, counter-
// clockwise seen from above, t up it; the caps cut from the image's middle,
// the top upright when the shape tips toward +Z, the bottom when it tips
// away). The shapes stand along z, turned upright by their reader: what the
// reader's +Z is, is -y here.
class ShapePartsScope {
public:
    ShapePartsScope(SgAction *action, SgGLRenderAction *render, SgNode *node) : m_pRender(render)
    {
        if (!m_pRender)
            return;
        const int id = node->GetClassID();
        const bool cylinder = id == SgCylinder::ClassID();
        const bool cone = id == SgCone::ClassID();
        const bool sphere = id == SgSphere::ClassID();
        if (!cylinder && !cone && !sphere)
            return;
        SgGLRenderAction::ShapeParts parts;
        parts.count = cylinder ? 3 : (cone ? 2 : 1);
        const int binding = SgGLStateReads::MaterialBinding(action);
        parts.colours = !sphere && (binding == SgMaterialBinding::PER_PART ||
                                    binding == SgMaterialBinding::PER_PART_INDEXED);
        auto *shape = static_cast<SgExtrude *>(node);
        const bool wrapped = shape->m_textureMapType.Get(true) == ExtrudeParams::kInterchangeTexture &&
                             TexturingOn(action);
        if (wrapped) {
            // The sides' u runs up the path from the base and v round the
            // profile from +x counter-clockwise (a sphere's v from its top
            // pole down): s = v - 1/4 puts s = 0 at the back, and GL's
            // repeat wraps the quarter below 0 round.
            static constexpr double kSides[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -0.25, 0, 0, 1};
            static constexpr double kSphere[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -0.25, 1, 0, 1};
            parts.texture[0] = sphere ? kSphere : kSides;
            if (!sphere) {
                // The caps' coordinates are their points' x and y at the
                // shape's size.
                const double radius = std::fabs(cylinder ? static_cast<SgCylinder *>(node)->m_radius.Get(true)
                                                          : static_cast<SgCone *>(node)->m_bottomRadius.Get(true));
                const double k = radius > 0.0 ? 0.5 / radius : 0.0;
                m_top = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1, 0, 0.5, 0.5, 0, 1};
                m_bottom = {k, 0, 0, 0, 0, -k, 0, 0, 0, 0, 1, 0, 0.5, 0.5, 0, 1};
                if (cylinder) {
                    parts.texture[1] = m_top.data();
                    parts.texture[2] = m_bottom.data();
                } else {
                    parts.texture[1] = m_bottom.data();
                }
            }
        }
        if (!parts.colours && !wrapped)
            return;
        m_pRender->m_ShapeParts = parts;
        m_bSet = true;
        // A sphere's poles lie on its z axis: turned upright as the reader
        // turns cones and cylinders, it takes its texture the same way. The
        // surface is the same sphere.
        m_bTurned = sphere && wrapped;
        if (m_bTurned)
            glRotated(-90.0, 1.0, 0.0, 0.0);
    }
    ~ShapePartsScope()
    {
        if (m_bTurned)
            glRotated(90.0, 1.0, 0.0, 0.0);
        if (m_bSet)
            m_pRender->m_ShapeParts = {};
    }
    ShapePartsScope(const ShapePartsScope &) = delete;
    ShapePartsScope &operator=(const ShapePartsScope &) = delete;

private:
    static bool TexturingOn(SgAction *action)
    {
        const int *on = TextureEnableElement::Get(action->GetState());
        return on && *on != 0;
    }

    SgGLRenderAction *m_pRender;
    bool m_bSet = false;
    bool m_bTurned = false;
    std::array<double, 16> m_top{};
    std::array<double, 16> m_bottom{};
};

} // namespace

void SgGLPrimitiveVisitors::VisitGeometricShape(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    glshape::NameScope names(render, node, false);
    glshape::OwnWinding winding(action);
    // The parts of a cone (sides, bottom) and of a cylinder (sides, top,
    // bottom) take a material each when the binding is per part; every
    // other binding draws the whole shape in the first.
    ShapePartsScope parts(action, render, node);
    node->DoAction(action);
}

namespace {

// The GL attribute groups a Boolean node changes around its operands and its
// result; popped however the traversal inside ends.
class BooleanAttribScope {
public:
    explicit BooleanAttribScope(bool active) : m_bActive(active)
    {
        if (m_bActive)
            glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    }
    ~BooleanAttribScope()
    {
        if (m_bActive)
            glPopAttrib();
    }
    BooleanAttribScope(const BooleanAttribScope &) = delete;
    BooleanAttribScope &operator=(const BooleanAttribScope &) = delete;

private:
    bool m_bActive;
};

} // namespace

void SgGLPrimitiveVisitors::VisitBoolean(SgAction *action, SgNode *node)
{
    auto *shape = static_cast<SgBoolean *>(node);
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    glshape::NameScope names(render, node, false);
    if (shape->IsExploded()) {
        // The operands as dashed outlines: both faces in line mode.
        BooleanAttribScope attributes(render != nullptr);
        if (render) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, kExplodedStipple);
        }
        shape->TraverseOperands(action);
    }
    if (!shape->Evaluate(action))
        return;
    BooleanAttribScope attributes(render != nullptr);
    if (render)
        glLineStipple(1, 0xFFFF);
    shape->TraverseResult(action);
}

void SgGLPrimitiveVisitors::VisitCube(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render || !render->InCurrentPass())
        return;
    auto *cube = static_cast<SgCube *>(node);
    glshape::NameScope names(render, node, true);
    glshape::OwnWinding winding(action);
    glshape::DrawGuarded(action, node, [&] {
        // Per face: normal, the face's right and up directions as seen from
        // outside; corners go bottom-left, top-left, top-right, bottom-right,
        // clockwise seen from outside, which is the front side. The picture
        // stands as scene files of the format expect: the four sides upright
        // with +Y up, the top upright when the cube tips toward +Z, the
        // bottom when its top tips toward -Z.
        struct Face {
            int n[3], right[3], up[3];
        };
        static constexpr Face kFaces[6] = {
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   // +Z
            {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // +X
            {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, // -Z
            {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // -X
            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // +Y
            {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  // -Y
        };
        static constexpr int kCornerSigns[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        // Images are stored bottom row first, so t = 0 is the picture's
        // bottom: the corners take the picture's corners upright.
        static constexpr GLdouble kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const Vec3 halfSizes = cube->HalfSizes();
        const double half[3] = {halfSizes.x, halfSizes.y, halfSizes.z};
        const int binding = SgGLStateReads::MaterialBinding(action);
        // The interchange order binds one material to each face, front,
        // back, left, right, top, bottom, for every per-part and per-face
        // binding: kInterchangeFace gives each drawn face its place there.
        static constexpr int kInterchangeFace[6] = {0, 3, 1, 2, 4, 5};
        const bool interchange = cube->m_faceOrder.Get(true) == SgCube::kInterchangeOrder;
        const bool perFace = interchange ? binding >= SgMaterialBinding::PER_PART &&
                                               binding <= SgMaterialBinding::PER_FACE_INDEXED
                                         : binding == kPerFace;
        const bool perPart = !interchange && binding == kPerPart;
        // The interchange format binds a cube's materials per face alone,
        // as a cylinder's and a cone's per part alone: bound per vertex,
        // it takes the first colour whole.
        const bool perVertex = !interchange && (binding == kPerVertex || binding == kPerVertexAlso);
        const bool bound = perFace || perPart || perVertex;
        SgGLMaterialBundle bundle(action->GetState());
        if (bound)
            glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        struct PopAttributes {
            bool pushed;
            ~PopAttributes()
            {
                if (pushed)
                    glPopAttrib();
            }
        } pop{bound};
        if (perVertex)
            glShadeModel(GL_SMOOTH);
        for (int f = 0; f < 6; ++f) {
            const Face &face = kFaces[f];
            if (names.GetCount() == 2)
                glLoadName(kCubeFaceNames[f]);
            if (perFace)
                bundle.Send(interchange ? kInterchangeFace[f] : f);
            else if (perPart)
                bundle.Send(face.n[2] != 0 ? 1 : 0);
            glBegin(GL_QUADS);
            glNormal3d(face.n[0], face.n[1], face.n[2]);
            for (int c = 0; c < 4; ++c) {
                int sign[3];
                for (int k = 0; k < 3; ++k)
                    sign[k] = face.n[k] + kCornerSigns[c][0] * face.right[k] + kCornerSigns[c][1] * face.up[k];
                if (perVertex)
                    bundle.Send((sign[0] > 0 ? 1 : 0) | (sign[1] > 0 ? 2 : 0) | (sign[2] > 0 ? 4 : 0));
                glTexCoord2dv(kTexCoords[c]);
                glVertex3d(sign[0] * half[0], sign[1] * half[1], sign[2] * half[2]);
            }
            glEnd();
        }
    });
}
