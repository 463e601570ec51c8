// What a primitive costs beside its fields, made and once drawn. A large
// scene's primitives of distinct sizes draw one shared unit mesh each under
// their own scale, so what stays per object is the node and the record of
// its result: a group of its own to hold that record (and its list of
// fathers and its cache table) was most of what a sphere cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/properties/SgTransform.h"
#include "tests/engine/memory/AllocationCount.h"
#include "tests/engine/render/RenderFrameFixture.h"

namespace {

// The procedural primitives a user makes from the toolbar or a file names.
const char *const kPrimitives[] = {"SgSphere", "SgCone",  "SgCylinder", "SgTorus",  "SgBox",
                                   "SgPlane",  "SgPrizm", "SgRevolve",  "SgExtrude", "SgGeoSphere"};

// Made, a primitive is the node alone: what it builds from (its curves,
// the group that holds them) and what it keeps of a build are made when
// first needed.
TEST(PrimitiveMemoryTest, MakingAPrimitiveTakesOneAllocation)
{
    for (const char *name : kPrimitives) {
        const int id = SgFieldMngr::GetClassIDFromName(name);
        ASSERT_NE(id, 0) << name;
        SgRef<SgFieldMngr> first(SgFieldMngr::Create(id));
        ASSERT_NE(dynamic_cast<SgGeometricShape *>(first.get()), nullptr) << name;
        constexpr int kNodes = 10;
        std::vector<SgRef<SgFieldMngr>> nodes;
        nodes.reserve(kNodes);
        const AllocationCount count;
        for (int i = 0; i < kNodes; ++i)
            nodes.emplace_back(SgFieldMngr::Create(id));
        const long long made = count.Count();
        EXPECT_EQ(made, kNodes) << name << ": " << static_cast<double>(made) / kNodes << " allocations a node";
        int grouped = 0;
        for (const SgRef<SgFieldMngr> &node : nodes)
            grouped += static_cast<SgGeometricShape *>(node.get())->PeekHeldGroup() ? 1 : 0;
        EXPECT_EQ(grouped, 0) << name << ": new primitives made their group";
    }
}

// An extrusion built from the record every one starts from keeps no record
// of its own (some 150 bytes): only one given other values does. What an
// extrusion adds to a shape is its fields, its curve slots and a pointer.
TEST(PrimitiveMemoryTest, AnExtrusionKeepsNoRecordOfTheDefaultParameters)
{
    constexpr size_t kFields = 11 * sizeof(SgFInt);
    constexpr size_t kSlots = SgExtrude::kSlotCount * sizeof(void *);
    EXPECT_LE(sizeof(SgExtrude), sizeof(SgGeometricShape) + kFields + kSlots + sizeof(void *));
    SgRef<SgExtrude> plain = new SgExtrude;
    const AllocationCount count;
    SgRef<SgExtrude> second = new SgExtrude;
    EXPECT_EQ(count.Count(), 1);
    EXPECT_EQ(second->GetParams().startCapType, ExtrudeParams::kFlatCap);
    EXPECT_EQ(second->GetParams().textureMapType, 1);
    EXPECT_TRUE(second->GetParams().startRings.empty());

    ExtrudeParams changed;
    changed.startCapType = ExtrudeParams::kPoleCap;
    changed.axis = Vec3(1.0, 0.0, 0.0);
    second->SetParams(changed);
    EXPECT_EQ(second->GetParams().startCapType, ExtrudeParams::kPoleCap);
    EXPECT_EQ(second->GetParams().axis, Vec3(1.0, 0.0, 0.0));
    EXPECT_EQ(plain->GetParams().startCapType, ExtrudeParams::kFlatCap) << "the record was shared";
    // Back to the standard record.
    second->SetParams(ExtrudeParams());
    EXPECT_EQ(second->GetParams().startCapType, ExtrudeParams::kFlatCap);
    EXPECT_EQ(second->GetParams().axis, Vec3(0.0, 0.0, 1.0));
}

class DrawnPrimitiveMemoryTest : public rendertest::RenderFrameFixture {};

struct DrawnCase {
    const char *kind;
    int maxBytes;
};

// Bytes an object holds once the first frame drew it (its separator, its
// transform and the primitive, made and drawn, with what drawing keeps for
// the object), primitives of distinct sizes, so that each stands for the
// unit mesh under a scale of its own. Some 1,800 to 1,950 bytes here; a
// group per primitive, its curves and a record of its caps took 2,500 to
// 5,600.
const DrawnCase kDrawnCases[] = {
    {"SgSphere", 2100},
    {"SgCone", 2100},
    {"SgCylinder", 2100},
    {"SgTorus", 2100},
};

void SizePrimitive(SgNode *node, double size)
{
    if (auto *sphere = dynamic_cast<SgSphere *>(node))
        sphere->m_radius.Set(size);
    else if (auto *cone = dynamic_cast<SgCone *>(node))
        cone->m_bottomRadius.Set(size);
    else if (auto *cylinder = dynamic_cast<SgCylinder *>(node))
        cylinder->m_radius.Set(size);
    else if (auto *torus = dynamic_cast<SgTorus *>(node)) {
        // One ratio of tube to ring for all: the unit mesh follows it.
        torus->m_radius1.Set(size);
        torus->m_radius2.Set(0.25 * size);
    }
}

TEST_F(DrawnPrimitiveMemoryTest, ADrawnPrimitiveOfItsOwnSizeHoldsNoGroup)
{
    for (const DrawnCase &c : kDrawnCases) {
        const int id = SgFieldMngr::GetClassIDFromName(c.kind);
        ASSERT_NE(id, 0) << c.kind;
        m_scene->Clear();
        // A first one of the kind builds the unit mesh the others share; it
        // stays, so that the mesh does.
        m_scene->AddChild(static_cast<SgNode *>(SgFieldMngr::Create(id)));
        ASSERT_TRUE(Render()) << c.kind;
        constexpr int kObjects = 40;
        std::vector<SgGeometricShape *> shapes;
        const AllocationCount held;
        for (int i = 0; i < kObjects; ++i) {
            auto *place = new SgSeparator;
            auto *move = new SgTransform;
            move->m_translation.Set(Vec3(0.05 * i - 1.0, 0.03 * i - 0.6, 0.0));
            auto *shape = static_cast<SgGeometricShape *>(SgFieldMngr::Create(id));
            SizePrimitive(shape, 0.05 + 0.001 * i);
            place->AddChild(move);
            place->AddChild(shape);
            m_scene->AddChild(place);
            shapes.push_back(shape);
        }
        ASSERT_TRUE(Render()) << c.kind;
        const long long bytes = held.Bytes();
        int grouped = 0;
        for (SgGeometricShape *shape : shapes) {
            ASSERT_NE(shape->GetResultCache(), nullptr) << c.kind << ": not drawn";
            ASSERT_NE(shape->GetResultScale(), Vec3(1.0, 1.0, 1.0)) << c.kind << ": not drawn from the unit mesh";
            grouped += shape->PeekHeldGroup() ? 1 : 0;
            // What a build chose for its caps is the build's, not the node's.
            if (auto *sweep = dynamic_cast<SgExtrude *>(shape)) {
                EXPECT_TRUE(sweep->GetParams() == ExtrudeParams()) << c.kind << ": the node kept its build's record";
            }
        }
        EXPECT_EQ(grouped, 0) << c.kind << ": shapes drawn from the shared mesh made their group";
        EXPECT_LE(bytes, static_cast<long long>(kObjects) * c.maxBytes)
            << c.kind << ": " << static_cast<double>(bytes) / kObjects << " bytes an object";
    }
}

} // namespace
