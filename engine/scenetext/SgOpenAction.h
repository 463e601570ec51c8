#pragma once
// Reads scene text into nodes. The reading functions are static and work on
// a Vrml1InStream: the caller checks the header with IsValidFile, then calls
// CreateObject again and again at the top level; each call returns one
// container with everything below it, or null with the word that stopped it
// in the stream's m_szWord (the document's trailing sections start there).
//
// Bad text costs only the part that is bad: an unknown keyword, field, symbol
// or "USE" name, or a connection that cannot be made gives one message naming
// the line, its block or value is skipped whole and the field keeps its
// value. A block of an unknown kind of node keeps the nodes inside it, as a
// separator; unknown kinds are reported once each. A comment is a blank
// between any two words. Text that ends inside a block, binary data and nesting past the
// limit fail the read: CreateObject then returns null and discards what it
// built, and HasFailed() on the stream tells.
//
// Despite its name this is no action: nothing is traversed. It is the entry
// point of the reader, whose parts read on from here: the node a keyword
// stands for (Vrml1NodeReader), the block of a node (Vrml1BlockReader), the
// value of a field (Vrml1FieldReader) and the standard nodes of other
// programs' files (Vrml1StandardReader).
#include <string>
#include "engine/core/NodaraExport.h"

class SgFieldMngr;
class SgField;
class SgGroup;
class SgNode;
class SgObject;
class Vrml1InStream;
namespace Vrml1Format {
struct SymbolTable;
}

class NODARA_API SgOpenAction {
public:
    SgOpenAction() = default;
    virtual ~SgOpenAction() = default;

    // Binds the reader to a stream and clears the stream's current container.
    void SetTarget(Vrml1InStream *stream);
    Vrml1InStream *GetTarget() const { return m_pStream; }

    // Reads and checks the header line; -1 (all bits set) when it is
    // accepted, with the stream's dialect and version set, else 0 after the
    // message "File: %s Not a valid KVRX file!".
    static int IsValidFile(Vrml1InStream &stream);
    // The longest first line taken for a header; a longer one is no header.
    static constexpr size_t kMaxHeaderLine = 64 * 1024;

    // Whether a file may create the class: a scene node, no tool, handler,
    // viewer or piece of the editor's machinery (coordinate cross, gizmo).
    static bool IsReadableClass(int classId);

    // One container with everything below it, or null. The container comes
    // without a reference of the caller's (the stream holds one when it was
    // named by "DEF").
    static SgFieldMngr *CreateObject(Vrml1InStream &stream);

    // A whole scene without a document: checks the header and adds every
    // top-level node to `root` (the children of the written scene root
    // instead of the group, IsWrittenSceneRoot). Stops at the end of the text or at a section that
    // belongs to the document ("View", "Layers", "Layout"), whose word is
    // then in the stream's m_szWord; other unknown top-level blocks are
    // reported and skipped. False when the header is refused or the read
    // failed; `root` then holds nothing new.
    static bool ReadScene(Vrml1InStream &stream, SgGroup &root);

    // Whether a top-level node read from `stream` is the scene root the
    // system writes (a plain group named "ROOT" by its NodeName line), whose
    // children stand for the file's top level. A group another program's
    // file names "ROOT" by DEF is one of the file's own, whose state must
    // not reach its siblings.
    static bool IsWrittenSceneRoot(const Vrml1InStream &stream, const SgNode &node);

    // Symbol lookup with its message: the value, or false after "Illegal
    // Symbol: %s" (the caller keeps the field as it was).
    static bool ReadSymbolValue(Vrml1InStream &stream, const std::string &word,
                                const Vrml1Format::SymbolTable &table, int &value);

    // A quoted text (the grammar of Vrml1Format::ReadQuoted); false (after
    // a message) when none is there.
    static bool ReadQuotedString(Vrml1InStream &stream, std::string &text);

    // Fails the read when its text held nothing but words and blocks that
    // were passed over: such a text is no scene, whatever its header said.
    // Called at the end of a read that took no node.
    static void FailWhenNothingRead(Vrml1InStream &stream);

    // The words that end the scene part of a file and belong to the document:
    // the keywords of the sections its owners added (SgSceneSections).
    static bool IsDocumentSection(const std::string &word);

    // An "Object" block into `object` (from its "{"); null when the read
    // failed (the object is then discarded).
    static SgObject *ReadObjectBlock(Vrml1InStream &stream, SgObject *object);

private:
    Vrml1InStream *m_pStream = nullptr;
};
