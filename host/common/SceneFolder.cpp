#include "host/common/SceneFolder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgExternalFileLoader.h"
#include "engine/render/SgTextureManager.h"
#include "solids/SgGeomAction.h"

void FindTexturesBesideScene(SgDocument *document, const char *scenePath)
{
    SgTextureManager *textures = SgTextureManager::ForDocument(document);
    if (!textures || !scenePath)
        return;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(scenePath, error).parent_path();
    // The list is split at ';': a folder whose name holds one is not searched.
    if (!error && folder.string().find(';') == std::string::npos)
        textures->SetTexturePathesList(folder.string().c_str());
}

bool ReportUnreadableParts(SgDocument &document, const char *scenePath)
{
    // A part the command never drew has not been imported yet: it is now,
    // so that a corrupt file fails every command alike.
    SgExternalFileLoader::ImportParts(document.GetRoot());
    const std::vector<std::string> problems = SgExternalFileLoader::UnreadableParts(document.GetRoot());
    for (const std::string &problem : problems)
        std::fprintf(stderr, "fennix: %s: a part cannot be read: %s\n", scenePath, problem.c_str());
    return !problems.empty();
}

bool ReportFailedBooleans(SgDocument &document, const char *scenePath)
{
    const std::vector<SgGeomAction::FailedBoolean> failed = SgGeomAction::FindFailedBooleans(document.GetRoot());
    for (const SgGeomAction::FailedBoolean &boolean : failed)
        std::fprintf(stderr, "fennix: %s: the boolean %s could not be evaluated: %s\n", scenePath, boolean.where.c_str(),
                     boolean.why.c_str());
    return !failed.empty();
}
