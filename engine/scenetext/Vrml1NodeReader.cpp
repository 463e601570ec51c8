#include "engine/scenetext/Vrml1NodeReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/SgCopyAction.h"
#include "engine/scenetext/SgParametricFormat.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/DxModule.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgShape.h"
#include "engine/core/SgSwitch.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgNormal.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/scenetext/Vrml1AsciiText.h"
#include "engine/scenetext/Vrml1BlockReader.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Read.h"
#include "engine/scenetext/Vrml1StandardNodes.h"
#include "engine/scenetext/Vrml1StandardReader.h"
#include "platform/SgError.h"
#include "utilities/math/NumberText.h"

using Vrml1Format::KeywordKind;

namespace {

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

// Classes a file may name but never create: they act on the user's input
// and belong to the viewers, not to the scene; or they are the editor's
// machinery that the writer leaves out (a coordinate cross, a gizmo's
// handles), so that what a file put inside them would be lost on a save.
const char *const kRefusedClasses[] = {"SgEventHandler", "SgTool", "SgManipulator", "SgViewer", "SgAxis",
                                       "SgGizmoGroup"};

// The particle effect this system writes as "Rotation", the keyword of the
// standard's rotation too.
const char *const kParticleRotationClass = "SgRotation";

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

// The values of a field outside the standard's range, as a message part:
// the field, the first such value and how many there are. Values are taken
// through `at` (0 to count - 1), so that a node of values in range costs no
// allocation: a large file holds many thousands of nodes.
template <typename At>
void CheckRange(std::vector<std::string> &said, const char *field, size_t count, At at, double low, double high)
{
    size_t outside = 0;
    double first = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double value = at(i);
        if (value >= low && value <= high)
            continue;
        if (outside++ == 0)
            first = value;
    }
    if (outside == 0)
        return;
    // A value a float holds is written as the float it is (1.02, not the
    // digits of the double it widens to).
    const std::string value = double(float(first)) == first ? FormatNumber(float(first)) : FormatNumber(first);
    std::string part = std::string(field) + " " + value +
                       (std::isinf(high) ? " is below " + FormatNumber(low)
                                         : " is outside " + FormatNumber(low) + " to " + FormatNumber(high));
    if (outside > 1)
        part += " (" + std::to_string(outside) + " of its " + std::to_string(count) + " values are)";
    said.push_back(part);
}

void CheckValue(std::vector<std::string> &said, const char *field, double value, double low, double high)
{
    CheckRange(said, field, 1, [value](size_t) { return value; }, low, high);
}

// The red, green and blue of colours (their alpha is this system's own).
void CheckColours(std::vector<std::string> &said, const char *field, const std::vector<Color> &colours)
{
    CheckRange(said, field, colours.size() * 3, [&colours](size_t i) { return double(colours[i / 3][int(i % 3)]); },
               0, 1);
}

void CheckNumbers(std::vector<std::string> &said, const char *field, const std::vector<float> &values)
{
    CheckRange(said, field, values.size(), [&values](size_t i) { return double(values[i]); }, 0, 1);
}

// Says once for a standard node of another program's file which of its
// values lie outside what the standard allows them: a colour or a share of
// light outside 0 to 1, a negative size. The values are kept as given, so
// a save writes back what the file said.
void CheckStandardRanges(Vrml1InStream &stream, SgFieldMngr *node, const std::string &keyword, long long line)
{
    std::vector<std::string> said;
    // A shape of a negative size is drawn, exported and cut at its magnitude.
    bool size = false;
    const double kNoLimit = std::numeric_limits<double>::infinity();
    if (auto *material = dynamic_cast<SgMaterial *>(node)) {
        CheckColours(said, "ambientColor", material->m_ambientColor.GetValues());
        CheckColours(said, "diffuseColor", material->m_diffuseColor.GetValues());
        CheckColours(said, "specularColor", material->m_specularColor.GetValues());
        CheckColours(said, "emissiveColor", material->m_emissiveColor.GetValues());
        CheckNumbers(said, "shininess", material->m_shininess.GetValues());
        CheckNumbers(said, "transparency", material->m_transparency.GetValues());
    } else if (auto *light = dynamic_cast<SgLight *>(node)) {
        CheckValue(said, "intensity", light->m_intensity.Get(true), 0, 1);
        const Color &colour = light->m_color.Get(true);
        CheckRange(said, "color", 3, [&colour](size_t i) { return double(colour[int(i)]); }, 0, 1);
    } else if (auto *sphere = dynamic_cast<SgSphere *>(node)) {
        size = true;
        CheckValue(said, "radius", sphere->m_radius.Get(true), 0, kNoLimit);
    } else if (auto *cone = dynamic_cast<SgCone *>(node)) {
        size = true;
        CheckValue(said, "bottomRadius", cone->m_bottomRadius.Get(true), 0, kNoLimit);
        CheckValue(said, "height", cone->m_height.Get(true), 0, kNoLimit);
    } else if (auto *cylinder = dynamic_cast<SgCylinder *>(node)) {
        size = true;
        CheckValue(said, "radius", cylinder->m_radius.Get(true), 0, kNoLimit);
        CheckValue(said, "height", cylinder->m_height.Get(true), 0, kNoLimit);
    } else if (auto *cube = dynamic_cast<SgCube *>(node)) {
        size = true;
        CheckValue(said, "width", cube->m_width.Get(true), 0, kNoLimit);
        CheckValue(said, "height", cube->m_height.Get(true), 0, kNoLimit);
        CheckValue(said, "depth", cube->m_depth.Get(true), 0, kNoLimit);
    } else if (auto *choice = dynamic_cast<SgSwitch *>(node)) {
        // -1 draws no child and -3 every child; any other value names one.
        const int which = choice->m_whichChild.Get(true);
        const int children = choice->GetNumChildren();
        if (which != -1 && which != -3 && (which < 0 || which >= children))
            said.push_back("whichChild " + std::to_string(which) + " names no child (it has " +
                           std::to_string(children) + (children == 1 ? " child" : " children") +
                           "), so none is drawn");
    }
    if (said.empty())
        return;
    std::string text = keyword + ": ";
    for (size_t i = 0; i < said.size(); ++i)
        text += (i > 0 ? "; " : "") + said[i];
    text += "; the standard allows no such value, and it is kept as given";
    if (size)
        text += " (the shape takes its magnitude)";
    stream.ReportAtLine(text, "Warning", line, false);
}

// What the reader asks of a node's class, worked out once per class rather
// than by name searches and casts for every node of a file of many objects.
enum ReadTrait : unsigned char {
    kTraitsKnown = 1,
    kRefused = 2,
    kIndexedFaces = 4,
    kFaces = 8,
    kPoints = 16,
    kMaterial = 32,
    kIndexedLines = 64,
};

unsigned char ReadTraitsOf(int classId)
{
    SgFieldMngr::Family_t &family = SgFieldMngr::Family();
    const int offset = classId - family.GetBase();
    if (offset < 0 || offset >= SgFieldMngr::kMaxClasses)
        return kTraitsKnown;
    // Per thread, so that files read side by side share nothing; a class
    // registered later (a library started after the first read) finds its
    // entry unknown and works it out then.
    thread_local unsigned char traits[SgFieldMngr::kMaxClasses] = {};
    unsigned char &known = traits[offset];
    if (known & kTraitsKnown)
        return known;
    unsigned char found = kTraitsKnown;
    // Up the class's ancestors by their names: an ancestor that has no name
    // yet (its library registers it later) may turn out to be refused, so
    // the answer is then worked out again next time.
    bool allNamed = true;
    for (int current = classId, steps = 0; steps < SgFieldMngr::kMaxClasses; ++steps) {
        const char *name = family.ClassName(current - family.GetBase());
        if (!name)
            allNamed = false;
        else
            for (const char *refused : kRefusedClasses)
                if (std::strcmp(name, refused) == 0)
                    found |= kRefused;
        int parent = current;
        try {
            parent = family.GetParent(current - family.GetBase()) + family.GetBase();
        } catch (const SgInvalidArgument &) {
            allNamed = false;
        }
        if (parent == current)
            break;
        current = parent;
    }
    const std::pair<int, ReadTrait> kinds[] = {{SgIndexedFaceSet::ClassID(), kIndexedFaces},
                                               {SgFaceSet::ClassID(), kFaces},
                                               {SgPointSet::ClassID(), kPoints},
                                               {SgMaterial::ClassID(), kMaterial},
                                               {SgIndexedLineSet::ClassID(), kIndexedLines}};
    for (const auto &[id, trait] : kinds)
        if (id && family.IsDerivedFrom(classId, id))
            found |= trait;
    if (allNamed || (found & kRefused))
        known = found;
    return found;
}

// A node that one of the checks after its block may concern.
bool MayNeedChecks(SgFieldMngr *created)
{
    return (ReadTraitsOf(created->GetClassID()) & (kIndexedFaces | kFaces | kPoints | kMaterial | kIndexedLines)) !=
           0;
}

} // namespace

SgFieldMngr *Vrml1NodeReader::CreateNested(Vrml1InStream &stream, bool *used)
{
    if (used)
        *used = false;
    stream.m_szWord.clear();
    if (Vrml1Read::AtClose(stream)) {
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

SgFieldMngr *Vrml1NodeReader::CreateFromWord(Vrml1InStream &stream, std::string word, bool nested, bool *standLater)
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
    if (kind == KeywordKind::ParametricModel || kind == KeywordKind::ParametricObject)
        return SgReadParametric(stream, kind == KeywordKind::ParametricModel);
    int classId = ClassIdOfKeyword(keyword, special);
    if (kind == KeywordKind::Rotation && !Vrml1StandardReader::IsStandardRotation(stream))
        classId = Vrml1Read::ClassIdOf(kParticleRotationClass);
    // A node that declares its fields, or names the standard nodes it
    // extends, describes itself: a keyword that happens to name one of this
    // system's classes does not make it one.
    if (classId && IsSelfDescribing(stream, keyword))
        classId = 0;
    if (!classId)
        return ReadUnknownKeyword(stream, keyword, nested);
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
    if (result && stream.m_bForeign && Vrml1Format::StandsAlongY(keyword)) {
        // A named shape is stood at once: what a USE of the name gets is
        // what the DEF put in its place.
        if (standLater)
            *standLater = true;
        else
            result = Vrml1StandardReader::StandAlongY(result);
    }
    return result;
}

SgFieldMngr *Vrml1NodeReader::ReadDefinition(Vrml1InStream &stream, bool nested)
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

SgFieldMngr *Vrml1NodeReader::ReadUse(Vrml1InStream &stream)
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

int Vrml1NodeReader::ClassIdOfKeyword(const std::string &keyword, const Vrml1Format::Keyword *special)
{
    if (special)
        return Vrml1Read::ClassIdOf(special->className);
    int classId = SgFieldMngr::GetClassIDFromName(("Sg" + keyword).c_str());
    // A class whose name does not start with "Sg" is written whole.
    if (!classId && keyword.compare(0, 2, "Sg") != 0)
        classId = SgFieldMngr::GetClassIDFromName(keyword.c_str());
    // The class that keeps nodes of unknown kinds is no kind of its own: its
    // keyword is read as any unknown one, by the fields its block declares.
    if (classId && classId == SgUnknownNode::ClassID())
        return 0;
    return classId;
}

SgFieldMngr *Vrml1NodeReader::ReadUnknownKeyword(Vrml1InStream &stream, const std::string &keyword, bool nested)
{
    // Where the word stands, and whether anything follows it on its line,
    // before blanks and line ends after it are passed.
    const long long line = stream.GetLine();
    const bool valueOnItsLine = stream.PeekOnLine() != '\n';
    if (SgFieldMngr *extension = ReadExtension(stream, keyword, nested))
        return extension;
    if (stream.HasFailed())
        return nullptr;
    stream.m_szWord = keyword;
    if (!nested) {
        // The document's sections, and blocks the caller reports itself.
        if (SgOpenAction::IsDocumentSection(keyword))
            return nullptr;
        if (stream.PeekNonBlank() != '{') {
            stream.NotePassedOver(keyword, line);
            return nullptr;
        }
        SgFieldMngr *read = Vrml1BlockReader::ReadUnknownBlock(stream, keyword);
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
    if (stream.PeekNonBlank() == '{')
        return Vrml1BlockReader::ReadUnknownBlock(stream, keyword, line);
    // No block follows: a field this node does not have. Its value is skipped
    // by its shape, so the nodes after it are read as nodes and none of its
    // words is taken for a node kind; one message for the whole of it.
    if (!quiet)
        stream.ReportAtLine("Unknown field or node type: " + Vrml1InStream::Echo(keyword) + " (its value is skipped)",
                            "Warning", line, false);
    // A field word with a node after it on its line holds that node as its
    // value: it belongs to the field, not to the scene (a light there would
    // light it). A word alone on its line is no field of a node after it.
    if (!valueOnItsLine || !stream.SkipNodeValue())
        stream.SkipFieldValue();
    return nullptr;
}

SgFieldMngr *Vrml1NodeReader::ReadExtension(Vrml1InStream &stream, const std::string &keyword, bool nested)
{
    // An extension says which standard nodes it stands for ("isA"): the
    // first of them that this system reads is what the block is read as.
    bool declaresFields = false;
    for (const std::string &base : stream.PeekIsA(&declaresFields)) {
        if (base == keyword || !ClassIdOfKeyword(base, Vrml1Format::FindKeyword(base)))
            continue;
        // A separator that declares its fields is kept whole, kind, fields
        // and all, by the class that keeps unknown kinds: that class draws
        // as a separator, so nothing of the drawing changes.
        if (base == "Separator" && declaresFields)
            return nullptr;
        const long long line = stream.GetLine();
        const bool first = !stream.m_unknownKinds.count(keyword);
        // The block of the base's node notes the declared fields it has no
        // room for under the extension's kind; those of the first node of
        // the kind are told of with the kind, later ones by that block.
        struct ExtendedKind {
            Vrml1InStream &stream;
            ~ExtendedKind() { stream.m_extendedKind.clear(); }
        } const extended{stream};
        stream.m_extendedKind = keyword;
        SgFieldMngr *read = CreateFromWord(stream, base, nested);
        if (first && stream.m_unknownKinds.insert(keyword).second) {
            std::string passed;
            for (auto at = stream.m_passedDeclared.lower_bound({keyword, std::string()});
                 at != stream.m_passedDeclared.end() && at->first == keyword; ++at)
                passed += (passed.empty() ? "" : ", ") + Vrml1InStream::Echo(at->second);
            stream.ReportAtLine("Unknown node type: " + Vrml1InStream::Echo(keyword) + " (read as the " +
                                    Vrml1InStream::Echo(base) + " it extends" +
                                    (passed.empty() ? std::string()
                                                    : "; the values of its declared fields " + passed + ", which a " +
                                                          Vrml1InStream::Echo(base) + " lacks, are passed over") +
                                    ")",
                                "Warning", line, false);
        }
        return read;
    }
    return nullptr;
}

SgFieldMngr *Vrml1NodeReader::CreateOfKind(Vrml1InStream &stream, KeywordKind kind, int classId,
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
            // The keyword says which projection; a value of the block that
            // says the same (a perspective other than 1) stays.
            const bool isPerspective = kind == KeywordKind::PerspectiveCamera;
            if ((camera->m_perspective.Get(true) != 0) != isPerspective) {
                const unsigned short perspective = isPerspective ? 1 : 0;
                camera->m_perspective.SetValuePtr(&perspective, -1, true, false);
            }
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
            Vrml1StandardReader::UndoTransformsAtEnd(stream, *group);
        return result;
    }
    default:
        return CreateAndRead(stream, classId, keyword);
    }
}

void Vrml1NodeReader::FinishRead(Vrml1InStream &stream, KeywordKind kind, SgFieldMngr *result)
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

SgFieldMngr *Vrml1NodeReader::CreateAndRead(Vrml1InStream &stream, int classId, const std::string &keyword)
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
        Vrml1StandardReader::SetStandardDefaults(stream, created, keyword);

    if (SgGroup *group = Vrml1Read::AsGroup(node)) {
        // An object's block lists all of its own children, the transform and
        // inner group its constructor made among them: read beside those,
        // they would double on every save and read.
        if (node->IsObject() && !node->IsBuiltinMacro())
            SgCopyAction::RemoveDefaultChildren(group);
        {
            Vrml1Read::CurrentGuard current(stream, group);
            if (!Vrml1BlockReader::ReadBlock(stream, created, keyword))
                return nullptr;
        }
        if (stream.m_bForeign)
            CheckStandardRanges(stream, created, keyword, line);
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
            Vrml1Read::CurrentGuard current(stream, object);
            if (!Vrml1BlockReader::ReadBlock(stream, created, keyword))
                return nullptr;
        }
        object->AddChild(node);
        return pendingObject.release();
    }
    if (!Vrml1BlockReader::ReadBlock(stream, created, keyword))
        return nullptr;
    if (stream.m_bForeign)
        CheckStandardRanges(stream, created, keyword, line);
    // The checks below concern meshes, point sets and materials only.
    if (!MayNeedChecks(created))
        return pending.release();
    if (stream.m_bForeign)
        Vrml1StandardReader::DropUnusedIndexLists(created);
    ValidateFaces(stream, node);
    if (stream.m_bForeign) {
        Vrml1StandardReader::DefaultEmptyLists(created);
        // The standard's transparency is the alpha this system draws.
        if (auto *material = dynamic_cast<SgMaterial *>(created))
            material->TakeTransparencyAsAlpha();
    }
    CheckIndexRanges(stream, node, keyword, line);
    return pending.release();
}

void Vrml1NodeReader::CheckIndexRanges(Vrml1InStream &stream, SgNode *node, const std::string &keyword, long long line)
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

void Vrml1NodeReader::ValidateFaces(Vrml1InStream &stream, SgNode *node)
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

SgObject *Vrml1NodeReader::ReadObject(Vrml1InStream &stream, SgObject *object)
{
    SgAdopt<SgObject> pending(object);
    {
        Vrml1Read::CurrentGuard current(stream, object);
        if (!Vrml1BlockReader::ReadBlock(stream, object, "Object"))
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

void Vrml1NodeReader::ReadScenario(Vrml1InStream &stream)
{
    // The section is read where it stands, inside the scene, by the reader
    // its owner put in the table of sections.
    const SgSceneSections::Section *section = SgSceneSections::Find("Scenario");
    if (section && section->reader) {
        section->reader(stream, SgSceneSectionRead());
        return;
    }
    stream.Report("The Scenario section is skipped: no scenario reader is installed", "Warning");
    if (!stream.SkipBracketed())
        stream.Fail("The file ends inside the Scenario section");
}

bool Vrml1NodeReader::IsSelfDescribing(Vrml1InStream &stream, const std::string &keyword)
{
    if (stream.PeekNonBlank() != '{')
        return false;
    if (!stream.m_bForeign) {
        // The writer puts an unknown node's declaration first, after its id
        // and name, and writes none in a block of a class of its own.
        return stream.m_nDialect == Vrml1Format::kDialect1 && stream.DeclarationFirst();
    }
    if (Vrml1StandardNodes::IsStandardNode(keyword))
        return false;
    bool declaresFields = false;
    const std::vector<std::string> bases = stream.PeekIsA(&declaresFields);
    return declaresFields || !bases.empty();
}

bool Vrml1NodeReader::IsRefusedClass(int classId)
{
    return (ReadTraitsOf(classId) & kRefused) != 0;
}
