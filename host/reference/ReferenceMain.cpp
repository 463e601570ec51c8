// fennix_reference: writes the reference pages that are generated from the
// code, so that they cannot drift from it.
//
//   fennix_reference nodes [OUT.md]   the scene text's node keywords, their fields,
//                            field types and defaults, from the class registry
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
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/actions/SgOpenAction.h"
#include "engine/actions/Vrml1Format.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/engines/lisp/LispBuiltins.h"
#include "engine/engines/lisp/LispReference.h"
#include "engine/engines/lisp/LispValue.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"

namespace {

// Defaults longer than this are cut: a table cell is no place for an image.
constexpr std::size_t kMaxDefaultText = 60;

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
    std::vector<std::string> rows;
};

int WriteNodes()
{
    // The reader's messages about anything odd in a default would only be
    // noise here.
    SgDiagCapture quiet;
    SgNodara::Init();
    solvane::Solvane::Init();

    std::map<std::string, NodePage> pages;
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
        const int fields = instance->GetFieldsCount();
        for (int i = 0; i < fields; ++i) {
            SgField *field = instance->GetFieldAddress(i);
            const char *fieldName = instance->GetFieldName(i);
            if (!field || !fieldName)
                continue;
            std::ostringstream value;
            field->WriteToStream(value);
            page.rows.push_back("| `" + std::string(fieldName) + "` | " + TypeName(field) + " | " +
                                CellText(value.str()) + " |");
        }
        pages[page.keyword + "\n" + page.className] = std::move(page);
    }

    std::printf("# Scene text: node keywords and their fields\n\n");
    std::printf("Generated from the class registry by `fennix_reference nodes`; do not edit.\n");
    std::printf("Each keyword opens a block (`Keyword { field value ... }`); a field left out keeps the\n");
    std::printf("default shown. %zu keywords.\n\n", pages.size());
    std::printf("Angles: an `FRotation` (`rotation`, `orientation`, `scaleOrientation` and the like) is an axis\n");
    std::printf("and an angle in radians, `(0,0,1) 1.5708` a quarter turn about z, and so are `Texture2Transform`'s\n");
    std::printf("`rotation` and `rotationConst`; the camera's `heightAngle`, `creaseAngle`, `cutOffAngle`,\n");
    std::printf("`startAngle`, an arc's `angle` and `twistAngle` are in degrees.\n\n");
    for (const auto &[key, page] : pages) {
        std::printf("## %s\n\n", page.keyword.c_str());
        std::printf("Class `%s`%s%s%s.\n\n", page.className.c_str(), page.parent.empty() ? "" : ", derived from `",
                    page.parent.c_str(), page.parent.empty() ? "" : "`");
        if (page.rows.empty()) {
            std::printf("No fields.\n\n");
            continue;
        }
        std::printf("| field | type | default |\n| --- | --- | --- |\n");
        for (const std::string &row : page.rows)
            std::printf("%s\n", row.c_str());
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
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
                     "`self` a script engine.",
                     scene);
    WriteLispSection("Macros defined at start-up", "Shorthands that formulas are written with.", macros);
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
