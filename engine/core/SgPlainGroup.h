#pragma once
// Whether a node is exactly a group or a separator. A class derived further
// may act on each notice it is given, whatever class id it answers with, so
// the shortcuts the notices take for plain groups are not for it.
#include <typeinfo>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"

inline bool SgIsPlainGroup(const SgNode &node)
{
    const std::type_info &type = typeid(node);
    return type == typeid(SgGroup) || type == typeid(SgSeparator);
}
