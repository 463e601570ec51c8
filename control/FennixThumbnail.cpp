/*
 * Builds GetThumbnail's answer, a BMP file in base64 text, one band of rows per Step. CheckSize
 * refuses a bad size before any work is made. The constructor holds the viewer by handle and the
 * destructor drops it. Each Step looks the viewer up again, writes the BMP headers on the first
 * call only, then appends the next band's rows, and sets the answer when the last band is in or at
 * the first failure.
 */
#include "control/FennixThumbnail.h"

#include <sstream>
#include <string>

#include "engine/viewer/BmpUtils.h"
#include "engine/viewer/SgViewer.h"
#include "utilities/image/BmpWriter.h"

namespace fennix {

namespace {

std::string SizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

DispResult FennixThumbnail::CheckSize(std::int64_t width, std::int64_t height)
{
    const int largest = BmpUtils::MaxSide();
    if (width < 1 || height < 1 || width > largest || height > largest)
        return DispResult::Error(kErrParams, "GetThumbnail: " + SizeText(width, height) +
                                                 " is no size for a picture: each side 1 to " +
                                                 std::to_string(largest) + " pixels");
    // Sides that pass can still be refused by area: 4096 x 4097 is 16781312 pixels, over
    // kMaxPixels' 16777216.
    if (width * height > kMaxPixels)
        return DispResult::Error(
            kErrParams, "GetThumbnail: " + SizeText(width, height) + " is " + std::to_string(width * height) +
                            " pixels, more than one reply carries: a reply holds the picture in base64 (4 bytes "
                            "for 3 of a pixel) on one line of at most 64 MB, so at most " +
                            std::to_string(kMaxPixels) + " pixels (4096 x 4096, 16384 x 1024)");
    return DispResult::Ok();
}

FennixThumbnail::FennixThumbnail(SgViewer *viewer, int width, int height, std::int64_t bandPixels)
    : m_viewer(SgHandleTable::HoldViewer(viewer)), m_bands(width, height, bandPixels)
{
}

FennixThumbnail::~FennixThumbnail()
{
    // Only a handle that was actually held is dropped.
    if (m_viewer != SgHandleTable::kNoViewer)
        SgHandleTable::DropViewer(m_viewer);
}

bool FennixThumbnail::Step(DispResult &answer)
{
    const std::string size = SizeText(m_bands.GetWidth(), m_bands.GetHeight());
    // Looked up anew every step, since the viewer may close between steps; returning true ends the
    // work with that error.
    SgViewer *viewer = SgHandleTable::LookupViewer(m_viewer);
    if (!viewer) {
        answer = DispResult::Error(kErrFailed, "GetThumbnail: the view was closed before its picture of " + size +
                                                   " was drawn");
        return true;
    }
    // Headers go first and only once; the reserve asks for room for the headers plus every row's
    // bytes.
    if (!m_started) {
        m_started = true;
        BmpInfoHeader header;
        header.width = m_bands.GetWidth();
        header.height = m_bands.GetHeight();
        header.sizeImage = static_cast<std::uint32_t>(m_bands.BytesPerRow()) * static_cast<std::uint32_t>(header.height);
        std::ostringstream headers;
        WriteBmpHeaders(header, headers);
        const std::string bytes = headers.str();
        m_text.Reserve(bytes.size() + header.sizeImage);
        m_text.Append(bytes.data(), bytes.size());
    }
    // The band buffer is reused across steps, so only one band's rows are held at a time.
    m_rows.clear();
    if (!m_bands.DrawNext(viewer, m_rows)) {
        const std::string why = viewer->GetPrintError();
        answer = DispResult::Error(kErrFailed, "GetThumbnail: the view could not be drawn at " + size +
                                                   (why.empty() ? std::string() : ": " + why));
        return true;
    }
    m_text.Append(m_rows.data(), m_rows.size());
    // False tells the caller the answer is not ready; Step runs again for the next band.
    if (!m_bands.IsDone())
        return false;
    answer = DispResult::Ok(DispValue::Str(m_text.Finish()));
    return true;
}

} // namespace fennix
