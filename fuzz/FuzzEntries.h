#pragma once
// The code each fuzz target runs on one input. The libFuzzer programs call
// these, and so does the suite's replay test, which runs every kept input
// (corpus and regressions) through the same entry without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SgDocument;

namespace fuzzentry {

// 0 when the input ran as it should; otherwise (after saying on standard
// error what went wrong) 1, which the libFuzzer programs turn into a crash
// that keeps the input.
using EntryFn = int (*)(const uint8_t *data, size_t size);

struct Entry {
    const char *name;  // also the folder of its inputs under fuzz/corpus and fuzz/regressions
    EntryFn run;
};

// Silent message boxes and file choosers, the libraries started, and a private
// working folder, so that an input that saves a file writes nowhere else.
void Start();

int SceneReader(const uint8_t *data, size_t size);
// Reads the bytes as a scene, writes it, reads and writes that: the two
// written texts must be equal.
int SceneRoundtrip(const uint8_t *data, size_t size);
// The same for a whole document with its sections, undo and redo between.
int Document(const uint8_t *data, size_t size);
// Reads the bytes as the choices of a scene generator (nodes of the registered
// classes, their fields, DEF/USE, connections, comments, strings) and reads,
// saves, undoes and reads again the document that text makes: the second
// save must be the first.
int SceneGrammar(const uint8_t *data, size_t size);
// The scene text SceneGrammar makes of the bytes (to look at a kept input).
std::string SceneGrammarText(const uint8_t *data, size_t size);
// JSON lines into the scripting channel of a headless control.
int Channel(const uint8_t *data, size_t size);
// LISP text read and evaluated as a scene formula is: sandboxed, with the
// formula budgets of steps and heap.
int Lisp(const uint8_t *data, size_t size);
// The bytes as a BMP file and as a JPEG file, through the image readers.
int Images(const uint8_t *data, size_t size);
// The generator's scene (as SceneGrammar) drawn into a small picture, plain
// and with shadows, under the passes' bounds.
int Render(const uint8_t *data, size_t size);

// What the entries share.
struct FuzzDocumentDeleter {
    void operator()(SgDocument *document) const;
};
using FuzzDocument = std::unique_ptr<SgDocument, FuzzDocumentDeleter>;
// The document's text as a save writes it; false when it does not save.
bool SaveDocument(SgDocument &document, std::string &text);
// A saved text must read into a new document and save as itself: 0, or the
// failure of Mismatch.
int ExpectSavedTextIsAFixpoint(const std::string &saved);
// Reads the text as a document, saves it, undoes and redoes (and, asked to,
// checks that this changed nothing), then expects the save to be a fixpoint.
// 0 for a text that does not read.
int RoundTripDocument(const std::string &text, bool undoMustKeepIt);
// Says on standard error what went wrong, with the two texts; returns 1.
int Mismatch(const char *what, const std::string &first, const std::string &second);

// The entries the replay test and `.ci/run` walk.
const Entry *Entries(size_t *count);

} // namespace fuzzentry
