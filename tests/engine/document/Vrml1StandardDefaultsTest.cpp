// A VRML 1.0 file of another program means the standard's default for every
// field it leaves out, node kind by node kind; this system's own files mean
// the system's defaults. What the writer makes of such a file reads back to
// the same values, so a save never changes what the file meant.
//
// Each case leaves one field of one node kind out, with every other field of
// the block given a value of its own; it is read beside the same block that
// states the standard's default, and the scene texts the writer makes of the
// two must be the same. A third block gives the field another value: its
// text must differ, or the field was never read at all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

const std::string kForeign = "#VRML V1.0 ascii\n";
const std::string kOwn = "#VRML V1.0 ascii 102\n";

// A field of a standard node: its default as the standard writes it, and
// another value. `read` is false for the few fields this system passes over
// (nothing of it takes them): only the default is checked for those.
struct StandardField {
    const char *field;
    const char *standardDefault;
    const char *other;
    bool read = true;
};

struct StandardNode {
    const char *keyword;
    std::vector<StandardField> fields;
};

// Every node kind of VRML 1.0 and every field of it, with the defaults the
// standard gives them.
const std::vector<StandardNode> &StandardNodes()
{
    static const std::vector<StandardNode> nodes = {
        {"AsciiText",
         {{"string", "\"\"", "[\"Hi\", \"you\"]"},
          {"spacing", "1", "2"},
          {"justification", "LEFT", "RIGHT"},
          {"width", "0", "5"}}},
        {"Cone", {{"parts", "ALL", "SIDES"}, {"bottomRadius", "1", "3"}, {"height", "2", "5"}}},
        {"Coordinate3", {{"point", "0 0 0", "[1 2 3, 4 5 6]"}}},
        {"Cube", {{"width", "2", "3"}, {"height", "2", "4"}, {"depth", "2", "5"}}},
        {"Cylinder", {{"parts", "ALL", "TOP"}, {"radius", "1", "3"}, {"height", "2", "5"}}},
        {"DirectionalLight",
         {{"on", "TRUE", "FALSE"},
          {"intensity", "1", "0.5"},
          {"color", "1 1 1", "1 0 0"},
          {"direction", "0 0 -1", "1 0 0"}}},
        {"FontStyle", {{"size", "10", "20"}, {"family", "SERIF", "SANS"}, {"style", "NONE", "BOLD"}}},
        {"Group", {}},
        {"IndexedFaceSet",
         {{"coordIndex", "0", "[0, 1, 2, -1]"},
          {"materialIndex", "-1", "[0, 1]"},
          {"normalIndex", "-1", "[0, 1]"},
          {"textureCoordIndex", "-1", "[0, 1]"}}},
        {"IndexedLineSet",
         {{"coordIndex", "0", "[0, 1, -1]"},
          {"materialIndex", "-1", "[0, 1]", false},
          {"normalIndex", "-1", "[0, 1]", false},
          {"textureCoordIndex", "-1", "[0, 1]", false}}},
        {"Info", {{"string", "\"<Undefined info>\"", "\"about\""}}},
        {"LOD", {{"range", "[]", "[1, 2]"}, {"center", "0 0 0", "1 2 3"}}},
        {"Material",
         {{"ambientColor", "0.2 0.2 0.2", "0 0 1"},
          {"diffuseColor", "0.8 0.8 0.8", "1 0 0"},
          {"specularColor", "0 0 0", "1 1 1"},
          {"emissiveColor", "0 0 0", "0 1 0"},
          {"shininess", "0.2", "0.9"},
          {"transparency", "0", "0.5"}}},
        {"MaterialBinding", {{"value", "OVERALL", "PER_FACE"}}},
        {"MatrixTransform",
         {{"matrix", "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1", "1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 1"}}},
        {"Normal", {{"vector", "[]", "[0 0 1]"}}},
        {"NormalBinding", {{"value", "DEFAULT", "PER_VERTEX"}}},
        {"OrthographicCamera",
         {{"position", "0 0 1", "1 2 3"},
          {"orientation", "0 0 1 0", "0 1 0 1"},
          {"focalDistance", "5", "7"},
          {"height", "2", "4"}}},
        {"PerspectiveCamera",
         {{"position", "0 0 1", "1 2 3"},
          {"orientation", "0 0 1 0", "0 1 0 1"},
          {"focalDistance", "5", "7"},
          {"heightAngle", "0.7853981633974483", "0.5"}}},
        {"PointLight",
         {{"on", "TRUE", "FALSE"},
          {"intensity", "1", "0.5"},
          {"color", "1 1 1", "1 0 0"},
          {"location", "0 0 1", "1 2 3"}}},
        {"PointSet", {{"startIndex", "0", "1"}, {"numPoints", "-1", "2"}}},
        {"Rotation", {{"rotation", "0 0 1 0", "0 1 0 1"}}},
        {"Scale", {{"scaleFactor", "1 1 1", "2 3 4"}}},
        {"Separator", {{"renderCulling", "AUTO", "ON", false}}},
        {"ShapeHints",
         {{"vertexOrdering", "UNKNOWN_ORDERING", "CLOCKWISE"},
          {"shapeType", "UNKNOWN_SHAPE_TYPE", "SOLID"},
          {"faceType", "CONVEX", "UNKNOWN_FACE_TYPE"},
          {"creaseAngle", "0.5", "1"}}},
        {"Sphere", {{"radius", "1", "3"}}},
        {"SpotLight",
         {{"on", "TRUE", "FALSE"},
          {"intensity", "1", "0.5"},
          {"color", "1 1 1", "1 0 0"},
          {"location", "0 0 1", "1 2 3"},
          {"direction", "0 0 -1", "1 0 0"},
          {"dropOffRate", "0", "0.5"},
          {"cutOffAngle", "0.7853981633974483", "0.5"}}},
        {"Switch", {{"whichChild", "-1", "0"}}},
        {"Texture2",
         {{"filename", "\"\"", "\"brick.png\""},
          // A file name given names the texture: the pixels stand in for none.
          {"image", "0 0 0", "1 1 1 0xFF", false},
          {"wrapS", "REPEAT", "CLAMP"},
          {"wrapT", "REPEAT", "CLAMP"}}},
        {"Texture2Transform",
         {{"translation", "0 0", "1 2"},
          {"rotation", "0", "1"},
          {"scaleFactor", "1 1", "2 3"},
          {"center", "0 0", "1 1"}}},
        {"TextureCoordinate2", {{"point", "0 0", "[1 1, 0 1]"}}},
        {"Transform",
         {{"translation", "0 0 0", "1 2 3"},
          {"rotation", "0 0 1 0", "0 1 0 1"},
          {"scaleFactor", "1 1 1", "2 3 4"},
          {"scaleOrientation", "0 0 1 0", "1 0 0 1"},
          {"center", "0 0 0", "1 1 1"}}},
        {"TransformSeparator", {}},
        {"Translation", {{"translation", "0 0 0", "1 2 3"}}},
        {"WWWAnchor",
         {{"name", "\"\"", "\"http://example.org/\""},
          {"description", "\"\"", "\"a link\""},
          {"map", "NONE", "POINT"}}},
        {"WWWInline",
         {{"name", "\"\"", "\"part.wrl\""}, {"bboxSize", "0 0 0", "1 1 1"}, {"bboxCenter", "0 0 0", "1 1 1"}}},
    };
    return nodes;
}

// The node's block: `left` out, `given` with the value, every other field
// with its other value.
std::string Block(const StandardNode &node, const std::string &left, const std::string &given,
                  const std::string &value)
{
    std::string text = std::string(node.keyword) + " {\n";
    for (const StandardField &field : node.fields) {
        if (field.field == left)
            continue;
        text += std::string("  ") + field.field + " " + (field.field == given ? value : field.other) + "\n";
    }
    return text + "}\n";
}

struct Written {
    bool ok = false;
    std::string text;
    std::string messages;
};

// The scene text the writer makes of what the reader read.
Written ReadAndWrite(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "standard.wrl");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    Written written;
    written.ok = SgOpenAction::ReadScene(stream, *root);
    written.messages = stream.FormatMessages();
    // Written as the document writes its root, whose children a read takes
    // in place of the group: the text reads back to the same graph.
    root->SetName("ROOT");
    written.text = WriteScene(root.get());
    return written;
}

class Vrml1StandardDefaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

TEST_F(Vrml1StandardDefaultsTest, AFieldLeftOutMeansTheStandardsDefault)
{
    int cases = 0;
    for (const StandardNode &node : StandardNodes()) {
        for (const StandardField &field : node.fields) {
            SCOPED_TRACE(std::string(node.keyword) + "." + field.field);
            ++cases;
            const Written left = ReadAndWrite(kForeign + Block(node, field.field, "", ""));
            const Written stated = ReadAndWrite(kForeign + Block(node, "", field.field, field.standardDefault));
            ASSERT_TRUE(left.ok) << left.messages;
            ASSERT_TRUE(stated.ok) << stated.messages;
            EXPECT_EQ(left.text, stated.text) << "left out:\n" << left.messages << "stated:\n" << stated.messages;
            if (field.read) {
                const Written other = ReadAndWrite(kForeign + Block(node, "", field.field, field.other));
                EXPECT_NE(other.text, stated.text) << "the field is not read: " << other.messages;
            }
            // The text the writer made says the same again when it is read.
            const Written again = ReadAndWrite(left.text);
            ASSERT_TRUE(again.ok) << again.messages;
            EXPECT_EQ(again.text, left.text);
        }
    }
    EXPECT_GE(cases, 90);
}

// A node kind without fields reads as itself, without a word.
TEST_F(Vrml1StandardDefaultsTest, EveryNodeKindReadsWithoutAWordWhenItsFieldsAreLeftOut)
{
    for (const StandardNode &node : StandardNodes()) {
        SCOPED_TRACE(node.keyword);
        const Written empty = ReadAndWrite(kForeign + node.keyword + " { }\n");
        EXPECT_TRUE(empty.ok);
        // What is kept but not drawn is said of the file, not of a field.
        std::istringstream lines(empty.messages);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(line.find("kept but not drawn"), std::string::npos) << line;
        const Written again = ReadAndWrite(empty.text);
        EXPECT_EQ(again.text, empty.text);
    }
}

// The system's own files keep the system's defaults: a field left out there
// is the class's default, whatever the standard says.
TEST_F(Vrml1StandardDefaultsTest, TheSystemsOwnFilesKeepTheSystemsDefaults)
{
    const struct {
        const char *block;
        const char *standardStated;
    } cases[] = {
        {"Material { }", "Material { shininess 0.2 }"},
        // The standard's lights light what follows them in their separator
        // only, which the system's own lights say with their scope.
        {"DirectionalLight { }", "DirectionalLight { direction 0 0 -1 scope 2 }"},
        {"PointLight { }", "PointLight { location 0 0 1 scope 2 }"},
        {"Switch { }", "Switch { whichChild -1 }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const Written own = ReadAndWrite(kOwn + c.block + "\n");
        const Written foreign = ReadAndWrite(kForeign + c.block + "\n");
        const Written stated = ReadAndWrite(kOwn + c.standardStated + "\n");
        EXPECT_NE(own.text, foreign.text) << "the standard's default differs from the system's here";
        EXPECT_EQ(foreign.text, stated.text);
    }
}

// The first save of another program's file is already what every later
// save writes: each field that differs from its class's default, no other.
// A save of the save, read as this system's own file, gives the same text.
// Each standard node kind is saved with every field stated at the
// standard's default, at another value and left out, alone and in pairs of
// kinds, so that a field whose class default differs from the standard's is
// met at both.
std::string SavedTwice(const std::string &foreign, std::string &first, std::string &messages)
{
    TempFolder folder;
    WriteAll(folder / "foreign.wrl", foreign);
    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    if (document->Files().OpenFile((folder / "foreign.wrl").string().c_str(), true) != SgDocumentFiles::kReadDone) {
        messages = capture.GetText();
        return {};
    }
    if (document->Files().Save((folder / "first.wrl").string().c_str(), "wrl") != 1)
        return {};
    first = ReadAll(folder / "first.wrl");
    DocumentPtr again = NewDocument();
    if (again->Files().OpenFile((folder / "first.wrl").string().c_str(), true) != SgDocumentFiles::kReadDone ||
        again->Files().Save((folder / "second.wrl").string().c_str(), "wrl") != 1) {
        messages = capture.GetText();
        return {};
    }
    messages = capture.GetText();
    return ReadAll(folder / "second.wrl");
}

TEST_F(Vrml1StandardDefaultsTest, TheFirstSaveOfAForeignFileIsAlreadyTheFixpoint)
{
    int scenes = 0, differing = 0;
    const std::vector<StandardNode> &nodes = StandardNodes();
    for (size_t n = 0; n < nodes.size(); ++n) {
        const StandardNode &node = nodes[n];
        const StandardNode &next = nodes[(n + 1) % nodes.size()];
        std::vector<std::string> bodies = {Block(node, "", "", ""), std::string(node.keyword) + " { }\n",
                                           Block(node, "", "", "") + Block(next, "", "", "")};
        for (const StandardField &field : node.fields) {
            bodies.push_back(Block(node, "", field.field, field.standardDefault));
            bodies.push_back(Block(node, field.field, "", ""));
        }
        for (const std::string &body : bodies) {
            SCOPED_TRACE(body);
            ++scenes;
            std::string first, messages;
            const std::string second = SavedTwice(kForeign + "Separator {\n" + body + "}\n", first, messages);
            ASSERT_FALSE(first.empty()) << messages;
            if (second != first) {
                ++differing;
                ADD_FAILURE() << "the save of the save differs; first:\n" << first << "second:\n" << second;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "of " << scenes << " scenes";
    EXPECT_GE(scenes, 200);
}

// What the first save meant, a later read takes as meant: the same scene
// as the system's own text that states the values.
TEST_F(Vrml1StandardDefaultsTest, TheFirstSaveOfAForeignFileReadsBackAsTheSceneItMeant)
{
    const struct {
        const char *block;
        const char *own;  // the same scene in the system's own text
    } cases[] = {
        {"Material { shininess 0 }", "Material { shininess 0 }"},
        {"Material { }", "Material { shininess 0.2 }"},
        {"DirectionalLight { direction 0 0 1 }", "DirectionalLight { direction 0 0 1 scope 2 }"},
        {"PointLight { location 0 0 0 }", "PointLight { location 0 0 0 scope 2 }"},
        {"Switch { whichChild 0 }", "Switch { whichChild 0 }"},
        {"Switch { }", "Switch { whichChild -1 }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        TempFolder folder;
        WriteAll(folder / "foreign.wrl", kForeign + c.block + "\n");
        WriteAll(folder / "same.kvrx", kOwn + c.own + "\n");
        DocumentPtr foreign = NewDocument();
        ASSERT_EQ(foreign->Files().OpenFile((folder / "foreign.wrl").string().c_str(), true), SgDocumentFiles::kReadDone);
        const std::string text = SavedText(*foreign, "wrl");
        WriteAll(folder / "written.kvrx", text);
        DocumentPtr again = NewDocument();
        ASSERT_EQ(again->Files().OpenFile((folder / "written.kvrx").string().c_str(), true), SgDocumentFiles::kReadDone);
        DocumentPtr same = NewDocument();
        ASSERT_EQ(same->Files().OpenFile((folder / "same.kvrx").string().c_str(), true), SgDocumentFiles::kReadDone);
        EXPECT_EQ(SavedText(*again), SavedText(*same)) << text;
    }
}

} // namespace
