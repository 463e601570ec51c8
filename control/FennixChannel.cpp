#include "control/FennixChannel.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/FennixControl.h"
#include "platform/Notifier.h"
#include "platform/SgChoosers.h"
#include "platform/SgDiagHandler.h"
#include "platform/window/SgPlatformWindow.h"

namespace fennix {

namespace {

using Json = nlohmann::json;

Json ToJson(const DispValue &v)
{
    switch (v.kind) {
    case DispValue::Kind::Integer: return v.integer;
    case DispValue::Kind::Real: return v.real;
    case DispValue::Kind::Boolean: return v.boolean;
    case DispValue::Kind::String: return v.text;
    case DispValue::Kind::Empty: break;
    }
    return nullptr;
}

// False for a value no parameter can take (an array or an object).
bool FromJson(const Json &j, DispValue &out)
{
    switch (j.type()) {
    case Json::value_t::null: out = DispValue(); return true;
    case Json::value_t::boolean: out = DispValue::Bool(j.get<bool>()); return true;
    case Json::value_t::number_integer: out = DispValue::Int(j.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        // Past the signed range it can only be a real (and so fit no integer type).
        out = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? DispValue::Real(static_cast<double>(u))
                  : DispValue::Int(static_cast<std::int64_t>(u));
        return true;
    }
    case Json::value_t::number_float: out = DispValue::Real(j.get<double>()); return true;
    case Json::value_t::string: out = DispValue::Str(j.get<std::string>()); return true;
    default: return false;
    }
}

// A request's id as its reply gives it back. A number with a fraction or an
// exponent, or a whole number past 64 bits, is read as a double, which may
// not hold it: such an id is echoed as the client wrote it.
struct RequestId {
    RequestId() = default;
    RequestId(std::nullptr_t) {}
    RequestId(Json v) : value(std::move(v)) {}
    Json value = nullptr;
    std::string text;  // the number's own JSON text; "" to write `value`
};

// The reply as one line, its "id" the request's.
std::string ReplyLine(Json reply, const RequestId &id)
{
    // Invalid UTF-8 from a request echoed in a message must not throw.
    auto dump = [](const Json &j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (id.text.empty()) {
        reply["id"] = id.value;
        return dump(reply);
    }
    // The id's text goes where a stand-in string stands: `"id":"..."` with
    // its quotes unescaped is found only as the reply's own key (inside a
    // string every quote is written escaped).
    const std::string standIn = "fennix-request-id";
    reply["id"] = standIn;
    std::string line = dump(reply);
    const std::string key = "\"id\":\"" + standIn + "\"";
    if (const std::size_t at = line.find(key); at != std::string::npos)
        line.replace(at, key.size(), "\"id\":" + id.text);
    return line;
}

std::string ErrorLine(const RequestId &id, int code, const std::string &message)
{
    Json reply;
    reply["error"] = {{"code", code}, {"message", message}};
    return ReplyLine(std::move(reply), id);
}

// The JSON text of the number a request's outer "id" holds, as the line
// has it; "" when the id is no number read as a double.
class IdText : public nlohmann::json_sax<Json> {
public:
    std::string text;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t &raw) override
    {
        if (m_idNext)
            text = raw;
        return Value();
    }
    bool string(string_t &) override { return Value(); }
    bool binary(binary_t &) override { return Value(); }
    bool start_object(std::size_t) override { return Nested(+1); }
    bool end_object() override { return Nested(-1); }
    bool start_array(std::size_t) override { return Nested(+1); }
    bool end_array() override { return Nested(-1); }
    bool key(string_t &k) override
    {
        m_idNext = m_depth == 1 && k == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool Value()
    {
        m_idNext = false;
        return true;
    }
    bool Nested(int step)
    {
        m_idNext = false;
        m_depth += step;
        return true;
    }
    int m_depth = 0;
    bool m_idNext = false;
};

// The "id" of a request whose line starts with one (a key of the outer
// object, before anything nested ends the search), or null.
class LeadingId : public nlohmann::json_sax<Json> {
public:
    Json id = nullptr;

    bool null() override { return Take(nullptr); }
    bool boolean(bool) override { return Take(nullptr); }
    bool number_integer(number_integer_t v) override { return Take(v); }
    bool number_unsigned(number_unsigned_t v) override { return Take(v); }
    bool number_float(number_float_t v, const string_t &) override { return Take(v); }
    bool string(string_t &v) override { return Take(v); }
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override { return ++m_depth == 1; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool key(string_t &k) override
    {
        m_idNext = k == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool Take(Json value)
    {
        if (!m_idNext)
            return true;
        id = std::move(value);
        return false;
    }
    int m_depth = 0;
    bool m_idNext = false;
};

// Far enough into an over-long line to find an id a client put first.
constexpr std::size_t kIdWindow = 4096;

// The id a line that is read no further starts with, or null.
Json LeadingIdOf(const std::string &line)
{
    LeadingId found;
    const std::string start = line.substr(0, kIdWindow);
    Json::sax_parse(start, &found, nlohmann::detail::input_format_t::json, false);
    return found.id;
}

std::string TooLongLine(const std::string &line)
{
    return ErrorLine(LeadingIdOf(line), kErrTooLong, "request line longer than 1 MB");
}

// The reply to a line the parser refused, with the id it starts with: JSON
// in form but holding a number no double holds (1e400) is a parameter
// mistake the parser names; anything else is no JSON.
std::string UnreadableLine(const std::string &line)
{
    const Json id = LeadingIdOf(line);
    try {
        [[maybe_unused]] const Json whole = Json::parse(line);
    } catch (const Json::out_of_range &e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        std::string what = e.what();
        if (const std::size_t end = what.find("] "); end != std::string::npos)
            what.erase(0, end + 2);
        return ErrorLine(id, kErrParams, "a number of the request is beyond the range of a double (" + what + ")");
    } catch (const Json::exception &) {
    }
    return ErrorLine(id, kErrParse, "the line is no JSON");
}

// While a script's request runs, nobody is asked anything and no box waits
// for a click: questions get the answer of a user who only dismisses them,
// choosers answer "cancel", and what would have been shown goes to the log.
// A warning or an error meant for the user is the script's to hear: the
// request's reply becomes an error that carries its text.
class FennixScriptCallScope : public Notifier {
public:
    FennixScriptCallScope()
    {
        m_previousNotifier = SetNotifier(this);
        m_previousFiles = SetFileChooser([](const FileRequest &) -> std::optional<std::string> { return std::nullopt; });
        m_previousColours = SetColorChooser([](const SgRgb8 &) -> std::optional<SgRgb8> { return std::nullopt; });
        m_previousMenus = SetPopupMenuChooser([](const std::vector<SgPopupItem> &, SgPlatformWindow *) { return 0; });
        m_previousHandler = SgDiagSetHandler([this](const SgDiagnostic &diagnostic) {
            if (!diagnostic.forUser) {
                // What the scene's formulas were refused (file access, quit,
                // the step and depth budgets) is the script's to hear too.
                if (diagnostic.level != SgDiagLevel::Info && diagnostic.package == "Lisp") {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_warnings.push_back(diagnostic.text);
                }
                Pass(diagnostic);
                return;
            }
            Told(diagnostic.level, diagnostic.text, diagnostic.caption);
        });
    }
    ~FennixScriptCallScope() override
    {
        SgDiagSetHandler(std::move(m_previousHandler));
        SetPopupMenuChooser(std::move(m_previousMenus));
        SetColorChooser(std::move(m_previousColours));
        SetFileChooser(std::move(m_previousFiles));
        SetNotifier(m_previousNotifier);
    }
    FennixScriptCallScope(const FennixScriptCallScope &) = delete;
    FennixScriptCallScope &operator=(const FennixScriptCallScope &) = delete;

    int Message(const std::string &text, const std::string &caption, Buttons buttons, Icon icon) override
    {
        const SgDiagLevel level = icon == Icon::Error     ? SgDiagLevel::Error
                                  : icon == Icon::Warning ? SgDiagLevel::Warning
                                                          : SgDiagLevel::Info;
        Told(level, text, caption);
        return DefaultAnswer(buttons);
    }

    // The refusals told while the scope stood, one per line.
    std::string Refusals() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        for (const std::string &r : m_refusals)
            text += (text.empty() ? "" : "\n") + r;
        return text;
    }

    // The same, one entry each.
    std::vector<std::string> ToldLines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refusals;
    }

    std::vector<std::string> Warnings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_warnings;
    }

private:
    void Told(SgDiagLevel level, const std::string &text, const std::string &caption)
    {
        SgDiagnostic logged;
        logged.level = level;
        logged.package = "Fennix";
        logged.text = text;
        logged.caption = caption;
        // Kept in the log as a developer's line: no box.
        logged.forUser = false;
        if (level != SgDiagLevel::Info) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refusals.push_back(text);
        }
        Pass(logged);
    }
    void Pass(const SgDiagnostic &diagnostic) const
    {
        if (m_previousHandler)
            m_previousHandler(diagnostic);
        else
            SgDiagDefaultHandler(diagnostic);
    }

    Notifier *m_previousNotifier = nullptr;
    FileChooser m_previousFiles;
    ColorChooser m_previousColours;
    PopupMenuChooser m_previousMenus;
    SgDiagHandler m_previousHandler;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_refusals;
    std::vector<std::string> m_warnings;
};

} // namespace

// A request under way: its answer, or the work that gives it, and what
// its steps were told.
struct FennixChannel::Work {
    RequestId id;
    std::string method;
    DispResult result;
    std::string refusals;
    std::vector<std::string> told;
    std::vector<std::string> warnings;

    void Take(const FennixScriptCallScope &scope)
    {
        const std::string more = scope.Refusals();
        if (!more.empty())
            refusals += (refusals.empty() ? "" : "\n") + more;
        for (std::string &line : scope.ToldLines())
            told.push_back(std::move(line));
        for (std::string &line : scope.Warnings())
            warnings.push_back(std::move(line));
    }

    std::string Reply()
    {
        if (!result.ok) {
            // What the user would have been told says why, before the
            // method's own word (once).
            std::string message = result.message;
            if (!refusals.empty() && message.find(refusals) == std::string::npos)
                message = refusals.find(message) != std::string::npos ? refusals : refusals + "\n" + message;
            return ErrorLine(id, result.code, message);
        }
        // A call that did its work hears what it was told as warnings; any
        // other was refused by what it was told, whatever its handler answered.
        if (!refusals.empty() && !result.done)
            return ErrorLine(id, kErrFailed, refusals);
        if (!refusals.empty())
            warnings.insert(warnings.begin(), told.begin(), told.end());
        Json reply;
        // A picture's text is large: moved, not copied.
        reply["result"] = result.value.kind == DispValue::Kind::String ? Json(std::move(result.value.text))
                                                                        : ToJson(result.value);
        if (!warnings.empty())
            reply["warnings"] = warnings;
        return ReplyLine(std::move(reply), id);
    }
};

FennixChannel::~FennixChannel() = default;

FennixChannel::FennixChannel(FennixControl &control, Writer writer) : m_control(control), m_writer(std::move(writer))
{
    m_events = m_control.Events().Subscribe([this](const FennixEvent &event) {
        if (m_writer)
            m_writer(EventLine(event));
    });
    // A client that comes after the start still learns that the session runs.
    if (m_writer && m_control.IsSessionStarted()) {
        FennixEvent started;
        if (const EventEntry *entry = FindEvent("StartSession"))
            started.dispid = entry->dispid;
        started.name = "StartSession";
        started.params = {DispValue::Str(m_control.GetSessionText())};
        m_writer(EventLine(started));
    }
}

void FennixChannel::Feed(const char *data, std::size_t size)
{
    Append(data, size);
    while (HasLine())
        ServeLine();
}

void FennixChannel::Append(const char *data, std::size_t size)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        if (m_discarding) {
            m_discarding = false;
        } else {
            m_buffer.append(data + start, i - start);
            if (!m_buffer.empty() && m_buffer.back() == '\r')
                m_buffer.pop_back();
            if (m_buffer.size() > kMaxLine)
                m_lines.push_back({TooLongLine(m_buffer), true});
            else if (!m_buffer.empty())
                m_lines.push_back({std::move(m_buffer), false});
        }
        m_buffer.clear();
        start = i + 1;
    }
    if (m_discarding || start >= size)
        return;
    m_buffer.append(data + start, size - start);
    if (m_buffer.size() > kMaxLine) {
        m_lines.push_back({TooLongLine(m_buffer), true});
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_discarding = true;
    }
}

bool FennixChannel::ServeTurn()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnMs);
    for (std::size_t served = 0; served < kTurnLines && HasLine(); ++served) {
        if (served > 0 && std::chrono::steady_clock::now() >= end)
            break;
        ServeLine();
        // A step of long work is a turn's whole work.
        if (m_work)
            break;
    }
    return HasLine();
}

void FennixChannel::ServeLine()
{
    // The window draws between turns: a scripted edit only marks the view,
    // so its cost does not grow with the scene it edits.
    const SgPlatformWindow::PaintsDeferred paintAfterTurn;
    std::string reply;
    if (m_work) {
        reply = StepWork();
    } else {
        Queued next = std::move(m_lines.front());
        m_lines.pop_front();
        reply = next.answered ? std::move(next.text) : Start(next.text);
    }
    if (m_writer && !reply.empty())
        m_writer(reply);
}

std::string FennixChannel::Handle(const std::string &line)
{
    std::string reply = Start(line);
    while (m_work)
        reply = StepWork();
    return reply;
}

std::string FennixChannel::Start(const std::string &line)
{
    if (line.size() > kMaxLine)
        return TooLongLine(line);
    Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded())
        return UnreadableLine(line);
    if (!request.is_object())
        return ErrorLine(nullptr, kErrRequest, "a request is a JSON object");
    RequestId id;
    if (auto it = request.find("id"); it != request.end()) {
        // null stands for no id, as where there is none.
        if (it->is_structured() || it->is_boolean())
            return ErrorLine(nullptr, kErrRequest, "\"id\" is a number or a string");
        id.value = *it;
        if (it->is_number_float()) {
            IdText raw;
            Json::sax_parse(line, &raw, nlohmann::detail::input_format_t::json, false);
            id.text = raw.text;
        }
    }
    auto method = request.find("method");
    if (method == request.end() || !method->is_string())
        return ErrorLine(id, kErrRequest, "\"method\" names a method");
    DispArgs args;
    if (auto params = request.find("params"); params != request.end() && !params->is_null()) {
        if (!params->is_array())
            return ErrorLine(id, kErrParams, "\"params\" is an array");
        for (const Json &p : *params) {
            DispValue v;
            if (!FromJson(p, v))
                return ErrorLine(id, kErrParams, "a parameter is an array or an object");
            args.push_back(std::move(v));
        }
    }
    const std::string name = method->get<std::string>();
    if (name == kReleaseVerb) {
        // The channel's own verb, beside the dispatch table: it lets go of
        // the handles given (each named once), so a long script holds only
        // what it still uses. All are checked before any goes.
        DispResult error;
        for (const DispValue &handle : args)
            if (!m_control.IsHeldViewer(handle) && !m_control.ContainerOf(handle, error) && !error.ok)
                return ErrorLine(id, error.code, error.message);
        std::int64_t released = 0;
        for (const DispValue &handle : args)
            released += m_control.Release(handle, error) ? 1 : 0;
        Json reply;
        reply["result"] = released;
        return ReplyLine(std::move(reply), id);
    }
    auto work = std::make_unique<Work>();
    work->id = id;
    work->method = name;
    {
        FennixScriptCallScope scope;
        work->result = m_control.Begin(name, args);
        work->Take(scope);
    }
    if (work->result.work) {
        m_work = std::move(work);
        return std::string();
    }
    return work->Reply();
}

void FennixChannel::AbandonWork()
{
    m_work.reset();
}

std::string FennixChannel::StepWork()
{
    if (!m_work)
        return std::string();
    DispResult answer;
    bool ready = false;
    {
        FennixScriptCallScope scope;
        ready = FennixControl::Continue(*m_work->result.work, m_work->method, answer);
        m_work->Take(scope);
    }
    if (!ready)
        return std::string();
    m_work->result = std::move(answer);
    const std::unique_ptr<Work> done = std::move(m_work);
    return done->Reply();
}

std::string FennixChannel::EventLine(const FennixEvent &event)
{
    Json line;
    line["event"] = event.name;
    Json params = Json::array();
    for (const DispValue &v : event.params)
        params.push_back(ToJson(v));
    line["params"] = params;
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace fennix
