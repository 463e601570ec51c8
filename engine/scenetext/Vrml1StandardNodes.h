#pragma once
// The node kinds of VRML 1.0 and the fields of each, with the default the
// standard gives every field, written as a file of the standard would state
// it (angles in radians, sizes in units, enumerations by their words). A
// file of another program means these values for every field it leaves out.
// The reader takes them in through the very path that reads the values a
// file states, so that every renaming and conversion applies to both alike.
#include <string_view>

#include "engine/core/NodaraExport.h"

namespace Vrml1StandardNodes {

struct Field {
    const char *keyword; // the node kind
    const char *field;   // as the standard spells it
    const char *value;   // the standard's default, as a file would state it
};

// The fields of a node kind, in the standard's order; null (count 0) for a
// keyword that is no node kind of the standard.
NODARA_API const Field *FieldsOf(std::string_view keyword, int &count);

// Fields of this system's own node for the kind (not the standard's) with
// the value that makes it draw as the standard has it; null (count 0) where
// the system's defaults already do.
NODARA_API const Field *BehaviourFieldsOf(std::string_view keyword, int &count);

// Whether the keyword is a node kind of the standard (fields or not).
NODARA_API bool IsStandardNode(std::string_view keyword);

// All node kinds of the standard, each once, in the table's order.
NODARA_API int NodeKindCount();
NODARA_API const char *NodeKind(int index);

} // namespace Vrml1StandardNodes
