// What every fuzz entry starts from, and what the entries share.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/SgNodara.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentFiles.h"
#include "fuzz/FuzzEntries.h"
#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"

namespace {

class FuzzSilentNotifier : public Notifier {
public:
    int Message(const std::string &, const std::string &, Buttons buttons, Icon) override
    {
        return DefaultAnswer(buttons);
    }
};

bool StartOnce()
{
    // Inputs name URLs (textures, scenes, the channel's Navigate): every
    // download goes to a proxy that is not there and fails at once, so that
    // a fuzzer never reaches the network.
    for (const char *variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        ::setenv(variable, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    static FuzzSilentNotifier notifier;
    SetNotifier(&notifier);
    // Every file request is cancelled.
    SetFileChooser([](const FileRequest &) -> std::optional<std::string> { return std::nullopt; });
    std::string folder = (std::filesystem::temp_directory_path() / "fennix-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data())) {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::filesystem::current_path(folder);
        static const std::string made = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
    }
    SgNodara::Init();
    solvane::Solvane::Init();
    // Millions of inputs each say what was wrong with them: neither kept in
    // the report log nor printed.
    SgDiagSetLogHook({});
    SgDiagSetHandler([](const SgDiagnostic &) {});
    return true;
}

} // namespace

namespace fuzzentry {

void Start()
{
    static const bool started = StartOnce();
    (void)started;
}

} // namespace fuzzentry

namespace fuzzentry {

void FuzzDocumentDeleter::operator()(SgDocument *document) const
{
    SgDocument::Destroy(document);
}

bool SaveDocument(SgDocument &document, std::string &text)
{
    std::ostringstream out;
    if (!document.Files().SaveStream(nullptr, &out, "kvrx"))
        return false;
    text = out.str();
    return true;
}

int RoundTripDocument(const std::string &text, bool undoMustKeepIt)
{
    FuzzDocument first(SgDocument::Create());
    if (!first)
        return 0;
    std::istringstream in(text);
    if (first->Files().ReadFileStream(in, "fuzz.kvrx", true) != SgDocumentFiles::kReadDone)
        return 0;
    std::string saved;
    if (!SaveDocument(*first, saved))
        return 0;
    first->History().Undo();
    first->History().Redo();
    std::string afterUndo;
    const bool savedAgain = SaveDocument(*first, afterUndo);
    if (undoMustKeepIt && !savedAgain)
        return Mismatch("the document did not save after undo and redo", saved, "");
    if (undoMustKeepIt && afterUndo != saved)
        return Mismatch("undo and redo changed the document", saved, afterUndo);
    // What the writer made of it must read again, whatever it holds, and
    // save as itself. A file of another program is written stating the
    // standard's defaults where the system's differ; read back as the
    // system's own text, those that equal the system's defaults are left
    // out again, meaning the same: the fixpoint starts at that second text.
    if (first->Files().IsForeignFile()) {
        FuzzDocument second(SgDocument::Create());
        if (!second)
            return 0;
        std::istringstream again(saved);
        if (second->Files().ReadFileStream(again, "fuzz.kvrx", true) != SgDocumentFiles::kReadDone)
            return Mismatch("the saved document did not read back", saved, "");
        std::string own;
        if (!SaveDocument(*second, own))
            return Mismatch("what was read back did not save", saved, "");
        return ExpectSavedTextIsAFixpoint(own);
    }
    return ExpectSavedTextIsAFixpoint(saved);
}

int ExpectSavedTextIsAFixpoint(const std::string &saved)
{
    FuzzDocument second(SgDocument::Create());
    if (!second)
        return 0;
    std::istringstream in(saved);
    if (second->Files().ReadFileStream(in, "fuzz.kvrx", true) != SgDocumentFiles::kReadDone)
        return Mismatch("the saved document did not read back", saved, "");
    std::string again;
    if (!SaveDocument(*second, again))
        return Mismatch("what was read back did not save", saved, "");
    if (again != saved)
        return Mismatch("the second save differs from the first", saved, again);
    return 0;
}

int Mismatch(const char *what, const std::string &first, const std::string &second)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
    return 1;
}

} // namespace fuzzentry
