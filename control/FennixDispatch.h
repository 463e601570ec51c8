#pragma once
// The control's dispatch table: one entry per method and property with its
// dispatch id, name, parameter and result types, its handler and the words a
// script's author reads of it. The in-process interface (Call), the scripting
// channel, `fennix --describe` and the scripting reference all read this one
// table. Calls are checked here before a handler runs:
// an unknown name or id, a wrong count or type of parameters, a number out
// of its type's range gives an error result, never a crash.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/FennixValue.h"
#include "control/FennixExport.h"

namespace fennix {

class FennixControl;

// What `fennix --describe` says of a method, property or event for a script's
// author: what it does, each parameter's name and meaning, and what its result
// means.
struct FENNIX_API DispDoc {
    std::string about;
    std::vector<std::pair<std::string, std::string>> params;  // name, meaning
    std::string result;                                        // "" for none
};

using DispHandler = DispResult (*)(FennixControl &control, const DispArgs &args);

// The numbers a parameter that takes a code may be: `names` says whether a
// number names something, and a call with any other number is refused
// before its handler runs, listing the ones that do.
struct FENNIX_API DispCodes {
    int param = -1;  // the parameter's index; -1: no parameter takes a code
    bool (*names)(std::int64_t code) = nullptr;
};

// Whether a method works in a view (the current viewer): without one it is
// refused before its handler runs, as `fennix --stdio` has none until a
// script opens one with CreateViewer.
enum class DispView : bool { NotNeeded, Needed };

// What a call is to the scene's undo history: one step (whatever it changes,
// however many records that takes, one Undo takes back and one Redo does
// again), or a call on the history itself (Undo, UndoOp), which no step may
// hold.
enum class DispStep : bool { One, OnHistory };

struct FENNIX_API DispEntry {
    int dispid;
    const char *name;
    bool property;                 // get with no argument, set with one
    std::vector<DispType> params;  // a property: its one type
    DispType result;               // a property: its type
    DispHandler handler;
    DispView view = DispView::NotNeeded;
    DispStep step = DispStep::One;
    DispCodes codes = {};
    // What the arguments must be beyond their types (a picture's size),
    // checked with them, before the view is asked for; null for nothing.
    DispResult (*check)(const DispArgs &args) = nullptr;
    DispDoc doc = {};
};

struct FENNIX_API EventEntry {
    int dispid;
    const char *name;
    std::vector<DispType> params;
    DispDoc doc = {};
};

// The entries in the order of the dispatch map; the events of the map and,
// after them, the modeller window's status line.
FENNIX_API const std::vector<DispEntry> &DispatchTable();
FENNIX_API const std::vector<EventEntry> &EventTable();
FENNIX_API const DispEntry *FindEntry(const std::string &name);
FENNIX_API const DispEntry *FindEntry(int dispid);
FENNIX_API const EventEntry *FindEvent(const std::string &name);

// Checks the arguments against the entry and converts each to its declared
// type (an integral real for an integer type, an integer for a real, 0 and 1
// for a boolean); the error result names the first bad argument, and a code
// that names nothing with the codes that do.
FENNIX_API DispResult CheckArgs(const DispEntry &entry, const DispArgs &args, DispArgs &converted);

// What an entry's code parameter takes, as a reader takes it in: its codes
// ("0 to 3, 109 to 112", "7 or more") and the names a script may give
// instead ("\"union\", \"difference\""); "" for an entry that takes no code.
FENNIX_API std::string DescribeCodes(const DispEntry &entry);
// The refusal of a code or name (`given` as the caller wrote it) that names
// nothing, listing what would have.
FENNIX_API DispResult NamesNothing(const DispEntry &entry, const std::string &given);

// Whether the control can run the entry now: an entry that works in a view
// is refused without a window (kErrNoWindow) and without a current viewer
// (kErrNotAvailable), naming what is missing.
FENNIX_API DispResult CheckReady(const DispEntry &entry, const FennixControl &control);

// The table as JSON text (methods and events with their ids and types).
FENNIX_API std::string DescribeJson();

} // namespace fennix
