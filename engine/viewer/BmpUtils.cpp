/*
 * Draws a viewer's scene into a 24-bit bitmap one band at a time through SgSnapshotBands, then
 * passes the finished bitmap to a consumer callback. The two consumers here write that bitmap to
 * the std::ostream carried in the void* user pointer, one as BMP and one as PNG. SaveBmp and
 * SaveBmpAsPng differ only in the consumer they pass.
 */
#include "engine/viewer/BmpUtils.h"

#include <GL/gl.h>

#include <ostream>

#include "engine/viewer/SgSnapshotBands.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "platform/gl/OffscreenGLContext.h"
#include "utilities/image/PngWriter.h"

namespace {

int WriteToStream(const BmpImage &bitmap, void *user)
{
    return WriteBmp(bitmap, *static_cast<std::ostream *>(user));
}

int WritePngToStream(const BmpImage &bitmap, void *user)
{
    const BmpInfoHeader &h = bitmap.header;
    // The PNG writer is only called for a 24-bit, bottom-up (positive height) bitmap whose pixels
    // cover BytesPerRow times height bytes. Any other bitmap returns 0, so DrawToBuffer reports
    // false.
    if (h.bitCount != 24 || h.height <= 0 ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.BytesPerRow()) * static_cast<std::size_t>(h.height))
        return 0;
    return WritePngFromBgrBottomUp(*static_cast<std::ostream *>(user), h.width, h.height, bitmap.pixels.data(),
                                   static_cast<std::size_t>(bitmap.BytesPerRow()))
               ? 1
               : 0;
}

} // namespace

int BmpUtils::MaxSide()
{
    return OffscreenGLContext::MaxSide();
}

bool BmpUtils::DrawToBuffer(SgViewer *viewer, int width, int height, Consumer consume, void *user)
{
    // All argument checks come before any drawing, so a bad size never creates a surface.
    if (!viewer || !consume || width < 1 || height < 1 || width > MaxSide() || height > MaxSide())
        return false;

    BmpImage bitmap;
    bitmap.header.width = width;
    bitmap.header.height = height;
    // The buffer is only reserved here and stays empty; SgSnapshotBands::DrawNext fills it band by
    // band.
    bitmap.header.sizeImage = static_cast<std::uint32_t>(bitmap.BytesPerRow()) * static_cast<std::uint32_t>(height);
    bitmap.pixels.reserve(bitmap.header.sizeImage);
    // A band at a time: the surface of a large picture would cost its GL
    // buffers (some 16 bytes a pixel) for the whole of it.
    SgSnapshotBands bands(width, height);
    // If any band fails, the function returns false at once and the consumer never sees a partial
    // bitmap.
    while (!bands.IsDone())
        if (!bands.DrawNext(viewer, bitmap.pixels))
            return false;
    // A frame that failed is no picture of the scene.
    return consume(bitmap, user) != 0;
}

bool BmpUtils::SaveBmp(SgViewer *viewer, int width, int height, std::ostream &out)
{
    return DrawToBuffer(viewer, width, height, &WriteToStream, &out);
}

bool BmpUtils::SaveBmpAsPng(SgViewer *viewer, int width, int height, std::ostream &out)
{
    return DrawToBuffer(viewer, width, height, &WritePngToStream, &out);
}
