#include "engine/engines/lisp/LispBuiltins.h"

#include "engine/engines/lisp/LispState.h"

namespace {

struct BuiltinEntry {
    const char *name;
    LispBuiltinFn handler;
    int arity;
};

#define LISP_BUILTIN_ENTRY(name, handler, arity) {name, handler, arity},
constexpr BuiltinEntry kBuiltins[] = {LISP_BUILTIN_TABLE(LISP_BUILTIN_ENTRY)};
#undef LISP_BUILTIN_ENTRY

static_assert(sizeof kBuiltins / sizeof kBuiltins[0] == 82, "the dialect has 82 built-ins");

// The built-ins that take more than their minimum: how many at most (-1: any).
// Every other one takes exactly its minimum, and a call with more is an
// error, as one with fewer is.
struct MostArguments {
    LispBuiltinFn handler;
    int most;
};

constexpr MostArguments kMoreThanTheMinimum[] = {
    {BuiltinPlus, -1}, {BuiltinMinus, -1}, {BuiltinTimes, -1}, {BuiltinList, -1}, {BuiltinMap, -1},
    {BuiltinApply, -1}, {BuiltinBtrace, 1}, {BuiltinCpuTime, 1}, {BuiltinAtan, 2},
    {BuiltinArg0, -1}, {BuiltinArg1, -1}, {BuiltinArg2, -1}, {BuiltinArg3, -1}, {BuiltinArg4, -1},
    {BuiltinArg5, -1}, {BuiltinArg6, -1}, {BuiltinArg7, -1}, {BuiltinArg8, -1}, {BuiltinArg9, -1},
    {BuiltinArg10, -1}, {BuiltinArg11, -1}, {BuiltinArg12, -1},
};

} // namespace

void LispRegisterBuiltinTable()
{
    for (const BuiltinEntry &entry : kBuiltins) {
        int most = entry.arity;
        for (const MostArguments &more : kMoreThanTheMinimum)
            if (more.handler == entry.handler)
                most = more.most;
        LispRegisterFunction(entry.name, entry.handler, entry.arity, most);
    }
}
