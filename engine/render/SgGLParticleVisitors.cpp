/*
 * Registers the render visitors for emitters and dynamic effects, and draws those nodes unlit as
 * particle points and box outlines. Under any other action, each visitor just runs the node's own
 * action. Otherwise it skips nodes outside the current pass and keeps the node's pick names pushed
 * for the whole visit. It then runs the node's action and draws only when the pass is not
 * additive. Each drawing is wrapped in a GL attribute push and pop, so lighting, the current
 * colour and the point size are restored afterwards.
 */
#include "engine/render/SgGLParticleVisitors.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/particles/SgDynamicEffect.h"
#include "engine/nodes/particles/SgEmitter.h"
#include "engine/render/SgGLEffectorSource.h"
#include "engine/render/SgGLRenderAction.h"

namespace {

// The first diffuse colour in force: the particles and outlines are drawn
// unlit in it.
void UseDiffuseColour(SgAction *action)
{
    // Only the first diffuse entry is read. A negative red component leaves the current colour as
    // it was.
    SgVecField<Color, 10> *diffuse = DiffuseColorElement::Get(action->GetState());
    if (diffuse && diffuse->GetCount() > 0) {
        const Color &c = diffuse->GetValues()[0];
        if (c.r >= 0.0f)
            glColor4f(c.r, c.g, c.b, c.a);
    }
}

// Pops exactly as many names as the constructor pushed, even when the node's action throws.
class ShapeNames {
public:
    ShapeNames(SgGLRenderAction *render, SgNode *node) : m_render(render), m_count(render->PushShapeNames(node)) {}
    ~ShapeNames() { m_render->PopNames(m_count); }
    ShapeNames(const ShapeNames &) = delete;
    ShapeNames &operator=(const ShapeNames &) = delete;

private:
    SgGLRenderAction *m_render;
    int m_count;
};

} // namespace

void SgGLParticleVisitors::Install(void (**table)(SgAction *, SgNode *))
{
    SgAction::SetVisitor(table, SgEmitter::ClassID(), VisitEmitter);
    SgAction::SetVisitor(table, SgDynamicEffect::ClassID(), VisitDynamicEffect);
    // The function-local static lives for the whole program, so the pointer given to Install stays
    // valid. Repeated calls pass the same object.
    static const SgGLEffectorSource effectors;
    SgEffectorSource::Install(&effectors);
}

// The arguments are half extents. The strip traces the loop at z = -c, then the loop at z = +c,
// joined through (-a, -b). The three separate lines join the remaining corners. With c = 0, both
// loops coincide and the result is a flat rectangle.
void SgGLParticleVisitors::DrawBoxOutline(double a, double b, double c)
{
    glBegin(GL_LINE_STRIP);
    glVertex3d(-a, -b, -c);
    glVertex3d(a, -b, -c);
    glVertex3d(a, b, -c);
    glVertex3d(-a, b, -c);
    glVertex3d(-a, -b, -c);
    glVertex3d(-a, -b, c);
    glVertex3d(a, -b, c);
    glVertex3d(a, b, c);
    glVertex3d(-a, b, c);
    glVertex3d(-a, -b, c);
    glEnd();
    glBegin(GL_LINES);
    glVertex3d(a, -b, -c);
    glVertex3d(a, -b, c);
    glVertex3d(a, b, -c);
    glVertex3d(a, b, c);
    glVertex3d(-a, b, -c);
    glVertex3d(-a, b, c);
    glEnd();
}

void SgGLParticleVisitors::VisitEmitter(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render) {
        node->DoAction(action);
        return;
    }
    if (!render->InCurrentPass())
        return;
    ShapeNames names(render, node);
    auto *emitter = static_cast<SgEmitter *>(node);
    // The node's action runs before the additive check, so an additive pass still gets the node's
    // state changes.
    emitter->DoAction(action);
    // Unlit: a pass that adds a light has nothing of it to add.
    if (render->m_bAdditivePass)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    UseDiffuseColour(action);
    glPointSize(kParticleSize);
    const Vec3 *points = emitter->GetPoints();
    const unsigned char *alive = emitter->GetLife();
    // Capping the count at the capacity keeps reads inside the point and life buffers. Only
    // entries whose life flag is nonzero are drawn.
    const int count = std::min(emitter->GetSize(), emitter->GetCapacity());
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        if (alive[i])
            glVertex3dv(&points[i].x);
    glEnd();
    // A width of 4 and a height of 2 give a rectangle from (-2, -1) to (2, 1) in the plane z = 0.
    DrawBoxOutline(emitter->m_width.Get(true) / 2.0, emitter->m_height.Get(true) / 2.0, 0.0);
    glPopAttrib();
}

void SgGLParticleVisitors::VisitDynamicEffect(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render) {
        node->DoAction(action);
        return;
    }
    if (!render->InCurrentPass())
        return;
    ShapeNames names(render, node);
    node->DoAction(action);
    if (render->m_bAdditivePass)
        return;
    // A dimension of (2, 4, 6) gives a box spanning -1..1, -2..2 and -3..3.
    const Vec3 half = static_cast<SgDynamicEffect *>(node)->m_dimension.Get(true) * 0.5;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    UseDiffuseColour(action);
    DrawBoxOutline(half.x, half.y, half.z);
    glPopAttrib();
}
