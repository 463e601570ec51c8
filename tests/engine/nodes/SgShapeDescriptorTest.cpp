// Every shape class answers what the tools, the box pass and the scene tree
// ask of it through its own record: a class derived from SgShape without
// one (a new shape registered with SG_CLASS_SOURCE) fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgShape.h"
#include "engine/core/SgShapeDescriptor.h"
#include "tests/engine/nodes/ShapeDescriptorCheck.h"

TEST(ShapeDescriptorTest, EveryShapeClassOfTheEngineAnswers)
{
    SgNodara::Init();
    EXPECT_GT(shapecheck::CheckEveryShapeClass(), 40) << "the engine's shape classes were not all seen";
}

TEST(ShapeDescriptorTest, ClassesThatAreNoShapesHaveNoRecord)
{
    SgNodara::Init();
    for (const char *name : {"SgNode", "SgGroup", "SgSeparator", "SgMaterial", "SgTransform", "SgObject"}) {
        const int id = SgFieldMngr::GetClassIDFromName(name);
        ASSERT_GT(id, 0) << name;
        EXPECT_EQ(SgShapeDescriptor::Find(id), nullptr) << name;
    }
    EXPECT_EQ(SgShapeDescriptor::Find(0), nullptr);
    EXPECT_EQ(SgShapeDescriptor::Find(-5), nullptr);
    EXPECT_EQ(SgShapeDescriptor::Find(1 << 20), nullptr);
}
