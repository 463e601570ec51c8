#include "host/RenderCommand.h"

#include "host/common/SceneFolder.h"
#include "host/common/SceneOutput.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "engine/SgNodara.h"
#include "solids/Solvane.h"
#include "engine/viewer/BmpUtils.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/render/SgTextureManager.h"
#include "engine/viewer/SgViewer.h"
#include "engine/render/SgViewport.h"
#include "platform/gl/GLContext.h"
#include "platform/SgReplacingFile.h"

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Accumulated anti-aliasing takes up to this many passes.
constexpr int kMaxPasses = 16;
// The scene fills this share of the picture's height when it is framed.
constexpr double kFrameFactor = 1.1;

constexpr char kRenderUsage[] =
    "usage: fennix --render IN --out FILE.bmp|FILE.png [--size WxH] [--aa N] [--shadows] [--allow-remote]\n";

enum class PictureFormat { Bmp, Png, Unknown };

// The picture's format follows the name's extension, in any case.
PictureFormat PictureFormatOf(const char *path)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".bmp")
        return PictureFormat::Bmp;
    if (extension == ".png")
        return PictureFormat::Png;
    return PictureFormat::Unknown;
}

struct DocumentDeleter {
    void operator()(SgDocument *document) const { SgDocument::Destroy(document); }
};

// The drawn document and its viewer, once the picture is written. The
// process ends right after: taking a scene of tens of thousands of objects
// apart node by node is work nobody waits for, on memory the system takes
// back at once. They stay reachable from here, so a leak checker sees
// nothing lost (`used`: a holder nobody reads would otherwise be optimised
// away, and the scene left unreachable).
struct KeptUntilExit {
    SgDocument *document = nullptr;
    SgViewer *viewer = nullptr;
};
[[gnu::used]] KeptUntilExit g_keptUntilExit;

bool ParseSide(const std::string &text, int &value)
{
    if (text.empty() || text.size() > 6)
        return false;
    int result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    if (result < 1 || result > BmpUtils::MaxSide())
        return false;
    value = result;
    return true;
}

} // namespace

bool ParseRenderSize(const char *text, int &width, int &height)
{
    if (!text)
        return false;
    const std::string size(text);
    const size_t x = size.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int w = 0;
    int h = 0;
    if (!ParseSide(size.substr(0, x), w) || !ParseSide(size.substr(x + 1), h))
        return false;
    if (static_cast<long long>(w) * h > kMaxRenderPixels)
        return false;
    width = w;
    height = h;
    return true;
}

int RunRenderCommand(const char *inPath, const char *outPath, int width, int height, int passes, bool allowRemote,
                     bool shadows)
{
    SgNodara::Init();
    solvane::Solvane::Init();  // the solid classes, so scenes with solids read and draw
    std::unique_ptr<SgDocument, DocumentDeleter> document(SgDocument::Create());
    if (!document) {
        std::fprintf(stderr, "fennix: no document could be made\n");
        return 1;
    }
    document->SetTextureMngrFactory(&SgTextureManager::DocumentFactory);
    FindTexturesBesideScene(document.get(), inPath);
    // External files named by an address are fetched only when asked for.
    document->Files().SetRemoteContentAllowed(allowRemote);
    // The viewer exists before the file is read, so that a saved view is
    // handed to it.
    std::unique_ptr<SgViewer> viewer(document->Viewers().CreateDefaultViewer(nullptr, nullptr));
    viewer->SetSize(width, height);
    // One pass unless anti-aliasing was asked for: the whole run is the
    // reading plus one frame.
    viewer->SetPassCount(passes);
    viewer->SetShadowed(shadows);
    SgSeparator *defaultView = viewer->GetViewport(0)->GetNodara();

    // The scene's arrays are built on the heap the frame will draw from:
    // set up for drawing before they are read, they fault their pages in as
    // the frame's own do, not page by page (most of a large scene's reading
    // time otherwise).
    PrepareHeapForDrawing();
    const int read = document->Files().OpenFile(inPath, true);
    if (read != SgDocumentFiles::kReadDone) {
        std::fprintf(stderr, "fennix: %s %s\n", inPath, SgDocumentFiles::Describe(read));
        return 1;
    }
    // Another program's file is seen through its first camera, as a viewer
    // opening it shows it; this system's files without a saved view, and
    // files without a camera, are framed whole.
    SgViewport *viewport = viewer->GetViewport(0);
    if (viewport->GetNodara() == defaultView && (!document->Files().IsForeignFile() || !viewport->ViewFromSceneCamera()))
        viewport->Focus(nullptr, kFrameFactor);

    // Written beside the file the name leads to and put in its place once
    // complete: a failed render never leaves half a picture.
    SgReplacingFile picture(outPath);
    if (!picture.IsOpen()) {
        std::fprintf(stderr, "fennix: %s could not be written: %s\n", outPath, picture.GetError().c_str());
        return 1;
    }
    bool drawn = false;
    bool outOfMemory = false;
    picture.WriteStream([&](std::ostream &out) {
        try {
            drawn = PictureFormatOf(outPath) == PictureFormat::Png
                        ? BmpUtils::SaveBmpAsPng(viewer.get(), width, height, out)
                        : BmpUtils::SaveBmp(viewer.get(), width, height, out);
        } catch (const std::bad_alloc &) {
            // The picture's buffers did not fit in the memory there is.
            drawn = false;
            outOfMemory = true;
        }
        return drawn;
    });
    if (!picture.GetError().empty()) {
        std::fprintf(stderr, "fennix: %s could not be written: %s\n", outPath, picture.GetError().c_str());
        return 1;
    }
    // A part the scene names but cannot show fails the command, as a shape
    // that cannot be built does: the picture would lack it. The frame has
    // imported every part it draws, so their imports tell.
    if (drawn && ReportUnreadableParts(*document, inPath))
        return 1;
    // And a boolean that could not be evaluated: the frame drew nothing for it.
    if (drawn && ReportFailedBooleans(*document, inPath))
        return 1;
    if (!drawn) {
        const std::string why = outOfMemory ? std::string("not enough memory for a picture of that size")
                                            : viewer->GetPrintError();
        std::fprintf(stderr, "fennix: the scene could not be drawn into %s%s%s\n", outPath,
                     why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    if (!picture.Commit()) {
        std::fprintf(stderr, "fennix: %s could not be written: %s\n", outPath, picture.GetError().c_str());
        return 1;
    }
    const int drawnPasses = shadows ? 1 : viewer->GetPassCount();
    std::printf("wrote %s (%d x %d, %d %s%s)\n", outPath, width, height, drawnPasses, drawnPasses == 1 ? "pass" : "passes",
                shadows ? ", shadows" : "");
    g_keptUntilExit = {document.release(), viewer.release()};
    return 0;
}

int RunRenderCommandLine(int argc, char **argv)
{
    const char *in = nullptr;
    const char *out = nullptr;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    int passes = 1;
    bool allowRemote = false;
    bool shadows = false;
    std::set<std::string> given;
    for (int i = 0; i < argc; ++i) {
        // Each option once: which of two sizes counts is no guess to make.
        if (argv[i][0] == '-' && !given.insert(argv[i]).second) {
            std::fprintf(stderr, "fennix: %s is given twice\n", argv[i]);
            std::fprintf(stderr, "%s", kRenderUsage);
            return 2;
        }
        if (std::strcmp(argv[i], "--allow-remote") == 0) {
            allowRemote = true;
        } else if (std::strcmp(argv[i], "--shadows") == 0) {
            shadows = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!ParseRenderSize(argv[++i], width, height)) {
                std::fprintf(stderr, "fennix: --size takes WxH, each side 1 to %d pixels and %lld pixels in all\n",
                             BmpUtils::MaxSide(), kMaxRenderPixels);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--aa") == 0 && i + 1 < argc) {
            if (!ParseSide(argv[++i], passes) || passes > kMaxPasses) {
                std::fprintf(stderr, "fennix: --aa takes a number of passes from 1 to %d\n", kMaxPasses);
                return 2;
            }
        } else if (!in && argv[i][0] != '-') {
            in = argv[i];
        } else {
            std::fprintf(stderr, "fennix: %s %s\n", argv[i][0] == '-' ? "unknown or incomplete option" : "unexpected argument",
                         argv[i]);
            std::fprintf(stderr, "%s", kRenderUsage);
            return 2;
        }
    }
    if (!in || !out) {
        std::fprintf(stderr, "fennix: --render needs %s\n", !in ? "a scene file" : "--out FILE");
        std::fprintf(stderr, "%s", kRenderUsage);
        return 2;
    }
    if (PictureFormatOf(out) == PictureFormat::Unknown) {
        std::fprintf(stderr, "fennix: --out %s: the picture is written as .bmp or .png; name the file so\n", out);
        return 2;
    }
    // Said before the scene is read and drawn, which may take long.
    std::string why;
    if (!SgReplacingFile::CanReplace(out, why)) {
        std::fprintf(stderr, "fennix: --out %s: %s\n", out, why.c_str());
        return 1;
    }
    if (shadows && passes > 1) {
        std::fprintf(stderr, "fennix: --shadows draws one pass; it does not go with --aa\n");
        return 2;
    }
    try {
        return RunRenderCommand(in, out, width, height, passes, allowRemote, shadows);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "fennix: not enough memory to draw %s at %d x %d pixels\n", in, width, height);
        return 1;
    }
}
