#pragma once
// Extruded text: the glyph outlines of "text" in the font in effect, each
// outer boundary with its holes swept by the node's profile. SgText carries
// its own one-point profile.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "utilities/math/Range.h"
#include "utilities/math/Vec3.h"
#include "utilities/math/Vec3f.h"
#include "engine/core/NodaraExport.h"

class SgFaceSet;
class SgPolyLine;
class SgSysFont;

class NODARA_API SgBText : public SgExtrude {
    SG_CLASS_HEADER(SgBText, SgFieldMngr)

    // Numeric text longer than this is shown as written; formatted text is
    // cut to it.
    static constexpr int kNumberBuffer = 64;

    SgBText();
    void DoExtrude(SgFaceSet *faceSet, SgAction *action) override;

    // Draws or measures one character: the mesh of its glyph, swept at the
    // origin, and where the pen stands.
    using GlyphPlacer = std::function<void(SgFaceSet &glyph, const Vec3 &pen)>;
    // Whether the action may see the text as its placed glyphs rather than
    // as the mesh of all its characters: a drawing or a box of the text as
    // it stands, with nothing (a modifier, a texture, a skin, a target path,
    // the exploded view) that reads the whole mesh or its points in place.
    bool PlacesGlyphs(SgAction *action);
    // Whether the placed glyphs stand for the mesh of the whole text in the
    // action's state, whatever the action: nothing in force (a modifier, an
    // animation of the characters, the exploded view) reads the whole mesh
    // or moves its points in place, and the action runs along no target
    // path that leads into the text.
    bool GlyphsStandForMesh(SgAction *action);
    // Calls `each` for every character with its glyph and where the pen
    // stands, the state as it is (nothing pushed or moved): for writers
    // that place each character themselves. False, calling nothing, where
    // GlyphsStandForMesh does not hold; true with no call for a text that
    // shows nothing.
    bool EachGlyph(SgAction *action, const GlyphPlacer &each);
    // Calls `place` for every character, the state pushed and its transform
    // moved on to the pen. The glyph meshes (one per distinct glyph, shared
    // by its characters) are kept while the text and what it reads of the
    // state stay the same. Only where PlacesGlyphs holds.
    void PlaceGlyphs(SgAction *action, const GlyphPlacer &place);
    // The box of the mesh of the whole text, the union of its placed
    // glyphs' boxes, in the text's own frame; false, with `box` untouched,
    // where PlacesGlyphs does not hold or the text shows nothing (no text,
    // no profile), which the mesh then measures.
    bool PlacedBox(SgAction *action, Range<Vec3f> &box);

    // The text as shown: the number reformatted when `format` is a usable
    // single numeric conversion (see CheckNumberFormat), else as given.
    static std::string FormatNumber(const std::string &text, const std::string &format, double factor);
    // True for exactly one numeric conversion (%d %i %f %g %e and their
    // capitals, optional flags, width and precision) and plain text around
    // it ("%%" allowed); `message` says what is wrong otherwise.
    static bool CheckNumberFormat(const std::string &format, std::string &message);
    // Right-to-left reordering of Hebrew text (charset 177): whole string
    // reversed, embedded Latin runs turned back.
    static std::string ReorderRightToLeft(const std::string &text, int charset);
    // How far the pen moves along x over the text in the font (the face as
    // the font node names it, the size in thousandths of a unit, the style
    // bits and character set): the width the text is aligned by. The last
    // few fonts measured with stay open for the texts after.
    static double MeasureAdvance(const std::string &text, const std::string &face, int size, int style,
                                 int charset);
    // The same with a font made once (MeasuringFont) for many texts, so that
    // the font is opened once and each character's glyph asked for once.
    static double MeasureAdvance(SgSysFont &font, const std::string &text, int charset);
    static SgSysFont MeasuringFont(const std::string &face, int size, int style, int charset);
    // How many glyphs text nodes have swept, over the whole process: a text
    // sweeps each distinct glyph once and copies it to every character that
    // shows it, so this follows the glyphs a text uses, not its length.
    static long long GlyphSweeps();
    // How many characters were copied into meshes of whole texts, over the
    // whole process: drawing a text from its placed glyphs copies none.
    static long long MeshedCharacters();

    SgFStr m_text;
    SgFInt m_sides;

    // The glyphs of every text swept the same way, kept while a text's
    // layout holds them or while they are among the few last used.
    struct GlyphFamily;

protected:
    ~SgBText() override;

private:
    struct Layout;
    // What the text reads of its fields and of the state, and the glyphs
    // and pens it lays out from that.
    Layout ReadLayout(SgAction *action);
    void LayOut(Layout &layout);
    // The layout for the action's state: the one kept when it was laid out
    // from the same reading, else a new one, kept from then on. Null for a
    // text that shows nothing (no text, no profile).
    std::shared_ptr<const Layout> PlacedLayout(SgAction *action);
    // The layout drawing used last; held by a traversal that uses it.
    std::shared_ptr<const Layout> m_pPlaced;
};

class NODARA_API SgText : public SgBText {
    SG_CLASS_HEADER(SgText, SgFieldMngr)

    SgText();
    // The stored profile; a node read from a file takes the first curve of
    // its separator; without any curve the node's own one-point profile
    // (flat glyphs).
    SgGenPolyLine *GetProfile() override;

protected:
    ~SgText() override;

private:
    SgRef<SgPolyLine> m_point;
};
