// The faces of an index list are the runs of entries that are not
// negative, whatever mix of separators, short runs and triangles it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/nodes/geometry/SgFaceRuns.h"

namespace {

using Runs = std::vector<std::pair<size_t, size_t>>;

Runs RunsOf(const std::vector<int> &indexes)
{
    Runs runs;
    SgFaceRuns::ForEach(indexes.data(), indexes.size(), [&](size_t first, size_t count) {
        runs.emplace_back(first, count);
    });
    return runs;
}

// The runs as the list's definition gives them, one entry at a time.
Runs Defined(const std::vector<int> &indexes)
{
    Runs runs;
    size_t first = 0;
    bool open = false;
    for (size_t i = 0; i <= indexes.size(); ++i) {
        const bool corner = i < indexes.size() && indexes[i] >= 0;
        if (corner && !open) {
            first = i;
            open = true;
        } else if (!corner && open) {
            runs.emplace_back(first, i - first);
            open = false;
        }
    }
    return runs;
}

struct ListCase {
    const char *name;
    std::vector<int> indexes;
};

} // namespace

TEST(FaceRunsTest, RunsAreTheStretchesWithoutANegativeEntry)
{
    const ListCase cases[] = {
        {"empty", {}},
        {"separators alone", {-1, -1, -1, -1}},
        {"triangles", {0, 1, 2, -1, 2, 1, 3, -1}},
        {"last triangle without a separator", {0, 1, 2, -1, 2, 1, 3}},
        {"a triangle then a quad", {0, 1, 2, -1, 0, 2, 3, 4, -1}},
        {"a quad then a triangle", {0, 1, 2, 3, -1, 0, 2, 3, -1}},
        {"separators in a row", {-1, 0, 1, 2, -1, -1, -7, 3, 4, 5, -1, -1}},
        {"short runs", {0, -1, 1, 2, -1, 3, 4, 5, -1, 6, -1}},
        {"negatives other than -1", {0, 1, 2, -5, 3, 4, 5, -2147483647 - 1, 6, 7, 8, -2}},
        {"a negative inside the first three", {0, -1, 2, -1, 3, 4, -1, -1}},
        {"large indexes", {2147483647, 0, 2147483646, -1, 5, 6, 7, -1}},
        {"one long run", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"three entries", {0, 1, 2}},
        {"four entries ending in a corner", {0, 1, 2, 3}},
    };
    for (const ListCase &c : cases)
        EXPECT_EQ(RunsOf(c.indexes), Defined(c.indexes)) << c.name;
}

// Lists drawn at random from runs of 0 to 6 corners and separators of 1 to
// 3 negative entries, with and without a separator at either end.
TEST(FaceRunsTest, GeneratedListsGiveTheDefinedRuns)
{
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int list = 0; list < 2000; ++list) {
        std::vector<int> indexes;
        if (next(2))
            indexes.push_back(-1);
        const int runs = static_cast<int>(next(12));
        for (int r = 0; r < runs; ++r) {
            const int corners = next(4) == 0 ? static_cast<int>(next(7)) : 3;
            for (int k = 0; k < corners; ++k)
                indexes.push_back(static_cast<int>(next(1000)));
            if (r + 1 < runs || next(2)) {
                const int separators = 1 + static_cast<int>(next(3));
                for (int s = 0; s < separators; ++s)
                    indexes.push_back(-1 - static_cast<int>(next(3)));
            }
        }
        ASSERT_EQ(RunsOf(indexes), Defined(indexes)) << "list " << list << " of " << indexes.size() << " entries";
    }
}
