#pragma once
// A whole viewer frame at 640 x 480, with or without shadows, of a scene read
// from a file the way the host reads it: what the shadow benches time.
#include <GL/gl.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>

#include "bench/OffscreenViewer.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"

struct ViewerFrame : OffscreenViewer {
    explicit ViewerFrame(const std::string &path)
    {
        viewer->SetPassCount(1);
        SgSeparator *defaultView = viewer->GetViewport(0)->GetNodara();
        if (document->Files().OpenFile(path.c_str(), true) != SgDocumentFiles::kReadDone)
            std::fprintf(stderr, "bench: %s not read\n", path.c_str());
        if (viewer->GetViewport(0)->GetNodara() == defaultView)
            viewer->GetViewport(0)->Focus(nullptr, 1.1);
    }

    // Searched when first moved: a graph of shared nodes may stand for more
    // nodes than a walk should meet.
    static SgObject *FirstObject(SgNode *node)
    {
        if (node->IsObject())
            return static_cast<SgObject *>(node);
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (SgObject *object = FirstObject(node->GetChild(i)))
                return object;
        return nullptr;
    }

    // What one frame took until GL finished it, in milliseconds: of wall
    // time, and of the process's processor time (the GL's drawing threads
    // included), which a machine others load leaves as it is.
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    Times Measure(bool shadows)
    {
        context->MakeCurrent();
        viewer->SetShadowed(shadows);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessMilliseconds();
        viewer->Render(false);
        glFinish();
        Times t;
        t.cpu = ProcessMilliseconds() - cpuStart;
        t.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return t;
    }
    double Frame(bool shadows) { return Measure(shadows).wall; }
    static double ProcessMilliseconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
    // Moves the first object of the scene.
    void Move(int step)
    {
        if (!moved)
            moved = FirstObject(document->GetRoot());
        if (moved)
            moved->GetTransform(true)->m_translation.Set(Vec3(0.01 * (step % 50), 0, 0));
    }

    SgObject *moved = nullptr;
};
