// headless_fennix IN.kvrx OUT.kvrx OUT.png: reads a scene, writes it again as
// scene text and draws it offscreen into a PNG picture, with no window and no
// toolkit: a host that links Fennix::Engine alone.
#include <fstream>
#include <memory>

#include "engine/SgNodara.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/BmpUtils.h"
#include "engine/viewer/SgViewer.h"
#include "solids/Solvane.h"

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    SgNodara::Init();
    solvane::Solvane::Init();
    SgDocument *document = SgDocument::Create();
    std::unique_ptr<SgViewer> viewer(document->Viewers().CreateDefaultViewer(nullptr, nullptr));  // offscreen
    viewer->SetSize(320, 240);
    SgSeparator *defaultView = viewer->GetViewport(0)->GetNodara();  // a file's saved view replaces it
    SgDocumentFiles &files = document->Files();  // the document's files, a service of its own
    bool ok = files.OpenFile(argv[1], true) == SgDocumentFiles::kReadDone && files.Save(argv[2], "kvrx");
    if (ok && viewer->GetViewport(0)->GetNodara() == defaultView)
        viewer->GetViewport(0)->Focus(nullptr, 1.1);  // the whole scene, seen from the front
    if (ok) {
        std::ofstream picture(argv[3], std::ios::binary);
        ok = BmpUtils::SaveBmpAsPng(viewer.get(), 320, 240, picture) && picture.flush().good();
    }
    viewer.reset();
    SgDocument::Destroy(document);
    return ok ? 0 : 1;
}
