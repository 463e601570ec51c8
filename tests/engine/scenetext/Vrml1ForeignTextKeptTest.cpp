// What a file of another program says is kept through a read and a write, or
// named as dropped: the fields after a bad value, the words of enumerations,
// nodes that describe themselves under a name this system's classes also
// use, the indices of line sets, and the names a file gives its nodes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1StandardNodes.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "tests/engine/core/FindFirst.h"

// A namespace of its own: the tests of this folder share one unity source.
namespace vrml1_foreign_text_kept_test {

const std::string kForeign = "#VRML V1.0 ascii\n";

struct Read {
    bool ok = false;
    SgRef<SgSeparator> root;
    std::string report;
    std::vector<std::string> messages;
};

Read ReadText(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "kept.wrl");
    stream.SetNotifyUser(false);
    Read read;
    read.root = new SgSeparator;
    read.ok = SgOpenAction::ReadScene(stream, *read.root);
    read.report = stream.FormatMessages();
    for (const Vrml1InStream::Message &message : stream.GetMessages())
        read.messages.push_back(message.text);
    return read;
}

// The scene text written from a foreign text once read.
std::string Converted(const std::string &text)
{
    const Read read = ReadText(text);
    EXPECT_TRUE(read.ok) << read.report;
    return WriteScene(read.root.get());
}

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A value other than the standard's default, of the same shape: whole
// numbers one up, fractions halved, texts "x"; words of enumerations stay.
// An inline image is given one pixel, as its size promises.
std::string OtherValue(const std::string &field, const std::string &standard)
{
    if (field == "image")
        return "1 1 1 0x80";
    std::istringstream words(standard);
    std::string word;
    std::string other;
    while (words >> word) {
        if (!other.empty())
            other += ' ';
        char *end = nullptr;
        const double number = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') {
            const bool whole = word.find_first_of(".eE") == std::string::npos;
            std::ostringstream text;
            text << (whole ? number + 1 : number / 2);
            other += text.str();
        } else if (word.front() == '"') {
            other += "\"x\"";
            // The rest of a quoted text of several words.
            while (word.size() < 2 || word.back() != '"') {
                if (!(words >> word))
                    break;
            }
        } else {
            other += word;
        }
    }
    return other;
}

class Vrml1ForeignTextKeptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

// Every field of every node kind of the standard given a bad value in turn,
// on one line with the others: the fields after it keep what the file gave
// them, the bad one keeps its value, and the read says so. A text takes a
// bare word as its value: no value of a text field is bad.
TEST_F(Vrml1ForeignTextKeptTest, FieldsAfterABadValueAreKept)
{
    int tried = 0;
    for (int k = 0; k < Vrml1StandardNodes::NodeKindCount(); ++k) {
        const std::string kind = Vrml1StandardNodes::NodeKind(k);
        int count = 0;
        const Vrml1StandardNodes::Field *fields = Vrml1StandardNodes::FieldsOf(kind, count);
        if (count < 2)
            continue; // nothing after the bad value to lose
        for (int bad = 0; bad < count; ++bad) {
            if (fields[bad].value[0] == '"')
                continue;
            std::string others;
            for (int i = 0; i < count; ++i)
                if (i != bad)
                    others += std::string(" ") + fields[i].field + " " + OtherValue(fields[i].field, fields[i].value);
            const std::string expected = Converted(kForeign + kind + " {" + others + " }\n");
            const std::string badText = kForeign + kind + " { " + fields[bad].field + " @bad" + others + " }\n";
            const Read read = ReadText(badText);
            ASSERT_TRUE(read.ok) << badText << read.report;
            EXPECT_EQ(WriteScene(read.root.get()), expected)
                << kind << "." << fields[bad].field << " bad: the fields after it differ\n"
                << badText << read.report;
            EXPECT_FALSE(read.messages.empty()) << kind << "." << fields[bad].field << ": the bad value was taken";
            ++tried;
        }
    }
    EXPECT_GT(tried, 40);
}

TEST_F(Vrml1ForeignTextKeptTest, TheCubeAfterABadWidthKeepsItsHeightAndDepth)
{
    const Read read = ReadText(kForeign + "Cube { width abc height 3 depth 4 }\n");
    ASSERT_TRUE(read.ok) << read.report;
    auto *cube = FindFirst<SgCube>(read.root.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->m_width.Get(true), 2.0) << "the bad width keeps its value";
    // The standard's height stands along this system's depth.
    EXPECT_EQ(cube->m_depth.Get(true), 3.0) << read.report;
    EXPECT_EQ(cube->m_height.Get(true), 4.0) << read.report;
}

// Bad values of every shape: the fields after them are read all the same.
TEST_F(Vrml1ForeignTextKeptTest, FieldsAfterBadValuesOfEveryShapeAreKept)
{
    const char *const badWidths[] = {"abc",       "abc def",  "[ 1 2 ]", "( 1 )",  "\"x\"", "abc ,",
                                     "nan",       "1e999",    "-",       "0x",     "abc { 1 }",
                                     "abc # note\n"};
    for (const char *bad : badWidths) {
        const std::string text = kForeign + "Cube { width " + bad + " height 3 depth 4 }\n";
        const Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << text << read.report;
        auto *cube = FindFirst<SgCube>(read.root.get());
        ASSERT_NE(cube, nullptr) << text;
        EXPECT_EQ(cube->m_width.Get(true), 2.0) << text << read.report;
        EXPECT_EQ(cube->m_depth.Get(true), 3.0) << text << read.report;
        EXPECT_EQ(cube->m_height.Get(true), 4.0) << text << read.report;
        EXPECT_FALSE(read.messages.empty()) << text << ": nothing said of the bad value";
    }
}

// Every word of the draw style's enumeration is read, drawn as it says, and
// written back so that it reads again to the same style.
TEST_F(Vrml1ForeignTextKeptTest, EveryDrawStyleWordIsReadAndWrittenBack)
{
    const struct Case {
        const char *word;
    } cases[] = {{"FILLED"}, {"LINES"}, {"POINTS"}, {"INVISIBLE"}};
    std::vector<int> styles;
    for (const Case &c : cases) {
        const Read read = ReadText(kForeign + "Separator { DrawStyle { style " + c.word + " } Cube { } }\n");
        ASSERT_TRUE(read.ok) << read.report;
        EXPECT_TRUE(read.messages.empty()) << c.word << " was refused: " << read.report;
        auto *style = FindFirst<SgDrawStyle>(read.root.get());
        ASSERT_NE(style, nullptr) << c.word;
        styles.push_back(style->m_style.Get(true));
        const std::string written = WriteScene(read.root.get());
        // The default style needs no line.
        const SgRef<SgDrawStyle> fresh(new SgDrawStyle);
        if (style->m_style.Get(true) != fresh->m_style.Get(true)) {
            EXPECT_TRUE(Holds(written, std::string("style ") + c.word)) << c.word << " not written as such:\n"
                                                                        << written;
        }
        const Read again = ReadText(written);
        auto *back = FindFirst<SgDrawStyle>(again.root.get());
        ASSERT_NE(back, nullptr) << c.word;
        EXPECT_EQ(back->m_style.Get(true), style->m_style.Get(true)) << c.word << " read back otherwise";
    }
    for (size_t i = 0; i < styles.size(); ++i)
        for (size_t j = i + 1; j < styles.size(); ++j)
            EXPECT_NE(styles[i], styles[j]) << cases[i].word << " and " << cases[j].word << " read alike";
}

// A node of another program's file that declares its fields (or names the
// standard node it extends) describes itself: a name this system's classes
// use too is no reason to read it as that class.
TEST_F(Vrml1ForeignTextKeptTest, SelfDescribingNodesNamedLikeOwnClassesStayUnknown)
{
    const char *const kinds[] = {"Layers",     "Torus", "Wrapper", "Box",   "Text",     "Font",
                                 "Background", "Plane", "Grid",    "Shape", "Elevation", "Object",
                                 "Boolean",    "Helix", "Extrude", "Light", "Environment"};
    for (const char *kind : kinds) {
        const std::string text = kForeign + "Separator { " + kind +
                                 " { fields [ SFFloat level, MFNode children ] level 7 Cube { width 5 } } }\n";
        const Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << kind << ": " << read.report;
        auto *unknown = FindFirst<SgUnknownNode>(read.root.get());
        ASSERT_NE(unknown, nullptr) << kind << " was read as this system's class\n" << read.report;
        EXPECT_EQ(unknown->m_kind.Get(true), kind);
        auto *cube = FindFirst<SgCube>(unknown);
        ASSERT_NE(cube, nullptr) << kind << " lost its child\n" << read.report;
        EXPECT_EQ(cube->m_width.Get(true), 5.0) << kind;
        const std::string written = WriteScene(read.root.get());
        EXPECT_TRUE(Holds(written, "level 7")) << kind << " lost its declared field\n" << written;
        EXPECT_TRUE(Holds(written, std::string(kind) + " {")) << kind << " lost its kind\n" << written;
        // This system's own text of it reads back to the same node.
        const Read again = ReadText(written);
        ASSERT_TRUE(again.ok) << kind << ": " << again.report;
        EXPECT_TRUE(again.messages.empty()) << kind << ": " << again.report;
        ASSERT_EQ(again.root->GetChildsCount(), 1) << kind;
        EXPECT_EQ(WriteScene(again.root->GetChild(0)), written) << kind << " changed on a second read";
    }
}

TEST_F(Vrml1ForeignTextKeptTest, AnExtensionNamedLikeAnOwnClassIsReadAsItsBase)
{
    const char *const kinds[] = {"Torus", "Box", "Plane", "Elevation", "Grid"};
    for (const char *kind : kinds) {
        const std::string text = kForeign + "Separator { " + kind + " { isA \"Cube\" width 3 } }\n";
        const Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << kind << ": " << read.report;
        auto *cube = FindFirst<SgCube>(read.root.get());
        ASSERT_NE(cube, nullptr) << kind << " was not read as the cube it extends\n" << read.report;
        EXPECT_EQ(cube->m_width.Get(true), 3.0) << kind;
    }
}

// The index lists of a line set are kept through a read and a write, each
// list beside the others; "-1" alone says that a list is not used.
TEST_F(Vrml1ForeignTextKeptTest, LineSetIndexListsAreKept)
{
    const struct Case {
        const char *what;
        const char *lists;
        std::vector<std::string> written;
        std::vector<std::string> absent;
    } cases[] = {
        {"all three", "materialIndex [ 2, 1, 0, -1 ] normalIndex [ 0, 1, 1, -1 ] textureCoordIndex [ 3, 2, 1, -1 ]",
         {"materialIndex [2 , 1 , 0 , -1]", "normalIndex [0 , 1 , 1 , -1]", "textureCoordIndex [3 , 2 , 1 , -1]"},
         {}},
        {"the normals alone", "normalIndex [ 1, 0, 1, -1 ]", {"normalIndex [1 , 0 , 1 , -1]"},
         {"materialIndex", "textureCoordIndex"}},
        {"unused lists", "materialIndex -1 normalIndex [ -1 ] textureCoordIndex -1", {},
         {"materialIndex", "normalIndex", "textureCoordIndex"}},
        {"a list of one", "materialIndex 2", {"materialIndex [2]"}, {"normalIndex", "textureCoordIndex"}},
        {"empty lists", "materialIndex [ ] normalIndex [ ]", {}, {"materialIndex", "normalIndex"}},
    };
    for (const Case &c : cases) {
        const std::string text = kForeign + "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n" +
                                 "IndexedLineSet { coordIndex [ 0, 1, 2, -1 ] " + c.lists + " } }\n";
        const Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << c.what << ": " << read.report;
        EXPECT_TRUE(read.messages.empty()) << c.what << ": " << read.report;
        const std::string written = WriteScene(read.root.get());
        for (const std::string &part : c.written)
            EXPECT_TRUE(Holds(written, part)) << c.what << ": no " << part << " in\n" << written;
        for (const std::string &part : c.absent)
            EXPECT_FALSE(Holds(written, part)) << c.what << ": " << part << " in\n" << written;
        // Written once, the text reads back to itself.
        const Read again = ReadText(written);
        ASSERT_EQ(again.root->GetChildsCount(), 1) << c.what;
        EXPECT_EQ(WriteScene(again.root->GetChild(0)), written) << c.what;
    }
}

// The names a file gives the nodes it shares are the names written, and the
// text written reads back to itself; where two nodes share one name, the
// later one is written under an id of its own.
TEST_F(Vrml1ForeignTextKeptTest, DefNamesOfSharedNodesAreKept)
{
    const struct Case {
        const char *what;
        const char *scene;
        std::vector<std::string> written;
    } cases[] = {
        {"a material", "DEF Red Material { diffuseColor 1 0 0 } Cube { } Separator { USE Red Sphere { } }",
         {"DEF Red Material", "USE Red"}},
        {"a shape", "DEF Ball Sphere { radius 2 } Translation { translation 3 0 0 } USE Ball",
         {"DEF Ball Sphere", "USE Ball"}},
        {"a group", "DEF Pair_2 Group { Cube { } Sphere { } } USE Pair_2", {"DEF Pair_2 Group", "USE Pair_2"}},
        {"an unknown node", "DEF Ext Thing { fields [ SFFloat a ] a 1 } USE Ext", {"DEF Ext Thing", "USE Ext"}},
        {"one name twice", "DEF Part Cube { } USE Part DEF Part Sphere { } USE Part", {"DEF Part Cube", "USE Part"}},
    };
    for (const Case &c : cases) {
        const Read read = ReadText(kForeign + "Separator { " + c.scene + " }\n");
        ASSERT_TRUE(read.ok) << c.what << ": " << read.report;
        const std::string written = WriteScene(read.root.get());
        for (const std::string &part : c.written)
            EXPECT_TRUE(Holds(written, part)) << c.what << ": no " << part << " in\n" << written;
        const Read again = ReadText(written);
        ASSERT_TRUE(again.ok) << c.what << ": " << again.report;
        ASSERT_EQ(again.root->GetChildsCount(), 1) << c.what;
        EXPECT_EQ(WriteScene(again.root->GetChild(0)), written) << c.what << ": the names changed on a second read";
    }
}

// The keyword of a camera's block says 0 or 1; any other value of its
// "perspective" is written too, and read back as it was.
TEST_F(Vrml1ForeignTextKeptTest, EveryCameraPerspectiveSurvivesASave)
{
    const unsigned short values[] = {0, 1, 2, 7, 65535};
    for (const unsigned short value : values) {
        SgRef<SgSeparator> root(new SgSeparator);
        SgRef<SgCamera> camera(new SgCamera);
        camera->m_perspective.Set(value);
        root->AddChild(camera.get());
        const std::string written = WriteScene(root.get());
        const Read read = ReadText(written);
        ASSERT_TRUE(read.ok) << value << ": " << read.report;
        EXPECT_TRUE(read.messages.empty()) << value << ": " << read.report;
        auto *back = FindFirst<SgCamera>(read.root.get());
        ASSERT_NE(back, nullptr) << value << "\n" << written;
        EXPECT_EQ(back->m_perspective.Get(true), value) << written;
    }
}

// A texture that names a file and holds pixels as well keeps both, whatever
// their order and whether the file is there.
TEST_F(Vrml1ForeignTextKeptTest, ATextureKeepsItsPixelsBesideItsFileName)
{
    const char *const textures[] = {
        "Texture2 { filename \"missing.png\" image 2 1 3 0xFF0000 0x00FF00 }",
        "Texture2 { image 2 1 3 0xFF0000 0x00FF00 filename \"missing.png\" }",
        "Texture2 { filename \"missing.png\"\n image 2 1 3 0xFF0000 0x00FF00\n wrapS CLAMP }",
    };
    for (const char *texture : textures) {
        const Read read = ReadText(kForeign + "Separator { " + texture + " Cube { } }\n");
        ASSERT_TRUE(read.ok) << texture << ": " << read.report;
        const std::string written = WriteScene(read.root.get());
        EXPECT_TRUE(Holds(written, "image 2 1 3")) << texture << ": the pixels were dropped\n" << written;
        EXPECT_TRUE(Holds(written, "0xFF0000 0x00FF00")) << texture << "\n" << written;
        EXPECT_TRUE(Holds(written, "missing.png")) << texture << ": the name was dropped\n" << written;
    }
}

// Every word of every enumerated field of the standard's nodes: read without
// a word said, kept through a save (the text written reads back to itself),
// and told apart from the other words of its field.
TEST_F(Vrml1ForeignTextKeptTest, EveryEnumerationWordIsReadAndKept)
{
    const struct Case {
        const char *kind;
        const char *field;
        std::vector<std::string> words;
    } cases[] = {
        {"MaterialBinding", "value",
         {"DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX",
          "PER_VERTEX_INDEXED"}},
        {"NormalBinding", "value",
         {"DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX",
          "PER_VERTEX_INDEXED"}},
        {"ShapeHints", "vertexOrdering", {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"}},
        {"ShapeHints", "shapeType", {"UNKNOWN_SHAPE_TYPE", "SOLID"}},
        {"ShapeHints", "faceType", {"UNKNOWN_FACE_TYPE", "CONVEX"}},
        {"Texture2", "wrapS", {"REPEAT", "CLAMP"}},
        {"Texture2", "wrapT", {"REPEAT", "CLAMP"}},
        {"Cone", "parts", {"SIDES", "BOTTOM", "ALL", "(SIDES | BOTTOM)"}},
        {"Cylinder", "parts", {"SIDES", "TOP", "BOTTOM", "ALL", "(SIDES | TOP)", "(TOP | BOTTOM)"}},
        {"FontStyle", "family", {"SERIF", "SANS", "TYPEWRITER"}},
        {"FontStyle", "style", {"NONE", "BOLD", "ITALIC", "(BOLD | ITALIC)"}},
        {"WWWAnchor", "map", {"NONE", "POINT"}},
        {"DrawStyle", "style", {"FILLED", "LINES", "POINTS", "INVISIBLE"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> texts;
        for (const std::string &word : c.words) {
            const std::string what = std::string(c.kind) + "." + c.field + " " + word;
            const Read read = ReadText(kForeign + "Separator { " + c.kind + " { " + c.field + " " + word + " } }\n");
            ASSERT_TRUE(read.ok) << what << ": " << read.report;
            EXPECT_TRUE(read.messages.empty()) << what << ": " << read.report;
            const std::string written = WriteScene(read.root.get());
            const Read again = ReadText(written);
            ASSERT_TRUE(again.ok) << what << ": " << again.report;
            EXPECT_TRUE(again.messages.empty()) << what << ": " << again.report;
            ASSERT_EQ(again.root->GetChildsCount(), 1) << what;
            EXPECT_EQ(WriteScene(again.root->GetChild(0)), written) << what << ": changed on a second read";
            texts.push_back(written);
        }
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_NE(texts[i], texts[j]) << c.kind << "." << c.field << ": " << c.words[i] << " and "
                                              << c.words[j] << " are written alike\n"
                                              << texts[i];
    }
}

} // namespace vrml1_foreign_text_kept_test
