// A sphere, a cone and a cylinder make their profile curves only when
// something asks for them: a frame of many of them, of sizes of their own,
// builds one unit mesh per kind and leaves the others without curves, yet
// draws every one; asking for a curve afterwards gives the one the shape
// always had, and a profile set by hand shapes the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "tests/engine/render/SceneTextFrameFixture.h"

using rendertest::Near;
using rendertest::Pixel;
using rendertest::SceneTextFrameFixture;

namespace {

class PrimitiveCurvesFrameTest : public SceneTextFrameFixture {
protected:
    // The primitives of the scene, in file order.
    std::vector<SgGeometricShape *> Primitives()
    {
        std::vector<SgGeometricShape *> found;
        Collect(m_scene.get(), found);
        return found;
    }

private:
    static void Collect(SgNode *node, std::vector<SgGeometricShape *> &found)
    {
        if (node->IsGeometricShape())
            found.push_back(static_cast<SgGeometricShape *>(node));
        for (int i = 0; i < node->GetNumChildren(); ++i)
            Collect(node->GetChild(i), found);
    }
};

struct KindCase {
    const char *text; // %R: a size of the object's own
    int classId;
    int profileClass;
    int curves; // the nodes its separator holds once made
};

std::vector<KindCase> Kinds()
{
    return {{"Sphere { radius %R }", SgSphere::ClassID(), SgArc::ClassID(), 1},
            {"Cone { bottomRadius %R height 0.4 }", SgCone::ClassID(), SgCircle::ClassID(), 2},
            {"Cylinder { radius %R height 0.4 }", SgCylinder::ClassID(), SgCircle::ClassID(), 1}};
}

// `count` objects of the kind along x, of radii of their own, the middle
// one at the centre of the view.
std::string Row(const char *primitive, int count)
{
    std::string text = "#VRML V1.0 ascii\nSeparator {\n Material { diffuseColor 1 0 0 }\n";
    for (int i = 0; i < count; ++i) {
        std::string node = primitive;
        node.replace(node.find("%R"), 2, std::to_string(0.2 + 0.002 * i));
        text += " Separator { Translation { translation " + std::to_string((i - count / 2) * 0.05) +
                " 0 0 } " + node + " }\n";
    }
    return text + "}\n";
}

} // namespace

TEST_F(PrimitiveCurvesFrameTest, AFrameOfManyPrimitivesMakesTheCurvesOfOneAKind)
{
    constexpr int kObjects = 41;
    for (const KindCase &kind : Kinds()) {
        ReadIntoScene(Row(kind.text, kObjects));
        std::vector<SgGeometricShape *> shapes = Primitives();
        ASSERT_EQ(shapes.size(), static_cast<size_t>(kObjects)) << kind.text;
        for (SgGeometricShape *shape : shapes) {
            ASSERT_EQ(shape->GetClassID(), kind.classId) << kind.text;
            EXPECT_TRUE(shape->HeldNodesPending()) << kind.text << ": read";
            // Not even the group that would hold them is made yet.
            const SgGroup *held = shape->PeekHeldGroup();
            EXPECT_TRUE(!held || held->GetNumChildren() == 0) << kind.text << ": read";
        }
        ASSERT_TRUE(Render()) << kind.text;
        EXPECT_TRUE(Near(Centre(), Pixel{255, 0, 0})) << kind.text << ": the middle object is drawn";
        int made = 0;
        for (SgGeometricShape *shape : shapes)
            made += shape->HeldNodesPending() ? 0 : 1;
        // Every one shares the unit mesh that one of them built.
        EXPECT_LE(made, 1) << kind.text << ": curves made in the frame";

        // Asked for, the curves are those the shape always had.
        auto *shape = static_cast<SgExtrude *>(shapes.back());
        SgGenPolyLine *profile = shape->GetPolyline(SgExtrude::kProfileSlot);
        ASSERT_NE(profile, nullptr) << kind.text;
        EXPECT_EQ(profile->GetClassID(), kind.profileClass) << kind.text;
        EXPECT_EQ(shape->PeekHeldGroup()->GetNumChildren(), kind.curves) << kind.text;
        EXPECT_FALSE(shape->HeldNodesPending()) << kind.text;
        EXPECT_EQ(shape->GetScale() != nullptr, kind.classId == SgCone::ClassID()) << kind.text;
    }
}

TEST_F(PrimitiveCurvesFrameTest, AProfileSetByHandShapesTheFrame)
{
    // A cylinder seen along its axis: its circle fills the centre. Given a
    // small square profile instead, the centre stays and a point the circle
    // covered is empty.
    for (bool drawnFirst : {false, true}) {
        ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n Material { diffuseColor 1 0 0 }\n"
                      " Rotation { rotation 1 0 0 1.5708 }\n Cylinder { radius 1.5 height 0.5 }\n}\n");
        std::vector<SgGeometricShape *> shapes = Primitives();
        ASSERT_EQ(shapes.size(), 1u);
        auto *cylinder = static_cast<SgExtrude *>(shapes[0]);
        if (drawnFirst) {
            ASSERT_TRUE(Render());
            EXPECT_TRUE(Near(At(kSize / 2 + 16, kSize / 2), Pixel{255, 0, 0})) << "the circle";
        }
        auto *square = new SgPolyLine;
        const Vec3 corners[5] = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}, {-0.5, -0.5, 0}};
        square->AddLoop(5, corners);
        cylinder->SetPolyline(square, SgExtrude::kProfileSlot, true);
        EXPECT_EQ(cylinder->GetPolyline(SgExtrude::kProfileSlot), square);
        // The square took the circle's place.
        EXPECT_EQ(cylinder->GetSeparator()->GetNumChildren(), 1) << "drawn first " << drawnFirst;
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), Pixel{255, 0, 0})) << "drawn first " << drawnFirst;
        EXPECT_FALSE(Near(At(kSize / 2 + 16, kSize / 2), Pixel{255, 0, 0})) << "drawn first " << drawnFirst;
    }
}
