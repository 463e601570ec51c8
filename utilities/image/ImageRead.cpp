/*
 * Turns BMP, JPEG and PNG files into the bottom-up blue, green, red pixel buffers the header
 * describes, and resizes them. Each read picks a decoder from the file-name extension, gets
 * top-down red, green, blue rows, swaps red with blue and flips the rows in place, then widens
 * 3-byte pixels to 4 bytes when asked. ImageReadWithAlpha builds on ImageRead for files other than
 * PNG. ReadImagePow2 builds on ImageReadWithAlpha and scales through GL, and ReadImageWithScale
 * builds on ImageRead and fits with the ErrorWalk stepping. Sizes are checked against
 * IMAGE_MAX_PIXELS before a buffer of a caller-given size is allocated.
 */
#include "utilities/image/ImageRead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/SgDiagnostics.h"
#include "platform/gl/GLImageScale.h"
#include "utilities/StringUtil.h"
#include "utilities/image/BmpReader.h"
#include "utilities/image/JpegReader.h"
#include "utilities/image/PngReader.h"

namespace {

enum class ImageKind { None, Bmp, Jpeg, Png };

// The extension of the file name part, so that a dot in a folder name is
// never taken for one.
ImageKind KindOf(const char *path)
{
    // Example: "tex.d/wall" has no dot after its last slash and gives None; "a/b.Png" gives
    // ".Png", which matches ".PNG" because the comparison ignores letter case.
    std::string_view name(path);
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return ImageKind::None;
    std::string_view extension = name.substr(dot);
    if (SgIEquals(extension, ".JPG"))
        return ImageKind::Jpeg;
    if (SgIEquals(extension, ".BMP"))
        return ImageKind::Bmp;
    if (SgIEquals(extension, ".PNG"))
        return ImageKind::Png;
    return ImageKind::None;
}

// Both sides are widened before the product, so it is not computed in int.
std::size_t PixelCount(long long width, long long height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// A size a buffer may be made for.
bool SizeAllowed(long long width, long long height)
{
    // Both sides must be positive before the product is taken in long long. Example: 8192 x 8192
    // is 67108864 pixels, exactly the limit, and is allowed; one more row is refused.
    return width > 0 && height > 0 && width * height <= IMAGE_MAX_PIXELS;
}

// The nearest-neighbour walk of the fit-scaling along one axis: for each of
// `used` destination pixels, the source index it shows.
class ErrorWalk {
public:
    // The error starts at 2*source - used. Advance adds 2*source per step and takes off 2*used for
    // each source index passed. Example with source 4 and used 2: the error is 6, and the first
    // Advance subtracts 4 twice (6, 2, -2) to reach index 2, then adds 8 back to 6. The indices
    // shown are 0 and 2.
    ErrorWalk(int source, int used) : m_source(source), m_used(used), m_error(2 * source - used) {}

    int Index() const { return m_index; }
    void Advance()
    {
        while (m_error >= 0) {
            m_error -= 2 * m_used;
            ++m_index;
        }
        m_error += 2 * m_source;
        // Enlarging would step one past the last source pixel.
        m_index = static_cast<int>(std::min<long long>(m_index, m_source - 1));
    }

private:
    long long m_source;
    long long m_used;
    long long m_error;
    int m_index = 0;
};

} // namespace

void ImageFree(unsigned char *pixels)
{
    delete[] pixels;
}

// The fourth byte of each pixel is 0. A caller's `dst` must hold width*height*4 bytes.
unsigned char *fix_buffer_32(unsigned char *src, int width, int height, unsigned char *dst)
{
    // On a null source or a refused size, nothing is allocated and `src` is neither touched nor
    // freed.
    if (src == nullptr || !SizeAllowed(width, height))
        return nullptr;
    const std::size_t count = PixelCount(width, height);
    unsigned char *out = dst != nullptr ? dst : new (std::nothrow) unsigned char[count * 4];
    if (out == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        out[4 * i] = src[3 * i];
        out[4 * i + 1] = src[3 * i + 1];
        out[4 * i + 2] = src[3 * i + 2];
        out[4 * i + 3] = 0;
    }
    // Only a buffer made here takes the place of `src`, so `src` is freed only then; with a
    // caller's `dst`, both buffers stay the caller's.
    if (dst == nullptr)
        ImageFree(src);
    return out;
}

namespace {

// Red, green, blue (and alpha) top-down becomes blue, green, red (and
// alpha) bottom-up.
void ToBottomUpBgr(unsigned char *pixels, int width, int height, int channels)
{
    // First red and blue swap within every pixel, leaving a fourth byte where it is. Then row r
    // swaps with row height-1-r; the middle row of an odd height stays where it is.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    for (std::size_t i = 0; i < rowBytes * height; i += channels)
        std::swap(pixels[i], pixels[i + 2]);
    for (int r = 0; r < height / 2; ++r)
        std::swap_ranges(pixels + r * rowBytes, pixels + (r + 1) * rowBytes, pixels + (height - 1 - r) * rowBytes);
}

// Reads any kind in `channels` bytes a pixel (4 only for PNG, whose alpha
// comes along); top-down red, green, blue.
unsigned char *ReadTopDown(const char *path, ImageKind kind, int channels, int *width, int *height, bool *hasAlpha,
                           std::string *reason = nullptr)
{
    // `channels` only chooses between the two PNG readers; BMP and JPEG go to their own readers
    // whatever it is. Only a PNG failure is reported here: into `reason` when given, otherwise as
    // a diagnostics warning.
    switch (kind) {
    case ImageKind::Bmp:
        return ReadBmp(path, width, height);
    case ImageKind::Jpeg:
        return ReadJpeg(path, width, height);
    case ImageKind::Png: {
        std::string why;
        unsigned char *pixels = channels == 4 ? ReadPngRgba(path, width, height, hasAlpha, &why)
                                              : ReadPng(path, width, height, &why);
        if (pixels == nullptr && reason)
            *reason = why;
        else if (pixels == nullptr)
            SgDiagWarning("Image", "%s: %s", path, why.c_str());
        return pixels;
    }
    case ImageKind::None:
        break;
    }
    // None yields null, so a name with an unknown extension never gets the file opened.
    return nullptr;
}

} // namespace

unsigned char *ImageRead(const char *path, int *width, int *height, int widen)
{
    if (path == nullptr)
        return nullptr;
    int w = 0;
    int h = 0;
    unsigned char *pixels = ReadTopDown(path, KindOf(path), 3, &w, &h, nullptr);
    if (pixels == nullptr)
        return nullptr;
    // The flip runs on the 3-byte buffer before widening, because fix_buffer_32 copies pixels in
    // order.
    ToBottomUpBgr(pixels, w, h, 3);
    if (widen) {
        // fix_buffer_32 frees `pixels` only when it succeeds; on failure `pixels` is freed here,
        // so nothing stays allocated.
        unsigned char *wide = fix_buffer_32(pixels, w, h, nullptr);
        if (wide == nullptr) {
            ImageFree(pixels);
            return nullptr;
        }
        pixels = wide;
    }
    // The outputs are written only after every step has succeeded, so a failed read leaves them
    // untouched.
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return pixels;
}

unsigned char *ImageReadWithAlpha(const char *path, int *width, int *height, bool *hasAlpha, std::string *why)
{
    if (path == nullptr)
        return nullptr;
    const ImageKind kind = KindOf(path);
    int w = 0;
    int h = 0;
    bool alpha = false;
    unsigned char *pixels = nullptr;
    // Only the PNG path reads alpha. Other kinds come through ImageRead widened, where
    // fix_buffer_32 leaves the fourth byte at 0, and the loop below makes it 255.
    if (kind == ImageKind::Png) {
        pixels = ReadTopDown(path, kind, 4, &w, &h, &alpha, why);
        if (pixels == nullptr)
            return nullptr;
        ToBottomUpBgr(pixels, w, h, 4);
    } else {
        pixels = ImageRead(path, &w, &h, 1);
        if (pixels == nullptr)
            return nullptr;
        const std::size_t bytes = PixelCount(w, h) * 4;
        // Starting at 3 and stepping by 4 touches only the fourth byte of each pixel.
        for (std::size_t i = 3; i < bytes; i += 4)
            pixels[i] = 255;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (hasAlpha != nullptr)
        *hasAlpha = alpha;
    return pixels;
}

// Example: side 48 has lower 32 and upper 64, and 16 < 16 fails, so the tie goes to 64; side 40
// gives 8 < 24 and so 32. Working in long long keeps the doubling past 2^30 from overflowing.
int NearestPowerOfTwo(int side)
{
    if (side <= 0)
        return 64;
    long long lower = 1;
    while (lower * 2 <= side)
        lower *= 2;
    const long long upper = lower * 2;
    long long nearest = side - lower < upper - side ? lower : upper;
    // The larger power of a side above 2^30 does not fit an int.
    return static_cast<int>(std::min<long long>(nearest, 1LL << 30));
}

// Example: side 3000 lies between 2048 and 4096 and is nearer to 2048 (952 against 1096); with a
// limit of 1024 it becomes 1024.
int TexturePow2Side(int side, int maxTextureSize)
{
    int pow2 = NearestPowerOfTwo(side);
    return maxTextureSize > 0 ? std::min(pow2, maxTextureSize) : pow2;
}

// The GL context is checked before the output is allocated. When GLScaleImageBGRA fails, only the
// new buffer is freed and the input stays the caller's.
unsigned char *GL_ScaleImage(int widthIn, int heightIn, int widthOut, int heightOut, unsigned char *pixels)
{
    if (pixels == nullptr || !SizeAllowed(widthIn, heightIn) || !SizeAllowed(widthOut, heightOut) ||
        !GLHasCurrentContext())
        return nullptr;
    unsigned char *out = new (std::nothrow) unsigned char[PixelCount(widthOut, heightOut) * 4];
    if (out == nullptr)
        return nullptr;
    if (!GLScaleImageBGRA(widthIn, heightIn, pixels, widthOut, heightOut, out)) {
        ImageFree(out);
        return nullptr;
    }
    return out;
}

unsigned char *ReadImagePow2(const char *path, int *width, int *height, bool *hasAlpha, std::string *why)
{
    int fileWidth = 0;
    int fileHeight = 0;
    unsigned char *pixels = ImageReadWithAlpha(path, &fileWidth, &fileHeight, hasAlpha, why);
    if (pixels == nullptr)
        return nullptr;
    const int maxTextureSize = GLMaxTextureSize();
    const int w = TexturePow2Side(fileWidth, maxTextureSize);
    const int h = TexturePow2Side(fileHeight, maxTextureSize);
    // When the sizes already match, no scaling is attempted. A null `scaled` then means there was
    // nothing to do, and the size comparison below tells that apart from a failed scaling.
    unsigned char *scaled = (w == fileWidth && h == fileHeight)
                                ? nullptr
                                : GL_ScaleImage(fileWidth, fileHeight, w, h, pixels);
    if (scaled != nullptr) {
        ImageFree(pixels);
        pixels = scaled;
    } else if (w != fileWidth || h != fileHeight) {
        // Scaling failed: the picture as the file has it.
        if (width != nullptr)
            *width = fileWidth;
        if (height != nullptr)
            *height = fileHeight;
        return pixels;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return pixels;
}

void scale_buffers_dll(const unsigned char *src, int sw, int sh, unsigned char *dst, int dw, int dh)
{
    if (dst == nullptr || !SizeAllowed(dw, dh))
        return;
    // The whole destination is cleared first. The borders outside the used part are therefore
    // black, and a null or refused source leaves the destination all black.
    std::memset(dst, 0, PixelCount(dw, dh) * 4);
    if (src == nullptr || !SizeAllowed(sw, sh))
        return;

    // The used part keeps the source's proportions; a square source fills
    // the whole destination. Which side is fitted follows from the aspect
    // ratios, so that the used part never leaves the destination.
    int usedWidth = dw;
    int usedHeight = dh;
    int left = 0;
    int top = 0;
    if (sw != sh) {
        // Comparing sw*dh with sh*dw in long long compares the two aspect ratios without dividing.
        // Example: 100x50 into 64x64 gives 6400 > 3200, so the width is fitted, usedHeight is
        // 50*64/100 = 32 and top is 16, which uses rows 16 to 47.
        if (static_cast<long long>(sw) * dh <= static_cast<long long>(sh) * dw) {
            usedWidth = static_cast<int>(static_cast<float>(sw) * dh / sh);
            left = (dw - usedWidth) / 2;
        } else {
            usedHeight = static_cast<int>(static_cast<float>(sh) * dw / sw);
            top = (dh - usedHeight) / 2;
        }
    }
    // Keeps the float-rounded used sides inside the destination.
    usedWidth = std::clamp(usedWidth, 0, dw);
    usedHeight = std::clamp(usedHeight, 0, dh);

    ErrorWalk rows(sh, usedHeight);
    for (int y = 0; y < usedHeight; ++y, rows.Advance()) {
        // The source row is the walked row index times sw pixels of 4 bytes. The destination row
        // is offset by `top` rows and `left` pixels.
        const unsigned char *srcRow = src + PixelCount(rows.Index(), sw) * 4;
        unsigned char *dstRow = dst + (PixelCount(top + y, dw) + left) * 4;
        ErrorWalk columns(sw, usedWidth);
        for (int x = 0; x < usedWidth; ++x, columns.Advance())
            std::memcpy(dstRow + 4 * x, srcRow + 4 * columns.Index(), 4);
    }
}

unsigned char *ReadImageWithScale(long width, long height, const char *path, long *fileWidth, long *fileHeight,
                                  int fit)
{
    // The requested size is checked before the file is read, so a refused size never opens the
    // file.
    if (!SizeAllowed(width, height))
        return nullptr;
    int sw = 0;
    int sh = 0;
    unsigned char *pixels = ImageRead(path, &sw, &sh, 1);
    if (pixels == nullptr)
        return nullptr;
    // The file's size is reported as soon as it is known, so it is also set when the output
    // allocation below fails.
    if (fileWidth != nullptr)
        *fileWidth = sw;
    if (fileHeight != nullptr)
        *fileHeight = sh;
    // An exact size hands back the read buffer itself, without a copy.
    if (sw == width && sh == height)
        return pixels;

    unsigned char *out = new (std::nothrow) unsigned char[PixelCount(width, height) * 4];
    if (out == nullptr) {
        ImageFree(pixels);
        return nullptr;
    }
    if (fit) {
        scale_buffers_dll(pixels, sw, sh, out, static_cast<int>(width), static_cast<int>(height));
    } else {
        // The first pixels as they lie; a smaller picture leaves black behind.
        const std::size_t wanted = PixelCount(width, height) * 4;
        // Example: a 4x4 file into 8x8 without fit: 256 bytes are wanted and 64 are available. The
        // 64 bytes become the first 16 pixels, which is two destination rows of 8, and the other
        // 192 bytes are zeroed.
        const std::size_t available = PixelCount(sw, sh) * 4;
        const std::size_t copied = std::min(wanted, available);
        std::memcpy(out, pixels, copied);
        std::memset(out + copied, 0, wanted - copied);
    }
    ImageFree(pixels);
    return out;
}
