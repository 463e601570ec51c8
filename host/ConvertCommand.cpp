#include "host/ConvertCommand.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/SgNodara.h"
#include "engine/core/SgFieldMngr.h"
#include "platform/SgClock.h"
#include "solids/Solvane.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "host/common/SceneFolder.h"
#include "host/common/SceneOutput.h"

namespace {

// The document goes with the command on every way out.
struct DocumentDeleter {
    void operator()(SgDocument *document) const { SgDocument::Destroy(document); }
};

// The ids a write gives nodes that have none come from the clock; while a
// conversion writes, the clock stands at a time taken from the input's bytes,
// so that two conversions of one file write the same text and two files
// mostly different ids.
class ReproducibleIds {
public:
    explicit ReproducibleIds(const char *inPath) : m_clock(SecondsOf(inPath))
    {
        m_previous = SetClock(&m_clock);
        SgFieldMngr::ResetIDCounter();
    }
    ~ReproducibleIds() { SetClock(m_previous); }
    ReproducibleIds(const ReproducibleIds &) = delete;
    ReproducibleIds &operator=(const ReproducibleIds &) = delete;

private:
    static int64_t SecondsOf(const char *path)
    {
        // FNV-1a over the file, kept to the positive 31 bits a second takes.
        uint32_t hash = 2166136261u;
        std::ifstream in(path, std::ios::binary);
        for (std::istreambuf_iterator<char> at(in), end; at != end; ++at) {
            hash ^= static_cast<unsigned char>(*at);
            hash *= 16777619u;
        }
        return static_cast<int64_t>(hash & 0x7fffffffu);
    }

    SgVirtualClock m_clock;
    SgClock *m_previous = nullptr;
};

} // namespace

int RunConvertCommand(const char *inPath, const char *outPath)
{
    // Before anything is read: a name that promises a format fennix does not
    // write is a mistake on the command line, and nothing is written for it.
    SceneOutputKind kind;
    std::string why;
    if (!SceneOutputFor(outPath, kind, why)) {
        std::fprintf(stderr, "fennix: --convert %s: %s\n", outPath, why.c_str());
        return 2;
    }
    SgNodara::Init();
    solvane::Solvane::Init();  // the solid classes, so scenes with solids read and draw
    std::unique_ptr<SgDocument, DocumentDeleter> document(SgDocument::Create());
    if (!document) {
        std::fprintf(stderr, "fennix: no document could be made\n");
        return 1;
    }
    // The reader's own messages have gone to standard error already; this is
    // the one line that says the conversion failed.
    const int read = document->Files().OpenFile(inPath, true);
    if (read != SgDocumentFiles::kReadDone) {
        std::fprintf(stderr, "fennix: %s %s\n", inPath, SgDocumentFiles::Describe(read));
        return 1;
    }
    // A part the scene names but cannot show fails the command, as a shape
    // that cannot be built does: the output would lack it.
    if (ReportUnreadableParts(*document, inPath))
        return 1;
    // So does a boolean that cannot be evaluated, whatever the format: the
    // scene it names is not one that can be drawn or made a solid.
    if (ReportFailedBooleans(*document, inPath))
        return 1;
    // A file of another program is seen through its first camera, as --render
    // and the window show it: that view is written as the scene's saved view,
    // so that the converted scene shows what the file showed. Without a
    // camera nothing is kept, and the scene is framed whole as before.
    std::unique_ptr<SgViewer> viewer;
    if (kind == SceneOutputKind::SceneText && document->Files().IsForeignFile()) {
        viewer.reset(document->Viewers().CreateDefaultViewer(nullptr, nullptr));
        if (!viewer || viewer->GetViewportCount() == 0 || !viewer->GetViewport(0)->ViewFromSceneCamera())
            viewer.reset();
    }
    bool written = false;
    {
        const ReproducibleIds ids(inPath);
        written = WriteSceneOutput(*document, outPath, kind, why);
    }
    if (!written) {
        std::fprintf(stderr, "fennix: %s: %s\n", outPath, why.c_str());
        return 1;
    }
    return 0;
}
