// What laying out text costs, counted rather than timed: fonts opened and
// glyphs asked of them. A long string asks the font for each of its
// characters once, however often they repeat; a text node of many strings
// opens one font for all of them. Both stay flat as the text grows, so the
// work grows with the text's length and no faster.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSysFont.h"
#include "engine/nodes/geometry/SgText.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"
#include "tests/support/ShuffledText.h"

namespace {

class TextLayoutCostTest : public ::testing::Test {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

// A text of `length` characters drawn from `alphabet` in this file's shuffle.
std::string LongText(size_t length, const std::string &alphabet)
{
    return ShuffledText(length, alphabet, 12345u);
}

size_t Distinct(const std::string &text)
{
    return std::set<char>(text.begin(), text.end()).size();
}

} // namespace

TEST_F(TextLayoutCostTest, ALongStringAsksTheFontForEachCharacterOnce)
{
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz ";
    for (size_t length : {size_t(500), size_t(5000)}) {
        const std::string text = LongText(length, alphabet);
        SgRef<SgText> node = new SgText;
        node->m_text.Set(text);
        const long long fonts = SgSysFont::FontsOpened();
        const long long glyphs = SgSysFont::GlyphsAsked();
        SgFaceSet *mesh = BuildMesh(node.get());
        ASSERT_NE(mesh, nullptr) << length;
        EXPECT_GT(mesh->GetFaceCount(), static_cast<int>(length / 2)) << length;
        EXPECT_LE(SgSysFont::FontsOpened() - fonts, 1) << length;
        EXPECT_LE(SgSysFont::GlyphsAsked() - glyphs, static_cast<long long>(Distinct(text))) << length;
        // Measured for alignment, the same text asks no more.
        const long long measured = SgSysFont::GlyphsAsked();
        EXPECT_GT(SgBText::MeasureAdvance(text, "", 1000, 0, 0), 0.0) << length;
        EXPECT_LE(SgSysFont::GlyphsAsked() - measured, static_cast<long long>(Distinct(text))) << length;
    }
}

TEST_F(TextLayoutCostTest, ManyStringsOfOneTextNodeOpenOneFont)
{
    // Centred, every line is measured to be placed.
    for (int lines : {100, 2000}) {
        std::string strings;
        std::string all;
        for (int i = 0; i < lines; ++i) {
            const std::string line = "line " + std::to_string(i) + " of many";
            strings += (i ? ", \"" : "\"") + line + "\"";
            all += line;
        }
        std::istringstream in("#VRML V1.0 ascii\nSeparator { AsciiText { string [ " + strings +
                              " ] justification CENTER } }\n");
        Vrml1InStream stream(in, "many_strings.wrl");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        const long long fonts = SgSysFont::FontsOpened();
        const long long glyphs = SgSysFont::GlyphsAsked();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        EXPECT_LE(SgSysFont::FontsOpened() - fonts, 1) << lines << " lines";
        EXPECT_LE(SgSysFont::GlyphsAsked() - glyphs, static_cast<long long>(Distinct(all))) << lines << " lines";
    }
}

// Every character of one glyph is the same sweep at its own place on the
// line: a text sweeps each distinct glyph once, however long it is, and its
// mesh is the sum of its characters' meshes.
TEST_F(TextLayoutCostTest, ALongTextSweepsEachDistinctGlyphOnce)
{
    struct Case {
        size_t length;
        std::string alphabet;
    };
    const Case cases[] = {
        {1, "g"}, {20000, "abcdefghij"}, {3000, "oOB8@ "}, {700, "Hello, world! 0123456789"},
    };
    for (const Case &c : cases) {
        const std::string text = LongText(c.length, c.alphabet);
        std::map<char, std::pair<int, int>> single; // faces and vertices of one character alone
        for (char ch : std::set<char>(text.begin(), text.end())) {
            SgRef<SgText> one = new SgText;
            one->m_text.Set(std::string(1, ch));
            SgFaceSet *mesh = BuildMesh(one.get());
            single[ch] = mesh ? std::make_pair(mesh->GetFaceCount(), mesh->GetVertexCount()) : std::make_pair(0, 0);
        }
        long long faces = 0;
        long long vertices = 0;
        for (char ch : text) {
            faces += single[ch].first;
            vertices += single[ch].second;
        }
        SgRef<SgText> node = new SgText;
        node->m_text.Set(text);
        const long long sweeps = SgBText::GlyphSweeps();
        SgFaceSet *mesh = BuildMesh(node.get());
        ASSERT_NE(mesh, nullptr) << c.alphabet;
        EXPECT_LE(SgBText::GlyphSweeps() - sweeps, static_cast<long long>(Distinct(text))) << c.alphabet;
        EXPECT_EQ(mesh->GetFaceCount(), faces) << c.alphabet;
        EXPECT_EQ(mesh->GetVertexCount(), vertices) << c.alphabet;
        EXPECT_EQ(mesh->Validate(false), 0) << c.alphabet;
    }
}

// A shared sweep is put where the pen stands: each character's vertices are
// those of the character alone, moved on by the advance of the text before it.
TEST_F(TextLayoutCostTest, EachCharacterOfALongTextStandsWhereThePenIs)
{
    const std::string text = "gaga ?!gB";
    SgRef<SgText> node = new SgText;
    node->m_text.Set(text);
    SgFaceSet *mesh = BuildMesh(node.get());
    ASSERT_NE(mesh, nullptr);
    int at = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        SgRef<SgText> one = new SgText;
        one->m_text.Set(text.substr(k, 1));
        SgFaceSet *alone = BuildMesh(one.get());
        ASSERT_NE(alone, nullptr);
        const double advance = SgBText::MeasureAdvance(text.substr(0, k), "", 1000, 0, 0);
        const int count = alone->GetVertexCount();
        ASSERT_LE(at + count, mesh->GetVertexCount()) << k;
        for (int v = 0; v < count; ++v) {
            const Vec3 expected = alone->m_vertices.GetValue(v, false) + Vec3(advance, 0.0, 0.0);
            const Vec3 got = mesh->m_vertices.GetValue(at + v, false);
            EXPECT_NEAR(got.x, expected.x, 1e-9) << k << ' ' << v;
            EXPECT_NEAR(got.y, expected.y, 1e-9) << k << ' ' << v;
            EXPECT_NEAR(got.z, expected.z, 1e-9) << k << ' ' << v;
        }
        at += count;
    }
    EXPECT_EQ(at, mesh->GetVertexCount());
}

namespace {

// What a text's glyphs are swept from, as the state and the node give it.
struct FontCase {
    const char *name;
    std::string face;
    int size;
    int style;
    int charset;
    int sides;
    float crease;
};

SgFaceSet *BuildIn(SgText *node, const FontCase &c)
{
    node->m_sides.Set(c.sides);
    return BuildMesh(node, [&](SgAction *action) {
        SgState *state = action->GetState();
        FontNameElement::Set(state, node, c.face);
        FontSizeElement::Set(state, node, c.size);
        FontStyleElement::Set(state, node, c.style);
        FontCharsetElement::Set(state, node, c.charset);
        CreaseAngleElement::Set(state, node, c.crease);
    });
}

std::vector<Vec3> Points(SgFaceSet *mesh)
{
    return mesh ? mesh->m_vertices.GetValues() : std::vector<Vec3>();
}

} // namespace

// Text nodes swept the same way share their glyphs: however many nodes show
// a character, its glyph is swept once, and each node's mesh is its own
// characters placed as before.
TEST_F(TextLayoutCostTest, TextNodesOfOneFontSweepEachDistinctGlyphOnce)
{
    // A size no other test uses, so that no glyph of it was swept before.
    const FontCase font{"shared", "", 1371, 0, 0, 3, 0.5f};
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABC0123456789 ";
    std::vector<SgRef<SgText>> nodes;
    std::set<char> used;
    const long long sweeps = SgBText::GlyphSweeps();
    for (size_t n = 0; n < 300; ++n) {
        // Texts of distinct lengths over overlapping parts of the alphabet.
        const std::string text = LongText(3 + n % 17, alphabet.substr(n % 20, 12 + n % 9));
        used.insert(text.begin(), text.end());
        SgRef<SgText> node = new SgText;
        node->m_text.Set(text);
        SgFaceSet *mesh = BuildIn(node.get(), font);
        ASSERT_NE(mesh, nullptr) << n;
        EXPECT_EQ(SgBText::GlyphSweeps() - sweeps, static_cast<long long>(used.size())) << n << ": " << text;
        nodes.push_back(node);
    }
    // The last text built anew alone, its glyphs shared, is the same mesh.
    SgRef<SgText> again = new SgText;
    again->m_text.Set(nodes.back()->m_text.Get());
    const long long before = SgBText::GlyphSweeps();
    const std::vector<Vec3> shared = Points(BuildIn(again.get(), font));
    EXPECT_EQ(SgBText::GlyphSweeps(), before);
    EXPECT_EQ(shared, Points(BuildIn(nodes.back().get(), font)));
}

// Texts swept another way (a size, face, style, character set, sides or
// crease of their own) do not take the glyphs of another font: each sweeps
// its own, and shows what it shows when it is the first text of its font.
TEST_F(TextLayoutCostTest, TextNodesOfOtherFontsDoNotShareGlyphs)
{
    const FontCase base{"base", "", 1373, 0, 0, 3, 0.5f};
    const FontCase cases[] = {
        {"size", "", 1374, 0, 0, 3, 0.5f},        {"tiny size", "", 1, 0, 0, 3, 0.5f},
        {"bold", "", 1373, 1, 0, 3, 0.5f},        {"italic", "", 1373, 2, 0, 3, 0.5f},
        {"bold italic", "", 1373, 3, 0, 3, 0.5f}, {"face", "SANS", 1373, 0, 0, 3, 0.5f},
        {"charset", "", 1373, 0, 204, 3, 0.5f},   {"sides", "", 1373, 0, 0, 7, 0.5f},
        {"one side", "", 1373, 0, 0, 1, 0.5f},    {"crease", "", 1373, 0, 0, 3, 1.2f},
    };
    const std::string text = "gO8";
    for (const FontCase &c : cases) {
        // The case's own glyphs, first of its font: swept fresh.
        SgRef<SgText> first = new SgText;
        first->m_text.Set(text);
        const long long fresh = SgBText::GlyphSweeps();
        const std::vector<Vec3> alone = Points(BuildIn(first.get(), c));
        EXPECT_EQ(SgBText::GlyphSweeps() - fresh, 3) << c.name;
        // The base font's glyphs of the same characters, then the case
        // again: the case shares its own, never the base's.
        SgRef<SgText> other = new SgText;
        other->m_text.Set(text);
        const std::vector<Vec3> inBase = Points(BuildIn(other.get(), base));
        SgRef<SgText> second = new SgText;
        second->m_text.Set(text);
        const long long shared = SgBText::GlyphSweeps();
        EXPECT_EQ(Points(BuildIn(second.get(), c)), alone) << c.name;
        EXPECT_EQ(SgBText::GlyphSweeps() - shared, 0) << c.name << ": its own glyphs are shared";
        EXPECT_EQ(Points(BuildIn(other.get(), base)), inBase) << c.name;
    }
}

// A byte past ASCII read through a character set names another glyph than
// the Unicode character of the same number: in one font they are two.
TEST_F(TextLayoutCostTest, AByteAndTheCharacterOfItsNumberAreTwoGlyphs)
{
    const FontCase cyrillic{"cyrillic", "", 1375, 0, 204, 3, 0.5f};
    const FontCase latin{"latin", "", 1375, 0, 0, 3, 0.5f};
    SgRef<SgText> byte = new SgText;
    byte->m_text.Set("\xE9"); // a Cyrillic letter in this character set
    const std::vector<Vec3> letter = Points(BuildIn(byte.get(), cyrillic));
    SgRef<SgText> wide = new SgText;
    wide->m_text.Set("\xC3\xA9"); // U+00E9 in UTF-8
    const long long sweeps = SgBText::GlyphSweeps();
    const std::vector<Vec3> accented = Points(BuildIn(wide.get(), cyrillic));
    EXPECT_EQ(SgBText::GlyphSweeps() - sweeps, 1);
    SgRef<SgText> plain = new SgText;
    plain->m_text.Set("\xC3\xA9");
    EXPECT_EQ(accented, Points(BuildIn(plain.get(), latin)));
    EXPECT_NE(accented, letter);
}

// Text nodes read one after another that need their width (centred or
// right-justified lines, a width asked for) measure with one font each
// font, not one font opened per node (20,000 strings opened the font file
// 20,000 times): empty strings, one glyph, bytes past ASCII, several fonts.
TEST_F(TextLayoutCostTest, TextNodesReadOneAfterAnotherMeasureWithOneFontEach)
{
    const char *fonts[] = {"", "FontStyle { size 3 }", "FontStyle { style BOLD family SANS }"};
    const char *layouts[] = {"justification CENTER", "justification RIGHT spacing 2", "width 4"};
    const char *strings[] = {"", "g", "item 7 of many", "\xE9t\xE9", "Gr\xC3\xBC\xC3\x9F" "e"};
    for (int nodes : {30, 600}) {
        std::string scene = "#VRML V1.0 ascii\nSeparator {\n";
        for (int i = 0; i < nodes; ++i)
            scene += std::string(" Separator { ") + fonts[i % 3] + " AsciiText { string [\"" + strings[i % 5] +
                     "\", \"x\"] " + layouts[(i / 3) % 3] + " } }\n";
        std::istringstream in(scene + "}\n");
        Vrml1InStream stream(in, "many_nodes.wrl");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        const long long opened = SgSysFont::FontsOpened();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        EXPECT_LE(SgSysFont::FontsOpened() - opened, 3) << nodes << " nodes";
    }
}
