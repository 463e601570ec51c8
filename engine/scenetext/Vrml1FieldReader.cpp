#include "engine/scenetext/Vrml1FieldReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/DxInput.h"
#include "engine/core/DxModule.h"
#include "engine/core/DxOutput.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgScratchStream.h"
#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1NodeReader.h"
#include "engine/scenetext/Vrml1Read.h"
#include "platform/SgError.h"
#include "utilities/math/NumberText.h"

using Vrml1Format::Redirect;

namespace {

// Lists up to this length are copied before a value is read into them, so
// that a bad value leaves them as they were.
constexpr int kListKeptOnBadValue = 64;

} // namespace
using Vrml1Format::SymbolTable;

namespace {

// A node as the file names it: the keyword of its block ("Sphere"), not its class.
std::string KeywordOf(SgFieldMngr *container)
{
    return container ? Vrml1Format::KeywordForContainer(container) : std::string("nothing");
}

} // namespace

namespace {

// How a file spells each field of a class, in field order: the same for
// every node of the class, and looked up for every word of every block.
const std::vector<Vrml1Format::FieldSpelling> &SpellingsOf(SgFieldMngr *container, int dialect)
{
    static const std::vector<Vrml1Format::FieldSpelling> kNone;
    const int offset = container->GetClassID() - SgFieldMngr::GetBase();
    if (offset < 0 || offset >= SgFieldMngr::kMaxClasses || dialect < 0 || dialect > 2)
        return kNone;
    // Per thread, so that files read side by side share nothing; a class's
    // field table is complete once its first node is made, and never changes.
    thread_local std::vector<std::vector<Vrml1Format::FieldSpelling>> known[3];
    std::vector<std::vector<Vrml1Format::FieldSpelling>> &byClass = known[dialect];
    if (byClass.empty())
        byClass.resize(SgFieldMngr::kMaxClasses);
    std::vector<Vrml1Format::FieldSpelling> &spellings = byClass[static_cast<size_t>(offset)];
    const int count = container->GetFieldsCount();
    if (static_cast<int>(spellings.size()) != count) {
        spellings.clear();
        for (int i = 0; i < count; ++i) {
            const char *name = container->GetFieldName(i);
            spellings.push_back(name ? Vrml1Format::GetFileFieldSpelling(container, name, dialect)
                                     : Vrml1Format::FieldSpelling{nullptr, nullptr});
        }
    }
    return spellings;
}

// A Boolean's operation that the file gave but the node could not take is
// not left to the value the node kept (another operation's): the node is
// told, and is not evaluated until an operation is set. Whether the value was
// taken shows in the messages: every refusal on the way is reported.
void ReadBooleanOperation(Vrml1InStream &stream, SgFieldMngr *container, SgField *field, const char *name,
                          const SymbolTable *symbols)
{
    if (container->GetClassID() != SgBoolean::ClassID() ||
        field != &static_cast<SgBoolean *>(container)->m_operation) {
        Vrml1FieldReader::ReadFieldValue(stream, container, field, name, symbols);
        return;
    }
    const long long line = stream.GetLine();
    const size_t told = stream.GetMessages().size() + stream.GetDroppedMessageCount();
    Vrml1FieldReader::ReadFieldValue(stream, container, field, name, symbols);
    const bool taken = stream.GetMessages().size() + stream.GetDroppedMessageCount() == told;
    static_cast<SgBoolean *>(container)->OperationRead(taken, line);
}

} // namespace

bool Vrml1FieldReader::ReadField(Vrml1InStream &stream, SgFieldMngr *container, const std::string &word,
                             const Redirect *redirect)
{
    const int count = container->GetFieldsCount();
    const std::vector<Vrml1Format::FieldSpelling> &spellings = SpellingsOf(container, stream.m_nDialect);
    for (int i = 0; i < count; ++i) {
        const char *name = container->GetFieldName(i);
        if (!name)
            continue;
        const Vrml1Format::FieldSpelling spelling = i < static_cast<int>(spellings.size())
                                                        ? spellings[static_cast<size_t>(i)]
                                                        : Vrml1Format::GetFileFieldSpelling(container, name, stream.m_nDialect);
        // A redirect names the field as the class does; the file's own words
        // are matched against the field's spelling in the file.
        const bool match = redirect ? std::strcmp(name, redirect->fieldName ? redirect->fieldName : word.c_str()) == 0
                                    : word == spelling.fileName;
        if (!match)
            continue;
        SgField *field = container->GetFieldAddress(i);
        if (!field)
            continue;
        if (dynamic_cast<SgFNodePtr *>(field))
            ReadNodePointer(stream, container, field, name);
        else if (stream.PeekNonBlank() == '=')
            ReadConnection(stream, container, field, name);
        else
            ReadBooleanOperation(stream, container, field, name, spelling.symbols);
        return true;
    }
    return false;
}

void Vrml1FieldReader::ReadFieldValue(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                  const char *fieldName, const SymbolTable *symbols)
{
    // The text is made only for a file that ends here: every value read passes.
    if (stream.PeekNonBlank() == EOF && Vrml1Read::IsTruncated(stream, std::string("the value of ") + fieldName))
        return;
    if (Vrml1Read::AtClose(stream)) {
        stream.Report(std::string("The field ") + fieldName + " of " + container->GetClassName() +
                          " has no value",
                      "Warning");
        return;
    }
    if (symbols) {
        std::string word;
        if (!stream.ReadWord(word))
            return;
        int value = 0;
        if (!ReadSymbolValue(stream, word, *symbols, value))
            return;
        if (!Vrml1Read::SetNumber(field, value))
            stream.Report(std::string("The value ") + Vrml1InStream::Echo(word) + " does not fit the field " + fieldName, "Warning");
        return;
    }
    if (!field->IsVector() && !TakeWholeNumber(stream, container, field, fieldName))
        return;
    std::istream &in = *stream.m_pStream;
    in.clear();
    const int first = stream.PeekNonBlank();
    // A shape's size is drawn, boxed and tessellated in float: a value no
    // float holds is no size at all.
    auto *size = dynamic_cast<SgFDouble *>(field);
    if (size && !(container->IsNode() && (static_cast<SgNode *>(container)->IsShape() ||
                                          static_cast<SgNode *>(container)->IsGeometricShape())))
        size = nullptr;
    const double sizeBefore = size ? size->Get(true) : 0.0;
    // One value is cheap to keep: a number no file keeps puts it back. So
    // is a short list (a default, as a rule), which a value that breaks off
    // would leave emptied.
    SgScratchStream valueBefore;
    const bool keptBefore = !field->IsVector() || field->GetCount() <= kListKeptOnBadValue;
    if (keptBefore)
        field->WriteToStream(valueBefore.Out());
    const long long valueLine = stream.GetLine();
    bool ok = false;
    SgSceneText::BadElementScope badElements;
    NonFiniteNumberScope nonFinite;
    try {
        ok = Vrml1Format::ReadFieldValue(in, field, true);
    } catch (const SgError &) {
        ok = false;
    }
    in.clear();
    if (ok && size && !(std::abs(size->Get(true)) <= std::numeric_limits<float>::max())) {
        size->SetValuePtr(&sizeBefore, -1, true, false);
        stream.Report(std::string("The value of the field ") + fieldName + " of " + container->GetClassName() +
                          " is out of range (no float holds it); it keeps its value",
                      "Warning");
        return;
    }
    // A value that is no finite number is refused as a script's SetVal
    // refuses it: the field keeps its value. A list keeps what it read,
    // since dropping an element would shift the indices that name the
    // others; nothing is drawn or exported from it, and the user is told
    // where it stands.
    if (ok && nonFinite.GetCount() > 0 && !field->IsVector()) {
        std::istringstream back(valueBefore.Text());
        field->ReadFromStream(back, false);
        stream.ReportAtLine(std::string("The field ") + fieldName + " of " + container->GetClassName() +
                                " holds a number that is not finite (" + FormatNumber(nonFinite.GetFirst()) +
                                "); it keeps its value",
                            "Warning", valueLine, false);
        return;
    }
    if (ok && nonFinite.GetCount() > 0)
        stream.ReportAtLine(std::string("The field ") + fieldName + " of " + container->GetClassName() +
                                " holds a number that is not finite (" + FormatNumber(nonFinite.GetFirst()) +
                                "); it is kept as read",
                            "Warning", valueLine, false);
    if (ok && badElements.GetCount() > 0 && field->IsVector() && field->GetCount() == 0 && keptBefore) {
        // Nothing of the value could be read: the list keeps what it held.
        std::istringstream back(valueBefore.Text());
        field->ReadFromStream(back, false);
        stream.Report(std::string("Bad value ") + Vrml1InStream::Echo(badElements.GetFirst()) + " for the field " +
                          fieldName + " of " + container->GetClassName() + "; it keeps its value",
                      "Warning");
        return;
    }
    if (ok && badElements.GetCount() > 0)
        stream.Report(std::string("Bad value ") +
                          (badElements.GetFirst().empty() ? std::string("(a number the field cannot hold)")
                                                          : Vrml1InStream::Echo(badElements.GetFirst())) +
                          " in the field " +
                          fieldName + " of " + container->GetClassName() + ": " +
                          std::to_string(badElements.GetCount()) + " elements left out, the others kept",
                      "Warning");
    if (ok)
        return;
    if (keptBefore && field->IsVector()) {
        std::istringstream back(valueBefore.Text());
        field->ReadFromStream(back, false);
    }
    stream.Report(std::string("Bad value for the field ") + fieldName + " of " + container->GetClassName() +
                      "; it keeps its value",
                  "Warning");
    if (first == SgSceneText::kListOpen) {
        // The list broke off inside: its rest runs to the closing bracket.
        for (;;) {
            const int c = stream.Get();
            if (c == EOF || c == SgSceneText::kListClose)
                break;
        }
    } else {
        SkipToNextField(stream, container);
    }
}

bool Vrml1FieldReader::IsFieldWord(Vrml1InStream &stream, SgFieldMngr *container, const std::string &word)
{
    const std::vector<Vrml1Format::FieldSpelling> &spellings = SpellingsOf(container, stream.m_nDialect);
    for (const Vrml1Format::FieldSpelling &spelling : spellings)
        if (spelling.fileName && word == spelling.fileName)
            return true;
    if (container->GetFieldAddressByName(word.c_str()))
        return true;
    if (Vrml1Format::FindStandardField(KeywordOf(container), word, stream.m_bForeign))
        return true;
    return Vrml1Format::FindRedirect(word, stream.m_nDialect) != nullptr;
}

void Vrml1FieldReader::SkipToNextField(Vrml1InStream &stream, SgFieldMngr *container)
{
    // What is left of a bad value runs up to the next word that names a
    // field of the node, the node's end or a node inside it: several fields
    // on one line are each read, whatever one of them held.
    for (;;) {
        const int c = stream.PeekNonBlank();
        if (c == EOF || c == '}' || c == SgSceneText::kListClose)
            return;
        if (c == SgSceneText::kListSeparator) {
            stream.Get();
            continue;
        }
        if (c == SgSceneText::kListOpen || c == '"' || c == '(') {
            stream.SkipFieldValue();
            continue;
        }
        if (c == '{') {
            if (!stream.SkipBracketed())
                return;
            continue;
        }
        bool block = false;
        const std::string word = stream.PeekWord(&block);
        if (word.empty() || block || word == "DEF" || word == "USE" || IsFieldWord(stream, container, word))
            return;
        std::string taken;
        if (!stream.ReadWord(taken))
            return;
    }
}

bool Vrml1FieldReader::TakeWholeNumber(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                   const char *fieldName)
{
    if (!Vrml1Format::JudgesNumberWords(field))
        return true;
    const std::string word = stream.PeekWord();
    int value = 0;
    std::string why;
    const Vrml1Format::NumberWord verdict = Vrml1Format::JudgeNumberWord(field, word, value, why);
    if (verdict == Vrml1Format::NumberWord::kAsItStands)
        return true;
    std::string taken;
    stream.ReadWord(taken);
    if (verdict == Vrml1Format::NumberWord::kWhole && Vrml1Read::SetNumber(field, value))
        return false;
    stream.Report("The value " + Vrml1InStream::Echo(word) + " of the field " + fieldName + " of " +
                      KeywordOf(container) + " " + why + "; it keeps its value",
                  "Warning");
    return false;
}

void Vrml1FieldReader::ReadNodePointer(Vrml1InStream &stream, SgFieldMngr *holder, SgField *field,
                                   const char *fieldName)
{
    if (Vrml1Read::IsTruncated(stream, "a node field"))
        return;
    SgFieldMngr *container = Vrml1NodeReader::CreateNested(stream);
    // A field may point at its own node (the field holds no count on it);
    // a node around the holder it may not.
    if (!container ||
        (container != holder && Vrml1Read::HoldsOpenBlock(stream, container, std::string("the node field ") + fieldName)))
        return;
    if (!container->IsNode()) {
        stream.Report(std::string("A ") + container->GetClassName() + " cannot stand in a node field", "Warning");
        Vrml1Read::Discard(container);
        return;
    }
    // The field takes its own reference; the handle keeps the node alive
    // until then and lets it go if the field refuses it.
    const NodePtr node(static_cast<SgNode *>(container));
    field->SetValuePtr(&node, -1, true, false);
}

void Vrml1FieldReader::ReadConnection(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                  const char *fieldName)
{
    stream.Get(); // the "="
    const long long line = stream.GetLine();
    const std::string target = std::string(container->GetClassName()) + "." + fieldName;
    if (Vrml1Read::IsTruncated(stream, "the connection of " + target))
        return;
    bool used = false;
    SgFieldMngr *source = Vrml1NodeReader::CreateNested(stream, &used);
    if (stream.HasFailed()) {
        if (!used)
            Vrml1Read::Discard(source);
        return;
    }
    // A node or engine written here belongs to this connection alone; one
    // that a USE names belongs to the scene, or to the block being read.
    SgAdopt<SgFieldMngr> pending(used ? nullptr : source);

    std::string sourceName;
    if (stream.PeekNonBlank() == '.') {
        stream.Get();
        if (!Vrml1Read::AtClose(stream))
            stream.ReadWord(sourceName);
    }
    if (!source)
        return; // the missing source has had its message
    if (sourceName.empty()) {
        stream.ReportAtLine("The connection of " + target + " names no source field", "Warning", line, false);
        return;
    }

    // Everything is checked before a port is taken: taking a field as a
    // port marks its node connected, which a connection that fails must not.
    const char *why = nullptr;
    try {
        SgField *sourceField = nullptr;
        DxOutBase *engineOutput = nullptr;
        int sourceType = 0;
        if (source->IsNode()) {
            sourceField = source->GetFieldAddressByName(sourceName.c_str());
            if (!sourceField)
                why = "the source has no field of that name";
            else if (sourceField == field)
                why = "a field cannot drive itself";
            else
                sourceType = sourceField->GetTypeId();
        } else {
            auto *module = dynamic_cast<DxModule *>(source);
            int position = -1;
            const char *end = sourceName.data() + sourceName.size();
            const auto parsed = std::from_chars(sourceName.data(), end, position);
            if (parsed.ec != std::errc() || parsed.ptr != end)
                why = "an engine output is named by its number";
            else if (!module || position < 0 || position >= module->nOutputs())
                why = "the engine has no output of that number";
            else if ((engineOutput = module->GetOutput(position)))
                sourceType = engineOutput->GetPortType();
        }
        DxInBase *engineInput = nullptr;
        int targetType = 0;
        if (container->IsNode())
            targetType = field->GetTypeId();
        else if ((engineInput = dynamic_cast<DxInBase *>(field)))
            targetType = engineInput->GetPortType();
        else if (!why)
            why = "the field is no input of its engine";
        if (!why && (sourceType == 0 || sourceType != targetType))
            why = "the source holds another type of value";
        if (!why) {
            DxOutBase *output = sourceField ? &sourceField->AsOutput() : engineOutput;
            DxInBase *input = engineInput ? engineInput : &field->AsInput();
            // The input may hold this very node from an earlier connection
            // in the file (written inside it): leaving that link must not
            // free the node whose field it connects to now.
            const bool keptBefore = input->GetKeptSource() == source;
            SgRef<SgFieldMngr> holdSource(keptBefore ? source : nullptr);
            // An engine's output keeps a reference for every input it feeds:
            // the engine lives as long as something reads from it.
            output->Connect(*input);
            pending.release();
            // An engine's output holds its engine already; a node written
            // here is held by the input that reads it.
            if ((!used || keptBefore) && source->IsNode())
                input->KeepSourceAlive(source);
            if (DxModule *module = output->GetModule()) {
                module->InvalidateOutputs(false);
                module->Evaluate();
            }
            return;
        }
    } catch (const SgError &error) {
        why = error.what();
    }
    stream.ReportAtLine("Cannot connect " + target + " to " + source->GetClassName() + " . " + sourceName + ": " +
                            (why ? why : "the ports do not fit"),
                        "Warning", line, false);
}

bool Vrml1FieldReader::ReadSymbolValue(Vrml1InStream &stream, const std::string &word, const SymbolTable &table,
                                   int &value)
{
    if (Vrml1Format::LookupSymbol(table, word, value))
        return true;
    stream.Report("Illegal Symbol: " + Vrml1InStream::Echo(word), "Warning");
    return false;
}

bool Vrml1FieldReader::ReadQuotedString(Vrml1InStream &stream, std::string &text)
{
    std::istream &in = *stream.m_pStream;
    in.clear();
    const bool ok = Vrml1Format::ReadQuoted(in, text);
    in.clear();
    if (!ok) {
        if (stream.PeekNonBlank() == EOF)
            stream.Fail("The file ends inside a quoted text");
        else
            stream.Report("A quoted text is missing", "Warning");
    }
    return ok;
}

void Vrml1FieldReader::ReadNodeName(Vrml1InStream &stream, SgNode *node)
{
    if (stream.PeekNonBlank() != '"')
        return;
    std::string name;
    if (ReadQuotedString(stream, name))
        node->SetName(name.c_str());
}

void Vrml1FieldReader::ReadNodeID(Vrml1InStream &stream, SgNode *node)
{
    std::string name;
    if (Vrml1Read::AtClose(stream) || !stream.ReadWord(name))
        return;
    NodeID id;
    if (!Vrml1Format::ParseNodeID(name, id)) {
        stream.Report("NodeID " + Vrml1InStream::Echo(name) + " is no id", "Warning");
        return;
    }
    node->SetID(id);
    stream.RecordName(name, node);
}

void Vrml1FieldReader::ShowIllegalToken(Vrml1InStream &stream, const std::string &word, SgFieldMngr *container)
{
    // The message carries the line; the word is its subject.
    stream.Report("Illegal token: " + Vrml1InStream::Echo(word) + " in " + KeywordOf(container), "Warning");
}
