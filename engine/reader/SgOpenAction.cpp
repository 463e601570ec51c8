#include "engine/reader/SgOpenAction.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/actions/SgCopyAction.h"
#include "engine/reader/Vrml1AsciiText.h"
#include "engine/actions/Vrml1Format.h"
#include "engine/reader/Vrml1InStream.h"
#include "engine/reader/Vrml1StandardNodes.h"
#include "engine/core/DxInput.h"
#include "utilities/image/Image2.h"
#include "engine/core/DxOutput.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgGroup.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgSwitch.h"
#include "engine/core/SgTField.h"
#include "utilities/StringUtil.h"
#include "utilities/math/NumberText.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/core/SgShape.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgNormal.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/core/SgModifier.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgError.h"

using Vrml1Format::KeywordKind;
using Vrml1Format::Redirect;
using Vrml1Format::RedirectKind;
using Vrml1Format::SymbolTable;

namespace {

// The group a node is, if any. A keyword may name any registered class, also
// one that answers IsGroup() without being an SgGroup (a test's own node):
// only a true SgGroup takes the children of its block.
SgGroup *AsGroup(SgNode *node)
{
    return node && node->IsGroup() ? dynamic_cast<SgGroup *>(node) : nullptr;
}

// One more level of nesting for the life of the guard.
class LevelGuard {
public:
    explicit LevelGuard(Vrml1InStream &stream) : m_stream(stream), m_ok(stream.EnterLevel()) {}
    ~LevelGuard()
    {
        if (m_ok)
            m_stream.LeaveLevel();
    }
    bool ok() const { return m_ok; }

private:
    Vrml1InStream &m_stream;
    bool m_ok;
};

// Restores the stream's current container when a block is done with it.
class CurrentGuard {
public:
    CurrentGuard(Vrml1InStream &stream, SgGroup *current) : m_stream(stream), m_saved(stream.m_pCurrent)
    {
        stream.m_pCurrent = current;
    }
    ~CurrentGuard() { m_stream.m_pCurrent = m_saved; }

private:
    Vrml1InStream &m_stream;
    SgGroup *m_saved;
};

// Marks a container's block as being read for as long as the block lasts.
class OpenBlockGuard {
public:
    OpenBlockGuard(Vrml1InStream &stream, const SgFieldMngr *container) : m_stream(stream)
    {
        stream.m_openBlocks.push_back(container);
    }
    ~OpenBlockGuard()
    {
        m_stream.CloseBlock(m_stream.m_openBlocks.back());
        m_stream.m_openBlocks.pop_back();
    }

private:
    Vrml1InStream &m_stream;
};

// True (with a message) when `held` is a container whose block is still
// being read: whatever is read inside that block ends up below it, so taking
// it there would make the node hold itself and never be freed.
bool HoldsOpenBlock(Vrml1InStream &stream, const SgFieldMngr *held, const std::string &where)
{
    if (!held || !stream.IsOpenBlock(held))
        return false;
    stream.Report(std::string("A ") + held->GetClassName() + " cannot be used inside its own block (" + where +
                      "); the reference is left out",
                  "Warning");
    return true;
}

std::string Line(long long line)
{
    return " at line " + std::to_string(line);
}

// A node as the file names it: the keyword of its block ("Sphere"), not its class.
std::string KeywordOf(SgFieldMngr *container)
{
    return container ? Vrml1Format::KeywordForContainer(container) : std::string("nothing");
}

int ClassIdOf(const char *name)
{
    return name ? SgFieldMngr::GetClassIDFromName(name) : 0;
}

bool IsOfClass(SgFieldMngr *container, const char *className, bool derived)
{
    const int id = ClassIdOf(className);
    if (!container || !id)
        return false;
    return derived ? container->IsDerivedFrom(id) : container->GetClassID() == id;
}

// The next character closes the enclosing block or list: a value is missing.
bool AtClose(Vrml1InStream &stream)
{
    const int c = stream.PeekNonBlank();
    return c == '}' || c == ']';
}

bool IsTruncated(Vrml1InStream &stream, const std::string &what)
{
    if (stream.PeekNonBlank() != EOF)
        return false;
    stream.Fail("The file ends inside " + what);
    return true;
}

// Stores a symbol's value in the integer-like field that takes it.
bool SetNumber(SgField *field, int value)
{
    if (auto *f = dynamic_cast<SgFInt *>(field)) {
        f->SetValuePtr(&value, -1, true, false);
    } else if (auto *f = dynamic_cast<SgFUShort *>(field)) {
        if (value < 0 || value > 65535)
            return false;
        const auto v = static_cast<unsigned short>(value);
        f->SetValuePtr(&v, -1, true, false);
    } else if (auto *f = dynamic_cast<SgFFloat *>(field)) {
        const auto v = static_cast<float>(value);
        f->SetValuePtr(&v, -1, true, false);
    } else if (auto *f = dynamic_cast<SgFDouble *>(field)) {
        const auto v = static_cast<double>(value);
        f->SetValuePtr(&v, -1, true, false);
    } else {
        return false;
    }
    return true;
}

// Classes a file may name but never create: they act on the user's input
// and belong to the viewers, not to the scene; or they are the editor's
// machinery that the writer leaves out (a coordinate cross, a gizmo's
// handles), so that what a file put inside them would be lost on a save.
const char *const kRefusedClasses[] = {"SgEventHandler", "SgTool", "SgManipulator", "SgViewer", "SgAxis",
                                       "SgGizmoGroup"};

// The particle effect this system writes as "Rotation", the keyword of the
// standard's rotation too.
const char *const kParticleRotationClass = "SgRotation";

// Stores a number in the real or integer field that takes it.
bool SetReal(SgField *field, double value)
{
    if (auto *f = dynamic_cast<SgFDouble *>(field)) {
        f->SetValuePtr(&value, -1, true, false);
        return true;
    }
    if (auto *f = dynamic_cast<SgFFloat *>(field)) {
        const auto v = static_cast<float>(value);
        f->SetValuePtr(&v, -1, true, false);
        return true;
    }
    if (std::abs(value) > 2147483647.0)
        return false;
    return SetNumber(field, static_cast<int>(std::lround(value)));
}

// Stores a text in the text field; false for a field of another type.
bool SetText(SgField *field, const std::string &text)
{
    auto *target = dynamic_cast<SgFStr *>(field);
    if (target)
        target->SetValuePtr(&text, -1, true, false);
    return target != nullptr;
}

// A number written as a word; false when the word is none.
bool ReadNumberWord(Vrml1InStream &stream, double &value)
{
    std::string word;
    if (AtClose(stream) || !stream.ReadWord(word))
        return false;
    const char *first = word.c_str();
    char *end = nullptr;
    value = std::strtod(first, &end);
    return end && end != first && *end == '\0' && std::isfinite(value);
}

// What is left of a value whose first words were taken: the numbers that
// follow them (a matrix's), not the name of the field after it.
void SkipNumbersLeft(Vrml1InStream &stream)
{
    for (;;) {
        const std::string ahead = stream.PeekWord();
        char *end = nullptr;
        std::strtod(ahead.c_str(), &end);
        std::string word;
        if (ahead.empty() || end == ahead.c_str() || *end != '\0' || !stream.ReadWord(word))
            return;
    }
}

// The font families of the standard, as face names the font library knows.
const char *FaceOfFamily(const std::string &family)
{
    if (family == "SERIF")
        return "serif";
    if (family == "SANS")
        return "sans-serif";
    if (family == "TYPEWRITER")
        return "monospace";
    return nullptr;
}

} // namespace

// --- Entry points -----------------------------------------------------------------

void SgOpenAction::SetTarget(Vrml1InStream *stream)
{
    m_pStream = stream;
    if (stream)
        stream->m_pCurrent = nullptr;
}

int SgOpenAction::IsValidFile(Vrml1InStream &stream)
{
    std::string line;
    bool binary = false;
    bool empty = true;
    for (;;) {
        const int c = stream.Get();
        if (c != EOF)
            empty = false;
        if (c == EOF || c == '\n')
            break;
        // Whatever follows a NUL or a first line past the cap, the file is no
        // scene text: the read stops before it has taken in much of it.
        if (c == 0 || line.size() >= kMaxHeaderLine) {
            binary = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // A byte-order mark from an editor is no part of the first word.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    Vrml1Format::Header header;
    if (binary || !Vrml1Format::ParseHeader(line, header)) {
        // The system's own files keep their message; any other file is told
        // what is wrong with it.
        const std::string &name = stream.m_strFileName;
        const bool own = name.size() >= 5 && SgIEquals(name.substr(name.size() - 5), ".kvrx");
        const std::string why = Vrml1Format::HeaderProblem(line, binary, empty);
        stream.ReportAtLine(own ? "File: " + name + " Not a valid KVRX file!"
                                : (name.empty() ? why : name + ": " + why),
                            "Warning", 1, true);
        return 0;
    }
    stream.m_nDialect = header.dialect;
    stream.m_nVersion = header.version;
    stream.m_bForeign = header.foreign;
    return -1;
}

SgFieldMngr *SgOpenAction::CreateObject(Vrml1InStream &stream)
{
    stream.m_szWord.clear();
    std::string word;
    if (stream.HasFailed() || !stream.ReadWord(word))
        return nullptr;
    // A closing bracket that closes nothing is passed over without a word:
    // real files hold one too many now and then.
    if (word == "}" || word == "]") {
        stream.NotePassedOver(word, stream.GetLine());
        return nullptr;
    }
    return CreateFromWord(stream, std::move(word), false);
}

bool SgOpenAction::IsDocumentSection(const std::string &word)
{
    return word == "View" || word == "Layers" || word == "Layout";
}

bool SgOpenAction::ReadScene(Vrml1InStream &stream, SgGroup &root)
{
    if (!IsValidFile(stream))
        return false;
    // Added only once the whole scene is read, so a failed read adds nothing.
    std::vector<SgRef<SgNode>> nodes;
    while (!stream.HasFailed() && !stream.AtEnd()) {
        SgFieldMngr *container = CreateObject(stream);
        if (container) {
            SgAdopt<SgFieldMngr> pending(container);
            if (!container->IsNode()) {
                stream.Report(std::string("A ") + container->GetClassName() +
                                  " outside every connection is not kept",
                              "Warning");
                continue;
            }
            auto *node = static_cast<SgNode *>(container);
            if (node->IsGroup() && !node->IsObject() && node->GetName() == "ROOT") {
                auto *group = static_cast<SgGroup *>(node);
                for (SgNode *child : group->GetChildList())
                    nodes.emplace_back(child);
                group->Clear();
            } else {
                nodes.emplace_back(node);
                pending.release();
            }
            continue;
        }
        if (stream.HasFailed())
            break;
        const std::string word = stream.m_szWord;
        if (word.empty())
            continue;
        if (IsDocumentSection(word))
            break;
        stream.Report("Unknown node type: " + Vrml1InStream::Echo(word) + " (the block is skipped)", "Warning");
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the " + Vrml1InStream::Echo(word) + " block");
    }
    if (!stream.HasFailed() && nodes.empty())
        FailWhenNothingRead(stream);
    if (stream.HasFailed())
        return false;
    for (const SgRef<SgNode> &node : nodes) {
        if (!root.AddChild(node.get()))
            stream.Report(std::string("A ") + node->GetClassName() + " could not be added to the scene",
                          "Warning");
    }
    return true;
}

void SgOpenAction::FailWhenNothingRead(Vrml1InStream &stream)
{
    if (stream.HasFailed() || stream.m_nPassedOver == 0)
        return;
    const long long others = stream.m_nPassedOver - 1;
    stream.FailAtLine("No scene could be read: nothing after the header is a node this system reads (the first "
                      "word passed over is " +
                          Vrml1InStream::Echo(stream.m_firstPassedOver) +
                          (others > 0 ? ", and " + std::to_string(others) + " more after it" : std::string()) + ")",
                      stream.m_firstPassedOverLine);
}

// --- Nodes ------------------------------------------------------------------------

namespace {
SgOpenAction::ParametricReader s_parametricReader = nullptr;
} // namespace

void SgOpenAction::SetParametricReader(ParametricReader reader)
{
    s_parametricReader = reader;
}

SgFieldMngr *SgOpenAction::CreateNested(Vrml1InStream &stream, bool *used)
{
    if (used)
        *used = false;
    stream.m_szWord.clear();
    if (AtClose(stream)) {
        stream.Report("A node is missing before the closing bracket", "Warning");
        return nullptr;
    }
    std::string word;
    if (stream.HasFailed() || !stream.ReadWord(word)) {
        if (!stream.HasFailed())
            stream.Fail("The file ends where a node was expected");
        return nullptr;
    }
    if (used)
        *used = word == "USE";
    return CreateFromWord(stream, std::move(word), true);
}

SgFieldMngr *SgOpenAction::CreateFromWord(Vrml1InStream &stream, std::string word, bool nested)
{
    LevelGuard level(stream);
    if (!level.ok() || word.empty())
        return nullptr;
    if (word[0] == SgSceneText::kComment) {
        stream.SkipLine();
        return nullptr;
    }
    if (word == "}")
        return nullptr;
    if (word == "DEF")
        return ReadDefinition(stream, nested);
    if (word == "USE")
        return ReadUse(stream);
    if (word == "{" && !stream.ReadWord(word)) {
        stream.Fail("The file ends after {");
        return nullptr;
    }
    const std::string &keyword = word;

    const Vrml1Format::Keyword *special = Vrml1Format::FindKeyword(keyword);
    const KeywordKind kind = special ? special->kind : KeywordKind::Plain;
    if (kind == KeywordKind::Scenario) {
        ReadScenario(stream);
        return nullptr;
    }
    // Parametric blocks are read by the reader the engines library installs;
    // without it they are unknown blocks like any other.
    const bool parametric = kind == KeywordKind::ParametricModel || kind == KeywordKind::ParametricObject;
    if (parametric && s_parametricReader)
        return s_parametricReader(stream, kind == KeywordKind::ParametricModel);
    int classId = parametric ? 0 : ClassIdOfKeyword(keyword, special);
    if (kind == KeywordKind::Rotation && !IsStandardRotation(stream))
        classId = ClassIdOf(kParticleRotationClass);
    if (!classId)
        return ReadUnknownKeyword(stream, keyword, nested, parametric);
    if (IsRefusedClass(classId)) {
        const bool vowel = std::strchr("AEIOUaeiou", keyword[0]) != nullptr;
        stream.Report(std::string(vowel ? "An " : "A ") + Vrml1InStream::Echo(keyword) +
                          " is no scene node and is not read from a file (the block is skipped)",
                      "Warning");
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the " + Vrml1InStream::Echo(keyword) + " block");
        return nullptr;
    }
    SgFieldMngr *result = CreateOfKind(stream, kind, classId, keyword);
    if (result)
        FinishRead(stream, kind, result);
    if (result && stream.m_bForeign && Vrml1Format::StandsAlongY(keyword))
        result = StandAlongY(result);
    return result;
}

SgFieldMngr *SgOpenAction::ReadDefinition(Vrml1InStream &stream, bool nested)
{
    std::string name;
    if (!stream.ReadWord(name)) {
        stream.Fail("The file ends after DEF");
        return nullptr;
    }
    std::string keyword;
    if (!stream.ReadWord(keyword)) {
        stream.Fail("The file ends after DEF " + name);
        return nullptr;
    }
    SgFieldMngr *container = CreateFromWord(stream, std::move(keyword), nested);
    if (!container) {
        // An unknown block the reader passed over has had its message.
        if (!nested && !stream.m_szWord.empty())
            stream.m_szWord = "DEF";
        return nullptr;
    }
    NodeID id;
    if (Vrml1Format::ParseNodeID(name, id)) {
        container->SetID(id);
    } else if (container->IsNode() && static_cast<SgNode *>(container)->GetName().empty()) {
        // Other programs name their nodes by DEF alone: the name is the
        // user's, and stays the node's when the writer puts an id there.
        static_cast<SgNode *>(container)->SetName(name.c_str());
    }
    stream.RecordName(name, container);
    return container;
}

SgFieldMngr *SgOpenAction::ReadUse(Vrml1InStream &stream)
{
    std::string name;
    if (!stream.ReadWord(name)) {
        stream.Fail("The file ends after USE");
        return nullptr;
    }
    SgFieldMngr *container = stream.FindName(name);
    if (!container)
        stream.Report("USE of the name " + Vrml1InStream::Echo(name) + " that no DEF before it gave", "Warning");
    return container;
}

int SgOpenAction::ClassIdOfKeyword(const std::string &keyword, const Vrml1Format::Keyword *special)
{
    if (special)
        return ClassIdOf(special->className);
    int classId = SgFieldMngr::GetClassIDFromName(("Sg" + keyword).c_str());
    // A class whose name does not start with "Sg" is written whole.
    if (!classId && keyword.compare(0, 2, "Sg") != 0)
        classId = SgFieldMngr::GetClassIDFromName(keyword.c_str());
    return classId;
}

SgFieldMngr *SgOpenAction::ReadUnknownKeyword(Vrml1InStream &stream, const std::string &keyword, bool nested,
                                              bool parametric)
{
    // Where the word stands, and whether anything follows it on its line,
    // before blanks and line ends after it are passed.
    const long long line = stream.GetLine();
    const bool valueOnItsLine = stream.PeekOnLine() != '\n';
    if (!parametric)
        if (SgFieldMngr *extension = ReadExtension(stream, keyword, nested))
            return extension;
    if (stream.HasFailed())
        return nullptr;
    stream.m_szWord = keyword;
    if (!nested) {
        // The document's sections, and blocks the caller reports itself.
        if (IsDocumentSection(keyword) || parametric)
            return nullptr;
        if (stream.PeekNonBlank() != '{') {
            stream.NotePassedOver(keyword, line);
            return nullptr;
        }
        SgFieldMngr *read = ReadUnknownBlock(stream, keyword);
        // The block's own field words passed through here on the way: none
        // of them is left for the caller to take as the next node's kind.
        stream.m_szWord.clear();
        if (!read && !stream.HasFailed())
            stream.NotePassedOver(keyword, line);
        return read;
    }
    // Inside a block of an unknown node its own fields are no news.
    const bool quiet = stream.m_unknownDepth > 0;
    // Files of other programs often open a block on the line after its
    // keyword: whatever blanks and comments come first, a "{" makes a block.
    if (stream.PeekNonBlank() == '{' && !parametric)
        return ReadUnknownBlock(stream, keyword, line);
    // No block follows: a field this node does not have. Its value is skipped
    // by its shape, so the nodes after it are read as nodes and none of its
    // words is taken for a node kind; one message for the whole of it.
    if (!quiet)
        stream.ReportAtLine("Unknown field or node type: " + Vrml1InStream::Echo(keyword) + " (its value is skipped)",
                            "Warning", line, false);
    if (parametric) {
        // A parametric block without the reader that knows it.
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the " + Vrml1InStream::Echo(keyword) + " block");
        return nullptr;
    }
    // A field word with a node after it on its line holds that node as its
    // value: it belongs to the field, not to the scene (a light there would
    // light it). A word alone on its line is no field of a node after it.
    if (!valueOnItsLine || !stream.SkipNodeValue())
        stream.SkipFieldValue();
    return nullptr;
}

void SgOpenAction::SkipDeclaredValue(Vrml1InStream &stream)
{
    // A node, a block or list, or a plain value: whatever the field holds.
    if (stream.SkipNodeValue())
        return;
    const int next = stream.PeekNonBlank();
    if (next == '{' || next == '[') {
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the value of a declared field");
        return;
    }
    stream.SkipFieldValue();
}

SgFieldMngr *SgOpenAction::ReadExtension(Vrml1InStream &stream, const std::string &keyword, bool nested)
{
    // An extension says which standard nodes it stands for ("isA"): the
    // first of them that this system reads is what the block is read as.
    for (const std::string &base : stream.PeekIsA()) {
        if (base == keyword || !ClassIdOfKeyword(base, Vrml1Format::FindKeyword(base)))
            continue;
        const long long line = stream.GetLine();
        if (stream.m_unknownKinds.insert(keyword).second)
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (read as the " +
                                    Vrml1InStream::Echo(base) + " it extends)",
                                "Warning", line, false);
        return CreateFromWord(stream, base, nested);
    }
    return nullptr;
}

SgFieldMngr *SgOpenAction::CreateOfKind(Vrml1InStream &stream, KeywordKind kind, int classId,
                                        const std::string &keyword)
{
    switch (kind) {
    case KeywordKind::Object:
        return ReadObject(stream, new SgObject(false, false));
    case KeywordKind::Transform:
        if (stream.m_nDialect == Vrml1Format::kDialect2)
            return ReadObject(stream, new SgObject(true, true));
        return CreateAndRead(stream, classId, keyword);
    case KeywordKind::OrthographicCamera:
    case KeywordKind::PerspectiveCamera: {
        SgFieldMngr *result = CreateAndRead(stream, classId, keyword);
        if (auto *camera = dynamic_cast<SgCamera *>(result)) {
            const unsigned short perspective = kind == KeywordKind::PerspectiveCamera ? 1 : 0;
            camera->m_perspective.SetValuePtr(&perspective, -1, true, false);
        }
        return result;
    }
    case KeywordKind::AsciiText: {
        Vrml1AsciiText layout;
        Vrml1AsciiText *outer = std::exchange(stream.m_pAsciiText, &layout);
        SgFieldMngr *result = CreateAndRead(stream, classId, keyword);
        stream.m_pAsciiText = outer;
        auto *text = dynamic_cast<SgText *>(result);
        // The standard's text node without strings holds its default, one
        // empty string, laid out as any other.
        if (text && stream.m_bForeign && !layout.stringsGiven) {
            layout.strings = {std::string()};
            layout.stringsGiven = true;
        }
        // The font is looked for only where the standard's strings need it:
        // this system's own text nodes are many in some scenes.
        if (!text || !layout.stringsGiven)
            return result;
        std::vector<std::string> refused;
        SgNode *built = layout.Build(text, Vrml1AsciiText::FontInEffect(stream), refused);
        for (const std::string &sentence : refused)
            stream.Report(sentence, "Warning");
        return built;
    }
    case KeywordKind::TransformSeparator: {
        SgFieldMngr *result = CreateAndRead(stream, classId, keyword);
        if (auto *group = dynamic_cast<SgGroup *>(result))
            UndoTransformsAtEnd(stream, *group);
        return result;
    }
    default:
        return CreateAndRead(stream, classId, keyword);
    }
}

namespace {

// The transform the children of a group leave in force after it: those of
// its transforms and of the plain groups among its children (whose state
// reaches past them too); what a separator or a chosen child holds stays
// there. Each group is worked out once, however often it is shared.
Transform3 NetTransform(SgGroup &group, std::unordered_map<const SgGroup *, Transform3> &known, int depth = 0)
{
    if (auto found = known.find(&group); found != known.end())
        return found->second;
    Transform3 net;
    if (depth > Vrml1InStream::kMaxNesting)
        return net;
    for (SgNode *child : group.GetChildList()) {
        if (!child)
            continue;
        if (child->GetClassID() == SgTransform::ClassID())
            net = net * static_cast<SgTransform *>(child)->GetMatrix();
        else if (child->GetClassID() == SgGroup::ClassID())
            net = net * NetTransform(*static_cast<SgGroup *>(child), known, depth + 1);
    }
    known.emplace(&group, net);
    return net;
}

} // namespace

void SgOpenAction::UndoTransformsAtEnd(Vrml1InStream &stream, SgGroup &group)
{
    std::unordered_map<const SgGroup *, Transform3> known;
    const Transform3 net = NetTransform(group, known);
    if (net == Transform3())
        return;
    if (net.IsSingular()) {
        stream.Report("A TransformSeparator flattens its shapes to nothing; what follows it is read as though "
                      "it were a Separator",
                      "Warning");
        // Nothing undoes a transform that flattens: the transform stays
        // inside, and so does everything else.
        auto *separator = new SgSeparator;
        SgRef<SgSeparator> held(separator);
        for (SgNode *child : std::vector<SgNode *>(group.GetChildList()))
            separator->AddChild(child);
        group.Clear();
        group.AddChild(separator);
        return;
    }
    auto *undo = new SgTransform;
    SgRef<SgTransform> held(undo);
    undo->MakeGeneral(true);
    undo->SetMatrix(net.Inverse());
    group.AddChild(undo);
}

void SgOpenAction::FinishRead(Vrml1InStream &stream, KeywordKind kind, SgFieldMngr *result)
{
    if (kind == KeywordKind::Transform && stream.m_nVersion < Vrml1Format::kCentreConventionVersion) {
        // Older files stored the translation without the centre that the
        // transform now adds back.
        SgTransform *transform = nullptr;
        if (auto *object = dynamic_cast<SgObject *>(result))
            transform = object->GetTransform(true);
        else
            transform = dynamic_cast<SgTransform *>(result);
        if (transform) {
            const Vec3 moved = transform->m_translation.Get(true) + transform->m_center.Get(true);
            transform->m_translation.SetValuePtr(&moved, -1, true, false);
        }
    }
    if (result->IsNode() && static_cast<SgNode *>(result)->IsModifier())
        static_cast<SgModifier *>(result)->BuildGizmo();
}

SgFieldMngr *SgOpenAction::ReadUnknownBlock(Vrml1InStream &stream, const std::string &keyword, long long line)
{
    // Files of other programs hold grouping nodes this system does not know:
    // their children are read into a separator of their own, and their fields
    // are passed over, each value by its shape, or by the node's own
    // declaration of its fields ("fields [ SFFloat a, MFNode b ]").
    const long long startLine = line > 0 ? line : stream.GetLine();
    stream.PeekNonBlank();
    std::set<std::string> declared;
    stream.Get(); // the "{"
    auto *group = new SgSeparator;
    SgAdopt<SgSeparator> pending(group);
    ++stream.m_unknownDepth;
    bool closed = false;
    while (!stream.HasFailed()) {
        const int c = stream.PeekNonBlank();
        if (c == EOF)
            break;
        if (c == '}') {
            stream.Get();
            closed = true;
            break;
        }
        if (c == '{' || c == '[') {
            if (!stream.SkipBracketed())
                break;
            continue;
        }
        if (c == ']' || c == SgSceneText::kListSeparator || c == '"') {
            if (c == '"')
                stream.SkipValue();
            else
                stream.Get();
            continue;
        }
        std::string word;
        if (!stream.ReadWord(word))
            break;
        if (word == "fields" && stream.PeekNonBlank() == '[') {
            ReadFieldDeclarations(stream, declared);
            continue;
        }
        if (word == "isA" || declared.count(word)) {
            SkipDeclaredValue(stream);
            continue;
        }
        SgFieldMngr *child = CreateFromWord(stream, word, true);
        if (stream.HasFailed()) {
            Discard(child);
            break;
        }
        if (!child)
            continue;
        if (!child->IsNode() || HoldsOpenBlock(stream, child, "a child of " + Vrml1InStream::Echo(keyword))) {
            if (!child->IsNode())
                Discard(child);
            continue;
        }
        if (!group->AddChild(static_cast<SgNode *>(child))) {
            stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                              Vrml1InStream::Echo(keyword),
                          "Warning");
            Discard(child);
        }
    }
    --stream.m_unknownDepth;
    if (!closed) {
        stream.Fail("The file ends inside the " + Vrml1InStream::Echo(keyword) + " block that starts" +
                    Line(startLine));
        return nullptr;
    }
    const int children = group->GetChildsCount();
    // One message per kind: a file of a thousand anchors says so once. Inside
    // another unknown block, a node without children is one more field.
    if ((children > 0 || stream.m_unknownDepth == 0) && stream.m_unknownKinds.insert(keyword).second) {
        if (children > 0)
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (its " +
                                    std::to_string(children) + (children == 1 ? " child is" : " children are") +
                                    " read as a group)",
                                "Warning", startLine, false);
        else
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (the block is skipped)",
                                "Warning", startLine, false);
    }
    if (children == 0)
        return nullptr;
    group->SetReadPlace(stream.m_strFileName, startLine);
    return pending.release();
}

SgFieldMngr *SgOpenAction::CreateAndRead(Vrml1InStream &stream, int classId, const std::string &keyword)
{
    SgFieldMngr *created = SgFieldMngr::Create(classId);
    const bool isNode = created && created->IsNode();
    if (!created || (!isNode && !dynamic_cast<DxModule *>(created)) ||
        (isNode && static_cast<SgNode *>(created)->IsTool())) {
        if (created)
            SgFieldMngr::Destroy(created);
        stream.Report("A " + Vrml1InStream::Echo(keyword) + " cannot be made from a file (the block is skipped)", "Warning");
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the " + Vrml1InStream::Echo(keyword) + " block");
        return nullptr;
    }
    SgAdopt<SgFieldMngr> pending(created);
    auto *node = isNode ? static_cast<SgNode *>(created) : nullptr;
    const long long line = stream.GetLine();
    if (node)
        node->SetReadPlace(stream.m_strFileName, line);
    if (stream.m_bForeign)
        SetStandardDefaults(stream, created, keyword);

    if (SgGroup *group = AsGroup(node)) {
        // An object's block lists all of its own children, the transform and
        // inner group its constructor made among them: read beside those,
        // they would double on every save and read.
        if (node->IsObject() && !node->IsBuiltinMacro())
            SgCopyAction::RemoveDefaultChildren(group);
        CurrentGuard current(stream, group);
        if (!ReadBlock(stream, created, keyword))
            return nullptr;
        return pending.release();
    }
    if (node && node->GetClassID() == SgShape::ClassID() && stream.m_nDialect == Vrml1Format::kDialect2) {
        // A shape of the second dialect stands for an object holding it; its
        // appearance and geometry words add to that object. A "Shape" block of
        // the first dialect is the writer's own and is read as it stands, so
        // that a saved scene keeps its depth.
        auto *object = new SgObject(false, true);
        SgAdopt<SgObject> pendingObject(object);
        {
            CurrentGuard current(stream, object);
            if (!ReadBlock(stream, created, keyword))
                return nullptr;
        }
        object->AddChild(node);
        return pendingObject.release();
    }
    if (!ReadBlock(stream, created, keyword))
        return nullptr;
    if (stream.m_bForeign)
        DropUnusedIndexLists(created);
    ValidateFaces(stream, node);
    if (stream.m_bForeign) {
        DefaultEmptyLists(created);
        // The standard's transparency is the alpha this system draws.
        if (auto *material = dynamic_cast<SgMaterial *>(created))
            material->TakeTransparencyAsAlpha();
    }
    CheckIndexRanges(stream, node, keyword, line);
    return pending.release();
}

namespace {

// The entries of an index list past the `available` items it indexes, as a
// message part: the list, the first such entry and how many there are.
void CheckIndexList(std::vector<std::string> &said, const char *list, const std::vector<int> &values,
                    int available, const char *items)
{
    long long past = 0;
    int first = 0;
    for (int value : values) {
        if (value < available)
            continue;
        if (past++ == 0)
            first = value;
    }
    if (past == 0)
        return;
    said.push_back(std::string(list) + " " + std::to_string(first) + " is past the " + std::to_string(available) +
                   " " + items + " in effect (" + std::to_string(past) + " of " + std::to_string(values.size()) +
                   " entries are)");
}

} // namespace

void SgOpenAction::CheckIndexRanges(Vrml1InStream &stream, SgNode *node, const std::string &keyword, long long line)
{
    // Where the items an index names are known, once the node is read: the
    // nodes in effect before it in this file. Without one the items come
    // from elsewhere (a file that inlines this one), and nothing is said.
    // One message for the node says all of it.
    std::vector<std::string> said;
    if (auto *mesh = dynamic_cast<SgIndexedFaceSet *>(node)) {
        auto *material = mesh->m_materialIndex.GetCount() > 0
                             ? static_cast<SgMaterial *>(stream.InEffect(SgMaterial::ClassID()))
                             : nullptr;
        if (material)
            CheckIndexList(said, "materialIndex", mesh->m_materialIndex.GetValues(),
                           std::max(material->m_diffuseColor.GetCount(), 1), "materials");
        auto *normals =
            mesh->m_normalIndex.GetCount() > 0 ? static_cast<SgNormal *>(stream.InEffect(SgNormal::ClassID())) : nullptr;
        if (normals)
            CheckIndexList(said, "normalIndex", mesh->m_normalIndex.GetValues(), normals->m_vector.GetCount(),
                           "normals");
        SgTextureCoordinate2 *coordinates = nullptr;
        if (mesh->m_textureCoordIndex.GetCount() > 0) {
            coordinates = dynamic_cast<SgTextureCoordinate2 *>(mesh->m_texCoord.Get(true).get());
            if (!coordinates)
                coordinates = static_cast<SgTextureCoordinate2 *>(stream.InEffect(SgTextureCoordinate2::ClassID()));
        }
        if (coordinates)
            CheckIndexList(said, "textureCoordIndex", mesh->m_textureCoordIndex.GetValues(),
                           coordinates->m_point.GetCount(), "texture coordinates");
    } else if (auto *points = dynamic_cast<SgPointSet *>(node)) {
        auto *coordinates = static_cast<SgCoordinate3 *>(stream.InEffect(SgCoordinate3::ClassID()));
        if (!coordinates)
            return;
        const int available = coordinates->m_point.GetCount();
        const int start = points->m_startIndex.Get(true);
        const int count = points->m_numPoints.Get(true);
        if (start < 0 || start >= available)
            said.push_back("startIndex " + std::to_string(start) + " is past the " + std::to_string(available) +
                           " points in effect");
        else if (count < -1 || (count > 0 && static_cast<long long>(start) + count > available))
            said.push_back("numPoints " + std::to_string(count) + " from " + std::to_string(start) + " is past the " +
                           std::to_string(available) + " points in effect");
    }
    if (said.empty())
        return;
    std::string text = Vrml1InStream::Echo(keyword) + ":";
    for (size_t i = 0; i < said.size(); ++i)
        text += (i ? "; " : " ") + said[i];
    stream.ReportAtLine(text + "; those entries name nothing", "Warning", line, false);
}

void SgOpenAction::DefaultEmptyLists(SgFieldMngr *container)
{
    // The standard takes a material list that a file leaves empty for the
    // field's default: a shape bound per face or vertex to such a material
    // is drawn with that default, never dropped.
    if (!dynamic_cast<SgMaterial *>(container))
        return;
    SgRef<SgFieldMngr> fresh(SgFieldMngr::Create(container->GetClassID()));
    if (!fresh)
        return;
    for (int i = 0; i < container->GetFieldsCount(); ++i) {
        SgField *field = container->GetFieldAddress(i);
        SgField *standard = fresh->GetFieldAddress(i);
        if (!field || !standard || !field->IsVector() || field->GetCount() > 0 || standard->GetCount() == 0)
            continue;
        std::stringstream text;
        standard->WriteToStream(text, 0, standard->GetCount() - 1);
        field->ReadFromStream(text, true);
    }
}

void SgOpenAction::ValidateFaces(Vrml1InStream &stream, SgNode *node)
{
    // Faces that cannot be drawn are dropped here, once, rather than met
    // by every frame and written back.
    int dropped = 0;
    if (auto *mesh = dynamic_cast<SgIndexedFaceSet *>(node)) {
        dropped = mesh->Validate();
    } else if (auto *faces = dynamic_cast<SgFaceSet *>(node)) {
        const bool loopsGiven = faces->m_loopCount.GetCount() > 0;
        const int lengths[] = {faces->m_loopCount.GetCount(), faces->m_sizes.GetCount(),
                               faces->m_indexes.GetCount()};
        dropped = faces->Validate(false);
        if (!loopsGiven && faces->m_loopCount.GetCount() > 0)
            stream.Report(std::string(node->GetClassName()) + ": no loopCount; each of the " +
                              std::to_string(faces->m_loopCount.GetCount()) + " sizes is taken as a face of one loop",
                          "Warning");
        const bool trimmed = (loopsGiven && lengths[0] != faces->m_loopCount.GetCount()) ||
                             lengths[1] != faces->m_sizes.GetCount() || lengths[2] != faces->m_indexes.GetCount();
        if (dropped == 0 && trimmed)
            stream.Report(std::string(node->GetClassName()) + ": the face arrays did not agree in length; trimmed to " +
                              std::to_string(faces->GetFaceCount()) + " faces",
                          "Warning");
    }
    if (dropped > 0)
        stream.Report(std::string(node->GetClassName()) + ": " + std::to_string(dropped) +
                          " faces with missing points or fewer than three corners were left out",
                      "Warning");
}

SgObject *SgOpenAction::ReadObject(Vrml1InStream &stream, SgObject *object)
{
    SgAdopt<SgObject> pending(object);
    {
        CurrentGuard current(stream, object);
        if (!ReadBlock(stream, object, "Object"))
            return nullptr;
    }
    if (const std::vector<int> *table = stream.m_pLayerTable) {
        const int layer = object->m_layer.Get(false);
        if (layer >= 0 && layer < static_cast<int>(table->size())) {
            const int renumbered = (*table)[static_cast<size_t>(layer)];
            object->m_layer.SetValuePtr(&renumbered, -1, true, false);
        }
    }
    pending.release();
    return object;
}

bool SgOpenAction::ReadShapeSeparator(Vrml1InStream &stream, SgNode *node, const std::string &keyword,
                                      int &blocksRead)
{
    SgFieldMngr *separator = CreateAndRead(stream, SgSeparator::ClassID(), "Separator");
    if (stream.HasFailed())
        return false;
    auto *shape = dynamic_cast<SgGeometricShape *>(node);
    if (!shape || !separator) {
        Discard(separator);
        return true;
    }
    auto *read = static_cast<SgSeparator *>(separator);
    if (node->IsBuiltinMacro() && shape->GetSeparator()) {
        // A primitive keeps the nodes it builds from; what the file adds
        // goes after them.
        SgRef<SgSeparator> held(read);
        SgSeparator *own = shape->GetSeparator();
        // The references are taken before the read separator lets go of its
        // children: for most of them it is the only holder.
        const std::vector<SgRef<SgNode>> children(read->GetChildList().begin(), read->GetChildList().end());
        read->Clear();
        for (const SgRef<SgNode> &child : children)
            if (!own->AddChild(child.get()))
                stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                                  Vrml1InStream::Echo(keyword),
                              "Warning");
        return true;
    }
    // The first block holds the operands. A file that gives each operand a
    // block of its own keeps all of them: from the second block on, every
    // block is one operand of a separator round them, in file order.
    if (blocksRead == 0)
        shape->SetSeparator(read);
    else {
        if (blocksRead == 1) {
            SgRef<SgSeparator> first(shape->GetSeparator());
            SgRef<SgSeparator> operands(new SgSeparator);
            operands->AddChild(first.get());
            shape->SetSeparator(operands.get());
        }
        shape->GetSeparator()->AddChild(read);
    }
    ++blocksRead;
    return true;
}

bool SgOpenAction::ReadBlock(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword)
{
    SgNode *node = container->IsNode() ? static_cast<SgNode *>(container) : nullptr;
    SgGroup *group = AsGroup(node);
    const long long startLine = stream.GetLine();
    const std::string what = "the " + Vrml1InStream::Echo(keyword) + " block that starts" + Line(startLine);

    if (stream.PeekNonBlank() != '{') {
        if (IsTruncated(stream, what))
            return false;
        stream.Report("A { is missing after " + Vrml1InStream::Echo(keyword) + "; the node keeps its defaults", "Warning");
        return true;
    }

    const OpenBlockGuard openBlock(stream, container);
    std::vector<char> open;
    std::string word;
    int separatorBlocks = 0;
    // The fields the block declares for itself: the standard lets any node
    // describe its fields, and those the class has no field for are passed.
    std::set<std::string> declared;
    for (;;) {
        if (stream.HasFailed())
            return false;
        if (!stream.ReadWord(word)) {
            stream.Fail("The file ends inside " + what);
            return false;
        }
        switch (word[0]) {
        case '{':
        case '[':
            open.push_back(word[0]);
            continue;
        case '}':
        case ']': {
            const char expected = word[0] == '}' ? '{' : '[';
            if (open.empty() || open.back() != expected) {
                stream.Report("Unbalanced Parantesis", "Error", true);
                return true;
            }
            open.pop_back();
            if (open.empty())
                return true;
            continue;
        }
        case ',':
            continue;
        case SgSceneText::kComment:
            stream.SkipLine();
            continue;
        default:
            break;
        }

        if (node) {
            if (word == "NodeName") {
                ReadNodeName(stream, node);
                continue;
            }
            if (word == "NodeID") {
                ReadNodeID(stream, node);
                continue;
            }
            if (word == "Separator" && (node->IsGeometricShape() || node->IsModifier())) {
                if (!ReadShapeSeparator(stream, node, keyword, separatorBlocks))
                    return false;
                continue;
            }
        }
        // Only the second dialect nests shapes in these words; in the first,
        // "Shape" is the block the writer gives a plain shape node.
        if (stream.m_nDialect == Vrml1Format::kDialect2 && Vrml1Format::IsSkippedBlockWord(word))
            continue;
        if (stream.m_nDialect == Vrml1Format::kDialect1) {
            if (const Vrml1Format::StandardField *standard =
                    Vrml1Format::FindStandardField(keyword, word, stream.m_bForeign)) {
                ReadStandardField(stream, container, *standard);
                continue;
            }
            if (word == "fields" && stream.PeekNonBlank() == '[') {
                ReadFieldDeclarations(stream, declared);
                continue;
            }
            if (word == "isA") {
                stream.SkipFieldValue();
                continue;
            }
        }
        if (ReadField(stream, container, word, nullptr))
            continue;
        if (declared.count(word)) {
            SkipDeclaredValue(stream);
            continue;
        }
        if (const Redirect *redirect = Vrml1Format::FindRedirect(word, stream.m_nDialect)) {
            ApplyRedirect(stream, *redirect, node, word);
            continue;
        }
        if (group) {
            SgFieldMngr *child = CreateFromWord(stream, word, true);
            if (stream.HasFailed()) {
                Discard(child);
                return false;
            }
            if (!child || HoldsOpenBlock(stream, child, std::string("a child of ") + container->GetClassName()))
                continue;
            if (!child->IsNode()) {
                stream.Report(std::string("A ") + child->GetClassName() + " cannot be a child of a " +
                                  container->GetClassName(),
                              "Warning");
                Discard(child);
                continue;
            }
            if (stream.m_nDialect == Vrml1Format::kDialect2 && IsOfClass(child, "SgBackground", true)) {
                Discard(child);
                continue;
            }
            if (node->IsBuiltinMacro()) {
                // Such a group holds only what it builds and is written
                // without children: a node kept there would vanish on save.
                // A DEF on it still names it for a USE further on.
                stream.Report(std::string("A ") + child->GetClassName() + " inside a " + Vrml1InStream::Echo(keyword) +
                                  " is not kept there (the block is skipped)",
                              "Warning");
                Discard(child);
                continue;
            }
            if (!AddChildInFileOrder(stream, group, static_cast<SgNode *>(child))) {
                stream.Report(std::string("A ") + child->GetClassName() + " could not be added to a " +
                                  container->GetClassName(),
                              "Warning");
                Discard(child);
            }
            continue;
        }
        ShowIllegalToken(stream, word, container);
        stream.SkipFieldValue();
    }
}

bool SgOpenAction::AddChildInFileOrder(Vrml1InStream &stream, SgGroup *group, SgNode *child)
{
    // An object block of the first dialect lists the object's own children:
    // what follows its inner group was written from after it and goes back
    // there, not into the group that an object adds children to. It goes at
    // the end of the list: a node the list already names (a USE) is no place
    // to insert after, since it may stand there more than once.
    auto *object = dynamic_cast<SgObject *>(group);
    if (object && object->IsObject() && stream.m_nDialect != Vrml1Format::kDialect2 && object->GetInnerGroup())
        return object->SgGroup::AddChild(child);
    return group->AddChild(child);
}

// --- Fields -----------------------------------------------------------------------

bool SgOpenAction::ReadField(Vrml1InStream &stream, SgFieldMngr *container, const std::string &word,
                             const Redirect *redirect)
{
    const int count = container->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        const char *name = container->GetFieldName(i);
        if (!name)
            continue;
        const Vrml1Format::FieldSpelling spelling =
            Vrml1Format::GetFileFieldSpelling(container, name, stream.m_nDialect);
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
            ReadFieldValue(stream, container, field, name, spelling.symbols);
        return true;
    }
    return false;
}

void SgOpenAction::ReadFieldValue(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                  const char *fieldName, const SymbolTable *symbols)
{
    const std::string what = std::string("the value of ") + fieldName;
    if (IsTruncated(stream, what))
        return;
    if (AtClose(stream)) {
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
        if (!SetNumber(field, value))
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
    // Kept as read: the writer gives such values these words, and a file
    // read and saved holds what it held; but nothing is drawn or exported
    // from them, and the user is told where they stand.
    if (ok && nonFinite.GetCount() > 0)
        stream.ReportAtLine(std::string("The field ") + fieldName + " of " + container->GetClassName() +
                                " holds a number that is not finite (" + FormatNumber(nonFinite.GetFirst()) +
                                "); it is kept as read",
                            "Warning", valueLine, false);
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
        stream.SkipValue();
    }
}

bool SgOpenAction::TakeWholeNumber(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                   const char *fieldName)
{
    const int type = field->GetTypeId();
    const bool whole = type == SgFieldInt || type == SgFieldUShort;
    if (!whole && type != SgFieldFloat)
        return true;
    const std::string word = stream.PeekWord();
    const char *start = word.c_str();
    char *end = nullptr;
    const double value = std::strtod(start, &end);
    // No number at all, or one that is not finite: the field's own reading
    // says what is wrong with it.
    if (end == start || !std::isfinite(value))
        return true;
    std::string why;
    const double lowest = type == SgFieldInt ? -2147483648.0 : 0.0;
    const double highest = type == SgFieldInt ? 2147483647.0 : 65535.0;
    if (*end != '\0')
        why = "is no number";
    else if (whole && value != std::floor(value))
        why = "is no whole number";
    else if (whole && (value < lowest || value > highest))
        why = "is out of range (" + FormatNumber(lowest) + " to " + FormatNumber(highest) + ")";
    else if (!whole && std::fabs(value) > std::numeric_limits<float>::max())
        why = "is out of range (no float holds it)";
    if (why.empty() && !whole)
        return true; // the field reads it as it stands
    std::string taken;
    stream.ReadWord(taken);
    if (why.empty() && SetNumber(field, static_cast<int>(value)))
        return false;
    stream.Report("The value " + Vrml1InStream::Echo(word) + " of the field " + fieldName + " of " +
                      KeywordOf(container) + " " + why + "; it keeps its value",
                  "Warning");
    return false;
}

void SgOpenAction::ReadNodePointer(Vrml1InStream &stream, SgFieldMngr *holder, SgField *field,
                                   const char *fieldName)
{
    if (IsTruncated(stream, "a node field"))
        return;
    SgFieldMngr *container = CreateNested(stream);
    // A field may point at its own node (the field holds no count on it);
    // a node around the holder it may not.
    if (!container ||
        (container != holder && HoldsOpenBlock(stream, container, std::string("the node field ") + fieldName)))
        return;
    if (!container->IsNode()) {
        stream.Report(std::string("A ") + container->GetClassName() + " cannot stand in a node field", "Warning");
        Discard(container);
        return;
    }
    // The field takes its own reference; the handle keeps the node alive
    // until then and lets it go if the field refuses it.
    const NodePtr node(static_cast<SgNode *>(container));
    field->SetValuePtr(&node, -1, true, false);
}

void SgOpenAction::ReadConnection(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                  const char *fieldName)
{
    stream.Get(); // the "="
    const long long line = stream.GetLine();
    const std::string target = std::string(container->GetClassName()) + "." + fieldName;
    if (IsTruncated(stream, "the connection of " + target))
        return;
    bool used = false;
    SgFieldMngr *source = CreateNested(stream, &used);
    if (stream.HasFailed()) {
        if (!used)
            Discard(source);
        return;
    }
    // A node or engine written here belongs to this connection alone; one
    // that a USE names belongs to the scene, or to the block being read.
    SgAdopt<SgFieldMngr> pending(used ? nullptr : source);

    std::string sourceName;
    if (stream.PeekNonBlank() == '.') {
        stream.Get();
        if (!AtClose(stream))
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

bool SgOpenAction::ReadSymbolValue(Vrml1InStream &stream, const std::string &word, const SymbolTable &table,
                                   int &value)
{
    if (Vrml1Format::LookupSymbol(table, word, value))
        return true;
    stream.Report("Illegal Symbol: " + Vrml1InStream::Echo(word), "Warning");
    return false;
}

bool SgOpenAction::ReadQuotedString(Vrml1InStream &stream, std::string &text)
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

void SgOpenAction::ReadNodeName(Vrml1InStream &stream, SgNode *node)
{
    if (stream.PeekNonBlank() != '"')
        return;
    std::string name;
    if (ReadQuotedString(stream, name))
        node->SetName(name.c_str());
}

void SgOpenAction::ReadNodeID(Vrml1InStream &stream, SgNode *node)
{
    std::string name;
    if (AtClose(stream) || !stream.ReadWord(name))
        return;
    NodeID id;
    if (!Vrml1Format::ParseNodeID(name, id)) {
        stream.Report("NodeID " + Vrml1InStream::Echo(name) + " is no id", "Warning");
        return;
    }
    node->SetID(id);
    stream.RecordName(name, node);
}

void SgOpenAction::ShowIllegalToken(Vrml1InStream &stream, const std::string &word, SgFieldMngr *container)
{
    // The message carries the line; the word is its subject.
    stream.Report("Illegal token: " + Vrml1InStream::Echo(word) + " in " + KeywordOf(container), "Warning");
}

// --- Words of the second dialect ------------------------------------------------------

bool SgOpenAction::ApplyRedirect(Vrml1InStream &stream, const Redirect &redirect, SgNode *nodeView,
                                 const std::string &word)
{
    SgGroup *current = stream.m_pCurrent;
    switch (redirect.kind) {
    case RedirectKind::Property: {
        SgFieldMngr *target = nodeView;
        auto *object = dynamic_cast<SgObject *>(current);
        if (object && object->IsObject() && (!nodeView || nodeView->IsObject() || nodeView->IsShape())) {
            const int classId = ClassIdOf(redirect.className);
            SgNode *property = classId ? object->FindPropertyNode(classId) : nullptr;
            if (!property && classId) {
                SgNode *created = SgNode::Create(classId);
                if (created && !object->AddPropertyNode(created, true)) {
                    Discard(created);
                    created = nullptr;
                }
                property = created;
            }
            target = property;
        }
        if (target && ReadField(stream, target, word, &redirect))
            return true;
        ShowIllegalToken(stream, word, target ? target : static_cast<SgFieldMngr *>(nodeView));
        stream.SkipValue();
        return false;
    }
    case RedirectKind::ChildOfClass:
    case RedirectKind::AnyChild: {
        SgFieldMngr *child = CreateNested(stream);
        if (!child)
            return false;
        if (redirect.kind == RedirectKind::ChildOfClass && !IsOfClass(child, redirect.className, false))
            stream.Report(word + " holds a " + child->GetClassName() + " where a " + redirect.className +
                              " belongs",
                          "Warning");
        AddToCurrent(stream, child, word.c_str(), true);
        return true;
    }
    case RedirectKind::Geometry: {
        if (current && current->IsDerivedFrom(SgSwitch::ClassID())) {
            // Each choice of a switch is an object of its own.
            auto *object = new SgObject(false, true);
            SgAdopt<SgObject> pendingObject(object);
            SgFieldMngr *child = nullptr;
            {
                CurrentGuard guard(stream, object);
                child = CreateNested(stream);
            }
            if (!child || HoldsOpenBlock(stream, child, "a choice of a switch"))
                return false;
            if (!child->IsNode() || !object->AddChild(static_cast<SgNode *>(child))) {
                Discard(child);
                return false;
            }
            if (current->AddChild(object))
                pendingObject.release();
            return true;
        }
        SgFieldMngr *child = CreateNested(stream);
        if (!child)
            return false;
        if (IsOfClass(child, "SgIndexedLineSet", false)) {
            stream.Report("A line set as geometry is not kept", "Warning");
            Discard(child);
            return false;
        }
        AddToCurrent(stream, child, word.c_str(), false);
        return true;
    }
    case RedirectKind::Skip: {
        std::string value;
        if (!AtClose(stream))
            stream.ReadWord(value);
        return true;
    }
    }
    return false;
}

void SgOpenAction::AddToCurrent(Vrml1InStream &stream, SgFieldMngr *child, const char *word, bool asProperty)
{
    SgGroup *current = stream.m_pCurrent;
    if (HoldsOpenBlock(stream, child, std::string("after ") + Vrml1InStream::Echo(word)))
        return;
    if (!current || !child->IsNode()) {
        stream.Report(std::string("The ") + child->GetClassName() + " after " + Vrml1InStream::Echo(word) + " has no place to go",
                      "Warning");
        Discard(child);
        return;
    }
    auto *node = static_cast<SgNode *>(child);
    bool added = false;
    if (asProperty && current->IsSeparator() && current->IsObject())
        added = static_cast<SgSeparator *>(current)->AddPropertyNode(node, true);
    else
        added = current->AddChild(node);
    if (!added) {
        stream.Report(std::string("The ") + child->GetClassName() + " after " + Vrml1InStream::Echo(word) + " could not be added",
                      "Warning");
        Discard(child);
    }
}

void SgOpenAction::ReadScenario(Vrml1InStream &stream)
{
    if (const Vrml1InStream::ScenarioReader &reader = Vrml1InStream::GetScenarioReader()) {
        reader(stream);
        return;
    }
    stream.Report("The Scenario section is skipped: no scenario reader is installed", "Warning");
    if (!stream.SkipBracketed())
        stream.Fail("The file ends inside the Scenario section");
}

// --- Helpers ----------------------------------------------------------------------

bool SgOpenAction::IsRefusedClass(int classId)
{
    for (const char *name : kRefusedClasses) {
        const int refused = SgFieldMngr::GetClassIDFromName(name);
        if (refused && SgFieldMngr::Family().IsDerivedFrom(classId, refused))
            return true;
    }
    return false;
}

bool SgOpenAction::IsReadableClass(int classId)
{
    return classId && SgFieldMngr::Family().IsDerivedFrom(classId, SgNode::ClassID()) && !IsRefusedClass(classId);
}

void SgOpenAction::Discard(SgFieldMngr *container)
{
    // Freed unless something adopted it while it was read.
    SgAdopt<SgFieldMngr> unowned(container);
}

// --- Standard nodes of other programs ----------------------------------------------

bool SgOpenAction::IsStandardRotation(Vrml1InStream &stream)
{
    // The two kinds share the keyword; the block tells them apart: the
    // standard one has the one field "rotation". An empty block is the
    // standard's in a file of another program, the effect in this system's.
    if (stream.PeekNonBlank() != '{')
        return stream.m_bForeign;
    const std::string_view ahead = stream.PeekAhead(Vrml1LineBuffer::kMaxPeek);
    size_t i = 1;
    for (;;) {
        while (i < ahead.size() && std::isspace(static_cast<unsigned char>(ahead[i])))
            ++i;
        if (i < ahead.size() && ahead[i] == SgSceneText::kComment) {
            while (i < ahead.size() && ahead[i] != '\n')
                ++i;
            continue;
        }
        break;
    }
    if (i >= ahead.size() || ahead[i] == '}')
        return stream.m_bForeign;
    static constexpr std::string_view kField = "rotation";
    const std::string_view rest = ahead.substr(i);
    return rest.substr(0, kField.size()) == kField &&
           (rest.size() == kField.size() || std::isspace(static_cast<unsigned char>(rest[kField.size()])));
}

void SgOpenAction::ReadFieldDeclarations(Vrml1InStream &stream, std::set<std::string> &names)
{
    // "[" then pairs of a type and a name, separated by commas, then "]".
    stream.Get(); // the "["
    std::string word;
    bool typeRead = false;
    while (!stream.HasFailed()) {
        const int c = stream.PeekNonBlank();
        if (c == EOF || c == '}')
            return; // the block's reader reports a block that never closes
        if (c == ']') {
            stream.Get();
            return;
        }
        if (!stream.ReadWord(word))
            return;
        if (word == ",")
            continue;
        if (typeRead)
            names.insert(word);
        typeRead = !typeRead;
    }
}

// A field whose standard default differs from its class's, and the text
// that gives it the standard's value.
struct SgOpenAction::StandardDefaultValue {
    int field;
    std::string text;
};

namespace {

// Worked out once per node kind and class: the standard's defaults are read
// as a file would state them, and the fields that came out other than the
// class's own defaults are kept.
std::mutex s_standardDefaultsMutex;
std::map<std::pair<std::string, int>, std::vector<SgOpenAction::StandardDefaultValue>> s_standardDefaults;

} // namespace

std::vector<SgOpenAction::StandardDefaultValue> SgOpenAction::ReadStandardDefaults(const std::string &keyword, int classId)
{
    std::vector<StandardDefaultValue> differing;
    int count = 0;
    const Vrml1StandardNodes::Field *fields = Vrml1StandardNodes::FieldsOf(keyword, count);
    if (count == 0)
        return differing;
    std::string text = "{\n";
    for (int i = 0; i < count; ++i)
        text += std::string(fields[i].field) + " " + fields[i].value + "\n";
    int behaviourCount = 0;
    const Vrml1StandardNodes::Field *behaviour = Vrml1StandardNodes::BehaviourFieldsOf(keyword, behaviourCount);
    for (int i = 0; i < behaviourCount; ++i)
        text += std::string(behaviour[i].field) + " " + behaviour[i].value + "\n";
    text += "}\n";
    std::istringstream in(text);
    Vrml1InStream stream(in, keyword + " defaults");
    stream.SetNotifyUser(false);
    stream.m_bForeign = true;
    stream.m_bStandardDefaultsRead = true;
    SgRef<SgFieldMngr> read(CreateAndRead(stream, classId, keyword));
    SgRef<SgFieldMngr> fresh(SgFieldMngr::Create(classId));
    if (!read || !fresh || read->GetClassID() != classId)
        return differing;
    for (int i = 0; i < read->GetFieldsCount(); ++i) {
        SgField *field = read->GetFieldAddress(i);
        SgField *plain = fresh->GetFieldAddress(i);
        if (!field || !plain || field->Compare(field, plain))
            continue;
        std::ostringstream value;
        Vrml1Format::WriteFieldValue(value, field);
        differing.push_back({i, value.str()});
    }
    return differing;
}

const std::vector<SgOpenAction::StandardDefaultValue> &SgOpenAction::StandardDefaultsOf(const std::string &keyword,
                                                                                      int classId)
{
    const std::pair<std::string, int> key(keyword, classId);
    {
        std::lock_guard<std::mutex> lock(s_standardDefaultsMutex);
        if (auto found = s_standardDefaults.find(key); found != s_standardDefaults.end())
            return found->second;
    }
    // Read outside the lock: the read makes nodes, which may take defaults
    // of other kinds. The map's entries stay where they are once made.
    std::vector<StandardDefaultValue> read = ReadStandardDefaults(keyword, classId);
    std::lock_guard<std::mutex> lock(s_standardDefaultsMutex);
    return s_standardDefaults.emplace(key, std::move(read)).first->second;
}

bool SgOpenAction::HasOtherStandardDefault(SgFieldMngr *container, SgField *field)
{
    const std::string keyword = Vrml1Format::KeywordForContainer(container);
    if (!Vrml1StandardNodes::IsStandardNode(keyword))
        return false;
    for (const StandardDefaultValue &value : StandardDefaultsOf(keyword, container->GetClassID()))
        if (container->GetFieldAddress(value.field) == field)
            return true;
    return false;
}

void SgOpenAction::SetStandardDefaults(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword)
{
    // The defaults themselves are read through here, as their own file.
    if (stream.m_bStandardDefaultsRead || !Vrml1StandardNodes::IsStandardNode(keyword))
        return;
    const std::vector<StandardDefaultValue> *values = &StandardDefaultsOf(keyword, container->GetClassID());
    // One stream for all the defaults: making a stream costs more than
    // reading the few characters of a default, and every node of another
    // program's file takes its defaults here.
    std::optional<std::istringstream> text;
    for (const StandardDefaultValue &value : *values) {
        SgField *field = container->GetFieldAddress(value.field);
        if (!field)
            continue;
        if (!text)
            text.emplace();
        text->clear();
        text->str(value.text);
        Vrml1Format::ReadFieldValue(*text, field, false);
    }
}

void SgOpenAction::DropUnusedIndexLists(SgFieldMngr *container)
{
    // The standard's "-1" alone in an index list says that the list is not
    // used: the same as no list, which is how this system says it.
    auto *mesh = dynamic_cast<SgIndexedFaceSet *>(container);
    if (!mesh)
        return;
    SgVFInt *lists[] = {&mesh->m_materialIndex, &mesh->m_normalIndex, &mesh->m_textureCoordIndex,
                        &mesh->m_colorIndex};
    for (SgVFInt *list : lists)
        if (list->GetCount() == 1 && list->GetValues().front() == -1)
            list->SetCount(0);
}

bool SgOpenAction::ReadLaidOutField(Vrml1InStream &stream, SgFieldMngr *container,
                                    const Vrml1Format::StandardField &standard, SgField *field, bool &ok)
{
    using Kind = Vrml1Format::StandardFieldKind;
    ok = false;
    switch (standard.kind) {
    case Kind::TextStrings: {
        std::vector<std::string> lines;
        std::istream &in = *stream.m_pStream;
        in.clear();
        ok = field && !AtClose(stream) && Vrml1Format::ReadTextList(in, lines);
        in.clear();
        if (ok && stream.m_pAsciiText) {
            stream.m_pAsciiText->strings = lines;
            stream.m_pAsciiText->stringsGiven = true;
        }
        if (ok)
            ok = SetText(field, lines.empty() ? std::string() : lines.front());
        break;
    }
    case Kind::InlineImage: {
        auto *target = dynamic_cast<SgFImage *>(field);
        Image2 image;
        ok = target && ReadInlineImage(stream, image);
        // A file name given as well names the texture; the pixels are the
        // standard's stand-in for it.
        if (ok && target->Get(true).GetPath().empty())
            target->SetValuePtr(&image, -1, true, false);
        break;
    }
    case Kind::TextSpacing: {
        double value = 0.0;
        ok = ReadNumberWord(stream, value);
        if (ok && stream.m_pAsciiText)
            stream.m_pAsciiText->spacing = value;
        break;
    }
    case Kind::TextJustification: {
        std::string word;
        int value = 0;
        if (AtClose(stream) || !stream.ReadWord(word))
            break;
        if (!standard.symbols || !ReadSymbolValue(stream, word, *standard.symbols, value))
            return false; // the symbol's message said it
        ok = true;
        if (stream.m_pAsciiText)
            stream.m_pAsciiText->justification = value;
        break;
    }
    case Kind::TextWidths: {
        // One number, or a bracketed list of them.
        std::vector<double> widths;
        const bool list = stream.PeekNonBlank() == SgSceneText::kListOpen;
        if (list)
            stream.Get();
        ok = true;
        for (;;) {
            const int c = stream.PeekNonBlank();
            if (list && c == SgSceneText::kListClose) {
                stream.Get();
                break;
            }
            if (list && c == SgSceneText::kListSeparator) {
                stream.Get();
                continue;
            }
            double value = 0.0;
            if (!ReadNumberWord(stream, value)) {
                ok = false;
                break;
            }
            widths.push_back(value);
            if (!list)
                break;
        }
        if (ok && stream.m_pAsciiText)
            stream.m_pAsciiText->widths = widths;
        if (!ok && list) {
            // The list broke off inside: its rest runs to the closing bracket.
            for (int c = stream.Get(); c != EOF && c != SgSceneText::kListClose; c = stream.Get()) {
            }
            stream.Report(std::string("Bad value for the field ") + standard.word + " of " +
                              container->GetClassName() + "; it keeps its value",
                          "Warning");
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void SgOpenAction::ReadStandardField(Vrml1InStream &stream, SgFieldMngr *container,
                                     const Vrml1Format::StandardField &standard)
{
    using Kind = Vrml1Format::StandardFieldKind;
    const std::string what = std::string("the value of ") + standard.word;
    if (IsTruncated(stream, what))
        return;
    SgField *field = standard.fieldName ? container->GetFieldAddressByName(standard.fieldName) : nullptr;
    // Where the value starts: a read that fails after taking words of it
    // leaves only the rest of the value to skip, not the next field.
    stream.PeekNonBlank();
    const long long start = stream.GetOffset();
    bool ok = false;
    switch (standard.kind) {
    case Kind::Unused:
        stream.SkipFieldValue();
        return;
    case Kind::Rename:
        if (!field)
            break;
        if (dynamic_cast<SgFNodePtr *>(field))
            ReadNodePointer(stream, container, field, standard.fieldName);
        else if (stream.PeekNonBlank() == '=')
            ReadConnection(stream, container, field, standard.fieldName);
        else
            ReadFieldValue(stream, container, field, standard.fieldName, standard.symbols);
        return;
    case Kind::TextStrings:
    case Kind::TextSpacing:
    case Kind::TextJustification:
    case Kind::TextWidths:
    case Kind::InlineImage:
        if (!ReadLaidOutField(stream, container, standard, field, ok))
            return; // said already
        break;
    case Kind::Radians:
    case Kind::Thousandths: {
        double value = 0.0;
        ok = field && ReadNumberWord(stream, value);
        if (ok) {
            // Through the half turn: a quarter of it (the standard's default
            // angle) gives 45 degrees exactly.
            constexpr double kHalfTurn = 3.141592653589793;
            ok = SetReal(field, standard.kind == Kind::Radians ? value / kHalfTurn * 180.0 : value * 1000.0);
        }
        break;
    }
    case Kind::FontFamily: {
        std::string word;
        const char *face = nullptr;
        ok = field && !AtClose(stream) && stream.ReadWord(word) && (face = FaceOfFamily(word)) != nullptr &&
             SetText(field, face);
        break;
    }
    case Kind::BitMask:
    case Kind::Parts: {
        // One word, or words joined by "|" in parentheses.
        std::string joined;
        if (stream.PeekNonBlank() == '(') {
            stream.Get();
            for (int c = stream.Get(); c != EOF && c != ')'; c = stream.Get())
                joined.push_back(static_cast<char>(c));
        } else if (!AtClose(stream)) {
            stream.ReadWord(joined);
        }
        std::vector<std::string> words;
        std::istringstream split(joined);
        for (std::string part; std::getline(split, part, '|');) {
            std::istringstream trimmed(part);
            if (trimmed >> part)
                words.push_back(part);
        }
        int mask = 0;
        ok = !words.empty() && standard.symbols;
        for (const std::string &part : words) {
            int bits = 0;
            if (!ok || !ReadSymbolValue(stream, part, *standard.symbols, bits))
                return; // the symbol's message said it; the field keeps its value
            mask |= bits;
        }
        if (!ok)
            break;
        if (standard.kind == Kind::BitMask) {
            ok = field && SetNumber(field, mask);
            break;
        }
        // The cone's and cylinder's spine runs from the bottom cap up.
        const std::pair<const char *, int> switches[] = {{"mainPart", 1}, {"cap0", 2}, {"cap1", 4}};
        for (const auto &[name, bit] : switches) {
            SgField *partField = container->GetFieldAddressByName(name);
            ok = partField && SetNumber(partField, (mask & bit) ? 1 : 0) && ok;
        }
        break;
    }
    case Kind::Matrix: {
        double values[16];
        ok = dynamic_cast<SgTransform *>(container) != nullptr;
        for (int i = 0; ok && i < 16; ++i)
            ok = ReadNumberWord(stream, values[i]);
        if (ok) {
            // The file writes the matrix that multiplies row vectors from the
            // left: its transpose is the one this system's transforms hold.
            double rows[4][4];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    rows[r][c] = values[c * 4 + r];
            // The identity is the plain transform's own state: a matrix
            // that states it changes nothing, and is kept as nothing.
            const Transform3 matrix{Mat4(rows)};
            auto *transform = static_cast<SgTransform *>(container);
            if (!(matrix == Transform3()) || transform->IsGeneral()) {
                transform->MakeGeneral(true);
                transform->SetMatrix(matrix);
            }
        }
        break;
    }
    }
    if (ok)
        return;
    stream.Report(std::string("Bad value for the field ") + standard.word + " of " + container->GetClassName() +
                      "; it keeps its value",
                  "Warning");
    if (stream.GetOffset() > start)
        SkipNumbersLeft(stream);
    else
        stream.SkipFieldValue();
}

SgFieldMngr *SgOpenAction::StandAlongY(SgFieldMngr *shape)
{
    // The standard's cones and cylinders stand along y, this system's along
    // z: a quarter turn about x stands them as the file means them.
    if (!shape->IsNode())
        return shape;
    SgAdopt<SgFieldMngr> pending(shape);
    auto *upright = new SgSeparator;
    auto *turn = new SgTransform;
    constexpr double kQuarterTurn = 1.5707963267948966;
    const Rotation quarter(Vec3(1.0, 0.0, 0.0), -kQuarterTurn);
    turn->m_rotation.SetValuePtr(&quarter, -1, false, false);
    upright->AddChild(turn);
    upright->AddChild(static_cast<SgNode *>(shape));
    return upright;
}

bool SgOpenAction::ReadInlineImage(Vrml1InStream &stream, Image2 &image)
{
    double size[3] = {};
    for (double &value : size)
        if (!ReadNumberWord(stream, value) || value < 0 || value != std::floor(value))
            return false;
    const int width = static_cast<int>(std::min(size[0], 1e9));
    const int height = static_cast<int>(std::min(size[1], 1e9));
    const int components = static_cast<int>(size[2]);
    if (width == 0 || height == 0 || components == 0) {
        image = Image2();
        return true; // the standard's way to say "no image"
    }
    if (components > 4 || static_cast<long long>(width) * height > kMaxInlinePixels)
        return false;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto *data = static_cast<unsigned char *>(std::malloc(pixels * static_cast<size_t>(components)));
    if (!data)
        return false;
    Image2 read(width, height, components, Image2::UNSIGNED_BYTE, data, "");
    // Rows bottom first, as the textures hold them; three and four
    // components as the image readers leave them (blue, green, red, alpha).
    for (size_t i = 0; i < pixels; ++i) {
        double value = 0.0;
        if (!ReadNumberWord(stream, value) || value < 0 || value > 4294967295.0)
            return false;
        const auto word = static_cast<uint32_t>(value);
        unsigned char bytes[4];
        for (int k = 0; k < components; ++k)
            bytes[k] = static_cast<unsigned char>(word >> (8 * (components - 1 - k)));
        unsigned char *out = data + i * static_cast<size_t>(components);
        if (components >= 3) {
            out[0] = bytes[2];
            out[1] = bytes[1];
            out[2] = bytes[0];
            if (components == 4)
                out[3] = bytes[3];
        } else {
            std::copy(bytes, bytes + components, out);
        }
    }
    image = read;
    return true;
}
