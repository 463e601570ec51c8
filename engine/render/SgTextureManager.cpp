#include "engine/render/SgTextureManager.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/SgGroup.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/render/SgGLTextureService.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "platform/SgDiagnostics.h"
#include "platform/UrlDownloader.h"
#include "platform/gl/GLContext.h"
#include "utilities/FileUtil.h"
#include "utilities/StringUtil.h"
#include "utilities/image/ImageRead.h"

namespace {

// The process's manager and every manager a renewal replaced. Never
// destroyed: texture nodes with static storage may still ask for their
// textures while the other statics go away, and a replaced manager's images
// may still be in use.
struct ManagerRegistry {
    SgTextureManager *current = nullptr;
    std::vector<SgTextureManager *> all;
};

ManagerRegistry &Registry()
{
    static ManagerRegistry *s_registry = new ManagerRegistry();
    return *s_registry;
}

// The buffer size of width x height 4-byte pixels; 0 when the size is not
// one a picture may have.
std::size_t PixelBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels > IMAGE_MAX_PIXELS)
        return 0;
    return static_cast<std::size_t>(pixels) * 4;
}

// The readers hand out array-new'd buffers; an Image2 frees its pixels with
// free(), so they move to the C heap.
unsigned char *ToCHeap(unsigned char *pixels, int width, int height)
{
    const std::size_t bytes = PixelBytes(width, height);
    unsigned char *copy = bytes ? static_cast<unsigned char *>(std::malloc(bytes)) : nullptr;
    if (copy)
        std::memcpy(copy, pixels, bytes);
    ImageFree(pixels);
    return copy;
}

int ColorByte(float component)
{
    const int value = static_cast<int>(component * 255.0f);
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

} // namespace

CTextureObj::CTextureObj(const std::string &name)
    : m_pImage(std::make_unique<Image2>(0, 0, 4, Image2::UNSIGNED_BYTE, nullptr, name.c_str()))
{
}

namespace {

// The serial of the current context; 0 stands for none of ours.
std::uint64_t CurrentContextSerial()
{
    const GLContext *context = GLContext::GetCurrent();
    return context ? context->GetSerial() : 0;
}

} // namespace

int CTextureObj::GetGLName() const
{
    const std::uint64_t serial = CurrentContextSerial();
    for (const auto &[context, name] : m_glNames)
        if (context == serial)
            return name;
    return -1;
}

void CTextureObj::SetGLName(int name)
{
    const std::uint64_t serial = CurrentContextSerial();
    // A name of a space that went (a view's context, closed) names nothing:
    // a texture shown in views opened and closed keeps no entry for each.
    std::erase_if(m_glNames, [](const auto &entry) { return entry.first != 0 && !GLContext::IsLive(entry.first); });
    for (auto &entry : m_glNames) {
        if (entry.first == serial) {
            entry.second = name;
            return;
        }
    }
    m_glNames.emplace_back(serial, name);
}

void KeyTransparentColors(unsigned char *pixels, int width, int height, const std::vector<Color> &colors,
                          const std::vector<float> &tolerances)
{
    const std::size_t bytes = PixelBytes(width, height);
    if (!pixels || !bytes || tolerances.empty())
        return;
    for (std::size_t k = 0; k < colors.size(); ++k) {
        const int r = ColorByte(colors[k].r);
        const int g = ColorByte(colors[k].g);
        const int b = ColorByte(colors[k].b);
        const double radius = tolerances[k % tolerances.size()] * (SgTextureManager::kMaxColorDistance / 100.0);
        const double limit = radius * radius;
        for (std::size_t i = 0; i < bytes; i += 4) {
            const int db = pixels[i] - b;
            const int dg = pixels[i + 1] - g;
            const int dr = pixels[i + 2] - r;
            if (static_cast<double>(dr * dr + dg * dg + db * db) < limit)
                pixels[i + 3] = 0;
        }
    }
}

SgTextureManager *SgTextureManager::CTextureManagerFactory(int renew)
{
    ManagerRegistry &registry = Registry();
    if (renew == 0 && registry.current)
        return registry.current;
    registry.current = new SgTextureManager();
    registry.all.push_back(registry.current);
    return registry.current;
}

SgTextureManager *SgTextureManager::DocumentFactory(int)
{
    return CTextureManagerFactory(0);
}

SgTextureManager *SgTextureManager::ForDocument(SgDocument *document)
{
    if (document) {
        if (SgTextureManager *manager = document->GetTextureMngr())
            return manager;
    }
    return CTextureManagerFactory(0);
}

void SgTextureManager::InstallHooks()
{
    static const SgGLTextureService service;
    SgTextureService::Install(&service);
}

void SgTextureManager::DeleteGLTexture(int glName)
{
    // A name means nothing outside the context that made it; with none of
    // ours current there is nothing it could be deleted from.
    if (glName < 0 || !GLContext::GetCurrent())
        return;
    const GLuint name = static_cast<GLuint>(glName);
    glDeleteTextures(1, &name);
}

SgTextureManager::SgTextureManager() : m_holder(new SgGroup)
{
    m_holder->SetDocument(nullptr);
}

SgTextureManager::~SgTextureManager() = default;

int SgTextureManager::FindTexture(const std::string &name) const
{
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
        if (SgIEquals(m_textures[i]->m_pImage->GetPath(), name))
            return static_cast<int>(i);
    }
    return -1;
}

int SgTextureManager::GetTextureID(const std::string &name) const
{
    const int index = FindTexture(name);
    return index < 0 ? -1 : m_textures[index]->GetGLName();
}

void SgTextureManager::SetTextureID(const std::string &name, int glName)
{
    const int index = FindTexture(name);
    if (index >= 0)
        m_textures[index]->SetGLName(glName);
}

int SgTextureManager::AddTexture(const std::string &name)
{
    m_textures.push_back(std::make_unique<CTextureObj>(name));
    m_textures.back()->m_nRef++;
    return static_cast<int>(m_textures.size()) - 1;
}

CTextureObj *SgTextureManager::GetTextureObj(int index) const
{
    if (index < 0 || index >= GetTextureCount())
        return nullptr;
    return m_textures[index].get();
}

const std::string &SgTextureManager::GetSearchFolder(int i) const
{
    static const std::string s_none;
    return i >= 0 && i < m_nSearchFolders ? m_searchFolders[i] : s_none;
}

Image2 *SgTextureManager::GetImage(std::string &name, int *width, int *height, SgTexture2D *node)
{
    int index = FindTexture(name);
    const bool added = index < 0;
    if (added)
        index = AddTexture(name);
    CTextureObj *texture = m_textures[index].get();
    if (added || (!node && !texture->m_bLoaded))
        Load(index, node);

    Image2 *image = texture->m_pImage.get();
    if (width && image->GetWidth() > 0)
        *width = image->GetWidth();
    if (height && image->GetHeight() > 0)
        *height = image->GetHeight();
    if (!image->GetData())
        Hold(node);
    return image;
}

bool SgTextureManager::IsTranslucent(const std::string &name, SgTexture2D *node)
{
    if (node) {
        std::string file = name;
        GetImage(file, nullptr, nullptr, node);
    }
    const int index = FindTexture(name);
    return index >= 0 && m_textures[static_cast<std::size_t>(index)]->m_bTranslucent;
}

unsigned char *SgTextureManager::LoadPixels(const std::string &given, int *width, int *height, bool *hasAlpha,
                                            bool remote, const std::string &namedIn, std::string *why) const
{
    // The search folders (the scene's own first) come before the folder the
    // program runs in: a name in a scene means the file beside the scene.
    // Before them all comes the folder of the file that gave the name: a
    // file inlined from elsewhere names its pictures beside itself. A
    // "file:" address is the path of this machine it holds.
    const std::string name = SgExternalFile::LocalName(given);
    unsigned char *pixels = nullptr;
    if (remote || !UrlDownloader::IsUrl(name)) {
        std::vector<std::string> folders;
        if (!namedIn.empty() && (remote || !UrlDownloader::IsUrl(namedIn))) {
            const std::string folder = std::filesystem::path(namedIn).parent_path().string();
            folders.push_back(folder.empty() ? std::string(".") : folder);
        }
        for (int i = 0; i < m_nSearchFolders; ++i)
            if (remote || !UrlDownloader::IsUrl(m_searchFolders[i]))
                folders.push_back(m_searchFolders[i]);
        std::string found;
        if (FileUtil::FindFileInDirList(folders, name, found))
            pixels = ReadImagePow2(found.c_str(), width, height, hasAlpha, why);
    }
    if (!pixels)
        pixels = ReadImagePow2(name.c_str(), width, height, hasAlpha, why);
    if (!pixels)
        return nullptr;
    if (!PixelBytes(*width, *height)) {
        ImageFree(pixels);
        return nullptr;
    }
    return ToCHeap(pixels, *width, *height);
}

void SgTextureManager::Load(int index, SgTexture2D *node)
{
    const std::string name = m_textures[index]->m_pImage->GetPath();
    int width = 0;
    int height = 0;
    // Scene content is untrusted: it reaches the network only when the host
    // allowed it for the document the texture belongs to.
    SgDocument *document = node ? node->GetDocument() : nullptr;
    const bool remote = document && document->Files().IsRemoteContentAllowed();
    bool fileAlpha = false;
    // The reader's reason is said here, with where the scene names the file.
    std::string why;
    unsigned char *pixels =
        LoadPixels(name, &width, &height, &fileAlpha, remote, node ? node->GetReadFile() : "", &why);
    CTextureObj &texture = *m_textures[index];
    if (!pixels && !texture.m_bUnreadTold) {
        texture.m_bUnreadTold = true;
        TellUnread(name, node, remote, why);
    }
    StoreImage(index, width, height, pixels, node, fileAlpha);
}

void SgTextureManager::TellUnread(const std::string &name, const SgTexture2D *node, bool remote,
                                  const std::string &why)
{
    // Said as the reader says its warnings: led by "Warning:" and where the
    // file gave the node, naming the node by the word the file uses for it
    // (and by its name) and the picture as the file wrote it.
    const std::string place = node ? node->GetReadPlacePrefix() : std::string();
    std::string kind;
    if (node)
        kind = " of Texture2" + (node->GetName().empty() ? std::string() : " \"" + node->GetName() + "\"");
    // An address is said bare, as the other messages about downloads say it.
    if (!remote && UrlDownloader::IsUrl(name))
        SgDiagWarning("Texture",
                      "Warning: %sThe texture %s%s is not downloaded: remote content is off; its shapes are drawn "
                      "without it",
                      place.c_str(), name.c_str(), kind.c_str());
    else
        SgDiagWarning("Texture",
                      "Warning: %sThe texture \"%s\"%s could not be read%s%s; its shapes are drawn without it",
                      place.c_str(), name.c_str(), kind.c_str(), why.empty() ? "" : ": ", why.c_str());
}

void SgTextureManager::StoreImage(int index, int width, int height, unsigned char *pixels, SgTexture2D *node,
                                  bool fileAlpha)
{
    CTextureObj *texture = GetTextureObj(index);
    if (!texture) {
        std::free(pixels);
        return;
    }
    Image2 &image = *texture->m_pImage;
    image.SetWidth(width);
    image.SetHeight(height);
    image.SetDepth(4);
    if (!pixels)
        return;
    const std::size_t bytes = PixelBytes(width, height);
    if (!bytes) {
        std::free(pixels);
        return;
    }
    texture->m_bLoaded = 1;
    texture->m_bTranslucent = false;
    for (std::size_t i = 3; i < bytes; i += 4) {
        if (!fileAlpha)
            pixels[i] = 255;
        else if (pixels[i] != 255)
            texture->m_bTranslucent = true;
    }
    if (node && node->m_genAlpha.Get(true) == 1)
        KeyTransparentColors(pixels, width, height, node->m_transpColors.GetValues(),
                             node->m_transpColorsTolerance.GetValues());
    image.SetData(pixels);
}

void SgTextureManager::Hold(SgTexture2D *node)
{
    if (!node || m_holder->IndexOf(node) >= 0)
        return;
    m_holder->AddChild(node);
}

int SgTextureManager::SetTexturePathesList(const char *list)
{
    std::vector<std::string> folders;
    int count = FileUtil::SetTexturePathes(list, folders);
    if (count > kMaxSearchFolders) {
        SgDiagWarning("Texture", "SgTextureManager: %d texture folders given; only the first %d are searched", count,
                      kMaxSearchFolders);
        count = kMaxSearchFolders;
    }
    for (int i = 0; i < kMaxSearchFolders; ++i)
        m_searchFolders[i] = i < count ? folders[i] : std::string();
    m_nSearchFolders = count;
    return count;
}

void SgTextureManager::DropLargeTextures(int maxWidth)
{
    for (std::size_t i = 0; i < m_textures.size();) {
        CTextureObj &texture = *m_textures[i];
        if (texture.m_pImage->GetWidth() > maxWidth) {
            texture.m_pImage->DeleteData();
            DeleteGLTexture(texture.GetGLName());
            m_textures.erase(m_textures.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void SgTextureManager::ForgetGLTextures()
{
    for (auto &texture : m_textures)
        texture->ForgetGLNames();
}
