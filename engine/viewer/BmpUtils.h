#pragma once
// Snapshots of a viewer: its scene drawn at any size into a 24-bit
// device-independent bitmap of its own (a separate offscreen context, so the
// viewer's own context and size are left as they were), handed to a
// consumer; SaveBmp writes the bitmap as a BMP file.
//
//   std::ofstream out("view.bmp", std::ios::binary);
//   BmpUtils::SaveBmp(viewer, 640, 480, out);
#include <iosfwd>
#include "engine/core/NodaraExport.h"
#include "utilities/image/BmpWriter.h"

class SgViewer;

class NODARA_API BmpUtils {
public:
    // The largest side a snapshot may have (the offscreen surface's limit).
    static int MaxSide();

    using Consumer = int (*)(const BmpImage &bitmap, void *user);
    // Draws the viewer's scene at width x height (all anti-aliasing passes)
    // and calls `consume`. False without a viewer, for a size outside 1 to
    // MaxSide(), when no context can be made or when a traversal of the
    // scene failed (the viewer's GetPrintError() says why); the consumer is
    // not called then. Otherwise whether the consumer returned non-zero. The context that
    // was current before is current again afterwards.
    static bool DrawToBuffer(SgViewer *viewer, int width, int height, Consumer consume, void *user);
    // DrawToBuffer with the BMP writer.
    static bool SaveBmp(SgViewer *viewer, int width, int height, std::ostream &out);
    // The same bitmap SaveBmp writes, encoded as a PNG file instead
    // (utilities/image/PngWriter.h).
    static bool SaveBmpAsPng(SgViewer *viewer, int width, int height, std::ostream &out);
};
