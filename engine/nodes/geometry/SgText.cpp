#include "engine/nodes/geometry/SgText.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/ExtrudeBuilder.h"
#include "engine/nodes/geometry/GeometryLog.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSysFont.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {
std::atomic<long long> s_glyphSweeps{0};
std::atomic<long long> s_meshedCharacters{0};
constexpr int kBold = 1;
constexpr int kItalic = 2;
constexpr int kHebrew = 177;

bool IsPunctuation(unsigned char c) { return c == '.' || c == '?' || c == ',' || c == '!' || c == ' '; }

// The Unicode characters of a text that is well-formed UTF-8 and holds at
// least one character past ASCII; false otherwise, and the text is then read
// byte by byte through the font's character set, as files written in a code
// page are.
bool DecodeUtf8(const std::string &text, std::vector<unsigned> &characters)
{
    characters.clear();
    bool wide = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = 1;
        unsigned character = lead;
        unsigned least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, character = lead & 0x07u, least = 0x10000;
        } else if (lead >= 0xE0) {
            length = 3, character = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, character = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0x80) {
            return false;
        }
        if (lead >= 0xF5 || i + static_cast<size_t>(length) > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            character = (character << 6) | (next & 0x3Fu);
        }
        if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            return false;
        wide = wide || length > 1;
        characters.push_back(character);
        i += static_cast<size_t>(length);
    }
    return wide;
}
// Appends `piece` to `mesh`, every vertex moved by `offset`: the faces, their
// loops and surface ids as they are, the indexes and duplicate entries
// shifted past the vertices the mesh held. Texture coordinates go along,
// except that caps whose coordinates are their place in the plane (every
// planar coordinate of the piece equal to its vertex's x and y: the caps of
// an open profile) take those of their new place, measured in `unit`s.
void AppendMoved(SgFaceSet &mesh, SgFaceSet &piece, const Vec3 &offset, double unit = 1.0)
{
    const int base = mesh.GetVertexCount();
    while (mesh.m_vertexDuplication.GetCount() < base)
        mesh.m_vertexDuplication.AddVal1(mesh.m_vertexDuplication.GetCount());
    const std::vector<Vec3> &points = piece.m_vertices.GetValues();
    const std::vector<int> &duplicates = piece.m_vertexDuplication.GetValues();
    const std::vector<Vec2f> &coords = piece.m_texCoord.GetValues();
    const std::vector<int> &planar = piece.GetPlanarCoordinates();
    auto inPlane = [](const Vec3 &p) { return Vec2f(float(p.x), float(p.y)); };
    auto inUnits = [unit](const Vec3 &p) { return Vec2f(float(p.x / unit), float(p.y / unit)); };
    bool placed = !planar.empty();
    for (int v : planar)
        placed = placed && v >= 0 && static_cast<size_t>(v) < coords.size() && static_cast<size_t>(v) < points.size() &&
                 coords[size_t(v)] == inPlane(points[size_t(v)]);
    if (!coords.empty())
        while (mesh.m_texCoord.GetCount() < base)
            mesh.m_texCoord.AddVal1(Vec2f());
    std::vector<char> isPlanar(placed ? points.size() : 0, 0);
    for (int v : planar)
        if (placed)
            isPlanar[size_t(v)] = 1;
    for (size_t v = 0; v < points.size(); ++v) {
        const Vec3 moved = points[v] + offset;
        mesh.m_vertices.AddVal1(moved);
        const int of = v < duplicates.size() && duplicates[v] >= 0 ? duplicates[v] : static_cast<int>(v);
        mesh.m_vertexDuplication.AddVal1(of + base);
        if (!coords.empty())
            mesh.m_texCoord.AddVal1(placed && isPlanar[v] ? inUnits(moved) : v < coords.size() ? coords[v] : Vec2f());
    }
    for (int v : planar)
        mesh.MarkPlanarCoordinate(v + base);
    for (int index : piece.m_indexes.GetValues())
        mesh.m_indexes.AddVal1(index + base);
    for (unsigned short size : piece.m_sizes.GetValues())
        mesh.m_sizes.AddVal1(size);
    for (unsigned short loops : piece.m_loopCount.GetValues())
        mesh.m_loopCount.AddVal1(loops);
    for (unsigned short surface : piece.m_surfID.GetValues())
        mesh.m_surfID.AddVal1(surface);
}
} // namespace

// The glyph meshes of one way of sweeping glyphs (font, size, style,
// character set, sides, profile and sweep), shared by every text laid out
// that way: a glyph is swept once for all of them. The meshes are copies
// and the font is the family's own, so nothing here points into a node or
// into font data held elsewhere.
struct SgBText::GlyphFamily {
    std::mutex lock;
    std::unique_ptr<SgSysFont> font;
    // By character: the code point of UTF-8 text, or kByte plus the byte of
    // text read through the character set, since a byte past ASCII names
    // another glyph than the code point of the same number.
    std::unordered_map<unsigned, SgRef<SgFaceSet>> glyphs;
    static constexpr unsigned kByte = 0x1000000u;
};

namespace {
// Every family a live text lays out from, found by what its glyphs follow
// from; a family lives while a text's layout holds it, or while it is among
// the few last used (so that texts built one after another, holding no
// layout, still share), and then goes with its glyphs and font.
std::mutex s_familiesLock;
std::unordered_map<std::string, std::weak_ptr<SgBText::GlyphFamily>> s_families;
std::deque<std::shared_ptr<SgBText::GlyphFamily>> s_recentFamilies;
constexpr size_t kRecentFamilies = 8;

std::shared_ptr<SgBText::GlyphFamily> FamilyFor(const std::string &key)
{
    std::lock_guard<std::mutex> hold(s_familiesLock);
    std::shared_ptr<SgBText::GlyphFamily> family = s_families[key].lock();
    if (!family) {
        // Families no text holds any more are let go as new ones come.
        for (auto it = s_families.begin(); it != s_families.end();)
            it = it->second.expired() && it->first != key ? s_families.erase(it) : std::next(it);
        family = std::make_shared<SgBText::GlyphFamily>();
        s_families[key] = family;
    }
    if (s_recentFamilies.empty() || s_recentFamilies.back() != family) {
        auto was = std::find(s_recentFamilies.begin(), s_recentFamilies.end(), family);
        if (was != s_recentFamilies.end())
            s_recentFamilies.erase(was);
        s_recentFamilies.push_back(family);
        if (s_recentFamilies.size() > kRecentFamilies)
            s_recentFamilies.pop_front();
    }
    return family;
}
} // namespace

SgBText::SgBText()
{
    AddField(m_text, "text", std::string());
    AddField(m_sides, "sides", 3);
}

bool SgBText::CheckNumberFormat(const std::string &format, std::string &message)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0')
            ++i;
        int digits = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i, ++digits;
        if (digits > 2) {
            message = "the width in \"" + format + "\" is too large";
            return false;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i, ++digits;
            if (digits > 2) {
                message = "the precision in \"" + format + "\" is too large";
                return false;
            }
        }
        if (i >= format.size() || !std::strchr("difgeFGE", format[i]) || format[i] == '\0') {
            message = "\"" + format + "\" holds a conversion other than %d, %i, %f, %g or %e";
            return false;
        }
        ++conversions;
    }
    if (conversions != 1) {
        message = "\"" + format + "\" must hold exactly one numeric conversion";
        return false;
    }
    return true;
}

std::string SgBText::FormatNumber(const std::string &text, const std::string &format, double factor)
{
    if (format.empty() || int(text.size()) >= 20)
        return text;
    const double value = std::strtod(text.c_str(), nullptr);
    if (value == 0.0)
        return text;
    std::string message;
    if (!CheckNumberFormat(format, message)) {
        GeometryLog(ReportMngr::LEVEL_WARN, "Number format refused: %s; the text is shown as written",
                    message.c_str());
        return text;
    }
    // The one conversion is known to be integral or floating.
    const double scaled = value * factor;
    char buffer[kNumberBuffer];
    bool integral = false;
    for (size_t i = 0; i < format.size(); ++i)
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
        } else if (format[i] == '%') {
            const size_t c = format.find_first_of("difgeFGE", i + 1);
            integral = c != std::string::npos && (format[c] == 'd' || format[c] == 'i');
            break;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (integral) {
        const double clamped = std::clamp(scaled, -2147483648.0, 2147483647.0);
        std::snprintf(buffer, sizeof buffer, format.c_str(), int(clamped));
    } else {
        std::snprintf(buffer, sizeof buffer, format.c_str(), scaled);
    }
#pragma GCC diagnostic pop
    return buffer;
}

std::string SgBText::ReorderRightToLeft(const std::string &text, int charset)
{
    std::string out = text;
    if (charset != kHebrew || out.empty() || static_cast<unsigned char>(out[0]) < 128)
        return out;
    std::reverse(out.begin(), out.end());
    const size_t n = out.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 128 || IsPunctuation(c)) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < n && static_cast<unsigned char>(out[last + 1]) < 128)
            ++last;
        size_t end = last;
        if (end > i && IsPunctuation(static_cast<unsigned char>(out[end])))
            --end;
        std::reverse(out.begin() + long(i), out.begin() + long(end) + 1);
        i = last + 2;
    }
    return out;
}

double SgBText::MeasureAdvance(const std::string &text, const std::string &face, int size, int style, int charset)
{
    if (text.empty())
        return 0.0;
    // Texts measured one after another (a file of thousands of justified
    // strings) mostly ask for the same few fonts: the last ones used are
    // kept open, each with the advances it has read.
    struct Kept {
        std::string face;
        int size, style, charset;
        std::unique_ptr<SgSysFont> font;
    };
    static std::mutex lock;
    static std::deque<Kept> kept;
    constexpr size_t kKeptFonts = 8;
    std::lock_guard<std::mutex> hold(lock);
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept &k) {
        return k.size == size && k.style == style && k.charset == charset && k.face == face;
    });
    if (found == kept.end()) {
        const bool defaultFace = face.empty() || face == FontNameElement::s_DefaultValue;
        kept.push_back({face, size, style, charset,
                        std::make_unique<SgSysFont>(defaultFace ? "" : face.c_str(), size, (style & kBold) ? 700 : 400,
                                                    (style & kItalic) != 0, charset)});
        if (kept.size() > kKeptFonts)
            kept.pop_front();
        found = kept.end() - 1;
    }
    return MeasureAdvance(*found->font, text, charset);
}

SgSysFont SgBText::MeasuringFont(const std::string &face, int size, int style, int charset)
{
    const bool defaultFace = face.empty() || face == FontNameElement::s_DefaultValue;
    return SgSysFont(defaultFace ? "" : face.c_str(), size, (style & kBold) ? 700 : 400, (style & kItalic) != 0,
                     charset);
}

double SgBText::MeasureAdvance(SgSysFont &font, const std::string &text, int charset)
{
    if (text.empty())
        return 0.0;
    font.SetPen(Vec3());
    const std::string ordered = ReorderRightToLeft(text, charset);
    std::vector<unsigned> characters;
    const bool utf8 = charset != kHebrew && DecodeUtf8(ordered, characters);
    const size_t count = utf8 ? characters.size() : ordered.size();
    // The pen's way is what is measured, the same way drawing moves it;
    // no outline is made.
    for (size_t k = 0; k < count; ++k) {
        if (utf8)
            font.Advance(characters[k]);
        else
            font.AdvanceChar(ordered[k]);
    }
    return font.GetPen().x;
}

// What a text's glyphs and pens follow from, read once per use: the shown
// text, the font and the sweep. `key` says all of it, so that glyphs laid
// out for one key stand for any use with the same key.
struct SgBText::Layout {
    // `glyphKey` says how glyphs are swept; `key` adds the text.
    std::string glyphKey;
    std::string key;
    bool usable = false;
    SgGenPolyLine *profile = nullptr;
    std::string ordered;
    std::vector<unsigned> characters;
    bool utf8 = false;
    std::string face;
    int size = FontSizeElement::s_DefaultValue;
    int style = FontStyleElement::s_DefaultValue;
    int charset = FontCharsetElement::s_DefaultValue;
    double crease = 0.0;
    int sides = 3;
    ExtrudeParams params;
    // One mesh per distinct glyph, swept at the origin; per character the
    // glyph it shows and where the pen stands.
    std::vector<SgRef<SgFaceSet>> glyphs;
    std::vector<int> glyphOf;
    std::vector<Vec3> pens;
    // Held so that texts laid out the same way keep sharing their glyphs.
    std::shared_ptr<GlyphFamily> family;
};

SgBText::~SgBText() = default;

SgBText::Layout SgBText::ReadLayout(SgAction *action)
{
    Layout layout;
    SgGenPolyLine *profile = GetProfile();
    const std::string text = m_text.Get(true);
    if (text.empty() || !profile)
        return layout;
    SgState *state = action ? action->GetState() : nullptr;
    const std::string name = state ? FontNameElement::Get(state) : FontNameElement::s_DefaultValue;
    const int *size = state ? FontSizeElement::Get(state) : nullptr;
    const int *style = state ? FontStyleElement::Get(state) : nullptr;
    const int *charset = state ? FontCharsetElement::Get(state) : nullptr;
    const std::string format = state ? NumberFormatElement::Get(state) : NumberFormatElement::s_DefaultValue;
    const double *factor = state ? NumberFactorElement::Get(state) : nullptr;
    layout.profile = profile;
    layout.crease = CreaseAngle(action);
    layout.sides = m_sides.Get(true);
    layout.style = style ? *style : FontStyleElement::s_DefaultValue;
    layout.charset = charset ? *charset : FontCharsetElement::s_DefaultValue;
    layout.size = size ? *size : FontSizeElement::s_DefaultValue;
    // The default face stands for the serif alias.
    layout.face = name == FontNameElement::s_DefaultValue ? std::string() : name;
    const std::string shown = FormatNumber(text, format, factor ? *factor : NumberFactorElement::s_DefaultValue);
    layout.ordered = ReorderRightToLeft(shown, layout.charset);

    // Glyph outlines run counter-clockwise, so an open profile that climbs in
    // its y (towards the viewer), or a closed one that runs counter-clockwise,
    // sweeps walls facing out; the other ways round would turn the solid
    // inside out.
    bool flip = GetParams().flip;
    profile->sample(-1);
    const int count = profile->NumLoops() > 0 ? profile->LoopSize(0) : 0;
    const Vec3 *points = count > 0 ? profile->GetLoop(0) : nullptr;
    const bool closed = profile->IsClosed() || (count > 2 && points[0] == points[count - 1]);
    if (points && count >= 2 && !closed && points[count - 1].y < points[0].y)
        flip = !flip;
    if (points && count >= 3 && closed) {
        double area = 0.0;
        for (int i = 0; i < count; ++i) {
            const Vec3 &a = points[i];
            const Vec3 &b = points[(i + 1) % count];
            area += a.x * b.y - b.x * a.y;
        }
        if (area < 0.0)
            flip = !flip;
    }
    // Right-to-left reordering works on the bytes of its code page; any
    // other text that is UTF-8 is drawn character by character.
    layout.utf8 = layout.charset != kHebrew && DecodeUtf8(layout.ordered, layout.characters);
    layout.params = GetParams();
    layout.params.cap0 = m_cap0.Get();
    layout.params.cap1 = m_cap1.Get();
    layout.params.capping = m_capping.Get();
    layout.params.textureMapType = m_textureMapType.Get();
    layout.params.flip = flip;
    layout.usable = true;

    // Built for every use of every text, so without a stream: each number
    // in its shortest form that reads back the same.
    std::string key = layout.face;
    key += '\n';
    auto put = [&key](auto value) {
        char text[32];
        key.append(text, std::to_chars(text, text + sizeof text, value).ptr);
        key += ' ';
    };
    const ExtrudeParams &p = layout.params;
    for (int value : {layout.size, layout.style, layout.charset})
        put(value);
    put(layout.crease);
    for (int value : {layout.sides, int(p.textureMapType), int(p.startCapType), int(p.endCapType), int(p.useAxis)})
        put(value);
    for (double value : {p.axis.x, p.axis.y, p.axis.z})
        put(value);
    for (int value : {int(p.flip), int(p.nextSurfaceId), int(p.rotateType), int(p.crossSection), int(p.mainPart),
                      int(p.capping), int(p.cap0), int(p.cap1), int(profile->IsClosed())})
        put(value);
    key += '\n';
    for (int loop = 0; loop < profile->NumLoops(); ++loop) {
        const Vec3 *at = profile->GetLoop(loop);
        for (int i = 0; at && i < profile->LoopSize(loop); ++i)
            for (double value : {at[i].x, at[i].y, at[i].z})
                put(value);
        key += '\n';
    }
    layout.glyphKey = std::move(key);
    layout.key = layout.glyphKey + layout.ordered;
    return layout;
}

void SgBText::LayOut(Layout &layout)
{
    layout.glyphs.clear();
    layout.glyphOf.clear();
    layout.pens.clear();
    layout.family.reset();
    if (!layout.usable)
        return;
    std::shared_ptr<GlyphFamily> family = FamilyFor(layout.glyphKey);
    std::lock_guard<std::mutex> hold(family->lock);
    if (!family->font)
        family->font = std::make_unique<SgSysFont>(layout.face.empty() ? "" : layout.face.c_str(), layout.size,
                                                   (layout.style & kBold) ? 700 : 400, (layout.style & kItalic) != 0,
                                                   layout.charset);
    SgSysFont &font = *family->font;
    font.SetPen(Vec3());
    const bool utf8 = layout.utf8;
    const std::string &ordered = layout.ordered;
    const size_t count = utf8 ? layout.characters.size() : ordered.size();
    std::vector<HoledPolygon> outlines;
    auto sweep = [&](SgFaceSet *into, int n) {
        ++s_glyphSweeps;
        for (int i = 0; i < n; ++i) {
            ExtrudeParams each = layout.params;
            extrude(into, &each, layout.profile, &outlines[size_t(i)], nullptr, nullptr, 0.0, layout.crease, 10,
                    nullptr, ExtrudeBuilder::kPathAuto);
        }
    };
    // Every character of a glyph is the same sweep at its own place on the
    // line, so each distinct glyph is swept once at the origin, for every
    // text laid out the same way, and stands wherever the pen stands; many
    // characters then cost their places, not as many sweeps.
    std::unordered_map<unsigned, int> used;
    layout.glyphOf.reserve(count);
    layout.pens.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const unsigned key = utf8 ? layout.characters[k] : static_cast<unsigned char>(ordered[k]);
        auto found = used.find(key);
        if (found == used.end()) {
            SgRef<SgFaceSet> &piece = family->glyphs[utf8 ? key : GlyphFamily::kByte + key];
            if (!piece) {
                const Vec3 pen = font.GetPen();
                font.SetPen(Vec3());
                outlines.assign(SgSysFont::kMaxBoundaries, HoledPolygon());
                const int n = utf8 ? font.CharacterOutline(key, layout.sides, outlines.data(), SgSysFont::kMaxBoundaries)
                                   : font.CharOutline(ordered[k], layout.sides, outlines.data(),
                                                      SgSysFont::kMaxBoundaries);
                font.SetPen(pen);
                piece = new SgFaceSet;
                piece->DisableUndo();
                {
                    SgFaceSet::BuildScope quiet(*piece);
                    sweep(piece.get(), n);
                }
                piece->ShrinkArrays();
            }
            found = used.emplace(key, static_cast<int>(layout.glyphs.size())).first;
            layout.glyphs.push_back(piece);
        }
        layout.glyphOf.push_back(found->second);
        layout.pens.push_back(font.GetPen());
        if (utf8)
            font.Advance(key);
        else
            font.AdvanceChar(ordered[k]);
    }
    layout.family = std::move(family);
}

void SgBText::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    if (!faceSet)
        return;
    Layout layout = ReadLayout(action);
    if (!layout.usable)
        return;
    // The glyphs laid out for drawing serve the mesh too when they were
    // laid out from the same reading.
    const std::shared_ptr<const Layout> kept = m_pPlaced;
    const Layout *placed = kept && kept->key == layout.key ? kept.get() : nullptr;
    if (!placed) {
        LayOut(layout);
        placed = &layout;
    }
    // The interchange format's text takes one font height as one unit of
    // its texture, from the text's origin; the system's own its place.
    const double fontHeight = layout.size / 1000.0;
    const double unit =
        m_textureMapType.Get() == ExtrudeParams::kInterchangeTexture && fontHeight > 0.0 ? fontHeight : 1.0;
    SgFaceSet::BuildScope building(*faceSet);
    for (size_t k = 0; k < placed->pens.size(); ++k)
        AppendMoved(*faceSet, *placed->glyphs[size_t(placed->glyphOf[k])], placed->pens[k], unit);
    s_meshedCharacters += static_cast<long long>(placed->pens.size());
}

bool SgBText::GlyphsStandForMesh(SgAction *action)
{
    if (!action || IsExploded())
        return false;
    const int code = action->GetPathCode();
    if (code != SgAction::kNoTarget && code != SgAction::kInTarget)
        return false;
    SgState *state = action->GetState();
    return state && ModifierStackElement::Get(state).size() == 0 && !CharAnimControlElement::Get(state);
}

bool SgBText::EachGlyph(SgAction *action, const GlyphPlacer &each)
{
    if (!each || !GlyphsStandForMesh(action))
        return false;
    // Held for the walk, as PlaceGlyphs holds it.
    const std::shared_ptr<const Layout> placed = PlacedLayout(action);
    for (size_t k = 0; placed && k < placed->pens.size(); ++k)
        each(*placed->glyphs[size_t(placed->glyphOf[k])], placed->pens[k]);
    return true;
}

bool SgBText::PlacesGlyphs(SgAction *action)
{
    if (!action || action->GetPathCode() != SgAction::kNoTarget || !GlyphsStandForMesh(action))
        return false;
    const SgActionKind kind = action->GetKind();
    if (kind != SgActionKind::kRender && kind != SgActionKind::kBoundingBox)
        return false;
    SgState *state = action->GetState();
    // A texture's coordinates come from the mesh or its points where they
    // stand; looked at without marking the element read, as the result
    // cache does.
    const auto *texture =
        static_cast<const TextureEnableElement *>(state->GetElement(TextureEnableElement::ClassOffset()));
    return !(texture && texture->GetData() != 0);
}

std::shared_ptr<const SgBText::Layout> SgBText::PlacedLayout(SgAction *action)
{
    Layout layout = ReadLayout(action);
    if (!layout.usable)
        return nullptr;
    if (!m_pPlaced || m_pPlaced->key != layout.key) {
        LayOut(layout);
        // Only a lay-out reads the profile; the node may let it go later.
        layout.profile = nullptr;
        m_pPlaced = std::make_shared<const Layout>(std::move(layout));
    }
    return m_pPlaced;
}

void SgBText::PlaceGlyphs(SgAction *action, const GlyphPlacer &place)
{
    if (!action || !place)
        return;
    // Held for the traversal: the glyphs stay even if a visitor lays the
    // text out again meanwhile.
    const std::shared_ptr<const Layout> placed = PlacedLayout(action);
    if (!placed)
        return;
    SgState *state = action->GetState();
    const int depth = state->GetDepth();
    try {
        for (size_t k = 0; k < placed->pens.size(); ++k) {
            const Vec3 &pen = placed->pens[k];
            action->PushState();
            Mat4 move;
            move.Set(0, 3, pen.x);
            move.Set(1, 3, pen.y);
            move.Set(2, 3, pen.z);
            TransformElement::Set(state, this, move);
            place(*placed->glyphs[size_t(placed->glyphOf[k])], pen);
            action->PopState();
        }
    } catch (...) {
        while (state->GetDepth() > depth)
            action->PopState();
        throw;
    }
}

bool SgBText::PlacedBox(SgAction *action, Range<Vec3f> &box)
{
    const std::shared_ptr<const Layout> placed = PlacesGlyphs(action) ? PlacedLayout(action) : nullptr;
    if (!placed)
        return false;
    std::vector<Range<Vec3f>> glyphBoxes;
    std::vector<char> empty;
    for (const SgRef<SgFaceSet> &glyph : placed->glyphs) {
        empty.push_back(glyph->GetVertexCount() == 0);
        glyphBoxes.push_back(empty.back() ? Range<Vec3f>() : glyph->BoundingBox());
    }
    // A text of blanks has the empty mesh's box, as its mesh would.
    Range<Vec3f> whole;
    bool any = false;
    for (size_t k = 0; k < placed->pens.size(); ++k) {
        const size_t g = size_t(placed->glyphOf[k]);
        if (empty[g])
            continue;
        const Vec3f pen(placed->pens[k]);
        const Range<Vec3f> moved(glyphBoxes[g].GetMin() + pen, glyphBoxes[g].GetMax() + pen);
        if (!any)
            whole = moved;
        else
            whole.Extend(moved);
        any = true;
    }
    box = whole;
    return true;
}

long long SgBText::MeshedCharacters()
{
    return s_meshedCharacters.load();
}

long long SgBText::GlyphSweeps()
{
    return s_glyphSweeps.load();
}

SgText::SgText()
{
    m_point = new SgPolyLine;
    m_point->DisableUndo();
    m_point->m_coordinates.AddVal(Vec3(0.0, 0.0, 0.0));
}

SgText::~SgText() = default;

SgGenPolyLine *SgText::GetProfile()
{
    if (SgGenPolyLine *stored = GetPolyline(kProfileSlot))
        return stored;
    Update();
    if (SgGenPolyLine *read = GetPolyline(kProfileSlot))
        return read;
    return m_point.get();
}

SG_SHAPE_SOURCE(SgBText, SgExtrude, "SgBText", {.picture = SgShapePicture::kText})
SG_SHAPE_SOURCE(SgText, SgBText, "SgText", {.picture = SgShapePicture::kText})
