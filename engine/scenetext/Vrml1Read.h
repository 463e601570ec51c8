#pragma once
// The small steps that the parts of the scene reader share: what a node is
// as a group, the stream's current container for the length of a block, the
// checks that say where a value or a reference is missing or refused, and
// freeing what nothing holds.
#include <string>

#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/NodaraExport.h"

class SgField;
class SgFieldMngr;
class SgGroup;
class SgNode;

namespace Vrml1Read {

// The group a node is, if any. A keyword may name any registered class, also
// one that answers IsGroup() without being an SgGroup (a test's own node):
// only a true SgGroup takes the children of its block.
NODARA_API SgGroup *AsGroup(SgNode *node);

// Restores the stream's current container when a block is done with it.
class NODARA_API CurrentGuard {
public:
    CurrentGuard(Vrml1InStream &stream, SgGroup *current) : m_stream(stream), m_saved(stream.m_pCurrent)
    {
        stream.m_pCurrent = current;
    }
    ~CurrentGuard() { m_stream.m_pCurrent = m_saved; }
    CurrentGuard(const CurrentGuard &) = delete;
    CurrentGuard &operator=(const CurrentGuard &) = delete;

private:
    Vrml1InStream &m_stream;
    SgGroup *m_saved;
};

// True (with a message) when `held` is a container whose block is still
// being read: whatever is read inside that block ends up below it, so taking
// it there would make the node hold itself and never be freed.
NODARA_API bool HoldsOpenBlock(Vrml1InStream &stream, const SgFieldMngr *held, const std::string &where);

// The id of the registered class of that name; 0 for none (or no name).
NODARA_API int ClassIdOf(const char *name);

// The next character closes the enclosing block or list: a value is missing.
NODARA_API bool AtClose(Vrml1InStream &stream);

// True, after failing the read, when the text ends before `what`.
NODARA_API bool IsTruncated(Vrml1InStream &stream, const std::string &what);

// Stores a symbol's value in the integer-like field that takes it.
NODARA_API bool SetNumber(SgField *field, int value);

// Frees a container that nothing holds.
NODARA_API void Discard(SgFieldMngr *container);

} // namespace Vrml1Read
