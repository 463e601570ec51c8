// Output, files, the collector, the argument selectors and the clock.
#include <ctime>
#include <string>
#include <unistd.h>

#include "engine/engines/lisp/LispBuiltins.h"
#include "engine/engines/lisp/LispEvaluator.h"
#include "engine/engines/lisp/LispPrinter.h"
#include "engine/engines/lisp/LispReader.h"
#include "engine/engines/lisp/LispState.h"
#include "utilities/FileUtil.h"

namespace {

// A file that loads itself must end before the descriptors run out.
constexpr int kMaxLoadNesting = 32;


// Gives the stream behind a stream value and nullptr for any other value; CLOSE and READ report
// nullptr as an error.
LispStream *StreamOf(value_t v)
{
    return v.tag == LispStreamRef ? static_cast<LispStream *>(v.u.p) : nullptr;
}

// One level of `load`: its stream closes and its nesting ends however the
// load ends.
class LoadLevel {
public:
    // Counts the nesting on the current state; the destructor undoes the count and closes the
    // stream. Every return from LOAD, error or not, therefore leaves both as they were.
    explicit LoadLevel(LispStream *stream) : m_stream(stream) { ++Lisp().m_loadNesting; }
    ~LoadLevel()
    {
        --Lisp().m_loadNesting;
        LispCloseStream(m_stream);
    }
    // Not copyable, because a copy would close the stream and lower the nesting a second time.
    LoadLevel(const LoadLevel &) = delete;
    LoadLevel &operator=(const LoadLevel &) = delete;

private:
    LispStream *m_stream;
};

template <int N>
value_t Selector(value_t *args, int argc)
{
    // N is the zero-based position, so ARG2 called with only two arguments prints that it needs at
    // least 3 and gives an error.
    if (N < argc)
        return args[N];
    LispPrintf("\nARG%d needs at least %d arguments.", N, N + 1);
    return value_t::Error();
}

} // namespace

// Printing costs a step for each character written.
static bool ChargePrinted(const std::string &text)
{
    return LispCharge(static_cast<int64_t>(text.size()));
}

value_t BuiltinPrint(value_t *args, int)
{
    // The whole text is built and charged before anything is written, so a refused charge writes
    // nothing.
    const std::string text = LispPrintToString(args[0]);
    if (!ChargePrinted(text))
        return value_t::Error();
    LispWrite(text);
    // PRINT gives back its argument, so it can wrap an expression without changing its value.
    return args[0];
}

value_t BuiltinPrints(value_t *args, int)
{
    const std::string text = LispPrintToString(args[0]);
    if (!ChargePrinted(text))
        return value_t::Error();
    // Returns the printed form as a new heap string instead of writing it; LispMakeString reserves
    // the string's own bytes separately.
    return LispMakeString(text);
}

value_t BuiltinPrintStruct(value_t *args, int)
{
    const std::string text = LispPrettyPrintToString(args[0], 0);
    if (!ChargePrinted(text))
        return value_t::Error();
    LispWrite(text);
    return args[0];
}

value_t BuiltinLoad(value_t *args, int)
{
    // The checks run in order: sandbox, string argument, nesting depth. A file that cannot be
    // opened gives NIL rather than an error.
    if (!LispAllowedOutsideSandbox("LOAD"))
        return value_t::Error();
    const char *name = LispStringText(args[0]);
    if (!name)
        return Fail("\nArgument 1 to LOAD is not a string.");
    LispState &s = Lisp();
    if (s.m_loadNesting >= kMaxLoadNesting)
        return Fail("\nLISP ERROR: LOAD nested too deeply.");
    LispStream *stream = LispOpenStream(name, 1);
    if (!stream)
        return value_t::Nil();
    // Declared before the loop so that its destructor closes the stream on every return below.
    LoadLevel level(stream);
    value_t result;
    value_t expression;
    // Puts result and expression on the guard chain, which the collector marks, so both survive a
    // collection during evaluation.
    LispGuard guard(result, expression);
    // An expression that fails to read or to run ends the load, keeping what
    // was evaluated before it; the load fails, naming where it stopped.
    for (;;) {
        // An abort, such as a QUIT or a limit reached inside an evaluated expression, ends the
        // load quietly with the last result.
        if (s.m_abort)
            return result;
        const LispReadStatus status = LispReadExpression(stream, &expression);
        if (status == LispReadStatus::End)
            break;
        if (status == LispReadStatus::Ok) {
            // LOAD_VERBOSE starts as T, so each expression is echoed before it runs unless a
            // script sets it to NIL.
            if (!LispGlobalValue(LispLoadVerboseIndex()).IsNil()) {
                LispWrite("\n");
                LispWrite(LispPrintToString(expression));
            }
            result = LispEval(expression);
        }
        // A failed read and a result that is an error both report the file and the line where the
        // load stopped.
        if (status == LispReadStatus::Failed || result.IsError()) {
            LispPrintf("\nLISP ERROR: LOAD stopped at %s:%d.", name, LispExpressionLine(stream));
            return value_t::Error();
        }
    }
    // Reaching the end is not enough. A read error on the stream or a NUL byte in the file also
    // fails the load, after everything read has been evaluated.
    if (LispStreamError(stream) != 0 || LispStreamNulLine(stream) != 0) {
        LispPrintf("\nLISP ERROR: LOAD could not read all of %s.", name);
        return value_t::Error();
    }
    return result;
}

value_t BuiltinGc(value_t *, int)
{
    // A collection walks every cell and every heap record.
    LispState &s = Lisp();
    // Charged before collecting, one step per filled cell and one per heap record, so a refused
    // charge collects nothing. The result is T when the collection's counts add up, and NIL
    // otherwise.
    if (!LispCharge(static_cast<int64_t>(s.m_fill) + static_cast<int64_t>(s.m_heapCount)))
        return value_t::Error();
    // Scene formulas collect without printing statistics.
    return LispCollect(!s.m_quietCollections);
}

value_t BuiltinBtrace(value_t *args, int argc)
{
    LispState &s = Lisp();
    // Numbers count down from the depth, with the top entry first: three values print as 3, 2 and
    // 1. Each entry costs one step, so a deep stack can stop partway.
    int number = static_cast<int>(LispValueStackDepth());
    for (value_t *v = s.m_valueTop; v > s.m_valueStack.get(); --number) {
        --v;
        if (!LispCharge(1))
            return value_t::Error();
        LispPrintf("\n%d: ", number);
        LispWrite(LispPrintToString(*v));
    }
    // Given an argument, BTRACE returns it, so like PRINT it can wrap an expression.
    return argc == 0 ? value_t::Nil() : args[0];
}

value_t BuiltinOpen(value_t *args, int)
{
    if (!LispAllowedOutsideSandbox("OPEN"))
        return value_t::Error();
    const char *name = LispStringText(args[0]);
    if (!name)
        return value_t::Nil();
    // The stream header and its file buffer are reserved against the heap limit before the file is
    // opened.
    size_t bytes = sizeof(LispStream) + LispStream::kFileBufferSize;
    if (!LispReserveHeap(bytes))
        return value_t::Error();
    try {
        // Lets tests make this allocation fail as if memory had run out.
        LispAllocationFaultPoint();
    } catch (const std::bad_alloc &) {
        return LispOutOfMemory();
    }
    LispStream *stream = LispOpenStream(name, 1);
    if (!stream)
        return value_t::Nil();
    // A collectable stream is flagged by the collector when reachable. Registering it puts it on
    // the heap list, so the sweep releases it once unreachable.
    stream->m_collectable = true;
    LispRegisterHeap(stream, bytes);
    return value_t::Pointer(LispStreamRef, stream);
}

value_t BuiltinClose(value_t *args, int)
{
    LispStream *stream = StreamOf(args[0]);
    if (!stream)
        return Fail("\nArgument 1 to CLOSE is not a file stream.");
    if (stream->m_kind != 1)
        return value_t::Nil();
    LispCloseStream(stream);
    return LispT();
}

value_t BuiltinRead(value_t *args, int)
{
    LispStream *stream = StreamOf(args[0]);
    if (!stream)
        return Fail("\nArgument 1 to READ is not a file stream.");
    value_t result;
    // End of input and a failed read both give NIL, so the caller cannot tell them apart.
    if (LispReadExpression(stream, &result) != LispReadStatus::Ok)
        return value_t::Nil();
    return result;
}

value_t BuiltinFileRemove(value_t *args, int)
{
    if (!LispAllowedOutsideSandbox("FILE-REMOVE"))
        return value_t::Error();
    const char *name = LispStringText(args[0]);
    if (!name)
        return Fail("\nArgument 1 to FILE-REMOVE is not a string.");
    // A failed delete prints a message but returns NIL rather than an error, so the evaluation
    // goes on.
    if (::unlink(FileUtil::NativePath(name).c_str()) == 0)
        return LispT();
    LispPrintf("\nLISP ERROR: Cannot delete file %s .", name);
    return value_t::Nil();
}

value_t BuiltinQuit(value_t *, int)
{
    if (!LispAllowedOutsideSandbox("QUIT"))
        return value_t::Error();
    // The host decides what quitting means; here the evaluation unwinds.
    LispState &s = Lisp();
    // m_abort makes a running LOAD return at its next expression, and m_quitRequested stays set
    // for LispQuitRequested.
    s.m_quitRequested = true;
    s.m_abort = true;
    return LispT();
}

value_t BuiltinCpuTime(value_t *, int argc)
{
    LispState &s = Lisp();
    clock_t now = std::clock();
    // Seconds since the previous call, or on the first call since m_lastCpu's starting value. With
    // CLOCKS_PER_SEC at 1000000, a difference of 250000 ticks gives 0.25. The value passes through
    // float, so it carries float precision.
    float seconds = static_cast<float>(static_cast<double>(now - s.m_lastCpu) / CLOCKS_PER_SEC);
    s.m_lastCpu = now;
    if (argc > 0)
        LispPrintf("\nCPU time = %f", static_cast<double>(seconds));
    return value_t::Double(seconds);
}

// Defines BuiltinArg0 through BuiltinArg12, each returning its own argument position through
// Selector.
#define LISP_SELECTOR(n)                                                                           \
    value_t BuiltinArg##n(value_t *args, int argc)                                                 \
    {                                                                                              \
        return Selector<n>(args, argc);                                                            \
    }
LISP_SELECTOR(0)
LISP_SELECTOR(1)
LISP_SELECTOR(2)
LISP_SELECTOR(3)
LISP_SELECTOR(4)
LISP_SELECTOR(5)
LISP_SELECTOR(6)
LISP_SELECTOR(7)
LISP_SELECTOR(8)
LISP_SELECTOR(9)
LISP_SELECTOR(10)
LISP_SELECTOR(11)
LISP_SELECTOR(12)
#undef LISP_SELECTOR
