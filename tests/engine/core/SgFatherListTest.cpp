// The fathers of a node kept in one word for the usual single father and in
// a block beyond: every sequence of additions and removals leaves the list
// holding what a plain vector would, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/SgFatherList.h"
#include "tests/engine/memory/AllocationCount.h"

namespace {

// Stand-ins for nodes: distinct, aligned as nodes are; never dereferenced.
alignas(16) char g_fatherStandIns[16][16];
SgNode *StandIn(int i)
{
    return reinterpret_cast<SgNode *>(g_fatherStandIns[i]);
}

struct FatherStep {
    char op; // '+' add, '-' remove the first entry of
    int node;
};

struct FatherListCase {
    const char *what;
    std::vector<FatherStep> steps;
};

const FatherListCase kFatherListCases[] = {
    {"nothing", {}},
    {"one father", {{'+', 0}}},
    {"one father gone", {{'+', 0}, {'-', 0}}},
    {"removing one never held", {{'+', 0}, {'-', 1}}},
    {"removing from an empty list", {{'-', 3}}},
    {"two fathers", {{'+', 0}, {'+', 1}}},
    {"the same father twice", {{'+', 2}, {'+', 2}, {'-', 2}}},
    {"back to one from two", {{'+', 0}, {'+', 1}, {'-', 0}}},
    {"back to the first from two", {{'+', 0}, {'+', 1}, {'-', 1}}},
    {"growing past the first block", {{'+', 0}, {'+', 1}, {'+', 2}, {'+', 3}, {'+', 4}, {'+', 5}, {'+', 6}, {'+', 7}, {'+', 8}}},
    {"middle removals keep the order",
     {{'+', 0}, {'+', 1}, {'+', 2}, {'+', 3}, {'+', 4}, {'-', 2}, {'-', 0}, {'+', 5}, {'-', 4}}},
    {"emptied and filled again", {{'+', 0}, {'+', 1}, {'-', 0}, {'-', 1}, {'+', 3}, {'+', 4}}},
    {"a null father is kept", {{'+', -1}, {'+', 0}, {'-', 0}}},
    {"a null father alone", {{'+', -1}}},
};

std::string FatherText(const std::vector<SgNode *> &nodes)
{
    std::string text;
    for (SgNode *node : nodes) {
        int index = -1;
        for (int i = 0; i < 16; ++i)
            if (node == StandIn(i))
                index = i;
        text += std::to_string(index) + " ";
    }
    return text;
}

} // namespace

TEST(SgFatherListTest, EverySequenceHoldsWhatAVectorWould)
{
    for (const FatherListCase &c : kFatherListCases) {
        SgFatherList list;
        std::vector<SgNode *> model;
        for (const FatherStep &step : c.steps) {
            SgNode *node = step.node < 0 ? nullptr : StandIn(step.node);
            if (step.op == '+') {
                list.push_back(node);
                model.push_back(node);
            } else {
                const auto at = std::find(model.begin(), model.end(), node);
                const bool held = at != model.end();
                if (held)
                    model.erase(at);
                EXPECT_EQ(list.EraseFirst(node), held) << c.what;
            }
            ASSERT_EQ(list.size(), model.size()) << c.what;
            EXPECT_EQ(list.empty(), model.empty()) << c.what;
            EXPECT_EQ(FatherText(list.ToVector()), FatherText(model)) << c.what;
            EXPECT_TRUE(list == model) << c.what;
            EXPECT_EQ(static_cast<std::size_t>(list.end() - list.begin()), model.size()) << c.what;
            if (!model.empty()) {
                EXPECT_EQ(list.front(), model.front()) << c.what;
            }
        }
    }
}

// Generated runs over many fathers: additions and removals in a pattern of
// their own, checked against a vector after every step.
TEST(SgFatherListTest, LongRunsMatchAVector)
{
    for (int seed = 1; seed <= 6; ++seed) {
        SgFatherList list;
        std::vector<SgNode *> model;
        uint32_t state = static_cast<uint32_t>(seed) * 2654435761u;
        for (int i = 0; i < 400; ++i) {
            state = state * 1103515245u + 12345u;
            SgNode *node = StandIn(static_cast<int>((state >> 16) % 16));
            if ((state >> 8) % 3 != 0) {
                list.push_back(node);
                model.push_back(node);
            } else {
                const auto at = std::find(model.begin(), model.end(), node);
                if (at != model.end())
                    model.erase(at);
                list.EraseFirst(node);
            }
            ASSERT_TRUE(list == model) << "seed " << seed << " step " << i << ": " << FatherText(list.ToVector())
                                       << "against " << FatherText(model);
        }
    }
}

// The single father of almost every node costs no block; a second one does,
// and the block goes again when the node is down to one father.
TEST(SgFatherListTest, OneFatherTakesNoAllocation)
{
    static_assert(sizeof(SgFatherList) == sizeof(void *));
    SgFatherList list;
    {
        const AllocationCount count;
        list.push_back(StandIn(0));
        EXPECT_EQ(count.Count(), 0);
    }
    const AllocationCount count;
    list.push_back(StandIn(1));
    EXPECT_EQ(count.Count(), 1);
    list.EraseFirst(StandIn(0));
    EXPECT_EQ(count.Bytes(), 0) << "the block is freed once one father is left";
    EXPECT_EQ(list.front(), StandIn(1));
}
