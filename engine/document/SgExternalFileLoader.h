#pragma once
// The load-time half of external file nodes: after a scene is read, each
// SgExternalFile under it gets the file its import will read, and each
// SgWWWInline reads the scene file it names into itself. A relative name is
// looked up beside the scene file that names it; an address is downloaded
// (with the progress display, through the document's cache rule) only when
// the document allows remote content, which it does not unless its host
// says so. Nothing is fetched while the scene is drawn.
#include <functional>
#include <string>
#include <vector>
#include "engine/core/NodaraExport.h"

class SgNode;

namespace SgExternalFileLoader {

// What the loader needs of the files of the document being read, which it
// does not include: the document's choices for downloads, and a read of an
// inlined file into its node (the document's own read, which prepares that
// file's parts in turn).
struct Source {
    bool remoteAllowed = false;
    bool useCachedDownload = false;
    // Reads `file` into `into`: empty when it was read, or what went wrong.
    std::function<std::string(const std::string &file, SgNode *into)> read;
};

// Returns the number of external file nodes given a file.
NODARA_API int Prepare(const Source &source, SgNode *root, const std::string &sceneFile);

// Inlined files read into inlines of inlines: past this depth (a file that
// inlines itself) the inline stays empty, with a message.
inline constexpr int kMaxInlineDepth = 16;

// The external files below `root` that the scene names but cannot show, one
// line each ("part.stl: file not found"): their geometry is the object, so
// a command that writes or draws the scene fails for them. Those whose last
// import gave nothing, or that no import could read (missing, not
// downloaded, of a format no importer reads). Nothing is traversed or
// imported here: ImportParts, or a frame, has the parts tell what their
// import found. Empty when every part is there.
NODARA_API std::vector<std::string> UnreadableParts(SgNode *root);

// Imports every external file below `root` that has not been imported yet,
// drawn or not, so that UnreadableParts tells about all of them; the number
// imported now.
NODARA_API int ImportParts(SgNode *root);

// The inlines below `root` whose file could not be read, one line each
// ("sub.wrl: file not found"). Each has had its one message when the scene
// was read, and keeps its name as written: the scene is drawn and saved
// without it, and no command fails for it.
NODARA_API std::vector<std::string> UnreadInlines(SgNode *root);

} // namespace SgExternalFileLoader
