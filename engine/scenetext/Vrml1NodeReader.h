#pragma once
// The node builder of the scene reader: the node a keyword stands for, read
// from its block. "DEF" names what it reads and "USE" takes a node named
// before; a keyword of a class a file may create gives a node of that class,
// one of an unknown kind the nodes inside its block, one that is no node an
// unknown field skipped by the shape of its value. Once a node is read, what
// older files and other programs' files need is done to it, and its faces and
// index lists are checked against what is in effect where it stands.
#include <string>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/core/NodaraExport.h"

class SgFieldMngr;
class SgNode;
class SgObject;
class Vrml1InStream;
namespace Vrml1Format {
struct Keyword;
enum class KeywordKind;
}

class NODARA_API Vrml1NodeReader {
public:
    // The nested form: an unknown keyword is reported and its block skipped.
    // `used`, when given, tells whether the text named an existing node (USE)
    // rather than writing a new one.
    static SgFieldMngr *CreateNested(Vrml1InStream &stream, bool *used = nullptr);
    // Reads the node that starts with `word` (already taken from the text).
    // A cone or cylinder of another program's file is stood along y in a
    // separator of its own, unless `standLater` is given: it is then left as
    // read and *standLater set, for a group that may turn it more cheaply.
    static SgFieldMngr *CreateFromWord(Vrml1InStream &stream, std::string word, bool nested,
                                       bool *standLater = nullptr);
    // A node of the class, read from its block under the keyword the file
    // gave it.
    static SgFieldMngr *CreateAndRead(Vrml1InStream &stream, int classId, const std::string &keyword);
    // An "Object" block into `object` (from its "{"); null when the read
    // failed (the object is then discarded).
    static SgObject *ReadObject(Vrml1InStream &stream, SgObject *object);
    // A class that a file may not create (tools, handlers, viewers, the
    // editor's coordinate crosses and gizmos).
    static bool IsRefusedClass(int classId);
    // In another program's file: the block ahead declares its fields or
    // names the nodes it extends, and the keyword is no standard node.
    static bool IsSelfDescribing(Vrml1InStream &stream, const std::string &keyword);

private:
    // The steps of CreateFromWord: a named node, a node named before, the
    // class a keyword stands for (0 when none), a keyword of no class (an
    // unknown field or block), the node of a known kind, and what older files
    // and modifiers need once the node is read.
    static SgFieldMngr *ReadDefinition(Vrml1InStream &stream, bool nested);
    static SgFieldMngr *ReadUse(Vrml1InStream &stream);
    static int ClassIdOfKeyword(const std::string &keyword, const Vrml1Format::Keyword *special);
    static SgFieldMngr *ReadUnknownKeyword(Vrml1InStream &stream, const std::string &keyword, bool nested);
    // The block of an unknown node whose "isA" names a standard node this
    // system reads, read as that node; null (taking nothing) otherwise.
    static SgFieldMngr *ReadExtension(Vrml1InStream &stream, const std::string &keyword, bool nested);
    static SgFieldMngr *CreateOfKind(Vrml1InStream &stream, Vrml1Format::KeywordKind kind, int classId,
                                     const std::string &keyword);
    static void FinishRead(Vrml1InStream &stream, Vrml1Format::KeywordKind kind, SgFieldMngr *result);
    // Says once for the node which entries of its index lists (or which part
    // of its point range) name nothing among the items in effect where it
    // stands. `line` is the node's.
    static void CheckIndexRanges(Vrml1InStream &stream, SgNode *node, const std::string &keyword, long long line);
    // Drops the faces of a face set read from the text that cannot be drawn,
    // with one message for the node.
    static void ValidateFaces(Vrml1InStream &stream, SgNode *node);
    static void ReadScenario(Vrml1InStream &stream);
};
