#include "engine/scenetext/Vrml1Format.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgTransform.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgTField.h"

namespace Vrml1Format {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Splits off the next blank-separated word of a line.
std::string_view NextWord(std::string_view &line)
{
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

// atoi's reading of a word: optional blanks and sign, then the leading digits;
// 0 when there are none. Saturates instead of overflowing.
long long LeadingInteger(std::string_view word)
{
    size_t i = 0;
    while (i < word.size() && IsBlank(word[i]))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        if (value < 1'000'000'000'000LL)
            value = value * 10 + (word[i] - '0');
    }
    return negative ? -value : value;
}

int ClampToInt(long long value)
{
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

// --- Header --------------------------------------------------------------------

bool ParseHeader(std::string_view line, Header &header)
{
    const std::string_view magic = NextWord(line);
    const std::string_view dialectWord = NextWord(line);
    const std::string_view encoding = NextWord(line);
    const std::string_view versionWord = NextWord(line);
    if (magic != kHeaderMagic)
        return false;
    int dialect = 0;
    if (dialectWord == kDialect1Word) {
        dialect = kDialect1;
        if (encoding != "ascii" && encoding != "utf8")
            return false;
    } else if (dialectWord == kDialect2Word) {
        // This system's second dialect names its format version; a file of
        // the later standard of that name names none, and means nodes and
        // fields this reader would take for something else.
        if (LeadingInteger(versionWord) <= 0)
            return false;
        dialect = kDialect2;
    } else {
        return false;
    }
    int version = ClampToInt(LeadingInteger(versionWord));
    if (version == 0)
        version = kDefaultVersion;
    header.dialect = dialect;
    header.version = version;
    header.foreign = dialect == kDialect1 && LeadingInteger(versionWord) == 0;
    return true;
}

namespace {

// The length of the UTF-8 character that starts `text`, or 0 where the bytes
// are no UTF-8 (a stray continuation, a cut or overlong sequence).
size_t Utf8Length(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// A line of a file quoted in a message: the file may be a picture or Latin-1
// text, and a window shows nothing at all of a message that is no UTF-8. Its
// letters stay as they are; what is no text is shown as an escape.
std::string ShownAsText(std::string_view line)
{
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte >= 0x80) {
            if (const size_t length = Utf8Length(line.substr(i))) {
                shown.append(line.substr(i, length));
                i += length;
                continue;
            }
        }
        if (byte == '\\')
            shown += "\\\\";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte == '\r')
            shown += "\\r";
        else if (byte < 0x20 || byte >= 0x7F)
            shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
        else
            shown += static_cast<char>(byte);
        ++i;
    }
    return shown;
}

} // namespace

std::string HeaderProblem(std::string_view line, bool binary, bool empty)
{
    static const std::string kRead = "only VRML 1.0 and this system's own scene text are read";
    if (empty)
        return "the file is empty: a VRML 1.0 file starts with the line \"#VRML V1.0 ascii\"";
    if (binary)
        return "the file is binary data, not VRML 1.0 text";
    std::string_view rest = line;
    const std::string_view magic = NextWord(rest);
    const std::string_view dialectWord = NextWord(rest);
    const std::string_view encoding = NextWord(rest);
    // A line shown in a message is cut to a readable length.
    std::string shown = ShownAsText(line.substr(0, 60));
    if (line.size() > 60)
        shown += "...";
    if (magic == kHeaderMagic && dialectWord == kDialect2Word)
        return "the file is VRML 2.0, which is not read: " + kRead;
    if (magic == kHeaderMagic && dialectWord == kDialect1Word)
        return "VRML 1.0 in the encoding \"" + std::string(encoding.substr(0, 40)) +
               "\" is not read (only ascii and utf8)";
    if (magic == kHeaderMagic)
        return "the header names VRML " + std::string(dialectWord.substr(0, 40)) + ", which is not read: " + kRead;
    if (magic.substr(0, 5) == "#VRML" || magic.substr(0, 9) == "#Inventor" || magic.substr(0, 1) == "#")
        return "the first line, \"" + shown + "\", is no VRML 1.0 header: " + kRead;
    return "the file does not start with a VRML 1.0 header (\"#VRML V1.0 ascii\"); its first line is \"" + shown +
           "\"";
}

// --- Node keywords -------------------------------------------------------------

namespace {

const Keyword kKeywords[] = {
    {"Object", false, "SgObject", KeywordKind::Object},
    {"AsciiText", false, "SgText", KeywordKind::AsciiText},
    {"Coordinate", true, "SgCoordinate3", KeywordKind::Plain},
    {"ParametricObject", false, "SgParametricObject", KeywordKind::ParametricObject},
    {"TextureCoordinate", true, "SgTextureCoordinate2", KeywordKind::Plain},
    {"TextureTransform", false, "SgTexture2Transform", KeywordKind::Plain},
    {"Wrapper", false, "SgWrapper", KeywordKind::Plain},
    {"Transform", false, "SgTransform", KeywordKind::Transform},
    {"OrthographicCamera", false, "SgCamera", KeywordKind::OrthographicCamera},
    {"PerspectiveCamera", false, "SgCamera", KeywordKind::PerspectiveCamera},
    {"Scenario", false, nullptr, KeywordKind::Scenario},
    {"ParametricModel", false, "SgParametricModel", KeywordKind::ParametricModel},
    {"Collision", false, "SgGroup", KeywordKind::Plain},
    {"Texture2", false, "SgTexture2D", KeywordKind::Plain},
    {"ImageTexture", false, "SgTexture2D", KeywordKind::Plain},
    {"DirectionalLight", false, "SgDirLight", KeywordKind::Plain},
    {"Background", false, "SgBackground", KeywordKind::Plain},
    {"Grid", false, "SgGrid", KeywordKind::Plain},
    // The standard transforms of the first dialect are transforms of this
    // system that set one part of the matrix; a transform separator is a
    // group that undoes its transforms at its end, so that everything else
    // it sets (materials, coordinates) reaches the nodes after it.
    {"Translation", false, "SgTransform", KeywordKind::Plain},
    {"Scale", false, "SgTransform", KeywordKind::Plain},
    {"Rotation", false, "SgTransform", KeywordKind::Rotation},
    {"MatrixTransform", false, "SgTransform", KeywordKind::MatrixTransform},
    {"TransformSeparator", false, "SgGroup", KeywordKind::TransformSeparator},
    {"FontStyle", false, "SgFont", KeywordKind::Plain},
};

// Classes whose keyword is not their name without "Sg".
struct WrittenKeyword {
    const char *className;
    const char *word;
};
const WrittenKeyword kWrittenKeywords[] = {
    {"SgTexture2D", "Texture2"},
    {"SgDirLight", "DirectionalLight"},
    {"SgText", "AsciiText"},
};

const char *const kSkippedBlockWords[] = {"children", "choice", "Shape", "appearance", "Appearance"};

} // namespace

namespace {

// Every node keyword of a file is looked up, and most are none of the
// special ones: a word is hashed once instead of compared with each entry.
// The answer is the first entry that matches, as a walk down the table gives.
struct KeywordIndex {
    std::unordered_map<std::string_view, size_t> exact; // the first entry of each whole word
    std::vector<size_t> prefixes;                       // entries matching a word's start, in order

    KeywordIndex()
    {
        for (size_t i = 0; i < std::size(kKeywords); ++i) {
            if (kKeywords[i].prefix)
                prefixes.push_back(i);
            else
                exact.emplace(kKeywords[i].word, i);
        }
    }
};

} // namespace

const Keyword *FindKeyword(std::string_view word)
{
    static const KeywordIndex index;
    size_t first = std::size(kKeywords);
    if (const auto found = index.exact.find(word); found != index.exact.end())
        first = found->second;
    for (const size_t i : index.prefixes) {
        if (i >= first)
            break;
        const std::string_view text = kKeywords[i].word;
        if (word.substr(0, text.size()) == text) {
            first = i;
            break;
        }
    }
    return first < std::size(kKeywords) ? &kKeywords[first] : nullptr;
}

std::string ClassNameForKeyword(std::string_view word)
{
    if (const Keyword *keyword = FindKeyword(word))
        return keyword->className ? keyword->className : "";
    std::string name = "Sg";
    name.append(word);
    return name;
}

std::string KeywordForClassName(std::string_view className)
{
    for (const WrittenKeyword &entry : kWrittenKeywords) {
        if (className == entry.className)
            return entry.word;
    }
    if (className.substr(0, 2) == "Sg" && className.size() > 2)
        return std::string(className.substr(2));
    return std::string(className);
}

std::string KeywordForContainer(SgFieldMngr *container)
{
    if (!container)
        return {};
    // A transform that holds a general matrix is written as the standard
    // node that carries one.
    if (container->GetClassID() == SgTransform::ClassID() && static_cast<SgTransform *>(container)->IsGeneral())
        return "MatrixTransform";
    const int cameraId = SgCamera::ClassID();
    if (cameraId && container->GetClassID() == cameraId) {
        auto *perspective = dynamic_cast<SgFUShort *>(container->GetFieldAddressByName("perspective"));
        if (perspective)
            return perspective->Get(true) != 0 ? "PerspectiveCamera" : "OrthographicCamera";
    }
    return KeywordForClassName(container->GetClassName());
}

bool IsSkippedBlockWord(std::string_view word)
{
    for (const char *skipped : kSkippedBlockWords) {
        if (word == skipped)
            return true;
    }
    return false;
}

// --- Symbol tables -------------------------------------------------------------

namespace {

const Symbol kBooleanSymbols[] = {
    {"FALSE", 0}, {"TRUE", 1},    {"REPEAT", 0},  {"CLAMP", 1},  {"MODULATE", 0},
    {"DECAL", 1}, {"BLEND", 2},   {"NEAREST", 0}, {"LINEAR", 1},
};
const Symbol kInvertedBooleanSymbols[] = {
    {"TRUE", 0},         {"FALSE", 1},    {"DEFAULT", 0},          {"OVERALL", 1},
    {"PER_PART", 2},     {"PER_PART_INDEXED", 3}, {"PER_FACE", 4}, {"PER_FACE_INDEXED", 5},
    {"PER_VERTEX", 6},   {"PER_VERTEX_INDEXED", 7},
};
const Symbol kTextureModeSymbols[] = {
    {"REPEAT", 0}, {"CLAMP", 1},  {"MODULATE", 0}, {"DECAL", 1}, {"BLEND", 2},
    {"NEAREST", 0}, {"LINEAR", 1}, {"FALSE", 0},   {"TRUE", 1},
};
const Symbol kBindingSymbols[] = {
    {"DEFAULT", 0},  {"OVERALL", 1},          {"PER_PART", 2},   {"PER_PART_INDEXED", 3},
    {"PER_FACE", 4}, {"PER_FACE_INDEXED", 5}, {"PER_VERTEX", 6}, {"PER_VERTEX_INDEXED", 7},
};
const Symbol kVertexOrderingSymbols[] = {
    {"UNKNOWN_ORDERING", 0}, {"CLOCKWISE", 1}, {"COUNTERCLOCKWISE", 2}, {"FALSE", 1}, {"TRUE", 2},
};
const Symbol kShapeTypeSymbols[] = {
    {"UNKNOWN_SHAPE_TYPE", 0}, {"SOLID", 1}, {"OPEN", 2}, {"FALSE", 2}, {"TRUE", 1},
};
const Symbol kFaceTypeSymbols[] = {
    {"UNKNOWN_FACE_TYPE", 0}, {"CONVEX", 1}, {"FALSE", 0}, {"TRUE", 1},
};

const Symbol kJustificationSymbols[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};
// The bits of the font node's "style".
const Symbol kFontStyleSymbols[] = {{"NONE", 0}, {"BOLD", 1}, {"ITALIC", 2}};
const Symbol kConePartSymbols[] = {{"SIDES", 1}, {"BOTTOM", 2}, {"TOP", 4}, {"ALL", 7}};
const Symbol kAnchorMapSymbols[] = {{"NONE", 0}, {"POINT", 1}};
const Symbol kDrawStyleSymbols[] = {{"FILLED", 4}, {"LINES", 2}, {"POINTS", 1}, {"INVISIBLE", 0}};

template <size_t N>
constexpr int CountOf(const Symbol (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

const SymbolTable kBooleans{"booleans", kBooleanSymbols, CountOf(kBooleanSymbols)};
const SymbolTable kInvertedBooleans{"inverted booleans", kInvertedBooleanSymbols,
                                    CountOf(kInvertedBooleanSymbols)};
const SymbolTable kTextureModes{"texture modes", kTextureModeSymbols, CountOf(kTextureModeSymbols)};
const SymbolTable kBindings{"bindings", kBindingSymbols, CountOf(kBindingSymbols)};
const SymbolTable kVertexOrdering{"vertex ordering", kVertexOrderingSymbols,
                                  CountOf(kVertexOrderingSymbols)};
const SymbolTable kShapeType{"shape type", kShapeTypeSymbols, CountOf(kShapeTypeSymbols)};
const SymbolTable kFaceType{"face type", kFaceTypeSymbols, CountOf(kFaceTypeSymbols)};
const SymbolTable kAsciiTextJustification{"justification", kJustificationSymbols, CountOf(kJustificationSymbols)};
const SymbolTable kFontStyle{"font style", kFontStyleSymbols, CountOf(kFontStyleSymbols)};
const SymbolTable kConeParts{"parts", kConePartSymbols, CountOf(kConePartSymbols)};
const SymbolTable kAnchorMap{"map", kAnchorMapSymbols, CountOf(kAnchorMapSymbols)};
const SymbolTable kDrawStyles{"draw styles", kDrawStyleSymbols, CountOf(kDrawStyleSymbols)};

bool LookupSymbol(const SymbolTable &table, std::string_view word, int &value)
{
    if (word == "0") {
        value = 0;
        return true;
    }
    const long long number = LeadingInteger(word);
    if (number != 0) {
        value = ClampToInt(number);
        return true;
    }
    for (int i = 0; i < table.count; ++i) {
        if (word == table.symbols[i].word) {
            value = table.symbols[i].value;
            return true;
        }
    }
    return false;
}

// --- Field spellings -----------------------------------------------------------

namespace {

struct SpellingEntry {
    const char *className;
    const char *field;
    const char *dialect1Name; // null: the field's own name
    const SymbolTable *dialect1Symbols;
    const char *dialect2Name;
    const SymbolTable *dialect2Symbols;
    // The writer spells it as the first dialect does, its value as a word:
    // the nodes that other programs read as the standard has them.
    bool written = false;
};

const SpellingEntry kSpellings[] = {
    {"SgTexture2D", "wrapS", nullptr, &kTextureModes, "repeatS", &kInvertedBooleans},
    {"SgTexture2D", "wrapT", nullptr, &kTextureModes, "repeatT", &kInvertedBooleans},
    {"SgTexture2D", "sample", nullptr, &kTextureModes, nullptr, &kTextureModes},
    {"SgTexture2D", "model", nullptr, &kTextureModes, nullptr, &kTextureModes},
    {"SgDirLight", "on", nullptr, &kBooleans, nullptr, &kBooleans},
    {"SgPointLight", "on", nullptr, &kBooleans, nullptr, &kBooleans},
    {"SgSpotLight", "on", nullptr, &kBooleans, nullptr, &kBooleans},
    {"SgIndexedLineSet", "colorPerVertex", nullptr, &kBooleans, nullptr, &kBooleans},
    // The binding node names its one field "binding" in this system; files
    // spell it "value", and the reader takes "binding" from older files too.
    {"SgMaterialBinding", "binding", "value", &kBindings, "value", &kBindings, true},
    {"SgNormalBinding", "value", nullptr, &kBindings, nullptr, &kBindings, true},
    {"SgWWWAnchor", "map", nullptr, &kAnchorMap, nullptr, &kAnchorMap, true},
    // Written as words, which other programs read; numbers read as well.
    {"SgDrawStyle", "style", nullptr, &kDrawStyles, nullptr, &kDrawStyles, true},
    {"SgShapeHints", "vertexOrdering", nullptr, &kVertexOrdering, nullptr, &kVertexOrdering},
    {"SgShapeHints", "shapeType", nullptr, &kShapeType, nullptr, &kShapeType},
    {"SgShapeHints", "faceType", nullptr, &kFaceType, nullptr, &kFaceType},
    {"SgIndexedFaceSet", "convex", nullptr, &kBooleans, nullptr, &kBooleans},
    {"SgIndexedFaceSet", "solid", nullptr, &kBooleans, nullptr, &kBooleans},
    {"SgIndexedFaceSet", "textureCoordIndex", nullptr, nullptr, "texCoordIndex", nullptr},
};

} // namespace

namespace {

const SpellingEntry *FindSpelling(SgFieldMngr *container, const char *fieldName)
{
    if (!container || !fieldName)
        return nullptr;
    // Asked for every field written and read: the entries are grouped by
    // field name once, in table order.
    static const std::unordered_map<std::string_view, std::vector<const SpellingEntry *>> byField = [] {
        std::unordered_map<std::string_view, std::vector<const SpellingEntry *>> made;
        for (const SpellingEntry &entry : kSpellings)
            made[entry.field].push_back(&entry);
        return made;
    }();
    const auto found = byField.find(fieldName);
    if (found == byField.end())
        return nullptr;
    for (const SpellingEntry *listed : found->second) {
        const SpellingEntry &entry = *listed;
        // Classes derived from the listed one spell the field the same way.
        const int classId = SgFieldMngr::GetClassIDFromName(entry.className);
        if (classId && container->IsDerivedFrom(classId))
            return &entry;
    }
    return nullptr;
}

} // namespace

FieldSpelling GetWrittenFieldSpelling(SgFieldMngr *container, const char *fieldName)
{
    const SpellingEntry *entry = FindSpelling(container, fieldName);
    if (!entry || !entry->written)
        return {fieldName, nullptr};
    return {entry->dialect1Name ? entry->dialect1Name : fieldName, entry->dialect1Symbols};
}

const char *SymbolWord(const SymbolTable &table, int value)
{
    for (int i = 0; i < table.count; ++i) {
        if (table.symbols[i].value == value)
            return table.symbols[i].word;
    }
    return nullptr;
}

FieldSpelling GetFileFieldSpelling(SgFieldMngr *container, const char *fieldName, int dialect)
{
    FieldSpelling spelling{fieldName, nullptr};
    if (const SpellingEntry *found = FindSpelling(container, fieldName)) {
        const SpellingEntry &entry = *found;
        if (dialect == kDialect2) {
            if (entry.dialect2Name)
                spelling.fileName = entry.dialect2Name;
            spelling.symbols = entry.dialect2Symbols;
        } else {
            if (entry.dialect1Name)
                spelling.fileName = entry.dialect1Name;
            spelling.symbols = entry.dialect1Symbols;
        }
    }
    return spelling;
}

// --- Standard nodes of other programs -------------------------------------------

namespace {

using SFK = StandardFieldKind;

const StandardField kStandardFields[] = {
    // Older files of this system name the binding's field as the class does.
    {"MaterialBinding", "binding", "binding", &kBindings, SFK::Rename, false},
    {"Info", "string", "data", nullptr, SFK::Rename, false},
    {"AsciiText", "string", "text", nullptr, SFK::TextStrings, false},
    {"AsciiText", "spacing", nullptr, nullptr, SFK::TextSpacing, false},
    {"AsciiText", "justification", nullptr, &kAsciiTextJustification, SFK::TextJustification, false},
    {"AsciiText", "width", nullptr, nullptr, SFK::TextWidths, false},
    {"FontStyle", "size", "size", nullptr, SFK::Thousandths, false},
    {"FontStyle", "family", "name", nullptr, SFK::FontFamily, false},
    {"FontStyle", "style", "style", &kFontStyle, SFK::BitMask, false},
    {"Cone", "parts", nullptr, &kConeParts, SFK::Parts, false},
    {"Cylinder", "parts", nullptr, &kConeParts, SFK::Parts, false},
    {"Texture2", "image", "filename", nullptr, SFK::InlineImage, false},
    {"Texture2", "filename", "filename", nullptr, SFK::TextureFile, false},
    {"MatrixTransform", "matrix", nullptr, nullptr, SFK::Matrix, false},
    // A hint to skip what is out of view: nothing to draw differently.
    {"Separator", "renderCulling", nullptr, nullptr, SFK::Unused, false},
    {"DrawStyle", "linePattern", "linePatern", nullptr, SFK::Rename, false},
    // The standard measures these angles in radians, this system in degrees.
    {"PerspectiveCamera", "heightAngle", "heightAngle", nullptr, SFK::Radians, true},
    {"ShapeHints", "creaseAngle", "creaseAngle", nullptr, SFK::Radians, true},
    {"SpotLight", "cutOffAngle", "cutOffAngle", nullptr, SFK::Radians, true},
    // The standard cube stands with its height along y, this system's along z.
    {"Cube", "height", "depth", nullptr, SFK::Rename, true},
    {"Cube", "depth", "height", nullptr, SFK::Rename, true},
};

} // namespace

const StandardField *FindStandardField(std::string_view keyword, std::string_view word, bool foreign)
{
    // Every word of every block of a file asks here: the table's entries
    // are grouped by keyword once, in table order, so that a word is
    // compared with its own node kind's entries only.
    static const std::unordered_map<std::string_view, std::vector<const StandardField *>> byKeyword = [] {
        std::unordered_map<std::string_view, std::vector<const StandardField *>> made;
        for (const StandardField &entry : kStandardFields)
            made[entry.keyword].push_back(&entry);
        return made;
    }();
    const auto found = byKeyword.find(keyword);
    if (found == byKeyword.end())
        return nullptr;
    for (const StandardField *entry : found->second) {
        if (word == entry->word && (foreign || !entry->foreignOnly))
            return entry;
    }
    return nullptr;
}

bool StandsAlongY(std::string_view keyword)
{
    return keyword == "Cone" || keyword == "Cylinder";
}

// --- Words of the second dialect -----------------------------------------------

namespace {

const Redirect kRedirects[] = {
    {kDialect2, "scale", "scaleFactor", "SgTransform", RedirectKind::Property},
    {kDialect2, "scaleOrientation", nullptr, "SgTransform", RedirectKind::Property},
    {kDialect2, "translation", nullptr, "SgTransform", RedirectKind::Property},
    {kDialect2, "rotation", nullptr, "SgTransform", RedirectKind::Property},
    {kDialect2, "center", nullptr, "SgTransform", RedirectKind::Property},
    {kDialect2, "solid", "shapeType", "SgShapeHints", RedirectKind::Property},
    {kDialect1, "focalDistance", "targetDistance", "SgCamera", RedirectKind::Property},
    {kDialect2, "ccw", "vertexOrdering", "SgShapeHints", RedirectKind::Property},
    {kDialect2, "creaseAngle", nullptr, "SgShapeHints", RedirectKind::Property},
    {kDialect2, "convex", "faceType", "SgShapeHints", RedirectKind::Property},
    {kDialect2, "whichChoice", "whichChild", "SgSwitch", RedirectKind::Property},
    {kDialect2, "url", "filename", "SgTexture2D", RedirectKind::Property},
    {kDialect2, "repeatS", "wrapS", "SgTexture2D", RedirectKind::Property},
    {kDialect2, "repeatT", "wrapT", "SgTexture2D", RedirectKind::Property},
    {kDialect2, "texture", nullptr, "SgTexture2D", RedirectKind::ChildOfClass},
    {kDialect2, "material", nullptr, "SgMaterial", RedirectKind::ChildOfClass},
    {kDialect2, "normal", nullptr, "SgNormal", RedirectKind::ChildOfClass},
    {kDialect2, "texCoord", nullptr, "SgTextureCoordinate2", RedirectKind::ChildOfClass},
    {kDialect2, "coordIndex", nullptr, "SgIndexedFaceSet", RedirectKind::ChildOfClass},
    {kDialect2, "textureTransform", nullptr, nullptr, RedirectKind::AnyChild},
    {kDialect2, "geometry", nullptr, nullptr, RedirectKind::Geometry},
    {kDialect2, "normalPerVertex", nullptr, nullptr, RedirectKind::Skip},
};

} // namespace

const Redirect *FindRedirect(std::string_view word, int dialect)
{
    for (const Redirect &entry : kRedirects) {
        if ((entry.dialectMask & dialect) && word == entry.word)
            return &entry;
    }
    return nullptr;
}

// --- Persistent ids in DEF names -----------------------------------------------

std::string FormatNodeID(const NodeID &id)
{
    if (id.IsNull())
        return {};
    return std::to_string(id.first) + "_" + std::to_string(id.second);
}

bool ParseNodeID(std::string_view name, NodeID &id)
{
    const size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return false;
    auto parsePart = [](std::string_view text, int32_t &value) {
        if (text.empty())
            return false;
        const char *first = text.data();
        const char *last = text.data() + text.size();
        if (*first == '+')
            ++first;
        const auto result = std::from_chars(first, last, value);
        return result.ec == std::errc() && result.ptr == last;
    };
    NodeID parsed;
    if (!parsePart(name.substr(0, underscore), parsed.first) ||
        !parsePart(name.substr(underscore + 1), parsed.second))
        return false;
    id = parsed;
    return true;
}

} // namespace Vrml1Format
