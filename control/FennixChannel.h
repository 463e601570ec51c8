#pragma once
// One client's conversation with the control over JSON lines, without the
// transport: bytes come in through Feed, reply and event lines go out
// through the writer (each line without its "\n"; the writer adds it).
//
//   request  {"id": 7, "method": "SetFieldVal", "params": ["box", "translation", "(1,2,3)"]}
//   reply    {"id": 7, "result": ...}  or  {"id": 7, "error": {"code": ..., "message": ...}}
//   event    {"event": "ClickEvent", "params": ["box"]}
//
// A line that is no JSON, no request, or longer than the cap gets an error
// reply and is forgotten; the next line is read as usual. While a request
// runs nobody is asked anything (questions get the default answer, choosers
// "cancel"), and a warning or an error meant for the user becomes the
// request's error reply. A channel made after StartSession fired starts
// with that event.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "control/FennixEvents.h"
#include "control/FennixExport.h"

namespace fennix {

class FennixControl;

class FENNIX_API FennixChannel {
public:
    static constexpr std::size_t kMaxLine = 1u << 20;
    // {"method": "Release", "params": [handle, ...]}: the channel's own verb
    // (no dispatch id), which lets go of handles this control gave; the
    // result is how many went (a handle named twice goes once). A handle not
    // given by this control, or let go before, is an error and nothing goes.
    static constexpr const char *kReleaseVerb = "Release";
    using Writer = std::function<void(const std::string &line)>;

    // Subscribes to the control's events for as long as the channel lives.
    FennixChannel(FennixControl &control, Writer writer);
    ~FennixChannel();

    // A turn answers at most this many lines, and starts no new one after
    // kTurnMs: a client that keeps sending leaves room for the others, the
    // window and signals between its turns.
    static constexpr std::size_t kTurnLines = 8;
    static constexpr int kTurnMs = 5;

    // Takes the bytes and answers every whole line among them.
    void Feed(const char *data, std::size_t size);
    // Takes the bytes and only queues their whole lines (a line over the cap
    // keeps its place in the queue, as its error reply).
    void Append(const char *data, std::size_t size);
    // Answers the queued lines of one turn, in order; a turn that meets a
    // request's long work (a large picture) takes one step of it and ends.
    // Whether lines or work are still waiting.
    bool ServeTurn();
    // Whether a line waits, or a request's work is under way.
    bool HasLine() const { return m_work != nullptr || !m_lines.empty(); }
    // The client went: the work under way is let go (nobody takes its
    // reply); the lines behind it stay queued.
    void AbandonWork();
    // The reply to one request line (no "\n"), all its work done; for a
    // channel whose turns left no work under way.
    std::string Handle(const std::string &line);
    static std::string EventLine(const FennixEvent &event);

private:
    FennixControl &m_control;
    Writer m_writer;
    // Answers the first queued line, or takes one step of the work under way.
    void ServeLine();
    // The reply to one request line, or "" when the request's work is under
    // way (m_work): StepWork gives its reply.
    std::string Start(const std::string &line);
    // One step of the work under way, with the script's scope around it;
    // its reply once it is done, else "".
    std::string StepWork();

    // A request whose method works over several steps (a large picture):
    // its lines wait behind it, one step a turn.
    struct Work;
    std::unique_ptr<Work> m_work;
    // Whole lines not answered yet; a line over the cap is queued as its
    // reply, so that the replies keep the order of the requests.
    struct Queued {
        std::string text;
        bool answered = false;
    };
    std::deque<Queued> m_lines;
    std::string m_buffer;       // the line still coming
    bool m_discarding = false;  // inside a line over the cap
    SgSubscription m_events;
};

} // namespace fennix
