// Binary STL export: what is drawn is written, in world coordinates, with
// one head whose count matches the records, facet normals of the
// transformed triangles, outward winding under mirroring, and every write
// checked. Every file written here passes admesh without errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgSkeleton.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgTransform.h"
#include "solids/GmBoxBuilder.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/SgExportStlAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"
#include "solids/modifiers/SgTwistModifier.h"
#include "tests/solids/StlTestUtil.h"

using namespace solvane;
using stltest::ReadStl;
using stltest::StlFile;

namespace {

class StlExport : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }

    std::string TempPath(const char *name) const
    {
        return ::testing::TempDir() + "stl_" + name + ".stl";
    }

    // Writes each node with one action into one file.
    std::string Export(const char *name, const std::vector<SgNode *> &nodes)
    {
        const std::string path = TempPath(name);
        std::FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        SgExportStlAction stl;
        stl.SetFile(file);
        for (SgNode *n : nodes)
            EXPECT_TRUE(stl.Apply(n)) << stl.GetWriteError();
        EXPECT_TRUE(stl.Finish()) << stl.GetWriteError();
        std::fclose(file);
        return path;
    }

    // Exports the node along a path from a root of its own, expecting the
    // export to fail and to leave no file behind; the reason it gives.
    std::string FailedExport(SgNode *node, const char *name, const std::string &what = std::string())
    {
        SgRef<SgSeparator> root(new SgSeparator);
        root->AddChild(node);
        SgPath at;
        at.Append(root.get());
        at.Append(node);
        SgPathList paths;
        paths.Add(at);
        const std::string path = TempPath(name);
        std::remove(path.c_str());
        std::string error;
        EXPECT_FALSE(SgExportStlAction::ExportPaths(path, paths, &error)) << what;
        EXPECT_FALSE(std::ifstream(path).good()) << what << ": the failed export left its file";
        return error;
    }

    // A separator with a transform and the shape.
    static SgRef<SgSeparator> Placed(SgNode *shape, const Vec3 &translation, const Rotation &rotation = Rotation(),
                                     const Vec3 &scale = Vec3(1, 1, 1))
    {
        SgRef<SgSeparator> sep(new SgSeparator);
        auto *t = new SgTransform;
        t->m_translation.Set(translation);
        t->m_rotation.Set(rotation);
        t->m_scaleFactor.Set(scale);
        sep->AddChild(t);
        sep->AddChild(shape);
        return sep;
    }
};

TEST_F(StlExport, ACubeUnderATranslationIsWrittenInWorldCoordinates)
{
    SgRef<SgSeparator> object = Placed(new SgSolvane(makeBox(2, 2, 2)), Vec3(10, 0, 0));
    const std::string path = Export("translated", {object.get()});
    StlFile stl = ReadStl(path);
    EXPECT_EQ(stl.bytes, 684u);
    EXPECT_EQ(stl.count, 12u);
    ASSERT_EQ(stl.records.size(), 12u);
    for (const auto &r : stl.records)
        for (const Vec3 &v : r.v) {
            EXPECT_GE(v.x, 9.0 - 1e-5);
            EXPECT_LE(v.x, 11.0 + 1e-5);
        }
    EXPECT_NEAR(stl.Volume(), 8.0, 1e-4);
    EXPECT_TRUE(stltest::AdmeshClean(path));
}

// Two objects: one head, whose count is the sum of both (the count at
// offset 80 is brought up to date after each object).
TEST_F(StlExport, TwoObjectsShareOneHeadWithTheSumOfTheirTriangles)
{
    SgRef<SgSeparator> a = Placed(new SgSolvane(makeBox(2, 2, 2)), Vec3(10, 0, 0));
    SgRef<SgSeparator> b = Placed(new SgSolvane(makeBox(2, 2, 2)), Vec3(-10, 0, 0));
    const std::string path = Export("two", {a.get(), b.get()});
    StlFile stl = ReadStl(path);
    EXPECT_EQ(stl.bytes, 1284u);
    EXPECT_EQ(stl.count, 24u);
    EXPECT_EQ(stl.records.size(), 24u);
    EXPECT_TRUE(stltest::AdmeshClean(path));

    // The same through the selection's paths.
    SgRef<SgSeparator> root(new SgSeparator);
    root->AddChild(a.get());
    root->AddChild(b.get());
    SgPathList paths;
    for (SgNode *n : {static_cast<SgNode *>(a.get()), static_cast<SgNode *>(b.get())}) {
        SgPath p;
        p.Append(root.get());
        p.Append(n);
        paths.Add(p);
    }
    const std::string viaPaths = TempPath("paths");
    std::string error;
    ASSERT_TRUE(SgExportStlAction::ExportPaths(viaPaths, paths, &error)) << error;
    EXPECT_EQ(ReadStl(viaPaths).count, 24u);
    EXPECT_TRUE(stltest::AdmeshClean(viaPaths));
}

// Facet normals are those of the transformed triangles: a rotated cube's
// normals are its rotated face normals; a mirrored cube keeps its facets
// facing out (winding reversed), with positive volume.
TEST_F(StlExport, NormalsAndWindingFollowTheTransform)
{
    struct Case {
        const char *name;
        Rotation rotation;
        Vec3 scale;
    } cases[] = {
        {"rotated", Rotation(Vec3(0, 0, 1), 0.5), Vec3(1, 1, 1)},
        {"tilted", Rotation(Vec3(1, 1, 0), 0.7), Vec3(1, 2, 1)},
        {"mirrored", Rotation(), Vec3(-1, 1, 1)},
        {"mirrored twice", Rotation(Vec3(0, 1, 0), 0.3), Vec3(-1, -1, 1)},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> object = Placed(new SgSolvane(makeBox(2, 2, 2)), Vec3(3, 1, 0), c.rotation, c.scale);
        const std::string path = Export(c.name, {object.get()});
        StlFile stl = ReadStl(path);
        ASSERT_EQ(stl.count, 12u) << c.name;
        const Mat3 r = c.rotation.GetMat3();
        for (const auto &rec : stl.records) {
            const Vec3 centroid = (rec.v[0] + rec.v[1] + rec.v[2]) / 3.0;
            EXPECT_GT(rec.n.Dot(centroid - Vec3(3, 1, 0)), 0.0) << c.name << ": a facet faces in";
            EXPECT_NEAR(rec.n.Length(), 1.0, 1e-5) << c.name;
            if (c.scale.x > 0 && c.scale.y == 1.0) {
                // One of the six rotated axis directions.
                double best = 0.0;
                for (Vec3 axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
                    best = std::max(best, std::abs(rec.n.Dot(r * axis)));
                EXPECT_NEAR(best, 1.0, 1e-5) << c.name << ": not a rotated face normal";
            }
        }
        EXPECT_GT(stl.Volume(), 0.0) << c.name;
        EXPECT_TRUE(stltest::AdmeshClean(path)) << c.name;
    }
}

// Cubes and procedural shapes are exported as drawn; the triangles of a cube
// node come from the same box the solids use.
// Booleans as a user writes them, without materials: the export is one
// closed mesh of the evaluated solid with the volume the operation leaves.
struct BooleanSceneCase {
    const char *name;
    const char *body; // the children of the root separator
    double volume;    // of the exact shapes; the tessellation stays a little below
};

class StlExportBooleanScene : public StlExport, public ::testing::WithParamInterface<BooleanSceneCase> {};

TEST_P(StlExportBooleanScene, ExportsOneClosedMeshOfTheResult)
{
    const BooleanSceneCase &c = GetParam();
    std::istringstream in(std::string("#VRML V1.0 ascii 102\n") + c.body);
    Vrml1InStream stream(in, "boolean.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root = new SgSeparator;
    ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    ASSERT_TRUE(stream.GetMessages().empty()) << stream.FormatMessages();
    const std::string path = Export(c.name, {root.get()});
    StlFile stl = ReadStl(path);
    EXPECT_GT(stl.count, 0u);
    EXPECT_TRUE(stltest::AdmeshClean(path));
    EXPECT_LT(stl.Volume(), c.volume * 1.02) << c.name;
    EXPECT_GT(stl.Volume(), c.volume * 0.9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    UserScenes, StlExportBooleanScene,
    ::testing::Values(
        // A sphere of radius 2 drilled through by a cylinder of radius 0.8:
        // 4/3 pi (r^2 - a^2)^(3/2).
        BooleanSceneCase{"SphereMinusCylinder",
                         "Boolean { operation 2 booleanEngine 0\n"
                         "Separator { Separator { Sphere { radius 2 } }\n"
                         "Separator { Cylinder { radius 0.8 height 6 } } } }\n",
                         4.0 / 3.0 * 3.141592653589793 * std::pow(4.0 - 0.64, 1.5)},
        // One operand is the operand itself.
        BooleanSceneCase{"OneOperand",
                         "Boolean { operation 1 booleanEngine 1\n"
                         "Separator { Separator { Sphere { radius 2 } } } }\n",
                         4.0 / 3.0 * 3.141592653589793 * 8.0},
        // (cube 3 with a unit ball on an edge, three quarters outside) less a
        // half ball of radius 1.2 on the front face.
        BooleanSceneCase{"Nested",
                         "Boolean { operation 2 booleanEngine 0\n"
                         "Separator { Separator { Boolean { operation 0 booleanEngine 0\n"
                         "Separator { Separator { Cube { width 3 height 3 depth 3 } }\n"
                         "Separator { Transform { translation (1.5,1.5,0) } Sphere { radius 1 } } } } }\n"
                         "Separator { Transform { translation (0,0,1.5) } Sphere { radius 1.2 } } } }\n",
                         27.0 + 0.75 * 4.0 / 3.0 * 3.141592653589793 - 0.5 * 4.0 / 3.0 * 3.141592653589793 * 1.728},
        // A half ellipsoid of semi-axes (1, 0.5, 1.5), turned in the face, out of a cube.
        BooleanSceneCase{"OperandWithNonUniformScale",
                         "Boolean { operation 2 booleanEngine 1\n"
                         "Separator { Separator { Cube { width 3 height 3 depth 3 } }\n"
                         "Separator { Transform { translation (0,0,1.5) rotation (0,0,1) 0.5 scaleFactor (1,0.5,1.5) }\n"
                         "Sphere { radius 1 } } } }\n",
                         27.0 - 0.5 * 4.0 / 3.0 * 3.141592653589793 * 0.75}),
    [](const ::testing::TestParamInfo<BooleanSceneCase> &info) { return info.param.name; });

TEST_F(StlExport, CubeNodesAreExported)
{
    auto *cube = new SgCube;
    cube->m_width.Set(2.0);
    cube->m_depth.Set(4.0);
    cube->m_height.Set(6.0);
    SgRef<SgSeparator> object = Placed(cube, Vec3(0, 0, 0));
    const std::string path = Export("cube_node", {object.get()});
    StlFile stl = ReadStl(path);
    EXPECT_EQ(stl.count, 12u);
    EXPECT_NEAR(stl.Volume(), 48.0, 1e-3);
    EXPECT_TRUE(stltest::AdmeshClean(path));

    // A procedural shape exports the face set it builds.
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(1.5);
    SgRef<SgSeparator> ball = Placed(sphere, Vec3(0, 0, 5));
    const std::string spherePath = Export("sphere_node", {ball.get()});
    StlFile round = ReadStl(spherePath);
    EXPECT_GT(round.count, 100u);
    EXPECT_EQ(round.count, round.records.size());
    const double ideal = 4.0 / 3.0 * 3.141592653589793 * 1.5 * 1.5 * 1.5;
    EXPECT_GT(round.Volume(), 0.9 * ideal);
    EXPECT_LT(round.Volume(), ideal);
    EXPECT_TRUE(stltest::AdmeshClean(spherePath));
}

// A write that does not reach the file is reported as a failure, never as
// a finished export.
TEST_F(StlExport, ShortWritesAreReportedAsFailure)
{
    std::FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    SgRef<SgSeparator> object = Placed(new SgSolvane(makeBox(2, 2, 2)), Vec3(0, 0, 0));
    SgExportStlAction stl;
    stl.SetFile(full);
    stl.Apply(object.get());
    EXPECT_FALSE(stl.Finish());
    EXPECT_TRUE(stl.HasWriteFailed());
    EXPECT_FALSE(stl.GetWriteError().empty());
    std::fclose(full);

    SgExportStlAction none;
    EXPECT_FALSE(none.Apply(object.get())) << "no file to write to";

    SgPathList paths;
    SgPath p;
    p.Append(object.get());
    paths.Add(p);
    std::string error;
    EXPECT_FALSE(SgExportStlAction::ExportPaths("/dev/full", paths, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SgExportStlAction::ExportPaths(TempPath("no/such/folder"), paths, &error));
}

}  // namespace

// The bundled sample scene draws two boxes whose indexed face sets take
// their points from a shared point node: both boxes are written.
TEST_F(StlExport, IndexedFaceSetsTakeTheirPointsFromThePointNode)
{
    std::ifstream file(std::string(FENNIX_TEST_DATA) + "/sample_scene.kvrx");
    ASSERT_TRUE(file);
    Vrml1InStream stream(file, "sample_scene.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    const std::string path = Export("sample_scene", {root.get()});
    StlFile stl = ReadStl(path);
    EXPECT_EQ(stl.count, 24u) << "two boxes of six quads each";
    // A box of side 2 and its twin scaled by one half.
    EXPECT_NEAR(stl.Volume(), 8.0 + 1.0, 1e-4);
    EXPECT_TRUE(stltest::AdmeshClean(path));
}

namespace {
// A tetrahedron as a point list and an indexed face set, its third corner
// given.
SgNode *Tetrahedron(const Vec3 &third)
{
    auto *points = new SgSeparator;
    auto *coords = new SgCoordinate3;
    const Vec3 p[] = {{0, 0, 0}, {1, 0, 0}, third, {0, 0, 1}};
    coords->m_point.SetVals(4, p);
    points->AddChild(coords);
    auto *faces = new SgIndexedFaceSet;
    const int index[] = {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1};
    faces->m_coordIndex.SetVals(16, index);
    points->AddChild(faces);
    return points;
}

SgSeparator *CubeOperand(const Vec3 &centre)
{
    auto *sep = new SgSeparator;
    auto *t = new SgTransform;
    t->m_translation.Set(centre);
    sep->AddChild(t);
    auto *cube = new SgCube;
    cube->m_width.Set(2.0);
    cube->m_height.Set(2.0);
    cube->m_depth.Set(2.0);
    sep->AddChild(cube);
    return sep;
}
}  // namespace

// A boolean under a twist is written twisted, as it is drawn and bounded.
TEST_F(StlExport, ABooleanIsWrittenWithTheModifiersInForce)
{
    SgRef<SgSeparator> root(new SgSeparator);
    auto *twist = new SgTwistModifier;
    twist->m_angle.Set(0.785398163397448);
    twist->m_boxSize.Set(Vec3f(2, 2, 4));
    root->AddChild(twist);
    SgRef<SgBoolean> boolean(new SgBoolean(SgBoolean::kUnion));
    boolean->GetSeparator()->AddChild(CubeOperand(Vec3(0, 0, -0.5)));
    boolean->GetSeparator()->AddChild(CubeOperand(Vec3(0, 0, 0.5)));
    root->AddChild(boolean.get());

    const std::string path = Export("twisted_boolean", {root.get()});
    StlFile stl = ReadStl(path);
    ASSERT_GT(stl.count, 0u);
    Vec3 lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    for (const auto &r : stl.records)
        for (const Vec3 &v : r.v)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
    const Range<Vec3f> drawn = SgBoundingBoxAction::CalcBoundingBox(SgPath(*root));
    EXPECT_GT(hi.x, 1.2) << "the union was written untwisted";
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lo[i], drawn.GetMin()[i], 1e-4) << "axis " << i;
        EXPECT_NEAR(hi[i], drawn.GetMax()[i], 1e-4) << "axis " << i;
    }
    EXPECT_TRUE(stltest::AdmeshClean(path));
}

// A boolean that cannot be evaluated makes the export fail, and the reason
// names the boolean; a file made by the failed export is not left behind.
TEST_F(StlExport, AFailedBooleanFailsTheExportNamingIt)
{
    SgRef<SgBoolean> boolean(new SgBoolean(SgBoolean::kUnion));
    boolean->SetName("drilled plate");
    boolean->GetSeparator()->AddChild(CubeOperand(Vec3(0, 0, 0)));
    auto *broken = new SgSeparator;
    auto *coords = new SgCoordinate3;
    const double nan = std::nan("");
    const Vec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 1}};
    coords->m_point.SetVals(4, p);
    broken->AddChild(coords);
    auto *mesh = new SgIndexedFaceSet;
    const int index[] = {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1};
    mesh->m_coordIndex.SetVals(16, index);
    broken->AddChild(mesh);
    boolean->GetSeparator()->AddChild(broken);

    const std::string path = TempPath("failed_boolean");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    SgExportStlAction stl;
    stl.SetFile(file);
    EXPECT_FALSE(stl.Apply(boolean.get()));
    EXPECT_FALSE(stl.Finish());
    std::fclose(file);
    EXPECT_NE(stl.GetWriteError().find("drilled plate"), std::string::npos) << stl.GetWriteError();

    const std::string error = FailedExport(boolean.get(), "failed_boolean_paths");
    EXPECT_NE(error.find("drilled plate"), std::string::npos) << error;
}

// A boolean result far from the origin, moved back by a transform above the
// boolean, is written where it stands: the result's points are moved in
// double and rounded to float once, as a plain cube's are. (Rounded to float
// first, a cube at 1e7 + 0.3 came out at [-1, 1].)
TEST_F(StlExport, ABooleanResultFarFromTheOriginKeepsItsPlaceWhenMovedBack)
{
    struct Case {
        double offset;
        bool twoOperands;  // a union of two overlapping cubes, else one cube
    };
    const Case cases[] = {{1e5, false}, {1e6, false}, {1e7, false}, {3e7, false},
                          {1e5, true},  {1e6, true},  {1e7, true}};
    for (const Case &c : cases) {
        SgRef<SgBoolean> boolean(new SgBoolean(SgBoolean::kUnion));
        boolean->GetSeparator()->AddChild(CubeOperand(Vec3(c.offset + 0.3, 0, 0)));
        if (c.twoOperands)
            boolean->GetSeparator()->AddChild(CubeOperand(Vec3(c.offset + 0.8, 0.5, 0)));
        SgRef<SgSeparator> root = Placed(boolean.get(), Vec3(-c.offset, 0, 0));
        const std::string path = Export("far_boolean", {root.get()});
        StlFile stl = ReadStl(path);
        ASSERT_GT(stl.count, 0u) << c.offset;
        Vec3 lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
        for (const auto &r : stl.records)
            for (const Vec3 &v : r.v)
                for (int axis = 0; axis < 3; ++axis) {
                    lo[axis] = std::min(lo[axis], v[axis]);
                    hi[axis] = std::max(hi[axis], v[axis]);
                }
        const double wantHigh = c.twoOperands ? 1.8 : 1.3;
        EXPECT_NEAR(lo.x, -0.7, 1e-5) << "offset " << c.offset << (c.twoOperands ? ", two cubes" : "");
        EXPECT_NEAR(hi.x, wantHigh, 1e-5) << "offset " << c.offset << (c.twoOperands ? ", two cubes" : "");
        EXPECT_NEAR(stl.Volume(), c.twoOperands ? 8.0 + 8.0 - 1.5 * 1.5 * 2.0 : 8.0, 1e-3) << c.offset;
        EXPECT_TRUE(stltest::AdmeshClean(path)) << c.offset;
    }
}

// A point that is not finite once transformed, or that no float holds, is
// no place in an STL file: the export fails naming the object and the
// coordinate, and leaves no file behind, whatever shape holds the point.
TEST_F(StlExport, CoordinatesNoFloatHoldsFailTheExportNamingTheObject)
{
    const double inf = HUGE_VAL, nan = std::nan("");
    auto cube = [] { return static_cast<SgNode *>(new SgCube); };
    auto solid = [] { return static_cast<SgNode *>(new SgSolvane(makeBox(2, 2, 2))); };
    auto mesh = [] { return Tetrahedron(Vec3(0, 1, 0)); };
    auto boolean = [] {
        auto *b = new SgBoolean(SgBoolean::kUnion);
        b->GetSeparator()->AddChild(CubeOperand(Vec3(0, 0, 0)));
        b->GetSeparator()->AddChild(CubeOperand(Vec3(1, 0, 0)));
        return static_cast<SgNode *>(b);
    };
    const struct {
        const char *what;
        std::function<SgNode *()> make;
    } shapes[] = {{"cube", cube}, {"solid", solid}, {"indexed face set", mesh}, {"boolean", boolean}};
    const struct {
        Vec3 translation;
        Vec3 scale;
        const char *says;
    } places[] = {
        {Vec3(1e39, 0, 0), Vec3(1, 1, 1), "no float holds"},
        {Vec3(0, -1e39, 0), Vec3(1, 1, 1), "no float holds"},
        {Vec3(nan, 0, 0), Vec3(1, 1, 1), "not finite"},
        {Vec3(0, 0, inf), Vec3(1, 1, 1), "not finite"},
        {Vec3(-inf, 0, 0), Vec3(1, 1, 1), "not finite"},
        {Vec3(0, 0, 0), Vec3(1e39, 1, 1), "no float holds"},
        {Vec3(3.5e38, 0, 0), Vec3(1, 1, 1), "no float holds"},
    };
    for (const auto &shape : shapes) {
        for (const auto &place : places) {
            SgRef<SgSeparator> object = Placed(shape.make(), place.translation, Rotation(), place.scale);
            object->SetName("far part");
            std::ostringstream described;
            described << shape.what << " at " << place.translation.x << " " << place.translation.y << " "
                      << place.translation.z << " scaled " << place.scale.x;
            const std::string what = described.str();
            const std::string error = FailedExport(object.get(), "not_finite", what);
            EXPECT_NE(error.find("far part"), std::string::npos) << what << ": " << error;
            EXPECT_NE(error.find(place.says), std::string::npos) << what << ": " << error;
        }
    }
    // Just inside what a float holds, the export goes through.
    SgRef<SgSeparator> near = Placed(new SgCube, Vec3(1e38, 0, 0));
    const std::string path = Export("largest", {near.get()});
    EXPECT_EQ(ReadStl(path).count, 12u);
}

// A shape whose own numbers make no point (a point or a size that is not
// finite, or that no float holds) fails the export naming it, as a misplaced
// one does, instead of the kernel's words alone.
TEST_F(StlExport, ShapesWithPointsThatAreNotFiniteFailTheExportNamingThem)
{
    const double inf = HUGE_VAL, nan = std::nan("");
    auto mesh = [](const Vec3 &bad) { return [bad] { return Tetrahedron(bad); }; };
    auto cube = [](double width) {
        return [width] {
            auto *c = new SgCube;
            c->m_width.Set(width);
            return static_cast<SgNode *>(c);
        };
    };
    auto sphere = [](double radius) {
        return [radius] {
            auto *s = new SgSphere;
            s->m_radius.Set(radius);
            return static_cast<SgNode *>(s);
        };
    };
    const struct {
        const char *what;
        std::function<SgNode *()> make;
    } shapes[] = {
        {"mesh with a nan point", mesh(Vec3(nan, 1, 0))},
        {"mesh with an infinite point", mesh(Vec3(0, inf, 0))},
        {"mesh with a point no float holds", mesh(Vec3(0, 1, -1e39))},
        {"cube of nan width", cube(nan)},
        {"cube of infinite width", cube(inf)},
        {"cube of a width no float holds", cube(1e39)},
        {"sphere of nan radius", sphere(nan)},
        {"sphere of infinite radius", sphere(inf)},
        {"sphere of a radius no float holds", sphere(1e39)},
    };
    for (const auto &shape : shapes) {
        SgRef<SgSeparator> object = Placed(shape.make(), Vec3(0, 0, 0));
        object->SetName("bad part");
        const std::string error = FailedExport(object.get(), "bad_points", shape.what);
        EXPECT_NE(error.find("\"bad part\""), std::string::npos) << shape.what << ": " << error;
    }
}

// A roof that cannot be built is as much a failure as a Boolean that cannot:
// the export fails naming it, and leaves no file of zero triangles behind.
TEST_F(StlExport, ARefusedRoofFailsTheExportNamingIt)
{
    SgRef<SgSkeleton> roof(new SgSkeleton);
    roof->SetName("shed roof");
    const std::string error = FailedExport(roof.get(), "refused_roof");
    EXPECT_NE(error.find("shed roof"), std::string::npos) << error;
}

namespace {

// Face lists over five points: a tetrahedron's four and a fifth that makes a
// square with three of them in the plane z = 0.
const Vec3 kRunPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};

struct FaceListCase {
    const char *name;
    std::vector<int> coordIndex;
    int faces;     // drawn and exported alike
    int triangles; // in the STL file
};

SgRef<SgSeparator> MeshOf(const std::vector<int> &coordIndex)
{
    SgRef<SgSeparator> mesh(new SgSeparator);
    auto *coords = new SgCoordinate3;
    coords->m_point.SetVals(static_cast<int>(std::size(kRunPoints)), kRunPoints);
    mesh->AddChild(coords);
    auto *faces = new SgIndexedFaceSet;
    faces->m_coordIndex.SetVals(static_cast<int>(coordIndex.size()), coordIndex.data());
    mesh->AddChild(faces);
    return mesh;
}

// The tetrahedron, its last face without the -1 after it.
const std::vector<int> kOpenEndedTetrahedron = {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3};

}  // namespace

// A face ends at a -1 or at the end of its list: the drawing (its normals
// count the faces), the STL file and the solid kernel see the same faces,
// the last one whether a -1 follows it or not.
TEST_F(StlExport, TheLastFaceOfAListIsAFaceWithOrWithoutItsEnd)
{
    const FaceListCase cases[] = {
        {"an empty list", {}, 0, 0},
        {"one face without its end", {0, 2, 1}, 1, 1},
        {"one face with its end", {0, 2, 1, -1}, 1, 1},
        {"a tetrahedron, every face ended", {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1}, 4, 4},
        {"a tetrahedron, the last face open", kOpenEndedTetrahedron, 4, 4},
        {"a square last, open", {0, 2, 1, -1, 0, 1, 4, 2}, 2, 3},
        {"separators in a row", {-1, 0, 2, 1, -1, -1, -1, 0, 1, 3}, 2, 2},
        {"an index past the points", {0, 2, 9, -1, 0, 1, 3}, 1, 1},
        {"a run of two last", {0, 2, 1, -1, 0, 1}, 1, 1},
    };
    for (const FaceListCase &c : cases) {
        SCOPED_TRACE(c.name);
        SgNormalGenerator drawn;
        drawn.SetInput(static_cast<int>(c.coordIndex.size()), c.coordIndex.data(),
                       static_cast<int>(std::size(kRunPoints)), kRunPoints);
        drawn.GenerateFaceNormals();
        EXPECT_EQ(drawn.GetFaceCount(), c.faces) << "faces drawn";

        SgRef<SgSeparator> mesh = MeshOf(c.coordIndex);
        auto *faces = static_cast<SgIndexedFaceSet *>(mesh->GetChild(1));
        std::unique_ptr<GmGeom> solid(
            SgSolvane::ConvertToGeom(faces, static_cast<int>(std::size(kRunPoints)), kRunPoints));
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->faceCount(), c.faces) << "faces of the solid";

        const StlFile stl = ReadStl(Export("face_list", {mesh.get()}));
        EXPECT_EQ(static_cast<int>(stl.count), c.triangles) << "triangles written";
    }
}

// A boolean whose operand is such a mesh takes the whole closed solid.
TEST_F(StlExport, ABooleanOfAMeshWhoseLastFaceIsOpenTakesTheWholeSolid)
{
    const double tetrahedron = 1.0 / 6.0;
    const double box = 27.0;
    const struct {
        SgBoolean::Operation operation;
        double volume;
    } cases[] = {{SgBoolean::kIntersection, tetrahedron}, {SgBoolean::kDifferenceFromFirst, box - tetrahedron}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        SgRef<SgBoolean> boolean(new SgBoolean(c.operation));
        auto *box = CubeOperand(Vec3(0.25, 0.25, 0.25));
        auto *cube = static_cast<SgCube *>(box->GetChild(1));
        cube->m_width.Set(3.0);
        cube->m_height.Set(3.0);
        cube->m_depth.Set(3.0);
        boolean->GetSeparator()->AddChild(box);
        SgRef<SgSeparator> mesh = MeshOf(kOpenEndedTetrahedron);
        boolean->GetSeparator()->AddChild(mesh.get());
        const std::string path = Export("open_ended_operand", {boolean.get()});
        const StlFile stl = ReadStl(path);
        ASSERT_GT(stl.count, 0u);
        EXPECT_NEAR(stl.Volume(), c.volume, 1e-6);
        EXPECT_TRUE(stltest::AdmeshClean(path));
    }
}
