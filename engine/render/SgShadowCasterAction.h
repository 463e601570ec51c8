#pragma once
// Gathers, on the processor, the triangles that the shadow frame's pass over
// the scene would draw, in the coordinates of the node it is applied to
// (the world, from the scene's root): the shadow library projects them into
// each light's view itself instead of drawing the scene in GL feedback mode
// (whose vertex program is compiled anew in every process where GL runs on
// the processor, and costs more than the frame).
//
// It knows the shapes whose drawing it repeats exactly, under the
// transforms, separators, groups, switches and objects in force, skipping
// what the opaque pass skips: cubes, as the render action draws them, and
// spheres, cones and cylinders, whose mesh (built, or shared with equal
// shapes and drawn under a scale) it takes from the shape as the render
// action does, face by face as the faces reach GL whole (a face the
// tessellator splits is not repeated here). The feedback pass it stands
// for draws every triangle of a mesh, however small the mesh is in the
// eye's view, and so does the gathering. A
// node whose drawing it does not know (any other shape, a level of detail,
// a billboard, a modifier, a draw style, a texture) makes the gathering
// incomplete: the caller then captures through feedback as before, so that
// no scene casts another shadow than it did.
#include <cstddef>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgShadowCasterAction : public SgAction {
    SG_ACTION_HEADER(SgShadowCasterAction)

    SgShadowCasterAction();
    ~SgShadowCasterAction() override = default;

    // Starts over: no triangles, complete until something unknown is met.
    bool Apply(SgNode *node) override;

    // Whether every drawn node was one whose triangles were taken.
    bool IsComplete() const { return m_bComplete; }
    // At most this many triangles are gathered: a scene of more ends the
    // gathering incomplete, before its corners take the memory (0: no limit).
    void SetTriangleLimit(size_t triangles) { m_nTriangleLimit = triangles; }
    bool IsOverLimit() const { return m_bOverLimit; }
    // The corners, x, y and z each, three a triangle (a quad of a face is
    // two triangles sharing its first corner, as GL fans a polygon). Every
    // shape gathered is a closed mesh whose triangles all turn the same way
    // seen from outside (under a mirroring transform, all the other way).
    const std::vector<float> &Corners() const { return m_Corners; }
    std::vector<float> TakeCorners() { return std::move(m_Corners); }
    size_t TriangleCount() const { return m_Corners.size() / 9; }

    static void VisitCube(SgAction *action, SgNode *node);
    // A sphere, cone or cylinder: the triangles of the mesh it draws.
    static void VisitRoundShape(SgAction *action, SgNode *node);
    // A face set is taken only as the mesh of such a shape: one from a file
    // or a tool need be neither closed nor wound one way.
    static void VisitFaceSet(SgAction *action, SgNode *node);
    static void VisitObject(SgAction *action, SgNode *node);
    static void VisitMaterial(SgAction *action, SgNode *node);
    // A node whose drawing is not known here: the gathering is incomplete.
    static void VisitUnknown(SgAction *action, SgNode *node);

private:
    // Whether faces drawn in the state are filled; false, the gathering
    // left incomplete, otherwise.
    static bool FacesFilled(SgAction *action, SgNode *node);
    // Whether `triangles` more stay within the limit; false, the gathering
    // ended incomplete and its corners dropped, otherwise.
    bool Room(size_t triangles);

    std::vector<float> m_Corners;
    // The round shape whose mesh is being traversed.
    SgNode *m_pRoundShape = nullptr;
    bool m_bComplete = true;
    size_t m_nTriangleLimit = 0;
    bool m_bOverLimit = false;
};
