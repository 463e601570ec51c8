#pragma once
// What texture nodes and objects ask of the renderer's texture manager, which
// sits layers above them: the manager knows the GL context, the loaded
// pictures and the document's search rules. The render classes install their
// implementation while they start (engine/render/SgGLTextureService). With
// none installed a drawing texture's name is simply forgotten, no texture
// file counts as translucent, and an object's new texture keeps only the file
// name, which the manager resolves when it draws.
#include <string>

#include "engine/core/NodaraExport.h"

class Image2;
class SgDocument;
class SgTexture2D;

class NODARA_API SgTextureService {
public:
    virtual ~SgTextureService() = default;

    // Frees a drawing texture by name, in whichever GL context is current.
    virtual void DeleteTexture(int textureName) const = 0;
    // Whether the picture of a texture file has alpha of its own below full
    // (a PNG's alpha channel or transparency chunk; key colours do not
    // count). Loads the file of `node` when it is not loaded yet; a null
    // node only asks.
    virtual bool IsFileTranslucent(const std::string &path, SgTexture2D *node) const = 0;
    // Fills `image` with the texture image of that name as the document's
    // texture manager loads it; false when it cannot.
    virtual bool LoadImage(SgDocument *document, const char *name, Image2 &image) const = 0;

    // Process-wide wiring, installed once at class initialisation: every
    // call names the node or document it is about, so every document and
    // every control of the process shares it safely. Null uninstalls.
    static void Install(const SgTextureService *service);
    // The installed service, or null.
    static const SgTextureService *Installed() { return s_pInstalled; }

private:
    static const SgTextureService *s_pInstalled;
};
