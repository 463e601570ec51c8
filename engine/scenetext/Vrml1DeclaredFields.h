#pragma once
// The fields that a node of an unknown kind declares for itself ("fields [
// SFFloat size, MFNode parts ]") and the values its block gives them: text
// values are kept as their words (quoted texts as written), node values as
// the nodes read, so that the node can be written back as it was read.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/NodaraExport.h"

class SgNode;
class SgUnknownNode;
class Vrml1InStream;

class NODARA_API Vrml1DeclaredFields {
public:
    // The list after "fields", from its "[". A name declared again keeps its
    // place and takes the later type.
    void ReadDeclaration(Vrml1InStream &stream);
    // Reads a list after "fields", from its "[", telling `pair` each type
    // and name in their order.
    static void ReadPairs(Vrml1InStream &stream,
                          const std::function<void(const std::string &type, const std::string &name)> &pair);
    // Declares a field the block gives without declaring it, where its type
    // is known by its name ("isA" lists texts); a declaration read before
    // or after keeps its own type. Counts as no declaration of the node.
    void DeclareImplied(const std::string &type, const std::string &name);
    // Whether a declaration was read (an empty one counts).
    bool Declared() const { return m_declared; }
    // Whether the word names a declared field.
    bool IsDeclared(const std::string &word) const;
    // Reads the value of the declared field `name`, which the stream is
    // after; a value given again replaces the earlier one. `keyword` is the
    // node's kind, for messages.
    void ReadValue(Vrml1InStream &stream, const std::string &name, const std::string &keyword);
    // The kind, the declaration and the values into the node.
    void Store(SgUnknownNode &node, const std::string &kind) const;

    // The value of a field that holds no nodes as the block gives it: its
    // words joined by single blanks (a comma after the word before it),
    // quoted texts as written. False, taking nothing, when no value is there
    // (a node, a close); false too when the text ends inside the value.
    static bool ReadValueText(Vrml1InStream &stream, std::string &text);

private:
    struct Field {
        std::string type;
        std::string name;
        bool given = false;
        std::string text;
        std::vector<SgRef<SgNode>> nodes;
    };
    Field *Find(const std::string &name);
    // One node of a node field ("NULL" gives a null entry); false when none
    // was there.
    bool ReadNode(Vrml1InStream &stream, Field &field, const std::string &keyword);

    std::vector<Field> m_fields;
    bool m_declared = false;
};
