#pragma once
// A node of another program's file whose kind this system does not know, but
// which declares its own fields ("fields [ SFFloat size, MFNode parts ]"):
// its children are drawn as a separator's, and its kind, its declaration and
// the values its block gave are kept as they were, so that a file written
// from it says what the file read said.
//
// Field i of the declaration is "declaredTypes"[i] "declaredNames"[i]; its
// value is "declaredValues"[i]: the value's text (blanks and comments left
// out), empty for a field the block gave no value. A field of nodes (SFNode,
// MFNode) has the count of its nodes there instead, and its nodes are the
// next ones of "declaredNodes" (a null entry stands for NULL): they belong
// to the field, and are no children of the scene.
#include <string>
#include <string_view>

#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgUnknownNode : public SgSeparator {
    SG_CLASS_HEADER(SgUnknownNode, SgFieldMngr)

    SgUnknownNode();

    // Whether a declared type holds nodes rather than a value of text.
    static bool IsNodeType(std::string_view type);
    static bool IsNodeListType(std::string_view type);

    // Appends one declared field (the value as the class comment says).
    void Declare(const std::string &type, const std::string &name, const std::string &value);

    SgFStr m_kind;
    SgVFStr m_declaredTypes;
    SgVFStr m_declaredNames;
    SgVFStr m_declaredValues;
    SgVFNodePtr m_declaredNodes;

protected:
    ~SgUnknownNode() override = default;
};
