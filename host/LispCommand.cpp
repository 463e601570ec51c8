#include "host/LispCommand.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/SgNodara.h"
#include "engine/engines/lisp/Lisp.h"

namespace {

const char *Name(const char *file)
{
    return file ? file : "standard input";
}

// A whole decimal number, nothing after it.
bool ParseCount(const char *text, uint64_t &out)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

// What the interpreter writes while one expression is read and evaluated
// (its messages, and what `print` writes), held until the outcome is known:
// the output of an expression that succeeded goes to standard output before
// its value; that of one that failed, with the interpreter's messages, to
// standard error, so that standard output holds only values and what they
// printed.
class HeldOutput {
public:
    HeldOutput()
    {
        LispSetOutput([this](std::string_view text) { m_text.append(text); });
    }
    ~HeldOutput() { LispSetOutput({}); }

    void ToStandardOutput()
    {
        std::fwrite(m_text.data(), 1, m_text.size(), stdout);
        m_text.clear();
    }

    // Each line of what was held, after "fennix: WHERE: ".
    void ToStandardError(const std::string &where)
    {
        std::fflush(stdout);
        size_t start = 0;
        while (start < m_text.size()) {
            size_t end = m_text.find('\n', start);
            if (end == std::string::npos)
                end = m_text.size();
            if (end > start)
                std::fprintf(stderr, "fennix: %s: %.*s\n", where.c_str(), int(end - start), m_text.data() + start);
            start = end + 1;
        }
        m_text.clear();
    }

    bool AtLineStart() const { return m_text.empty() || m_text.back() == '\n'; }

private:
    std::string m_text;
};

} // namespace

int RunLispCommand(const char *file)
{
    // The interpreter as formulas have it: with the scene's functions and the
    // start-up macros, so that what works in a formula can be tried here.
    SgNodara::Init();
    LispStream *stream = file ? LispOpenStream(file, 1) : LispOpenDescriptorStream(0, false);
    if (!stream) {
        std::fprintf(stderr, "fennix: cannot open %s: %s\n", Name(file), std::strerror(errno));
        return 1;
    }
    int status = 0;
    HeldOutput held;
    for (;;) {
        value_t expression;
        LispReadStatus read = LispReadExpression(stream, &expression);
        if (read == LispReadStatus::End)
            break;
        const std::string where = std::string(Name(file)) + ":" + std::to_string(LispExpressionLine(stream));
        if (read == LispReadStatus::Failed) {
            // The reader has passed over the rest of the top-level form;
            // the next expression starts after it.
            held.ToStandardError(where);
            std::fprintf(stderr, "fennix: %s: syntax error; reading goes on\n", where.c_str());
            status = 1;
            continue;
        }
        value_t result = LispEvalTopLevel(expression);
        if (result.IsError()) {
            held.ToStandardError(where);
            std::fflush(stderr);
            status = 1;
        } else {
            const bool lineStart = held.AtLineStart();
            held.ToStandardOutput();
            if (!lineStart)
                std::fputc('\n', stdout);
            const std::string value = LispPrintToString(result);
            std::fwrite(value.data(), 1, value.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        if (LispQuitRequested())
            break;
    }
    held.ToStandardOutput();
    std::fflush(stdout);
    if (int line = LispStreamNulLine(stream)) {
        std::fprintf(stderr, "fennix: %s:%d: a NUL byte ends the text there; what follows it is not read\n",
                     Name(file), line);
        status = 1;
    }
    if (int error = LispStreamError(stream)) {
        std::fprintf(stderr, "fennix: cannot read %s: %s\n", Name(file), std::strerror(error));
        status = 1;
    }
    LispCloseStream(stream);
    return status;
}

namespace {

constexpr char kLispUsage[] = "usage: fennix --lisp [--steps N] [--heap BYTES] [FILE]\n";

// The bytes --heap may give the interpreter's heap (its strings, arrays,
// closures and streams): below a mebibyte not even the reader's buffers fit,
// and a cap past a tebibyte caps nothing this machine could give.
constexpr uint64_t kLispHeapMin = uint64_t{1} << 20;
constexpr uint64_t kLispHeapMax = uint64_t{1} << 40;

// A mistake on the command line: what was wrong, then the usage line.
int LispUsage(const std::string &what)
{
    std::fprintf(stderr, "fennix: %s\n%s", what.c_str(), kLispUsage);
    return 2;
}

} // namespace

int RunLispCommandLine(int argc, char **argv)
{
    const char *file = nullptr;
    uint64_t steps = kLispNoStepLimit;
    uint64_t heap = kLispDefaultHeapLimit;
    bool stepsGiven = false;
    bool heapGiven = false;
    for (int i = 0; i < argc; ++i) {
        const bool isSteps = std::strcmp(argv[i], "--steps") == 0;
        if (isSteps || std::strcmp(argv[i], "--heap") == 0) {
            const char *unit = isSteps ? "steps" : "bytes";
            bool &given = isSteps ? stepsGiven : heapGiven;
            if (given)
                return LispUsage(std::string(argv[i]) + " is given twice");
            if (i + 1 >= argc)
                return LispUsage(std::string(argv[i]) + " needs a whole number of " + unit);
            if (!ParseCount(argv[i + 1], isSteps ? steps : heap))
                return LispUsage(std::string(argv[i]) + " takes a whole number of " + unit + " (digits only), not \"" +
                                 argv[i + 1] + "\"");
            if (!isSteps && (heap < kLispHeapMin || heap > kLispHeapMax))
                return LispUsage("--heap takes " + std::to_string(kLispHeapMin) + " to " + std::to_string(kLispHeapMax) +
                                 " bytes (1 MiB to 1 TiB), not " + argv[i + 1]);
            given = true;
            ++i;
        } else if (argv[i][0] == '-') {
            return LispUsage(std::string("unknown option ") + argv[i]);
        } else if (file) {
            return LispUsage(std::string("--lisp reads one file; ") + argv[i] + " is a second (after " + file + ")");
        } else {
            file = argv[i];
        }
    }
    // The start-up macros are made before the limits take hold.
    SgNodara::Init();
    // The cap, given or the default, holds for the cons cells too (never
    // fewer than the interpreter's own 40,000): the command line gives the
    // heap its help names, where a scene's formulas keep the interpreter's
    // own size.
    LispSetCellCount(LispCellsForBytes(heap));
    LispSetStepLimit(steps);
    LispSetHeapLimit(static_cast<size_t>(heap));
    return RunLispCommand(file);
}
