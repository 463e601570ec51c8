#pragma once
// Reads an STL file, binary or ASCII, into an indexed face set with its own
// coordinates: one face per facet, corners closer than the tolerance shared.
// The engine registers it as the importer of external "stl" parts when it
// starts, so every program that reads scenes reads their parts.
#include <string>
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgNode;

namespace SgStlReader {

// Files with more facets than this are refused rather than read into memory.
inline constexpr int kMaxFacets = 50'000'000;

// A new face set (no reference held), or null with a message when the file
// is missing, no STL, or empty. A tolerance of 0 or less shares only equal
// corners.
NODARA_API SgNode *ReadFile(const char *path, double tolerance);

// The facet count of a file as the STL library reads it, or -1 when it
// cannot; `error` says why.
NODARA_API int CountFacets(const std::string &path, std::string *error = nullptr);

// The importer of external files: the file in its own units, corners
// shared on a grid as fine as the import's factor.
NODARA_API SgNode *ImportPart(const char *path, SgDocument *document, double scale);

} // namespace SgStlReader
