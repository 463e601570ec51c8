#pragma once
// The block of a node, from its "{" to its "}": its name and id, its fields
// (the class's own, the standard's as its table says, and those the block
// declares for itself), the operands of a shape or modifier, the children of
// a group in file order, the words of the second dialect that add to the
// container being read, and the block of a node of an unknown kind, whose
// nodes are kept in a separator.
#include <set>
#include <string>
#include "engine/core/NodaraExport.h"

class SgFieldMngr;
class SgGeometricShape;
class SgGroup;
class SgNode;
class Vrml1InStream;
namespace Vrml1Format {
struct Redirect;
}

class NODARA_API Vrml1BlockReader {
public:
    // False when the text ended inside the block (the read failed).
    static bool ReadBlock(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword);
    // The block of a node of an unknown kind, from its "{": a separator with
    // the nodes inside it, or null when it holds none (once reported per kind).
    // `line` is the keyword's line (0: the current one).
    static SgFieldMngr *ReadUnknownBlock(Vrml1InStream &stream, const std::string &keyword, long long line = 0);

private:
    // Adds a child read inside a group's block where the file put it.
    static bool AddChildInFileOrder(Vrml1InStream &stream, SgGroup *group, SgNode *child);
    // The nodes a procedural shape's block has given it so far.
    struct ShapeContent {
        int nodes = 0;
        // The first was a Separator block, taken as the one round the operands.
        bool firstIsHolder = false;
    };
    // A Separator block inside a shape or modifier: the shape's operands.
    // False when the read failed.
    static bool ReadShapeSeparator(Vrml1InStream &stream, SgNode *node, const std::string &keyword,
                                   ShapeContent &content);
    // A word of a non-group block that is none of the node's fields: an
    // operand of a procedural shape, or passed over with a message (a node's
    // block whole). False when the read failed.
    static bool ReadShapeContentOrPass(Vrml1InStream &stream, SgNode *node, SgFieldMngr *container,
                                       const std::string &keyword, const std::string &word, ShapeContent &content);
    // Whether nodes in the node's block are its operands (or curves): those
    // of a procedural shape that is no primitive.
    static bool TakesContent(const SgNode *node);
    // A node the shape's block holds, `separatorBlock` when it came as a
    // Separator block of its own.
    static void AddShapeContent(SgGeometricShape *shape, SgNode *read, bool separatorBlock, ShapeContent &content);
    // The value of a field a block declares and no class field takes.
    static void SkipDeclaredValue(Vrml1InStream &stream);
    // The list after "fields" in the block of a node that describes itself:
    // the names it declares go into `names`.
    static void ReadFieldDeclarations(Vrml1InStream &stream, std::set<std::string> &names);
    static bool ApplyRedirect(Vrml1InStream &stream, const Vrml1Format::Redirect &redirect, SgNode *nodeView,
                              const std::string &word);
    // Adds a node that dialect-2 words bring to the current container: to an
    // object as a property node when `asProperty`, else as a child.
    static void AddToCurrent(Vrml1InStream &stream, SgFieldMngr *container, const char *word, bool asProperty);
};
