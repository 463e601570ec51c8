#pragma once
// The results that equal procedural shapes share: thirty thousand spheres of
// one radius hold one mesh between them. A result is found by a key that
// names everything its build read (the shape's class and field values, the
// state it was built in); the table holds no reference, so a result goes
// when its last user lets go of it, and leaves the table as it goes. A
// shared result that is edited leaves the table too: later shapes then build
// their own rather than find an edited mesh under their key.
#include <cstddef>
#include <string>

#include "engine/core/NodaraExport.h"

class SgShape;

class NODARA_API SgSharedShapes {
public:
    // The result shared under `key`; null when there is none.
    static SgShape *Find(const std::string &key);
    // Offers `result` under `key`; a key already taken keeps its result.
    static void Add(const std::string &key, SgShape *result);
    // Takes a result out of the table (its shape is going, or changed).
    static void Forget(const SgShape *result);
    static std::size_t GetCount();
};
