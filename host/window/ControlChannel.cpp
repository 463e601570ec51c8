#include "host/window/ControlChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <climits>
#include <poll.h>
#include <unistd.h>

#include "control/FennixChannel.h"
#include "control/FennixControl.h"
#include "control/FennixSocketServer.h"
#include "host/window/SignalExit.h"

namespace {

class Channel;

// Told by the toolkit when a socket of the channel is ready.
class FdHandler : public wxEventLoopSourceHandler {
public:
    explicit FdHandler(Channel &channel) : m_channel(channel) {}
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { OnReadWaiting(); }

private:
    Channel &m_channel;
};

class StdinHandler : public wxEventLoopSourceHandler {
public:
    explicit StdinHandler(Channel &channel) : m_channel(channel) {}
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { OnReadWaiting(); }

private:
    Channel &m_channel;
};

// Standard output is ready for more of the replies that wait.
class StdoutHandler : public wxEventLoopSourceHandler {
public:
    explicit StdoutHandler(Channel &channel) : m_channel(channel) {}
    void OnReadWaiting() override {}
    void OnWriteWaiting() override;
    void OnExceptionWaiting() override { OnWriteWaiting(); }

private:
    Channel &m_channel;
};

// The replies and events of the standard-output client, written only as far
// as its reader takes them: a client that leaves them unread never holds the
// window in a write. Its lines wait meanwhile, as a socket client's do, and
// one that reads nothing while kMaxPending piles up is let go.
class StdoutQueue {
public:
    void Add(const std::string &line)
    {
        if (m_gone)
            return;
        // One reply however large is kept; the limit is for lines that pile
        // up unread.
        if (!m_out.empty() && m_out.size() + line.size() > fennix::FennixSocketServer::kMaxPending) {
            m_gone = true;
            m_out.clear();
            return;
        }
        m_out += line;
        m_out += '\n';
        Flush();
    }
    // Writes what the reader takes now, never waiting for it.
    void Flush()
    {
        while (!m_gone && m_out.size() > m_sent) {
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            int polled;
            do
                polled = poll(&ready, 1, 0);
            while (polled < 0 && errno == EINTR);
            if (polled <= 0)
                break;
            if (ready.revents & (POLLERR | POLLNVAL)) {
                Lose();
                break;
            }
            // A pipe that polls writable takes PIPE_BUF bytes without waiting.
            const std::size_t size = std::min<std::size_t>(m_out.size() - m_sent, PIPE_BUF);
            const ssize_t n = write(STDOUT_FILENO, m_out.data() + m_sent, size);
            if (n > 0)
                m_sent += static_cast<std::size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            else if (!(n < 0 && errno == EINTR))
                Lose();
        }
        if (m_sent == m_out.size() || m_sent > (1u << 16)) {
            m_out.erase(0, m_sent);
            m_sent = 0;
        }
    }
    // What waits still goes to a reader that takes it within `ms`
    // (the window is closing: the replies answered so far are the client's).
    void Drain(int ms)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (Flush(); Unread() > 0 && !m_gone; Flush()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
                break;
        }
    }
    std::size_t Unread() const { return m_out.size() - m_sent; }
    // Its reader went, or left kMaxPending unread.
    bool Gone() const { return m_gone; }

private:
    void Lose()
    {
        m_gone = true;
        m_out.clear();
        m_sent = 0;
    }
    std::string m_out;
    std::size_t m_sent = 0;
    bool m_gone = false;
};

// Counts the modal dialogs open now, whoever opened them.
class ModalCount : public wxModalDialogHook {
public:
    int Depth() const { return m_depth; }

protected:
    int Enter(wxDialog *) override
    {
        ++m_depth;
        return wxID_NONE;
    }
    void Exit(wxDialog *) override { --m_depth; }

private:
    int m_depth = 0;
};

class Channel {
public:
    // The control is the window's own (its FennixCtrl's): one control per
    // window, whatever serves it.
    explicit Channel(fennix::FennixControl &control)
        : m_control(control), m_server(m_control), m_handler(*this), m_stdinHandler(*this), m_stdoutHandler(*this)
    {
        m_modal.Register();
        m_roundTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { NextRound(); });
        // What a script asks to be shown (the about box) opens from the
        // window's own loop once the reply is out, never on the channel's stack.
        m_control.SetDeferrer([](std::function<void()> work) { wxTheApp->CallAfter(std::move(work)); });
    }
    ~Channel()
    {
        m_timer.Stop();
        m_roundTimer.Stop();
        delete m_stdinSource;
        delete m_stdoutSource;
        m_stdio.reset();
        m_stdout.Drain(kDrainAtCloseMs);
        DropSources();
        m_server.Close();
        m_control.SetDeferrer(nullptr);
        // The channel plugged the control into the facade; it leaves as it was.
        m_control.Destroy();
    }

    bool Start(drevon::CDrevon *facade, const std::string &path, std::string &error)
    {
        if (m_control.GetFacade() != facade)
            m_control.Attach(facade);
        if (!m_server.Listen(path, error))
            return false;
        Watch();
        StartTimer();
        return true;
    }
    const std::string &Path() const { return m_server.GetPath(); }

    // The same lines on standard input and output.
    void StartStdio(drevon::CDrevon *facade)
    {
        if (m_control.GetFacade() != facade)
            m_control.Attach(facade);
        // What was printed before (the socket's path) goes ahead of the lines.
        std::fflush(stdout);
        m_stdio = std::make_unique<fennix::FennixChannel>(m_control, [this](const std::string &line) {
            m_stdout.Add(line);
            WatchStdout();
        });
        m_stdinOpen = true;
        WatchStdin();
        StartTimer();
    }
    // Standard input is ready: one read, which does not block then; its
    // lines are answered a turn at a time, as a socket client's.
    void ReadStdin()
    {
        if (!MayServe() || !StdioMayServe()) {
            Pause();
            return;
        }
        char buffer[65536];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n > 0) {
            m_stdio->Append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        } else {
            // Input ended: a last line without its end is still a request;
            // the window stays.
            m_stdinOpen = false;
            delete m_stdinSource;
            m_stdinSource = nullptr;
            m_stdio->Append("\n", 1);
        }
        Serve();
    }
    void StartSession() { m_control.FireStartSession(); }

    void Serve()
    {
        m_stdout.Flush();
        WatchStdout();
        if (!MayServe()) {
            Pause();
            return;
        }
        bool did = false;
        Served([&] {
            did = m_server.Poll(0);
            if (m_stdio && m_stdio->HasLine() && StdioMayServe()) {
                m_stdio->ServeTurn();
                did = true;
            }
        });
        m_stdout.Flush();
        WatchStdout();
        if (did) {
            // More may wait: the next round comes once the loop has taken
            // keys, signals and timers (a socket that stays readable would
            // come first every time). The canvas is drawn meanwhile by the
            // paint pacer's timer (SgPaintPacer), which the toolkit's own
            // redraw under such a stream was not.
            Pause();
            ServeNextRound();
            return;
        }
        Watch();
        WatchStdin();
    }
    bool IsBusy() const { return m_busy; }
    // Standard output took some of what waited: more lines may be answered.
    void StdoutReady()
    {
        m_stdout.Flush();
        WatchStdout();
        Serve();
    }
    // Asked to stop while a request runs: it stops once that is answered.
    void StopWhenDone() { m_stopWanted = true; }

private:
    // How long a closing window waits for its standard-output reader to take
    // the replies it was given.
    static constexpr int kDrainAtCloseMs = 2000;
    // The longest a busy channel keeps the loop's timers waiting.
    static constexpr int kLoopTurnMs = 5;
    // Requests are served one at a time from the window's own loop: never
    // from a loop that a request, a dialog or a message box runs (they wait
    // there and are answered in order once it ends).
    bool MayServe() const
    {
        const wxEventLoopBase *active = wxEventLoopBase::GetActive();
        return !m_busy && m_modal.Depth() == 0 && active && active->IsMain() && !active->IsYielding() &&
               !EndingOnSignal();
    }
    // The standard-input client's lines wait while its replies pile up
    // unread, and are not read at all once it is let go.
    bool StdioMayServe() const
    {
        return !m_stdout.Gone() && m_stdout.Unread() < fennix::FennixSocketServer::kServeBelow;
    }
    template <class Work>
    void Served(Work &&work)
    {
        m_busy = true;
        work();
        m_busy = false;
        if (m_stopWanted)
            wxTheApp->CallAfter([] { StopControlChannel(); });
    }
    // While nothing may be served, the sockets are not watched (a socket
    // that stays readable would wake the loop without end); the timer takes
    // them up again.
    void Pause()
    {
        DropSources();
        delete m_stdinSource;
        m_stdinSource = nullptr;
    }
    // The next round of a busy channel, asked for once at a time, comes from
    // the loop's idle call, and from a timer of no delay once kLoopTurnMs
    // have passed since a round last came that way; neither waits when
    // nothing else does, so a client that waits for each reply loses no
    // time. The toolkit's idle processing goes on calling idle work for as
    // long as more keeps coming and no window-system event waits: on idle
    // calls alone a stream that never ran dry kept the loop from its timers,
    // and the canvas from the paint pacer's, for the whole stream. Every
    // round on a timer would keep the loop from its idle work (the calls left
    // for later, the toolkit's redraws), and costs a stream a third more
    // time.
    void ServeNextRound()
    {
        if (m_roundAsked)
            return;
        m_roundAsked = true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastTimerRound >= std::chrono::milliseconds(kLoopTurnMs)) {
            m_lastTimerRound = now;
            m_roundTimer.StartOnce(0);
            return;
        }
        wxTheApp->CallAfter([alive = std::weak_ptr<Channel *>(m_self)] {
            if (const auto self = alive.lock())
                (*self)->NextRound();
        });
    }
    void NextRound()
    {
        m_roundAsked = false;
        Serve();
    }
    void StartTimer()
    {
        if (m_timer.IsRunning())
            return;
        // A client that reads slowly is written to on the next rounds.
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { Serve(); });
        m_timer.Start(50);
    }
    void WatchStdin()
    {
        if (m_stdio && m_stdinOpen && !m_stdinSource && !m_stdio->HasLine() && StdioMayServe())
            m_stdinSource = wxEventLoopBase::AddSourceForFD(STDIN_FILENO, &m_stdinHandler, wxEVENT_SOURCE_INPUT);
    }
    // Standard output is watched while replies wait for its reader.
    void WatchStdout()
    {
        const bool waiting = m_stdout.Unread() > 0 && !m_stdout.Gone();
        if (waiting && !m_stdoutSource)
            m_stdoutSource = wxEventLoopBase::AddSourceForFD(STDOUT_FILENO, &m_stdoutHandler, wxEVENT_SOURCE_OUTPUT);
        else if (!waiting && m_stdoutSource) {
            delete m_stdoutSource;
            m_stdoutSource = nullptr;
        }
    }
    void DropSources()
    {
        for (auto &s : m_sources)
            delete s.second;
        m_sources.clear();
    }
    // One toolkit source per socket, kept in step with the server's.
    void Watch()
    {
        const std::vector<int> fds = m_server.Fds();
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            if (std::find(fds.begin(), fds.end(), it->first) == fds.end()) {
                delete it->second;
                it = m_sources.erase(it);
            } else {
                ++it;
            }
        }
        for (int fd : fds)
            if (!m_sources.count(fd))
                if (wxEventLoopSource *source = wxEventLoopBase::AddSourceForFD(fd, &m_handler, wxEVENT_SOURCE_INPUT))
                    m_sources[fd] = source;
    }

    fennix::FennixControl &m_control;
    fennix::FennixSocketServer m_server;
    FdHandler m_handler;
    StdinHandler m_stdinHandler;
    StdoutHandler m_stdoutHandler;
    ModalCount m_modal;
    std::map<int, wxEventLoopSource *> m_sources;
    std::unique_ptr<fennix::FennixChannel> m_stdio;
    wxEventLoopSource *m_stdinSource = nullptr;
    StdoutQueue m_stdout;
    wxEventLoopSource *m_stdoutSource = nullptr;
    bool m_stdinOpen = false;
    bool m_busy = false;
    bool m_stopWanted = false;
    wxTimer m_timer;
    // Between two rounds of a busy channel: the round asked for (at most
    // one at a time), and when one last came by the timer; the idle call
    // finds the channel only while it lives.
    bool m_roundAsked = false;
    std::chrono::steady_clock::time_point m_lastTimerRound;
    wxTimer m_roundTimer;
    std::shared_ptr<Channel *> m_self = std::make_shared<Channel *>(this);
};

void FdHandler::OnReadWaiting()
{
    m_channel.Serve();
}

void StdinHandler::OnReadWaiting()
{
    m_channel.ReadStdin();
}

void StdoutHandler::OnWriteWaiting()
{
    m_channel.StdoutReady();
}

std::unique_ptr<Channel> s_channel;

} // namespace

std::string StartControlChannel(fennix::FennixControl &control, drevon::CDrevon *facade, const std::string &path,
                                std::string &error)
{
    s_channel = std::make_unique<Channel>(control);
    if (!s_channel->Start(facade, path, error)) {
        s_channel.reset();
        return std::string();
    }
    return s_channel->Path();
}

bool StartControlStdio(fennix::FennixControl &control, drevon::CDrevon *facade)
{
    if (!s_channel)
        s_channel = std::make_unique<Channel>(control);
    s_channel->StartStdio(facade);
    return true;
}

void StartControlSession()
{
    if (s_channel)
        s_channel->StartSession();
}

void StopControlChannel()
{
    // Never under a request that is being answered: it stops after it.
    if (s_channel && s_channel->IsBusy()) {
        s_channel->StopWhenDone();
        return;
    }
    s_channel.reset();
}
