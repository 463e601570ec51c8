// The work a scene of many objects costs per object: the allocations and
// heap bytes that making a node takes, and those that reading an object
// from a file takes. A scene of 30,000 objects pays each of them 30,000
// times, so the counts are pinned here (with a little room), never the time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/CacheEntry.h"
#include "engine/core/SgBooleanCache.h"
#include "engine/core/SgElement.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "platform/SgError.h"
#include "tests/engine/memory/AllocationCount.h"
#include "utilities/math/Rotation.h"

namespace {

struct SizeCase {
    const char *type;
    size_t size;
    size_t bound;
};

// Upper bounds of what the types every node of a large scene is made of
// take in place. A scene of 30,000 objects holds some 100,000 nodes and a
// dozen fields each, so a pointer more per field or node is megabytes: what
// only few of them use (a name, attributes, a dataflow module, a script's
// death hook) is kept beside them, and these bounds hold that line.
// The fathers are one word for the usual single father; a group's entry
// numbers, a shape's last build failure and an array's edit snapshot are
// made by the few that use them; a rotation is its axis and angle alone.
const SizeCase kSizeCases[] = {
    {"SgFieldMngr", sizeof(SgFieldMngr), 24},
    {"SgNode", sizeof(SgNode), 80},
    {"SgField", sizeof(SgField), 24},
    {"SgFInt", sizeof(SgFInt), 24},
    {"SgFFloat", sizeof(SgFFloat), 24},
    {"SgFUShort", sizeof(SgFUShort), 24},
    {"SgFDouble", sizeof(SgFDouble), 32},
    {"SgFColor", sizeof(SgFColor), 40},
    {"SgFVec3", sizeof(SgFVec3), 48},
    {"Rotation", sizeof(Rotation), 32},
    {"SgFRotation", sizeof(SgFRotation), 56},
    {"SgFNodePtr", sizeof(SgFNodePtr), 32},
    {"SgVFVec3", sizeof(SgVFVec3), 56},
    {"SgVFInt", sizeof(SgVFInt), 56},
    {"SgTransform", sizeof(SgTransform), 408},
    {"SgGroup", sizeof(SgGroup), 112},
    {"SgSeparator", sizeof(SgSeparator), 144},
    {"SgGeometricShape", sizeof(SgGeometricShape), 136},
    {"SgCube", sizeof(SgCube), 224},
};

TEST(NodeMemoryTest, NodeAndFieldTypesStayWithinTheirBytes)
{
    for (const SizeCase &c : kSizeCases)
        EXPECT_LE(c.size, c.bound) << c.type << " takes " << c.size << " bytes";
}

struct MadeCase {
    const char *className;
    int maxAllocations;
    int maxBytes;
};

// The node itself; a separator makes its table of cache entries when a
// cache is stored, not before. A primitive makes the group it keeps its
// operands in, and its profile curves, when something asks for them. The bytes are those of
// nodes whose fields keep no module and which carry no name: what only a
// few use is made when first used.
const MadeCase kMadeCases[] = {
    {"SgSeparator", 1, 170}, {"SgTransform", 1, 430}, {"SgCube", 1, 250},
    {"SgSphere", 1, 620},   {"SgCone", 1, 630},      {"SgCylinder", 1, 630},
};

TEST(NodeMemoryTest, MakingANodeTakesFewAllocations)
{
    for (const MadeCase &c : kMadeCases) {
        const int id = SgFieldMngr::GetClassIDFromName(c.className);
        ASSERT_NE(id, 0) << c.className;
        // The first node of a class records the class's field table.
        SgRef<SgFieldMngr> first(SgFieldMngr::Create(id));
        constexpr int kNodes = 20;
        std::vector<SgRef<SgFieldMngr>> nodes;
        nodes.reserve(kNodes);
        const AllocationCount count;
        for (int i = 0; i < kNodes; ++i)
            nodes.emplace_back(SgFieldMngr::Create(id));
        EXPECT_LE(count.Count(), static_cast<long long>(kNodes) * c.maxAllocations)
            << c.className << ": " << static_cast<double>(count.Count()) / kNodes << " allocations a node";
        EXPECT_LE(count.Bytes(), static_cast<long long>(kNodes) * c.maxBytes)
            << c.className << ": " << static_cast<double>(count.Bytes()) / kNodes << " bytes a node";
    }
}

struct ReadCase {
    const char *primitive;
    int maxAllocations;
    int maxBytes;
};

// One object of another program's file: a separator, its transform and a
// primitive of sizes of its own. The quarter turn that stands a cone or
// cylinder along y goes into the object's transform: it costs no separator
// and transform of its own.
const ReadCase kReadCases[] = {
    {"Sphere { radius %R }", 10, 1500},
    {"Cube { width %R height 0.6 depth 0.7 }", 11, 870},
    {"Cone { bottomRadius %R height 0.6 }", 10, 1520},
    {"Cylinder { radius %R height 0.6 }", 10, 1520},
};

std::string Objects(const char *primitive, int count)
{
    std::string text = "#VRML V1.0 ascii\n\nSeparator {\n";
    for (int i = 0; i < count; ++i) {
        std::string node = primitive;
        node.replace(node.find("%R"), 2, std::to_string(0.25 + 0.001 * i));
        text += "  Separator { Transform { translation " + std::to_string(i) + " 2.5 -3.25 } " + node + " }\n";
    }
    return text + "}\n";
}

TEST(NodeMemoryTest, ReadingAnObjectTakesFewAllocations)
{
    for (const ReadCase &c : kReadCases) {
        // A first read makes what a kind of node makes once (its standard
        // defaults, its field table).
        {
            std::istringstream in(Objects(c.primitive, 2));
            SgRef<SgSeparator> root(new SgSeparator);
            Vrml1InStream stream(in, "first.wrl");
            ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << c.primitive;
        }
        constexpr int kObjects = 200;
        std::istringstream in(Objects(c.primitive, kObjects));
        SgRef<SgSeparator> root(new SgSeparator);
        long long allocations = 0;
        const AllocationCount held;
        {
            Vrml1InStream stream(in, "objects.wrl");
            const AllocationCount count;
            ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << c.primitive;
            allocations = count.Count();
        }
        const long long bytes = held.Bytes();
        // The file's own top separator, holding the objects.
        ASSERT_EQ(root->GetNumChildren(), 1) << c.primitive;
        ASSERT_EQ(root->GetChild(0)->GetNumChildren(), kObjects) << c.primitive;
        EXPECT_LE(allocations, static_cast<long long>(kObjects) * c.maxAllocations)
            << c.primitive << ": " << static_cast<double>(allocations) / kObjects << " allocations an object";
        // What the objects hold once read; the reader's own buffers are gone.
        EXPECT_LE(bytes, static_cast<long long>(kObjects) * c.maxBytes)
            << c.primitive << ": " << static_cast<double>(bytes) / kObjects << " bytes an object";
    }
}

// The first cache of an entry is held in the entry, the others in a list:
// every size keeps what it should and frees what it drops.
TEST(NodeMemoryTest, CacheEntryKeepsAndFreesItsCachesAtEverySize)
{
    const int kSizes[] = {0, 1, 2, 4, 1, 3, 0, 2};
    CacheEntry entry;
    std::vector<SgCache *> stored;
    for (int size : kSizes) {
        entry.SetMaxCaches(size);
        ASSERT_EQ(entry.GetSize(), size);
        ASSERT_EQ(entry.GetMaxCaches(), size);
        if (size == 0) {
            EXPECT_THROW(entry.GetCache(), SgInvalidArgument);
            stored.clear();
            continue;
        }
        // What was stored below the new size is still there; new slots are empty.
        for (int i = 0; i < size; ++i) {
            SgCache *expected = i < static_cast<int>(stored.size()) ? stored[i] : nullptr;
            EXPECT_EQ(entry.GetCacheAt(i), expected) << "size " << size << ", slot " << i;
        }
        EXPECT_THROW(entry.GetCacheAt(size), SgInvalidArgument) << "size " << size;
        stored.resize(size, nullptr);
        if (!entry.GetCache())
            entry.GetCache() = new SgBooleanCache;
        stored[0] = entry.GetCache();
    }
}

} // namespace
