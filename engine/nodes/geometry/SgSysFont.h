#pragma once
// One character of an installed font as planar outer boundaries with their
// holes, ready for extrusion. The font keeps a pen that moves on by each
// glyph's advance, so successive characters lay out a line of text.
#include <memory>
#include <string>
#include <unordered_map>

#include "utilities/math/CPolygon.h"
#include "platform/fonts/GlyphSource.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgSysFont {
public:
    // Most outer boundaries one character hands out; CharOutline stops there.
    static constexpr int kMaxBoundaries = 100;
    // Glyph units to scene units.
    static constexpr double kUnit = 0.001;

    SgSysFont(const char *face, int height, int weight, bool italic, int charset);
    ~SgSysFont();

    // Fills out[0 ..] with one polygon per outer boundary (at most
    // `capacity`, holes attached) and returns their number; 0 when the font
    // or the glyph cannot be had. The pen advances even for blank glyphs.
    int CharOutline(char c, int curveSteps, HoledPolygon *out, int capacity = kMaxBoundaries);
    // The same for a Unicode character, whatever the font's character set.
    int CharacterOutline(unsigned character, int curveSteps, HoledPolygon *out, int capacity = kMaxBoundaries);

    // Moves the pen on by the character's advance, as CharacterOutline
    // does, without making its outline; false when the font cannot be had.
    bool Advance(unsigned character);
    // The same for one byte of text through the font's character set.
    bool AdvanceChar(char c);

    // The glyphs the font keeps after their first use, so that a text that
    // repeats its characters asks the font for each once.
    static constexpr size_t kMaxKeptGlyphs = 4096;
    // How many fonts were opened and glyphs asked of them, over the whole
    // process (kept glyphs not counted): what laying out text costs.
    static long long FontsOpened();
    static long long GlyphsAsked();

    Vec3 GetPen() const { return m_pen; }
    void SetPen(const Vec3 &pen) { m_pen = pen; }
    // The family in use once a glyph was asked for; empty before.
    std::string FamilyName() const;

private:
    // Opens the font on first use; a missing face falls back to the default
    // with a diagnostic, and a font that cannot be had at all is reported
    // once.
    bool Prepare();
    // The character's glyph, from the kept ones or the font; null when the
    // font has no outline for it (the advance is then in `missing`).
    const GlyphOutline *Glyph(unsigned character, GlyphOutline &missing);

    Vec3 m_pen;
    FontRequest m_request;
    bool m_bNeedsCreating = true;
    std::unique_ptr<GlyphSource> m_source;
    std::unordered_map<unsigned, GlyphOutline> m_glyphs;
    std::unordered_map<unsigned, GlyphOutline> m_missing;
};
