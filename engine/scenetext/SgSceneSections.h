#pragma once
// The sections of a document file that follow its scene ("Scenario",
// "Layout", "View", and "Layers" of older files): a keyword and a block that
// the document's services read and write. Their owners fill this table at
// start-up; the scene text reads and writes the file's top level and hands
// each section to its entry, and knows nothing of the document but the
// handle it passes on.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/NodaraExport.h"

class SgDocument;
class SgSaveAction;
class Vrml1InStream;
class Vrml1Stream;

// What the file's top level knows when a section's block comes.
struct SgSceneSectionRead {
    // The read replaces the scene (rather than inserting a file into it).
    bool replace = true;
    // An inserting read has taken nodes of the file before the section.
    bool received = false;
};

class NODARA_API SgSceneSections {
public:
    // Reads the block after the keyword (the keyword is taken); the reading
    // document is the stream's. A reader that fails the stream stops the read.
    using Reader = std::function<void(Vrml1InStream &stream, const SgSceneSectionRead &read)>;
    // Writes the section, keyword included, for `document`; `scene` is the
    // action that wrote the scene before it, null when the sections are
    // written without a scene.
    using Writer = std::function<void(Vrml1Stream &out, SgDocument *document, SgSaveAction *scene)>;

    struct Section {
        std::string keyword;
        Reader reader; // empty: the section is never read (as "Layout" is not by others)
        Writer writer; // empty: the section is only read, from older files
        // The keyword also names a node ("Layers"): at the top of a document
        // file, where no such node is written, it is the section.
        bool namesANode = false;
        // Read where it stands inside the scene (the scenario), by the node
        // reader, rather than ending the scene as the other sections do.
        bool inScene = false;
    };

    // Adds the section, or replaces the one of its keyword in its place.
    // Sections are written in the order they were first added.
    static void Add(Section section);
    // Null when no section has the keyword.
    static const Section *Find(std::string_view keyword);
    static const std::vector<Section> &All();
    static void Remove(std::string_view keyword);
    // Replaces the reader of the section of the keyword, when there is one;
    // the reader it had.
    static Reader SetReader(std::string_view keyword, Reader reader);
};
