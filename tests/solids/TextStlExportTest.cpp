// Text written to STL from its glyphs: each character is its glyph's
// triangles moved to its pen, so that a text of N characters of K distinct
// glyphs is made solids K times and never copied into a mesh of all its
// characters; the file is the one the whole mesh writes.
#include <gtest/gtest.h>
#include "tests/support/ShuffledText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "solids/SgExportStlAction.h"
#include "solids/Solvane.h"
#include "utilities/math/Vec3.h"

namespace {

class TextStlExport : public ::testing::Test {
protected:
    void SetUp() override { solvane::Solvane::Init(); }

    static SgRef<SgSeparator> Read(const std::string &text)
    {
        SgRef<SgSeparator> root(new SgSeparator);
        std::istringstream in(text);
        Vrml1InStream stream(in, "text.wrl");
        stream.SetNotifyUser(false);
        EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        return root;
    }

    // The bytes of the scene's STL file; `records` receives their count.
    static std::string Export(SgNode *root, const char *name, uint32_t &records)
    {
        const std::string path = ::testing::TempDir() + "text_stl_" + name + ".stl";
        std::FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        SgExportStlAction stl;
        stl.SetFile(file);
        EXPECT_TRUE(stl.Apply(root)) << stl.GetWriteError();
        EXPECT_TRUE(stl.Finish()) << stl.GetWriteError();
        records = stl.GetRecordCount();
        std::fclose(file);
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static void FindTexts(SgNode *node, std::vector<std::pair<SgGroup *, SgBText *>> &found)
    {
        auto *group = dynamic_cast<SgGroup *>(node);
        for (int i = 0; group && i < group->GetChildsCount(); ++i) {
            SgNode *child = group->GetChild(i);
            if (child && child->IsDerivedFrom(SgBText::ClassID()))
                found.emplace_back(group, static_cast<SgBText *>(child));
            else
                FindTexts(child, found);
        }
    }

    // Marks every text as shown exploded, which reads its whole mesh: the
    // scene is then written from the whole meshes, as it always was.
    static void WriteFromWholeMeshes(const std::vector<std::pair<SgGroup *, SgBText *>> &texts)
    {
        for (const auto &[group, text] : texts)
            text->SetExploded(true);
    }
};

struct Record {
    float n[3];
    float v[3][3];
};

std::vector<Record> Records(const std::string &file)
{
    std::vector<Record> records;
    for (size_t at = 84; at + 50 <= file.size(); at += 50) {
        Record r;
        std::memcpy(&r, file.data() + at, sizeof r);
        records.push_back(r);
    }
    return records;
}

// Whether the file written from the glyphs covers the surface the whole
// mesh's covers: the same head and count, the same corners, the same area
// facing each way (the sum of the triangles' areas times their facing) and
// the same whole area; `otherWay` counts the records that differ from the
// whole mesh's in their place, faces split another way. `why` says what
// differs.
bool SameSurface(const std::string &glyphs, const std::string &whole, std::string &why, int &otherWay)
{
    otherWay = 0;
    if (glyphs.size() != whole.size() || glyphs.compare(0, 84, whole, 0, 84) != 0) {
        why = "the heads or sizes differ";
        return false;
    }
    const std::vector<Record> a = Records(glyphs), b = Records(whole);
    std::set<std::vector<float>> cornersA, cornersB;
    Vec3 facingA, facingB;
    double areaA = 0.0, areaB = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        otherWay += std::memcmp(&a[i], &b[i], sizeof(Record)) != 0;
        for (const auto &[records, corners, facing, area] :
             {std::tie(a, cornersA, facingA, areaA), std::tie(b, cornersB, facingB, areaB)}) {
            const Record &r = records[i];
            for (const auto &v : r.v)
                corners.insert({v[0], v[1], v[2]});
            const Vec3 p(r.v[0][0], r.v[0][1], r.v[0][2]), q(r.v[1][0], r.v[1][1], r.v[1][2]),
                t(r.v[2][0], r.v[2][1], r.v[2][2]);
            const Vec3 twice = (q - p).Cross(t - p);
            facing += twice * 0.5;
            area += twice.Length() * 0.5;
        }
    }
    const double tolerance = 1e-6 * areaB;
    if (cornersA != cornersB)
        why = "the corners differ";
    else if (std::abs(areaA - areaB) > tolerance)
        why = "the areas differ: " + std::to_string(areaA) + " and " + std::to_string(areaB);
    else if ((facingA - facingB).Length() > tolerance)
        why = "the areas facing each way differ";
    return why.empty();
}

// A text of `length` characters drawn from `alphabet` in this file's shuffle.
std::string Shuffled(size_t length, const std::string &alphabet)
{
    return ShuffledText(length, alphabet, 1618u);
}

} // namespace

// Written from its glyphs, a text's file is the one its whole mesh writes:
// the same records in the same places, but that a few four-cornered faces
// are split along their other diagonal (the glyph is triangulated at the
// origin, the whole mesh where the pen put it, and corners that nearly
// share an x round apart in one and together in the other): flat and deep, glyphs with holes, lines justified and
// spaced, turned and mirrored, bold and italic, wide characters, blanks, a
// longer line; no character is copied into a whole mesh, each distinct
// glyph is made once.
TEST_F(TextStlExport, ATextIsWrittenFromItsGlyphsAsItsWholeMeshWritesIt)
{
    struct Case {
        const char *name;
        std::string scene;
        int distinct; // glyphs the text shows, at most
    };
    const std::string head = "#VRML V1.0 ascii\n";
    const Case cases[] = {
        {"flat", head + "Separator { AsciiText { string \"Hello, gg!\" } }\n", 8},
        {"holes", head + "Separator { FontStyle { size 3 } AsciiText { string \"B8@%&aeoQ\" } }\n", 9},
        {"lines", head + "Separator { FontStyle { size 0.8 } AsciiText { string [\"centred\", \"lines ,;\", \"iii\"] "
                         "justification CENTER spacing 1.6 } }\n", 15},
        {"right", head + "Separator { AsciiText { string [\"ab\", \"abcabc\"] justification RIGHT } }\n", 5},
        {"turned and mirrored", head + "Separator { Transform { rotation 1 1 0 0.6 translation 4 -2 7 "
                                       "scaleFactor -1 2 0.5 } AsciiText { string \"Mirror 3\" } }\n", 8},
        {"bold italic", head + "Separator { FontStyle { style BOLD } AsciiText { string \"Bold\" } "
                               "FontStyle { style ITALIC family SANS } AsciiText { string \"Italic\" } }\n", 10},
        {"wide characters", head + "Separator { AsciiText { string \"Gr\xC3\xBC\xC3\x9F" "e \xC3\x86\xC3\x98\" } }\n",
         8},
        {"blanks", head + "Separator { AsciiText { string \"   \" } }\n", 1},
        {"deep", "#VRML V1.0 ascii 102\nSeparator {\nFont { size 900 }\n"
                 "AsciiText { text \"Deep!\"\nSeparator { PolyLine { coordinates [(0,0,0) , (0.05,0.2,0), (0,0.4,0)] "
                 "} } }\n}\n", 5},
        {"closed profile", "#VRML V1.0 ascii 102\nSeparator {\nFont { size 900 }\n"
                           "AsciiText { text \"@8o\"\nSeparator { NGon { radius 0.05 sides 6 } } }\n}\n", 3},
        {"longer line", head + "Separator { AsciiText { string \"" + Shuffled(300, "abdegopqABDOPQR08&@ ,.") +
                              "\" } }\n", 22},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> scene = Read(c.scene);
        std::vector<std::pair<SgGroup *, SgBText *>> texts;
        FindTexts(scene.get(), texts);
        ASSERT_FALSE(texts.empty()) << c.name;
        const long long sweeps = SgBText::GlyphSweeps();
        const long long meshed = SgBText::MeshedCharacters();
        uint32_t fromGlyphs = 0;
        const std::string glyphs = Export(scene.get(), "glyphs", fromGlyphs);
        EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0) << c.name << ": characters copied into a whole mesh";
        EXPECT_LE(SgBText::GlyphSweeps() - sweeps, c.distinct) << c.name << ": glyphs made more than once";
        for (auto &[group, text] : texts)
            EXPECT_EQ(text->GetResultCache(), nullptr) << c.name << ": the export built the whole mesh";

        WriteFromWholeMeshes(texts);
        const long long before = SgBText::MeshedCharacters();
        uint32_t fromMesh = 0;
        const std::string whole = Export(scene.get(), "whole", fromMesh);
        EXPECT_GT(SgBText::MeshedCharacters() - before, 0) << c.name << ": the reference is the whole mesh";
        EXPECT_EQ(fromGlyphs, fromMesh) << c.name << ": triangles written";
        EXPECT_EQ(glyphs.size(), whole.size()) << c.name;
        std::string why;
        int split = 0;
        EXPECT_TRUE(SameSurface(glyphs, whole, why, split)) << c.name << ": " << why;
        EXPECT_LE(split * 20, static_cast<int>(fromMesh)) << c.name << ": records of faces split another way";
        if (std::string(c.name) != "blanks") {
            EXPECT_GT(fromMesh, 10u) << c.name << ": the text has triangles";
        }
    }
}

// Where something reads the whole mesh (a modifier bends its points), the
// text is written from that mesh, as before.
TEST_F(TextStlExport, ATextUnderAModifierIsWrittenFromItsWholeMesh)
{
    SgRef<SgSeparator> scene = Read("#VRML V1.0 ascii 102\nSeparator {\nTwistModifier { angle 30 }\n"
                                    "AsciiText { text \"Tw\" }\n}\n");
    const long long meshed = SgBText::MeshedCharacters();
    uint32_t records = 0;
    Export(scene.get(), "modified", records);
    EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 2);
    EXPECT_GT(records, 10u);
}

// Text nodes of one font show the same glyph meshes, so the writer makes a
// glyph a solid once for every node that shows it, not once per node (20,000
// short strings made the same few dozen glyphs solids 20,000 times over):
// many nodes of several fonts, justifications and spacings, empty strings,
// one glyph, bytes past ASCII and wide characters, written as their whole
// meshes write them.
TEST_F(TextStlExport, TextNodesOfOneFontTriangulateEachGlyphOnce)
{
    const char *fonts[] = {"", "FontStyle { size 3 }", "FontStyle { style BOLD }",
                           "FontStyle { style ITALIC family SANS }", "FontStyle { family TYPEWRITER size 0.5 }"};
    const char *layouts[] = {"", "justification CENTER", "justification RIGHT spacing 2.5"};
    const std::vector<std::string> strings = {"", "g", "gg", "Hello", "item 12 of 400", "\xE9t\xE9", "Gr\xC3\xBC\xC3\x9F" "e",
                                              "   ", "B8@%&", "dog, cat; ox!", Shuffled(40, "abcdefg0123 ")};
    std::string scene = "#VRML V1.0 ascii\nSeparator {\n";
    size_t bound = 0;
    int nodes = 0;
    for (const char *font : fonts) {
        std::set<unsigned char> shown;
        for (const char *layout : layouts)
            for (size_t i = 0; i < strings.size(); ++i) {
                // Single strings, and pairs of lines.
                const std::string &first = strings[i], &second = strings[(i + 3) % strings.size()];
                const std::string lines = i % 2 ? "[\"" + first + "\", \"" + second + "\"]" : "\"" + first + "\"";
                scene += " Separator { " + std::string(font) + " Translation { translation " + std::to_string(nodes) +
                         " 0 0 } AsciiText { string " + lines + " " + layout + " } }\n";
                shown.insert(first.begin(), first.end());
                if (i % 2)
                    shown.insert(second.begin(), second.end());
                ++nodes;
            }
        // A wide character's bytes are at least as many as the glyphs they name.
        bound += shown.size();
    }
    scene += "}\n";
    SgRef<SgSeparator> root = Read(scene);
    std::vector<std::pair<SgGroup *, SgBText *>> texts;
    FindTexts(root.get(), texts);
    ASSERT_GE(texts.size(), static_cast<size_t>(nodes));

    const long long made = SgExportStlAction::GlyphTriangulations();
    const long long meshed = SgBText::MeshedCharacters();
    uint32_t fromGlyphs = 0;
    const std::string glyphs = Export(root.get(), "many_nodes", fromGlyphs);
    EXPECT_LE(SgExportStlAction::GlyphTriangulations() - made, static_cast<long long>(bound))
        << texts.size() << " text nodes; glyphs made solids more often than there are distinct glyphs";
    EXPECT_GT(SgExportStlAction::GlyphTriangulations() - made, 20);
    EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0);

    WriteFromWholeMeshes(texts);
    uint32_t fromMesh = 0;
    const std::string whole = Export(root.get(), "many_nodes_whole", fromMesh);
    EXPECT_EQ(fromGlyphs, fromMesh);
    std::string why;
    int split = 0;
    EXPECT_TRUE(SameSurface(glyphs, whole, why, split)) << why;
    EXPECT_LE(split * 20, static_cast<int>(fromMesh));
}

// Objects that share one mesh (primitives of one kind at any size, a file
// inlined many times) have it triangulated once per export, not once per
// object (90,000 spheres of a file inlined 300 times over made one sphere a
// solid 90,000 times), and each is written as it is written alone: turned,
// mirrored, far from the origin, of distinct sizes.
TEST_F(TextStlExport, ObjectsSharingAMeshTriangulateItOnce)
{
    const char *shapes[] = {"Sphere { radius %g }", "Cylinder { radius %g height 2 }", "Cone { bottomRadius %g }"};
    const char *places[] = {"translation 3 0 0", "translation 0 4 1 rotation 1 1 0 0.7",
                            "translation 2 2 2 scaleFactor -1 1 1", "translation 1e6 -2e6 0",
                            "translation 0 0 -5 scaleFactor 2 0.5 3"};
    std::string scene = "#VRML V1.0 ascii\nSeparator {\n";
    int objects = 0;
    for (int round = 0; round < 4; ++round)
        for (const char *place : places)
            for (const char *shape : shapes) {
                char sized[96];
                std::snprintf(sized, sizeof sized, shape, 0.5 + 0.37 * objects);
                scene += std::string(" Separator { Transform { ") + place + " } " + sized + " }\n";
                ++objects;
            }
    SgRef<SgSeparator> root = Read(scene + "}\n");
    ASSERT_EQ(root->GetChildsCount(), 1);
    auto *top = dynamic_cast<SgGroup *>(root->GetChild(0));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetChildsCount(), objects);

    const long long made = SgExportStlAction::FaceSetTriangulations();
    uint32_t count = 0;
    const std::string whole = Export(root.get(), "shared_meshes", count);
    const long long triangulated = SgExportStlAction::FaceSetTriangulations() - made;
    // Met first, then kept when met again.
    EXPECT_LE(triangulated, 6) << objects << " objects of three shared meshes";
    EXPECT_GE(triangulated, 1);

    // Each object alone, written by an export of its own.
    std::string alone;
    uint32_t total = 0;
    for (int i = 0; i < objects; ++i) {
        uint32_t one = 0;
        const std::string file = Export(top->GetChild(i), "shared_mesh_one", one);
        ASSERT_GT(one, 10u) << i;
        alone += file.substr(84);
        total += one;
    }
    EXPECT_EQ(count, total);
    EXPECT_TRUE(whole.substr(84) == alone) << "the objects are written otherwise than alone";
}
