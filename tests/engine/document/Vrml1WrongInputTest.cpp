// Input that is wrong is never taken for a scene: a file that is no VRML 1.0
// (nor this system's text) is refused with its reason, a number no field
// holds is named with its field, indices that name nothing are named once
// for their node, and messages about inlined files say where the inline
// stands. A file that many inlines name is read once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgSwitch.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgExternalFileLoader.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/groups/SgWWWInline.h"
#include "engine/nodes/properties/SgLight.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/core/FindFirst.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

const std::string kHeader = "#VRML V1.0 ascii\n";

struct Read {
    bool ok = false;
    SgRef<SgSeparator> root;
    std::vector<Vrml1InStream::Message> messages;
    std::string report;
};

Read ReadText(const std::string &text, const std::string &name = "scene.wrl")
{
    std::istringstream in(text);
    Vrml1InStream stream(in, name);
    stream.SetNotifyUser(false);
    Read read;
    read.root = new SgSeparator;
    read.ok = SgOpenAction::ReadScene(stream, *read.root);
    read.messages = stream.GetMessages();
    read.report = stream.FormatMessages();
    return read;
}

// Printable words that are no VRML, without brackets: the same in every run.
std::string Garbage(size_t size)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789.:;!?*+-=/<>@$%&";
    std::string text;
    unsigned state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        const int length = 1 + static_cast<int>((state >> 16) % 9);
        for (int i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            text += kLetters[(state >> 16) % (sizeof kLetters - 1)];
        }
        text += ' ';
    }
    return text + "\n";
}

class Vrml1WrongInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

// --- What is no VRML 1.0 ------------------------------------------------------------

TEST_F(Vrml1WrongInputTest, AFileThatIsNoVrml1IsRefusedSayingWhy)
{
    const struct {
        const char *what;
        std::string text;
        const char *why;
    } cases[] = {
        {"an empty file", "", "scene.wrl: the file is empty"},
        {"VRML 2.0", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Box { } } ] }\n",
         "scene.wrl: the file is VRML 2.0, which is not read"},
        {"VRML 2.0 with a comment", "#VRML V2.0 utf8 CosmoWorlds V1.0\nGroup { }\n",
         "scene.wrl: the file is VRML 2.0, which is not read"},
        {"a binary encoding", "#VRML V1.0 binary\n", "encoding \"binary\" is not read"},
        {"another version", "#VRML V3.0 ascii\n", "the header names VRML V3.0"},
        {"Inventor text", "#Inventor V2.1 ascii\nSeparator { }\n", "is no VRML 1.0 header"},
        {"no header", "solid cube\nendsolid\n", "does not start with a VRML 1.0 header"},
        {"binary bytes", std::string("\x00\x01\x02\xff\xfe", 5), "the file is binary data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(c.text);
        EXPECT_FALSE(read.ok);
        ASSERT_EQ(read.messages.size(), 1u) << read.report;
        EXPECT_NE(read.messages[0].text.find(c.why), std::string::npos) << read.report;
        EXPECT_EQ(read.messages[0].text.find("Not a valid KVRX file!"), std::string::npos) << read.report;
    }
}

// Whether `text` is UTF-8 a message box can show: a window given any other
// bytes shows an empty box.
static bool IsUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The first line of a file that is no scene is quoted in the refusal: bytes
// that are no text there (a picture's signature, Latin-1, control bytes) are
// shown as escapes, so that the message stays readable UTF-8; real UTF-8
// letters are kept.
TEST_F(Vrml1WrongInputTest, TheRefusalQuotesAForeignFirstLineAsReadableText)
{
    const struct {
        const char *what;
        std::string text;
        const char *shown;
    } cases[] = {
        {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "\\x89PNG\\r"},
        {"a JPEG picture", std::string("\xff\xd8\xff\xe0\x01\x10JFIF\n", 11), "\\xff\\xd8\\xff\\xe0\\x01\\x10JFIF"},
        {"Latin-1 text", "Gr\xfc\xdf" "e aus K\xf6ln\n", "Gr\\xfc\\xdfe aus K\\xf6ln"},
        {"a cut UTF-8 letter", "caf\xc3\n", "caf\\xc3"},
        {"a tab and an escape byte", "one\ttwo\x1b[0m\n", "one\\ttwo\\x1b[0m"},
        {"UTF-8 letters", "Gr\xc3\xbc\xc3\x9f\xc3\xa9 \xce\xa9\n", "Gr\xc3\xbc\xc3\x9f\xc3\xa9 \xce\xa9"},
        {"a backslash", "C:\\scene\n", "C:\\\\scene"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(c.text);
        EXPECT_FALSE(read.ok);
        ASSERT_EQ(read.messages.size(), 1u) << read.report;
        const std::string &said = read.messages[0].text;
        EXPECT_TRUE(IsUtf8(said)) << "the refusal is no UTF-8: " << read.report;
        EXPECT_NE(said.find(std::string("\"") + c.shown + "\""), std::string::npos) << read.report;
    }
    // Every byte that may open a file, alone on its line: the refusal is
    // always text a window can show.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '\n' || byte == '#')
            continue;
        const Read read = ReadText(std::string(1, static_cast<char>(byte)) + "x\n");
        ASSERT_EQ(read.messages.size(), 1u) << "byte " << byte << ": " << read.report;
        EXPECT_TRUE(IsUtf8(read.messages[0].text)) << "byte " << byte << ": " << read.report;
    }
}

// The system's second dialect names its format version; the standard's
// second version names none.
TEST_F(Vrml1WrongInputTest, TheSecondDialectIsTheOneThatNamesItsVersion)
{
    EXPECT_TRUE(ReadText("#VRML V2.0 utf8 102\nGroup { }\n").ok);
    EXPECT_FALSE(ReadText("#VRML V2.0 utf8\nGroup { }\n").ok);
}

TEST_F(Vrml1WrongInputTest, AValidHeaderBeforeTextOfNoNodeIsNoScene)
{
    // `said`: the one message of a scene read beside what is passed over,
    // and its line; or the reason a text of no scene is refused.
    const struct {
        const char *what;
        std::string body;
        bool scene;
        std::string said;
        int line;
    } cases[] = {
        {"nothing", "", false, "the file holds nothing after its header", 1},
        {"a comment", "# nothing but this\n", false, "the file holds nothing after its header", 1},
        {"blank lines", "\n\n   \n", false, "the file holds nothing after its header", 1},
        {"100 KB of words", Garbage(100 * 1024), false, "nothing after the header is a node", 2},
        {"one word", "hello\n", false, "nothing after the header is a node", 2},
        {"closing brackets", "} } ] }\n", false, "nothing after the header is a node", 2},
        {"an unknown block of nothing", "Gadget { size 3 }\n", false, "nothing after the header is a node", 2},
        {"an unknown block with a node", "Gadget { Cube { } }\n", true, "Unknown node type: Gadget", 2},
        {"a node, then words", "Separator { Cube { } }\nhello there\n", true, "Unknown node type: there", 4},
        {"a node, then a closing bracket too many", "Separator { Cube { } }\n}\n", true,
         "\"}\" closes no block; passed over", 3},
        {"a node, then closing brackets", "Separator {\n Cube { }\n}\n\n}}]}\n", true,
         "\"}\" closes no block, nor do 3 more brackets after it; passed over", 6},
        {"a node alone", "Separator { Cube { } }\n", true, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(kHeader + c.body);
        EXPECT_EQ(read.ok, c.scene) << read.report;
        if (c.said.empty()) {
            EXPECT_TRUE(read.messages.empty()) << read.report;
        } else {
            ASSERT_FALSE(read.messages.empty()) << "nothing said";
            EXPECT_NE(read.messages.back().text.find(c.said), std::string::npos) << read.report;
            EXPECT_EQ(read.messages.back().line, c.line) << read.report;
            EXPECT_EQ(read.messages.back().error, !c.scene) << read.report;
        }
        if (!c.scene) {
            EXPECT_NE(read.messages.back().text.find("No scene could be read"), std::string::npos) << read.report;
        }
        // The document reads the same way and is left as it was.
        TempFolder folder;
        WriteAll(folder / "scene.wrl", kHeader + c.body);
        RecordingNotifier notifier;
        DocumentPtr document = NewDocument();
        const int result = document->Files().OpenFile((folder / "scene.wrl").string().c_str(), true);
        EXPECT_EQ(result == SgDocumentFiles::kReadDone, c.scene) << notifier.All();
    }
}

// This system's own text of an empty scene is a scene: it reads back.
TEST_F(Vrml1WrongInputTest, TheSystemsOwnSaveOfAnEmptySceneReadsBack)
{
    TempFolder folder;
    DocumentPtr empty = NewDocument();
    ASSERT_EQ(empty->Files().Save((folder / "empty.kvrx").string().c_str(), "kvrx"), 1);
    DocumentPtr again = NewDocument();
    RecordingNotifier notifier;
    EXPECT_EQ(again->Files().OpenFile((folder / "empty.kvrx").string().c_str(), true), SgDocumentFiles::kReadDone)
        << notifier.All() << ReadAll(folder / "empty.kvrx");
    const Read own = ReadText("#VRML V1.0 ascii 102\n");
    EXPECT_TRUE(own.ok) << own.report;
}

// A value the standard allows no node of its kind is named with its node and
// line, and kept as given.
TEST_F(Vrml1WrongInputTest, AValueOutsideTheStandardsRangeIsNamedAndKept)
{
    const struct {
        const char *block;
        std::string said;  // empty: nothing to say
    } cases[] = {
        {"Material { shininess 2 }", "Material: shininess 2 is outside 0 to 1"},
        {"Material { shininess -0.5 }", "Material: shininess -0.5 is outside 0 to 1"},
        {"Material { shininess 1.02 }", "Material: shininess 1.02 is outside 0 to 1"},
        {"Material { shininess 1 transparency 0 }", ""},
        {"Material { diffuseColor 2 0 0 }", "Material: diffuseColor 2 is outside 0 to 1"},
        {"Material { diffuseColor [0 0 0, 1 1 1, 0 -1 0, 3 0 0] }",
         "Material: diffuseColor -1 is outside 0 to 1 (2 of its 12 values are)"},
        {"Material { emissiveColor 0 0 1.5 transparency 7 }",
         "Material: emissiveColor 1.5 is outside 0 to 1; transparency 7 is outside 0 to 1"},
        {"Material { ambientColor 0.2 0.2 0.2 specularColor 1 1 1 }", ""},
        {"Sphere { radius -1 }", "Sphere: radius -1 is below 0"},
        {"Sphere { radius 0 }", ""},
        {"Cone { bottomRadius -2 }", "Cone: bottomRadius -2 is below 0"},
        {"Cylinder { height -3 }", "Cylinder: height -3 is below 0"},
        {"Cube { width -1 }", "Cube: width -1 is below 0"},
        {"DirectionalLight { intensity 2 }", "DirectionalLight: intensity 2 is outside 0 to 1"},
        {"PointLight { color 1 2 1 }", "PointLight: color 2 is outside 0 to 1"},
        {"SpotLight { intensity 0.5 color 1 1 1 }", ""},
        {"Switch { whichChild 5 Cube { } Sphere { } }", "Switch: whichChild 5 names no child (it has 2 children)"},
        {"Switch { whichChild -2 Cube { } }", "Switch: whichChild -2 names no child (it has 1 child)"},
        {"Switch { whichChild 1 Cube { } Sphere { } }", ""},
        {"Switch { whichChild -3 Cube { } }", ""},
        {"Switch { whichChild -1 }", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const Read read = ReadText(kHeader + "Separator {\n" + c.block + "\n}\n");
        ASSERT_TRUE(read.ok) << read.report;
        if (c.said.empty()) {
            EXPECT_TRUE(read.messages.empty()) << read.report;
            continue;
        }
        ASSERT_EQ(read.messages.size(), 1u) << read.report;
        EXPECT_NE(read.messages[0].text.find(c.said), std::string::npos) << read.report;
        EXPECT_NE(read.messages[0].text.find("kept as given"), std::string::npos) << read.report;
        EXPECT_EQ(read.messages[0].line, 3) << "the node's line";
    }
    // The value is kept: a save writes it back.
    const Read kept = ReadText(kHeader + "Separator { Sphere { radius -1 } }\n");
    ASSERT_TRUE(kept.ok);
    SgSphere *sphere = FindFirst<SgSphere>(kept.root.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->m_radius.Get(true), -1.0);
}

// --- Numbers and indices ------------------------------------------------------------

TEST_F(Vrml1WrongInputTest, ANumberNoFieldHoldsIsNamedWithItsField)
{
    // A choice names one of the children the switch has.
    const auto children = [](int count) {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += " Cube { }";
        return text;
    };
    const struct {
        std::string block;
        std::string said; // empty: nothing to say
        int whichChild;   // the value read, for the switch cases
    } cases[] = {
        {"Switch { whichChild 1e39 }", "The value 1e39 of the field whichChild of Switch is out of range", -1},
        {"Switch { whichChild -3e9 }", "The value -3e9 of the field whichChild of Switch is out of range", -1},
        {"Switch { whichChild 2147483648 }", "The value 2147483648 of the field whichChild of Switch is out of range",
         -1},
        {"Switch { whichChild 2.5 }", "The value 2.5 of the field whichChild of Switch is no whole number", -1},
        {"Switch { whichChild 1e39x }", "The value 1e39x of the field whichChild of Switch is no number", -1},
        {"Switch { whichChild 2.0" + children(3) + " }", "", 2},
        {"Switch { whichChild 1e1" + children(11) + " }", "", 10},
        {"Switch { whichChild -1 }", "", -1},
        {"DirectionalLight { intensity 1e39 }",
         "The value 1e39 of the field intensity of DirectionalLight is out of range (no float holds it)", 0},
        {"DirectionalLight { intensity 0.25 }", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const Read read = ReadText(kHeader + c.block + "\n");
        ASSERT_TRUE(read.ok) << read.report;
        if (c.said.empty()) {
            EXPECT_TRUE(read.messages.empty()) << read.report;
        } else {
            ASSERT_EQ(read.messages.size(), 1u) << read.report;
            EXPECT_NE(read.messages[0].text.find(c.said), std::string::npos) << read.report;
            EXPECT_EQ(read.messages[0].line, 2);
        }
        if (auto *choice = FindFirst<SgSwitch>(read.root.get())) {
            EXPECT_EQ(choice->m_whichChild.Get(true), c.whichChild);
        }
        if (auto *light = FindFirst<SgDirLight>(read.root.get())) {
            EXPECT_FLOAT_EQ(light->m_intensity.Get(true), c.said.empty() ? 0.25f : 1.0f);
        }
    }
}

TEST_F(Vrml1WrongInputTest, IndicesThatNameNothingAreNamedOncePerNodeWhereverItStands)
{
    const std::string state = "Coordinate3 { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] }\n"
                              "Material { diffuseColor [1 0 0, 0 1 0] }\n"
                              "Normal { vector [0 0 1, 0 0 1] }\n"
                              "TextureCoordinate2 { point [0 0, 1 0, 0 1] }\n";
    const struct {
        const char *what;
        std::string node;
        std::vector<std::string> said; // parts of the one message; none: no message
    } cases[] = {
        {"all in range",
         "IndexedFaceSet { coordIndex [0, 1, 2, -1] materialIndex [0, 1] normalIndex [1, 0, 1, -1]"
         " textureCoordIndex [2, 1, 0, -1] }",
         {}},
        {"a material past the list", "IndexedFaceSet { coordIndex [0, 1, 2, -1] materialIndex [1, 7, 9] }",
         {"materialIndex 7 is past the 2 materials in effect (2 of 3 entries are)"}},
        {"a normal past the list", "IndexedFaceSet { coordIndex [0, 1, 2, -1] normalIndex [0, 2, 1, -1] }",
         {"normalIndex 2 is past the 2 normals in effect (1 of 4 entries are)"}},
        {"a texture coordinate past the list",
         "IndexedFaceSet { coordIndex [0, 1, 2, -1] textureCoordIndex [0, 1, 5, -1] }",
         {"textureCoordIndex 5 is past the 3 texture coordinates in effect"}},
        {"all three at once",
         "IndexedFaceSet { coordIndex [0, 1, 2, -1] materialIndex [4] normalIndex [3] textureCoordIndex [3] }",
         {"materialIndex 4", "normalIndex 3", "textureCoordIndex 3"}},
        {"a point range that starts past the points", "PointSet { startIndex 4 }",
         {"startIndex 4 is past the 4 points in effect"}},
        {"a point range that runs past the points", "PointSet { startIndex 1 numPoints 9 }",
         {"numPoints 9 from 1 is past the 4 points in effect"}},
        {"a point range inside the points", "PointSet { startIndex 1 numPoints 3 }", {}},
    };
    // A file may also hold its nodes at the top level, one after another,
    // as the scene text written from it never does: it is told the same.
    const struct {
        const char *what;
        const char *open;
        const char *close;
        int line; // of the node
    } layouts[] = {{"in a separator", "Separator {\n", "\n}\n", 7}, {"at the top level", "", "\n", 6}};
    for (const auto &layout : layouts) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + layout.what);
            const std::string text = kHeader + layout.open + state + c.node + layout.close;
            // A document opening the file says the same.
            TempFolder folder;
            WriteAll(folder / "scene.wrl", text);
            SgDiagCapture capture;
            DocumentPtr document = NewDocument();
            ASSERT_EQ(document->Files().OpenFile((folder / "scene.wrl").string().c_str(), true),
                      SgDocumentFiles::kReadDone)
                << capture.GetText();
            for (const std::string &part : c.said)
                EXPECT_TRUE(capture.Contains(part)) << part << "\n" << capture.GetText();
            if (c.said.empty()) {
                EXPECT_FALSE(capture.Contains("name nothing")) << capture.GetText();
            }

            const Read read = ReadText(text);
            ASSERT_TRUE(read.ok) << read.report;
            if (c.said.empty()) {
                EXPECT_TRUE(read.messages.empty()) << read.report;
                continue;
            }
            ASSERT_EQ(read.messages.size(), 1u) << read.report;
            EXPECT_EQ(read.messages[0].line, layout.line) << read.report;
            for (const std::string &part : c.said)
                EXPECT_NE(read.messages[0].text.find(part), std::string::npos) << part << "\n" << read.report;
        }
    }
}

// --- Inlined files ------------------------------------------------------------------

TEST_F(Vrml1WrongInputTest, MessagesAboutInlinesSayWhereTheInlineStands)
{
    TempFolder folder;
    WriteAll(folder / "scene.wrl", kHeader + "Separator {\n Cube { }\n WWWInline { name \"gone.wrl\" }\n"
                                             " WWWInline { name \"b.wrl\" }\n}\n");
    WriteAll(folder / "b.wrl", kHeader + "Separator {\n WWWInline { name \"c.wrl\" }\n Sphere { }\n}\n");
    WriteAll(folder / "c.wrl", kHeader + "Separator {\n Cone { }\n WWWInline { name \"scene.wrl\" }\n}\n");
    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile((folder / "scene.wrl").string().c_str(), true), SgDocumentFiles::kReadDone)
        << capture.GetText();
    EXPECT_TRUE(capture.Contains((folder / "scene.wrl").string() + ":4: gone.wrl: file not found"))
        << capture.GetText();
    EXPECT_TRUE(capture.Contains((folder / "c.wrl").string() +
                                 ":4: scene.wrl is inlined in a cycle (scene.wrl, b.wrl, c.wrl, scene.wrl)"))
        << capture.GetText();
    EXPECT_FALSE(capture.Contains("inlines itself")) << capture.GetText();
}

// A file that 300 inlines name, itself of 300 inlines of one small file, is
// read once and its nodes are shared: the nodes the scene holds, and the
// messages of the inlined files, are those of one read of each file.
TEST_F(Vrml1WrongInputTest, AFileInlinedManyTimesIsReadOnce)
{
    constexpr int kInlines = 300;
    TempFolder folder;
    WriteAll(folder / "leaf.wrl", kHeader + "Separator {\n Sphere { bogus 7 }\n}\n");
    std::string middle = kHeader + "Separator {\n";
    for (int i = 0; i < kInlines; ++i)
        middle += " Translation { translation 2 0 0 }\n WWWInline { name \"leaf.wrl\" }\n";
    WriteAll(folder / "middle.wrl", middle + "}\n");
    std::string top = kHeader + "Separator {\n";
    for (int i = 0; i < kInlines; ++i)
        top += " Translation { translation 0 2 0 }\n WWWInline { name \"middle.wrl\" }\n";
    WriteAll(folder / "top.wrl", top + "}\n");

    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile((folder / "top.wrl").string().c_str(), true), SgDocumentFiles::kReadDone)
        << capture.GetText();

    // Every distinct node below the root, and which file each was read from.
    std::unordered_set<SgNode *> seen;
    std::vector<SgNode *> pending{document->GetRoot()};
    int inlines = 0;
    int spheres = 0;
    int fromMiddle = 0;
    while (!pending.empty()) {
        SgNode *node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        inlines += dynamic_cast<SgWWWInline *>(node) != nullptr;
        spheres += dynamic_cast<SgSphere *>(node) != nullptr;
        fromMiddle += node->GetReadFile().find("middle.wrl") != std::string::npos;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            pending.push_back(node->GetChild(i));
    }
    EXPECT_EQ(spheres, 1) << "the small file's sphere, read once";
    EXPECT_EQ(inlines, 2 * kInlines) << "the top file's inlines and the middle file's, once each";
    EXPECT_LE(fromMiddle, 2 * kInlines + 2) << "the middle file's nodes, read once";
    EXPECT_LE(seen.size(), static_cast<size_t>(4 * kInlines + 50));
    // Each inline of the middle file holds the one read's nodes.
    auto *first = FindFirst<SgWWWInline>(document->GetRoot());
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->GetNumChildren(), 0);
    // The small file's warning, once.
    int said = 0;
    for (const SgDiagnostic &diagnostic : capture.GetDiagnostics())
        said += diagnostic.Line().find("bogus") != std::string::npos;
    EXPECT_EQ(said, 1) << capture.GetText();
    EXPECT_TRUE(SgExternalFileLoader::UnreadInlines(document->GetRoot()).empty());

    // A second read reads the files anew: a file changed in between is seen.
    WriteAll(folder / "leaf.wrl", kHeader + "Separator {\n Cube { }\n}\n");
    ASSERT_EQ(document->Files().OpenFile((folder / "top.wrl").string().c_str(), true), SgDocumentFiles::kReadDone);
    EXPECT_EQ(FindFirst<SgSphere>(document->GetRoot()), nullptr);
}

} // namespace
