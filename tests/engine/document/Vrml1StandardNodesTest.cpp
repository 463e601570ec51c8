// Files of other programs in the first dialect: the standard node set read
// onto this system's nodes (placed, chosen and drawn where the standard puts
// them), nodes that describe their own fields, inlined files and external
// parts, and the names such files give their nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgExternalFileLoader.h"
#include "engine/document/SgStlReader.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/groups/SgLOD.h"
#include "engine/nodes/groups/SgWWWAnchor.h"
#include "engine/nodes/groups/SgWWWInline.h"
#include "engine/nodes/particles/SgRotation.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgInfo.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/nodes/properties/SgNormalBinding.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "utilities/math/NumberText.h"
#include "tests/engine/core/FindFirst.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

using namespace DocumentFileTest;

namespace {

const std::string kForeign = "#VRML V1.0 ascii\n";
const std::string kOwn = "#VRML V1.0 ascii 102\n";

std::string DataFile(const std::string &name)
{
    return std::string(FENNIX_TEST_DATA) + "/" + name;
}

std::string BoxText(const Range<Vec3f> &box)
{
    std::ostringstream out;
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    out << "(" << lo.x << ", " << lo.y << ", " << lo.z << ") - (" << hi.x << ", " << hi.y << ", " << hi.z << ")";
    return out.str();
}

::testing::AssertionResult BoxNear(const Range<Vec3f> &box, const Vec3 &min, const Vec3 &max)
{
    const double got[6] = {box.GetMin().x, box.GetMin().y, box.GetMin().z,
                           box.GetMax().x, box.GetMax().y, box.GetMax().z};
    const double want[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(got[i] - want[i]) > 1e-3)
            return ::testing::AssertionFailure() << "box " << BoxText(box);
    }
    return ::testing::AssertionSuccess();
}

Range<Vec3f> BoxOf(SgNode *node)
{
    SgBoundingBoxAction action;
    EXPECT_TRUE(action.Apply(node)) << action.GetError();
    return action.m_Box;
}

// What a read without a document gave.
struct Read {
    bool ok = false;
    SgRef<SgSeparator> root;
    std::vector<Vrml1InStream::Message> messages;
    std::string report;
};

Read ReadText(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "standard.wrl");
    stream.SetNotifyUser(false);
    Read read;
    read.root = new SgSeparator;
    read.ok = SgOpenAction::ReadScene(stream, *read.root);
    read.messages = stream.GetMessages();
    read.report = stream.FormatMessages();
    return read;
}

Read ReadData(const std::string &name)
{
    return ReadText(ReadAll(DataFile(name)));
}

class Vrml1StandardNodesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

// --- One file per standard node: where its shapes end up ---------------------------

struct PlacementCase {
    const char *name;
    const char *fixture;
    Vec3 min;
    Vec3 max;
};

class Vrml1PlacementTest : public Vrml1StandardNodesTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Vrml1PlacementTest, ShapesLandWhereTheStandardPutsThem)
{
    const PlacementCase &c = GetParam();
    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile(DataFile(c.fixture).c_str(), true), SgDocumentFiles::kReadDone) << capture.GetText();
    EXPECT_EQ(capture.Count(), 0) << capture.GetText();
    EXPECT_TRUE(BoxNear(BoxOf(document->GetRoot()), c.min, c.max)) << c.fixture;
    // Written as this system writes it and read again: the same place.
    std::string text = WriteScene(document->GetRoot());
    Read again = ReadText(text);
    ASSERT_TRUE(again.ok) << again.report;
    EXPECT_TRUE(again.messages.empty()) << again.report << "\n" << text;
    // The content of an inline is the file's, which only a document reads in.
    if (std::string(c.fixture) != "vrml1_inline.wrl") {
        EXPECT_TRUE(BoxNear(BoxOf(again.root.get()), c.min, c.max)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StandardNodes, Vrml1PlacementTest,
    ::testing::Values(
        PlacementCase{"Translation", "vrml1_translation.wrl", {0, 1, 2}, {2, 3, 4}},
        PlacementCase{"Rotation", "vrml1_rotation.wrl", {-1, -2, -1}, {1, 2, 1}},
        PlacementCase{"Scale", "vrml1_scale.wrl", {-2, -1, -1}, {2, 1, 1}},
        PlacementCase{"MatrixTransform", "vrml1_matrix_transform.wrl", {4, -1, -1}, {6, 1, 1}},
        PlacementCase{"TransformSeparator", "vrml1_transform_separator.wrl", {-1, -1, -1}, {1, 1, 1}},
        PlacementCase{"LevelOfDetailShowsTheFirstLevel", "vrml1_lod.wrl", {-1.5, -1, -1}, {1.5, 1, 1}},
        PlacementCase{"SwitchShowsItsChoiceAndNothingByDefault", "vrml1_switch.wrl", {4, -1, -1}, {6, 1, 1}},
        PlacementCase{"Anchor", "vrml1_anchor.wrl", {-1, -1, 4}, {1, 1, 6}},
        PlacementCase{"InlineReadsTheFileBesideIt", "vrml1_inline.wrl", {-1, 6, -1}, {1, 8, 1}}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

// --- Fields the system names or measures otherwise ----------------------------------

TEST_F(Vrml1StandardNodesTest, StandardFieldsAreReadOntoTheSystemsNodes)
{
    const Read r = ReadData("vrml1_standard_fields.wrl");
    ASSERT_TRUE(r.ok) << r.report;
    // Every node is read and drawn: nothing to say.
    ASSERT_TRUE(r.messages.empty()) << r.report;
    SgNode *root = r.root.get();

    auto *info = FindFirst<SgInfo>(root);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_data.Get(true), "Made by hand for the reader's tests");

    auto *camera = FindFirst<SgCamera>(root);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_position.Get(true), Vec3f(0, 0, 12));
    EXPECT_NEAR(camera->m_targetDistance.Get(true), 12.0, 1e-9);
    EXPECT_NEAR(camera->m_heightAngle.Get(true), 28.6479, 1e-3) << "0.5 radians in degrees";

    auto *hints = FindFirst<SgShapeHints>(root);
    ASSERT_NE(hints, nullptr);
    EXPECT_NEAR(hints->m_creaseAngle.Get(true), 28.6479, 1e-3);

    auto *font = FindFirst<SgFont>(root);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_size.Get(true), 2500) << "a size in units, the font's in thousandths";
    EXPECT_EQ(font->m_name.Get(true), "sans-serif");
    EXPECT_EQ(font->m_style.Get(true), SgFont::kBold | SgFont::kItalic);

    // One text node per line.
    auto *text = FindFirst<SgText>(root);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_text.Get(true), "first line");

    auto *normals = FindFirst<SgNormalBinding>(root);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->m_value.Get(true), static_cast<int>(SgMaterialBinding::PER_VERTEX_INDEXED));

    auto *cone = FindFirst<SgCone>(root);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->m_mainPart.Get(true), 1);
    EXPECT_EQ(cone->m_cap0.Get(true), 1) << "the bottom";
    EXPECT_EQ(cone->m_cap1.Get(true), 0);
    EXPECT_EQ(cone->m_bottomRadius.Get(true), 2.0);
    EXPECT_EQ(cone->m_height.Get(true), 3.0);

    auto *cylinder = FindFirst<SgCylinder>(root);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->m_mainPart.Get(true), 0);
    EXPECT_EQ(cylinder->m_cap0.Get(true), 0);
    EXPECT_EQ(cylinder->m_cap1.Get(true), 1) << "the top";
    EXPECT_EQ(cylinder->m_radius.Get(true), 1.0) << "the standard's default";
    EXPECT_EQ(cylinder->m_height.Get(true), 2.0) << "the standard's default";

    auto *texture = FindFirst<SgTexture2D>(root);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_wrapS.Get(true), 1) << "the field after the image is read";

    auto *lines = FindFirst<SgIndexedLineSet>(root);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->m_coordIndex.GetCount(), 4);
}

// The standard's names and words are written back where this system writes
// such a node, so that the system and other programs read the same scene.
TEST_F(Vrml1StandardNodesTest, BindingsAnchorsAndMatricesAreWrittenInTheStandardsWords)
{
    const Read r = ReadText(kForeign + "Separator {\n MaterialBinding { value PER_FACE }\n"
                                       " NormalBinding { value PER_VERTEX }\n"
                                       " WWWAnchor { name \"a.wrl\" map POINT Cube { } }\n"
                                       " MatrixTransform { matrix 2 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 }\n"
                                       " LOD { range [ 5, 10 ] center 1 0 0 Cube { } Sphere { } }\n}\n");
    ASSERT_TRUE(r.ok) << r.report;
    ASSERT_TRUE(r.messages.empty()) << r.report;
    const std::string text = WriteScene(r.root.get());
    for (const char *expected : {"value PER_FACE", "value PER_VERTEX", "map POINT", "MatrixTransform {",
                                 "matrix 2 0 0 0", "1 2 3 1", "LOD {"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_EQ(text.find("binding"), std::string::npos) << text;
    const Read again = ReadText(text);
    ASSERT_TRUE(again.ok) << again.report;
    EXPECT_TRUE(again.messages.empty()) << again.report;
    EXPECT_EQ(FindFirst<SgMaterialBinding>(again.root.get())->m_binding.Get(true),
              static_cast<int>(SgMaterialBinding::PER_FACE));
    EXPECT_EQ(FindFirst<SgWWWAnchor>(again.root.get())->m_map.Get(true), static_cast<int>(SgWWWAnchor::POINT));
    auto *matrix = FindFirst<SgTransform>(again.root.get());
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(matrix->IsGeneral());
    // A copy: GetMatrix() hands out a temporary whose matrix a reference would outlive.
    const Mat4 m = matrix->GetMatrix().GetMatrix();
    EXPECT_EQ(m.Get(0, 0), 2.0);
    EXPECT_EQ(m.Get(0, 3), 1.0);
    EXPECT_EQ(m.Get(2, 3), 3.0);
    auto *lod = FindFirst<SgLOD>(again.root.get());
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->m_range.GetCount(), 2);
    EXPECT_EQ(lod->m_center.Get(true), Vec3(1, 0, 0));
    EXPECT_EQ(lod->LevelAt(7.0), 1);
    EXPECT_EQ(lod->LevelAt(70.0), 1) << "past the last range, the last child";
    // This system's older files named the binding's field as the class does.
    const Read older = ReadText(kOwn + "MaterialBinding { binding 4 }\n");
    ASSERT_TRUE(older.messages.empty()) << older.report;
    EXPECT_EQ(FindFirst<SgMaterialBinding>(older.root.get())->m_binding.Get(true), 4);
}

// "Rotation" is the standard's rotation and this system's particle effect:
// the block tells which.
TEST_F(Vrml1StandardNodesTest, RotationIsTheStandardsTransformOrTheParticleEffectByItsBlock)
{
    struct Case {
        std::string text;
        bool transform;
    };
    const Case cases[] = {
        {kForeign + "Rotation { rotation 0 0 1 1.57 }\n", true},
        {kOwn + "Rotation {\n # turns\n rotation 0 0 1 1.57 }\n", true},
        {kForeign + "Rotation { }\n", true},
        {kOwn + "Rotation { }\n", false},
        {kOwn + "Rotation { angularVelocity 2 }\n", false},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(c.text);
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_TRUE(r.messages.empty()) << c.text << r.report;
        ASSERT_EQ(r.root->GetChildsCount(), 1) << c.text;
        SgNode *node = r.root->GetChild(0);
        if (c.transform) {
            ASSERT_NE(dynamic_cast<SgTransform *>(node), nullptr) << c.text;
        } else {
            ASSERT_NE(dynamic_cast<SgRotation *>(node), nullptr) << c.text;
        }
    }
}

// --- Nodes the reader does not know ------------------------------------------------

TEST_F(Vrml1StandardNodesTest, UnknownNodesKeepTheirChildrenWhateverFieldsComeFirst)
{
    const Read r = ReadData("vrml1_self_describing_nodes.wrl");
    ASSERT_TRUE(r.ok) << r.report;
    ASSERT_EQ(r.messages.size(), 2u) << r.report;
    EXPECT_NE(r.messages[0].text.find("Lantern"), std::string::npos) << r.report;
    // What a group has no field for is named, not dropped without a word.
    for (const char *field : {"glow", "path", "label"})
        EXPECT_NE(r.messages[0].text.find(field), std::string::npos) << field << ": " << r.report;
    EXPECT_NE(r.messages[1].text.find("Beacon"), std::string::npos) << r.report;
    auto *top = dynamic_cast<SgSeparator *>(r.root->GetChild(0));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetChildsCount(), 3) << r.report;
    // "Separator { ... }" in the Lantern is a child of that kind, though a
    // declared field is spelled so: no field's value opens with "{" (it
    // was taken for the field's value, and the separator and its material
    // were gone).
    const double widths[] = {3, 5};
    const int children[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        SgNode *group = top->GetChild(i);
        ASSERT_EQ(group->GetNumChildren(), children[i]) << r.report;
        auto *cube = dynamic_cast<SgCube *>(group->GetChild(children[i] - 1));
        ASSERT_NE(cube, nullptr) << r.report;
        EXPECT_EQ(cube->m_width.Get(true), widths[i]);
    }
    auto *separator = dynamic_cast<SgSeparator *>(top->GetChild(0)->GetChild(0));
    ASSERT_NE(separator, nullptr) << r.report;
    ASSERT_EQ(separator->GetNumChildren(), 1);
    EXPECT_NE(dynamic_cast<SgMaterial *>(separator->GetChild(0)), nullptr);
    auto *sentinel = dynamic_cast<SgMaterial *>(top->GetChild(2));
    ASSERT_NE(sentinel, nullptr) << "the node after the unknown ones is missing";
    EXPECT_FLOAT_EQ(sentinel->m_shininess.GetValue(0), 0.5f);
}

// Field words after a block the reader passes over, or after a keyword whose
// block starts on the next line, are never taken for node kinds.
TEST_F(Vrml1StandardNodesTest, AWordAfterASkippedPartIsNeverReadAsANodeKind)
{
    const char *cases[] = {
        "Gadget\n{\n translation 1 2 3\n}\n",
        "NavigationInfo\n  # the viewer's settings\n{\n headlight TRUE\n type \"EXAMINE\"\n}\n",
        "Gadget { name \"x\" } Gadget { center 0 0 0 Sphere { } }\n",
        "Material { glow 1\n 2 3 name NONE }\n",
        "Gadget { image 1 2 1\n 0xFF\n 0x00\n type ( A | B ) }\n",
    };
    for (const char *inner : cases) {
        const Read r = ReadText(kForeign + "Separator {\n" + inner + " Material { shininess 0.5 }\n}\nMaterial { }\n");
        ASSERT_TRUE(r.ok) << r.report;
        for (const auto &message : r.messages) {
            for (const char *field : {"translation", "headlight", "type", "name", "center", "image", "0x"})
                EXPECT_EQ(message.text.find(std::string("type: ") + field), std::string::npos) << inner << r.report;
        }
        ASSERT_EQ(r.root->GetChildsCount(), 2) << inner << "the reader lost its step";
        SgNode *top = r.root->GetChild(0);
        auto *sentinel = dynamic_cast<SgMaterial *>(top->GetChild(top->GetNumChildren() - 1));
        ASSERT_NE(sentinel, nullptr) << inner << r.report;
        EXPECT_FLOAT_EQ(sentinel->m_shininess.GetValue(0), 0.5f) << inner;
    }
}

// Real files put their blocks at the top level, outside every separator:
// the reader keeps its place there as well, through a document as alone.
TEST_F(Vrml1StandardNodesTest, TheTopLevelNeverLosesItsPlace)
{
    struct Case {
        const char *name;
        const char *text;
        const char *unknownKind; // the one kind a message may name; null: none
    };
    const Case cases[] = {
        {"NavigationInfo", "NavigationInfo { headlight FALSE type \"EXAMINE\" speed 2 }\n", "NavigationInfo"},
        {"DefOfAnUnknownNode", "DEF X Foo { a 1 }\n", "Foo"},
        {"UnknownNodeWithAUrl", "Viewpoint { url \"y\" position 0 0 1 }\n", "Viewpoint"},
        {"UnknownBlockOnTheNextLine", "Gadget\n{\n speed 3\n}\n", "Gadget"},
    };
    for (const Case &c : cases) {
        const std::string text = kForeign + c.text + "Material { shininess 0.5 }\n";
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << c.name << r.report;
        for (const auto &message : r.messages)
            EXPECT_NE(message.text.find(c.unknownKind), std::string::npos) << c.name << ": " << r.report;
        EXPECT_LE(r.messages.size(), 1u) << c.name << ": " << r.report;
        ASSERT_GE(r.root->GetChildsCount(), 1) << c.name;
        auto *sentinel = dynamic_cast<SgMaterial *>(r.root->GetChild(r.root->GetChildsCount() - 1));
        ASSERT_NE(sentinel, nullptr) << c.name << ": the node after the block is lost; " << r.report;

        TempFolder folder;
        WriteAll(folder / "top.wrl", text);
        SgDiagCapture capture;
        DocumentPtr document = NewDocument();
        ASSERT_EQ(document->Files().OpenFile((folder / "top.wrl").string().c_str(), true), SgDocumentFiles::kReadDone);
        EXPECT_LE(capture.Count(), 1) << c.name << ": " << capture.GetText();
        EXPECT_FALSE(capture.Contains("type: DEF")) << c.name << ": " << capture.GetText();
        for (const char *field : {"headlight", "type", "speed", "url", "a ", "position"})
            EXPECT_FALSE(capture.Contains(std::string("type: ") + field)) << c.name << ": " << capture.GetText();
        EXPECT_NE(FindFirst<SgMaterial>(document->GetRoot()), nullptr) << c.name;
    }
}

// Another program's file may call its first group "ROOT", as this system
// names the root it writes; that group is still the file's own, and what it
// holds (a translation here) reaches none of the top-level nodes after it.
TEST_F(Vrml1StandardNodesTest, AGroupAnotherProgramNamedRootKeepsItsStateToItself)
{
    const char *kinds[] = {"Separator", "TransformSeparator"};
    const char *names[] = {"ROOT", "Root", "Scene"};
    for (const char *kind : kinds) {
        for (const char *name : names) {
            for (int after = 1; after <= 3; ++after) {
                const std::string what = std::string(kind) + " " + name + " and " + std::to_string(after);
                // The named group is moved 10 along x; the cubes after it
                // stand at -2, -4, ... on y, unmoved along x.
                std::string text = kForeign + "DEF " + name + " " + kind +
                                   " { Translation { translation 10 0 0 } Cube { } }\n";
                for (int k = 1; k <= after; ++k)
                    text += "Separator { Translation { translation 0 " + std::to_string(-2 * k) +
                            " 0 } Cube { width 1 height 1 depth 1 } }\n";
                const Vec3 min(-0.5, -2.0 * after - 0.5, -1);
                const Vec3 max(11, 1, 1);
                const Read r = ReadText(text);
                ASSERT_TRUE(r.ok) << what << r.report;
                EXPECT_TRUE(BoxNear(BoxOf(r.root.get()), min, max)) << what << " read without a document";

                TempFolder folder;
                WriteAll(folder / "root.wrl", text);
                SgDiagCapture capture;
                DocumentPtr document = NewDocument();
                ASSERT_EQ(document->Files().OpenFile((folder / "root.wrl").string().c_str(), true),
                          SgDocumentFiles::kReadDone)
                    << what << capture.GetText();
                EXPECT_TRUE(BoxNear(BoxOf(document->GetRoot()), min, max)) << what << " read into a document";
                // Written and read again, as the system reads its own files.
                const std::string written = WriteScene(document->GetRoot());
                const Read again = ReadText(written);
                ASSERT_TRUE(again.ok) << what << again.report;
                EXPECT_TRUE(BoxNear(BoxOf(again.root.get()), min, max)) << what << " written and read\n" << written;
            }
        }
    }
}

// Words the standard allows on any node, and fields of its nodes that this
// system gives no node of its own, are taken without a warning; a value of a
// field that a standard node declares but does not have is passed over, and
// said so by name.
TEST_F(Vrml1StandardNodesTest, StandardWordsOnStandardNodesAreNoNews)
{
    const struct {
        const char *text;
        const char *said; // null: nothing
    } cases[] = {
        {"Separator { renderCulling OFF Cube { } }\n", nullptr},
        {"Separator { renderCulling AUTO Cube { } }\n", nullptr},
        {"Cube { fields [ SFFloat width, SFFloat height, SFFloat depth ] width 2 }\n", nullptr},
        {"Material { fields [ MFColor diffuseColor, SFFloat sheen ] diffuseColor 1 0 0 }\n", nullptr},
        {"Material { fields [ MFColor diffuseColor, SFFloat sheen ] diffuseColor 1 0 0 sheen 2 }\n",
         "The field sheen that a Material declares is none of its own; its value is passed over"},
    };
    for (const auto &c : cases) {
        const Read r = ReadText(kForeign + c.text);
        ASSERT_TRUE(r.ok) << c.text << r.report;
        if (c.said) {
            ASSERT_EQ(r.messages.size(), 1u) << c.text << r.report;
            EXPECT_NE(r.messages[0].text.find(c.said), std::string::npos) << c.text << r.report;
        } else {
            EXPECT_TRUE(r.messages.empty()) << c.text << r.report;
        }
        EXPECT_EQ(r.root->GetChildsCount(), 1) << c.text;
    }
}

// "isA" says which standard node an extension stands for: a reader that does
// not know the extension reads it as that node.
TEST_F(Vrml1StandardNodesTest, AnExtensionIsReadAsTheStandardNodeItSaysItIs)
{
    const Read r = ReadText(kForeign + "Separator {\n"
                                       " RedMaterial {\n"
                                       "  fields [ MFString isA, MFColor diffuseColor, SFFloat glow ]\n"
                                       "  isA [ \"Material\" ]\n"
                                       "  diffuseColor 1 0 0\n"
                                       "  glow 3\n"
                                       " }\n"
                                       " Cube { }\n"
                                       "}\n");
    ASSERT_TRUE(r.ok) << r.report;
    auto *material = FindFirst<SgMaterial>(r.root.get());
    ASSERT_NE(material, nullptr) << r.report;
    ASSERT_EQ(material->m_diffuseColor.GetCount(), 1);
    EXPECT_EQ(material->m_diffuseColor.GetValue(0, true), Color(1, 0, 0, 1));
    ASSERT_EQ(r.messages.size(), 1u) << r.report;
    EXPECT_NE(r.messages[0].text.find("RedMaterial"), std::string::npos) << r.report;
    EXPECT_NE(r.messages[0].text.find("glow"), std::string::npos) << "a value passed over is named: " << r.report;
}

// A field of an unknown node whose value is a node holds that node: it is no
// child of the scene (a light there would light everything).
TEST_F(Vrml1StandardNodesTest, ANodeInAFieldOfAnUnknownNodeIsNoPartOfTheScene)
{
    const char *cases[] = {
        "KambiNavigationInfo { headlightNode DirectionalLight { intensity 0.5 } }\n",
        "KambiNavigationInfo { fields [ SFNode headlightNode ] headlightNode DirectionalLight { } }\n",
        "KambiNavigationInfo { headlightNode DEF Lamp DirectionalLight { } }\n",
        "Gadget { lamp DirectionalLight { } Cube { } }\n",
    };
    for (const char *text : cases) {
        const Read r = ReadText(kForeign + "Separator {\n" + text + "}\n");
        ASSERT_TRUE(r.ok) << text << r.report;
        EXPECT_EQ(FindFirst<SgDirLight>(r.root.get()), nullptr) << text << r.report;
    }
}

// What a transform separator holds stays inside it but for the transform:
// the material it sets colours the shapes after it.
TEST_F(Vrml1StandardNodesTest, ATransformSeparatorLetsEverythingButTheTransformOut)
{
    const Read r = ReadText(kForeign + "Separator {\n"
                                       " TransformSeparator {\n"
                                       "  Translation { translation 10 0 0 }\n"
                                       "  Rotation { rotation 0 0 1 1.5708 }\n"
                                       "  Material { diffuseColor 1 0 0 }\n"
                                       "  Cube { }\n"
                                       " }\n"
                                       " Cube { width 4 }\n"
                                       "}\n");
    ASSERT_TRUE(r.ok) << r.report;
    EXPECT_TRUE(r.messages.empty()) << r.report;
    // The second cube is at the origin, 4 wide; the first turned at x = 10.
    EXPECT_TRUE(BoxNear(BoxOf(r.root.get()), {-2, -1, -1}, {11, 1, 1})) << WriteScene(r.root.get());
    SgNode *top = r.root->GetChild(0);
    ASSERT_EQ(top->GetNumChildren(), 2);
    EXPECT_FALSE(top->GetChild(0)->IsSeparator()) << "the material must reach the second cube";
    const std::string text = WriteScene(r.root.get());
    const Read again = ReadText(text);
    ASSERT_TRUE(again.ok) << again.report;
    EXPECT_TRUE(BoxNear(BoxOf(again.root.get()), {-2, -1, -1}, {11, 1, 1})) << text;
}

// The standard's text node: one text node of this system per string, a
// line apart by the spacing, aligned by the justification, stretched to a
// width, and of the standard size where no font node in effect says
// otherwise. The box of what is drawn shows each.
TEST_F(Vrml1StandardNodesTest, TextIsLaidOutAsTheStandardSays)
{
    struct Case {
        const char *name;
        const char *text;
        int lines;           // text nodes drawn
        double lineHeight;   // the baselines' distance
        int justification;   // 0 left, 1 centre, 2 right
        double width;        // the widest line's width; 0: not checked
    };
    const Case cases[] = {
        {"OneLineStandardSize", "AsciiText { string \"HI\" }", 1, 10, 0, 0},
        {"ThreeLines", "AsciiText { string [ \"HI\", \"HI\", \"HI\" ] }", 3, 10, 0, 0},
        {"SpacedLines", "AsciiText { string [ \"HI\", \"HI\" ] spacing 2 }", 2, 20, 0, 0},
        {"Centred", "AsciiText { string [ \"HI\", \"HIHI\" ] justification CENTER }", 2, 10, 1, 0},
        {"Right", "AsciiText { string [ \"HI\", \"HIHI\" ] justification RIGHT }", 2, 10, 2, 0},
        {"FontStyleSize", "FontStyle { size 2 } AsciiText { string [ \"HI\", \"HI\" ] }", 2, 2, 0, 0},
        {"FontStyleInAnOuterBlock", "FontStyle { size 3 } Separator { AsciiText { string [ \"HI\", \"HI\" ] } }", 2, 3,
         0, 0},
        {"Width", "AsciiText { string [ \"HI\", \"HI\" ] width [ 30, 0 ] }", 2, 10, 0, 30},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(kForeign + "Separator { " + c.text + " }\n");
        ASSERT_TRUE(r.ok) << c.name << r.report;
        EXPECT_TRUE(r.messages.empty()) << c.name << r.report;
        std::vector<SgText *> texts;
        std::vector<SgNode *> pending{r.root.get()};
        while (!pending.empty()) {
            SgNode *node = pending.back();
            pending.pop_back();
            if (auto *text = dynamic_cast<SgText *>(node)) {
                texts.push_back(text);
                EXPECT_EQ(text->m_text.Get(true).find('\n'), std::string::npos) << c.name;
            }
            for (int i = 0; i < node->GetNumChildren(); ++i)
                pending.push_back(node->GetChild(i));
        }
        EXPECT_EQ(static_cast<int>(texts.size()), c.lines) << c.name << WriteScene(r.root.get());
        const Range<Vec3f> box = BoxOf(r.root.get());
        // Capitals stand about 0.73 of the size above their baseline.
        const double size = c.lineHeight / (std::string(c.name) == "SpacedLines" ? 2.0 : 1.0);
        EXPECT_NEAR(box.GetMax().y, 0.73 * size, 0.1 * size) << c.name << " " << BoxText(box);
        EXPECT_NEAR(box.GetMin().y, -(c.lines - 1) * c.lineHeight, 0.05 * size) << c.name << " " << BoxText(box);
        const double left = box.GetMin().x;
        const double right = box.GetMax().x;
        switch (c.justification) {
        case 0:
            EXPECT_GE(left, -0.01) << c.name << " " << BoxText(box);
            break;
        case 1:
            EXPECT_NEAR(left, -right, 0.1 * size) << c.name << " " << BoxText(box);
            break;
        default:
            EXPECT_LE(right, 0.01) << c.name << " " << BoxText(box);
            break;
        }
        if (c.width > 0) {
            EXPECT_NEAR(right - left, c.width, 0.1 * c.width) << c.name << " " << BoxText(box);
        }
        // Written as this system's nodes, read back the same.
        const std::string text = WriteScene(r.root.get());
        const Read again = ReadText(text);
        ASSERT_TRUE(again.ok) << again.report;
        EXPECT_TRUE(again.messages.empty()) << again.report;
        EXPECT_TRUE(BoxNear(BoxOf(again.root.get()), Vec3(box.GetMin().x, box.GetMin().y, box.GetMin().z),
                            Vec3(box.GetMax().x, box.GetMax().y, box.GetMax().z)))
            << c.name << text;
    }
}

// A spacing or width that would put a line, or stretch it, beyond any
// finite place is refused with a message: the lines keep the standard
// spacing or their natural width, every placement finite, and the text is
// still read.
TEST_F(Vrml1StandardNodesTest, TextPlacedBeyondTheFiniteIsRefused)
{
    struct Case {
        const char *name;
        const char *text;
        const char *said;
        int lines;
    };
    const Case cases[] = {
        {"HugeSpacing", "AsciiText { string [ \"a\", \"b\", \"c\" ] spacing 1e308 }", "spacing", 3},
        {"HugeSpacingOfOneLine", "AsciiText { string \"a\" spacing 1e308 justification CENTER }", nullptr, 1},
        {"HugeNegativeSpacing", "AsciiText { string [ \"a\", \"b\" ] spacing -1e308 justification RIGHT }", "spacing",
         2},
        {"HugeSpacingUnderAHugeFont", "FontStyle { size 1e6 } AsciiText { string [ \"a\", \"b\" ] spacing 1e303 }",
         "spacing", 2},
        {"HugeWidthOfATinyLine",
         "FontStyle { size 1 } AsciiText { string [ \"i\", \"i\" ] width [ 1e308, 2 ] justification CENTER }",
         "width", 2},
        {"HugeWidthOfEveryLine", "AsciiText { string [ \".\", \"..\" ] width [ 1e308, 1e308 ] justification RIGHT }",
         nullptr, 2},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(kForeign + "Separator { " + c.text + " }\n");
        ASSERT_TRUE(r.ok) << c.name << r.report;
        int texts = 0;
        std::vector<SgNode *> pending{r.root.get()};
        while (!pending.empty()) {
            SgNode *node = pending.back();
            pending.pop_back();
            texts += dynamic_cast<SgText *>(node) ? 1 : 0;
            if (auto *place = dynamic_cast<SgTransform *>(node)) {
                const Vec3 at = place->m_translation.Get(true);
                const Vec3 stretch = place->m_scaleFactor.Get(true);
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_TRUE(std::isfinite(at[axis])) << c.name << ": a line placed at " << at[axis];
                    EXPECT_TRUE(std::isfinite(stretch[axis])) << c.name << ": a line stretched by " << stretch[axis];
                }
            }
            for (int i = 0; i < node->GetNumChildren(); ++i)
                pending.push_back(node->GetChild(i));
        }
        EXPECT_EQ(texts, c.lines) << c.name;
        if (c.said) {
            EXPECT_NE(r.report.find(c.said), std::string::npos) << c.name << ": nothing said of the " << c.said
                                                                << "\n" << r.report;
        }
        // Written as this system's nodes, it reads back without a word.
        const Read again = ReadText(WriteScene(r.root.get()));
        EXPECT_TRUE(again.ok && again.messages.empty()) << c.name << again.report;
    }
}

// A bad value of a field the reader converts is refused with its own
// message and nothing more: the field after it is read as written, not
// taken for the rest of the bad value.
TEST_F(Vrml1StandardNodesTest, ABadValueTakesNoOtherFieldWithIt)
{
    struct Case {
        const char *text;
        const char *refused; // the field the message names
        const char *face;    // the font's face afterwards; null: no font, "": its own
        int size;            // its size in thousandths
    };
    const Case cases[] = {
        {"FontStyle { size nan family TYPEWRITER }", "size", "monospace", 10000},
        {"FontStyle { size 1e308 family SANS }", "size", "sans-serif", 10000},
        {"FontStyle { family BOGUS size 2 }", "family", "", 2000},
        {"FontStyle { family BOGUS family SERIF }", "family", "serif", 10000},
        {"AsciiText { string [ \"a\", \"b\" ] spacing nan justification RIGHT }", "spacing", nullptr, 0},
        {"ShapeHints { creaseAngle inf vertexOrdering CLOCKWISE } Cube { }", "creaseAngle", nullptr, 0},
        {"PerspectiveCamera { heightAngle nan position 0 0 5 }", "heightAngle", nullptr, 0},
        {"MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 nan 0 0 0 0 1 } Cube { }", "matrix", nullptr, 0},
        {"MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 inf } Cube { }", "matrix", nullptr, 0},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(kForeign + "Separator { " + c.text + " }\n");
        ASSERT_TRUE(r.ok) << c.text << r.report;
        EXPECT_EQ(r.messages.size(), 1u) << c.text << "\n" << r.report;
        EXPECT_NE(r.report.find(std::string("field ") + c.refused + " of"), std::string::npos) << c.text << r.report;
        if (c.face) {
            auto *font = FindFirst<SgFont>(r.root.get());
            ASSERT_NE(font, nullptr) << c.text;
            if (*c.face) {
                EXPECT_EQ(font->m_name.Get(true), c.face) << c.text;
            }
            EXPECT_EQ(font->m_size.Get(true), c.size) << c.text;
        }
    }
}

// Line sets and the parts of cones and cylinders are drawn as the file
// means them (Vrml1AppearanceFrameTest shows how): no word about them, for
// any binding.
TEST_F(Vrml1StandardNodesTest, LineSetsAndPartBindingsAreReadWithoutAWord)
{
    const char *const cases[] = {
        " Coordinate3 { point [ 0 0 0, 1 0 0 ] }\n IndexedLineSet { coordIndex [ 0, 1, -1 ] }\n"
        " IndexedLineSet { coordIndex [ 1, 0, -1 ] }\n",
        " MaterialBinding { value PER_PART }\n Cone { }\n Cylinder { }\n Separator { Cone { } }\n",
        " MaterialBinding { value PER_VERTEX }\n Cube { }\n Sphere { }\n",
        " MaterialBinding { value OVERALL }\n Cone { }\n",
        " Separator { MaterialBinding { value PER_FACE } }\n Cone { }\n",
        " Group { MaterialBinding { value PER_FACE } }\n Cone { }\n",
    };
    for (const char *text : cases) {
        const Read r = ReadText(kForeign + "Separator {\n" + text + "}\n");
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_TRUE(r.messages.empty()) << text << r.report;
    }
    const Read r = ReadText(kForeign + "IndexedLineSet { coordIndex [ 0, 1, -1 ] }\n");
    const std::string text = WriteScene(r.root.get());
    EXPECT_NE(text.find("IndexedLineSet"), std::string::npos) << "kept: " << text;
}

// Finding the binding in force for each cone and cylinder looks at each
// node of the blocks around it about once over the whole read, however many
// siblings come before: a file of many objects under one separator reads in
// time in step with its size. What is found is what is in force where each
// shape stands, with bindings added after earlier shapes were read.
TEST_F(Vrml1StandardNodesTest, TheBindingInForceIsFoundWithoutWalkingTheSiblingsAgain)
{
    struct Case {
        const char *what;
        int before;      // objects ahead of the bindings and shapes below
        const char *text;
        const char *said; // null: nothing
    };
    const Case cases[] = {
        {"no binding", 3000, " Cone { }\n Cylinder { }\n", nullptr},
        {"a binding after shapes read under none", 3000,
         " Cone { }\n MaterialBinding { value PER_PART }\n Cylinder { }\n", nullptr},
        {"a binding overridden after shapes read", 3000,
         " MaterialBinding { value OVERALL }\n Cone { }\n MaterialBinding { value PER_FACE }\n Cone { }\n",
         nullptr},
        {"a binding in a group read after shapes", 3000,
         " Cone { }\n Group { MaterialBinding { value PER_VERTEX } }\n Cylinder { }\n", nullptr},
        {"a binding in a separator read after shapes", 3000,
         " Cone { }\n Separator { MaterialBinding { value PER_VERTEX } }\n Cylinder { }\n", nullptr},
    };
    for (const Case &c : cases) {
        // Each object a separator holding a cone or a cylinder: every shape
        // asks for the binding in force.
        std::string objects;
        for (int i = 0; i < c.before; ++i)
            objects += i % 2 ? " Separator { Cone { } }\n" : " Separator { Cylinder { } }\n";
        std::istringstream in(kForeign + "Separator {\n" + objects + c.text + "}\n");
        Vrml1InStream stream(in, "standard.wrl");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << c.what << stream.FormatMessages();
        const std::vector<Vrml1InStream::Message> messages = stream.GetMessages();
        ASSERT_EQ(messages.size(), c.said ? 1u : 0u) << c.what << stream.FormatMessages();
        if (c.said) {
            EXPECT_NE(messages[0].text.find(c.said), std::string::npos) << c.what << stream.FormatMessages();
        }
        // Each object is one node of the separator and one inside it.
        EXPECT_LE(stream.NodesLookedAtInEffect(), 4u * static_cast<size_t>(c.before) + 100u) << c.what;
    }
}

// An inline image is written back as the standard writes it, and read again
// to the same pixels.
TEST_F(Vrml1StandardNodesTest, AnInlineImageIsWrittenBackAsAnImage)
{
    struct Case {
        const char *image;
        const char *written;
    };
    const Case cases[] = {
        {"image 2 1 3 0xFF0000 0x00FF00", "image 2 1 3\n\t\t0xFF0000 0x00FF00"},
        {"image 1 2 4 0xFF000080 0x0000FFFF", "image 1 2 4\n\t\t0xFF000080 0x0000FFFF"},
        {"image 2 1 1 0xFF 0x10", "image 2 1 1\n\t\t0xFF 0x10"},
        {"image 1 1 2 0xFF80", "image 1 1 2\n\t\t0xFF80"},
        {"image 1 1 3 16711680", "image 1 1 3\n\t\t0xFF0000"},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(kForeign + "Texture2 { " + c.image + " }\n");
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_TRUE(r.messages.empty()) << c.image << r.report;
        const std::string text = WriteScene(r.root.get());
        EXPECT_NE(text.find(c.written), std::string::npos) << c.image << "\n" << text;
        const Read again = ReadText(text);
        ASSERT_TRUE(again.ok) << again.report;
        EXPECT_TRUE(again.messages.empty()) << again.report;
        const std::string twice = WriteScene(again.root.get());
        EXPECT_NE(twice.find(c.written), std::string::npos) << c.image << "\n" << twice;
    }
    // What is no image keeps the field as it was, with one message.
    for (const char *bad : {"image 2 2 3 0xFF0000", "image 1 1 5 0", "image -1 1 3 0", "image 1 1 3 zz"}) {
        const Read r = ReadText(kForeign + "Separator { Texture2 { " + bad + " } Cube { } }\n");
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_EQ(r.messages.size(), 1u) << bad << r.report;
        auto *texture = FindFirst<SgTexture2D>(r.root.get());
        ASSERT_NE(texture, nullptr) << bad;
        EXPECT_EQ(texture->m_filename.Get(true).GetData(), nullptr) << bad;
        EXPECT_NE(FindFirst<SgCube>(r.root.get()), nullptr) << bad << r.report;
    }
}

// A texture that names a file and gives pixels as well keeps both: the
// name, and the pixels that stand in where the file cannot be read. An
// empty name leaves the pixels the texture, whatever the order.
TEST_F(Vrml1StandardNodesTest, AnInlineImageBesideAFileNameIsKept)
{
    const std::string pixels = "image 2 1 3 0xFF0000 0x00FF00";
    const std::string written = "image 2 1 3\n\t\t0xFF0000 0x00FF00";
    struct Case {
        const char *name;
        std::string header;
        std::string fields;
        const char *path; // the file name kept; empty: the pixels are the texture itself
    };
    const Case cases[] = {
        {"name first", kForeign, "filename \"missing.png\" " + pixels, "missing.png"},
        {"pixels first", kForeign, pixels + " filename \"missing.png\"", "missing.png"},
        {"own text", kOwn, "filename \"sub/missing.png\"\n" + pixels, "sub/missing.png"},
        {"own text, pixels first", kOwn, pixels + "\nfilename \"missing.png\"", "missing.png"},
        {"empty name first", kForeign, "filename \"\" " + pixels, ""},
        {"empty name after", kForeign, pixels + " filename \"\"", ""},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(c.header + "Separator { Texture2 { " + c.fields + " } Cube { } }\n");
        ASSERT_TRUE(r.ok) << c.name << r.report;
        EXPECT_TRUE(r.messages.empty()) << c.name << r.report;
        auto *texture = FindFirst<SgTexture2D>(r.root.get());
        ASSERT_NE(texture, nullptr) << c.name;
        const Image2 named = texture->m_filename.Get(true);
        EXPECT_EQ(named.GetPath(), c.path) << c.name;
        const Image2 shown = *c.path ? texture->m_image.Get(true) : named;
        EXPECT_NE(shown.GetData(), nullptr) << c.name << ": the pixels are lost";
        EXPECT_EQ(shown.GetWidth(), 2) << c.name;
        EXPECT_EQ(shown.GetHeight(), 1) << c.name;

        const std::string text = WriteScene(r.root.get());
        EXPECT_NE(text.find(written), std::string::npos) << c.name << "\n" << text;
        if (*c.path) {
            EXPECT_NE(text.find(std::string("filename \"") + c.path + "\""), std::string::npos) << c.name << text;
        }
        const Read again = ReadText(text);
        ASSERT_TRUE(again.ok) << again.report;
        EXPECT_TRUE(again.messages.empty()) << c.name << again.report;
        auto *back = FindFirst<SgTexture2D>(again.root.get());
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->m_filename.Get(true).GetPath(), c.path) << c.name;
        const std::string twice = WriteScene(again.root.get());
        EXPECT_NE(twice.find(written), std::string::npos) << c.name << "\n" << twice;
        const auto block = [](const std::string &all) {
            const size_t at = all.find("Texture2");
            return all.substr(at, all.find("}\n", at) - at);
        };
        EXPECT_EQ(block(twice), block(text)) << c.name;
    }
}

// The stand-in that holds a name and no pixels (the second dialect reads
// one from "image", and a field's text sets one) is written as that name,
// and the save reads back as it was: whatever the name holds, the block and
// the scene after it are read whole, and the name goes back to the stand-in.
TEST_F(Vrml1StandardNodesTest, AStandInHoldingANameReadsBackFromItsSave)
{
    const std::string kSecondDialect = "#VRML V2.0 utf8 100\n";
    struct Case {
        const char *what;
        std::string text;
        const char *path;
    };
    const Case cases[] = {
        {"a word", kSecondDialect + "Separator { Texture2 { image \")\" } Cube { } }\n", ")"},
        {"quotes, braces, a comment sign and lines",
         kSecondDialect + "Separator { Texture2 { image \" - \\n\\timage \\\"\\n# a comment { [ \" } Cube { } }\n",
         " - \\n\\timage \"\\n# a comment { [ "},
        {"a line break and a tab", kSecondDialect + "Separator { Texture2 { image \"a\n\tb } {\" } Cube { } }\n",
         "a\n\tb } {"},
        {"beside a file name", kSecondDialect + "Separator { Texture2 { url \"a.png\" image \"b.png\" } Cube { } }\n",
         "b.png"},
    };
    for (const Case &c : cases) {
        const Read r = ReadText(c.text);
        ASSERT_TRUE(r.ok) << c.what << r.report;
        auto *texture = FindFirst<SgTexture2D>(r.root.get());
        ASSERT_NE(texture, nullptr) << c.what;
        ASSERT_EQ(texture->m_image.Get(true).GetPath(), c.path) << c.what;

        const std::string text = WriteScene(r.root.get());
        const Read again = ReadText(text);
        ASSERT_TRUE(again.ok) << c.what << again.report << "\n" << text;
        EXPECT_TRUE(again.messages.empty()) << c.what << again.report << "\n" << text;
        auto *back = FindFirst<SgTexture2D>(again.root.get());
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->m_image.Get(true).GetPath(), c.path) << c.what << "\n" << text;
        EXPECT_EQ(back->m_filename.Get(true).GetPath(), texture->m_filename.Get(true).GetPath()) << c.what;
        EXPECT_NE(FindFirst<SgCube>(again.root.get()), nullptr) << c.what << "\n" << text;
        const auto block = [](const std::string &all) {
            const size_t at = all.find("Texture2");
            return all.substr(at, all.find("}\n", at) - at);
        };
        EXPECT_EQ(block(WriteScene(again.root.get())), block(text)) << c.what;
    }
    // In another program's file a name is no image: one message, and the
    // rest of the block and the file are read.
    const Read foreign = ReadText(kForeign + "Separator { Texture2 { image \"a } { [\" } Cube { } }\n");
    ASSERT_TRUE(foreign.ok) << foreign.report;
    EXPECT_EQ(foreign.messages.size(), 1u) << foreign.report;
    EXPECT_NE(FindFirst<SgCube>(foreign.root.get()), nullptr) << foreign.report;
    // A stand-in connected to another texture's name keeps the connection.
    const Read linked = ReadText(kSecondDialect + "Separator { DEF T Texture2 { url \"a.png\" }\n"
                                                  "Texture2 { image = USE T . filename } Cube { } }\n");
    ASSERT_TRUE(linked.ok) << linked.report;
    const std::string text = WriteScene(linked.root.get());
    ASSERT_NE(text.find(". filename"), std::string::npos) << text;
    const Read back = ReadText(text);
    ASSERT_TRUE(back.ok) << back.report << "\n" << text;
    EXPECT_TRUE(back.messages.empty()) << back.report << "\n" << text;
    EXPECT_NE(WriteScene(back.root.get()).find(". filename"), std::string::npos) << WriteScene(back.root.get());
}

// A file that shares its groups level by level holds more paths than any
// walk can take: what the reader looks up around a node (the transforms a
// transform separator undoes, the font a text finds in effect) looks into
// each shared group once. Each level doubles the paths; 48 levels finish at
// once or never.
TEST_F(Vrml1StandardNodesTest, SharedGroupsAreLookedIntoOnce)
{
    std::string text = kForeign + "TransformSeparator {\n DEF G0 Group { Translation { translation 1 0 0 } }\n";
    for (int level = 1; level <= 48; ++level)
        text += " DEF G" + std::to_string(level) + " Group { USE G" + std::to_string(level - 1) + " USE G" +
                std::to_string(level - 1) + " }\n";
    text += " AsciiText { string [ \"a\", \"b\" ] }\n}\nCube { }\n";
    const Read r = ReadText(text);
    ASSERT_TRUE(r.ok) << r.report;
    EXPECT_TRUE(r.messages.empty()) << r.report;
    // The group's last children: the text's lines and the transform that
    // undoes the translations, 2^k of them in level k (no walk of the
    // scene here either).
    ASSERT_EQ(r.root->GetChildsCount(), 2);
    SgNode *group = r.root->GetChild(0);
    ASSERT_EQ(group->GetNumChildren(), 49 + 2);
    EXPECT_EQ(group->GetChild(49)->GetNumChildren(), 3) << "the standard size's font and two lines";
    auto *undo = dynamic_cast<SgTransform *>(group->GetChild(50));
    ASSERT_NE(undo, nullptr);
    EXPECT_NEAR(undo->GetMatrix().GetTranslation().x, 1.0 - std::ldexp(1.0, 49), 1.0);
}

// --- Names ---------------------------------------------------------------------

TEST_F(Vrml1StandardNodesTest, ADefNameThatIsNoIdStaysTheNodesNameAfterASave)
{
    const Read r = ReadText(kForeign + "DEF Wheel Separator { Cube { } }\nDEF 7_2 Sphere { }\nUSE Wheel\n");
    ASSERT_TRUE(r.ok) << r.report;
    ASSERT_EQ(r.root->GetChildsCount(), 3) << r.report;
    EXPECT_EQ(r.root->GetChild(0)->GetName(), "Wheel");
    EXPECT_EQ(r.root->GetChild(1)->GetName(), "") << "an id pair is the node's id, not its name";
    const std::string text = WriteScene(r.root.get());
    const Read again = ReadText(text);
    ASSERT_TRUE(again.ok) << again.report;
    ASSERT_EQ(again.root->GetChildsCount(), 1) << text;
    SgNode *top = again.root->GetChild(0);
    ASSERT_EQ(top->GetNumChildren(), 3) << text;
    EXPECT_EQ(top->GetChild(0)->GetName(), "Wheel") << text;
    EXPECT_EQ(top->GetChild(0), top->GetChild(2)) << "still shared";
    EXPECT_NE(text.find("DEF Wheel Separator"), std::string::npos) << "the written DEF is the file's name\n" << text;
}

// --- Inlined files and external parts --------------------------------------------

TEST_F(Vrml1StandardNodesTest, InlinesAndPartsThatCannotBeReadAreNamedAndTheRestIsKept)
{
    TempFolder folder;
    WriteAll(folder / "self.wrl", kForeign + "Separator { WWWInline { name \"self.wrl\" } Cube { } }\n");
    WriteAll(folder / "scene.wrl", kForeign + "Separator {\n WWWInline { name \"missing.wrl\" }\n"
                                              " WWWInline { name \"self.wrl\" }\n Cube { width 4 }\n}\n");
    SgDiagCapture capture;
    RecordingNotifier notifier;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile((folder / "scene.wrl").string().c_str(), true), SgDocumentFiles::kReadDone);
    EXPECT_TRUE(capture.Contains("missing.wrl: file not found")) << capture.GetText();
    EXPECT_TRUE(capture.Contains("inlines itself")) << capture.GetText();
    // The scene's own cube and the cube of self.wrl, once.
    int cubes = 0;
    std::vector<SgNode *> pending{document->GetRoot()};
    while (!pending.empty()) {
        SgNode *node = pending.back();
        pending.pop_back();
        cubes += dynamic_cast<SgCube *>(node) != nullptr;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            pending.push_back(node->GetChild(i));
    }
    EXPECT_EQ(cubes, 2);
    // Named, but no part whose loss fails a command: the inlines keep
    // their names and the scene is drawn and saved without their content.
    const std::vector<std::string> problems = SgExternalFileLoader::UnreadInlines(document->GetRoot());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "missing.wrl: file not found");
    EXPECT_EQ(problems[1], "self.wrl: it inlines itself");
    EXPECT_TRUE(SgExternalFileLoader::UnreadableParts(document->GetRoot()).empty());
    const std::string text = WriteScene(document->GetRoot());
    EXPECT_NE(text.find("name \"missing.wrl\""), std::string::npos) << text;
}

// A relative name is looked for beside the file that names it, never in the
// folder the program runs in; an address is read only where remote content
// is allowed, and said once otherwise.
TEST_F(Vrml1StandardNodesTest, PartsAreLookedForBesideTheFileThatNamesThemOnly)
{
    TempFolder folder;
    fs::create_directories(folder / "scene");
    fs::create_directories(folder / "elsewhere");
    const fs::path before = fs::current_path();
    // A file of the part's name where the program runs: not the part.
    WriteAll(folder / "elsewhere" / "part.wrl", kForeign + "Cube { }\n");
    WriteAll(folder / "scene" / "main.wrl", kForeign + "Separator {\n WWWInline { name \"part.wrl\" }\n"
                                                    " WWWInline { name \"http://example.invalid/far.wrl\" }\n"
                                                    " ExternalFile { filename \"part.stl\" }\n}\n");
    WriteAll(folder / "elsewhere" / "part.stl", ReadAll(DataFile("stl_part_cube.stl")));
    fs::current_path(folder / "elsewhere");
    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    const int read = document->Files().OpenFile((folder / "scene" / "main.wrl").string().c_str(), true);
    fs::current_path(before);
    ASSERT_EQ(read, SgDocumentFiles::kReadDone) << capture.GetText();
    EXPECT_EQ(FindFirst<SgCube>(document->GetRoot()), nullptr) << "the inline read the file where the program runs";
    EXPECT_EQ(SgExternalFileLoader::UnreadInlines(document->GetRoot()),
              (std::vector<std::string>{"part.wrl: file not found", "http://example.invalid/far.wrl: not downloaded"}));
    EXPECT_TRUE(capture.Contains("far.wrl is not read: remote content is off")) << capture.GetText();
    SgExternalFileLoader::ImportParts(document->GetRoot());
    EXPECT_EQ(SgExternalFileLoader::UnreadableParts(document->GetRoot()),
              (std::vector<std::string>{"part.stl: file not found"}));
}

// Saved into another folder, the names of inlined files and external parts
// are written relative to the new file, so that it finds them from there.
TEST_F(Vrml1StandardNodesTest, RelativeNamesAreRebasedToTheSavedFilesFolder)
{
    TempFolder folder;
    fs::create_directories(folder / "inl" / "sub");
    fs::create_directories(folder / "out" / "deeper");
    WriteAll(folder / "inl" / "sub" / "part.wrl", kForeign + "Translation { translation 0 7 0 } Cube { }\n");
    WriteAll(folder / "inl" / "cube.stl", ReadAll(DataFile("stl_part_cube.stl")));
    WriteAll(folder / "inl" / "main.wrl",
             kForeign + "Separator {\n WWWInline { name \"sub/part.wrl\" }\n ExternalFile { filename \"cube.stl\" }\n"
                        " WWWInline { name \"/absolute/stays.wrl\" }\n"
                        " WWWInline { name \"http://example.invalid/stays.wrl\" }\n}\n");
    const EngineFormatsRestorer formats;
    SgExternalFile::ClearFormats();
    SgExternalFile::AddFormat("stl", &SgStlReader::ImportPart);
    struct Case {
        fs::path target;
        const char *inlineName;
        const char *partName;
    };
    const Case cases[] = {
        {folder / "out" / "main.kvrx", "../inl/sub/part.wrl", "../inl/cube.stl"},
        {folder / "out" / "deeper" / "main.wrl", "../../inl/sub/part.wrl", "../../inl/cube.stl"},
        {folder / "inl" / "copy.kvrx", "sub/part.wrl", "cube.stl"},
        {folder / "inl" / "sub" / "copy.kvrx", "part.wrl", "../cube.stl"},
    };
    for (const Case &c : cases) {
        SgDiagCapture capture;
        DocumentPtr document = NewDocument();
        ASSERT_EQ(document->Files().OpenFile((folder / "inl" / "main.wrl").string().c_str(), true), SgDocumentFiles::kReadDone);
        ASSERT_EQ(document->Files().Save(c.target.string().c_str(), "kvrx"), 1) << c.target;
        const std::string text = ReadAll(c.target);
        EXPECT_NE(text.find(std::string("name \"") + c.inlineName + "\""), std::string::npos) << c.target << text;
        EXPECT_NE(text.find(std::string("filename \"") + c.partName + "\""), std::string::npos) << c.target << text;
        EXPECT_NE(text.find("name \"/absolute/stays.wrl\""), std::string::npos) << text;
        EXPECT_NE(text.find("name \"http://example.invalid/stays.wrl\""), std::string::npos) << text;
        // The written file opens from its own folder: both parts are there.
        DocumentPtr again = NewDocument();
        ASSERT_EQ(again->Files().OpenFile(c.target.string().c_str(), true), SgDocumentFiles::kReadDone) << text;
        const std::vector<std::string> inlines = SgExternalFileLoader::UnreadInlines(again->GetRoot());
        EXPECT_EQ(inlines.size(), 2u) << "only the absolute and remote names stay unread; " << text;
        SgExternalFileLoader::ImportParts(again->GetRoot());
        EXPECT_TRUE(SgExternalFileLoader::UnreadableParts(again->GetRoot()).empty()) << text;
        EXPECT_TRUE(BoxNear(BoxOf(again->GetRoot()), {-1, -1, -1}, {1, 8, 1})) << c.target << text;
    }
}

// A "file:" address names a file of this machine: an inline reads it as
// the path it holds, and a save into another folder keeps an absolute one
// as it is and moves a relative one with the file. An anchor's relative
// address moves with the file as an inline's name does; its place in the
// target ("#..."), addresses and absolute names stay as they are.
TEST_F(Vrml1StandardNodesTest, FileAddressesAreLocalAndAnchorsMoveWithTheFile)
{
    TempFolder folder;
    fs::create_directories(folder / "inl" / "sub");
    fs::create_directories(folder / "out");
    WriteAll(folder / "inl" / "sub" / "part.wrl", kForeign + "Translation { translation 0 7 0 } Cube { }\n");
    WriteAll(folder / "inl" / "part two.wrl", kForeign + "Translation { translation 0 -7 0 } Cube { }\n");
    const std::string absolute = fs::absolute(folder / "inl").generic_string();
    struct Case {
        const char *what;
        std::string node;     // "WWWInline" or "WWWAnchor"
        std::string name;     // as the file gives it
        std::string written;  // as the save into out/ writes it
        Range<Vec3f> box;     // of an inline's content; empty: not read
    };
    const Range<Vec3f> up(Vec3f(-1, 6, -1), Vec3f(1, 8, 1));
    const Range<Vec3f> down(Vec3f(-1, -8, -1), Vec3f(1, -6, 1));
    const Case cases[] = {
        {"an absolute file address", "WWWInline", "file://" + absolute + "/sub/part.wrl",
         "file://" + absolute + "/sub/part.wrl", up},
        {"a file address of this host", "WWWInline", "file://localhost" + absolute + "/sub/part.wrl",
         "file://localhost" + absolute + "/sub/part.wrl", up},
        {"a file address with a coded space", "WWWInline", "file://" + absolute + "/part%20two.wrl",
         "file://" + absolute + "/part%20two.wrl", down},
        {"a relative file address", "WWWInline", "file:sub/part.wrl", "file:../inl/sub/part.wrl", up},
        {"an anchor's relative name", "WWWAnchor", "sub/page.wrl", "../inl/sub/page.wrl", {}},
        {"an anchor's relative name and place", "WWWAnchor", "sub/page.wrl#top", "../inl/sub/page.wrl#top", {}},
        {"an anchor's place alone", "WWWAnchor", "#top", "#top", {}},
        {"an anchor's address", "WWWAnchor", "http://example.invalid/a.wrl", "http://example.invalid/a.wrl", {}},
        {"an anchor's mail address", "WWWAnchor", "mailto:someone@example.invalid",
         "mailto:someone@example.invalid", {}},
        {"an anchor's absolute file address", "WWWAnchor", "file:///elsewhere/a.wrl", "file:///elsewhere/a.wrl", {}},
        {"an anchor's absolute name", "WWWAnchor", "/elsewhere/a.wrl", "/elsewhere/a.wrl", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(folder / "inl" / "main.wrl",
                 kForeign + "Separator {\n " + c.node + " { name \"" + c.name + "\" }\n}\n");
        SgDiagCapture capture;
        DocumentPtr document = NewDocument();
        ASSERT_EQ(document->Files().OpenFile((folder / "inl" / "main.wrl").string().c_str(), true),
                  SgDocumentFiles::kReadDone)
            << capture.GetText();
        if (c.node == "WWWInline") {
            EXPECT_TRUE(SgExternalFileLoader::UnreadInlines(document->GetRoot()).empty()) << capture.GetText();
            EXPECT_TRUE(BoxNear(BoxOf(document->GetRoot()), Vec3(c.box.GetMin()), Vec3(c.box.GetMax())));
        }
        const fs::path target = folder / "out" / "main.wrl";
        ASSERT_EQ(document->Files().Save(target.string().c_str(), "wrl"), 1);
        const std::string text = ReadAll(target);
        EXPECT_NE(text.find("name \"" + c.written + "\""), std::string::npos) << "wanted " << c.written << " in\n"
                                                                              << text;
        if (c.node != "WWWInline")
            continue;
        // The saved file finds what it inlines from its own folder.
        DocumentPtr again = NewDocument();
        ASSERT_EQ(again->Files().OpenFile(target.string().c_str(), true), SgDocumentFiles::kReadDone) << text;
        EXPECT_TRUE(SgExternalFileLoader::UnreadInlines(again->GetRoot()).empty()) << text;
        EXPECT_TRUE(BoxNear(BoxOf(again->GetRoot()), Vec3(c.box.GetMin()), Vec3(c.box.GetMax()))) << text;
    }
}

TEST_F(Vrml1StandardNodesTest, StlPartsAreReadByTheEngineAndAMissingOneIsNamed)
{
    TempFolder folder;
    WriteAll(folder / "part.stl", ReadAll(DataFile("stl_part_cube.stl")));
    // The engine's own registration, as every program that reads scenes has it.
    const EngineFormatsRestorer formats;
    SgExternalFile::ClearFormats();
    SgExternalFile::AddFormat("stl", &SgStlReader::ImportPart);
    struct Case {
        const char *part;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"part.stl", {}},
        {"gone.stl", {"gone.stl: file not found"}},
    };
    for (const Case &c : cases) {
        WriteAll(folder / "scene.kvrx", kOwn + "Separator { ExternalFile { filename \"" + c.part + "\" } }\n");
        SgDiagCapture capture;
        DocumentPtr document = NewDocument();
        ASSERT_EQ(document->Files().OpenFile((folder / "scene.kvrx").string().c_str(), true), SgDocumentFiles::kReadDone);
        EXPECT_EQ(SgExternalFileLoader::UnreadableParts(document->GetRoot()), c.problems) << c.part;
        if (c.problems.empty()) {
            EXPECT_TRUE(BoxNear(BoxOf(document->GetRoot()), {-1, -1, -1}, {1, 1, 1})) << c.part;
        }
    }
}

namespace {

// A binary STL file of these triangles; `count` the number its head claims
// (the triangles' own number unless given).
std::string BinaryStl(const std::vector<std::array<Vec3f, 3>> &triangles, int count = -1)
{
    std::string bytes(80, '\0');
    const uint32_t claimed = count < 0 ? static_cast<uint32_t>(triangles.size()) : static_cast<uint32_t>(count);
    bytes.append(reinterpret_cast<const char *>(&claimed), 4);
    for (const std::array<Vec3f, 3> &t : triangles) {
        const float values[12] = {0, 0, 1, t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z};
        bytes.append(reinterpret_cast<const char *>(values), sizeof values);
        bytes.append(2, '\0');
    }
    return bytes;
}

std::string AsciiStl(const std::vector<std::string> &corners)
{
    std::string text = "solid part\n";
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        text += "facet normal 0 0 1\nouter loop\nvertex " + corners[i] + "\nvertex " + corners[i + 1] + "\nvertex " +
                corners[i + 2] + "\nendloop\nendfacet\n";
    return text + "endsolid part\n";
}

} // namespace

// STL parts of every size the forms allow are read, one face per facet; a
// facet with a corner that is not finite is left out and counted in a
// message, a file of nothing else is refused, and the STL library says
// nothing on the standard error of its own.
TEST_F(Vrml1StandardNodesTest, StlPartsOfAnySizeAreReadAndFacetsNotFiniteLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::array<Vec3f, 3> a{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)};
    const std::array<Vec3f, 3> b{Vec3f(0, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1)};
    const std::array<Vec3f, 3> c{Vec3f(0, 0, 0), Vec3f(0, 0, 1), Vec3f(1, 0, 0)};
    const std::array<Vec3f, 3> d{Vec3f(1, 0, 0), Vec3f(0, 0, 1), Vec3f(0, 1, 0)};
    const std::array<Vec3f, 3> notANumber{Vec3f(nan, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)};
    const std::array<Vec3f, 3> infinite{Vec3f(0, 0, 0), Vec3f(inf, 0, 0), Vec3f(0, 1, 0)};
    struct Case {
        const char *name;
        std::string bytes;
        int faces;         // -1: refused
        const char *said;  // in a message; null: nothing said
    };
    const Case cases[] = {
        {"binary, one facet", BinaryStl({a}), 1, nullptr},
        {"binary, two facets", BinaryStl({a, b}), 2, nullptr},
        {"binary, three facets", BinaryStl({a, b, c}), 3, nullptr},
        {"binary, four facets", BinaryStl({a, b, c, d}), 4, nullptr},
        {"binary, five facets, one not a number", BinaryStl({a, b, notANumber, c, d}), 4, "1 facet"},
        {"binary, one facet of two infinite", BinaryStl({infinite, a}), 1, "1 facet"},
        {"binary, nothing finite", BinaryStl({notANumber, infinite, notANumber, infinite}), -1, "finite"},
        {"binary, no facets", BinaryStl({}), -1, "no facets"},
        {"ascii, one facet", AsciiStl({"0 0 0", "1 0 0", "0 1 0"}), 1, nullptr},
        {"ascii, two facets, one not a number", AsciiStl({"0 0 0", "1 0 0", "0 1 0", "0 0 0", "1 0 nan", "0 1 0"}), 1,
         "1 facet"},
        {"ascii, long, one too large for single precision",
         AsciiStl({"0 0 0", "1 0 0", "0 1 0", "0 0 0", "0 1 0", "0 0 1", "0 0 0", "0 0 1", "1 0 0", "1e39 0 0", "0 0 1",
                   "0 1 0"}),
         3, "1 facet"},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        const fs::path path = folder / "part.stl";
        WriteAll(path, c.bytes);
        SgDiagCapture capture;
        ::testing::internal::CaptureStderr();
        SgRef<SgNode> read(SgStlReader::ReadFile(path.string().c_str(), 0.0));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << c.name;
        std::string said;
        for (const SgDiagnostic &diagnostic : capture.GetDiagnostics())
            said += diagnostic.text + "\n";
        if (c.faces < 0) {
            EXPECT_EQ(read.get(), nullptr) << c.name;
        } else {
            auto *faces = dynamic_cast<SgIndexedFaceSet *>(read.get());
            ASSERT_NE(faces, nullptr) << c.name << ": " << said;
            const std::vector<int> &index = faces->m_coordIndex.GetValues();
            EXPECT_EQ(std::count(index.begin(), index.end(), -1), c.faces) << c.name;
            auto *coordinates = dynamic_cast<SgCoordinate3 *>(faces->m_coord.Get(true).get());
            ASSERT_NE(coordinates, nullptr) << c.name;
            for (const Vec3 &p : coordinates->m_point.GetValues())
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        }
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.name;
        }
    }
}

// A file as a modelling program exports a room: every standard node and field
// in it is read; the one node of the program's own is reported, read as the
// group it says it extends.
TEST_F(Vrml1StandardNodesTest, AnExportedRoomReadsWithOnlyItsOwnNodeReported)
{
    SgDiagCapture capture;
    DocumentPtr document = NewDocument();
    ASSERT_EQ(document->Files().OpenFile(DataFile("vrml1_workshop.wrl").c_str(), true), SgDocumentFiles::kReadDone);
    ASSERT_EQ(capture.Count(), 1) << capture.GetText();
    EXPECT_TRUE(capture.Contains("Unknown node type: Toolbox (read as the Group it extends; the values of its "
                                 "declared fields owner, weight, which a Group lacks, are passed over)"))
        << capture.GetText();
    EXPECT_TRUE(SgExternalFileLoader::UnreadableParts(document->GetRoot()).empty());
    auto *plane = FindFirst<SgWWWInline>(document->GetRoot());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetNumChildren(), 1) << "the inlined file's separator";
    // The room is 6 units square and 3 high, standing on y = 0; the lamp's
    // bulb and the floor's edges bound it.
    const Range<Vec3f> box = BoxOf(document->GetRoot());
    EXPECT_NEAR(box.GetMin().y, 0.0, 1e-3) << BoxText(box);
    EXPECT_NEAR(box.GetMax().y, 3.0, 1e-3) << BoxText(box);
    EXPECT_NEAR(box.GetMin().x, -3.1, 1e-3) << BoxText(box);
    EXPECT_NEAR(box.GetMax().x, 3.0, 1e-3) << BoxText(box);
}

} // namespace

// A mesh as other programs write it (points with a fixed number of places,
// texture pairs, indices closed by -1) is most of a large file's text: every
// number of it is read by the list reader's inline path, none by the
// general routine, but for the few that the end of a buffered block cuts.
// Grids of several sizes, so that lists cross the reader's buffer at many
// places.
TEST_F(Vrml1StandardNodesTest, AMeshOfPlainNumbersReadsWithoutTheGeneralNumberPath)
{
    for (const int side : {2, 7, 40, 130}) {
        SCOPED_TRACE("grid of side " + std::to_string(side));
        std::string text = kForeign + "Separator {\n  Coordinate3 {\n    point [\n";
        char number[96];
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                std::snprintf(number, sizeof number, "      %.6f %.6f %.6f,\n", (i - side / 2) * 0.01,
                              (j - side / 2) * 0.01, 0.05 * ((i * 7919 + j * 104729) % 1000) / 1000.0);
                text += number;
            }
        text += "    ]\n  }\n  TextureCoordinate2 {\n    point [\n";
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                std::snprintf(number, sizeof number, "      %.5f %.5f,\n", double(i) / side, double(j) / side);
                text += number;
            }
        text += "    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n";
        for (int j = 0; j + 1 < side; ++j)
            for (int i = 0; i + 1 < side; ++i) {
                const int a = j * side + i;
                text += "      " + std::to_string(a) + ", " + std::to_string(a + 1) + ", " +
                        std::to_string(a + side + 1) + ", -1, " + std::to_string(a) + ", " +
                        std::to_string(a + side + 1) + ", " + std::to_string(a + side) + ", -1,\n";
            }
        text += "    ]\n  }\n}\n";
        const long long before = NumberTextDetail::GeneralScans();
        const Read r = ReadText(text);
        const long long general = NumberTextDetail::GeneralScans() - before;
        ASSERT_TRUE(r.ok) << r.report;
        EXPECT_TRUE(r.messages.empty()) << r.report;
        auto *points = FindFirst<SgCoordinate3>(r.root.get());
        auto *pairs = FindFirst<SgTextureCoordinate2>(r.root.get());
        auto *mesh = FindFirst<SgIndexedFaceSet>(r.root.get());
        ASSERT_TRUE(points && pairs && mesh);
        EXPECT_EQ(points->m_point.GetCount(), side * side);
        EXPECT_EQ(pairs->m_point.GetCount(), side * side);
        EXPECT_EQ(mesh->m_coordIndex.GetCount(), (side - 1) * (side - 1) * 8);
        // A number that the end of the reader's buffered block cuts is
        // left to the general routine and the stream: a few a block, never
        // one a number.
        // (The reader's blocks are larger than this; the bound stays loose.)
        constexpr size_t kSmallBlock = 16 * 1024;
        const long long blocks = static_cast<long long>(text.size() / kSmallBlock) + 1;
        EXPECT_LE(general, 2 * blocks + 3) << "of " << side * side * 2 << " tuples in " << blocks << " blocks";
    }
}
