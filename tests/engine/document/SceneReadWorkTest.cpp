// The work a document does around reading a scene of many objects: the
// layer table is found or made without walking the scene, and the groups the
// reader builds take their children without the checks and notices that
// only a group already in a graph needs. Counts of work, never time.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/SgNoticeCount.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/engines/SgLispScript.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgTransform.h"
#include "tests/engine/document/OwnedDocument.h"
#include "tests/engine/memory/AllocationCount.h"

namespace {

// A VRML 1.0 scene of `count` objects: cubes, cones, cylinders and spheres in
// turn at random, each of sizes of its own, at random places.
std::string ManyObjectsScene(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-50.0, 50.0);
    std::uniform_real_distribution<double> size(0.15, 0.45);
    std::ostringstream text;
    text << "#VRML V1.0 ascii\n\nSeparator {\n";
    for (int i = 0; i < count; ++i) {
        text << "  Separator { Transform { translation " << place(random) << ' ' << place(random) << ' '
             << place(random) << " } ";
        switch (random() % 4) {
        case 0:
            text << "Cube { width " << 2 * size(random) << " height " << 2 * size(random) << " depth "
                 << 2 * size(random) << " }";
            break;
        case 1:
            text << "Cone { bottomRadius " << size(random) << " height " << 2 * size(random) << " }";
            break;
        case 2:
            text << "Cylinder { radius " << size(random) << " height " << 2 * size(random) << " }";
            break;
        default:
            text << "Sphere { radius " << size(random) << " }";
            break;
        }
        text << " }\n";
    }
    text << "}\n";
    return text.str();
}

int ReadReplacing(SgDocument &document, const std::string &text, const char *name)
{
    std::istringstream in(text);
    return document.Files().ReadFileStream(in, name, true);
}

// What one replacing read of a scene of `count` objects cost.
struct ReadWork {
    uint64_t visits = 0;
    uint64_t counted = 0;
    uint64_t notices = 0;
    long long allocations = 0;
};

ReadWork MeasureRead(int count)
{
    DocumentPtr document(SgDocument::Create());
    const std::string text = ManyObjectsScene(count, 7u + static_cast<unsigned>(count));
    const uint64_t visits = SgAction::VisitsOnThisThread();
    const uint64_t counted = SgAction::NodesCountedOnThisThread();
    const uint64_t notices = SgNoticesOnThisThread();
    AllocationCount allocations;
    EXPECT_EQ(ReadReplacing(*document, text, "many.wrl"), SgDocumentFiles::kReadDone);
    ReadWork work;
    work.allocations = allocations.Count();
    work.visits = SgAction::VisitsOnThisThread() - visits;
    work.counted = SgAction::NodesCountedOnThisThread() - counted;
    work.notices = SgNoticesOnThisThread() - notices;
    EXPECT_EQ(document->GetRoot()->GetChild(0), document->Layers().GetLayers())
        << "the new layer table is not the first node of the root";
    return work;
}

TEST(SceneReadWork, ReadingAFileWalksNoSceneToFindOrMakeItsLayerTable)
{
    // Nothing in the scene is traversed by a read: the objects are drawn,
    // bounded and searched later, by the commands that need it.
    for (const int count : {300, 3000}) {
        SCOPED_TRACE(std::to_string(count) + " objects");
        const ReadWork work = MeasureRead(count);
        EXPECT_EQ(work.visits, 0u) << "the read traversed the scene it made";
        EXPECT_EQ(work.counted, 0u) << "the read counted the nodes of the scene it made";
    }
}

TEST(SceneReadWork, AGroupBeingReadStartsNoNoticeForTheChildrenItTakes)
{
    // An object's fields are set as they are read (a notice each, to nobody
    // yet); the groups the reader builds take their children without one.
    constexpr uint64_t kNoticesPerObject = 7;
    const ReadWork small = MeasureRead(400);
    const ReadWork large = MeasureRead(4000);
    EXPECT_LE((large.notices - small.notices) / 3600, kNoticesPerObject) << "notices started per object read";
}

TEST(SceneReadWork, AnObjectReadTakesAFewAllocationsWhateverTheSceneHolds)
{
    // Per object: its separator, transform and shape with their fields and
    // child lists (a cone or cylinder stands in a separator of its own with
    // a turn). A walk checking that a child is not above the group being
    // read, or a notice copying each object's child list, adds to every one;
    // so does a child list that moves as its second child comes.
    constexpr long long kAllocationsPerObject = 7;
    const ReadWork small = MeasureRead(400);
    const ReadWork large = MeasureRead(4000);
    const long long perObject = (large.allocations - small.allocations) / 3600;
    EXPECT_LE(perObject, kAllocationsPerObject) << "allocations per object read";
}

// Where the table of a replacing read comes from, for files with and without
// one and with nodes that carry its name; the same with another document
// (and its table) alive beside, where tables exist in the process.
struct TableCase {
    const char *name;
    const char *text;
    const char *firstLayer; // the table's first layer after the read
    int tableIndex;         // the table's place among the root's children
};

const TableCase kTableCases[] = {
    {"NoTableIsMadeFirst", "#VRML V1.0 ascii\nSeparator { Cube { } }\n", "Layer0", 0},
    {"FilesTableIsTaken",
     "#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\nLayers {\nNodeName\t\"Layers\"\n"
     "\tnames [\"Walls\", \"Roof\"]\n\tflags [0, 1]\n}\nCube {\n}\n}\n",
     "Walls", -1},
    {"ANodeNamedAsTheTableIsNoTable", "#VRML V1.0 ascii\nDEF Layers Separator { Sphere { } }\n", "Layer0", 0},
    {"ATableOfAnotherNameBehindANodeOfTheTablesName",
     "#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\nSeparator {\nNodeName\t\"Layers\"\nCube {\n}\n}\n"
     "Layers {\nNodeName\t\"Mine\"\n\tnames [\"Floors\"]\n}\n}\n",
     "Floors", -1},
};

TEST(SceneReadWork, ObjectsWithoutADataflowPortAreNotSearchedForFormulas)
{
    // Every node that joins a document is asked whether a formula drives
    // it; a node none of whose fields was ever made a port answers without
    // its fields being looked at one by one.
    for (const int count : {300, 3000}) {
        SCOPED_TRACE(std::to_string(count) + " objects");
        DocumentPtr document(SgDocument::Create());
        const std::string text = ManyObjectsScene(count, 11u + static_cast<unsigned>(count));
        ASSERT_EQ(ReadReplacing(*document, text, "many.wrl"), SgDocumentFiles::kReadDone);
        EXPECT_EQ(document->Formulas().FieldsAsked(), 0u) << "fields looked at for a formula";
    }

    // A node with a port still has its fields looked at, and the script
    // upstream of it follows it into the document's interpreter.
    DocumentPtr document(SgDocument::Create());
    SgRef<SgLispScript> script = new SgLispScript;
    ASSERT_EQ(script->SetScript("(progn (setout self 'outv0 (vec3 1 2 3)) 1)"), 1);
    SgRef<SgTransform> driven = new SgTransform;
    ASSERT_TRUE(script->m_outv[0].Connect(driven->m_translation.AsInput()));
    SgRef<SgTransform> plain = new SgTransform;
    document->GetRoot()->AddChild(plain.get());
    EXPECT_EQ(document->Formulas().FieldsAsked(), 0u) << "a node without a port was searched";
    document->GetRoot()->AddChild(driven.get());
    EXPECT_GT(document->Formulas().FieldsAsked(), 0u) << "a driven node was not searched";
    EXPECT_EQ(script->GetLispContext(), document->Formulas().GetLispContext());
    EXPECT_EQ(driven->m_translation.Get(true), Vec3(1, 2, 3));
}

TEST(SceneReadWork, TheLayerTableIsTheOneTheFileGivesOrANewOneInFront)
{
    for (const bool otherDocument : {false, true}) {
        for (const TableCase &c : kTableCases) {
            SCOPED_TRACE(std::string(c.name) + (otherDocument ? " beside another document" : ""));
            DocumentPtr other(otherDocument ? SgDocument::Create() : nullptr);
            DocumentPtr document(SgDocument::Create());
            const int result = ReadReplacing(*document, c.text, "tables.kvrx");
            ASSERT_EQ(result, SgDocumentFiles::kReadDone);
            SgLayers *layers = document->Layers().GetLayers();
            ASSERT_NE(layers, nullptr) << "the document has no layer table";
            EXPECT_EQ(document->Layers().GetLayerName(0), c.firstLayer);
            SgSeparator *root = document->GetRoot();
            int tables = 0;
            for (int i = 0; i < root->GetNumChildren(); ++i)
                tables += root->GetChild(i)->IsDerivedFrom(SgLayers::ClassID()) ? 1 : 0;
            EXPECT_EQ(tables, 1) << "the root holds a table beside the document's";
            if (c.tableIndex >= 0) {
                EXPECT_EQ(root->GetChild(c.tableIndex), layers);
            }
            EXPECT_EQ(document->Layers().EnsureLayersNode(), layers) << "asked again, another table";
        }
    }
}

} // namespace
