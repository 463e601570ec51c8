#pragma once
// What a window's status line says about the command it last ran: what the
// command did, or why it could not act. The user texts a command reports
// while it runs (a refusal such as "Select two closed curves ...") are the
// answer then, instead of a message box; errors still show their box too.
#include <optional>
#include <string>
#include <vector>

#include "facade/CommandRecord.h"
#include "facade/DrevonExport.h"

class SgNode;

namespace drevon {

struct DREVON_API CommandReport {
    // The command's function or facade operation was reached.
    bool ran = false;
    // The scene took an undo step (or undo or redo moved through one).
    bool changed = false;
    // It could not act; the text says why.
    bool refused = false;
    // "Label: what came of it", for the status line.
    std::string text;
};

// Runs the command as RunCommand does, when it is enabled, and says what came
// of it. A command that is not enabled now does not run and is refused with
// what it needs.
DREVON_API CommandReport RunCommandReported(int id, CDrevon &facade, CommandWindow &window);

// Runs a facade record as a script's call does (RunFacadeRecord) when its
// predicates let it, and says what came of it under `name` (the script
// method's name): refused with what it needs when it may not run, when it
// told of a warning or an error and changed nothing, or when, as a command
// that changes the scene, it took no undo step while the document records
// them. The texts it tells go on to the handler in place (a script's
// channel hears them).
DREVON_API CommandReport RunScriptRecord(const CommandRecord &record, CDrevon &facade, const std::string &name);

// The menu label as a sentence's first word: "Save &As..." gives "Save As".
DREVON_API std::string PlainLabel(const char *label);

// Objects as a status text names them: "box" for one named object, "3
// objects" otherwise.
DREVON_API std::string WhatObjects(const std::vector<const SgNode *> &objects);

// What came of a command on a file the user chose, as its done text: "NAME
// saved" with the file's own name, "nothing saved" when none was written or
// read (the chooser cancelled, a question declined). A failure is told as it
// happens and is what the status line says instead.
DREVON_API std::string WhatCameOfFile(const std::optional<std::string> &path, const std::string &done);

} // namespace drevon
