// A node of another program's file that this system does not know, but that
// declares its own fields ("fields [ SFFloat size ]"), keeps its kind, its
// declaration and the values of its fields through a read and a write: the
// text written from it reads back to the same text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/reader/SgOpenAction.h"
#include "engine/reader/Vrml1InStream.h"
#include "tests/engine/actions/SceneTextTestSupport.h"
#include "tests/engine/core/FindFirst.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

// A namespace of its own: the tests of this folder share one unity source.
namespace vrml1_unknown_node_test {

using namespace DocumentFileTest;

const std::string kForeign = "#VRML V1.0 ascii\n";

struct Read {
    bool ok = false;
    SgRef<SgSeparator> root;
    std::string report;
    size_t messages = 0;
};

Read ReadText(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "unknown.wrl");
    stream.SetNotifyUser(false);
    Read read;
    read.root = new SgSeparator;
    read.ok = SgOpenAction::ReadScene(stream, *read.root);
    read.report = stream.FormatMessages();
    read.messages = stream.GetMessages().size();
    return read;
}

// The text written from `text` once read, and the text written from that
// once read again: a write that loses nothing gives the same text twice.
struct RoundTrip {
    std::string first;
    std::string second;
};

// The read's one top node, or the root around several: the root a read
// makes is no part of what the file said.
SgNode *Top(const Read &read)
{
    return read.root->GetChildsCount() == 1 ? read.root->GetChild(0) : read.root.get();
}

RoundTrip WriteTwice(const std::string &text)
{
    RoundTrip trip;
    const Read once = ReadText(text);
    EXPECT_TRUE(once.ok) << once.report;
    trip.first = WriteScene(Top(once));
    const Read twice = ReadText(trip.first);
    EXPECT_TRUE(twice.ok) << twice.report << "\n" << trip.first;
    EXPECT_EQ(twice.messages, 0u) << "the system's own text reads without a word: " << twice.report << "\n"
                                  << trip.first;
    trip.second = WriteScene(Top(twice));
    return trip;
}

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class Vrml1UnknownNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

TEST_F(Vrml1UnknownNodeTest, ADeclaringNodeKeepsItsKindAndValues)
{
    const std::string text =
        kForeign + "DEF M Mystery { fields [ SFFloat size, MFString names ] size 2 names \"a\" Cube { } }\n";
    const Read r = ReadText(text);
    ASSERT_TRUE(r.ok) << r.report;
    auto *node = FindFirst<SgUnknownNode>(r.root.get());
    ASSERT_NE(node, nullptr) << "read as a plain group; " << r.report;
    EXPECT_EQ(node->m_kind.Get(true), "Mystery");
    EXPECT_EQ(node->GetName(), "M");
    ASSERT_EQ(node->GetNumChildren(), 1);
    EXPECT_NE(dynamic_cast<SgCube *>(node->GetChild(0)), nullptr);

    const RoundTrip trip = WriteTwice(text);
    EXPECT_TRUE(Holds(trip.first, "Mystery {")) << trip.first;
    EXPECT_TRUE(Holds(trip.first, "fields [ SFFloat size, MFString names ]")) << trip.first;
    EXPECT_TRUE(Holds(trip.first, "\tsize 2\n")) << trip.first;
    EXPECT_TRUE(Holds(trip.first, "\tnames \"a\"\n")) << trip.first;
    EXPECT_TRUE(Holds(trip.first, "NodeName\t\"M\"")) << trip.first;
    EXPECT_TRUE(Holds(trip.first, "Cube {")) << trip.first;
    EXPECT_EQ(trip.second, trip.first);
}

// A node that declares its fields and gives one more: its value cannot be
// kept, so the read says so, by name, and reads on (the child after it is
// still a child). A node without a declaration keeps nothing of its fields
// and is told of once, as a kind; a field of it is no news.
TEST_F(Vrml1UnknownNodeTest, AFieldLeftOutOfTheDeclarationIsNamedAndPassedOver)
{
    const struct Case {
        const char *what;
        const char *fieldsAndValues;
        bool named;
    } cases[] = {
        {"a number", "fields [ SFFloat size ] size 2 colour 1 0 0", true},
        {"a list", "fields [ SFFloat size ] size 2 colours [ 1 0 0, 0 1 0 ]", true},
        {"a text", "fields [ ] label \"x y\"", true},
        {"before the declaration", "colour 1 0 0 fields [ SFFloat size ] size 2", true},
        {"no declaration", "colour 1 0 0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = ReadText(kForeign + "Mystery { " + c.fieldsAndValues + " Cube { } }\n");
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_EQ(Holds(r.report, "not in its fields list"), c.named) << r.report;
        const SgCube *cube = FindFirst<SgCube>(r.root.get());
        ASSERT_NE(cube, nullptr) << r.report;
    }
}

// Every kind of field a declaration may name, each alone in a node with a
// child after it: the value comes back as written (blanks and line ends
// aside), and the child stays a child.
TEST_F(Vrml1UnknownNodeTest, EveryDeclaredTypeKeepsItsValue)
{
    struct Case {
        const char *type;
        const char *value;   // as the file gives it
        const char *written; // the field's line as the writer gives it, after the name
    };
    const Case cases[] = {
        {"SFBitMask", "( BOLD | ITALIC )", "( BOLD | ITALIC )"},
        {"SFBitMask", "NONE", "NONE"},
        {"SFBool", "TRUE", "TRUE"},
        {"SFBool", "0", "0"},
        {"SFColor", "1 0.5 0", "1 0.5 0"},
        {"SFEnum", "COUNTERCLOCKWISE", "COUNTERCLOCKWISE"},
        {"SFFloat", "2.5", "2.5"},
        {"SFFloat", "1e39", "1e39"},
        {"SFFloat", "-0", "-0"},
        {"SFImage", "2 1 3 0xFF0000 0x00FF00", "2 1 3 0xFF0000 0x00FF00"},
        {"SFImage", "0 0 0", "0 0 0"},
        {"SFLong", "-7", "-7"},
        {"SFLong", "0x7fffffff", "0x7fffffff"},
        {"SFMatrix", "1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 5 6 7 1", "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1"},
        {"SFRotation", "0 0 1 1.5708", "0 0 1 1.5708"},
        {"SFString", "\"two words\"", "\"two words\""},
        {"SFString", "\"\"", "\"\""},
        {"SFString", "\"say \\\"hi\\\" { ] #\"", "\"say \\\"hi\\\" { ] #\""},
        {"SFString", "bare", "bare"},
        {"SFVec2f", "1 2", "1 2"},
        {"SFVec3f", "1 2 3", "1 2 3"},
        {"MFColor", "[ 1 0 0, 0 1 0 ]", "[ 1 0 0, 0 1 0 ]"},
        {"MFColor", "1 0 0", "1 0 0"},
        {"MFFloat", "[ ]", "[ ]"},
        {"MFFloat", "[1,2,\n3]", "[ 1, 2, 3 ]"},
        {"MFLong", "[ 1, -2, 0x10 ]", "[ 1, -2, 0x10 ]"},
        {"MFString", "[ \"a\", \"b c\" ]", "[ \"a\", \"b c\" ]"},
        {"MFString", "\"one\"", "\"one\""},
        {"MFVec2f", "[ 0 0, 1 1 ]", "[ 0 0, 1 1 ]"},
        {"MFVec3f", "[ 0 0 0, 1 1 1, ]", "[ 0 0 0, 1 1 1, ]"},
        // A type of another program's own: its value is kept by its shape.
        {"SFGadget", "3 4", "3 4"},
        {"MFGadget", "[ a b, c ]", "[ a b, c ]"},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.type) + " " + c.value;
        const std::string text = kForeign + "Separator { Gadget {\n fields [ " + c.type + " f ]\n f " + c.value +
                                 " # a comment\n Cube { width 3 }\n}\n}\n";
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << what << r.report;
        auto *node = FindFirst<SgUnknownNode>(r.root.get());
        ASSERT_NE(node, nullptr) << what << r.report;
        ASSERT_EQ(node->GetNumChildren(), 1) << what;
        auto *cube = dynamic_cast<SgCube *>(node->GetChild(0));
        ASSERT_NE(cube, nullptr) << what << ": the child after the value is lost; " << r.report;
        EXPECT_EQ(cube->m_width.Get(true), 3.0) << what;

        const RoundTrip trip = WriteTwice(text);
        EXPECT_TRUE(Holds(trip.first, std::string("fields [ ") + c.type + " f ]")) << what << "\n" << trip.first;
        EXPECT_TRUE(Holds(trip.first, std::string("\tf ") + c.written + "\n")) << what << "\n" << trip.first;
        EXPECT_EQ(trip.second, trip.first) << what;
    }
}

// Nodes as values of declared fields stay the field's: no child of the
// scene, written back in their place, shared where the file shares them.
TEST_F(Vrml1UnknownNodeTest, NodeValuedFieldsKeepTheirNodesOutOfTheScene)
{
    struct Case {
        const char *name;
        const char *declaration;
        const char *values;
        std::vector<const char *> written; // in this order in the text
    };
    const Case cases[] = {
        {"SFNode", "SFNode lamp", "lamp DirectionalLight { intensity 0.5 }",
         {"\tlamp DirectionalLight {", "intensity 0.5"}},
        {"NULL", "SFNode lamp", "lamp NULL", {"\tlamp NULL\n"}},
        {"MFNode", "MFNode parts", "parts [ Cube { width 2 }, Sphere { radius 3 } ]",
         {"\tparts [", "Cube {", "width 2", "Sphere {", "radius 3", "]"}},
        {"MFNode one", "MFNode parts", "parts Cube { width 2 }", {"\tparts [", "Cube {", "width 2", "]"}},
        {"MFNode empty", "MFNode parts", "parts [ ]", {"\tparts [ ]\n"}},
        {"two fields", "SFNode a, SFFloat b", "a Cube { width 4 } b 5", {"\ta Cube {", "width 4", "\tb 5\n"}},
    };
    for (const Case &c : cases) {
        const std::string text = kForeign + "Separator { Gadget { fields [ " + c.declaration + " ] " + c.values +
                                 " Cube { width 7 } } }\n";
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << c.name << r.report;
        EXPECT_EQ(FindFirst<SgDirLight>(r.root.get()), nullptr) << c.name;
        auto *node = FindFirst<SgUnknownNode>(r.root.get());
        ASSERT_NE(node, nullptr) << c.name << r.report;
        ASSERT_EQ(node->GetNumChildren(), 1) << c.name << ": a field's node is no child";
        auto *cube = dynamic_cast<SgCube *>(node->GetChild(0));
        ASSERT_NE(cube, nullptr) << c.name;
        EXPECT_EQ(cube->m_width.Get(true), 7.0) << c.name;

        const RoundTrip trip = WriteTwice(text);
        size_t at = trip.first.find(std::string("fields [ ") + c.declaration + " ]");
        EXPECT_NE(at, std::string::npos) << c.name << "\n" << trip.first;
        for (const char *part : c.written) {
            at = trip.first.find(part, at == std::string::npos ? 0 : at);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << part << "\n" << trip.first;
        }
        EXPECT_EQ(trip.second, trip.first) << c.name;
    }
}

TEST_F(Vrml1UnknownNodeTest, NestedSharedAndChildlessNodesAreKept)
{
    struct Case {
        const char *name;
        const char *scene;
        std::vector<const char *> written;
        int unknownNodes; // how many distinct unknown nodes the scene holds
    };
    const Case cases[] = {
        {"childless", "Gadget { fields [ SFFloat size ] size 2 }\n", {"Gadget {", "\tsize 2\n"}, 1},
        {"declared, no value", "Gadget { fields [ SFFloat size, SFLong n ] n 3 }\n",
         {"fields [ SFFloat size, SFLong n ]", "\tn 3\n"}, 1},
        {"empty declaration", "Gadget { fields [ ] Cube { } }\n", {"Gadget {", "fields [ ]", "Cube {"}, 1},
        {"nested",
         "Outer { fields [ SFFloat a ] a 1\n Inner { fields [ SFLong b ] b 2 }\n"
         " Inner { fields [ SFLong b ] b 3 Cube { } } }\n",
         {"Outer {", "\ta 1\n", "Inner {", "\tb 2\n", "Inner {", "\tb 3\n", "Cube {"}, 3},
        {"shared", "DEF G Gadget { fields [ SFFloat size ] size 2 Cube { } }\nUSE G\n",
         {"DEF ", "Gadget {", "\tsize 2\n", "USE "}, 1},
        {"shared inside a field",
         "DEF C Cube { width 9 }\nGadget { fields [ SFNode shape ] shape USE C }\n",
         {"DEF ", "Cube {", "width 9", "Gadget {", "\tshape USE "}, 1},
        {"a declared field named as a node kind",
         "Gadget { fields [ SFNode Separator ] Separator Separator { Material { } } Cube { } }\n",
         {"fields [ SFNode Separator ]", "\tSeparator Separator {", "Cube {"}, 1},
    };
    for (const Case &c : cases) {
        const std::string text = kForeign + c.scene;
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << c.name << r.report;
        const RoundTrip trip = WriteTwice(text);
        size_t at = 0;
        for (const char *part : c.written) {
            at = trip.first.find(part, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << part << "\n" << trip.first;
        }
        EXPECT_EQ(trip.second, trip.first) << c.name;
        // Every unknown node is written once whatever shares it.
        size_t kinds = 0;
        for (const char *kind : {"Gadget {", "Outer {", "Inner {"})
            for (size_t p = trip.first.find(kind); p != std::string::npos; p = trip.first.find(kind, p + 1))
                ++kinds;
        EXPECT_EQ(kinds, static_cast<size_t>(c.unknownNodes)) << c.name << "\n" << trip.first;
    }
}

// Through a document, saved in each of its scene text formats, and opened
// again from what was saved.
TEST_F(Vrml1UnknownNodeTest, BothSceneTextFormatsKeepTheNode)
{
    TempFolder folder;
    const std::string text = kForeign + "DEF M Mystery { fields [ SFFloat size, MFString names, SFNode n ]\n"
                                        " size 2 names [ \"a\", \"b\" ] n Sphere { radius 4 }\n Cube { } }\n";
    WriteAll(folder / "in.wrl", text);
    for (const char *kind : {"kvrx", "wrl"}) {
        DocumentPtr document = NewDocument();
        ASSERT_EQ(document->Files().OpenFile((folder / "in.wrl").string().c_str(), true),
                  SgDocumentFiles::kReadDone)
            << kind;
        const fs::path saved = folder / (std::string("out.") + kind);
        ASSERT_EQ(document->Files().Save(saved.string().c_str(), kind), 1) << kind;
        const std::string first = ReadAll(saved);
        for (const char *part : {"Mystery {", "fields [ SFFloat size, MFString names, SFNode n ]", "\tsize 2\n",
                                 "\tnames [ \"a\", \"b\" ]\n", "\tn Sphere {", "radius 4", "Cube {"})
            EXPECT_TRUE(Holds(first, part)) << kind << ": " << part << "\n" << first;

        DocumentPtr again = NewDocument();
        ASSERT_EQ(again->Files().OpenFile(saved.string().c_str(), true), SgDocumentFiles::kReadDone) << kind;
        auto *node = FindFirst<SgUnknownNode>(again->GetRoot());
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(node->m_kind.Get(true), "Mystery") << kind;
        const fs::path twice = folder / (std::string("twice.") + kind);
        ASSERT_EQ(again->Files().Save(twice.string().c_str(), kind), 1) << kind;
        EXPECT_EQ(ReadAll(twice), first) << kind;
    }
}

} // namespace vrml1_unknown_node_test
