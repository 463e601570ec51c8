// Scene booleans as the solids tests and the refusal bench make and find
// them: a node of operands built in code, and the first boolean node under
// a scene read from text, searched depth first.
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

// A boolean node of `operation` over `operands`, in their order.
inline SgBoolean *BooleanOf(int operation, const std::vector<SgNode *> &operands)
{
    auto *b = new SgBoolean(operation);
    for (SgNode *n : operands)
        b->GetSeparator()->AddChild(n);
    return b;
}
