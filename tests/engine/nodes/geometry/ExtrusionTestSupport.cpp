/*
 * Helpers for the swept-shape tests. BuildResult puts the shape under a temporary separator, after
 * an optional StateTestNode that runs the caller's callback, applies one StateTestAction, and
 * detaches the shape again. It returns the shape's result cache as a face set. BuildMesh goes on
 * to the shape's sized result and keeps any separate copy alive in a static list. ReadFaces turns
 * a face set's per-face, per-loop and flat index arrays back into MeshFace loops, which Centroid
 * and InwardFaces use to judge face orientation.
 */
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

#include "engine/core/SgAction.h"
#include "engine/core/SgSeparator.h"
#include "tests/engine/core/StateTestSupport.h"

std::vector<int> MeshFace::All() const
{
    std::vector<int> all;
    for (const std::vector<int> &loop : loops)
        all.insert(all.end(), loop.begin(), loop.end());
    return all;
}

// This only forwards; BuildResult calls it on every build as well.
void InitExtrusionTests()
{
    InitStateTestClasses();
}

SgRef<SgPolyLine> MakePolyLine(const std::vector<Vec3> &points, bool closed)
{
    return MakePolyLine(std::vector<std::vector<Vec3>>{points}, closed);
}

SgRef<SgPolyLine> MakePolyLine(const std::vector<std::vector<Vec3>> &loops, bool closed)
{
    SgRef<SgPolyLine> line = new SgPolyLine;
    for (const std::vector<Vec3> &loop : loops)
        line->AddLoop(int(loop.size()), loop.data());
    line->m_closed.Set(closed ? 1 : 0);
    return line;
}

std::vector<Vec3> Square(double h)
{
    return {{-h, -h, 0.0}, {h, -h, 0.0}, {h, h, 0.0}, {-h, h, 0.0}};
}

SgFaceSet *BuildMesh(SgGeometricShape *shape)
{
    return BuildMesh(shape, nullptr);
}

SgFaceSet *BuildMesh(SgGeometricShape *shape, const std::function<void(SgAction *)> &before)
{
    if (!BuildResult(shape, before))
        return nullptr;
    // When the sized result is an object other than the result cache, `sized` is its only holder
    // in this function. The static list keeps a reference, so the returned raw pointer stays valid
    // until the program ends.
    static std::vector<SgRef<SgShape>> kept;
    SgRef<SgShape> sized = shape->GetSizedResult();
    auto *mesh = dynamic_cast<SgFaceSet *>(sized.get());
    // A sized result that is not a face set gives null here, even though the build itself
    // succeeded.
    if (mesh && mesh != shape->GetResultCache())
        kept.push_back(sized);
    return mesh;
}

SgFaceSet *BuildResult(SgGeometricShape *shape)
{
    return BuildResult(shape, nullptr);
}

SgFaceSet *BuildResult(SgGeometricShape *shape, const std::function<void(SgAction *)> &before)
{
    InitExtrusionTests();
    SgRef<SgSeparator> root = new SgSeparator;
    // The setter is added first, so its callback runs on the action before the shape is visited.
    if (before) {
        SgRef<StateTestNode> setter = new StateTestNode;
        setter->m_visit = [before](SgAction *action, StateTestNode *) { before(action); };
        root->AddChild(setter.get());
    }
    root->AddChild(shape);
    StateTestAction action;
    const bool applied = action.Apply(root.get());
    // The shape is detached whether or not the action applied, so the caller's node does not stay
    // under the temporary root.
    root->DeleteChild(shape);
    if (!applied)
        return nullptr;
    return dynamic_cast<SgFaceSet *>(shape->GetResultCache());
}

// The face set keeps one loop count per face, one size per loop across all faces, and one flat
// index list, so `loop` and `index` run on across faces. For example, loop counts {1, 2} and sizes
// {3, 4, 3} give face 0 indexes 0–2, and face 1 the loops 3–6 and 7–9.
std::vector<MeshFace> ReadFaces(SgFaceSet &mesh)
{
    std::vector<MeshFace> faces;
    int loop = 0;
    int index = 0;
    for (int f = 0; f < mesh.GetFaceCount(); ++f) {
        MeshFace face;
        face.surface = mesh.m_surfID.GetValue(f);
        const int loops = mesh.m_loopCount.GetValue(f);
        for (int l = 0; l < loops; ++l, ++loop) {
            const int size = mesh.m_sizes.GetValue(loop);
            std::vector<int> indexes;
            for (int k = 0; k < size; ++k)
                indexes.push_back(mesh.m_indexes.GetValue(index++));
            face.loops.push_back(indexes);
        }
        faces.push_back(face);
    }
    return faces;
}

Vec3 Centroid(SgFaceSet &mesh, const MeshFace &face)
{
    Vec3 sum;
    // Only the first loop is averaged; an empty first loop returns `sum` undivided.
    const std::vector<int> all = face.loops.front();
    for (int index : all)
        sum += mesh.m_vertices.GetValue(index);
    return all.empty() ? sum : sum / double(all.size());
}

std::vector<int> InwardFaces(SgFaceSet &mesh, const std::function<Vec3(const Vec3 &)> &inside)
{
    // Face normals are evaluated before any is read; face f of ReadFaces is paired with
    // GetFaceNormal(f).
    mesh.EvaluateFaceNormals(false);
    const std::vector<MeshFace> faces = ReadFaces(mesh);
    std::vector<int> wrong;
    for (size_t f = 0; f < faces.size(); ++f) {
        const Vec3 centre = Centroid(mesh, faces[f]);
        const Vec3 normal = mesh.GetFaceNormal(int(f));
        // A face is listed when its normal points towards the inside point or lies along the face.
        // With centroid (1,0,0) and inside (0,0,0) the offset is (1,0,0): normal (1,0,0) gives 1
        // and passes, while (−1,0,0) gives −1 and is listed.
        if (normal.Dot(centre - inside(centre)) <= 0.0)
            wrong.push_back(int(f));
    }
    return wrong;
}
