#pragma once
// The words the dispatch table's rows share: the lists of codes a method
// takes, read from the command records so that they never go stale, and the
// look-up of a row's words by name. Each row (FennixDispatch.cpp) holds its
// own words beside its name, types and call.
#include <string>
#include <string_view>

#include "control/FennixDispatch.h"

namespace fennix {

// A parameter that takes a node's handle where none is allowed too.
inline constexpr const char *kNodeOrZero = "a handle, or 0 for none";

// "23: Sphere, 24: Box, ..." for the commands a method chooses among by their
// buttons (the records of script form `script`).
std::string ButtonCodes(std::string_view script);

// The creation commands that draw a curve, as ButtonCodes lists them.
std::string CurveCodes();

// "80: Material, ..., 84 and 93: Scene Tree, ..." for the dialogs OpenDialog
// opens, in the order of their numbers.
std::string DialogCodes();

// The entry's words; null for a name the table does not hold.
FENNIX_API const DispDoc *FindDoc(const std::string &name);

// An event's words: when it comes and what each parameter carries (no result).
FENNIX_API const DispDoc *FindEventDoc(const std::string &name);

} // namespace fennix
