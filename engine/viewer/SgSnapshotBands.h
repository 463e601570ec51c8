#pragma once
// A snapshot of a viewer drawn a band of rows at a time, the bottom band
// first (the order a BMP file keeps its rows in). The offscreen surface
// holds one band, and each band is drawn with the whole picture's camera
// and size, its rows shifted into the surface: so a picture up to
// MaxSide() a side costs the GL memory of one band, the bands meet without
// a seam, and a caller may do other work between bands (the scripting
// channel serves its other clients, the window and signals between them).
//
//   SgSnapshotBands bands(4096, 4096);
//   std::vector<std::uint8_t> rows;          // BGR, padded, bottom-up
//   while (!bands.IsDone())
//       if (!bands.DrawNext(viewer, rows))
//           break;                           // viewer->GetPrintError() says why
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/NodaraExport.h"

class OffscreenGLContext;
class SgViewer;

class NODARA_API SgSnapshotBands {
public:
    // A band holds at most this many pixels (a row at least): about the
    // work of one frame of a large window.
    static constexpr std::int64_t kBandPixels = std::int64_t{1} << 20;

    SgSnapshotBands(int width, int height, std::int64_t bandPixels = kBandPixels);
    ~SgSnapshotBands();
    SgSnapshotBands(const SgSnapshotBands &) = delete;
    SgSnapshotBands &operator=(const SgSnapshotBands &) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Rows per band (the last band may have fewer).
    int GetBandRows() const { return m_bandRows; }
    int GetBandCount() const { return m_bandRows > 0 ? (m_height + m_bandRows - 1) / m_bandRows : 0; }
    int GetRowsDone() const { return m_rowsDone; }
    bool IsDone() const { return m_rowsDone >= m_height; }
    // Bytes of one row as the file keeps it: blue, green, red, padded to 4.
    int BytesPerRow() const { return (m_width * 3 + 3) / 4 * 4; }

    // Draws the next band of the viewer's scene (all anti-aliasing passes)
    // and appends its rows to `rows`. False, appending nothing, without a
    // viewer, for a size outside 1 to BmpUtils::MaxSide(), when no context
    // can be made, when every band is drawn, or when a traversal of the
    // scene failed (the viewer's GetPrintError() says why). The viewer's
    // size and the context current before are as they were afterwards.
    bool DrawNext(SgViewer *viewer, std::vector<std::uint8_t> &rows);

    // Bits per channel of the band surface's accumulation buffer, once the
    // first band made it: 0 where the viewer draws one pass (a plain or a
    // shadowed picture), which accumulates nothing.
    int GetAccumulationBits() const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bandRows = 0;
    int m_rowsDone = 0;
    // Made for the first band and kept for the next ones.
    std::unique_ptr<OffscreenGLContext> m_context;
};
