// A document that edits what it opens puts the parts of another program's
// VRML 1.0 file into objects: which nodes become objects in each layout
// other tools write, that a part used twice gives two objects sharing it,
// that state a group passes on stays passed on, that inlined files stay
// whole, and that the system's own files, conversions and inserted scenes
// are treated as they should be.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/nodes/object/SgObject.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

// The objects below `node` in file order, each as its name ("-" when it has
// none) followed by "(...)" around the objects it holds.
void Describe(SgNode *node, std::string &out)
{
    // Null nodes and nodes that are not groups hold no objects, so the walk only enters the
    // children of groups.
    if (!node || !node->IsGroup())
        return;
    for (SgNode *child : static_cast<SgGroup *>(node)->GetChildList()) {
        if (!child)
            continue;
        // An object is written as its name, followed by the objects found anywhere below it in
        // brackets. Groups that are not objects add nothing of their own, and their objects join
        // the current level. For example, an object A holding an object X inside a plain Separator
        // gives "A(X)".
        if (child->IsObject()) {
            // A space separates sibling names, but none goes before the first name of a list.
            if (!out.empty() && out.back() != '(')
                out += ' ';
            out += child->GetName().empty() ? "-" : child->GetName();
            std::string inner;
            Describe(child, inner);
            if (!inner.empty())
                out += "(" + inner + ")";
        } else {
            Describe(child, out);
        }
    }
}

std::string Objects(SgDocument &document)
{
    std::string out;
    Describe(document.GetRoot(), out);
    return out;
}

// The stream is read under the name "other.wrl". Passing replace as false is how the insertion
// test adds a file to the scene already open.
int Read(SgDocument &document, const std::string &text, bool replace = true)
{
    std::istringstream in(text);
    return document.Files().ReadFileStream(in, "other.wrl", replace);
}

struct LayoutCase {
    const char *name;
    const char *text;
    const char *objects;  // as Objects() writes them
};

// Each text starts with the header that has no trailing number, unlike the system's own "ascii
// 102" header, so these are read as another program's files. In "ShapesStraightUnderTheWrapper"
// the named Cube and the unnamed Sphere each become an object, giving "C -". In
// "ASwitchStaysWhole" only B becomes an object. In "NothingDrawn" G holds only a Material, so no
// object is made.
const LayoutCase kLayouts[] = {
    {"NamedPartsInOneWrapper",
     "#VRML V1.0 ascii\n"
     "Separator { PerspectiveCamera { } DirectionalLight { } ShapeHints { }\n"
     "  DEF A Separator { Cube { } } DEF B Separator { Material { } Sphere { } } }\n",
     "A B"},
    {"OneMeshAlone",
     "#VRML V1.0 ascii\n"
     "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } DEF M IndexedFaceSet { coordIndex [ 0, 1, 2 ] } }\n",
     "M"},
    {"ShapesStraightUnderTheWrapper",
     "#VRML V1.0 ascii\n"
     "Separator { Material { } DEF C Cube { } Translation { translation 3 0 0 } Sphere { } }\n", "C -"},
    {"APartUsedTwice",
     "#VRML V1.0 ascii\n"
     "Separator { DEF P Separator { Cube { } } Translation { translation 3 0 0 } USE P }\n", "P P"},
    {"SeveralTopLevelGroups",
     "#VRML V1.0 ascii\n"
     "DEF A Separator { Cube { } }\nDEF B Separator { Cone { } }\nDEF C Separator { Info { } }\n", "A B"},
    {"WrappersInWrappers",
     "#VRML V1.0 ascii\n"
     "Separator { Info { } Separator { Transform { } Separator { DEF A Separator { Cube { } } DEF B Cube { } } } }\n",
     "A B"},
    {"AGroupPassingItsMaterialOn",
     "#VRML V1.0 ascii\n"
     "Separator { Group { Material { } DEF C Cube { } } DEF S Sphere { } }\n", "C S"},
    {"AGroupOfSeparators",
     "#VRML V1.0 ascii\n"
     "Separator { Group { DEF A Separator { Cube { } } DEF B Separator { Cube { } } } DEF C Cube { } }\n", "A B C"},
    {"ASwitchStaysWhole",
     "#VRML V1.0 ascii\n"
     "Separator { Switch { whichChild 0 DEF A Cube { } } DEF B Cube { } }\n", "B"},
    {"NothingDrawn",
     "#VRML V1.0 ascii\n"
     "Separator { Info { string \"empty\" } PerspectiveCamera { } DEF G Separator { Material { } } }\n", ""},
};

// This lets gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const LayoutCase &c, std::ostream *out) { *out << c.name; }

class ForeignObjectsLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ForeignObjectsLayoutTest, ThePartsBecomeObjects)
{
    const LayoutCase &c = GetParam();
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    // This must be turned on before Read, because objects are made while the file is read.
    document->Files().SetMakingObjectsOfForeignFiles(true);
    ASSERT_EQ(Read(*document, c.text), SgDocumentFiles::kReadDone);
    EXPECT_EQ(Objects(*document), c.objects);
    EXPECT_FALSE(document->History().IsUndoStackNonEmpty()) << "opening a file is no step to undo";
}

// A conversion (the default) and a file of the system's own keep their groups.
TEST_P(ForeignObjectsLayoutTest, NoObjectsUnlessAsked)
{
    const LayoutCase &c = GetParam();
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(Read(*document, c.text), SgDocumentFiles::kReadDone);
    EXPECT_EQ(Objects(*document), "");
}

// Each case's name becomes the test's name, so names must stay valid gtest identifiers: letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryLayout, ForeignObjectsLayoutTest, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase> &info) { return info.param.name; });

TEST(ForeignObjectsTest, APartUsedTwiceGivesTwoObjectsSharingIt)
{
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    document->Files().SetMakingObjectsOfForeignFiles(true);
    // kLayouts[3] is "APartUsedTwice", so reordering the table changes what this test reads.
    ASSERT_EQ(Read(*document, kLayouts[3].text), SgDocumentFiles::kReadDone);
    std::vector<SgObject *> objects;
    std::vector<SgNode *> parts;
    // Iterative depth-first walk. It stops descending at an object, so only the outermost objects
    // are collected.
    std::vector<SgNode *> stack(1, document->GetRoot());
    while (!stack.empty()) {
        SgNode *node = stack.back();
        stack.pop_back();
        if (auto *object = node->IsObject() ? dynamic_cast<SgObject *>(node) : nullptr) {
            objects.push_back(object);
            ASSERT_NE(object->GetInnerGroup(), nullptr);
            // Each object is expected to wrap exactly one node, the part it shows.
            ASSERT_EQ(object->GetInnerGroup()->GetNumChildren(), 1);
            parts.push_back(object->GetInnerGroup()->GetChild(0));
            continue;
        }
        if (node->IsGroup())
            for (SgNode *child : static_cast<SgGroup *>(node)->GetChildList())
                stack.push_back(child);
    }
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_NE(objects[0], objects[1]);
    // Both objects hold the same node pointer, because USE P refers to the node that DEF P made
    // instead of copying it.
    EXPECT_EQ(parts[0], parts[1]) << "the part used twice is one node";
    EXPECT_EQ(parts[0]->GetName(), "P");
}

TEST(ForeignObjectsTest, AFileOfTheSystemsOwnKeepsItsGroups)
{
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    document->Files().SetMakingObjectsOfForeignFiles(true);
    // The "ascii 102" header marks a file of the system's own, so no objects are made even though
    // making them is turned on.
    ASSERT_EQ(Read(*document, "#VRML V1.0 ascii 102\nSeparator { NodeName \"ROOT\" Separator { Cube { } } }\n"),
              SgDocumentFiles::kReadDone);
    EXPECT_EQ(Objects(*document), "");
}

TEST(ForeignObjectsTest, AnInlinedFileStaysWholeInAnObjectOfItsOwn)
{
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    document->Files().SetMakingObjectsOfForeignFiles(true);
    // FENNIX_TEST_DATA is joined to the file name by adjacent string literal concatenation.
    ASSERT_EQ(document->Files().OpenFile(FENNIX_TEST_DATA "/vrml1_inline.wrl", true), SgDocumentFiles::kReadDone);
    EXPECT_EQ(Objects(*document), "-") << "one object, the inline's, and none inside it";
}

// An inserted foreign file's parts become objects; what the scene held stays
// as it was, and one Undo takes the insertion back.
TEST(ForeignObjectsTest, AnInsertedFilesPartsBecomeObjectsAndGoInOneUndo)
{
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    document->Files().SetMakingObjectsOfForeignFiles(true);
    ASSERT_EQ(document->Files().OpenFile(FENNIX_TEST_DATA "/three_yellow_boxes_in_a_row.kvrx", true),
              SgDocumentFiles::kReadDone);
    // Recording starts after the open, so the only steps recorded are those of the insertion.
    document->SetUndoRecording(true);
    const std::string before = SavedText(*document);
    const std::string objectsBefore = Objects(*document);
    ASSERT_EQ(Read(*document, kLayouts[0].text, false), SgDocumentFiles::kReadDone);
    // The inserted parts are appended after the objects already present. The leading space assumes
    // objectsBefore is not empty.
    EXPECT_EQ(Objects(*document), objectsBefore + " A B");
    document->History().Undo();
    EXPECT_EQ(SavedText(*document), before);
    // The single Undo must empty the undo stack, so the whole insertion has to be one step.
    EXPECT_FALSE(document->History().IsUndoStackNonEmpty()) << "the insertion took more than one step";
}

} // namespace
