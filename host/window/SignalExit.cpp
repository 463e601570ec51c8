#include "host/window/SignalExit.h"

#include <algorithm>
#include <csignal>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

namespace {

// The modal dialogs open now, innermost last; once the program ends, any
// that would open is answered "cancel" without showing.
class ModalDialogs : public wxModalDialogHook {
public:
    bool ending = false;
    std::vector<wxDialog *> open;

protected:
    int Enter(wxDialog *dialog) override
    {
        if (ending)
            return wxID_CANCEL;
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog *dialog) override { open.erase(std::remove(open.begin(), open.end(), dialog), open.end()); }
};

ModalDialogs s_modal;
// Between two looks at whether the loops have unwound.
constexpr int kUnwindCheckMs = 20;

// One step towards the end: the innermost modal dialog or loop is left, and
// the main loop ends once it is the only one running. A dialog's own code
// may still run after it is cancelled (and ask nothing more), so this looks
// again from the loop rather than ending everything at once.
void EndStep()
{
    wxEventLoopBase *active = wxEventLoopBase::GetActive();
    if (!active || active->IsMain()) {
        if (s_modal.open.empty()) {
            wxTheApp->ExitMainLoop();
            return;
        }
    }
    if (!s_modal.open.empty() && s_modal.open.back()->IsModal())
        s_modal.open.back()->EndModal(wxID_CANCEL);
    else if (active && !active->IsMain())
        active->ScheduleExit(wxID_CANCEL);
    auto *later = new wxTimer();
    later->Bind(wxEVT_TIMER, [later](wxTimerEvent &) {
        later->Stop();
        wxTheApp->CallAfter([later] { delete later; });
        EndStep();
    });
    later->StartOnce(kUnwindCheckMs);
}

} // namespace

void EndOnSignals()
{
    s_modal.Register();
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        wxTheApp->SetSignalHandler(signal, [](int) {
            if (s_modal.ending)
                return;
            s_modal.ending = true;
            EndStep();
        });
}
