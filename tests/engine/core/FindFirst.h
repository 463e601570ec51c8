#pragma once
// The first node of a class below a node (itself included), in scene order:
// how tests of a read scene reach the node a file made.
#include "engine/core/SgNode.h"

template <class T>
T *FindFirst(SgNode *node)
{
    if (!node)
        return nullptr;
    if (auto *found = dynamic_cast<T *>(node))
        return found;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (T *found = FindFirst<T>(node->GetChild(i)))
            return found;
    return nullptr;
}
