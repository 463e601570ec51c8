// Reads arbitrary bytes as a scene, writes what was read, reads that text
// back and writes it again: the two written texts must be the same byte for
// byte. Whatever the reader makes of bad input, the writer's own text has to
// survive the next read unchanged.
#include <sstream>
#include <string>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "fuzz/FuzzEntries.h"

namespace {

bool ReadRoot(const std::string &text, SgRef<SgSeparator> &root, std::string &messages)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "fuzz.kvrx");
    stream.SetNotifyUser(false);
    root = new SgSeparator;
    // Named as the document names its root, so the text nests the same way.
    root->SetName("ROOT");
    const bool read = SgOpenAction::ReadScene(stream, *root);
    messages = stream.FormatMessages();
    return read;
}

bool WriteRoot(SgSeparator *root, std::string &text)
{
    std::ostringstream out;
    Vrml1Stream stream(out);
    SgSaveAction action(false);
    action.SetStream(&stream);
    action.WriteHeader(Vrml1Format::kWriterVersion);
    if (!action.Apply(root))
        return false;
    text = out.str();
    return true;
}

} // namespace

namespace fuzzentry {

int SceneRoundtrip(const uint8_t *data, size_t size)
{
    Start();
    std::string messages;
    SgRef<SgSeparator> first;
    std::string firstText;
    if (!ReadRoot(std::string(reinterpret_cast<const char *>(data), size), first, messages) ||
        !WriteRoot(first, firstText))
        return 0;
    SgRef<SgSeparator> second;
    if (!ReadRoot(firstText, second, messages))
        return Mismatch("the written text did not read back", firstText, messages);
    std::string secondText;
    if (!WriteRoot(second, secondText))
        return Mismatch("what was read back did not write", firstText, messages);
    if (secondText != firstText)
        return Mismatch("the second write differs from the first", firstText, secondText);
    return 0;
}

} // namespace fuzzentry
