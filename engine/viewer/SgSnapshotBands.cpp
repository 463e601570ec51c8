#include "engine/viewer/SgSnapshotBands.h"

#include <GL/gl.h>

#include <algorithm>

#include "engine/viewer/BmpUtils.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "platform/gl/OffscreenGLContext.h"

namespace {

// The most bytes of a band read back at once.
constexpr int kReadBytes = 64 * 1024;

} // namespace

SgSnapshotBands::SgSnapshotBands(int width, int height, std::int64_t bandPixels) : m_width(width), m_height(height)
{
    if (width < 1 || height < 1)
        return;
    const std::int64_t rows = std::max<std::int64_t>(1, bandPixels / width);
    m_bandRows = static_cast<int>(std::min<std::int64_t>(rows, height));
}

SgSnapshotBands::~SgSnapshotBands() = default;

int SgSnapshotBands::GetAccumulationBits() const
{
    return m_context ? m_context->GetPixelFormat().accumBits : 0;
}

bool SgSnapshotBands::DrawNext(SgViewer *viewer, std::vector<std::uint8_t> &rows)
{
    if (!viewer || IsDone() || m_bandRows < 1 || m_width > BmpUtils::MaxSide() || m_height > BmpUtils::MaxSide())
        return false;
    GLContext *previous = GLContext::GetCurrent();
    if (!m_context) {
        try {
            // Only anti-aliasing passes accumulate: one pass asks for no
            // accumulation buffer, whose 8 bytes a pixel the offscreen
            // library would otherwise hold for the whole snapshot.
            GLPixelFormat format = OffscreenGLContext::DefaultPixelFormat();
            if (viewer->IsShadowed() || viewer->GetPassCount() <= 1)
                format.accumBits = 0;
            // The band is read back from what was drawn: no second image to
            // show it on.
            format.doubleBuffer = false;
            m_context = std::make_unique<OffscreenGLContext>(m_width, m_bandRows, format);
        } catch (const SgError &error) {
            SgDiagError("Snapshot", "%s", error.what());
            return false;
        }
    }
    if (!m_context->MakeCurrent()) {
        if (previous)
            previous->MakeCurrent();
        return false;
    }
    const int oldWidth = viewer->GetWidth();
    const int oldHeight = viewer->GetHeight();
    // The whole picture's size, its lower edge moved down by the rows done:
    // the band's rows fall on the surface, the rest beside it.
    const int first = m_rowsDone;
    const int count = std::min(m_bandRows, m_height - first);
    viewer->Resize(0, -first, m_width, m_height - first);
    // A picture of part of the scene is no snapshot of it: a failed
    // traversal fails the whole draw.
    bool drawn = false;
    try {
        drawn = viewer->PrintScene();
    } catch (const std::exception &error) {
        SgDiagError("Snapshot", "%s", error.what());
        drawn = false;
    }
    if (drawn) {
        glFlush();
        glFinish();
        // The finished band as GL holds it: the accumulated passes are
        // returned into the colour buffer, which a copy of the surface's
        // memory may not show yet. Read a few rows at a time: a copy of the
        // whole band would be a second image as large as the surface.
        const int stripRows = std::max(1, std::min(count, kReadBytes / (m_width * 4)));
        std::vector<unsigned char> rgba(static_cast<size_t>(m_width) * stripRows * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // RGBA rows bottom-up into padded BGR rows bottom-up, as the file keeps them.
        const std::size_t stride = static_cast<std::size_t>(BytesPerRow());
        const std::size_t start = rows.size();
        rows.resize(start + stride * count, 0);
        for (int strip = 0; strip < count; strip += stripRows) {
            const int n = std::min(stripRows, count - strip);
            glReadPixels(0, strip, m_width, n, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (int y = 0; y < n; ++y) {
                const unsigned char *src = rgba.data() + static_cast<size_t>(y) * m_width * 4;
                std::uint8_t *dst = rows.data() + start + static_cast<size_t>(strip + y) * stride;
                for (int x = 0; x < m_width; ++x) {
                    dst[x * 3 + 0] = src[x * 4 + 2];
                    dst[x * 3 + 1] = src[x * 4 + 1];
                    dst[x * 3 + 2] = src[x * 4 + 0];
                }
            }
        }
        m_rowsDone += count;
    }
    m_context->ReleaseCurrent();
    if (previous)
        previous->MakeCurrent();
    viewer->SetSize(oldWidth, oldHeight);
    return drawn;
}
