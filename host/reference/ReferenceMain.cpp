// fennix_reference: writes the reference pages that are generated from the
// code, so that they cannot drift from it.
//
//   fennix_reference nodes [OUT.md]   the scene text's node keywords, their fields,
//                            field types, defaults and meanings, from the class
//                            registry and the table of field meanings
//   fennix_reference lisp [OUT.md]    the LISP dialect's special forms, built-ins and
//                            macros, from the interpreter's symbol table
//
// The page goes to standard output as Markdown. The build writes both into
// its reference/ folder and a test compares them with docs/reference/.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/SgNodara.h"
#include "host/reference/NodeFieldMeanings.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgTField.h"
#include "engine/engines/lisp/LispBuiltins.h"
#include "engine/engines/lisp/LispReference.h"
#include "engine/engines/lisp/LispValue.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"

namespace {

// Defaults longer than this are cut: a table cell is no place for an image.
constexpr std::size_t kMaxDefaultText = 60;

// The cell of a field that the table of meanings lacks; the program then
// fails, naming the field, so that the page never goes out with it.
constexpr const char kNoMeaning[] = "(no meaning)";

std::string CellText(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    std::string cell;
    for (char c : text) {
        if (c == '|')
            cell += "\\|";
        else if (c == '`')
            cell += '\'';
        else
            cell += c;
    }
    while (!cell.empty() && cell.back() == ' ')
        cell.pop_back();
    if (cell.size() > kMaxDefaultText)
        cell = cell.substr(0, kMaxDefaultText) + " ...";
    return cell;
}

// A field's type as the registry names it, without the "Sg" of class names.
std::string TypeName(SgField *field)
{
    std::string name = field->GetClassName();
    if (name.compare(0, 2, "Sg") == 0)
        name.erase(0, 2);
    return name;
}

struct NodePage {
    std::string keyword;
    std::string className;
    std::string parent;
    std::string note;
    std::vector<std::string> rows;
};

// The fields of every class on the page, and those the table of meanings
// has no words for.
struct FieldCensus {
    std::map<int, std::set<std::string>> fieldsOf;  // by class offset
    std::set<std::pair<int, std::string>> unexplained;
};

// The class and its bases, from the root down.
std::vector<int> ClassChain(int offset)
{
    std::vector<int> chain;
    for (int steps = 0; offset >= 0 && steps < SgFieldMngr::kMaxClasses; ++steps) {
        chain.insert(chain.begin(), offset);
        const int parent = SgFieldMngr::GetParent(offset);
        if (parent == offset)
            break;
        offset = parent;
    }
    return chain;
}

// Says which fields have no meaning, each once for the classes that share
// it: the row belongs to the highest base class whose every class on the
// page has the field (the class that declares it, or near it). True when
// there is none.
bool ReportUnexplained(const FieldCensus &census)
{
    std::map<std::pair<int, std::string>, std::vector<int>> rows;
    for (const auto &[offset, field] : census.unexplained) {
        const std::vector<int> chain = ClassChain(offset);
        int home = offset;
        for (int base : chain) {
            bool shared = true;
            for (const auto &[other, fields] : census.fieldsOf) {
                const std::vector<int> up = ClassChain(other);
                if (std::find(up.begin(), up.end(), base) != up.end() && !fields.count(field))
                    shared = false;
            }
            if (shared) {
                home = base;
                break;
            }
        }
        rows[{home, field}].push_back(offset);
    }
    for (const auto &[row, classes] : rows) {
        std::string names;
        for (int offset : classes)
            names += std::string(names.empty() ? "" : ", ") + SgFieldMngr::ClassName(offset);
        const char *home = SgFieldMngr::ClassName(row.first);
        std::fprintf(stderr,
                     "fennix_reference: the field \"%s\" of %s has no meaning: add the row "
                     "{\"%s\", \"%s\", \"...\"} to %s\n",
                     row.second.c_str(), names.c_str(), home, row.second.c_str(), kNodeFieldMeaningsSource);
    }
    return rows.empty();
}

// The rows of the instance's fields. A field the node computes itself is never
// written and takes no value from a file: its value now is no default.
std::vector<std::string> FieldRows(SgFieldMngr *instance, int classOffset, FieldCensus &census)
{
    std::vector<std::string> rows;
    const int fields = instance->GetFieldsCount();
    for (int i = 0; i < fields; ++i) {
        SgField *field = instance->GetFieldAddress(i);
        const char *fieldName = instance->GetFieldName(i);
        if (!field || !fieldName)
            continue;
        std::string shown;
        if (field->IsOutputOnly()) {
            shown = "(computed by the node; not written)";
        } else {
            std::ostringstream value;
            field->WriteToStream(value);
            shown = CellText(value.str());
        }
        census.fieldsOf[classOffset].insert(fieldName);
        const char *meaning = FindNodeFieldMeaning(NodeFieldMeanings(), classOffset, fieldName);
        if (!meaning || !*meaning) {
            census.unexplained.insert({classOffset, fieldName});
            meaning = kNoMeaning;
        }
        rows.push_back("| `" + std::string(fieldName) + "` | " + TypeName(field) + " | " + shown + " | " + meaning +
                       " |");
    }
    return rows;
}

int WriteNodes()
{
    // The reader's messages about anything odd in a default would only be
    // noise here.
    SgDiagCapture quiet;
    SgNodara::Init();
    solvane::Solvane::Init();

    std::map<std::string, NodePage> pages;
    FieldCensus census;
    const int count = SgFieldMngr::GetClassCount();
    for (int offset = 0; offset < count; ++offset) {
        const int classId = SgFieldMngr::GetBase() + offset;
        if (!SgOpenAction::IsReadableClass(classId))
            continue;
        const char *className = SgFieldMngr::ClassName(offset);
        if (!className)
            continue;
        SgFieldMngr *instance = SgFieldMngr::Create(classId);
        if (!instance)
            continue;  // an abstract class: no file names it
        SgAdopt<SgFieldMngr> owned(instance);
        NodePage page;
        page.className = className;
        page.keyword = Vrml1Format::KeywordForContainer(instance);
        const int parentOffset = SgFieldMngr::GetParent(offset);
        if (parentOffset >= 0 && parentOffset != offset && SgFieldMngr::ClassName(parentOffset))
            page.parent = SgFieldMngr::ClassName(parentOffset);
        page.rows = FieldRows(instance, offset, census);
        // The writer names some classes by what an instance holds: a camera
        // of perspective 0, and a transform of a general matrix.
        if (auto *perspective = dynamic_cast<SgFUShort *>(instance->GetFieldAddressByName("perspective"));
            perspective && page.keyword == "PerspectiveCamera") {
            NodePage orthographic = page;
            perspective->Set(0);
            orthographic.keyword = Vrml1Format::KeywordForContainer(instance);
            orthographic.rows = FieldRows(instance, offset, census);
            orthographic.note = "A camera whose `perspective` is 0; `height` is the height of the view it shows.";
            pages[orthographic.keyword + "\n" + orthographic.className] = std::move(orthographic);
        }
        if (page.keyword == "Transform") {
            NodePage matrix;
            matrix.keyword = "MatrixTransform";
            matrix.className = page.className;
            matrix.parent = page.parent;
            matrix.note = "A transform whose matrix is no product of a translation, rotation and scale is written "
                          "as `MatrixTransform { matrix a11 a12 a13 a14 ... a44 }` (16 numbers).";
            matrix.rows.push_back("| `matrix` | 16 numbers | 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 | the matrix row after row, "
                                  "for a point as a row vector on its left: the translation is the last row |");
            pages[matrix.keyword + "\n" + matrix.className] = std::move(matrix);
        }
        pages[page.keyword + "\n" + page.className] = std::move(page);
    }

    std::printf("# Scene text: node keywords and their fields\n\n");
    std::printf("Generated from the class registry by `fennix_reference nodes`; do not edit.\n");
    std::printf("Each keyword opens a block (`Keyword { field value ... }`); a field left out keeps the\n");
    std::printf("default shown; the last column says what the field does for the node. %zu keywords.\n\n",
                pages.size());
    std::printf("Angles: an `FRotation` (`rotation`, `orientation`, `scaleOrientation` and the like) is an axis\n");
    std::printf("and an angle in radians, `(0,0,1) 1.5708` a quarter turn about z, and so are `Texture2Transform`'s\n");
    std::printf("`rotation` and `rotationConst`; the camera's `heightAngle`, `creaseAngle`, `cutOffAngle`,\n");
    std::printf("`startAngle`, an arc's `angle` and `twistAngle` are in degrees.\n\n");
    for (const auto &[key, page] : pages) {
        std::printf("## %s\n\n", page.keyword.c_str());
        std::printf("Class `%s`%s%s%s.\n\n", page.className.c_str(), page.parent.empty() ? "" : ", derived from `",
                    page.parent.c_str(), page.parent.empty() ? "" : "`");
        if (!page.note.empty())
            std::printf("%s\n\n", page.note.c_str());
        if (page.rows.empty()) {
            std::printf("No fields.\n\n");
            continue;
        }
        std::printf("| field | type | default | meaning |\n| --- | --- | --- | --- |\n");
        for (const std::string &row : page.rows)
            std::printf("%s\n", row.c_str());
        std::printf("\n");
    }
    // What the writer puts inside and after the blocks besides fields.
    std::printf("## Other words of the scene text\n\n");
    std::printf("| word | where | meaning |\n| --- | --- | --- |\n");
    const char *const words[][3] = {
        {"DEF NAME", "before a keyword", "names the block's node; `USE NAME` later stands for the same node"},
        {"USE NAME", "in place of a block", "the node a DEF named before"},
        {"NodeName", "first in a block", "the node's name, quoted: `NodeName \"box\"`"},
        {"NodeID", "in a block", "the node's persistent id, two numbers"},
        {"fields", "first in the block of a kind no class reads",
         "the node's own declaration of its fields, `fields [ SFFloat size, MFNode parts ]`: the node keeps its "
         "kind, the declaration and the values given, and is written back so; its children are drawn as a "
         "`Separator`'s, the nodes of its fields are not"},
        {"isA", "in the block of a kind no class reads",
         "the standard nodes the kind extends, `isA \"Cube\"` or `isA [ \"Cube\", \"Group\" ]`: the block is read "
         "as the first of them that a class reads (a declared field that class lacks is passed over, named in a "
         "warning); an extension of `Separator` that declares its fields is kept as `fields` says, `isA` with it"},
        {"Object", "in ParametricModel and ParametricObject", "the object part: its name, fields and children"},
        {"PMParamList", "in ParametricModel", "`{ TYPE NAME VALUE [ INDEX ID FIELD , ... ] ... }`: each parameter, "
                                              "its field type, value and the fields it drives"},
        {"PMFormulaList", "in ParametricModel", "`{ [ 0 ID FIELD \"FORMULA\" , ... ] }`: the field of node ID "
                                                "that a LISP formula computes (see the LISP reference)"},
        {"ControlPoints", "in ParametricModel", "`{ COUNT \"HANDLE\" \"BASE\" \"DRAG\" }`: the control points' "
                                                "three LISP formulas"},
        {"POParamList", "in ParametricObject", "`{ NAME VALUE ... }`: the instance's value of each parameter"},
        {"View", "after the scene", "the camera and view of the document"},
        {"Layout", "after the scene", "the window's layout"},
        {"Scenario", "after the scene", "the animation scenario"},
    };
    for (const auto &word : words)
        std::printf("| `%s` | %s | %s |\n", word[0], word[1], word[2]);
    const bool written = std::fflush(stdout) == 0;
    const bool explained = ReportUnexplained(census);
    return written && explained ? 0 : 1;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A table cell of code: kept whole (unlike a default), only its bars escaped.
std::string CodeCell(const char *text)
{
    std::string cell;
    for (const char *c = text; *c; ++c)
        cell += *c == '|' ? std::string("\\|") : std::string(1, *c);
    return "`" + cell + "`";
}

// The dialect's rules and limits, and the formulas of a scene. The code
// blocks run in docs.ReferenceExamplesRunAsShown: a `lisp` block through
// `fennix --lisp`, giving the `text` block after it; a `kvrx` block read
// and written by `fennix --convert` without a message.
constexpr const char kLispDialectText[] = R"PAGE(## The dialect

- Integers are 32-bit and wrap around; a real number anywhere in a computation makes the
  rest of it real (printed with six decimals).
- A name that was never given a value reads as NIL, without an error.
- A call takes the arguments its form shows: too few or too many is an error, as is a
  value the call cannot mean (a negative `nth`, `symbol-name` of a number, `mapcar`
  over a number, `apply` of a number).
- Strings are written between double quotes; a backslash takes the character after it
  as it stands (`\"`, `\\`), so that every printed string reads back as itself.
- `'X` is read as `(quot X)`.
- The interpreter of a scene's formulas holds 40,000 cons cells and 4,000 symbols;
  `fennix --lisp` has a heap of 1 GiB unless `--heap BYTES` gives another, and a cons
  cell for each 32 bytes of it (33,554,432 cells by default, never fewer than 40,000);
  a list of a million elements fits. The area is taken as it is used, and is full
  once nearly all of it holds live cells ("Cons array is full."). A `while`
  runs at most 30 body forms (a longer one is refused before it runs), and the
  formulas of a scene have a heap of 64 MB and a budget of steps per drawing.

```lisp
(* 65536 65536)
(+ 2147483647 1)
(div -2147483648 -1)
(+ 1 2.5)
never-set
(quot (a b))
"say \"hi\" \\ bye"
(nth 2 '(a b c))
```

```text
0
-2147483648
-2147483648
3.500000
NIL
(A B)
"say \"hi\" \\ bye"
C
```

## Formulas in a scene

A `ParametricModel` block's `PMFormulaList` computes fields of the model's own nodes:
each line names a node (by its DEF id), one of its fields and a formula, one LISP
expression (wrap several in `progn`). Whenever the model is drawn, the formula's value
becomes the field's value: a number for a number field, `(vec3 X Y Z)` for a vector
field, an array of such arrays for a vector array field. NIL or an error leaves the field
as it was, and is reported. A formula runs as a function of

- `node`: the node whose field it computes, which `getfield`, `setfield`, `param`,
  `par` and `setp` read and write;
- `self`: the formula itself: `(setout self 'outv0 (vec3 X Y Z))` makes that vector its
  value, whatever its last form gives;
- each parameter of the model, by its name: the value of the instance being drawn
  (a `ParametricObject`), or the model's own value.

A model of a cube whose width is twice its height and whose height is the parameter `h`
(here 1.5), and one instance of it (h 2):

```kvrx
#VRML V1.0 ascii 102
Separator {
ParametricObject {
Object {
NodeName "PO"
Separator {
DEF 1_1 ParametricModel {
Object {
Separator {
DEF 1_2 Cube {
}
}
}
PMParamList {
20005 h 1.5 [ 0 1_2 height , ]
}
PMFormulaList {
[
0 1_2 width "(* 2 (par height))" ,
0 1_2 depth "(progn (setfield node ""height"" h) (+ h 1))" ,
] }
}
}
}
POParamList {
h 2
}
}
}
```

Formulas read from a scene file run sandboxed: no file access, `load` or `quit`, no
new definition of a built-in or of what the host defined, and the heap and step
limits above. `ControlPoints` holds three more formulas, of `(node i p1 ... pn)`
(the handle's and the base's positions of control point i) and `(node i val)` (a
drag by val), where `node` is the instance.
)PAGE";

void WriteLispSection(const char *title, const char *intro, const std::vector<LispKnownName> &names)
{
    std::printf("## %s (%zu)\n\n%s\n\n", title, names.size(), intro);
    std::printf("| name | form | meaning | example | gives |\n| --- | --- | --- | --- | --- |\n");
    for (const LispKnownName &known : names) {
        const std::string name = Lower(known.name);
        const LispReferenceEntry *entry = FindLispReference(name.c_str());
        if (!entry) {
            // The test of the reference table names what is missing; the
            // page still lists the name, so that nothing the interpreter
            // knows is hidden.
            std::printf("| `%s` | | (no description) | | |\n", CellText(name).c_str());
            continue;
        }
        const std::string gives = entry->result ? CodeCell(entry->result)
                                  : "(" + std::string(entry->where ? entry->where : "depends on where it runs") + ")";
        std::printf("| `%s` | %s | %s | %s | %s |\n", CellText(name).c_str(), CodeCell(entry->usage).c_str(),
                    entry->meaning, CodeCell(entry->example).c_str(), gives.c_str());
    }
    std::printf("\n");
}

int WriteLisp()
{
    // The interpreter as the library starts it: its own special forms and
    // built-ins, then the scene's functions and the start-up macros.
    SgNodara::Init();
    std::vector<std::string> ownBuiltins;
#define FENNIX_REFERENCE_NAME(name, handler, arity) ownBuiltins.push_back(name);
    LISP_BUILTIN_TABLE(FENNIX_REFERENCE_NAME)
#undef FENNIX_REFERENCE_NAME
    const auto isOwn = [&](const std::string &name) {
        return std::find(ownBuiltins.begin(), ownBuiltins.end(), name) != ownBuiltins.end();
    };
    // In the order of the reference's words, which group the names by what
    // they work on; a name without words comes last, so that it shows.
    std::vector<LispKnownName> names = LispKnownNames();
    const auto place = [](const LispKnownName &name) {
        const LispReferenceEntry *entry = FindLispReference(name.name.c_str());
        return entry ? entry - LispReferenceEntries().data() : std::ptrdiff_t(LispReferenceEntries().size());
    };
    std::sort(names.begin(), names.end(), [&](const LispKnownName &a, const LispKnownName &b) {
        return std::make_pair(place(a), a.name) < std::make_pair(place(b), b.name);
    });
    std::vector<LispKnownName> forms, builtins, scene, macros;
    for (const LispKnownName &known : names) {
        if (known.kind == LispSpecialForm)
            forms.push_back(known);
        else if (known.kind == LispMacro)
            macros.push_back(known);
        else if (isOwn(Lower(known.name)))
            builtins.push_back(known);
        else
            scene.push_back(known);
    }
    std::printf("# LISP: special forms, built-ins and the scene's functions\n\n");
    std::printf("Generated from the interpreter's tables by `fennix_reference lisp`; do not edit.\n");
    std::printf("Every name the interpreter knows, grouped by what it works on; names are read in any case.\n");
    std::printf("Every example can be typed into `fennix --lisp`, which knows every name below, and\n");
    std::printf("gives what the last column shows as the interpreter prints it; those marked \"(%s)\"\n", kLispInFormula);
    std::printf("need the `node` or `self` that only a formula of a scene has.\n");
    std::printf("Formulas read from a scene file run without file access, `load` or `quit`.\n");
    std::printf("An error in any part of a form or call that is evaluated (`(car 1)`) ends the form there: its\n");
    std::printf("value is ERROR, and nothing after the part runs.\n\n");
    WriteLispSection("Special forms", "Their arguments are not evaluated before the form sees them.", forms);
    WriteLispSection("Built-in functions", "Their arguments are evaluated first, left to right.", builtins);
    WriteLispSection("The scene's functions",
                     "What formulas use to read and write the scene: `node` is the node a formula belongs to, "
                     "`self` the formula or script engine that runs (see Formulas in a scene below).",
                     scene);
    WriteLispSection("Macros defined at start-up", "Shorthands that formulas are written with.", macros);
    std::fputs(kLispDialectText, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const bool nodes = argc >= 2 && std::strcmp(argv[1], "nodes") == 0;
    const bool lisp = argc >= 2 && std::strcmp(argv[1], "lisp") == 0;
    if ((!nodes && !lisp) || argc > 3) {
        std::fprintf(stderr, "usage: fennix_reference nodes|lisp [OUT.md]\n");
        return 2;
    }
    // With a file named, the page goes there instead of standard output.
    if (argc == 3 && !std::freopen(argv[2], "w", stdout)) {
        std::fprintf(stderr, "fennix_reference: %s could not be written\n", argv[2]);
        return 1;
    }
    return nodes ? WriteNodes() : WriteLisp();
}
