/*
 * Holds the interpreter's state and the services the rest of the interpreter calls: start-up,
 * reset and resizing of the cell area, contexts, output, symbols, cell and heap allocation,
 * budgets and roots. Each call works on the current LispState, which is the process's own unless a
 * LispContextScope selects another. LispInit fills a state's areas on first use, and ClearState
 * empties them again. Cells come from a fixed area: first by bumping a fill index under a growing
 * limit, then from the free list that the collector's sweep builds. Strings, arrays, closures and
 * streams are heap records; LispReserveHeap charges for each and may collect first, and
 * LispRegisterHeap links it for the sweep.
 */
#include "engine/engines/lisp/LispCore.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engines/lisp/LispPrinter.h"
#include "engine/engines/lisp/LispState.h"
#include "platform/SgDiagnostics.h"
#include "utilities/math/Vec3.h"

// The process's own state, used whenever no other context is current.
LispState LispState::s_process;
// LispContextScope sets this together with CurrentContextRef, so the raw pointer and the shared
// reference name the same state.
LispState *LispState::s_current = &LispState::s_process;

namespace {

// Output and hooks belong to the host, not to the interpreter's state: a
// reset keeps them.
LispOutputSink s_sink;
// Tracks whether the last text sent to the sink or stdout ended in a line break; captured text
// leaves it alone.
bool s_atLineStart = true;
// Run, in the order added, at the end of every LispInit, and so after each reset too.
std::vector<void (*)()> s_startupHooks;

// An array bigger than this is refused rather than left to exhaust the heap.
constexpr int kMaxArrayElements = 1 << 22;
// A large cons area is full once a collection over all of it gives back less
// than this part of it.
constexpr int kLispFullFraction = 16;

// Messages hold a head or an argument cut to this many characters.
constexpr size_t kMessageValueLimit = 160;

// Only a to z change, so other bytes, non-ASCII ones included, pass through, and the result does
// not depend on the locale.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Truncation toward zero that stays defined for values outside the integers.
bool DoubleToInt(double d, int32_t *out)
{
    // Written as a negated range test so that NaN, for which every comparison is false, fails too.
    // The bounds lie just outside the int32 range: -2147483648.5 truncates to INT32_MIN, and
    // 2147483648.0 is refused.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return false;
    *out = static_cast<int32_t>(d);
    return true;
}

void ClearRootedSlots()
{
    // Every rooted slot reads NIL afterwards, while the nodes themselves stay linked.
    for (LispRootNode *node = Lisp().m_roots; node; node = node->Next())
        *node->Slot() = value_t::Nil();
}

// The current context as shared ownership: the process's own interpreter
// is never deleted.
const LispContextRef &ProcessContext()
{
    // The deleter does nothing, so the shared pointer never frees the static process state.
    static const LispContextRef process(&LispState::s_process, [](LispState *) {});
    return process;
}

LispContextRef &CurrentContextRef()
{
    // Starts at the process context the first time anything asks for it.
    static LispContextRef current = ProcessContext();
    return current;
}

// Everything the current state holds goes: rooted slots read NIL, the heap
// is released, the areas are zeroed (kept for the next start when keepAreas
// is set, else released). Root nodes stay linked (their owners unlink them)
// and the context's own limit stays.
void ClearState(bool keepAreas)
{
    LispState &s = Lisp();
    // Rooted values point into the areas about to go; their owners live on
    // and see NIL.
    ClearRootedSlots();
    // The chain, the context's limit and the cell count are saved here because the assignment
    // below resets every field.
    LispRootNode *roots = s.m_roots;
    const size_t contextLimit = s.m_contextHeapLimit;
    const int cellCount = s.m_cellCount;
    // next is read before each delete, since the delete frees the link.
    for (LispHeapObject *object = s.m_heap; object;) {
        LispHeapObject *next = object->m_next;
        LispDeleteHeapObject(object);
        object = next;
    }
    LispSpareAreas spare;
    if (keepAreas) {
        // A live area is kept if there is one; otherwise a spare left by an earlier reset that was
        // never restarted is kept.
        spare.cells = s.m_cells ? std::move(s.m_cells) : std::move(s.m_spare.cells);
        spare.valueStack = s.m_valueStack ? std::move(s.m_valueStack) : std::move(s.m_spare.valueStack);
        spare.argStack = s.m_argStack ? std::move(s.m_argStack) : std::move(s.m_spare.argStack);
        spare.cells.Clear();
        spare.valueStack.Clear();
        spare.argStack.Clear();
    }
    // Every other field returns to its default. This includes a heap limit that a formula scope
    // narrowed, which is set back to the context's own.
    s = LispState{};
    s.m_spare = std::move(spare);
    s.m_roots = roots;
    s.m_contextHeapLimit = contextLimit;
    s.m_heapLimit = contextLimit;
    s.m_cellCount = cellCount;
}

} // namespace

// ---- Start-up -------------------------------------------------------------

void LispInit()
{
    LispState &s = Lisp();
    if (s.m_started)
        return;
    // A spare area from a reset is reused. It matches m_cellCount, because only LispReset keeps
    // areas, and LispSetCellCount clears without keeping them.
    s.m_cells = s.m_spare.cells ? std::move(s.m_spare.cells) : LispZeroedArray<LispCell>(s.m_cellCount);
    s.m_marks.assign(static_cast<size_t>(s.m_cellCount), 0);
    s.m_fill = 0;
    // Bump allocation starts under the smaller of the area and kLispCellCount, and LispAllocCons
    // doubles the limit when collections give back too little.
    s.m_fillLimit = std::min(s.m_cellCount, kLispCellCount);
    s.m_wholeAreaCollected = false;
    s.m_freeList = nullptr;
    s.m_freeCount = 0;
    // The table must exist before any interning, because LispIntern starts the interpreter when it
    // finds no table, and m_started is not yet set here.
    s.m_symbols = std::make_unique<LispSymbolEntry[]>(kLispSymbolCapacity);
    s.m_symbolCount = 0;

    // The indices depend on each name's hash, not on this order; they are cached in the state for
    // the accessors below.
    s.m_nilIndex = LispIntern("NIL");
    s.m_quotIndex = LispIntern("QUOT");
    s.m_lambdaIndex = LispIntern("LAMBDA");
    s.m_letIndex = LispIntern("LET");
    s.m_tIndex = LispIntern("T");
    s.m_dotIndex = LispIntern(".");
    s.m_otherwiseIndex = LispIntern("OTHERWISE");
    s.m_loadVerboseIndex = LispIntern("LOAD_VERBOSE");
    // LOAD echoes each expression while this value is non-NIL, so echoing is on by default.
    s.m_symbols[s.m_loadVerboseIndex].m_value = LispT();

    s.m_valueStack =
        s.m_spare.valueStack ? std::move(s.m_spare.valueStack) : LispZeroedArray<value_t>(kLispValueStackSize);
    s.m_valueTop = s.m_valueStack.get();
    s.m_argStack = s.m_spare.argStack ? std::move(s.m_spare.argStack) : LispZeroedArray<value_t>(kLispArgStackSize);
    s.m_argTop = s.m_argStack.get();
    s.m_argEnd = s.m_argStack.get() + kLispArgStackSize;
    // The macro stack is allocated afresh at each start, since it is not among the areas a reset
    // keeps.
    s.m_macroStack = std::make_unique<value_t[]>(kLispMacroStackSize);
    s.m_macroTop = s.m_macroStack.get();
    s.m_guards = nullptr;
    s.m_collectionThreshold = kLispMinCollectionBytes;
    // The step allowance starts from whatever step limit the state holds.
    s.m_stepsLeft = LispStepsFor(s.m_stepLimit);

    // (set T T): T evaluates to itself.
    s.m_symbols[s.m_tIndex].m_value = LispT();
    // Set before registration and the hooks run, so a hook that calls LispInit returns at once.
    s.m_started = true;

    LispRegisterSpecialForms();
    LispRegisterBuiltinTable();
    for (auto hook : s_startupHooks)
        hook();
}

bool LispIsStarted()
{
    return Lisp().m_started;
}

// Clears everything except the root nodes, the output and the hooks. Then starts again,
// registering the builtins and special forms anew.
void LispReset()
{
    // The next start reuses the areas: a reset costs the pages used.
    ClearState(true);
    LispInit();
}

bool LispSetCellCount(int64_t cells)
{
    // Sizes outside kLispCellCount to kLispMaxCellCount are refused, and asking for the current
    // size changes nothing and succeeds.
    if (cells < kLispCellCount || cells > kLispMaxCellCount)
        return false;
    LispState &s = Lisp();
    if (cells == s.m_cellCount)
        return true;
    // A state not yet started stays unstarted and only takes the new size for its first LispInit.
    const bool started = s.m_started;
    // Values point into the area, which cannot move: a new size is a new
    // start, on areas of the new size.
    ClearState(false);
    s.m_cellCount = static_cast<int>(cells);
    if (started)
        LispInit();
    return true;
}

int LispCellCount()
{
    return Lisp().m_cellCount;
}

int64_t LispCellsForBytes(uint64_t bytes)
{
    // As an example, if a cell were 16 bytes, 64 MiB would give 4194304 cells before clamping to
    // the allowed range.
    const uint64_t cells = bytes / sizeof(LispCell);
    return static_cast<int64_t>(std::clamp<uint64_t>(cells, kLispCellCount, kLispMaxCellCount));
}

// ---- Contexts -------------------------------------------------------------

LispContextRef LispNewContext(size_t heapLimit)
{
    // A new state is not started and starts lazily, for instance through LispFormulaScope or
    // LispIntern while it is current. The limit is stored twice so that a later ClearState can
    // restore it.
    auto context = std::make_shared<LispState>();
    context->m_contextHeapLimit = heapLimit;
    context->m_heapLimit = heapLimit;
    return context;
}

const LispContextRef &LispCurrentContext()
{
    return CurrentContextRef();
}

const LispContextRef &LispProcessContext()
{
    return ProcessContext();
}

LispContextScope::LispContextScope(const LispContextRef &context)
    : m_previous(CurrentContextRef())
{
    // A null context selects the process's own.
    const LispContextRef &target = context ? context : ProcessContext();
    CurrentContextRef() = target;
    LispState::s_current = target.get();
}

LispContextScope::~LispContextScope()
{
    // Each scope restores the one before it, so scopes must end in reverse order of creation.
    CurrentContextRef() = std::move(m_previous);
    LispState::s_current = CurrentContextRef().get();
}

void LispCloseContext(const LispContextRef &context)
{
    // A null context is ignored, and the process context is never cleared this way.
    if (!context || context.get() == &LispState::s_process)
        return;
    LispState *previous = LispState::s_current;
    // A context in the middle of an evaluation is left alone: its frames
    // still point into it.
    if (context->m_depth > 0)
        return;
    // ClearState works on the current state, so this context is made current for the call and the
    // previous pointer is restored afterwards. The shared reference is not switched.
    LispState::s_current = context.get();
    ClearState(false);
    LispState::s_current = previous;
}

void LispStartWorkUnit(const LispContextRef &context)
{
    // Clearing the flag makes this context's next formula refill its work budget, even if the unit
    // number repeats.
    if (context)
        context->m_workUnitStarted = false;
}

bool LispContextIsOpen(const LispContextRef &context)
{
    return context && context->m_started;
}

void LispAddStartupHook(void (*hook)())
{
    s_startupHooks.push_back(hook);
    // A hook added after start-up runs now, as well as at every later start.
    if (Lisp().m_started)
        hook();
}

// ---- Output ---------------------------------------------------------------

void LispSetOutput(LispOutputSink sink)
{
    s_sink = std::move(sink);
    // A new sink starts at a line start, whatever the old one last received.
    s_atLineStart = true;
}

void LispWrite(std::string_view text)
{
    if (text.empty())
        return;
    LispState &s = Lisp();
    if (s.m_captureNesting > 0) {
        // A formula's output: kept up to the cap, the rest counted as cut;
        // the reason an evaluation was stopped is always kept.
        if (s.m_forceCapture) {
            s.m_captured.append(text);
            return;
        }
        // The room is clamped at zero once the cap is reached. For example, with a cap of 1000 and
        // 990 kept, a 25-character text keeps 10 characters and flags the cut.
        const size_t room = kLispFormulaOutputCap > s.m_captured.size() ? kLispFormulaOutputCap - s.m_captured.size() : 0;
        if (text.size() > room)
            s.m_capturedCut = true;
        s.m_captured.append(text.substr(0, room));
        return;
    }
    if (s_sink)
        s_sink(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
    // Only the last character counts: text ending in a line break leaves the output at a line
    // start.
    s_atLineStart = text.back() == '\n';
}

void LispPrintf(const char *format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    // A copy of the argument list is taken because the first vsnprintf consumes args, and a second
    // pass may be needed.
    va_list again;
    va_copy(again, args);
    // length is what the full text needs, not counting the terminator; most messages fit the
    // 256-byte buffer.
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A formatting error writes nothing.
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        va_end(again);
        LispWrite(std::string_view(small, static_cast<size_t>(length)));
        return;
    }
    // A 300-character message, for example, is formatted again into 301 bytes and trimmed to 300,
    // dropping the terminator.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(length));
    LispWrite(text);
}

bool LispOutputAtLineStart()
{
    return s_atLineStart;
}

// ---- Symbols --------------------------------------------------------------

int LispIntern(const char *name)
{
    LispState &s = Lisp();
    // Interning before start-up starts the interpreter first.
    if (!s.m_symbols)
        LispInit();
    // Names are upper-cased, so NIL, nil and Nil are one symbol.
    std::string upper(name);
    for (char &c : upper)
        c = UpperAscii(c);
    uint32_t h = 0;
    // Each byte, sign-extended, is xored into the hash after the hash is shifted left by one. For
    // AB the hash is 65, then 130 xor 66 = 192, so probing starts at 192 modulo the capacity.
    for (char c : upper)
        h = (h << 1) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    // The absolute value is taken in 64 bits, so INT32_MIN does not overflow.
    int64_t signedHash = static_cast<int32_t>(h);
    int start = static_cast<int>((signedHash < 0 ? -signedHash : signedHash) % kLispSymbolCapacity);
    // Probing goes upward and does not wrap: the last entries fill first.
    for (int i = start; i < kLispSymbolCapacity; ++i) {
        LispSymbolEntry &entry = s.m_symbols[i];
        if (!entry.m_used) {
            entry.m_used = true;
            entry.m_name = std::move(upper);
            entry.m_value = value_t::Nil();
            ++s.m_symbolCount;
            return i;
        }
        if (entry.m_name == upper)
            return i;
    }
    // Reaching the end of the table fails with -1, even if entries below the start are free.
    LispPrintf("\nCannot allocate more symbols.");
    return -1;
}

value_t LispSymbolValue(const char *name)
{
    int index = LispIntern(name);
    if (index < 0)
        return value_t::Error();
    // The symbol NIL gives the NIL value, not a symbol value, and a full table gives an error.
    if (index == Lisp().m_nilIndex)
        return value_t::Nil();
    return value_t::Symbol(index);
}

const char *LispSymbolName(int index)
{
    // An index out of range, or one not in use, gives an empty name instead of failing.
    if (index < 0 || index >= kLispSymbolCapacity || !Lisp().m_symbols[index].m_used)
        return "";
    return Lisp().m_symbols[index].m_name.c_str();
}

value_t LispGlobalValue(int index)
{
    return Lisp().m_symbols[index].m_value;
}

void LispSetGlobalValue(int index, value_t value)
{
    Lisp().m_symbols[index].m_value = value;
}

LispFunctionRecord *LispSymbolFunction(int index)
{
    return Lisp().m_symbols[index].m_function.get();
}

int LispSymbolCount()
{
    return Lisp().m_symbolCount;
}

value_t LispT()
{
    return value_t::Symbol(Lisp().m_tIndex);
}

int LispNilIndex()
{
    return Lisp().m_nilIndex;
}

int LispQuotIndex()
{
    return Lisp().m_quotIndex;
}

int LispLambdaIndex()
{
    return Lisp().m_lambdaIndex;
}

int LispLetIndex()
{
    return Lisp().m_letIndex;
}

int LispDotIndex()
{
    return Lisp().m_dotIndex;
}

int LispOtherwiseIndex()
{
    return Lisp().m_otherwiseIndex;
}

int LispLoadVerboseIndex()
{
    return Lisp().m_loadVerboseIndex;
}

// ---- Cells, strings, arrays -----------------------------------------------

LispCell *LispAllocCons()
{
    LispState &s = Lisp();
    if (!s.m_cells)
        LispInit();
    // A testing switch: with it on, every allocation collects first, so any value not rooted is
    // freed at once.
    if (s.m_collectEveryAllocation)
        LispCollect(false);
    // Never-used cells below the fill limit are taken before the free list is used.
    if (s.m_fill < s.m_fillLimit)
        return &s.m_cells[s.m_fill++];
    if (!s.m_freeList) {
        // An area larger than the interpreter's own that the last collection
        // found nearly all in use is full; the interpreter's own size is a
        // capacity scripts rely on to the last cell.
        const bool large = s.m_cellCount > kLispCellCount;
        // With 1,000,000 cells, for example, the area counts as full when the last collection over
        // all of it recovered fewer than 62,500.
        if (large && s.m_wholeAreaCollected && s.m_lastRecovered < s.m_cellCount / kLispFullFraction) {
            // Told once: the next time the cells run out, a collection looks again.
            s.m_wholeAreaCollected = false;
            return nullptr;
        }
        const int before = s.m_freeCount;
        LispCollect(!s.m_quietCollections);
        const int recovered = s.m_freeCount - before;
        // While the limit is below the area size, a collection that recovers less than half the
        // limit doubles the limit, capped at the area. A limit of 100000 with 20000 recovered
        // becomes 200000.
        if (s.m_fillLimit < s.m_cellCount && recovered < s.m_fillLimit / 2) {
            s.m_fillLimit = static_cast<int>(std::min<int64_t>(int64_t{s.m_fillLimit} * 2, s.m_cellCount));
        } else if (s.m_fillLimit == s.m_cellCount) {
            // Once the whole area is in use, the collection's yield is remembered for the full
            // test above.
            s.m_wholeAreaCollected = true;
            s.m_lastRecovered = recovered;
        }
        // Fresh cells are taken only when the collection left the free list empty.
        if (!s.m_freeList && s.m_fill < s.m_fillLimit)
            return &s.m_cells[s.m_fill++];
    }
    if (!s.m_freeList)
        return nullptr;
    LispCell *cell = s.m_freeList;
    // The sweep links free cells through cdr and ends the chain in NIL.
    s.m_freeList = cell->cdr.IsCons() ? cell->cdr.Cell() : nullptr;
    --s.m_freeCount;
    return cell;
}

value_t LispMakeCons(value_t car, value_t cdr)
{
    LispState &s = Lisp();
    // Allocations are charged only inside a formula scope, which counts itself in
    // m_allocationsCharged.
    if (s.m_allocationsCharged > 0 && !LispChargeAllocation(0))
        return value_t::Error();
    LispCell *cell;
    // The fast path applies when LispAllocCons cannot collect. Otherwise car and cdr, reachable
    // only from these locals, are guarded.
    if ((s.m_fill < s.m_fillLimit || s.m_freeList) && !s.m_collectEveryAllocation) {
        cell = LispAllocCons();
    } else {
        // This allocation collects: the two halves are not reachable yet.
        LispGuard guard(car, cdr);
        cell = LispAllocCons();
    }
    if (!cell) {
        LispPrintf("\nCons array is full.");
        return value_t::Error();
    }
    cell->car = car;
    cell->cdr = cdr;
    return value_t::Pointer(LispCons, cell);
}

value_t LispMakeString(std::string_view text)
{
    // The header, the text and its terminator go in one block.
    size_t bytes = sizeof(LispHeapString) + text.size() + 1;
    // Reserving may collect, or abort with the heap-limit message; on failure nothing is
    // allocated.
    if (!LispReserveHeap(bytes))
        return value_t::Error();
    void *memory = nullptr;
    try {
        // Tests can make this allocation fail, and the handler then aborts with an out-of-memory
        // message.
        LispAllocationFaultPoint();
        memory = ::operator new(bytes);
    } catch (const std::bad_alloc &) {
        return LispOutOfMemory();
    }
    // The header is constructed in raw memory, which LispDeleteHeapObject frees with an explicit
    // destructor call and operator delete.
    auto *object = new (memory) LispHeapString();
    std::memcpy(object->Text(), text.data(), text.size());
    object->Text()[text.size()] = '\0';
    LispRegisterHeap(object, bytes);
    // The value points at the text, not the header, and the collector finds the header from the
    // text.
    return value_t::Pointer(LispString, object->Text());
}

value_t LispMakeString(const char *text)
{
    return LispMakeString(std::string_view(text ? text : ""));
}

const char *LispStringText(value_t v)
{
    return v.tag == LispString ? static_cast<const char *>(v.u.p) : nullptr;
}

value_t LispMakeArray(value_t count)
{
    int32_t n = 0;
    // A double count is truncated toward zero, so 3.7 makes three elements; NaN and values outside
    // int32 fail.
    if (count.tag == LispInteger)
        n = count.u.i;
    else if (count.tag != LispDouble || !DoubleToInt(count.u.d, &n)) {
        LispPrintf("\nArg 1 to MAKE-ARRAY is not a number.");
        return value_t::Error();
    }
    // Zero elements are allowed, and the upper bound is 4194304.
    if (n < 0 || n > kMaxArrayElements) {
        LispPrintf("\nCannot make an array of %d elements.", n);
        return value_t::Error();
    }
    size_t bytes = sizeof(LispArrayStorage) + static_cast<size_t>(n) * sizeof(value_t);
    if (!LispReserveHeap(bytes))
        return value_t::Error();
    std::unique_ptr<LispArrayStorage> storage;
    try {
        LispAllocationFaultPoint();
        storage = std::make_unique<LispArrayStorage>();
        storage->m_elements.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        return LispOutOfMemory();
    }
    // The cell's allocation may collect: the storage joins the heap's list
    // only once the cell holds it.
    LispCell *cell = LispAllocCons();
    // With no cell, the unique_ptr frees the storage on return.
    if (!cell) {
        LispPrintf("\nCons array is full.");
        return value_t::Error();
    }
    LispArrayStorage *registered = storage.release();
    LispRegisterHeap(registered, bytes);
    cell->car = value_t::Pointer(LispArrayData, registered);
    // The cell's car points at the storage, and its cdr keeps the count as an integer.
    cell->cdr = value_t::Int(n);
    return value_t::Pointer(LispArray, cell);
}

static LispArrayStorage *ArrayStorage(value_t v)
{
    // A non-array value, or an array cell whose car no longer holds storage, gives nullptr; the
    // callers below turn this into -1 and nullptr.
    if (v.tag != LispArray || !v.u.p)
        return nullptr;
    const value_t &head = v.Cell()->car;
    if (head.tag != LispArrayData)
        return nullptr;
    return static_cast<LispArrayStorage *>(head.u.p);
}

int LispArrayCount(value_t v)
{
    LispArrayStorage *storage = ArrayStorage(v);
    return storage ? static_cast<int>(storage->m_elements.size()) : -1;
}

value_t *LispArrayElements(value_t v)
{
    LispArrayStorage *storage = ArrayStorage(v);
    return storage ? storage->m_elements.data() : nullptr;
}

int32_t LispToInt(value_t v)
{
    if (v.tag == LispInteger)
        return v.u.i;
    int32_t n = 0;
    // Doubles truncate toward zero: 3.9 gives 3 and -3.9 gives -3. NaN, 1e10 and non-numbers give
    // 0.
    if (v.tag == LispDouble && DoubleToInt(std::trunc(v.u.d), &n))
        return n;
    return 0;
}

double LispToDouble(value_t v)
{
    if (v.tag == LispDouble)
        return v.u.d;
    if (v.tag == LispInteger)
        return v.u.i;
    // Non-numbers read as 0.0, so callers that must tell them apart check IsNumber first.
    return 0.0;
}

bool LispValueToVec3(value_t v, Vec3 &out)
{
    const value_t *elements = LispArrayElements(v);
    // Arrays longer than three are accepted and only the first three elements are read; out is
    // left unchanged on failure.
    if (!elements || LispArrayCount(v) < 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!elements[i].IsNumber())
            return false;
    out = Vec3(LispToDouble(elements[0]), LispToDouble(elements[1]), LispToDouble(elements[2]));
    return true;
}

float LispToFloat(value_t v)
{
    return static_cast<float>(LispToDouble(v));
}

void LispSetCollectOnEveryAllocation(bool on)
{
    Lisp().m_collectEveryAllocation = on;
}

int LispCellsUsed()
{
    return Lisp().m_fill;
}

uint64_t LispCellsSwept()
{
    return Lisp().m_cellsSwept;
}

int LispFreeCells()
{
    return Lisp().m_freeCount;
}

void LispRegisterHeap(LispHeapObject *object, size_t bytes)
{
    LispState &s = Lisp();
    // Records go on the front of the list, and the serial only grows within a state.
    object->m_next = s.m_heap;
    object->m_bytes = bytes;
    object->m_serial = ++s.m_heapSerial;
    s.m_heap = object;
    ++s.m_heapCount;
    s.m_heapBytes += bytes;
    // Counts toward the threshold that LispReserveHeap tests before the next collection.
    s.m_allocatedSinceCollection += bytes;
}

bool LispReserveHeap(size_t bytes)
{
    LispState &s = Lisp();
    if (!s.m_cells)
        LispInit();
    // A refused charge reserves nothing and collects nothing.
    if (!LispChargeAllocation(bytes))
        return false;
    bool collected = false;
    // A collection runs when allocations since the last one would cross the threshold that
    // collection set, or on every allocation under the testing switch.
    if (s.m_collectEveryAllocation || s.m_allocatedSinceCollection + bytes > s.m_collectionThreshold) {
        LispCollect(false);
        collected = true;
    }
    // Tests heapBytes against the limit first so the subtraction cannot wrap. For example, with a
    // limit of 1000 and 900 in use, asking for 200 fails, since 200 exceeds the 100 left.
    auto passes = [&] { return s.m_heapBytes > s.m_heapLimit || bytes > s.m_heapLimit - s.m_heapBytes; };
    // An allocation over the limit gets one collection before it is refused, unless a collection
    // has just run.
    if (passes() && !collected)
        LispCollect(false);
    if (!passes())
        return true;
    char message[128];
    std::snprintf(message, sizeof message, "\nHeap limit of %zu bytes reached.", s.m_heapLimit);
    // The failure aborts the evaluation, with the limit named in the message.
    LispAbort(message);
    return false;
}

void LispAllocationFaultPoint()
{
    LispState &s = Lisp();
    if (s.m_failAllocationAfter < 0)
        return;
    // Counts down from the number set and throws once, when the count reaches zero. Set to 2, the
    // third call throws, and later calls pass.
    if (s.m_failAllocationAfter-- == 0)
        throw std::bad_alloc();
}

value_t LispOutOfMemory()
{
    return LispAbort("\nOut of memory.");
}

void LispFailHeapAllocationAfter(int count)
{
    // Any negative count turns the fault point off.
    Lisp().m_failAllocationAfter = count < 0 ? -1 : count;
}

size_t LispHeapBytes()
{
    return Lisp().m_heapBytes;
}

void LispSetHeapLimit(size_t bytes)
{
    Lisp().m_heapLimit = bytes;
}

size_t LispHeapLimit()
{
    return Lisp().m_heapLimit;
}

void LispSetStepLimit(uint64_t steps)
{
    Lisp().m_stepLimit = steps;
}

uint64_t LispStepLimit()
{
    return Lisp().m_stepLimit;
}

bool LispOutOfSteps()
{
    LispState &s = Lisp();
    // Stays exhausted until the next top-level evaluation, without wrapping.
    s.m_stepsLeft = -1;
    // The message is written only if no abort is already under way.
    if (!s.m_abort) {
        char message[96];
        std::snprintf(message, sizeof message, "\nStep limit of %llu reached.",
                      static_cast<unsigned long long>(s.m_stepLimit));
        LispAbort(message);
    }
    // Returns false so callers can return it directly.
    return false;
}

// Only the outermost capture clears the buffer, and inner ones add to it. The state pointer is
// kept so the destructor works on the same state, whatever context is current by then.
LispOutputCapture::LispOutputCapture() : m_state(&Lisp())
{
    if (m_state->m_captureNesting++ == 0) {
        m_state->m_captured.clear();
        m_state->m_capturedLead.clear();
        m_state->m_capturedCut = false;
    }
}

LispOutputCapture::~LispOutputCapture()
{
    LispState &s = *m_state;
    // Inner captures end silently, and the outermost one reports everything.
    if (--s.m_captureNesting > 0)
        return;
    std::string text;
    text.swap(s.m_captured);
    // Messages begin with a line break of their own; the diagnostic is one
    // message without them.
    const size_t first = text.find_first_not_of("\n");
    const size_t last = text.find_last_not_of("\n");
    // Text made only of line breaks leaves nothing to report.
    if (first != std::string::npos)
        text = text.substr(first, last - first + 1);
    else
        text.clear();
    // A cut adds one line that names the cap.
    if (s.m_capturedCut) {
        text += "\n(printed output cut after " + std::to_string(kLispFormulaOutputCap) + " characters)";
        s.m_capturedCut = false;
    }
    std::string lead;
    lead.swap(s.m_capturedLead);
    // An empty text reports nothing, and the lead is dropped with it.
    if (!text.empty())
        SgDiagWarning("Lisp", "%s%s", lead.c_str(), text.c_str());
}

void LispOutputCapture::SetLead(const std::string &lead)
{
    // The outermost evaluation says whose formula it is.
    if (m_state->m_captureNesting == 1)
        m_state->m_capturedLead = lead;
}

void LispOutputCapture::Drop()
{
    // Discards what has been kept so far, so an outermost capture ending now reports nothing; the
    // lead stays.
    m_state->m_captured.clear();
    m_state->m_capturedCut = false;
}

namespace {

// The budget a formula of this unit of work may still take, refilled when a
// new unit begins.
int64_t WorkStepsLeft(LispState &s, uint64_t workUnit)
{
    // A new unit number, or a context whose unit was restarted, gets the full
    // kLispWorkUnitStepLimit and may warn again.
    if (!s.m_workUnitStarted || s.m_workUnit != workUnit) {
        s.m_workUnitStarted = true;
        s.m_workUnit = workUnit;
        s.m_workStepsLeft = static_cast<int64_t>(kLispWorkUnitStepLimit);
        s.m_workExhaustedReported = false;
    }
    return s.m_workStepsLeft;
}

} // namespace

LispFormulaScope::LispFormulaScope(const LispContextRef &context, uint64_t workUnit, size_t heapAllowance,
                                   uint64_t steps)
    : m_context(context)
{
    // Starts the current state if needed, then saves the limits and the quiet flag that the
    // destructor restores.
    LispInit();
    LispState &s = Lisp();
    m_heapLimit = s.m_heapLimit;
    m_stepLimit = s.m_stepLimit;
    m_quiet = s.m_quietCollections;
    // Collections during a formula print no statistics.
    s.m_quietCollections = true;
    // Inside an evaluation no new budget begins: the running one shrinks.
    m_nested = s.m_depth > 0;
    // The allowance counts from what is live: when earlier evaluations may
    // have left more garbage than an allowance, a collection tells, so that
    // garbage never becomes allowance.
    if (!m_nested && s.m_heapBytes - std::min(s.m_heapBytes, s.m_liveAfterCollection) > heapAllowance)
        LispCollect(false);
    // Suppose 5 MB is in use, 3 MB was live after the last collection, and the allowance is 1 MB.
    // The 2 MB of possible garbage exceeds the allowance, so the check above collects first, and
    // the limit then becomes what is live plus 1 MB.
    size_t live = s.m_heapBytes;
    // The sum saturates at SIZE_MAX instead of wrapping, and the limit can only narrow, never
    // widen past the outer one.
    size_t allowed = live + heapAllowance < live ? SIZE_MAX : live + heapAllowance;
    s.m_heapLimit = std::min(s.m_heapLimit, allowed);
    m_outerSteps = s.m_stepsLeft;
    int64_t budget = LispStepsFor(steps);
    // Only an outermost formula whose unit number is not kLispOwnBudget draws on the unit's shared
    // budget.
    if (!m_nested && workUnit != kLispOwnBudget) {
        m_counted = true;
        m_workSteps = WorkStepsLeft(s, workUnit);
        budget = std::min(budget, m_workSteps);
        // A spent unit refuses the formula and warns once per unit; the scope still restores
        // everything when it ends.
        if (budget <= 0) {
            m_refused = true;
            if (!s.m_workExhaustedReported) {
                s.m_workExhaustedReported = true;
                SgDiagWarning("Lisp",
                              "The formulas of this scene used up the work allowed for one pass (%llu steps); the "
                              "rest of them are not run until the next pass",
                              static_cast<unsigned long long>(kLispWorkUnitStepLimit));
            }
        }
    }
    s.m_stepLimit = steps;
    // Turns on the allocation charge that LispMakeCons tests.
    ++s.m_allocationsCharged;
    // A nested scope can only shrink the running budget: with 1000 steps left outside and a budget
    // of 300, it gets 300.
    m_innerSteps = m_nested ? std::min(m_outerSteps, budget) : budget;
    s.m_stepsLeft = m_innerSteps;
    if (!m_nested)
        ++s.m_formulaScopes;
}

LispFormulaScope::LispFormulaScope(size_t heapAllowance, uint64_t steps)
    : LispFormulaScope(LispCurrentContext(), 0, heapAllowance, steps)
{
}

LispFormulaScope::~LispFormulaScope()
{
    LispState &s = Lisp();
    s.m_heapLimit = m_heapLimit;
    s.m_stepLimit = m_stepLimit;
    s.m_quietCollections = m_quiet;
    --s.m_allocationsCharged;
    // Counts the steps spent inside; a budget that ran out to -1 counts as fully spent.
    const int64_t used = m_innerSteps - std::max<int64_t>(s.m_stepsLeft, 0);
    if (m_nested) {
        // The outer evaluation continues with what it had less what was spent, so 1000 with 120
        // used leaves 880. An exhausted budget stays exhausted.
        s.m_stepsLeft = s.m_stepsLeft < 0 ? -1 : m_outerSteps - used;
    } else {
        --s.m_formulaScopes;
        // The unit's budget loses what this formula spent.
        if (m_counted)
            s.m_workStepsLeft = m_workSteps - used;
        // Outside any formula, the allowance returns to the full restored limit.
        s.m_stepsLeft = LispStepsFor(s.m_stepLimit);
    }
}

void LispDeleteHeapObject(LispHeapObject *object)
{
    // Each kind is destroyed the way it was made.
    switch (object->m_kind) {
    case LispHeapKind::String: {
        auto *string = static_cast<LispHeapString *>(object);
        // Strings were built in raw memory, so the destructor and operator delete are called
        // separately.
        string->~LispHeapString();
        ::operator delete(static_cast<void *>(string));
        break;
    }
    case LispHeapKind::Lambda:
        delete static_cast<LispLambda *>(object);
        break;
    case LispHeapKind::Closure:
        delete static_cast<LispClosureRecord *>(object);
        break;
    case LispHeapKind::ArrayStorage:
        delete static_cast<LispArrayStorage *>(object);
        break;
    case LispHeapKind::Stream: {
        auto *stream = static_cast<LispStream *>(object);
        // The stream's resources are released before the record itself is deleted.
        LispReleaseStreamResources(stream);
        delete stream;
        break;
    }
    }
}

// ---- Function records -----------------------------------------------------

LispFunctionRecord *LispDefineFunctionRecord(const char *name, uint32_t kind, LispBuiltinFn handler,
                                             int minArgs)
{
    int index = LispIntern(name);
    if (index < 0)
        return nullptr;
    // The previous record goes; its lambda lives on while anything reaches it.
    auto record = std::make_unique<LispFunctionRecord>();
    record->kind = kind;
    record->handler = handler;
    record->minArgs = minArgs;
    LispFunctionRecord *result = record.get();
    LispState &s = Lisp();
    s.m_symbols[index].m_function = std::move(record);
    // Counts every definition, builtins included.
    ++s.m_definitions;
    return result;
}

void LispRegisterFunction(const char *name, LispBuiltinFn handler, int arity)
{
    // A fixed arity sets the minimum and the maximum to the same number.
    LispRegisterFunction(name, handler, arity, arity);
}

void LispRegisterFunction(const char *name, LispBuiltinFn handler, int minArgs, int maxArgs)
{
    if (LispFunctionRecord *record = LispDefineFunctionRecord(name, LispBuiltin, handler, minArgs))
        record->maxArgs = maxArgs;
}

void LispRegisterSpecialForm(const char *name, LispSpecialFormFn handler)
{
    LispFunctionRecord *record = LispDefineFunctionRecord(name, LispSpecialForm, nullptr, 0);
    if (record)
        record->formHandler = handler;
}

// ---- Stacks ---------------------------------------------------------------

bool LispPushArg(value_t v)
{
    LispState &s = Lisp();
    // A full stack aborts the evaluation and returns false, pushing nothing.
    if (s.m_argTop >= s.m_argEnd) {
        LispAbort("\nArgument stack is full.");
        return false;
    }
    *s.m_argTop++ = v;
    return true;
}

bool LispPushValue(value_t v)
{
    LispState &s = Lisp();
    if (s.m_valueTop - s.m_valueStack.get() >= kLispValueStackSize) {
        LispAbort("\nValue stack is full.");
        return false;
    }
    *s.m_valueTop++ = v;
    return true;
}

value_t *LispArgTop()
{
    return Lisp().m_argTop;
}

void LispSetArgTop(value_t *top)
{
    LispState &s = Lisp();
    // A top outside the stack is ignored, and the old top stays.
    if (top >= s.m_argStack.get() && top <= s.m_argStack.get() + kLispArgStackSize)
        s.m_argTop = top;
}

size_t LispArgStackDepth()
{
    return static_cast<size_t>(Lisp().m_argTop - Lisp().m_argStack.get());
}

size_t LispValueStackDepth()
{
    return static_cast<size_t>(Lisp().m_valueTop - Lisp().m_valueStack.get());
}

// ---- Root chain -----------------------------------------------------------

LispRootNode::LispRootNode(value_t *slot) : m_slot(slot), m_context(CurrentContextRef())
{
    // Links at the head of the current context's chain. The node holds that context by shared
    // reference, so the destructor unlinks from the same chain whatever is current then, and the
    // state lives as long as the node.
    LispState &s = *m_context;
    m_next = s.m_roots;
    if (m_next)
        m_next->m_prev = this;
    s.m_roots = this;
    m_linked = true;
}

LispRootNode::~LispRootNode()
{
    // A node that was never linked has nothing to undo.
    if (!m_linked)
        return;
    // The chain is doubly linked, so unlinking takes constant time; unlinking the head node moves
    // the context's head.
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_context->m_roots = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
}

void LispRootNode::Rebind(const LispContextRef &context)
{
    const LispContextRef &target = context ? context : ProcessContext();
    // Rebinding to the same context keeps the slot's value.
    if (target == m_context)
        return;
    if (m_linked) {
        if (m_prev)
            m_prev->m_next = m_next;
        else
            m_context->m_roots = m_next;
        if (m_next)
            m_next->m_prev = m_prev;
    }
    *m_slot = value_t::Nil();
    // The slot was cleared just above because its value lives in the old context's areas. The node
    // then joins the head of the new chain.
    m_context = target;
    m_prev = nullptr;
    m_next = m_context->m_roots;
    if (m_next)
        m_next->m_prev = this;
    m_context->m_roots = this;
    m_linked = true;
}

// ---- Sandbox and quit -----------------------------------------------------

void LispSetSandbox(bool on)
{
    Lisp().m_sandbox = on;
}

bool LispIsSandboxed()
{
    return Lisp().m_sandbox;
}

bool LispAllowedOutsideSandbox(const char *operation)
{
    // Outside the sandbox everything is allowed. Inside it, the refusal is printed and the caller
    // returns an error.
    if (!Lisp().m_sandbox)
        return true;
    LispPrintf("\nLISP ERROR: %s is not allowed in this script.", operation);
    return false;
}

bool LispMayChangeGlobal(int index)
{
    LispState &s = Lisp();
    // T and NIL cannot be rebound, while any other symbol may be.
    if (index != s.m_tIndex && index != s.m_nilIndex)
        return true;
    LispPrintf("\nLISP ERROR: %s cannot be changed.", LispSymbolName(index));
    return false;
}

bool LispQuitRequested()
{
    return Lisp().m_quitRequested;
}

// ---- Helpers --------------------------------------------------------------

value_t LispAbort(const char *message)
{
    LispState &s = Lisp();
    // Forcing capture keeps the abort reason even past a formula's output cap.
    s.m_forceCapture = true;
    LispWrite(message);
    s.m_forceCapture = false;
    Lisp().m_abort = true;
    // Returns the error value so a caller can return it directly.
    return value_t::Error();
}

std::string LispMessageText(value_t v)
{
    // The printed form, cut to 160 characters for messages.
    return LispPrintToString(v, kMessageValueLimit);
}

value_t LispCarOf(value_t v)
{
    if (v.IsCons())
        return v.Cell()->car;
    LispPrintf("\nCannot calculate CAR of an atom.");
    return value_t::Error();
}

value_t LispCdrOf(value_t v)
{
    if (v.IsCons())
        return v.Cell()->cdr;
    LispPrintf("\nCannot calculate CDR of an atom.");
    return value_t::Error();
}

value_t LispSecondOrNil(value_t v)
{
    // NIL for a list shorter than two and for a non-list.
    if (v.IsCons() && v.Cell()->cdr.IsCons())
        return v.Cell()->cdr.Cell()->car;
    return value_t::Nil();
}

bool LispEq(value_t a, value_t b)
{
    // Values with different tags are never equal, so 1 and 1.0 differ.
    if (a.tag != b.tag)
        return false;
    switch (a.tag) {
    case LispNil:
        return true;
    case LispDouble:
        // Doubles compare by value: 0.0 equals -0.0, and NaN equals nothing.
        return a.u.d == b.u.d;
    case LispSymbol:
    case LispInteger:
    case LispStackVar:
        return a.u.i == b.u.i;
    default:
        // Other values compare by their raw bits, so strings, cells and records are equal only
        // when they are the same object.
        return a.u.raw == b.u.raw;
    }
}
