/*
 * Routes every diagnostic through one process-wide sink. The variadic reporters format their text
 * into an SgDiagnostic and hand it to SgDiagPost, which gives it first to the log hook and then to
 * the installed handler. Without an installed handler it goes to the default, which writes a
 * developer's text on standard error and shows a user's text through the notifier. The handler and
 * hook live in one Slots record under a mutex; each is copied out under the lock and called
 * outside it, so a callee may replace either. Per-thread depth counters keep a diagnostic reported
 * from inside the hook or handler from re-entering them. SgDiagCapture and SgDiagWarningsHeard
 * install handlers of their own and put the previous one back when destroyed.
 */
#include "platform/SgDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"

namespace {

// The handler and the hook in use. Made once and never freed, so that code
// running in the destructors of statics at exit can still report.
struct Slots {
    std::mutex mutex;
    SgDiagHandler handler;
    SgDiagLogHook logHook;
};

Slots &GetSlots()
{
    // The record is reached through a pointer that is never deleted. A function-local object would
    // be destroyed at exit, and a report from a later static destructor would then lock a
    // destroyed mutex.
    static Slots *const s_slots = new Slots;
    return *s_slots;
}

// Whether this thread is inside the log hook or the handler: a diagnostic
// reported from there must not start the same call again.
thread_local int t_logDepth = 0;
thread_local int t_handlerDepth = 0;

struct DepthScope {
    // Raises the thread's counter for exactly the scope's lifetime, so the count comes back down
    // even when the hook or handler throws.
    explicit DepthScope(int &depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope &) = delete;
    DepthScope &operator=(const DepthScope &) = delete;
    int &m_depth;
};

// The platform sink proper: one line, written at once so that lines of
// several threads do not mix.
void WriteLine(const std::string &line)
{
    // The newline is appended to a copy so the line and its end leave in one fwrite rather than
    // two writes that another thread could split.
    std::string out = line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

std::string Format(const char *format, va_list args)
{
    if (format == nullptr)
        return std::string();
    // vsnprintf consumes its va_list, so the second pass for a long text needs a copy taken before
    // the first.
    va_list again;
    va_copy(again, args);
    char small[256];
    // The return is the full length the text needs, not what fit. A 300-character result returns
    // 300, so the buffer is passed over and the string is sized for the second pass.
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (length < 0) {
        text = format; // a broken format still says where it came from
    } else if (static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        // One byte more for the terminating null that vsnprintf writes; the resize after it leaves
        // exactly `length` characters.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    // WriteLine and GetText each add one newline, so trailing ones are dropped here: "done\n\n"
    // becomes "done".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void PostFormatted(SgDiagLevel level, const char *package, const char *format, va_list args)
{
    SgDiagnostic diagnostic;
    diagnostic.level = level;
    // A null package becomes an empty string, so Count(package) and handlers compare without a
    // null check.
    diagnostic.package = package ? package : "";
    diagnostic.text = Format(format, args);
    SgDiagPost(diagnostic);
}

Notifier::Icon IconOf(SgDiagLevel level)
{
    switch (level) {
    case SgDiagLevel::Error:
        return Notifier::Icon::Error;
    case SgDiagLevel::Warning:
        return Notifier::Icon::Warning;
    case SgDiagLevel::Info:
        break;
    }
    return Notifier::Icon::Information;
}

} // namespace

const char *SgDiagLevelName(SgDiagLevel level)
{
    switch (level) {
    case SgDiagLevel::Error:
        return "ERROR";
    case SgDiagLevel::Warning:
        return "WARN";
    case SgDiagLevel::Info:
        break;
    }
    return "INFO";
}

std::string SgDiagnostic::Line() const
{
    if (forUser && !caption.empty())
        return caption + ": " + text;
    return text;
}

void SgDiagPost(const SgDiagnostic &diagnostic)
{
    Slots &slots = GetSlots();
    // A diagnostic reported from inside the hook skips the hook but still reaches the handler
    // below.
    if (t_logDepth == 0) {
        SgDiagLogHook hook;
        {
            std::lock_guard<std::mutex> lock(slots.mutex);
            // Copied under the lock and called outside it: a hook that reports or sets a hook
            // would otherwise block on the mutex it holds.
            hook = slots.logHook;
        }
        if (hook) {
            DepthScope scope(t_logDepth);
            hook(diagnostic);
        }
    }
    if (t_handlerDepth > 0) {
        // Reported by the handler itself (or by the notifier it shows a text
        // with): calling either again could go on for ever.
        WriteLine(diagnostic.Line());
        return;
    }
    // A copy, so that a handler that replaces itself does not pull the
    // function out from under its own call.
    SgDiagHandler handler;
    {
        std::lock_guard<std::mutex> lock(slots.mutex);
        handler = slots.handler;
    }
    // The depth is raised for the default handler too, since the notifier it calls may itself
    // report.
    DepthScope scope(t_handlerDepth);
    if (handler)
        handler(diagnostic);
    else
        SgDiagDefaultHandler(diagnostic);
}

void SgDiagReport(SgDiagLevel level, const char *package, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PostFormatted(level, package, format, args);
    va_end(args);
}

void SgDiagInfo(const char *package, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PostFormatted(SgDiagLevel::Info, package, format, args);
    va_end(args);
}

void SgDiagWarning(const char *package, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PostFormatted(SgDiagLevel::Warning, package, format, args);
    va_end(args);
}

void SgDiagError(const char *package, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    PostFormatted(SgDiagLevel::Error, package, format, args);
    va_end(args);
}

void SgDiagTellUser(SgDiagLevel level, const char *package, const std::string &text, const std::string &caption)
{
    SgDiagnostic diagnostic;
    diagnostic.level = level;
    diagnostic.package = package ? package : "";
    diagnostic.text = text;
    diagnostic.forUser = true;
    diagnostic.caption = caption;
    SgDiagPost(diagnostic);
}

SgDiagHandler SgDiagSetHandler(SgDiagHandler handler)
{
    Slots &slots = GetSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    // The old one is moved out and returned so a scope can restore it exactly, including an empty
    // function, which means the default.
    SgDiagHandler previous = std::move(slots.handler);
    slots.handler = std::move(handler);
    return previous;
}

void SgDiagDefaultHandler(const SgDiagnostic &diagnostic)
{
    if (diagnostic.forUser) {
        // A user text gets an OK button alone and its answer is discarded. Error and Warning keep
        // their icons; Info shows Information.
        GetNotifier().Message(diagnostic.text, diagnostic.caption, Notifier::Buttons::Ok, IconOf(diagnostic.level));
        return;
    }
    WriteLine(diagnostic.text);
}

SgDiagLogHook SgDiagSetLogHook(SgDiagLogHook hook)
{
    Slots &slots = GetSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    SgDiagLogHook previous = std::move(slots.logHook);
    slots.logHook = std::move(hook);
    return previous;
}

// ---- SgDiagCapture (platform/SgDiagHandler.h) ----------------------------------------------------------

struct SgDiagWarningsHeard::Heard {
    // Taken when the object is made, so only reports on the making thread are joined.
    std::thread::id thread = std::this_thread::get_id();
    std::string joined; // written and read on `thread` alone
    std::mutex mutex;
    SgDiagHandler previous; // under the mutex: any thread may pass a diagnostic on
};

SgDiagWarningsHeard::SgDiagWarningsHeard() : m_heard(std::make_shared<Heard>())
{
    std::shared_ptr<Heard> heard = m_heard;
    SgDiagHandler previous = SgDiagSetHandler([heard](const SgDiagnostic &diagnostic) {
        // Info is never joined, and neither is anything from another thread. Every diagnostic,
        // from any thread, still goes on to the previous handler.
        if (diagnostic.level != SgDiagLevel::Info && std::this_thread::get_id() == heard->thread)
            heard->joined += (heard->joined.empty() ? "" : "; ") + diagnostic.text;
        SgDiagHandler next;
        {
            std::lock_guard<std::mutex> lock(heard->mutex);
            next = heard->previous;
        }
        if (next)
            next(diagnostic);
        else
            SgDiagDefaultHandler(diagnostic);
    });
    // Kept under the mutex because the installed lambda reads it on whatever thread reports.
    std::lock_guard<std::mutex> lock(m_heard->mutex);
    m_heard->previous = std::move(previous);
}

SgDiagWarningsHeard::~SgDiagWarningsHeard()
{
    SgDiagHandler previous;
    {
        std::lock_guard<std::mutex> lock(m_heard->mutex);
        previous = m_heard->previous;
    }
    // Puts back the handler saved at construction, whatever was installed since. Scopes that end
    // in the reverse order of their making leave the handler as it was.
    SgDiagSetHandler(std::move(previous));
}

std::string SgDiagWarningsHeard::Joined() const
{
    return m_heard->joined;
}

struct SgDiagCapture::Kept {
    std::mutex mutex;
    std::vector<SgDiagnostic> diagnostics;
};

SgDiagCapture::SgDiagCapture()
    : m_kept(std::make_shared<Kept>())
{
    std::shared_ptr<Kept> kept = m_kept;
    // The lambda owns a share of the list, so the list outlives this object while a copy of the
    // handler is still being called.
    m_previous = SgDiagSetHandler([kept](const SgDiagnostic &diagnostic) {
        std::lock_guard<std::mutex> lock(kept->mutex);
        kept->diagnostics.push_back(diagnostic);
    });
}

SgDiagCapture::~SgDiagCapture()
{
    SgDiagSetHandler(std::move(m_previous));
}

std::vector<SgDiagnostic> SgDiagCapture::GetDiagnostics() const
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    return m_kept->diagnostics;
}

int SgDiagCapture::Count() const
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    return static_cast<int>(m_kept->diagnostics.size());
}

// An exact comparison: "Settings" and "settings" count apart.
int SgDiagCapture::Count(std::string_view package) const
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    int count = 0;
    for (const SgDiagnostic &diagnostic : m_kept->diagnostics)
        count += diagnostic.package == package ? 1 : 0;
    return count;
}

std::string SgDiagCapture::GetText() const
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    std::string text;
    for (const SgDiagnostic &diagnostic : m_kept->diagnostics) {
        text += diagnostic.Line();
        text += '\n';
    }
    return text;
}

bool SgDiagCapture::Contains(std::string_view part) const
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    for (const SgDiagnostic &diagnostic : m_kept->diagnostics) {
        // Line() puts the caption before a user text, so `part` may match in the caption as well
        // as in the text.
        if (diagnostic.Line().find(part) != std::string::npos)
            return true;
    }
    return false;
}

void SgDiagCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_kept->mutex);
    m_kept->diagnostics.clear();
}
