// What laying out text costs, counted rather than timed: fonts opened and
// glyphs asked of them. A long string asks the font for each of its
// characters once, however often they repeat; a text node of many strings
// opens one font for all of them. Both stay flat as the text grows, so the
// work grows with the text's length and no faster.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "engine/reader/SgOpenAction.h"
#include "engine/reader/Vrml1InStream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSysFont.h"
#include "engine/nodes/geometry/SgText.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

class TextLayoutCostTest : public ::testing::Test {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

// A text of `length` characters drawn from `alphabet` in a fixed shuffle.
std::string LongText(size_t length, const std::string &alphabet)
{
    std::string text(length, ' ');
    unsigned state = 12345u;
    for (char &c : text) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) % alphabet.size()];
    }
    return text;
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
