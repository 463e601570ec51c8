// A node of another program's file that this system does not know, but that
// declares its own fields ("fields [ SFFloat size ]"), keeps its kind, its
// declaration and the values of its fields through a read and a write: the
// text written from it reads back to the same text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"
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

// An extension of a standard node ("isA") that declares a field its base
// lacks: read as the base where this system reads it, so that it draws,
// and the extra field's value is either written back or named, with the
// extension's kind, in a warning; never lost without a word. An extension
// of a separator is kept whole: kind, declaration, "isA" and values. Every
// standard node kind is tried as the base, each with a value of its own.
TEST_F(Vrml1UnknownNodeTest, AnExtensionOfAStandardNodeLosesNoDeclaredFieldSilently)
{
    const char *const bases[] = {
        "AsciiText", "Cone", "Coordinate3", "Cube", "Cylinder", "DirectionalLight", "FontStyle", "Group",
        "IndexedFaceSet", "IndexedLineSet", "Info", "LOD", "Material", "MaterialBinding", "MatrixTransform",
        "Normal", "NormalBinding", "OrthographicCamera", "PerspectiveCamera", "PointLight", "PointSet",
        "Rotation", "Scale", "Separator", "ShapeHints", "Sphere", "SpotLight", "Switch", "Texture2",
        "Texture2Transform", "TextureCoordinate2", "Transform", "TransformSeparator", "Translation",
        "WWWAnchor", "WWWInline"};
    int index = 0;
    for (const char *base : bases) {
        ++index;
        SCOPED_TRACE(base);
        const std::string kind = std::string("Ext") + base;
        const std::string extra = std::to_string(index) + ".5";
        const std::string text = kForeign + kind + " { fields [ SFFloat extra, MFString isA ] isA \"" + base +
                                 "\" extra " + extra + " }\n";
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << r.report;
        const RoundTrip trip = WriteTwice(text);
        EXPECT_EQ(trip.second, trip.first);
        const bool kept = Holds(trip.first, "\textra " + extra + "\n");
        const bool named = Holds(r.report, "extra") && Holds(r.report, kind);
        EXPECT_TRUE(kept || named) << "the value of extra was lost without a word: " << r.report << "\n"
                                   << trip.first;
        if (std::string(base) == "Separator") {
            auto *node = FindFirst<SgUnknownNode>(r.root.get());
            ASSERT_NE(node, nullptr) << r.report;
            EXPECT_EQ(node->m_kind.Get(true), kind);
            EXPECT_TRUE(Holds(trip.first, kind + " {")) << trip.first;
            EXPECT_TRUE(Holds(trip.first, "\tisA \"Separator\"\n")) << trip.first;
            EXPECT_TRUE(kept) << trip.first;
        } else if (kept) {
            // Kept whole only by the class for unknown kinds, under its kind.
            EXPECT_TRUE(Holds(trip.first, kind + " {")) << trip.first;
        }
    }
}

// The case that was reported, with children and a field the base has: a
// cube extension draws as a cube of the width it gives, a separator
// extension keeps its children and writes back what it read, "isA" given
// without a declaration included.
TEST_F(Vrml1UnknownNodeTest, AnExtensionIsReadAsItsBaseOrKeptWhole)
{
    const Read cube = ReadText(kForeign + "WavyCube { fields [ SFFloat width, SFFloat wave, MFString isA ]\n"
                                          " isA \"Cube\" width 3 wave 0.25 }\n");
    ASSERT_TRUE(cube.ok) << cube.report;
    const SgCube *drawn = FindFirst<SgCube>(cube.root.get());
    ASSERT_NE(drawn, nullptr) << cube.report;
    EXPECT_EQ(drawn->m_width.Get(true), 3.0) << cube.report;
    EXPECT_TRUE(Holds(cube.report, "Unknown node type: WavyCube (read as the Cube it extends; the values of its "
                                   "declared fields wave, which a Cube lacks, are passed over)"))
        << cube.report;
    EXPECT_EQ(cube.messages, 1u) << "one message for the kind: " << cube.report;
    // A second node of the kind names what the first did not.
    const Read two = ReadText(kForeign + "WavyCube { fields [ SFFloat wave, MFString isA ] isA \"Cube\" wave 1 }\n"
                                         "WavyCube { fields [ SFFloat ripple, MFString isA ] isA \"Cube\" ripple 2 }\n"
                                         "WavyCube { fields [ SFFloat ripple, MFString isA ] isA \"Cube\" ripple 3 }\n");
    ASSERT_TRUE(two.ok) << two.report;
    EXPECT_EQ(two.messages, 2u) << two.report;
    EXPECT_TRUE(Holds(two.report, "The declared field ripple of WavyCube is no field of the Cube it extends"))
        << two.report;

    for (const char *isA : {"isA \"Separator\"", "isA [ \"Separator\", \"Group\" ]"}) {
        for (bool declared : {true, false}) {
            SCOPED_TRACE(std::string(isA) + (declared ? " declared" : " not declared"));
            const std::string text = kForeign + "DEF L Layer { fields [ SFFloat depth" +
                                     (declared ? ", MFString isA" : "") + " ] " + isA +
                                     " depth 7 Material { } Sphere { radius 2 } }\n";
            const Read r = ReadText(text);
            ASSERT_TRUE(r.ok) << r.report;
            auto *node = FindFirst<SgUnknownNode>(r.root.get());
            ASSERT_NE(node, nullptr) << r.report;
            EXPECT_EQ(node->m_kind.Get(true), "Layer");
            EXPECT_EQ(node->GetNumChildren(), 2);
            const RoundTrip trip = WriteTwice(text);
            for (const std::string &part : {std::string("Layer {"), std::string("\tdepth 7\n"),
                                           std::string("\t") + isA + "\n", std::string("Sphere {")})
                EXPECT_TRUE(Holds(trip.first, part)) << part << "\n" << trip.first;
            EXPECT_EQ(trip.second, trip.first);
        }
    }
}

// A child whose kind is spelled as a field of the block around it is a
// child: no field's value opens with "{". Every field of every group kind
// of the text is tried as such a kind, and a kind spelled as a declared
// field of an unknown node as well; the child keeps its own declaration.
TEST_F(Vrml1UnknownNodeTest, AChildSpelledAsAFieldOfItsGroupIsAChild)
{
    struct Case {
        std::string group;
        std::string kind;
    };
    std::vector<Case> cases;
    for (const char *group : {"Separator", "Group", "Switch", "TransformSeparator", "LOD", "WWWAnchor"}) {
        const Read plain = ReadText(kForeign + group + " { }\n");
        ASSERT_TRUE(plain.ok) << group << plain.report;
        SgNode *made = Top(plain);
        ASSERT_NE(made, nullptr) << group;
        for (int i = 0; i < made->GetFieldsCount(); ++i)
            if (const char *name = made->GetFieldName(i))
                cases.push_back({group, Vrml1Format::GetFileFieldSpelling(made, name, Vrml1Format::kDialect1).fileName});
    }
    // whichChild; range and center; name, description and map at least.
    ASSERT_GE(cases.size(), 6u);
    cases.push_back({"Mystery { fields [ SFFloat Gizmo ]", "Gizmo"});
    cases.push_back({"Mystery { fields [ SFNode Separator ]", "Separator"});
    int index = 0;
    for (const Case &c : cases) {
        ++index;
        SCOPED_TRACE(c.group + " / " + c.kind);
        const bool known = c.kind == "Separator";
        const std::string child = known ? "Separator { Cube { width " + std::to_string(index) + " } }"
                                        : c.kind + " { fields [ SFLong n ] n " + std::to_string(index) + " }";
        const std::string open = c.group.find('{') == std::string::npos ? c.group + " {" : c.group;
        const std::string text = kForeign + open + " " + child + " }\n";
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << r.report;
        SgNode *top = Top(r);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->GetNumChildren(), 1) << "the child was read as a field: " << r.report;
        if (known) {
            const SgCube *cube = FindFirst<SgCube>(top);
            ASSERT_NE(cube, nullptr) << r.report;
            EXPECT_EQ(cube->m_width.Get(true), double(index));
            continue;
        }
        auto *unknown = dynamic_cast<SgUnknownNode *>(top->GetChild(0));
        ASSERT_NE(unknown, nullptr) << r.report;
        EXPECT_EQ(unknown->m_kind.Get(true), c.kind);
        const RoundTrip trip = WriteTwice(text);
        EXPECT_TRUE(Holds(trip.first, "\tn " + std::to_string(index) + "\n")) << trip.first;
        EXPECT_EQ(trip.second, trip.first);
    }
}

} // namespace vrml1_unknown_node_test
