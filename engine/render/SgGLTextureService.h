#pragma once
// The texture nodes' and objects' service answered by the texture manager of
// the document (or of the process). SgTextureManager::InstallHooks installs
// one while the render classes start.
#include "engine/nodes/properties/SgTextureService.h"

class SgGLTextureService final : public SgTextureService {
public:
    void DeleteTexture(int textureName) const override;
    // A file is loaded only where its picture can be scaled for drawing:
    // with one of our GL contexts current.
    bool IsFileTranslucent(const std::string &path, SgTexture2D *node) const override;
    bool LoadImage(SgDocument *document, const char *name, Image2 &image) const override;
};
