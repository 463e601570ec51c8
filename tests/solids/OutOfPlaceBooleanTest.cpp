// The booleans that make their result as a geometry of its own give what
// the in-place ones leave in A, leave both operands as they were, and copy
// no face of A on the way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "tests/solids/SolidTestUtil.h"

namespace solvane::test {
namespace {

// Each operand comes from a factory, so every operation starts from fresh geometries; the in-place
// operation changes its A, and reusing one A would start later operations from an already cut
// solid.
struct Pair {
    const char *label;
    std::function<std::unique_ptr<GmGeom>()> a, b;
};

// Covers overlap, containment, operands apart, a shared face and an empty operand on either side,
// so both the path where the operands meet and the one where they don't are taken.
const Pair kPairs[] = {
    {"overlapping spheres of distinct sizes",
     [] { return FromMesh(uvSphereMesh(Vec3(0, 0, 0), 1.0, 24)); },
     [] { return FromMesh(uvSphereMesh(Vec3(0.4, 0.3, 0.2), 0.7, 16)); }},
    {"a box through a box", [] { return Box(Vec3(0, 0, 0), Vec3(2, 2, 2)); },
     [] { return Box(Vec3(0.5, 0.5, -1), Vec3(1.5, 1.5, 3)); }},
    {"boxes apart", [] { return Box(Vec3(0, 0, 0), Vec3(1, 1, 1)); },
     [] { return Box(Vec3(5, 5, 5), Vec3(6, 7, 8)); }},
    {"boxes sharing a face", [] { return Box(Vec3(0, 0, 0), Vec3(1, 1, 1)); },
     [] { return Box(Vec3(1, 0, 0), Vec3(2, 1, 1)); }},
    {"a box inside a sphere", [] { return FromMesh(uvSphereMesh(Vec3(0, 0, 0), 2.0, 32)); },
     [] { return Box(Vec3(-0.5, -0.5, -0.5), Vec3(0.5, 0.25, 0.5)); }},
    {"B empty", [] { return Box(Vec3(0, 0, 0), Vec3(1, 2, 3)); }, [] { return std::make_unique<GmGeom>(); }},
    {"A empty", [] { return std::make_unique<GmGeom>(); }, [] { return Box(Vec3(0, 0, 0), Vec3(1, 2, 3)); }},
};

// Pairs an in-place member, which changes this geometry and takes B by pointer, with its const
// counterpart returning a new geometry; member pointers let one loop run all three.
struct Op {
    const char *name;
    GmGeom *(GmGeom::*inPlace)(GmGeom *);
    std::unique_ptr<GmGeom> (GmGeom::*made)(const GmGeom &) const;
};

const Op kOps[] = {
    {"union", &GmGeom::unite, &GmGeom::united},
    {"intersection", &GmGeom::intersect, &GmGeom::intersected},
    {"difference", &GmGeom::subtract, &GmGeom::subtracted},
};

TEST(OutOfPlaceBoolean, GivesWhatTheInPlaceOneLeavesAndChangesNoOperand)
{
    for (const Pair &pair : kPairs) {
        for (const Op &op : kOps) {
            SCOPED_TRACE(std::string(pair.label) + ", " + op.name);
            // Operand sizes are read before either operation runs, so that the checks at the end
            // can show neither call changed A or B.
            std::unique_ptr<GmGeom> a = pair.a(), b = pair.b();
            const double volumeA = a->volume(), volumeB = b->volume();
            const long facesA = a->faceCount(), facesB = b->faceCount();

            // The in-place operation runs on a copy of A, taken before the copied-face counter is
            // read, so that copy's faces are not charged to the out-of-place call.
            std::unique_ptr<GmGeom> cut = std::make_unique<GmGeom>(*a);
            ((*cut).*op.inPlace)(b.get());

            // Only the difference of the counter across the out-of-place call is checked, so
            // copies made earlier in the test don't matter.
            const long copiedBefore = GmGeom::copiedFaceCount();
            std::unique_ptr<GmGeom> made = ((*a).*op.made)(*b);
            ASSERT_NE(made, nullptr);
            // Only a difference from nothing it can cut hands back a copy of A.
            const bool apart = !a->canInteract(b.get());
            if (!(apart && std::string(op.name) == "difference")) {
                EXPECT_EQ(GmGeom::copiedFaceCount() - copiedBefore, 0) << "A was copied";
            }

            EXPECT_NEAR(made->volume(), cut->volume(), 1e-9);
            EXPECT_EQ(made->faceCount(), cut->faceCount());
            EXPECT_EQ(made->solidCount(), cut->solidCount());
            // An empty result, such as the intersection of boxes apart or with an empty operand,
            // has no faces to check.
            if (made->faceCount() > 0) {
                EXPECT_TRUE(check_validity(*made).ok) << check_validity(*made).text();
            }
            // Face counts must match exactly; volumes only within 1e-12, as they are recomputed.
            EXPECT_EQ(a->faceCount(), facesA);
            EXPECT_EQ(b->faceCount(), facesB);
            EXPECT_NEAR(a->volume(), volumeA, 1e-12);
            EXPECT_NEAR(b->volume(), volumeB, 1e-12);
        }
    }
}

}  // namespace
}  // namespace solvane::test
