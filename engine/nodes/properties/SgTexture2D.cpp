/*
 * Implements the texture node. The constructor registers its fields with their defaults, and
 * DoAction pushes the image, wrap, model and sample fields that are not ignored into the traversal
 * state, then switches texturing on. The destructor hands the drawing texture name back to the
 * installed texture service. The translucency checks scan the alpha bytes of an image held in
 * memory and ask the service about an image read from a file.
 */
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTextureService.h"

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"

SG_CLASS_SOURCE(SgTexture2D, SgNode, SgFieldMngr, "SgTexture2D")

SgTexture2D::SgTexture2D()
{
    AddField(m_filename, "filename", Image2());
    AddField(m_wrapS, "wrapS", static_cast<int>(REPEAT));
    AddField(m_wrapT, "wrapT", static_cast<int>(REPEAT));
    AddField(m_model, "model", static_cast<int>(MODULATE));
    AddField(m_sample, "sample", static_cast<int>(LINEAR));
    AddField(m_combine, "combine");
    AddField(m_blendColor, "blendColor", Color(0, 0, 0, 1));
    AddField(m_boostFactor, "boostFactor", 1);
    AddField(m_genAlpha, "genAlpha", 0);
    AddField(m_transpColors, "transpColors", Color(0, 0, 0, 1));
    AddField(m_transpColorsTolerance, "transpColorsTolerance", 20.0f);
    AddField(m_image, "image", Image2());
}

SgTexture2D::~SgTexture2D()
{
    // kNoTexture means no drawing texture was ever set through SetTextureName, so there is nothing
    // to free.
    if (m_iTextureName == kNoTexture)
        return;
    if (const SgTextureService *service = SgTextureService::Installed())
        service->DeleteTexture(m_iTextureName);
}

void SgTexture2D::DoAction(SgAction *action)
{
    SgState *state = action->GetState();
    if (!m_filename.IsIgnored()) {
        // A copy: the element outlives a later edit of the field in this traversal.
        Image2 image = m_filename.Get();
        ImageElement::Set(state, this, image);
    }
    if (!m_wrapS.IsIgnored())
        TextureWrapSElement::Set(state, this, m_wrapS.Get());
    if (!m_wrapT.IsIgnored())
        TextureWrapTElement::Set(state, this, m_wrapT.Get());
    if (!m_model.IsIgnored())
        TextureModelElement::Set(state, this, m_model.Get());
    if (!m_sample.IsIgnored())
        TextureSampleElement::Set(state, this, m_sample.Get());
    // A texture node always switches texturing on, even one whose image is
    // left out, so that the image in force applies to the shapes after it.
    TextureEnableElement::Set(state, this, 1);
}

// Copies only the five fields that DoAction writes; self-assignment returns at once.
SgTexture2D &SgTexture2D::operator=(const SgTexture2D &other)
{
    if (this == &other)
        return *this;
    m_filename = other.m_filename;
    m_wrapS = other.m_wrapS;
    m_wrapT = other.m_wrapT;
    m_model = other.m_model;
    m_sample = other.m_sample;
    return *this;
}

bool SgTexture2D::DrawsTranslucent(const Image2 &image, SgTexture2D *node)
{
    const std::string path = image.GetPath();
    // A path-less image holds its pixels in memory, so its bytes are scanned; a path goes to the
    // service, and with none installed the answer is false.
    if (path.empty())
        return HasTranslucentPixels(image);
    const SgTextureService *service = SgTextureService::Installed();
    return service && service->IsFileTranslucent(path, node);
}

bool SgTexture2D::HasTranslucentPixels(const Image2 &image)
{
    const int depth = image.GetDepth();
    // Images with a path, pixel types other than unsigned bytes, and depths 1 or 3 answer false
    // here.
    if (!image.GetPath().empty() || image.GetType() != Image2::UNSIGNED_BYTE || (depth != 2 && depth != 4))
        return false;
    const auto *pixels = static_cast<const unsigned char *>(image.GetData());
    if (!pixels || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    // Widths and heights are multiplied in size_t. Example: a 4x2 image of depth 4 gives a count
    // of 8, and the alpha of pixel 5 is byte 5*4+3 = 23.
    const size_t count = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    // Alpha is each pixel's last byte.
    for (size_t i = 0; i < count; ++i)
        if (pixels[i * static_cast<size_t>(depth) + static_cast<size_t>(depth - 1)] != 255)
            return true;
    return false;
}
