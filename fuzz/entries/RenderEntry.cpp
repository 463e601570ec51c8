// The generator's scene drawn into a small picture, once plainly and once
// with shadows (the shadow library's captures and volumes), through the same
// offscreen path as `fennix --render`. Whatever the scene holds, a frame ends:
// a pass that meets too many shared nodes stops at its bound.
#include <memory>
#include <sstream>
#include <string>

#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/BmpUtils.h"
#include "engine/viewer/SgViewer.h"
#include "fuzz/FuzzEntries.h"

namespace {

// Small: the frames' fixed costs, not their pixels, are what an input tries.
constexpr int kSide = 48;

} // namespace

namespace fuzzentry {

int Render(const uint8_t *data, size_t size)
{
    const std::string text = SceneGrammarText(data, size);
    if (text.empty())
        return 0;
    FuzzDocument document(SgDocument::Create());
    if (!document)
        return 0;
    std::unique_ptr<SgViewer> viewer(document->Viewers().CreateDefaultViewer(nullptr, nullptr));
    if (!viewer)
        return 0;
    viewer->SetSize(kSide, kSide);
    SgSeparator *defaultView = viewer->GetViewport(0)->GetNodara();
    std::istringstream in(text);
    if (document->Files().ReadFileStream(in, "fuzz.kvrx", true) != SgDocumentFiles::kReadDone)
        return 0;
    if (viewer->GetViewport(0)->GetNodara() == defaultView)
        viewer->GetViewport(0)->Focus(nullptr, 1.1);
    for (bool shadows : {false, true}) {
        viewer->SetShadowed(shadows);
        std::ostringstream picture;
        BmpUtils::SaveBmp(viewer.get(), kSide, kSide, picture);
    }
    return 0;
}

} // namespace fuzzentry
