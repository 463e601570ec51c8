/*
 * Turns a read AsciiText's fields into system nodes. FontInEffect asks the stream for the font
 * node in effect. Build either sets the one text node's string or makes a separator holding a
 * standard-size font when none is in effect, then one separator per string with an optional
 * transform and a text node. Spacing is scaled by font size and widths by measured advance; a
 * non-finite result is reported and falls back to spacing 1 or natural width.
 */
#include "engine/scenetext/Vrml1AsciiText.h"

#include <cmath>

#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgSysFont.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgTransform.h"
#include "utilities/math/NumberText.h"

SgFont *Vrml1AsciiText::FontInEffect(const Vrml1InStream &stream)
{
    return static_cast<SgFont *>(stream.InEffect(SgFont::ClassID()));
}

SgNode *Vrml1AsciiText::Build(SgText *read, const SgFont *font, std::vector<std::string> &refused) const
{
    // With no strings given, the read node keeps its own text and is returned unchanged.
    if (!stringsGiven)
        return read;
    // No widths, or a single zero or negative width, both count as natural width.
    const bool natural = widths.empty() || (widths.size() == 1 && widths[0] <= 0.0);
    // The shortcut needs a font in effect: without one, a standard-size font must be added, which
    // needs the separator.
    if (font && strings.size() <= 1 && justification == kLeft && natural) {
        read->m_text.Set(strings.empty() ? std::string() : strings.front());
        return read;
    }
    // Both at count 0 until a group adopts them, as a reader hands nodes on.
    SgAdopt<SgText> pendingRead(read);
    auto *group = new SgSeparator;
    SgAdopt<SgSeparator> pending(group);
    int size = kStandardSize;
    std::string face;
    int style = 0;
    int charset = 0;
    if (font) {
        size = font->m_size.Get(true);
        face = font->m_name.Get(true);
        style = font->m_style.Get(true);
        charset = font->m_charset.Get(true);
    } else {
        auto *standard = new SgFont;
        standard->m_size.Set(kStandardSize);
        group->AddChild(standard);
    }
    // Lines a spacing puts beyond any finite place could be neither drawn
    // nor written: they keep the standard's spacing.
    double lineHeight = spacing * size / 1000.0;
    // Only the farthest line is checked, at lineHeight times the last index.
    if (strings.size() > 1 && !std::isfinite(lineHeight * static_cast<double>(strings.size() - 1))) {
        refused.push_back("The spacing " + FormatNumber(spacing) +
                          " of AsciiText puts its lines beyond any finite place; spacing 1 is used");
        lineHeight = size / 1000.0;
    }
    // The font is kept open for every line and every text after this one
    // in it: each character's glyph is asked for once however many lines
    // and nodes use it.
    for (size_t i = 0; i < strings.size(); ++i) {
        SgText *text = i == 0 ? read : new SgText;
        SgAdopt<SgText> pendingText(text);
        text->m_text.Set(strings[i]);
        if (i > 0) {
            // Later lines copy the first line's sides and texture mapping so every line draws
            // alike.
            text->m_sides.Set(read->m_sides.Get(true));
            text->m_textureMapType.Set(read->m_textureMapType.Get(true));
        }
        const double natural = SgBText::MeasureAdvance(strings[i], face, size, style, charset);
        const double wanted = i < widths.size() && widths[i] > 0.0 ? widths[i] : 0.0;
        // Natural 4 and wanted 6 give a stretch of 1.5; an empty string measuring 0 keeps 1.
        double stretch = wanted > 0.0 && natural > 0.0 ? wanted / natural : 1.0;
        if (!std::isfinite(stretch) || !std::isfinite(natural * stretch)) {
            refused.push_back("The width " + FormatNumber(wanted) + " of AsciiText line " + std::to_string(i + 1) +
                              " stretches it beyond any finite size; its natural width is used");
            stretch = 1.0;
        }
        const double width = natural * stretch;
        double x = 0.0;
        // Centering at -width/2: a width of 6 starts the line at x = -3.
        if (justification == kCenter)
            x = -width / 2.0;
        else if (justification == kRight)
            x = -width;
        const double y = i == 0 ? 0.0 : -lineHeight * static_cast<double>(i);
        auto *line = new SgSeparator;
        group->AddChild(line);
        // A left-justified, unstretched first line needs no transform.
        if (x != 0.0 || y != 0.0 || stretch != 1.0) {
            auto *place = new SgTransform;
            place->m_translation.Set(Vec3(x, y, 0.0));
            if (stretch != 1.0)
                place->m_scaleFactor.Set(Vec3(stretch, 1.0, 1.0));
            line->AddChild(place);
        }
        line->AddChild(text);
    }
    return pending.release();
}
