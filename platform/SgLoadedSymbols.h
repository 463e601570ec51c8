#pragma once
// The entry points of a library the process loads when it first needs it
// (dlopen) instead of linking it, so that commands that never use it do not
// map it.
#include <dlfcn.h>

// Sets `function` to the entry `name` of `library` (null: not loaded);
// false, with `function` null, when there is none.
template <typename Function> bool SgFindSymbol(void *library, const char *name, Function &function)
{
    function = library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}
