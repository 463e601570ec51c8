/*
 * Small helpers shared by the scene reader: checks on what the stream holds next, a refusal of
 * references to blocks still open, a class lookup by name, and storing an integer in whichever
 * numeric field type a field has. Each helper returns a flag, and the caller decides whether to
 * skip the value.
 */
#include "engine/scenetext/Vrml1Read.h"

#include <string>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgTField.h"

namespace Vrml1Read {

SgGroup *AsGroup(SgNode *node)
{
    // A null node gives null without calling IsGroup; the cast then checks the real type.
    return node && node->IsGroup() ? dynamic_cast<SgGroup *>(node) : nullptr;
}

bool HoldsOpenBlock(Vrml1InStream &stream, const SgFieldMngr *held, const std::string &where)
{
    if (!held || !stream.IsOpenBlock(held))
        return false;
    stream.Report(std::string("A ") + held->GetClassName() + " cannot be used inside its own block (" + where +
                      "); the reference is left out",
                  "Warning");
    return true;
}

int ClassIdOf(const char *name)
{
    return name ? SgFieldMngr::GetClassIDFromName(name) : 0;
}

bool AtClose(Vrml1InStream &stream)
{
    const int c = stream.PeekNonBlank();
    return c == '}' || c == ']';
}

bool IsTruncated(Vrml1InStream &stream, const std::string &what)
{
    // Only the end of the text counts: any other character, a closing brace included, returns
    // false without failing the read.
    if (stream.PeekNonBlank() != EOF)
        return false;
    stream.Fail("The file ends inside " + what);
    return true;
}

bool SetNumber(SgField *field, int value)
{
    if (auto *f = dynamic_cast<SgFInt *>(field)) {
        f->SetValuePtr(&value, -1, true, false);
    } else if (auto *f = dynamic_cast<SgFUShort *>(field)) {
        // A value outside the unsigned short range, such as 70000 or -1, returns false and leaves
        // the field as it was.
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
        // A field of any other type, such as a text field, refuses the number.
        return false;
    }
    return true;
}

void Discard(SgFieldMngr *container)
{
    // Freed unless something adopted it while it was read.
    SgAdopt<SgFieldMngr> unowned(container);
}

} // namespace Vrml1Read
