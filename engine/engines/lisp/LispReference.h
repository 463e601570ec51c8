#pragma once
// What each name the interpreter knows means to someone writing a formula:
// one line of meaning and an example per special form, built-in and start-up
// macro. The reference page is written from the interpreter's own symbol
// table, with these words beside each name; a name registered without words
// (or words for a name no longer registered) is caught by a test, so the page
// cannot fall behind the interpreter.
#include <span>
#include <string>
#include <vector>

#include "engine/core/NodaraExport.h"

struct LispReferenceEntry {
    const char *name;
    const char *usage;    // the call's shape, "(if TEST THEN [ELSE])"
    const char *meaning;  // one line
    const char *example;  // an expression a reader can type
    // What `example` gives, as `fennix --lisp` prints it; null where no one
    // value can be shown, and then `where` says why.
    const char *result;
    // Where the example runs when it has no result: kLispInFormula for one
    // that needs a formula's `node` or `self`, else a few words (the files
    // it names, what it does to the program).
    const char *where = nullptr;
};

// The `where` of an example that runs only in a formula of a scene (compare
// the text: each file has its own copy).
constexpr const char *kLispInFormula = "in a formula";

// Special forms, built-ins (the interpreter's and the scene's) and macros,
// grouped by what they work on: the page lists them in this order.
NODARA_API std::span<const LispReferenceEntry> LispReferenceEntries();

// The words for one name (as interned, any case); null when there are none.
NODARA_API const LispReferenceEntry *FindLispReference(const char *name);

// A name the running interpreter knows as a special form, a built-in or a
// macro, with its kind (LispSpecialForm, LispBuiltin or LispMacro) and the
// fewest arguments it takes; in the symbol table's own order (a hash's).
// Functions a program defined itself (defun) are not listed; macros are,
// since only the start-up defines them before a program runs.
struct LispKnownName {
    std::string name;
    unsigned kind;
    int minArgs;
};
NODARA_API std::vector<LispKnownName> LispKnownNames();
