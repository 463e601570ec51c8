/*
 * Imports an external scene file as one mesh: the file is read into a new separator, its shapes
 * are written as binary STL into a private temporary folder, and that file is read back by the STL
 * reader before the folder is removed. Every failure gives null after a diagnostic.
 */
#include "solids/SgExternalScene.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgStlReader.h"
#include "platform/SgDiagnostics.h"
#include "solids/SgExportStlAction.h"

namespace solvane {

SgNode *ImportScenePart(const char *path, SgDocument *document, double)
{
    if (!document || !path)
        return nullptr;
    SgRef<SgSeparator> group(new SgSeparator);
    const int result = document->Files().ReadFile(path, false, group.get());
    if (result != -1 && result != -4)
        return nullptr;
    // mkdtemp overwrites the trailing XXXXXX in place, so the string's own buffer must be passed.
    std::string folder = (std::filesystem::temp_directory_path() / "fennix-part-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        SgDiagError("ExternalFile", "%s: no temporary folder for its triangles", path);
        return nullptr;
    }
    const std::string triangles = folder + "/part.stl";
    SgNode *mesh = nullptr;
    std::string error;
    std::error_code ignored;
    SgPathList paths;
    paths.Add(SgPath(*group));
    if (!SgExportStlAction::ExportPaths(triangles, paths, &error))
        SgDiagError("ExternalFile", "%s: its shapes could not be taken: %s", path, error.c_str());
    else if (std::filesystem::file_size(triangles, ignored) <= SgExportStlAction::kHeadSize + 4)
        SgDiagWarning("ExternalFile", "%s holds no shapes", path); // a head and a count of none
    else
        mesh = SgStlReader::ReadFile(triangles.c_str(), 0.0);
    // Runs whatever the outcome once the folder exists, so the temporary STL never outlives the
    // call.
    std::filesystem::remove_all(folder, ignored);
    return mesh;
}

} // namespace solvane
