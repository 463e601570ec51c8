// The first boolean node under a scene read from text, searched depth
// first: what the solids tests and the refusal bench evaluate.
#pragma once

#include <vector>

#include "engine/nodes/geometry/SgBoolean.h"

inline SgBoolean *FindBoolean(SgNode *root)
{
    std::vector<SgNode *> todo{root};
    while (!todo.empty()) {
        SgNode *n = todo.back();
        todo.pop_back();
        if (n->GetClassID() == SgBoolean::ClassID())
            return static_cast<SgBoolean *>(n);
        for (int i = 0; i < n->GetNumChildren(); ++i)
            todo.push_back(n->GetChild(i));
    }
    return nullptr;
}
