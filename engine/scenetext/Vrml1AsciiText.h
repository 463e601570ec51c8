#pragma once
// The standard's text node read onto this system's nodes. Its text node
// draws one string from the pen's start; a file's text node holds several
// strings, a line apart by "spacing" times the font size, each aligned on
// x = 0 by "justification" and stretched to its "width" where one is given,
// in the standard's size 10 unless a font node in effect says otherwise.
// The read node becomes a separator of the system's own nodes that draws
// just that: the size's font node where none is in effect, and per string
// a separator with the transform that places it and one text node.
#include <string>
#include <vector>

#include "engine/core/NodaraExport.h"

class SgFieldMngr;
class SgFont;
class SgNode;
class SgText;
class Vrml1InStream;

class NODARA_API Vrml1AsciiText {
public:
    enum Justification { kLeft = 0, kCenter = 1, kRight = 2 };
    // The standard's font size, in the font node's thousandths.
    static constexpr int kStandardSize = 10000;

    // What the block said, by the standard's fields.
    std::vector<std::string> strings;
    bool stringsGiven = false;
    double spacing = 1.0;
    int justification = kLeft;
    std::vector<double> widths;

    // The font node in effect where the next node of the stream goes: one
    // read before it in a block still open around it (or in a plain group
    // among those), the nearest first. Null when none.
    static SgFont *FontInEffect(const Vrml1InStream &stream);

    // The node the text stands for: `read` itself when it draws what the
    // block says (one string, left, natural width, a font in effect), else
    // the separator described above; `read` then draws the first string.
    // A spacing or width that would place or stretch a line beyond any
    // finite value is not used: a sentence for each such goes to `refused`.
    SgNode *Build(SgText *read, const SgFont *font, std::vector<std::string> &refused) const;
};
