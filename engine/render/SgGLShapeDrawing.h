#pragma once
// What the render action's shape visitors of every family share: the names
// a visitor pushes for selection, the guard that costs a failing shape only
// itself, the one-time notes of what was not drawn, the winding primitives
// keep, and the face-set drawing that text draws its glyphs with. The
// families: groups and separators (SgGLGroupVisitors), face sets
// (SgGLFaceSetVisitors), primitives and Booleans (SgGLPrimitiveVisitors),
// text (SgGLTextVisitors), points and lines (SgGLLineVisitors), particles
// (SgGLParticleVisitors); their table is SgGLRenderAction::InitShapeVisitors.
#include <exception>
#include <vector>

#include <GL/gl.h>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/render/SgGLRenderAction.h"

class SgFaceSet;
class SgNode;

namespace glshape {

// What a picked face of a mesh drawn in parts is named: its part's first
// face in the whole (a character's glyph in its text) plus its own number.
extern thread_local int t_faceNameBase;

// The names a visitor pushed, popped however it leaves.
class NameScope {
public:
    NameScope(SgGLRenderAction *render, SgNode *node, bool shape)
        : m_pRender(render), m_nCount(render ? (shape ? render->PushShapeNames(node) : render->PushName(node)) : 0)
    {
    }
    ~NameScope()
    {
        if (m_pRender)
            m_pRender->PopNames(m_nCount);
    }
    NameScope(const NameScope &) = delete;
    NameScope &operator=(const NameScope &) = delete;
    int GetCount() const { return m_nCount; }

private:
    SgGLRenderAction *m_pRender;
    int m_nCount;
};

// Says once per node that it was not drawn, and why. Keyed by the node's
// serial as well as its address: a node made where a reported one was freed
// is a new node with its own message.
void ReportSkipped(SgNode *node, const char *why);

// Draws one shape; a failure costs that shape only. Traversal state pushed
// by the drawing is popped back.
template <class Fn>
void DrawGuarded(SgAction *action, SgNode *node, Fn &&draw)
{
    SgState *state = action->GetState();
    const int depth = state->GetDepth();
    try {
        draw();
    } catch (const std::exception &error) {
        while (state->GetDepth() > depth)
            action->PopState();
        ReportSkipped(node, error.what());
    }
}

// Faces that cannot be drawn are left out without a word per frame: the
// reader reports what it drops, and anything found only here is noted once
// per node (address and serial, as ReportSkipped keys them).
void NoteBadFaces(SgNode *node);

// A face set's faces drawn through the shared vertex-array builder (or,
// under another action, gathered by it); with `nameFaces` each face is named
// for selection, and `only`, when given, marks the faces to draw
// (SgGLFaceSetVisitors.cpp).
void DrawFaceSet(SgAction *action, SgGLRenderAction *render, SgFaceSet *faceSet, bool nameFaces,
                 const std::vector<char> *only = nullptr);

// Primitives wind their faces themselves, clockwise seen from outside. A
// shape-hints node says how the faces a file gives run: culling, which the
// hints switch on only for a known ordering, takes a primitive's back faces
// whatever the hints say of the file's faces, so that no primitive is drawn
// inside out. The
// ordering is read from the state, not from GL, so that a list compiled
// around the primitive holds the same calls.
class OwnWinding {
public:
    explicit OwnWinding(SgAction *action)
    {
        const int *ordering = OrderingElement::Get(action->GetState());
        m_bTurned = SgGLRenderAction::Of(action) && ordering && *ordering == SgShapeHints::COUNTERCLOCKWISE;
        if (m_bTurned)
            glCullFace(GL_BACK);
    }
    ~OwnWinding()
    {
        if (m_bTurned)
            glCullFace(GL_FRONT);
    }
    OwnWinding(const OwnWinding &) = delete;
    OwnWinding &operator=(const OwnWinding &) = delete;

private:
    bool m_bTurned;
};

} // namespace glshape
