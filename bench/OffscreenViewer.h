#pragma once
// A document of its own with its viewer at 640 x 480 and the offscreen
// context they draw into: what the benches that time whole frames start
// from.
#include <memory>

#include "engine/SgNodara.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/render/SgTextureManager.h"
#include "engine/viewer/SgViewer.h"
#include "platform/gl/OffscreenGLContext.h"

struct OffscreenViewer {
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    OffscreenViewer()
    {
        SgNodara::Init();
        context = std::make_unique<OffscreenGLContext>(kWidth, kHeight);
        context->MakeCurrent();
        document = SgDocument::Create();
        document->SetTextureMngrFactory(&SgTextureManager::DocumentFactory);
        viewer = document->Viewers().CreateDefaultViewer(nullptr, nullptr);
        viewer->SetSize(kWidth, kHeight);
    }
    OffscreenViewer(const OffscreenViewer &) = delete;
    OffscreenViewer &operator=(const OffscreenViewer &) = delete;
    // The context goes last, after what drew into it.
    ~OffscreenViewer()
    {
        context->MakeCurrent();
        delete viewer;
        SgDocument::Destroy(document);
    }

    std::unique_ptr<OffscreenGLContext> context;
    SgDocument *document = nullptr;
    SgViewer *viewer = nullptr;
};
