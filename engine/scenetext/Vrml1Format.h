#pragma once
// The vocabulary of the scene text that the writer and the reader share, so
// that what one side spells the other side understands: header words and
// format versions, node keywords in both directions, the words of the second
// dialect and where they are redirected, symbol tables and the per-class field
// spellings, the persistent-id form of DEF names, and the quoted-text rule
// (an embedded double quote is doubled, both ways, with no length limit).
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/NodeID.h"
#include "engine/core/NodaraExport.h"

class Image2;
class SgField;
class SgFieldMngr;

namespace Vrml1Format {

// --- Header --------------------------------------------------------------------

inline constexpr const char *kHeaderMagic = "#VRML";
inline constexpr const char *kDialect1Word = "V1.0";
inline constexpr const char *kDialect2Word = "V2.0";
// The writer's own header line, up to the version number.
inline constexpr const char *kHeaderPrefix = "#VRML V1.0 ascii ";
// The version the writer puts after the prefix.
inline constexpr int kWriterVersion = 102;
// The version of a header without a number (or with 0 or no number there).
inline constexpr int kDefaultVersion = 100;
// Below this version a "Transform" stored its translation without its centre.
inline constexpr int kCentreConventionVersion = 101;

// Dialect numbers double as bit masks against the redirect table.
enum Dialect : int { kDialect1 = 1, kDialect2 = 2 };

struct NODARA_API Header {
    int dialect = kDialect1;
    int version = kDefaultVersion;
    // The line named no format version: the file was written by another
    // program, whose standard nodes mean what the format's standard says
    // (its angles, defaults and axes), not what this system's writer meant.
    bool foreign = false;
};

// Parses the first line of a file (without its line end). False when the
// line is not an accepted header; `header` is then untouched. A "V2.0"
// header is this system's second dialect only with its format version.
NODARA_API bool ParseHeader(std::string_view line, Header &header);

// Why a first line is no accepted header, as a message says it ("the file
// is VRML 2.0, ..."); `binary` when the line held a NUL or ran past the
// longest header, `empty` when the file held nothing at all.
NODARA_API std::string HeaderProblem(std::string_view line, bool binary, bool empty);

// --- Node keywords -------------------------------------------------------------

// How the reader builds the node a keyword names.
enum class KeywordKind {
    Plain,             // create the class and read its block
    Object,            // SgObject, read as an object block
    ParametricObject,  // SgParametricObject named "PO"
    ParametricModel,   // SgParametricModel
    Transform,         // dialect 1: SgTransform; dialect 2: an object with the fields on its transform
    OrthographicCamera,// SgCamera with "perspective" 0 after the block
    PerspectiveCamera, // SgCamera with "perspective" 1 after the block
    Scenario,          // no node: the document's scenario reader takes over
    MatrixTransform,   // SgTransform holding the block's "matrix" as its general matrix
    Rotation,          // the standard rotation (an SgTransform) or this system's particle effect, by its block
    TransformSeparator,// a group that ends with the inverse of the transforms its children set
    AsciiText,         // SgText, or a separator of text nodes for several strings (Vrml1AsciiText)
};

struct NODARA_API Keyword {
    const char *word;      // as written in a file
    bool prefix;           // matches every word that starts with `word`
    const char *className; // the registered class it creates (null for Scenario)
    KeywordKind kind;
};

// The reader's special keywords in the order they are tested; null when the
// word is none of them (then the class is "Sg" + word).
NODARA_API const Keyword *FindKeyword(std::string_view word);

// The registered class name a keyword stands for: the special table first,
// else "Sg" + keyword. Empty for "Scenario".
NODARA_API std::string ClassNameForKeyword(std::string_view word);

// The keyword the writer uses for a registered class name: the few classes
// that keep a historical keyword, else the name without a leading "Sg", else
// the whole name.
NODARA_API std::string KeywordForClassName(std::string_view className);

// The keyword for one container: as KeywordForClassName, except that a plain
// camera is written "PerspectiveCamera" or "OrthographicCamera" by its
// "perspective" field, which the reader sets back from the keyword.
NODARA_API std::string KeywordForContainer(SgFieldMngr *container);

// Words that the reader ignores inside a block, so that the nesting of the
// second dialect flattens into the node being read.
NODARA_API bool IsSkippedBlockWord(std::string_view word);

// --- Symbol tables -------------------------------------------------------------

struct NODARA_API Symbol {
    const char *word;
    int value;
};

struct NODARA_API SymbolTable {
    const char *name;
    const Symbol *symbols;
    int count;
};

extern NODARA_API const SymbolTable kBooleans;
extern NODARA_API const SymbolTable kInvertedBooleans;
extern NODARA_API const SymbolTable kTextureModes;
extern NODARA_API const SymbolTable kBindings;
extern NODARA_API const SymbolTable kVertexOrdering;
extern NODARA_API const SymbolTable kShapeType;
extern NODARA_API const SymbolTable kFaceType;

// "0" gives 0, a word that reads as a non-zero decimal number gives that
// number, else the first table entry with that word. False when the word is
// none of these (the caller reports it and keeps the field as it was).
NODARA_API bool LookupSymbol(const SymbolTable &table, std::string_view word, int &value);

// --- Field spellings -----------------------------------------------------------

// How a field of a class is spelled in a file of a dialect, and whether its
// value is read as a word from a symbol table.
struct NODARA_API FieldSpelling {
    const char *fileName;      // the name in the file
    const SymbolTable *symbols; // null: the field's own text form
};

// For a field of the container, by the field's class-side name. Classes
// without a special entry spell every field by its own name, without symbols.
NODARA_API FieldSpelling GetFileFieldSpelling(SgFieldMngr *container, const char *fieldName, int dialect);

// How the writer spells a field: the file's name and, where the standard
// names the values by words, the table of those words; else the field's own
// name without symbols (its value as a number).
NODARA_API FieldSpelling GetWrittenFieldSpelling(SgFieldMngr *container, const char *fieldName);

// The first word of the table that stands for the value; null when none.
NODARA_API const char *SymbolWord(const SymbolTable &table, int value);

// --- Standard nodes of other programs -------------------------------------------

// How a field word of a standard node's block is taken in where the class the
// node is read onto names or means the field otherwise.
enum class StandardFieldKind {
    Rename,      // into the class field `fieldName`, in its text form or as a word of `symbols`
    Radians,     // an angle in radians into the degrees field `fieldName`
    FontFamily,  // SERIF, SANS or TYPEWRITER into the face-name field `fieldName`
    BitMask,     // a word of `symbols`, or several in ( A | B ), or-ed into `fieldName`
    Thousandths, // a length in units into the integer field `fieldName`, which counts thousandths
    Parts,       // SIDES, TOP, BOTTOM or ALL into the cap and side switches of a cone or cylinder
    Matrix,      // sixteen numbers, row by row with the translation last, into a transform's general matrix
    TextStrings, // the standard text node's strings, spacing, justification (a word of `symbols`) and widths:
    TextSpacing, // taken by the reader's text layout (Vrml1AsciiText), which builds the nodes once the
    TextJustification, // block is read
    TextWidths,
    InlineImage, // width, height, components and the pixels (0xRRGGBB...) into the image field `fieldName`
                 // (into the texture's stand-in image when that field names a file)
    TextureFile, // a file name into the image field `fieldName`; pixels it held move to the stand-in image
    Unused,      // read past: nothing of the system takes it
};

struct NODARA_API StandardField {
    const char *keyword;   // the block's keyword
    const char *word;      // the field as the file spells it
    const char *fieldName; // the class field it goes to (null for Unused and Parts)
    const SymbolTable *symbols;
    StandardFieldKind kind;
    bool foreignOnly; // only in files of other programs: this system's own files mean the class field
};

// The entry for a field word inside a block of the keyword, or null. Entries
// marked foreign-only are left out unless `foreign`.
NODARA_API const StandardField *FindStandardField(std::string_view keyword, std::string_view word, bool foreign);

// The standard's shapes whose axis is y where the class's is z.
NODARA_API bool StandsAlongY(std::string_view keyword);

extern NODARA_API const SymbolTable kAsciiTextJustification;
extern NODARA_API const SymbolTable kFontStyle;
extern NODARA_API const SymbolTable kConeParts;
extern NODARA_API const SymbolTable kAnchorMap;
extern NODARA_API const SymbolTable kDrawStyles;

// --- Words of the second dialect -----------------------------------------------

enum class RedirectKind {
    Property,     // read the field into a property node of the current object
    ChildOfClass, // read a node of the given class and add it to the current container
    AnyChild,     // the same without a class check
    Geometry,     // read a geometry node into the current container
    Skip,         // drop one value word
};

struct NODARA_API Redirect {
    int dialectMask;       // which dialects the word applies to
    const char *word;      // as written in the file
    const char *fieldName; // the field it is read into (null: the word itself)
    const char *className; // the property node or child class (null: none)
    RedirectKind kind;
};

// The entry for a word in a file of the dialect, or null.
NODARA_API const Redirect *FindRedirect(std::string_view word, int dialect);

// --- Persistent ids in DEF names -----------------------------------------------

// "first_second"; empty for the null id.
NODARA_API std::string FormatNodeID(const NodeID &id);
// True when the whole name is two decimal integers joined by "_".
NODARA_API bool ParseNodeID(std::string_view name, NodeID &id);

// --- Quoted text ---------------------------------------------------------------

// Writes the text between double quotes, a quote or a backslash that would
// start an escape written with a backslash before it (a quote doubled
// instead with `doubleQuotes`, as formula texts are written).
NODARA_API void WriteQuoted(std::ostream &out, std::string_view text, bool doubleQuotes = false);
NODARA_API std::string Quoted(std::string_view text);

// Skips blanks and reads a quoted text written by WriteQuoted: a backslash
// before a quote or a backslash gives that character, and so does a doubled
// quote; the next single quote ends it. False (stream state
// unchanged apart from the skipped blanks, failbit set) when the next
// character is no quote or the quote never closes.
NODARA_API bool ReadQuoted(std::istream &in, std::string &text);

// --- Field values --------------------------------------------------------------

// Whether an image value is the standard's inline image: pixels without the
// name of a file they came from.
NODARA_API bool IsInlineImage(const Image2 &image);
// Writes such an image as the standard does: width, height, components, then
// one number per pixel (0xRRGGBB for three components), rows bottom first.
NODARA_API void WriteInlineImage(std::ostream &out, const Image2 &image);

// Whether the field's value is written as quoted text (strings and image
// paths, single or arrays): these go through the quoting rule above rather
// than the field's own text form, so that any text survives a round trip.
NODARA_API bool IsQuotedField(const SgField *field);

// The value part of a field line: quoted text for string fields, the bracketed
// list of quoted texts for string and image arrays, an image path in quotes,
// and the field's own text form for everything else.
NODARA_API void WriteFieldValue(std::ostream &out, SgField *field);

// "[" texts separated by "," "]", or one text alone; each quoted or a bare
// word. False when no text is there.
NODARA_API bool ReadTextList(std::istream &in, std::vector<std::string> &texts);

// Reads what WriteFieldValue wrote (an unquoted string up to the line end is
// taken as well). False when the text is not a value of the field; the field
// then keeps its value.
NODARA_API bool ReadFieldValue(std::istream &in, SgField *field, bool undo);

// What one word given to an integer, 16-bit or float field of one value
// amounts to, by the rule files are read by and a script's text is set
// by: kAsItStands when the field's own reading is to take it; kWhole
// for a whole number the field holds (in `value`); kRefused, with
// `why` ("is no whole number", ...), otherwise.
enum class NumberWord { kAsItStands, kWhole, kRefused };
NODARA_API NumberWord JudgeNumberWord(const SgField *field, const std::string &word, int &value, std::string &why);
// Whether JudgeNumberWord judges the words of `field` at all (every other
// field takes its words as they stand): a reader need not look at the word.
NODARA_API bool JudgesNumberWords(const SgField *field);

// The first number that is not finite (inf, nan) in `text` read as a value
// of a field of `field`'s class; no value when there is none. A file's
// reader and a script's set refuse such a value.
NODARA_API std::optional<double> NonFiniteIn(const SgField *field, const std::string &text);
// Whether `value`, read for `field`, is a size a saved file keeps: a shape's
// size is drawn, boxed and tessellated in float, and the reader refuses a
// size no float holds.
NODARA_API bool SizeAFileKeeps(const SgField *field, const SgField &value);

} // namespace Vrml1Format
