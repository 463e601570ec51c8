#pragma once
// The load-time half of external file nodes: after a scene is read, each
// SgExternalFile under it gets the file its import will read, and each
// SgWWWInline reads the scene file it names into itself. A relative name is
// looked up beside the scene file that names it; an address is downloaded
// (with the progress display, through the document's cache rule) only when
// the document allows remote content, which it does not unless its host
// says so. Nothing is fetched while the scene is drawn.
#include <string>
#include <vector>
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgNode;

namespace SgExternalFileLoader {

// Returns the number of external file nodes given a file.
NODARA_API int Prepare(SgDocument &document, SgNode *root, const std::string &sceneFile);

// Inlined files read into inlines of inlines: past this depth (a file that
// inlines itself) the inline stays empty, with a message.
inline constexpr int kMaxInlineDepth = 16;

// The parts below `root` that the scene names but cannot show, one line each
// ("part.stl: file not found"): inlines whose file could not be read, and
// external files whose last import gave nothing or that no import could
// read (missing, not downloaded, of a format no importer reads). Nothing is
// traversed or imported here: after a frame the parts drawn have told what
// their import found. Empty when every part is there.
NODARA_API std::vector<std::string> UnreadableParts(SgNode *root);

} // namespace SgExternalFileLoader
