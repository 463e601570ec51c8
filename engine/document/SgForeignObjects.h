#pragma once
// The user-level objects of a scene another program wrote. Such a file holds
// plain separators and shapes and no objects, and a click selects objects
// only; so that its parts can be clicked, moved and deleted, each part is
// put into an object of its own, which draws it as it was drawn before and
// takes the part's name.
//
// The parts are found from the top: a level that holds a single drawing
// group (the one separator most exporters wrap everything in) is looked
// into, and at the first level that holds more than one drawing child, or
// a shape, each drawing child becomes a part. A child whose state would
// reach its later siblings (a plain group holding a material) is never put
// into an object, which would keep that state to itself: it is looked into
// instead. Objects already there, and what lies below them, are left as
// they are, as are inlined files (their content is the other file's).
#include <vector>

#include "engine/core/NodaraExport.h"

class SgGroup;
class SgNode;

class NODARA_API SgForeignObjects {
public:
    // Puts the parts among `children` of `parent` (each a child of it) into
    // objects, in place; the number of objects made.
    static int Make(SgGroup &parent, const std::vector<SgNode *> &children);
};
