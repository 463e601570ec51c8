// A boolean works in memory the one before it gave back: the heap keeps
// what a boolean freed for the next one instead of returning it to the
// system and faulting it in again page by page (on a virtual machine each
// fault costs tens of microseconds, most of a boolean's time). Counted in
// the calling thread's page faults, for each operation on sphere pairs of
// two sizes; the results stay the same solids.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>

#include "solids/GmBoolean.h"
#include "solids/GmMeshBuilder.h"

using namespace solvane;

namespace {

long ThreadMinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

}  // namespace

TEST(BooleanHeapReuse, ARepeatedBooleanFaultsInAlmostNoNewMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    for (int segments : {32, 64, 128}) {
        std::unique_ptr<GmGeom> a(geomFromMesh(uvSphereMesh(Vec3(0, 0, 0), 1.0, segments)));
        std::unique_ptr<GmGeom> b(geomFromMesh(uvSphereMesh(Vec3(0.4, 0.3, 0.2), 1.0, segments)));
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
            GmBooleanResult first = boolean_request(op, *a, *b);
            ASSERT_TRUE(first.ok) << first.message;
            const int faces = first.geom->faceCount();
            const double volume = first.geom->volume();
            first.geom.reset();
            // The heap settles over the first few; then a boolean that
            // reuses it faults in a few pages at most, and one that faulted
            // its memory in afresh took hundreds each time.
            long fewest = -1;
            for (int r = 0; r < 4; ++r) {
                const long before = ThreadMinorFaults();
                GmBooleanResult again = boolean_request(op, *a, *b);
                const long faults = ThreadMinorFaults() - before;
                ASSERT_TRUE(again.ok) << again.message;
                EXPECT_EQ(again.geom->faceCount(), faces);
                EXPECT_DOUBLE_EQ(again.geom->volume(), volume);
                fewest = fewest < 0 ? faults : std::min(fewest, faults);
            }
            EXPECT_LT(fewest, 40) << segments << " segments, operation " << static_cast<int>(op);
        }
    }
#endif
}
