/*
 * Turns font requests into glyph outlines, using FreeType and fontconfig loaded at run time
 * through dlopen. Fonts() loads both libraries and resolves every function once. OpenGlyphSource
 * asks fontconfig (through Match) for a file, falls back to the serif alias when the named family
 * is absent, and then opens and sizes a FreeType face. FreeTypeGlyphSource owns that library and
 * face, maps 8-bit charset bytes to Unicode with CharsetToUnicode, and hands each glyph's outline
 * to OutlineReader. OutlineReader turns the outline into contours of line and quadratic-spline
 * runs in whole units.
 */
#include "platform/fonts/GlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/SgLoadedSymbols.h"

namespace {

// The font libraries are loaded by the first font asked for, not at start:
// a process that sets no text (a conversion, most pictures) maps neither
// them nor the image and compression libraries under them.
struct FontLibraries {
    // Each pointer's type comes from the library's own declaration, so every call through it is
    // checked against the header's signature.
    decltype(&FT_Init_FreeType) initFreeType = nullptr;
    decltype(&FT_Done_FreeType) doneFreeType = nullptr;
    decltype(&FT_New_Face) newFace = nullptr;
    decltype(&FT_Done_Face) doneFace = nullptr;
    decltype(&FT_Set_Pixel_Sizes) setPixelSizes = nullptr;
    decltype(&FT_Get_Char_Index) getCharIndex = nullptr;
    decltype(&FT_Load_Glyph) loadGlyph = nullptr;
    decltype(&FcInit) init = nullptr;
    decltype(&FcPatternCreate) patternCreate = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
    decltype(&FcPatternAddString) patternAddString = nullptr;
    decltype(&FcPatternAddInteger) patternAddInteger = nullptr;
    decltype(&FcPatternAddBool) patternAddBool = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontMatch) fontMatch = nullptr;
    // Why they cannot be used; empty when they can.
    std::string error;
};

FontLibraries LoadFontLibraries()
{
    FontLibraries api;
    // RTLD_LOCAL keeps the libraries' symbols out of the global namespace, so their functions are
    // reached only through these pointers.
    void *freetype = dlopen(FENNIX_FREETYPE_SONAME, RTLD_NOW | RTLD_LOCAL);
    void *fontconfig = dlopen(FENNIX_FONTCONFIG_SONAME, RTLD_NOW | RTLD_LOCAL);
    // dlerror reports the most recent failure, so when both libraries fail, the reason given is
    // fontconfig's.
    if (freetype == nullptr || fontconfig == nullptr) {
        const char *reason = dlerror();
        api.error = std::string("the font libraries could not be loaded: ") + (reason ? reason : "not found");
        return api;
    }
    // The && chain stops at the first missing symbol and leaves the rest null; the error string
    // then marks the whole set as unusable.
    const bool complete =
        SgFindSymbol(freetype, "FT_Init_FreeType", api.initFreeType) && SgFindSymbol(freetype, "FT_Done_FreeType", api.doneFreeType) &&
        SgFindSymbol(freetype, "FT_New_Face", api.newFace) && SgFindSymbol(freetype, "FT_Done_Face", api.doneFace) &&
        SgFindSymbol(freetype, "FT_Set_Pixel_Sizes", api.setPixelSizes) &&
        SgFindSymbol(freetype, "FT_Get_Char_Index", api.getCharIndex) && SgFindSymbol(freetype, "FT_Load_Glyph", api.loadGlyph) &&
        SgFindSymbol(fontconfig, "FcInit", api.init) && SgFindSymbol(fontconfig, "FcPatternCreate", api.patternCreate) &&
        SgFindSymbol(fontconfig, "FcPatternDestroy", api.patternDestroy) &&
        SgFindSymbol(fontconfig, "FcPatternAddString", api.patternAddString) &&
        SgFindSymbol(fontconfig, "FcPatternAddInteger", api.patternAddInteger) &&
        SgFindSymbol(fontconfig, "FcPatternAddBool", api.patternAddBool) &&
        SgFindSymbol(fontconfig, "FcPatternGetString", api.patternGetString) &&
        SgFindSymbol(fontconfig, "FcPatternGetInteger", api.patternGetInteger) &&
        SgFindSymbol(fontconfig, "FcConfigSubstitute", api.configSubstitute) &&
        SgFindSymbol(fontconfig, "FcDefaultSubstitute", api.defaultSubstitute) &&
        SgFindSymbol(fontconfig, "FcFontMatch", api.fontMatch);
    if (!complete)
        api.error = "the font libraries lack functions of their interface";
    return api;
}

// Loaded once, by the first caller.
const FontLibraries &Fonts()
{
    // A function-local static is initialised once even when first calls are concurrent. So the
    // libraries are opened a single time, and a failure is remembered for every later call.
    static const FontLibraries api = LoadFontLibraries();
    return api;
}

// Windows-1252 positions 0x80..0x9F.
const unsigned short kWestern80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

std::string Lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Contours of a FreeType outline in whole units (26.6 values floored).
struct OutlineReader {
    GlyphOutline *out = nullptr;

    // FreeType positions are 26.6 fixed point, and shifting right by 6 floors them to whole units,
    // so -1/64 becomes -1 rather than 0.
    static GlyphPoint Whole(const FT_Vector &v) { return {long(v.x) >> 6, long(v.y) >> 6}; }

    void Read(const FT_Outline &o)
    {
        // contours[c] is the index of each contour's last point, so each contour starts one past
        // the previous contour's end.
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            const int last = o.contours[c];
            ReadContour(o, first, last);
            first = last + 1;
        }
    }

    void ReadContour(const FT_Outline &o, int first, int last)
    {
        const int n = last - first + 1;
        // A contour of fewer than two points is skipped and adds nothing to out.
        if (n < 2)
            return;
        // Indices wrap modulo n, negative ones too, so the walk can start anywhere in the contour
        // and read past its end.
        auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[first + ((i % n) + n) % n]); };
        auto pt = [&](int i) { return o.points[first + ((i % n) + n) % n]; };
        // Start on an on-curve point; a contour of off-curve points only
        // starts on the implied midpoint of its first two.
        int s = -1;
        for (int i = 0; i < n; ++i)
            if (tag(i) == FT_CURVE_TAG_ON) {
                s = i;
                break;
            }
        GlyphContour contour;
        FT_Vector startV;
        int i0;
        if (s >= 0) {
            startV = pt(s);
            i0 = s + 1;
        } else {
            startV.x = (pt(0).x + pt(1).x) / 2;
            startV.y = (pt(0).y + pt(1).y) / 2;
            i0 = 1;
        }
        contour.start = Whole(startV);
        FT_Vector current = startV;
        int i = i0;
        // end is where the walk closes. Starting on point s, the walk covers the n-1 points after
        // s and then closes at index end with the start point. Starting on the implied midpoint,
        // it covers indices 1..n, where n wraps to point 0.
        const int end = i0 + n - (s >= 0 ? 1 : 0);
        std::vector<FT_Vector> conic;
        // Consecutive straight segments share one kLine run.
        auto addLine = [&](const GlyphPoint &p) {
            if (contour.runs.empty() || contour.runs.back().type != GlyphRun::kLine)
                contour.runs.push_back({GlyphRun::kLine, {}});
            contour.runs.back().points.push_back(p);
        };
        while (i <= end) {
            // At index end the start point is used as an on-curve point; this closes the contour
            // and flushes any pending conic controls into a final spline.
            const bool closing = i == end;
            const FT_Vector p = closing ? startV : pt(i);
            const int t = closing ? FT_CURVE_TAG_ON : tag(i);
            if (t == FT_CURVE_TAG_CUBIC) {
                // Two controls then an end point: flattened to lines.
                const FT_Vector c1 = p;
                const FT_Vector c2 = pt(i + 1);
                // When the end point's index would reach end, the start point ends the cubic
                // instead.
                const FT_Vector e = (i + 2 >= end) ? startV : pt(i + 2);
                // The cubic Bezier is sampled at eight evenly spaced parameters, and each sample
                // is rounded to a 26.6 value before being floored to whole units.
                for (int k = 1; k <= 8; ++k) {
                    const double u = k / 8.0, v = 1.0 - u;
                    FT_Vector q;
                    q.x = FT_Pos(std::lround(v * v * v * current.x + 3 * u * v * v * c1.x + 3 * u * u * v * c2.x +
                                             u * u * u * e.x));
                    q.y = FT_Pos(std::lround(v * v * v * current.y + 3 * u * v * v * c1.y + 3 * u * u * v * c2.y +
                                             u * u * u * e.y));
                    addLine(Whole(q));
                }
                current = e;
                i += 3;
                continue;
            }
            // Conic controls are collected until the next on-curve point, and the spline run keeps
            // all of them in order.
            if (t == FT_CURVE_TAG_CONIC) {
                conic.push_back(p);
                ++i;
                continue;
            }
            if (!conic.empty()) {
                GlyphRun run{GlyphRun::kQSpline, {}};
                for (const FT_Vector &c : conic)
                    run.points.push_back(Whole(c));
                run.points.push_back(Whole(p));
                contour.runs.push_back(run);
                conic.clear();
            } else if (!closing) {
                addLine(Whole(p));
            }
            current = p;
            ++i;
        }
        out->contours.push_back(std::move(contour));
    }
};

class FreeTypeGlyphSource : public GlyphSource {
public:
    FreeTypeGlyphSource(FT_Library lib, FT_Face face, int charset, std::string family)
        : m_lib(lib), m_face(face), m_charset(charset), m_family(std::move(family))
    {
    }
    ~FreeTypeGlyphSource() override
    {
        // The face is released before the library that made it.
        Fonts().doneFace(m_face);
        Fonts().doneFreeType(m_lib);
    }

    bool Outline(unsigned char byte, GlyphOutline &out) override
    {
        // Bytes go through the source's charset, so the same byte can give different characters
        // under different charsets.
        return CharacterOutline(CharsetToUnicode(byte, m_charset), out);
    }

    bool CharacterOutline(unsigned character, GlyphOutline &out) override
    {
        out = GlyphOutline();
        const FT_UInt index = Fonts().getCharIndex(m_face, character);
        // With hinting and bitmaps turned off, the slot holds the scalable outline rather than an
        // embedded bitmap, and hinting moves none of its points.
        if (Fonts().loadGlyph(m_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        FT_GlyphSlot g = m_face->glyph;
        // The advance is set before the format check, so a glyph that is no outline still reports
        // its advance while returning false.
        out.advanceX = long(g->advance.x) >> 6;
        out.advanceY = long(g->advance.y) >> 6;
        if (g->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        OutlineReader reader;
        reader.out = &out;
        reader.Read(g->outline);
        return true;
    }

    const std::string &FamilyName() const override { return m_family; }

private:
    FT_Library m_lib;
    FT_Face m_face;
    int m_charset;
    std::string m_family;
};

// Font file and family for a pattern; empty when fontconfig finds none.
bool Match(const FontRequest &request, const std::string &family, std::string &file, int &index,
           std::string &matchedFamily)
{
    // One mutex serialises every fontconfig call made through Match.
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    const FontLibraries &fonts = Fonts();
    // FcInit runs on each match; a false result means no configuration could be loaded, and
    // nothing matches.
    if (!fonts.init())
        return false;
    FcPattern *pattern = fonts.patternCreate();
    fonts.patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    // Weights of 600 or more ask for bold, and all others ask for regular.
    fonts.patternAddInteger(pattern, FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fonts.patternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fonts.patternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Four charset numbers each add a language, so fontconfig prefers faces covering it; any other
    // charset adds no language.
    const char *lang = request.charset == 177   ? "he"
                       : request.charset == 161 ? "el"
                       : request.charset == 204 ? "ru"
                       : request.charset == 238 ? "cs"
                                                : nullptr;
    if (lang)
        fonts.patternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>(lang));
    // The pattern gets the configuration's substitutions and the defaults before matching.
    fonts.configSubstitute(nullptr, pattern, FcMatchPattern);
    fonts.defaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = fonts.fontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8 *path = nullptr;
        FcChar8 *fam = nullptr;
        if (fonts.patternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            // The strings fontconfig returns live in the matched pattern, so they are copied into
            // std::string before that pattern is destroyed.
            file = reinterpret_cast<const char *>(path);
            index = 0;
            // A match without a face index leaves index at 0.
            fonts.patternGetInteger(match, FC_INDEX, 0, &index);
            if (fonts.patternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
                matchedFamily = reinterpret_cast<const char *>(fam);
            found = true;
        }
        fonts.patternDestroy(match);
    }
    fonts.patternDestroy(pattern);
    return found;
}

} // namespace

unsigned CharsetToUnicode(unsigned char byte, int charset)
{
    // Bytes below 0x80 map to the same code in every charset.
    if (byte < 0x80)
        return byte;
    switch (charset) {
    case 177: // Hebrew letters alef..tav sit at 0xE0..0xFA.
        if (byte >= 0xE0 && byte <= 0xFA)
            return 0x05D0 + (byte - 0xE0);
        break;
    case 161: // Greek capitals and small letters from 0xC1 on.
        if (byte >= 0xC1 && byte <= 0xFE)
            return 0x0391 + (byte - 0xC1);
        break;
    case 204: // Cyrillic А..я at 0xC0..0xFF.
        if (byte >= 0xC0)
            return 0x0410 + (byte - 0xC0);
        break;
    default:
        break;
    }
    // Bytes 0x80..0x9F that no charset case mapped come from kWestern80, whatever the charset;
    // bytes from 0xA0 on that no case mapped pass through unchanged.
    if (byte < 0xA0)
        return kWestern80[byte - 0x80];
    return byte;
}

std::unique_ptr<GlyphSource> OpenGlyphSource(const FontRequest &request, std::string &note)
{
    note.clear();
    const FontLibraries &fonts = Fonts();
    if (!fonts.error.empty()) {
        note = fonts.error;
        return nullptr;
    }
    // An empty face asks for the serif alias.
    const std::string wanted = request.face.empty() ? std::string("serif") : request.face;
    std::string file, family;
    int index = 0;
    if (!Match(request, wanted, file, index, family)) {
        note = "no font matches \"" + wanted + "\"";
        return nullptr;
    }
    // fontconfig always answers with something; a family other than the one
    // asked for (aliases aside) means the face is not installed.
    const bool alias = request.face.empty() || Lower(wanted) == "serif" || Lower(wanted) == "sans-serif" ||
                       Lower(wanted) == "monospace";
    // Families are compared case-insensitively. Asking for family A when fontconfig answers with B
    // puts the serif match in place of B and sets a note naming both.
    if (!alias && Lower(family) != Lower(wanted)) {
        std::string fallbackFile, fallbackFamily;
        int fallbackIndex = 0;
        if (Match(request, "serif", fallbackFile, fallbackIndex, fallbackFamily)) {
            file = fallbackFile;
            index = fallbackIndex;
            family = fallbackFamily;
        }
        // The note is built after the fallback, so it names the family actually used; if the serif
        // match fails, the first answer stays in use.
        note = "font \"" + wanted + "\" is not installed; \"" + family + "\" is used";
    }
    FT_Library lib = nullptr;
    // Each source starts its own FreeType library instance, and the source frees that instance
    // along with its face.
    if (fonts.initFreeType(&lib) != 0) {
        note = "the font library could not start";
        return nullptr;
    }
    FT_Face face = nullptr;
    if (fonts.newFace(lib, file.c_str(), index, &face) != 0) {
        fonts.doneFreeType(lib);
        note = "font file \"" + file + "\" could not be read";
        return nullptr;
    }
    // The height is clamped to 1..32768 before it becomes an FT_UInt, so a zero or negative
    // request still sizes the face.
    const int height = std::clamp(request.height, 1, 1 << 15);
    // A width of 0 lets FreeType take the width from the height.
    if (fonts.setPixelSizes(face, 0, FT_UInt(height)) != 0) {
        // Each failure frees what was opened before it, the face first.
        fonts.doneFace(face);
        fonts.doneFreeType(lib);
        note = "font \"" + family + "\" cannot be scaled to " + std::to_string(height);
        return nullptr;
    }
    return std::make_unique<FreeTypeGlyphSource>(lib, face, request.charset, family);
}
