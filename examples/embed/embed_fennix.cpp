// A wx program that embeds the Fennix control: one frame, the control
// filling it, a scene named on the command line. The control brings its own
// canvas, toolbars and scene-tree pane; the program only listens to its
// events.
//
//   embed_fennix [SCENE.kvrx]
#include <cstdio>

#include <wx/app.h>
#include <wx/frame.h>

#include "control/wx/FennixCtrl.h"
#include "engine/SgNodara.h"
#include "facade/CDrevon.h"
#include "facade/SceneFiles.h"
#include "solids/Solvane.h"

class EmbedApp : public wxApp {
public:
    bool OnInit() override
    {
        SgNodara::Init();
        solvane::Solvane::Init();
        auto *frame = new wxFrame(nullptr, wxID_ANY, "Embedded Fennix", wxDefaultPosition, wxSize(800, 600));
        fennix::FennixProperties properties;
        // Without a scene named, the control starts with an empty one.
        if (argc > 1)
            properties.fileName = argv[1].utf8_string();
        properties.toolBarConfig = 1;  // toolbars and the scene tree shown
        auto *ctrl = new FennixCtrl(frame, properties);
        if (!ctrl->IsReady()) {
            std::fprintf(stderr, "embed_fennix: the control could not start (no OpenGL visual?)\n");
            frame->Destroy();
            return false;
        }
        m_session = ctrl->Control().Events().Subscribe([](const fennix::FennixEvent &event) {
            if (event.name == "StartSession")
                std::printf("session started\n");
            else if (event.name == "CreateToolFinish")
                std::printf("an object was created\n");
            std::fflush(stdout);
        });
        frame->Bind(wxEVT_CLOSE_WINDOW, [ctrl](wxCloseEvent &event) {
            // The scene's changes since it was read or saved; Save(0) through
            // the dispatch table would write them.
            if (ctrl->GetFacade()->GetFiles().IsModified())
                std::printf("the scene had changes that were not saved\n");
            event.Skip();
        });
        frame->Show();
        return true;
    }

private:
    SgSubscription m_session;
};

wxIMPLEMENT_APP(EmbedApp);
