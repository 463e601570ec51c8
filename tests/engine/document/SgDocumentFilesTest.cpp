// Opening, inserting and saving scenes through the document: the trailing
// sections, layer merging on insert, and what bad input leaves behind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/CScenario.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "tests/engine/document/DocumentFileTestSupport.h"
#include "tests/platform/WorkProgressRecorder.h"
#include "utilities/math/Vec3.h"

using namespace DocumentFileTest;
using SgDocumentFiles::kCabinet;
using SgDocumentFiles::kCompressed;
using SgDocumentFiles::kIncomplete;
using SgDocumentFiles::kNothingRead;
using SgDocumentFiles::kReadDone;

namespace {

// A layout node is written as "{ kind scale childCount" with its children before the closing
// brace, the scale in whole percent; a new document's root is kind 1, scale 100, no children,
// followed by an empty View block.
const char *const kLayoutAndEmptyView = "Layout\n\n{ 1 100 0 }\nView {\n}\n";

// Adds a named object at the given translation and layer index to the root and returns it; the
// SgRef holds it until the root has taken it, and the returned pointer stays valid only while the
// root keeps it.
SgObject *AddObject(SgDocument &document, const char *name, const Vec3 &at, int layer)
{
    SgRef<SgObject> object(new SgObject(true, true));
    object->SetName(name);
    object->GetTransform(true)->m_translation = at;
    object->m_layer = layer;
    document.GetRoot()->AddChild(object.get());
    return object.get();
}

// Yields nullptr both when no node has that name and when the node found is not an SgObject.
SgObject *FindObject(SgDocument &document, const char *name)
{
    return dynamic_cast<SgObject *>(document.FindNode(name));
}

// Layer names in index order, so the tests can compare whole tables, index 0 first.
std::vector<std::string> LayerNames(SgDocument &document)
{
    std::vector<std::string> names;
    for (int i = 0; i < document.Layers().GetLayerCount(); ++i)
        names.push_back(document.Layers().GetLayerName(i));
    return names;
}

// Reads text through a string stream under a given file name; replace true opens it over the
// current scene, false inserts it, and the result is one of the kReadDone, kNothingRead,
// kIncomplete, kCompressed or kCabinet codes.
int Read(SgDocument &document, const std::string &text, bool replace, const char *name = "test.kvrx")
{
    std::istringstream in(text);
    return document.Files().ReadFileStream(in, name, replace);
}

// A saved document whose scene holds one object on a layer of its own.
std::string SceneWithObjectOnLayer(const char *object, const char *layer)
{
    // AddLayer returns the new layer's index, 1 after the default Layer0, and the object is placed
    // at (1, 2, 3) on it.
    DocumentPtr source = NewDocument();
    const int index = source->Layers().AddLayer(CLayer{0, layer});
    AddObject(*source, object, Vec3{1, 2, 3}, index);
    return SavedText(*source);
}

// The trajectory track names the animation manager, which is no part of the
// scene and has an id of its own in every document.
std::string WithoutManagerId(std::string text)
{
    // Replaces the text between the "Track { " before the first " m_TrajectoryParam" and that tail
    // with "<manager>"; the 8 is the length of "Track { ". If either piece is missing, start is
    // npos and the text comes back unchanged.
    const std::string tail = " m_TrajectoryParam";
    const size_t end = text.find(tail);
    const size_t start = end == std::string::npos ? end : text.rfind("Track { ", end);
    if (start != std::string::npos)
        text.replace(start + 8, end - start - 8, "<manager>");
    return text;
}

// Replaces the text from `from` on with `to` (the test's way to damage a file).
std::string CutAfter(const std::string &text, const std::string &from, const std::string &to)
{
    // If `from` is missing the EXPECT records a failure, and substr(0, npos) then keeps the whole
    // text before `to` is appended.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no " << from << " in\n" << text;
    return text.substr(0, at) + to;
}

} // namespace

TEST(DocumentSave, LayoutOnlySaveOfANewDocumentIsTheLayoutAndAnEmptyView)
{
    DocumentPtr document = NewDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(SavedText(*document, "lay"), kLayoutAndEmptyView);
}

TEST(DocumentSave, SceneIsFollowedByTheLayoutAndTheViewSection)
{
    DocumentPtr document = NewDocument();
    const std::string text = SavedText(*document);
    // rfind starting at 0 can only match at 0, so this checks that the text begins with the
    // header.
    EXPECT_EQ(text.rfind("#VRML V1.0 ascii 102", 0), 0u) << text;
    ASSERT_GE(text.size(), std::string(kLayoutAndEmptyView).size());
    // The size check above keeps the offset of the tail compare from going below zero.
    EXPECT_EQ(text.substr(text.size() - std::string(kLayoutAndEmptyView).size()), kLayoutAndEmptyView) << text;
    EXPECT_EQ(text.find("Scenario"), std::string::npos) << "a new document has nothing to animate:\n" << text;
}

TEST(DocumentSave, LayoutTreeIsWrittenWithItsScalesAndChildren)
{
    DocumentPtr document = NewDocument();
    SgLayoutNode *layout = document->GetLayoutRoot();
    // Scales 0.25 and 0.75 are written as 25 and 75, and a new child starts as kind 1 at 100 with
    // no children, so the right node reads "{ 1 75 1\n{ 1 100 0 } }" and the root "{ 2 100 2".
    layout->m_iKind = 2;
    SgLayoutNode *left = layout->AddChild();
    SgLayoutNode *right = layout->AddChild();
    ASSERT_TRUE(left && right);
    left->m_dScale = 0.25;
    right->m_dScale = 0.75;
    right->AddChild();
    EXPECT_EQ(SavedText(*document, "lay"),
              "Layout\n\n{ 2 100 2\n{ 1 25 0 }\n{ 1 75 1\n{ 1 100 0 } } }\nView {\n}\n");
}

TEST(DocumentFiles, OpenSaveOpenAgainGivesTheSameSceneAndSections)
{
    DocumentPtr first = NewDocument();
    const int walls = first->Layers().AddLayer(CLayer{0, "Walls"});
    // Walls gets index 1 and the hidden flag; both must survive the round trip.
    first->Layers().SetLayerFlags(walls, SgLayers::kHidden);
    AddObject(*first, "left", Vec3{2, 0, 0}, walls);
    AddObject(*first, "right", Vec3{-1, 0.5, 0}, 0);
    SgLayoutNode *layout = first->GetLayoutRoot();
    layout->m_iKind = 3;
    layout->AddChild()->m_dScale = 0.5;
    layout->AddChild()->m_dScale = 0.5;
    const std::string saved = SavedText(*first);

    DocumentPtr second = NewDocument();
    ASSERT_EQ(Read(*second, saved, true), kReadDone);
    // Comparing the whole text covers the scene, the layer table, the layout and the View section
    // at once.
    EXPECT_EQ(SavedText(*second), saved) << "the scene read back is written differently";
    EXPECT_EQ(LayerNames(*second), (std::vector<std::string>{"Layer0", "Walls"}));
    EXPECT_EQ(second->Layers().GetLayerFlags(1), SgLayers::kHidden);
    ASSERT_EQ(second->GetLayoutRoot()->GetChildCount(), 2);
    EXPECT_EQ(second->GetLayoutRoot()->m_iKind, 3);
    EXPECT_DOUBLE_EQ(second->GetLayoutRoot()->GetChild(1)->m_dScale, 0.5);
    SgObject *left = FindObject(*second, "left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->m_layer.Get(false), 1);
    EXPECT_EQ(left->GetTransform(false)->m_translation.Get(false), (Vec3{2, 0, 0}));
}

TEST(DocumentFiles, ReplacingKeepsTheSelectionHandlerAndTakesTheFilesLayerTable)
{
    DocumentPtr document = NewDocument();
    AddObject(*document, "old", Vec3{}, 0);
    document->Layers().AddLayer(CLayer{0, "Old layer"});
    // The node at index 1 of the root is kept before the read so the test can check it is still
    // under the root afterwards.
    SgNode *handler = document->GetRoot()->GetChild(1);

    ASSERT_EQ(Read(*document, SceneWithObjectOnLayer("new", "New layer"), true), kReadDone);
    EXPECT_EQ(FindObject(*document, "old"), nullptr) << "the old scene is still there";
    EXPECT_NE(FindObject(*document, "new"), nullptr);
    EXPECT_EQ(LayerNames(*document), (std::vector<std::string>{"Layer0", "New layer"}));
    ASSERT_NE(document->Layers().GetLayers(), nullptr);
    // IndexOf at 0 or above means the layer table the document uses is a child of the new root,
    // not left over from the old scene.
    EXPECT_GE(document->GetRoot()->IndexOf(document->Layers().GetLayers()), 0)
        << "the layer table in use is not the one in the scene";
    EXPECT_GE(document->GetRoot()->IndexOf(handler), 0) << "the selection handler went with the old scene";
}

// The document has Layer0 and A, the file Layer0 and B with its object on index 1; Layer0 matches
// by name, B is appended at index 2, so the object's layer must become 2.
TEST(DocumentFiles, InsertingAddsOnlyTheLayersThatAreNewAndRenumbersTheObjects)
{
    DocumentPtr document = NewDocument();
    document->Layers().AddLayer(CLayer{0, "A"});
    const int childrenBefore = document->GetRoot()->GetChildsCount();

    // The file's layers are Layer0 and B; its object stands on B.
    ASSERT_EQ(Read(*document, SceneWithObjectOnLayer("inserted", "B"), false), kReadDone);
    EXPECT_EQ(LayerNames(*document), (std::vector<std::string>{"Layer0", "A", "B"}));
    SgObject *inserted = FindObject(*document, "inserted");
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->m_layer.Get(false), 2) << "the object did not follow its layer to its new index";
    // The root gains exactly one child from the insertion; anything else from the file stays out
    // of the scene.
    EXPECT_EQ(document->GetRoot()->GetChildsCount(), childrenBefore + 1)
        << "the inserted file's own material, hints or layer table joined the scene";
}

// The second insertion finds Shared by name and adds no second layer, so the table keeps two
// names.
TEST(DocumentFiles, InsertingTheSameFileTwiceKeepsOneLayerPerName)
{
    DocumentPtr document = NewDocument();
    const std::string file = SceneWithObjectOnLayer("copy", "Shared");
    ASSERT_EQ(Read(*document, file, false), kReadDone);
    ASSERT_EQ(Read(*document, file, false), kReadDone);
    EXPECT_EQ(LayerNames(*document), (std::vector<std::string>{"Layer0", "Shared"}));
}

TEST(DocumentFiles, BadInputIsRefusedAndLeavesTheSceneAsItWas)
{
    const std::string good = SceneWithObjectOnLayer("fresh", "L");
    struct Case {
        const char *what;
        std::string bytes;
        int expected;
    };
    // Each case must return its code and leave the saved text and the file name as they were;
    // compressed and cabinet bytes get codes of their own rather than kNothingRead.
    const Case cases[] = {
        {"text that is no scene", "hello world\n", kNothingRead},
        {"a scene that breaks off inside a block", CutAfter(good, "fresh", "fresh\"\n"), kNothingRead},
        {"a scene with binary data", "#VRML V1.0 ascii 102\nSeparator {\n\x01\x02\x03 }\n", kNothingRead},
        {"a gzip-compressed file", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8), kCompressed},
        {"a cabinet read directly", MakeCabinet({{"scene.kvrx", good}}), kCabinet},
        {"an empty file", "", kNothingRead},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingNotifier notifier;
        DocumentPtr document = NewDocument();
        AddObject(*document, "kept", Vec3{1, 1, 1}, 0);
        document->Files().SetFileName("mine.kvrx");
        const std::string before = SavedText(*document);
        std::istringstream in(c.bytes);
        const int result = document->Files().ReadFileStream(in, "bad.kvrx", true);
        EXPECT_EQ(result, c.expected);
        EXPECT_NE(result, kReadDone) << "a failure was reported as success";
        EXPECT_EQ(SavedText(*document), before) << "the scene changed";
        EXPECT_EQ(document->Files().GetFileName(), "mine.kvrx");
        // The cabinet case is the only one not required to tell the user anything.
        if (c.expected != kCabinet) {
            EXPECT_FALSE(notifier.Messages().empty()) << "the user was not told";
        }
    }
}

// Each case breaks only the text after the scene: the read must return kIncomplete and keep the
// object, and the layout kind set to 7 beforehand shows whether a layout was taken.
TEST(DocumentFiles, ABrokenSectionAfterTheSceneKeepsTheSceneAndTheOldLayout)
{
    RecordingNotifier notifier;
    const std::string good = SceneWithObjectOnLayer("whole", "L");
    struct Case {
        const char *what;
        std::string bytes;
        bool layoutBroken;
    };
    const Case cases[] = {
        {"a layout that breaks off", CutAfter(good, "Layout\n", "Layout\n\n{ 1 100 2\n{ 1 50 0 }"), true},
        {"a layout with too many children", CutAfter(good, "Layout\n", "Layout\n\n{ 1 100 9 }\nView {\n}\n"),
         true},
        {"a layout whose scale is no number", CutAfter(good, "Layout\n", "Layout\n\n{ 1 big 0 }\nView {\n}\n"),
         true},
        {"a view section that breaks off", CutAfter(good, "View {", "View {\nSeparator {\n"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocumentPtr document = NewDocument();
        document->GetLayoutRoot()->m_iKind = 7;
        EXPECT_EQ(Read(*document, c.bytes, true), kIncomplete);
        EXPECT_NE(FindObject(*document, "whole"), nullptr) << "the scene before the break was lost";
        // A broken layout leaves kind 7, while a break in the View section comes after a whole
        // layout, which is taken as kind 1.
        EXPECT_EQ(document->GetLayoutRoot()->m_iKind, c.layoutBroken ? 7 : 1)
            << (c.layoutBroken ? "a broken layout replaced the document's" : "the whole layout was not taken");
        // Neither the layout of the good file nor the one set up before holds children, so 0 is
        // expected in both cases.
        EXPECT_EQ(document->GetLayoutRoot()->GetChildCount(), 0);
    }
}

// A document without viewers (a conversion) still writes back the views it read.
TEST(DocumentFiles, ViewSectionReadWithoutAViewerIsWrittenBack)
{
    const std::string scene = SceneWithObjectOnLayer("thing", "L");
    const std::string withView =
        CutAfter(scene, "View {", "View {\nSeparator {\nMaterial {\n\tdiffuseColor [(0.25,0.5,0.75,1)]\n}\n}\n}\n");
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Viewers().GetViewerCount(), 0);
    ASSERT_EQ(Read(*document, withView, true), kReadDone);
    const std::string saved = SavedText(*document);
    const size_t view = saved.find("View {");
    ASSERT_NE(view, std::string::npos) << saved;
    // The search starts at the View section, so the same text in the scene part would not count.
    EXPECT_NE(saved.find("diffuseColor [(0.25,0.5,0.75,1)]", view), std::string::npos)
        << "the view tree was dropped:\n" << saved.substr(view);

    DocumentPtr again = NewDocument();
    ASSERT_EQ(Read(*again, saved, true), kReadDone);
    EXPECT_EQ(SavedText(*again), saved) << "the second pass wrote other text";
}

// A layer table of another name is still the file's table: the document
// takes it rather than making a second one beside it, which the next read
// would drop.
// A scene node that a view tree shares by USE (found by the document fuzz
// target) was written as a DEF block of the same id in both the scene and the
// View section: read back, they were two nodes and the next save differed.
TEST(DocumentFiles, SceneNodeSharedByAViewTreeIsWrittenOnceAndSavesToItself)
{
    RecordingNotifier notifier;
    DocumentPtr first = NewDocument();
    // The scene defines 7_3 and the View section uses it; a save that wrote a second DEF 7_3 block
    // would read back as two nodes.
    ASSERT_EQ(Read(*first,
                   "#VRML V1.0 ascii 102\nDEF 7_3 Transform {\n}\n"
                   "View {\nPerspectiveCamera\t{\n}\nSeparator {\nUSE 7_3 IndexedFaceSet {\n}\n}\n}\n",
                   true),
              kReadDone)
        << notifier.All();
    const std::string saved = SavedText(*first);
    size_t defs = 0;
    // Each search starts one byte after the last match, so every occurrence is counted once.
    for (size_t at = saved.find("DEF 7_3"); at != std::string::npos; at = saved.find("DEF 7_3", at + 1))
        ++defs;
    EXPECT_EQ(defs, 1u) << saved;

    DocumentPtr second = NewDocument();
    ASSERT_EQ(Read(*second, saved, true), kReadDone) << notifier.All();
    EXPECT_EQ(SavedText(*second), saved);
}

TEST(DocumentFiles, LayerTableOfAnotherNameIsTakenAndNotDoubled)
{
    DocumentPtr document = NewDocument();
    // The root separator holds a layer table whose node name is "Mine"; the save must hold one
    // Layers block, and a second read must write the same text.
    const std::string text = "#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\nLayers {\nNodeName\t\"Mine\"\n}\n}\n";
    ASSERT_EQ(Read(*document, text, true), kReadDone);
    const std::string saved = SavedText(*document);
    size_t tables = 0;
    for (size_t at = saved.find("Layers {"); at != std::string::npos; at = saved.find("Layers {", at + 1))
        ++tables;
    EXPECT_EQ(tables, 1u) << saved;
    DocumentPtr again = NewDocument();
    ASSERT_EQ(Read(*again, saved, true), kReadDone);
    EXPECT_EQ(SavedText(*again), saved) << "the second pass wrote other text";
}

// Whatever layer tables a replacing file holds are kept (none is dropped and
// none is made up beside them), so that what was saved reads back as saved.
TEST(DocumentFiles, EveryLayerTableOfAReplacingFileIsKeptAndReadsBackAsSaved)
{
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> kept; // layer names the save must hold
        size_t tables;                 // layer-table blocks the save must hold
    };
    const std::string header = "#VRML V1.0 ascii 102\n";
    // The cases: a View section before the scene, two tables A and B that must both stay as 2
    // blocks, an old Layers section before a table in the scene giving S and T as 2 blocks, and a
    // table after the root's closing brace.
    const Case cases[] = {
        {"a View section before the scene", header + "View {}Separator {NodeName\t\"ROOT\"Layers }", {}, 1},
        {"two tables in the scene",
         header + "Separator {\nNodeName\t\"ROOT\"\nLayers {\n\tnames [\"A\"]\n}\nLayers {\nNodeName\t\"Layers\"\n"
                  "\tnames [\"B\"]\n}\n}\n",
         {"A", "B"},
         2},
        {"an old Layers section before a table in the scene",
         header + "Layers\nLayer \"S\" 0\n}\nSeparator {\nNodeName\t\"ROOT\"\nLayers {\n\tnames [\"T\"]\n}\n}\n",
         {"S", "T"},
         2},
        {"a table after the scene's root, outside it",
         header + "Separator {\nNodeName\t\"ROOT\"\n}\nDEF 7_1 Layers {\n}\n", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocumentPtr document = NewDocument();
        ASSERT_EQ(Read(*document, c.text, true), kReadDone);
        const std::string saved = SavedText(*document);
        size_t tables = 0;
        for (size_t at = saved.find("Layers {"); at != std::string::npos; at = saved.find("Layers {", at + 1))
            ++tables;
        EXPECT_EQ(tables, c.tables) << saved;
        for (const std::string &name : c.kept)
            EXPECT_NE(saved.find('"' + name + '"'), std::string::npos) << name << " was lost:\n" << saved;
        DocumentPtr again = NewDocument();
        ASSERT_EQ(Read(*again, saved, true), kReadDone);
        EXPECT_EQ(SavedText(*again), saved) << "the second pass wrote other text";
    }
}

TEST(DocumentFiles, OldLayersSectionReplacesTheLayerTable)
{
    DocumentPtr document = NewDocument();
    document->Layers().AddLayer(CLayer{0, "Gone"});
    // Read as an insertion, the old section still replaces the whole table: "Gone" and Layer0 go,
    // Ground and Roof remain; Ground's line ends in 1, yet its flags read back as 0.
    const std::string text = "#VRML V1.0 ascii 102\nLayers\nLayer \"Ground\" 1\nLayer \"Roof\" 0\n}\n";
    ASSERT_EQ(Read(*document, text, false), kReadDone);
    EXPECT_EQ(LayerNames(*document), (std::vector<std::string>{"Ground", "Roof"}));
    EXPECT_EQ(document->Layers().GetLayerFlags(0), 0) << "a layer of the old section starts with flags 0";
}

TEST(DocumentFiles, OldLayersSectionKeepsNamesOfAnyLength)
{
    // A 5000-character name must read back whole as the only layer.
    const std::string longName(5000, 'n');
    DocumentPtr document = NewDocument();
    const std::string text = "#VRML V1.0 ascii 102\nLayers\nLayer \"" + longName + "\" 0\n}\n";
    ASSERT_EQ(Read(*document, text, false), kReadDone);
    EXPECT_EQ(LayerNames(*document), (std::vector<std::string>{longName}));
}

TEST(DocumentFiles, InsertingIsOneUndoStepAndReplacingForgetsTheOldScenesUndo)
{
    DocumentPtr document = NewDocument();
    {
        // StartKeyPoint returns a positive id; the records made before EndKeyPoint form one undo
        // step.
        const int keyPoint = document->History().StartKeyPoint();
        ASSERT_GT(keyPoint, 0);
        AddObject(*document, "edited", Vec3{}, 0);
        document->History().EndKeyPoint();
    }
    ASSERT_TRUE(document->History().IsUndoStackNonEmpty());
    // The record count before the insertion, so the new records can be found by index.
    const int records = document->History().GetUndoCount();

    // The reading itself records nothing; what it added is one step.
    ASSERT_EQ(Read(*document, SceneWithObjectOnLayer("inserted", "L"), false), kReadDone);
    // Two records: the object it added, and the ids it gave the scene there.
    ASSERT_EQ(document->History().GetUndoCount(), records + 2) << "an insertion is one step, not one per field read";
    // The two new records sit at indices `records` and `records + 1`; equal key points make them
    // one undo step.
    EXPECT_EQ(document->History().GetUndoInfo(records)->GetKeyPoint(),
              document->History().GetUndoInfo(records + 1)->GetKeyPoint()) << "an insertion is one step";
    EXPECT_TRUE(document->IsUndoRecording());
    const std::string inserted = SavedText(*document);
    document->History().Undo();
    EXPECT_EQ(FindObject(*document, "inserted"), nullptr) << "undo left the inserted object";
    EXPECT_NE(FindObject(*document, "edited"), nullptr) << "undo took more than the insertion";
    // Redo must give back exactly the text saved after the insertion.
    document->History().Redo();
    EXPECT_EQ(SavedText(*document), inserted);

    // Opening over the scene must empty the undo stack while leaving undo recording on.
    ASSERT_EQ(Read(*document, SceneWithObjectOnLayer("opened", "L"), true), kReadDone);
    EXPECT_FALSE(document->History().IsUndoStackNonEmpty()) << "undo could bring the old scene into the new one";
    EXPECT_TRUE(document->IsUndoRecording());
}

TEST(DocumentFiles, FileNameFollowsOnlyAReplacingReadThatSucceeded)
{
    RecordingNotifier notifier;
    TempFolder folder;
    const fs::path scene = folder / "scene.kvrx";
    WriteAll(scene, SceneWithObjectOnLayer("on disk", "L"));
    DocumentPtr document = NewDocument();

    // A missing file leaves the name empty, an insertion keeps it empty, and only the replacing
    // OpenFile takes the full path.
    EXPECT_EQ(document->Files().ReadFile((folder / "missing.kvrx").c_str(), true), kNothingRead);
    EXPECT_EQ(document->Files().GetFileName(), "");
    EXPECT_EQ(document->Files().ReadFile(scene.c_str(), false), kReadDone);
    EXPECT_EQ(document->Files().GetFileName(), "") << "an insert renamed the document";
    EXPECT_EQ(document->Files().OpenFile(scene.c_str(), true), kReadDone);
    EXPECT_EQ(document->Files().GetFileName(), scene.string());
}

// A folder opens as a stream on Linux and fails at the first read: it is
// refused by name before, with the reason a user understands.
TEST(DocumentFiles, AFolderIsRefusedAsAFolder)
{
    RecordingNotifier notifier;
    TempFolder folder;
    DocumentPtr document = NewDocument();
    // The folder is refused with exactly one message naming its path and the reason.
    EXPECT_EQ(document->Files().ReadFile(folder.Path().c_str(), true), kNothingRead);
    ASSERT_EQ(notifier.Messages().size(), 1u);
    EXPECT_EQ(notifier.Messages()[0], "Cannot open " + folder.Path().string() + ": it is a folder, not a scene file");
}

TEST(DocumentFiles, NamesLongerThan511CharactersAreNotOpened)
{
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    // A name of 512 characters is refused with a message; a null and an empty name are refused as
    // well.
    EXPECT_EQ(document->Files().OpenFile(std::string(512, 'a').c_str(), true), kNothingRead);
    EXPECT_FALSE(notifier.Messages().empty());
    EXPECT_EQ(document->Files().OpenFile(nullptr, true), kNothingRead);
    EXPECT_EQ(document->Files().OpenFile("", true), kNothingRead);
}

TEST(DocumentFiles, SaveWritesTheWholeTextOrLeavesTheOldFile)
{
    RecordingNotifier notifier;
    TempFolder folder;
    DocumentPtr document = NewDocument();
    AddObject(*document, "saved", Vec3{0, 1, 0}, 0);
    const fs::path file = folder / "out.kvrx";
    WriteAll(file, "old contents");

    // Save returns 1 when written and 0 when not; "old contents" must be replaced by the whole
    // text, and only out.kvrx may remain in the folder.
    ASSERT_EQ(document->Files().Save(file.c_str(), "kvrx"), 1);
    EXPECT_EQ(ReadAll(file), SavedText(*document));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.kvrx"}) << "a temporary file was left behind";

    // A missing folder, an http address and a null name each return 0.
    EXPECT_EQ(document->Files().Save((folder / "no such folder" / "x.kvrx").c_str(), "kvrx"), 0);
    EXPECT_EQ(document->Files().Save("http://127.0.0.1/x.kvrx", "kvrx"), 0) << "saved to an address";
    EXPECT_EQ(document->Files().Save(nullptr, "kvrx"), 0);
}

TEST(DocumentFiles, ScenarioSurvivesOpenSaveOpenAndPlaysTheSameValues)
{
    DocumentPtr first = NewDocument();
    SgObject *moving = AddObject(*first, "moving", Vec3{0, 0, 0}, 0);
    // A reference to the field itself: the scenario records the field, so after reading, the track
    // is looked up by the new object's field.
    SgFVec3 &translation = moving->GetTransform(false)->m_translation;
    CScenario &scenario = first->GetAnimationMngr()->GetScenario();
    // Keys at time 0 with (0, 0, 0) and time 10 with (4, 0, 0); playing at 5 is expected to give 0
    // + 4 × 5 / 10 = 2 on x.
    scenario.AddRecordItem(&translation, 0, false);
    translation = Vec3{4, 0, 0};
    scenario.AddRecordItem(&translation, 10, false);
    const std::string saved = SavedText(*first);
    ASSERT_NE(saved.find("\nScenario {\n"), std::string::npos) << saved;

    // Replacing clears the old scenario: the file's own must come after that.
    DocumentPtr second = NewDocument();
    ASSERT_EQ(Read(*second, saved, true), kReadDone);
    // The manager's id differs per document, so both texts are compared with it masked.
    EXPECT_EQ(WithoutManagerId(SavedText(*second)), WithoutManagerId(saved));
    SgObject *read = FindObject(*second, "moving");
    ASSERT_NE(read, nullptr);
    SgFVec3 &readTranslation = read->GetTransform(false)->m_translation;
    CScenario &readScenario = second->GetAnimationMngr()->GetScenario();
    ASSERT_GE(readScenario.FindTrack(&readTranslation), 0) << "the track of the object was not read";
    second->GetAnimationMngr()->Play(5);
    EXPECT_EQ(readTranslation.Get(false), (Vec3{2, 0, 0}));
}

TEST(DocumentFiles, SaveSelectionWritesTheSelectedObjectsOnly)
{
    TempFolder folder;
    DocumentPtr document = NewDocument();
    SgObject *picked = AddObject(*document, "picked", Vec3{1, 0, 0}, 0);
    AddObject(*document, "other", Vec3{}, 0);
    SgSelectionHandler *handler = document->GetSelectionHandler();
    ASSERT_NE(handler, nullptr);
    SgPath path;
    // The path runs from the root to the picked object, the form DoSelect takes.
    path.Append(document->GetRoot());
    path.Append(picked);
    handler->DoSelect(path);
    ASSERT_EQ(handler->GetSelCount(), 1);

    const fs::path file = folder / "selection.kvrx";
    // The written file must begin with the header, hold "picked" and not "other", and insert into
    // another document.
    ASSERT_EQ(document->Files().SaveSelection(handler, file.c_str()), 1);
    const std::string text = ReadAll(file);
    EXPECT_EQ(text.rfind("#VRML V1.0 ascii 102", 0), 0u) << text;
    EXPECT_NE(text.find("\"picked\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"other\""), std::string::npos) << text;

    DocumentPtr reader = NewDocument();
    EXPECT_EQ(reader->Files().ReadFile(file.c_str(), false), kReadDone);
    EXPECT_NE(FindObject(*reader, "picked"), nullptr) << "a saved selection does not read back";
}

// A read of a big scene says how far it got, a block at a time, and ends its
// progress whether the scene was good or not; a small one says nothing.
TEST(DocumentFiles, ABigReadReportsItsProgressAndEndsItGoodOrBad)
{
    const std::string small = SceneWithObjectOnLayer("fresh", "L");
    // Comment lines after the header make the scene big without objects
    // to build.
    std::string padding;
    // Each comment line is 2 + 98 + 1 = 101 bytes, so the loop stops after 31146 lines, just past
    // 3 × 1024 × 1024 = 3145728 bytes.
    const std::string commentLine = "# " + std::string(98, '-') + "\n";
    while (padding.size() < 3 * 1024 * 1024)
        padding += commentLine;
    // The padding goes right after the header line, so the text still begins with the header.
    const size_t header = small.find('\n') + 1;
    const std::string big = small.substr(0, header) + padding + small.substr(header);
    // Objects whose number fields are read by looking ahead in the text: the read
    // then fills its buffer without asking the stream for more.
    std::string objects = small.substr(0, header) + "Separator {\nNodeName\t\"ROOT\"\n";
    // Objects are laid out 150 to a row, 2 apart: i = 151 gives a translation of (2, 0, 2).
    for (int i = 0; objects.size() < 3 * 1024 * 1024; ++i)
        objects += "Object {\nNodeName\t\"box " + std::to_string(i) + "\"\nTransform {\n\ttranslation (" +
                   std::to_string(i % 150 * 2) + ",0," + std::to_string(i / 150 * 2) +
                   ")\n}\nSeparator {\nCube {\n\tfaceOrder 1\n}\n}\n}\n";
    // Closes the ROOT separator opened above.
    objects += "}\n";
    struct Case {
        const char *what;
        std::string bytes;
        int expected;
        bool reported;
    };
    const Case cases[] = {
        {"a small scene", small, kReadDone, false},
        {"a big scene", big, kReadDone, true},
        {"a big scene of objects", objects, kReadDone, true},
        {"a big scene that breaks off inside a block", CutAfter(big, "fresh", "fresh\"\n"), kNothingRead, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingNotifier notifier;
        progresstest::WorkProgressRecorder recorder;
        DocumentPtr document = NewDocument();
        EXPECT_EQ(Read(*document, c.bytes, true), c.expected);
        // A small scene must report nothing at all.
        if (!c.reported) {
            EXPECT_TRUE(recorder.Reports().empty());
            continue;
        }
        EXPECT_TRUE(recorder.ShowsWork("Reading scene"));
        // 64 KB blocks: a step for each whole percentage of 3 MB.
        EXPECT_GE(recorder.Steps(), 40);
        // At most one step per whole percent from 0 to 100, so 101 steps.
        EXPECT_LE(recorder.Steps(), 101);
        // The report before the last must read 100 %, for the read that breaks off as well.
        EXPECT_EQ(recorder.Reports()[recorder.Reports().size() - 2].text, "Reading scene... 100 %");
    }
}

// Scene text is written for the scene's own kinds only: asked for another
// format (a mesh, a picture, another program's scene), the save is refused,
// named, and the file that stood there stays.
TEST(DocumentFiles, SaveWritesSceneTextOnlyForTheKindsThatAreSceneText)
{
    RecordingNotifier notifier;
    TempFolder folder;
    DocumentPtr document = NewDocument();
    AddObject(*document, "saved", Vec3{0, 1, 0}, 0);
    const struct Case {
        const char *kind;
        bool written;
    } cases[] = {
        {"kvrx", true}, {"wrl", true}, {"", true}, {"KVRX", true},
        {"stl", false}, {"iv", false}, {"bmp", false}, {"STL", false}, {"jpg", false}, {"obj", false},
    };
    for (const Case &c : cases) {
        // An empty kind writes to "out.none"; every file starts as "old contents", so a refusal
        // shows as that text left unchanged.
        const fs::path file = folder / (std::string("out.") + (*c.kind ? c.kind : "none"));
        WriteAll(file, "old contents");
        // Kinds match without regard to case: "KVRX" is written and "STL" refused.
        EXPECT_EQ(document->Files().Save(file.c_str(), c.kind), c.written ? 1 : 0) << c.kind;
        if (c.written) {
            EXPECT_EQ(ReadAll(file), SavedText(*document)) << c.kind;
        } else {
            EXPECT_EQ(ReadAll(file), "old contents") << c.kind << ": the file was replaced";
        }
    }
}

// Another program's file may hold its nodes one after another at the top
// level, thousands of them. The reader keeps the nodes it has read there in
// a group of their own while the file lasts, so that the property nodes
// among them reach the nodes after them: the file costs no more list steps
// than the same nodes inside one separator, beside a few for each node.
TEST(DocumentFiles, AFileOfManyTopLevelNodesAndItsWrittenTextCostWhatTheSameNodesInASeparatorCost)
{
    // The extra list steps allowed per node beyond the cost of the same nodes read inside one
    // separator.
    constexpr uint64_t kStepsPerNode = 4;
    // The list steps of reading `text` into a new document, and the scene
    // text that document writes.
    auto stepsToRead = [](const std::string &text, int expectedChildren, const char *name, std::string *written) {
        DocumentPtr document = NewDocument();
        const uint64_t before = SgGroup::ListStepsOnThisThread();
        EXPECT_EQ(Read(*document, text, true, name), kReadDone);
        const uint64_t steps = SgGroup::ListStepsOnThisThread() - before;
        EXPECT_EQ(document->GetRoot()->GetChildsCount(), expectedChildren) << "the nodes and the layer table";
        if (written)
            *written = SavedText(*document);
        return steps;
    };
    for (const int pairs : {1500, 6000}) {
        std::string nodes = "Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] }\n";
        for (int i = 0; i < pairs; ++i)
            nodes += "Translation { translation 1 0 0 }\nCube { width " + std::to_string(1 + i % 7) + " }\n";
        // For 1500 pairs: 3001 nodes, and the top-level read may exceed the separator read by at
        // most 4 × 3001 = 12004 steps; for 6000 pairs by 48004.
        const int count = 2 * pairs + 1;
        std::string written;
        // The top-level read yields count + 2 root children, the nodes and, as the check's message
        // says, the layer table; its written text is kept to be read back below.
        const uint64_t topLevel = stepsToRead("#VRML V1.0 ascii\n" + nodes, count + 2, "many.wrl", &written);
        const uint64_t inSeparator =
            stepsToRead("#VRML V1.0 ascii\nSeparator {\n" + nodes + "}\n", 3, "many.wrl", nullptr);
        EXPECT_LE(topLevel, inSeparator + kStepsPerNode * static_cast<uint64_t>(count))
            << "top level: " << topLevel << " list steps, in a separator: " << inSeparator << ", for " << count
            << " nodes";
        // The scene text written from it holds the same nodes in its root
        // separator, which gives them up to the scene: read back, it costs
        // as little.
        const uint64_t readBack = stepsToRead(written, count + 2, "many.kvrx", nullptr);
        // Reading the written text back must stay within the same bound as the top-level read.
        EXPECT_LE(readBack, inSeparator + kStepsPerNode * static_cast<uint64_t>(count))
            << "written and read back: " << readBack << " list steps, in a separator: " << inSeparator << ", for "
            << count << " nodes";
    }
}
