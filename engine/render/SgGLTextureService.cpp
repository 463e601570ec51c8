/*
 * Answers the texture service by passing each request to the texture manager found for a node's
 * document. Calls with no manager, no name or no loaded data return false.
 */
#include "engine/render/SgGLTextureService.h"

#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/render/SgTextureManager.h"
#include "platform/gl/GLContext.h"
#include "utilities/image/Image2.h"

void SgGLTextureService::DeleteTexture(int textureName) const
{
    SgTextureManager::DeleteGLTexture(textureName);
}

bool SgGLTextureService::IsFileTranslucent(const std::string &path, SgTexture2D *node) const
{
    SgTextureManager *manager = SgTextureManager::ForDocument(node ? node->GetDocument() : nullptr);
    // The node goes to the manager only while a GL context is current; otherwise it gets null.
    return manager && manager->IsTranslucent(path, GLContext::GetCurrent() ? node : nullptr);
}

bool SgGLTextureService::LoadImage(SgDocument *document, const char *name, Image2 &image) const
{
    // A null or empty name fails before any manager is looked up.
    if (!name || !*name)
        return false;
    SgTextureManager *manager = SgTextureManager::ForDocument(document);
    if (!manager)
        return false;
    std::string file(name);
    Image2 *loaded = manager->GetImage(file, nullptr, nullptr, nullptr);
    if (!loaded || !loaded->GetData())
        return false;
    // Copies the manager's image into the caller's.
    image = *loaded;
    return true;
}
