// Text drawn from its glyphs: every character shows the one mesh of its
// glyph under its own place, so that a text of N characters of K distinct
// glyphs draws and measures from K meshes; the mesh of the whole text is
// built only for those that read it (a pick, an export), and what is drawn
// is what that mesh draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/actions/PickedPointQuery.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgCollectShapesAction.h"
#include "engine/core/SgGroup.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSysFont.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/render/SgRayPickAction.h"
#include "tests/engine/render/SceneTextFrameFixture.h"
#include "tests/support/ShuffledText.h"

using rendertest::kBackground;
using rendertest::Pixel;

namespace textglyphframe {

class TextGlyphFrameTest : public rendertest::SceneTextFrameFixture {
protected:
    std::vector<Pixel> Picture()
    {
        std::vector<Pixel> picture;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                picture.push_back(At(x, y));
        return picture;
    }
    static int Covered(const std::vector<Pixel> &picture)
    {
        int covered = 0;
        for (const Pixel &p : picture)
            covered += p != kBackground;
        return covered;
    }
};

// Every text node below `node`.
void FindTexts(SgNode *node, std::vector<SgBText *> &texts)
{
    if (!node)
        return;
    if (node->IsDerivedFrom(SgBText::ClassID()))
        texts.push_back(static_cast<SgBText *>(node));
    for (int i = 0; i < node->GetNumChildren(); ++i)
        FindTexts(node->GetChild(i), texts);
}

// Puts a copy of each text's whole mesh, built where the text stands, in
// the text's place: a scene that draws the text from that mesh.
void ReplaceTextsByTheirMeshes(SgSeparator *scene)
{
    SgCollectShapesAction build;
    ASSERT_TRUE(build.Apply(scene));
    std::vector<std::pair<SgGroup *, SgBText *>> found;
    std::vector<SgNode *> pending{scene};
    while (!pending.empty()) {
        SgNode *node = pending.back();
        pending.pop_back();
        auto *group = dynamic_cast<SgGroup *>(node);
        if (!group)
            continue;
        for (int i = 0; i < group->GetChildsCount(); ++i) {
            SgNode *child = group->GetChild(i);
            if (child && child->IsDerivedFrom(SgBText::ClassID()))
                found.emplace_back(group, static_cast<SgBText *>(child));
            else
                pending.push_back(child);
        }
    }
    ASSERT_FALSE(found.empty());
    for (auto &[group, text] : found) {
        SgShape *mesh = text->GetResultCache();
        ASSERT_NE(mesh, nullptr) << "the text's mesh was built";
        SgRef<SgNode> copy = mesh->Copy();
        ASSERT_TRUE(group->ReplaceChild(text, copy.get()));
    }
}

// A text of `length` characters drawn from `alphabet` in this file's shuffle.
std::string LongText(size_t length, const std::string &alphabet)
{
    return ShuffledText(length, alphabet, 2718u);
}

} // namespace textglyphframe

using namespace textglyphframe;

// Drawing a long text sweeps each distinct glyph once, copies no character
// into a mesh of the whole text and keeps none; drawing it again sweeps
// nothing. The text's box, measured from the glyphs, builds no mesh either.
TEST_F(TextGlyphFrameTest, ALongTextIsDrawnAndMeasuredFromOneMeshPerGlyph)
{
    const std::string alphabet = "abcdefghij";
    for (size_t length : {size_t(3000), size_t(30000)}) {
        const std::string text = LongText(length, alphabet);
        // Squeezed along the line, so that the whole line is in view.
        const std::string squeeze = std::to_string(3.0 / (0.5 * static_cast<double>(length)));
        ReadIntoScene("#VRML V1.0 ascii\nSeparator { Translation { translation -1.5 -0.5 0 }\n"
                      "Scale { scaleFactor " + squeeze + " 1 1 }\n"
                      "Material { diffuseColor 1 1 0 }\nAsciiText { string \"" + text + "\" } }\n");
        std::vector<SgBText *> texts;
        FindTexts(m_scene.get(), texts);
        ASSERT_EQ(texts.size(), 1u);
        SgBText *node = texts.front();
        const long long sweeps = SgBText::GlyphSweeps();
        const long long meshed = SgBText::MeshedCharacters();
        ASSERT_TRUE(Render());
        EXPECT_LE(SgBText::GlyphSweeps() - sweeps, static_cast<long long>(alphabet.size())) << length;
        EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0) << length << ": characters copied into a whole mesh";
        EXPECT_EQ(node->GetResultCache(), nullptr) << length << ": drawing built the mesh of the whole text";
        EXPECT_GT(Covered(Picture()), 20) << length << ": the text is in view";
        const long long again = SgBText::GlyphSweeps();
        ASSERT_TRUE(Render());
        EXPECT_EQ(SgBText::GlyphSweeps() - again, 0) << length << ": the glyphs are kept";

        SgBoundingBoxAction box;
        ASSERT_TRUE(box.Apply(m_scene.get()));
        EXPECT_EQ(node->GetResultCache(), nullptr) << length << ": measuring built the mesh of the whole text";
        EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0) << length;
    }
}

// The box measured from the placed glyphs is the box of the whole mesh.
TEST_F(TextGlyphFrameTest, TheBoxOfThePlacedGlyphsIsTheBoxOfTheWholeMesh)
{
    const char *const scenes[] = {
        "#VRML V1.0 ascii\nSeparator { Transform { rotation 0 0 1 0.4 } AsciiText { string \"Box, gg!\" } }\n",
        "#VRML V1.0 ascii\nSeparator { FontStyle { size 3 } AsciiText { string [\"two\", \"lines\"] "
        "justification CENTER } }\n",
        "#VRML V1.0 ascii\nSeparator { AsciiText { string \"   \" } }\n",
    };
    for (const char *scene : scenes) {
        ReadIntoScene(scene);
        SgBoundingBoxAction fromGlyphs;
        ASSERT_TRUE(fromGlyphs.Apply(m_scene.get()));
        const Range<Vec3f> placed = fromGlyphs.m_Box;
        ReplaceTextsByTheirMeshes(m_scene.get());
        SgBoundingBoxAction fromMesh;
        ASSERT_TRUE(fromMesh.Apply(m_scene.get()));
        const Range<Vec3f> whole = fromMesh.m_Box;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(placed.GetMin()[axis], whole.GetMin()[axis], 1e-4) << scene << " axis " << axis;
            EXPECT_NEAR(placed.GetMax()[axis], whole.GetMax()[axis], 1e-4) << scene << " axis " << axis;
        }
    }
}

// What is drawn from the glyphs is what the whole mesh draws: flat and
// deep text, lit and unlit, justified, spaced and turned.
TEST_F(TextGlyphFrameTest, TextDrawnFromItsGlyphsLooksAsItsWholeMesh)
{
    struct Case {
        const char *name;
        const char *scene;
    };
    const Case cases[] = {
        {"flat", "#VRML V1.0 ascii\nSeparator { Translation { translation -1.8 -0.3 0 }\n"
                 "Material { diffuseColor 1 0.5 0 } AsciiText { string \"Hello, gg!\" } }\n"},
        {"justified and spaced",
         "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 1 0 } FontStyle { size 0.8 }\n"
         "AsciiText { string [\"centred\", \"lines ,;\", \"iii\"] justification CENTER spacing 1.6 } }\n"},
        {"lit and turned",
         "#VRML V1.0 ascii\nSeparator { DirectionalLight { direction -1 -1 -2 }\n"
         "Transform { rotation 1 1 0 0.6 translation -1.5 0 0 }\n"
         "Material { diffuseColor 0.9 0.8 0.1 } FontStyle { size 1.2 style BOLD }\n"
         "AsciiText { string \"Lit 3\" justification LEFT } }\n"},
        {"deep",
         "#VRML V1.0 ascii 102\nSeparator {\nDirectionalLight { direction (-1,-2,-1.5) }\n"
         "Transform { translation (-1.6,-0.4,0) rotation (1,0,0) 0.5 }\n"
         "Material { diffuseColor [(0.9,0.2,0.1,1)] }\nFont { size 900 }\n"
         "AsciiText { text \"Deep!\"\nSeparator { PolyLine { coordinates [(0,0,0) , (0.05,0.2,0), (0,0.4,0)] } } }\n}\n"},
        {"closed profile",
         "#VRML V1.0 ascii 102\nSeparator {\nDirectionalLight { direction (1,-1,-1) }\n"
         "Transform { translation (-1.6,-0.4,0) rotation (0,1,0) 0.4 }\n"
         "Material { diffuseColor [(0.2,0.9,0.4,1)] }\nFont { size 900 }\n"
         "AsciiText { text \"@8o\"\nSeparator { NGon { radius 0.05 sides 6 } } }\n}\n"},
    };
    for (const Case &c : cases) {
        ReadIntoScene(c.scene);
        const long long meshed = SgBText::MeshedCharacters();
        ASSERT_TRUE(Render()) << c.name;
        const std::vector<Pixel> glyphs = Picture();
        EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0) << c.name << ": drawn from the whole mesh";
        ReplaceTextsByTheirMeshes(m_scene.get());
        ASSERT_TRUE(Render()) << c.name;
        const std::vector<Pixel> whole = Picture();
        ASSERT_GT(Covered(whole), 40) << c.name << ": the text is in view";
        // A character moved by GL's matrix rather than in its points may
        // round a pixel on an edge the other way.
        int differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            int most = 0;
            for (int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(whole[i][size_t(k)] - glyphs[i][size_t(k)]));
            differing += most > 8;
        }
        EXPECT_LE(differing, 2) << c.name << ": pixels that differ from the whole mesh's picture";
    }
}

// After a drawing from the glyphs, a point on a character picks the text,
// from the glyphs too: the whole mesh is not built.
TEST_F(TextGlyphFrameTest, APointOnADrawnCharacterPicksTheText)
{
    ReadIntoScene("#VRML V1.0 ascii\nSeparator { Translation { translation -1.5 -0.6 0 }\n"
                  "FontStyle { size 2 } Material { diffuseColor 1 1 1 } AsciiText { string \"HI\" } }\n");
    std::vector<SgBText *> texts;
    FindTexts(m_scene.get(), texts);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(Render());
    ASSERT_EQ(texts.front()->GetResultCache(), nullptr);
    int tried = 0;
    std::string missed;
    for (int y = 4; y < kSize; y += 6) {
        for (int x = 4; x < kSize; x += 6) {
            if (At(x, y) == kBackground)
                continue;
            ++tried;
            SgRayPickAction pick(&m_viewport);
            pick.SetWindowPoint(x, kSize - 1 - y);
            pick.m_dPickWidth = pick.m_dPickHeight = 1.0;
            ASSERT_TRUE(pick.Apply(m_view.get()));
            PickedPointQuery all;
            const SgPickedPoint hit = pick.GetNearestPoint1(&all);
            if (hit.m_Path.GetPosition(texts.front()) < 0)
                missed += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    EXPECT_GT(tried, 4) << "the text covers part of the view";
    EXPECT_TRUE(missed.empty()) << tried << " points tried, missed at" << missed;
    EXPECT_EQ(texts.front()->GetResultCache(), nullptr) << "the pick built the whole mesh";
}

// A pick from the placed glyphs finds what a pick of the whole mesh finds,
// for a table of window points over the text and beside it (misses, points
// in the holes of glyphs, the walls and caps of deep text), in the render
// pick and in the traversal pick: the same hit or none, the same path, the
// same face, the same point; and it builds no mesh of the whole text.
TEST_F(TextGlyphFrameTest, APickFromThePlacedGlyphsFindsWhatTheWholeMeshFinds)
{
    struct Case {
        const char *name;
        const char *scene;
    };
    const Case cases[] = {
        {"holes", "#VRML V1.0 ascii\nSeparator { Translation { translation -1.9 -0.6 0 }\n"
                  "FontStyle { size 1.6 } AsciiText { string \"B8o@%\" } }\n"},
        {"lines", "#VRML V1.0 ascii\nSeparator { FontStyle { size 0.9 }\n"
                  "AsciiText { string [\"top line\", \"a&e\"] justification CENTER } }\n"},
        {"deep", "#VRML V1.0 ascii 102\nSeparator {\n"
                 "Transform { translation (-1.6,-0.4,0) rotation (1,1,0) 0.7 }\nFont { size 900 }\n"
                 "AsciiText { text \"Dp0!\"\nSeparator { PolyLine { coordinates [(0,0,0) , (0.05,0.2,0), (0,0.6,0)] "
                 "} } }\n}\n"},
    };
    for (const Case &c : cases) {
        for (bool traversal : {false, true}) {
            struct Hit {
                bool found = false;
                std::vector<SgNode *> path;
                int face = -1;
                Vec3 point;
            };
            auto pickAll = [&]() {
                std::vector<Hit> hits;
                for (int y = 1; y < kSize; y += 3) {
                    for (int x = 1; x < kSize; x += 3) {
                        SgRayPickAction pick(&m_viewport);
                        pick.SetWindowPoint(x, y);
                        pick.m_dPickWidth = pick.m_dPickHeight = 1.0;
                        pick.m_bTraversePick = traversal;
                        EXPECT_TRUE(pick.Apply(m_view.get()));
                        PickedPointQuery all;
                        const SgPickedPoint hit = pick.GetNearestPoint1(&all);
                        Hit h;
                        h.found = !hit.m_Path.IsEmpty();
                        h.path = hit.m_Path.GetNodes();
                        h.face = hit.GetIndex(0);
                        h.point = hit.m_Point;
                        hits.push_back(h);
                    }
                }
                return hits;
            };
            const std::string name = std::string(c.name) + (traversal ? " traversal" : " render");
            ReadIntoScene(c.scene);
            std::vector<SgBText *> texts;
            FindTexts(m_scene.get(), texts);
            ASSERT_FALSE(texts.empty()) << name;
            ASSERT_TRUE(Render()) << name;
            const long long meshed = SgBText::MeshedCharacters();
            const std::vector<Hit> glyphs = pickAll();
            EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 0) << name << ": the pick built a whole mesh";
            for (SgBText *text : texts)
                EXPECT_EQ(text->GetResultCache(), nullptr) << name << ": the pick built the whole mesh";
            // Shown exploded, the text is picked through its whole mesh.
            for (SgBText *text : texts)
                text->SetExploded(true);
            const std::vector<Hit> whole = pickAll();
            for (SgBText *text : texts)
                EXPECT_NE(text->GetResultCache(), nullptr) << name << ": the reference picks the whole mesh";
            ASSERT_EQ(glyphs.size(), whole.size());
            int found = 0, missed = 0;
            for (size_t i = 0; i < whole.size(); ++i) {
                const std::string at = name + " point " + std::to_string(i);
                EXPECT_EQ(glyphs[i].found, whole[i].found) << at;
                if (glyphs[i].found != whole[i].found)
                    continue;
                if (!whole[i].found) {
                    ++missed;
                    continue;
                }
                ++found;
                EXPECT_EQ(glyphs[i].path, whole[i].path) << at;
                EXPECT_EQ(glyphs[i].face, whole[i].face) << at;
                EXPECT_NEAR((glyphs[i].point - whole[i].point).Length(), 0.0, 1e-4) << at;
            }
            EXPECT_GT(found, 10) << name << ": points on the text";
            EXPECT_GT(missed, 10) << name << ": points beside it";
        }
    }
}

// Under a texture the coordinates come from the whole mesh, which is drawn
// then, as it was.
TEST_F(TextGlyphFrameTest, ATexturedTextIsDrawnFromItsWholeMesh)
{
    ReadIntoScene("#VRML V1.0 ascii\nSeparator { Translation { translation -1.5 -0.3 0 }\n"
                  "Texture2 { image 2 2 3 0xff0000 0x00ff00 0x0000ff 0xffff00 }\n"
                  "AsciiText { string \"Tex\" } }\n");
    const long long meshed = SgBText::MeshedCharacters();
    ASSERT_TRUE(Render());
    EXPECT_EQ(SgBText::MeshedCharacters() - meshed, 3);
    EXPECT_GT(Covered(Picture()), 20);
}
