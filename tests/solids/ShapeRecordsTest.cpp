// The solid library's shape classes answer what the engine's do (their
// records, SG_SHAPE_SOURCE), checked with the engine's own and the solid
// library's classes registered.
#include <gtest/gtest.h>

#include "solids/Solvane.h"
#include "tests/engine/nodes/ShapeDescriptorCheck.h"

TEST(SolidShapeRecordsTest, EveryShapeClassAnswers)
{
    solvane::Solvane::Init();
    const int solid = SgFieldMngr::GetClassIDFromName("SgSolvane");
    ASSERT_GT(solid, 0);
    ASSERT_NE(SgShapeDescriptor::Find(solid), nullptr);
    EXPECT_GT(shapecheck::CheckEveryShapeClass(), 40);
}
