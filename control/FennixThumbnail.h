#pragma once
// GetThumbnail's picture, drawn over several steps: each step draws one
// band of rows (about a frame's work, see SgSnapshotBands) and encodes it,
// so that a channel serves its other clients, the window and the signals
// between the bands, and a picture costs the memory of its text and of one
// band, never its whole GL surface.
//
// The answer is a BMP file in base64 on one reply line, which the channel
// and its client hold whole: a picture is at most kMaxPixels, so that the
// line stays within what the channel keeps for a client unread (64 MB).
#include <cstdint>
#include <vector>

#include "control/FennixBase64.h"
#include "control/FennixExport.h"
#include "control/FennixValue.h"
#include "engine/core/SgHandleTable.h"
#include "engine/viewer/SgSnapshotBands.h"

class SgViewer;

namespace fennix {

class FENNIX_API FennixThumbnail : public DispWork {
public:
    // 4 bytes of base64 carry 3 bytes of a pixel: 4096 x 4096 is a reply of
    // 64 MB.
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

    // The refusal of a size the picture cannot have (an ok result for one
    // it can), said before any view is asked for.
    static DispResult CheckSize(std::int64_t width, std::int64_t height);

    // The viewer's scene at width x height; the viewer is looked up again at
    // every step, and its closing meanwhile is the answer's error.
    FennixThumbnail(SgViewer *viewer, int width, int height, std::int64_t bandPixels = SgSnapshotBands::kBandPixels);
    ~FennixThumbnail() override;
    FennixThumbnail(const FennixThumbnail &) = delete;
    FennixThumbnail &operator=(const FennixThumbnail &) = delete;

    bool Step(DispResult &answer) override;
    int GetBandCount() const { return m_bands.GetBandCount(); }

private:
    SgHandleTable::ViewerHandle m_viewer = SgHandleTable::kNoViewer;
    SgSnapshotBands m_bands;
    Base64Writer m_text;
    std::vector<std::uint8_t> m_rows;
    bool m_started = false;
};

} // namespace fennix
