#include "host/window/SignalExit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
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

// A signal is only noted inside the handler: a flag, and one byte down a
// pipe whose reading end the loop watches like any socket. A client that
// keeps the channel busy keeps the toolkit in its idle time, round after
// round, without coming back to the loop (the program went on answering for
// as long as the stream lasted); the flag stops the channel taking more, and
// the loop then reads the pipe.
int s_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t s_signalled = 0;

void NoteSignal(int)
{
    s_signalled = 1;
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a signal the loop has not read yet.
    [[maybe_unused]] const ssize_t written = write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

class SignalNoted : public wxEventLoopSourceHandler {
public:
    void OnReadWaiting() override
    {
        s_signalled = 1;
        char bytes[64];
        while (read(s_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (s_modal.ending)
            return;
        s_modal.ending = true;
        EndStep();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}
};

SignalNoted s_signalNoted;

} // namespace

void EndOnSignals()
{
    s_modal.Register();
    if (s_signalPipe[0] < 0) {
        if (pipe2(s_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            // No pipe to be had: the toolkit's handlers, slower under a busy channel.
            for (int signal : {SIGTERM, SIGINT, SIGHUP})
                wxTheApp->SetSignalHandler(signal, [](int) { s_signalNoted.OnReadWaiting(); });
            return;
        }
        // The source lives as long as the program: it is never removed.
        wxEventLoopBase::AddSourceForFD(s_signalPipe[0], &s_signalNoted, wxEVENT_SOURCE_INPUT);
    }
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool EndingOnSignal()
{
    return s_signalled != 0;
}
