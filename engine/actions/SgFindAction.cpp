/*
 * Searches a node graph for nodes a match object accepts, recording each hit together with the
 * current path. FindNodeByClassID and FindNodeByName supply matches, and each has a one-shot
 * Lookup that returns the first hit or null. Groups and geometric shapes are tested and then
 * descended; shapes also enter their internal group. In first-only mode, the first hit sets the
 * terminate flag, and each group or shape is searched at most once per top-level Apply.
 */
#include "engine/actions/SgFindAction.h"

#include <cstring>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgGeometricShape.h"

SG_ACTION_SOURCE(SgFindAction, "SgFindAction")

bool FindNodeByClassID::Match(SgNode *node)
{
    // Only the exact class id matches; a subclass has an id of its own.
    return node && node->GetClassID() == m_iClassID;
}

SgNode *FindNodeByClassID::Lookup(int classId, SgNode *root)
{
    FindNodeByClassID match(classId);
    SgFindAction find(&match);
    find.Apply(root);
    return find.m_Found.empty() ? nullptr : find.m_Found.front();
}

bool FindNodeByName::Match(SgNode *node)
{
    if (!node)
        return false;
    if (node->GetName() == m_name)
        return true;
    // Class names carry a two-letter prefix that users do not write.
    const char *className = node->GetClassName();
    // For example, a node of class "SgSphere" matches the name "Sphere". The length check keeps
    // className + 2 inside the string.
    return className && std::strlen(className) >= 2 && m_name == className + 2;
}

SgNode *FindNodeByName::Lookup(const char *name, SgNode *root)
{
    FindNodeByName match(name);
    SgFindAction find(&match);
    find.Apply(root);
    return find.m_Found.empty() ? nullptr : find.m_Found.front();
}

void SgFindAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNode);
    tables.Visit(SgGroup::ClassID(), VisitGroup);
    tables.Visit(SgGeometricShape::ClassID(), VisitGeometricShape);
}

bool SgFindAction::Apply(SgNode *node)
{
    m_nTerminate = 0;
    // Only an Apply with an empty current path clears the searched set; a nested Apply keeps it,
    // so nodes searched earlier stay skipped.
    if (GetCurrentPath().IsEmpty())
        m_searched.clear();
    return SgAction::Apply(node);
}

bool SgFindAction::SearchedBefore(SgNode *node)
{
    // Outside first-only mode this is always false, so a node reached along two branches is
    // searched, and can be found, twice.
    return m_bFirstOnly && !m_searched.insert(node).second;
}

void SgFindAction::Test(SgNode *node)
{
    if (!m_pFunc || !m_pFunc->Match(node))
        return;
    m_Found.push_back(node);
    m_FoundPaths.push_back(m_CurrentPath);
    if (m_bFirstOnly)
        m_nTerminate = 1;
}

void SgFindAction::VisitNode(SgAction *action, SgNode *node)
{
    static_cast<SgFindAction *>(action)->Test(node);
}

void SgFindAction::VisitGroup(SgAction *action, SgNode *node)
{
    auto *find = static_cast<SgFindAction *>(action);
    if (find->SearchedBefore(node))
        return;
    find->Test(node);
    if (!action->m_nTerminate)
        node->DoAction(action);
}

void SgFindAction::VisitGeometricShape(SgAction *action, SgNode *node)
{
    auto *find = static_cast<SgFindAction *>(action);
    if (find->SearchedBefore(node))
        return;
    find->Test(node);
    if (action->m_nTerminate)
        return;
    // Paths to operands and profiles run through the internal separator.
    // The nodes a shape makes there only when asked for are made for a
    // search that would find one of them, not for every search.
    auto *shape = static_cast<SgGeometricShape *>(node);
    bool made = !shape->HeldNodesPending();
    // Stops at the first deferred node the match accepts; only then are the pending nodes built by
    // GetSeparator.
    for (int i = 0; !made && shape->DeferredHeldNode(i); ++i)
        made = find->m_pFunc && find->m_pFunc->Match(shape->DeferredHeldNode(i));
    // When nothing was built, PeekHeldGroup is used, which avoids making the group.
    if (SgGroup *inner = made && shape->HeldNodesPending() ? shape->GetSeparator() : shape->PeekHeldGroup()) {
        action->m_CurrentPath.Append(inner);
        inner->DoAction(action);
        action->m_CurrentPath.DeleteLast();
    }
}
