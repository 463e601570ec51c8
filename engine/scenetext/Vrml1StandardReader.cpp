#include "engine/scenetext/Vrml1StandardReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/scenetext/Vrml1AsciiText.h"
#include "engine/scenetext/Vrml1FieldReader.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1NodeReader.h"
#include "engine/scenetext/Vrml1Read.h"
#include "engine/scenetext/Vrml1StandardNodes.h"
#include "utilities/image/Image2.h"

namespace {

// The texture's image field that holds pixels given beside a file name.
constexpr const char *kStandInImage = "image";

} // namespace

namespace {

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
    return Vrml1Read::SetNumber(field, static_cast<int>(std::lround(value)));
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
    if (Vrml1Read::AtClose(stream) || !stream.ReadWord(word))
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

// Worked out once per node kind and class: the standard's defaults are read
// as a file would state them, and the fields that came out other than the
// class's own defaults are kept.
std::mutex s_standardDefaultsMutex;
std::map<std::pair<std::string, int>, std::vector<Vrml1StandardReader::StandardDefaultValue>> s_standardDefaults;
// The nodes whose fields hold the defaults read: kept for the life of the
// program, in a list that is never destroyed, so that what the defaults
// point at stays reachable (a leak check at exit finds them held).
std::vector<SgRef<SgFieldMngr>> *const s_standardDefaultHolders = new std::vector<SgRef<SgFieldMngr>>;

} // namespace

bool Vrml1StandardReader::IsStandardRotation(Vrml1InStream &stream)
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

std::vector<Vrml1StandardReader::StandardDefaultValue> Vrml1StandardReader::ReadStandardDefaults(const std::string &keyword, int classId)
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
    SgRef<SgFieldMngr> read(Vrml1NodeReader::CreateAndRead(stream, classId, keyword));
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
        differing.push_back({i, value.str(), field});
    }
    // The node read stays as the holder of the values.
    if (!differing.empty()) {
        std::lock_guard<std::mutex> lock(s_standardDefaultsMutex);
        s_standardDefaultHolders->push_back(read);
    }
    return differing;
}

namespace {

// The kinds a file names come in turn, node after node (an object's
// separator, its transform, its shape): a small table per thread, by
// class, finds their defaults again without the shared map's lock and its
// string comparisons. It points into the map, whose entries stay.
struct RecentDefaults {
    int classId = -1;
    std::string keyword;
    const std::vector<Vrml1StandardReader::StandardDefaultValue> *values = nullptr;
};
constexpr unsigned kRecentDefaults = 16;
thread_local RecentDefaults t_recentDefaults[kRecentDefaults];

} // namespace

const std::vector<Vrml1StandardReader::StandardDefaultValue> &Vrml1StandardReader::StandardDefaultsOf(const std::string &keyword,
                                                                                      int classId)
{
    RecentDefaults &recent = t_recentDefaults[static_cast<unsigned>(classId) % kRecentDefaults];
    if (recent.values && recent.classId == classId && recent.keyword == keyword)
        return *recent.values;
    const std::vector<StandardDefaultValue> &values = FindOrReadStandardDefaults(keyword, classId);
    recent.classId = classId;
    recent.keyword = keyword;
    recent.values = &values;
    return values;
}

const std::vector<Vrml1StandardReader::StandardDefaultValue> &
Vrml1StandardReader::FindOrReadStandardDefaults(const std::string &keyword, int classId)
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

void Vrml1StandardReader::SetStandardDefaults(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword)
{
    // The defaults themselves are read through here, as their own file.
    if (stream.m_bStandardDefaultsRead || !Vrml1StandardNodes::IsStandardNode(keyword))
        return;
    const std::vector<StandardDefaultValue> *values = &StandardDefaultsOf(keyword, container->GetClassID());
    // Every node of another program's file takes its defaults here: a copy
    // of the value read once, through the same change protocol as a read.
    std::optional<std::istringstream> text;
    for (const StandardDefaultValue &value : *values) {
        SgField *field = container->GetFieldAddress(value.field);
        if (!field)
            continue;
        // A node a reference field holds is no value to share: such a field
        // reads its text like any other.
        if (value.value && value.value->GetClassID() == field->GetClassID() &&
            field->GetTypeId() != SgFieldNodePtr) {
            field->SetValuePtr(value.value->GetValuePtr(-1, false), -1, false, false);
            continue;
        }
        if (!text)
            text.emplace();
        text->clear();
        text->str(value.text);
        Vrml1Format::ReadFieldValue(*text, field, false);
    }
}

void Vrml1StandardReader::DropUnusedIndexLists(SgFieldMngr *container)
{
    // The standard's "-1" alone in an index list says that the list is not
    // used: the same as no list, which is how this system says it.
    std::vector<SgVFInt *> lists;
    if (auto *mesh = dynamic_cast<SgIndexedFaceSet *>(container))
        lists = {&mesh->m_materialIndex, &mesh->m_normalIndex, &mesh->m_textureCoordIndex, &mesh->m_colorIndex};
    else if (auto *lines = dynamic_cast<SgIndexedLineSet *>(container))
        lists = {&lines->m_materialIndex, &lines->m_normalIndex, &lines->m_textureCoordIndex};
    for (SgVFInt *list : lists)
        if (list->GetCount() == 1 && list->GetValues().front() == -1)
            list->SetCount(0);
}

void Vrml1StandardReader::DefaultEmptyLists(SgFieldMngr *container)
{
    // The standard takes a material list that a file leaves empty for the
    // field's default: a shape bound per face or vertex to such a material
    // is drawn with that default, never dropped.
    auto *material = dynamic_cast<SgMaterial *>(container);
    if (!material)
        return;
    // Empty ambient, diffuse and specular lists beside emissive colours say
    // that the colours are precalculated: they stay empty, as the file
    // wrote them.
    const bool precalculated = material->HasPrecalculatedColours();
    SgRef<SgFieldMngr> fresh(SgFieldMngr::Create(container->GetClassID()));
    if (!fresh)
        return;
    for (int i = 0; i < container->GetFieldsCount(); ++i) {
        SgField *field = container->GetFieldAddress(i);
        SgField *standard = fresh->GetFieldAddress(i);
        if (!field || !standard || !field->IsVector() || field->GetCount() > 0 || standard->GetCount() == 0)
            continue;
        if (precalculated && (field == &material->m_ambientColor || field == &material->m_diffuseColor ||
                              field == &material->m_specularColor))
            continue;
        std::stringstream text;
        standard->WriteToStream(text, 0, standard->GetCount() - 1);
        field->ReadFromStream(text, true);
    }
}

bool Vrml1StandardReader::ReadLaidOutField(Vrml1InStream &stream, SgFieldMngr *container,
                                    const Vrml1Format::StandardField &standard, SgField *field, bool &ok)
{
    using Kind = Vrml1Format::StandardFieldKind;
    ok = false;
    switch (standard.kind) {
    case Kind::TextStrings: {
        std::vector<std::string> lines;
        std::istream &in = *stream.m_pStream;
        in.clear();
        ok = field && !Vrml1Read::AtClose(stream) && Vrml1Format::ReadTextList(in, lines);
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
        // This system writes a stand-in that holds a name and no pixels as
        // that name (or as its connection): it goes back to the stand-in,
        // where pixels could not be read from it. In another program's file
        // it is no image: passed over whole, with the one message.
        const char next = stream.PeekNonBlank();
        if (next == '"' || next == '=') {
            auto *standIn = dynamic_cast<SgFImage *>(container->GetFieldAddressByName(kStandInImage));
            if (!standIn || stream.m_bForeign)
                break;
            if (next == '=')
                Vrml1FieldReader::ReadConnection(stream, container, standIn, kStandInImage);
            else
                Vrml1FieldReader::ReadFieldValue(stream, container, standIn, kStandInImage, nullptr);
            return false; // the field's reader said what went wrong
        }
        Image2 image;
        ok = target && ReadInlineImage(stream, image);
        // A file name given as well names the texture; the pixels stand in
        // for the picture where the file cannot be read.
        if (ok && !target->Get(true).GetPath().empty())
            if (auto *standIn = dynamic_cast<SgFImage *>(container->GetFieldAddressByName(kStandInImage)))
                target = standIn;
        if (ok)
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
        if (Vrml1Read::AtClose(stream) || !stream.ReadWord(word))
            break;
        if (!standard.symbols || !Vrml1FieldReader::ReadSymbolValue(stream, word, *standard.symbols, value))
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

void Vrml1StandardReader::ReadStandardField(Vrml1InStream &stream, SgFieldMngr *container,
                                     const Vrml1Format::StandardField &standard)
{
    using Kind = Vrml1Format::StandardFieldKind;
    const std::string what = std::string("the value of ") + standard.word;
    if (Vrml1Read::IsTruncated(stream, what))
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
    case Kind::TextureFile: {
        auto *target = dynamic_cast<SgFImage *>(field);
        if (!target)
            break;
        // Pixels read before the name keep their place: as the stand-in of
        // a named file, or as the texture itself when the name is empty.
        const Image2 before = target->Get(true);
        if (stream.PeekNonBlank() == '=') {
            Vrml1FieldReader::ReadConnection(stream, container, field, standard.fieldName);
            return;
        }
        Vrml1FieldReader::ReadFieldValue(stream, container, field, standard.fieldName, nullptr);
        if (Vrml1Format::IsInlineImage(before) && !Vrml1Format::IsInlineImage(target->Get(true))) {
            auto *standIn = dynamic_cast<SgFImage *>(container->GetFieldAddressByName(kStandInImage));
            if (target->Get(true).GetPath().empty())
                target->SetValuePtr(&before, -1, true, false);
            else if (standIn)
                standIn->SetValuePtr(&before, -1, true, false);
        }
        return;
    }
    case Kind::Rename:
        if (!field)
            break;
        if (dynamic_cast<SgFNodePtr *>(field))
            Vrml1FieldReader::ReadNodePointer(stream, container, field, standard.fieldName);
        else if (stream.PeekNonBlank() == '=')
            Vrml1FieldReader::ReadConnection(stream, container, field, standard.fieldName);
        else
            Vrml1FieldReader::ReadFieldValue(stream, container, field, standard.fieldName, standard.symbols);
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
        ok = field && !Vrml1Read::AtClose(stream) && stream.ReadWord(word) && (face = FaceOfFamily(word)) != nullptr &&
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
        } else if (!Vrml1Read::AtClose(stream)) {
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
            if (!ok || !Vrml1FieldReader::ReadSymbolValue(stream, part, *standard.symbols, bits))
                return; // the symbol's message said it; the field keeps its value
            mask |= bits;
        }
        if (!ok)
            break;
        if (standard.kind == Kind::BitMask) {
            ok = field && Vrml1Read::SetNumber(field, mask);
            break;
        }
        // The cone's and cylinder's spine runs from the bottom cap up.
        const std::pair<const char *, int> switches[] = {{"mainPart", 1}, {"cap0", 2}, {"cap1", 4}};
        for (const auto &[name, bit] : switches) {
            SgField *partField = container->GetFieldAddressByName(name);
            ok = partField && Vrml1Read::SetNumber(partField, (mask & bit) ? 1 : 0) && ok;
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

namespace {

// The standard's cones and cylinders stand along y, this system's along z:
// a quarter turn about x stands them as the file means them.
Rotation QuarterTurn()
{
    constexpr double kQuarterTurn = 1.5707963267948966;
    return Rotation(Vec3(1.0, 0.0, 0.0), -kQuarterTurn);
}

} // namespace

SgFieldMngr *Vrml1StandardReader::StandAlongY(SgFieldMngr *shape)
{
    if (!shape->IsNode())
        return shape;
    SgAdopt<SgFieldMngr> pending(shape);
    auto *upright = new SgSeparator;
    auto *turn = new SgTransform;
    const Rotation quarter = QuarterTurn();
    turn->m_rotation.SetValuePtr(&quarter, -1, false, false);
    upright->AddChild(turn);
    upright->AddChild(static_cast<SgNode *>(shape));
    return upright;
}

bool Vrml1StandardReader::TurnLastTransform(SgGroup &group)
{
    SgTransform *place = nullptr;
    for (int i = group.GetOwnChildCount() - 1; i >= 0 && !place; --i) {
        SgNode *child = group.GetChild(i);
        if (child->GetClassID() == SgTransform::ClassID())
            place = static_cast<SgTransform *>(child);
        else if (child->GetClassID() != SgMaterial::ClassID())
            return false; // a node the turn would reach, or one that uses the place
    }
    // Held by the group alone: no DEF names it for a USE elsewhere.
    if (!place || place->GetRefCount() != 1 || place->IsGeneral() || place->GetLimitModule())
        return false;
    for (const SgField *field : {static_cast<const SgField *>(&place->m_translation),
                                 static_cast<const SgField *>(&place->m_rotation),
                                 static_cast<const SgField *>(&place->m_center),
                                 static_cast<const SgField *>(&place->m_scaleFactor),
                                 static_cast<const SgField *>(&place->m_scaleOrientation),
                                 static_cast<const SgField *>(&place->m_reset)})
        if (field->IsIgnored())
            return false;
    const Vec3 center = place->m_center.Get();
    if (place->m_reset.Get() != 0 || center.x != 0.0 || center.y != 0.0 || center.z != 0.0 ||
        place->m_scaleOrientation.Get().GetAngle() != 0.0)
        return false;
    // Its matrix is translation x rotation x scale; after it the quarter
    // turn Q: T R S Q = T (R Q) (Q^-1 S Q), and Q^-1 S Q is S with its y
    // and z swapped.
    const Rotation quarter = QuarterTurn();
    const Rotation &rotation = place->m_rotation.Get();
    const Rotation turned = rotation.GetAngle() == 0.0 ? quarter : rotation * quarter;
    place->m_rotation.SetValuePtr(&turned, -1, false, false);
    const Vec3 scale = place->m_scaleFactor.Get();
    if (scale.y != scale.z) {
        const Vec3 swapped(scale.x, scale.z, scale.y);
        place->m_scaleFactor.SetValuePtr(&swapped, -1, false, false);
    }
    return true;
}

bool Vrml1StandardReader::ReadInlineImage(Vrml1InStream &stream, Image2 &image)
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

void Vrml1StandardReader::UndoTransformsAtEnd(Vrml1InStream &stream, SgGroup &group)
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
