#include "engine/core/SgGroup.h"
#include "engine/core/SgState.h"
#include "engine/core/SgThreadKept.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/SgAction.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgPlainGroup.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "utilities/StringUtil.h"

SG_CLASS_SOURCE(SgGroup, SgNode, SgFieldMngr, "SgGroup")

namespace {
std::atomic<uint64_t> g_listChanges{0};
} // namespace

uint64_t SgGroup::GetListChanges()
{
    return g_listChanges.load(std::memory_order_relaxed);
}

SgGroup::~SgGroup()
{
    // A record made now would name a group that is about to vanish, and its
    // undo would reach freed memory: a dying group deletes its children quietly.
    // Nothing holds it any more, so there are no fathers to tell, and the
    // children go from the back, so none has later siblings to tell either:
    // a group of many children goes in time in proportion to their number.
    DisableUndo();
    while (!m_children.empty()) {
        SgNode *child = m_children.back();
        SgDocumentLink::UpdateSceneManager(GetDocument(), child);
        child->DeleteFather(this);
        m_children.pop_back();
        g_listChanges.fetch_add(1, std::memory_order_relaxed);
        child->LeaveDocumentIfDetached();
        SgFieldMngr::Release(child);
    }
}

SgNode *SgGroup::GetChild(int index) const
{
    if (index < 0 || index >= GetOwnChildCount())
        return nullptr;
    return m_children[index];
}

namespace {
thread_local uint64_t t_listSteps = 0;

// Three pointers: the allocator's smallest block on a 64-bit system.
constexpr size_t kFirstChildRoom = 3;
} // namespace

uint64_t SgGroup::ListStepsOnThisThread()
{
    return t_listSteps;
}

int SgGroup::IndexOf(const SgNode *child) const
{
    if (!child)
        return -1;
    for (int i = 0; i < GetOwnChildCount(); ++i) {
        if (m_children[i] == child) {
            t_listSteps += static_cast<uint64_t>(i) + 1;
            return i;
        }
    }
    t_listSteps += m_children.size();
    return -1;
}

bool SgGroup::Holds(const SgNode *child) const
{
    if (!child)
        return false;
    const SgFatherList &fathers = child->GetFatherList();
    if (std::find(fathers.begin(), fathers.end(), this) == fathers.end())
        return false;
    return IndexOf(child) >= 0;
}

int SgGroup::IndexAt(const Position &position) const
{
    if (position.m_group != this)
        return -1;
    // No position was ever given out here while there are no entries.
    if (!m_pEntries)
        return -1;
    const std::vector<uint64_t> &ids = m_pEntries->ids;
    const int count = GetOwnChildCount();
    if (position.m_index >= 0 && position.m_index < count && ids[static_cast<size_t>(position.m_index)] == position.m_entry)
        return position.m_index;
    const auto found = std::find(ids.begin(), ids.end(), position.m_entry);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

SgGroup::Entries &SgGroup::TakeEntries() const
{
    if (!m_pEntries) {
        m_pEntries = std::make_unique<Entries>();
        m_pEntries->ids.reserve(m_children.size());
        for (size_t i = 0; i < m_children.size(); ++i)
            m_pEntries->ids.push_back(m_pEntries->next++);
    }
    return *m_pEntries;
}

void SgGroup::InsertEntry(size_t at, SgNode *child)
{
    t_listSteps += m_children.size() - at;
    // The list's first block takes the room of the allocator's smallest
    // one, which a single pointer gets anyway: an object's group (its
    // transform and its shape) then never moves its list while it is read.
    if (m_children.capacity() == 0)
        m_children.reserve(kFirstChildRoom);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), child);
    if (m_pEntries)
        m_pEntries->ids.insert(m_pEntries->ids.begin() + static_cast<std::ptrdiff_t>(at), m_pEntries->next++);
    g_listChanges.fetch_add(1, std::memory_order_relaxed);
    NamesChanged();
}

void SgGroup::EraseEntry(size_t at)
{
    t_listSteps += m_children.size() - at;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at));
    if (m_pEntries)
        m_pEntries->ids.erase(m_pEntries->ids.begin() + static_cast<std::ptrdiff_t>(at));
    g_listChanges.fetch_add(1, std::memory_order_relaxed);
    NamesChanged();
}

SgGroup::Position SgGroup::GetPosition(const SgNode *child) const
{
    const int at = IndexOf(child);
    return at < 0 ? Position() : PositionOf(at);
}

SgGroup::Position SgGroup::GetFirst() const
{
    return m_children.empty() ? Position() : PositionOf(0);
}

SgGroup::Position SgGroup::GetLast() const
{
    return m_children.empty() ? Position() : PositionOf(GetOwnChildCount() - 1);
}

SgNode *SgGroup::GetNext(Position &position) const
{
    const int at = IndexAt(position);
    if (at < 0) {
        position = Position();
        return nullptr;
    }
    position = at + 1 < GetOwnChildCount() ? PositionOf(at + 1) : Position();
    return m_children[at];
}

SgNode *SgGroup::GetPrev(Position &position) const
{
    const int at = IndexAt(position);
    if (at < 0) {
        position = Position();
        return nullptr;
    }
    position = at > 0 ? PositionOf(at - 1) : Position();
    return m_children[at];
}

SgNode *SgGroup::GetAt(Position position) const
{
    const int at = IndexAt(position);
    return at < 0 ? nullptr : m_children[at];
}

namespace {

// One of the two walks of the cycle check, taken a node at a step: up through
// the nodes that hold a node below them (groups, and shapes through the group
// of operands they keep), or down through what they hold. Both follow one
// relation (a group is the father only of the children it lists, as no group
// has node-pointer fields, and a shape the father of its operands' group), so
// whichever walk ends first settles the answer.
class HoldingWalk {
public:
    enum class Step { Met, Ended, Going };

    HoldingWalk(const SgNode *start, bool upward) : m_next(start), m_upward(upward) {}

    Step Next(const SgNode *goal)
    {
        const SgNode *node = m_next;
        if (node) {
            m_next = nullptr;
        } else if (m_pending.empty()) {
            return Step::Ended;
        } else {
            node = m_pending.back();
            m_pending.pop_back();
        }
        if (node == goal)
            return Step::Met;
        // Most walks end within a few nodes (a group still being read has no
        // fathers, a fresh shape few operands): only a longer one keeps the
        // nodes it has seen, so that a shared node is not walked again.
        if (++m_steps > kStepsUnseen && !m_seen.insert(node).second)
            return Step::Going;
        if (m_upward) {
            for (const SgNode *father : node->GetFatherList())
                if (father->IsGroup() || father->PeekHeldGroup() == node)
                    m_pending.push_back(father);
            return Step::Going;
        }
        for (int i = 0, count = node->GetNumChildren(); i < count; ++i)
            m_pending.push_back(node->GetChild(i));
        if (const SgGroup *held = node->PeekHeldGroup())
            m_pending.push_back(held);
        return Step::Going;
    }

private:
    static constexpr int kStepsUnseen = 32;
    const SgNode *m_next;
    bool m_upward;
    int m_steps = 0;
    std::vector<const SgNode *> m_pending;
    std::unordered_set<const SgNode *> m_seen;
};

} // namespace

bool SgGroup::WouldMakeCycle(const SgNode *child) const
{
    // The child would hold this group below itself when it is this group or
    // holds it, through groups or the operands a shape keeps. A node that holds
    // nothing cannot be above anything, which spares the walk for the common
    // case of adding a fresh leaf below a deep chain.
    if (child == this)
        return true;
    if (!child || (child->GetNumChildren() == 0 && !child->PeekHeldGroup()))
        return false;
    // Nothing holds this group (one being read, built bottom up): nothing
    // is above it for the child to be, and the walk down is spared.
    if (GetFatherList().empty())
        return false;
    // Up from here and down from the child in step, so that the check costs
    // the shorter of the two: a fresh shape's few operands below a deep chain,
    // or a short chain above a big subtree being moved.
    HoldingWalk up(this, true), down(child, false);
    for (;;) {
        const HoldingWalk::Step upStep = up.Next(child);
        if (upStep != HoldingWalk::Step::Going)
            return upStep == HoldingWalk::Step::Met;
        const HoldingWalk::Step downStep = down.Next(this);
        if (downStep != HoldingWalk::Step::Going)
            return downStep == HoldingWalk::Step::Met;
    }
}

bool SgGroup::CanAdopt(SgNode *child, const char *operation) const
{
    if (!child) {
        SgDiagError("SceneGraph", "%s: no child node given", operation);
        return false;
    }
    if (WouldMakeCycle(child)) {
        SgDiagError("SceneGraph", "%s: a group cannot be placed below itself", operation);
        return false;
    }
    return true;
}

void SgGroup::Adopt(SgNode *child, size_t at, bool recordForGroup)
{
    SgNode *sibling = at > 0 ? m_children[at - 1] : nullptr;
    child->AddRef();
    child->AddFather(this);
    if (at + 1 == m_children.size() && GetFatherList().empty() && !GetDocument() && SgIsPlainGroup(*this)) {
        // A group nothing holds, outside any document (as the reader builds
        // every group, bottom up), taking a last child: the notice would
        // reach no father and no later sibling. What it drops here, the
        // group's own caches, goes all the same.
        ClearAllCaches();
        Invalidate();
    } else {
        NotifyFathers(child);
    }
    child->Invalidate();
    child->SetDocument(GetDocument());

    SgDocument *document = GetDocument();
    if (!document)
        return;
    if (recordForGroup && child->IsUndoEnabled())
        SgDocumentLink::RecordChild(document, true, this, child, sibling, static_cast<int>(at));
    SgDocumentLink::UpdateSceneManager(document, child);
}

bool SgGroup::AddChild(SgNode *child)
{
    if (!CanAdopt(child, "AddChild"))
        return false;
    const size_t at = m_children.size();
    InsertEntry(at, child);
    Adopt(child, at, IsUndoEnabled());
    return true;
}

bool SgGroup::AddChildAfter(SgNode *child, SgNode *sibling)
{
    if (!CanAdopt(child, "AddChildAfter"))
        return false;
    const int at = IndexOf(sibling);
    const size_t index = at < 0 ? m_children.size() : static_cast<size_t>(at) + 1;
    InsertEntry(index, child);
    // The record names the node the child now follows, so that a redo puts
    // it back there (an absent sibling appends, after the last child).
    Adopt(child, index, IsUndoEnabled());
    return true;
}

bool SgGroup::AddChildBefore(SgNode *child, SgNode *sibling)
{
    if (!CanAdopt(child, "AddChildBefore"))
        return false;
    const int at = std::max(IndexOf(sibling), 0);
    InsertEntry(static_cast<size_t>(at), child);
    // Inserting in front records whenever the child's document records,
    // whatever this group's own undo flag says.
    Adopt(child, static_cast<size_t>(at), true);
    return true;
}

bool SgGroup::AddChildAfterTransform(SgNode *child)
{
    for (SgNode *node : m_children) {
        if (node->IsPlainTransform())
            return AddChildAfter(child, node);
    }
    return AddChildBefore(child, nullptr);
}

bool SgGroup::ReplaceChild(SgNode *oldChild, SgNode *newChild)
{
    if (IndexOf(oldChild) < 0) {
        SgDiagError("SceneGraph", "ReplaceChild: the node to replace is not a child");
        return false;
    }
    if (oldChild == newChild)
        return true;
    if (!AddChildBefore(newChild, oldChild))
        return false;
    DeleteChild(oldChild);
    return true;
}

int SgGroup::DeleteChild(SgNode *child)
{
    return DeleteChildAt(child, -1);
}

int SgGroup::DeleteChildAt(SgNode *child, int index)
{
    const bool there = index >= 0 && static_cast<size_t>(index) < m_children.size() && child &&
                       m_children[static_cast<size_t>(index)] == child;
    const int at = there ? index : IndexOf(child);
    if (at < 0)
        return 0;
    SgDocument *document = GetDocument();
    SgDocumentLink::UpdateSceneManager(document, child);

    child->DeleteFather(this);
    NotifyFathers(child);
    SgNode *before = at > 0 ? m_children[at - 1] : nullptr;
    EraseEntry(static_cast<size_t>(at));

    if (document && IsUndoEnabled() && child->IsUndoEnabled()) {
        // The record's own reference keeps the child alive for a later undo.
        SgDocumentLink::RecordChild(document, false, this, child, before, at);
    }
    child->LeaveDocumentIfDetached();
    SgFieldMngr::Release(child);
    return 1;
}

int SgGroup::DeleteChildren(const std::vector<SgNode *> &children)
{
    // The entries wanted per node, and where they stand: the first ones.
    std::unordered_map<const SgNode *, int> wanted;
    for (SgNode *child : children) {
        if (!child)
            continue;
        const SgFatherList &fathers = child->GetFatherList();
        if (std::find(fathers.begin(), fathers.end(), this) != fathers.end())
            ++wanted[child];
    }
    struct Gone {
        SgNode *child;
        SgNode *before;
        size_t at;
    };
    std::vector<Gone> gone;
    std::unordered_map<const SgNode *, int> left = wanted;
    for (size_t i = 0; i < m_children.size() && !left.empty(); ++i) {
        const auto found = left.find(m_children[i]);
        if (found == left.end())
            continue;
        gone.push_back({m_children[i], i > 0 ? m_children[i - 1] : nullptr, i});
        if (--found->second == 0)
            left.erase(found);
    }
    if (gone.empty())
        return 0;
    SgDocument *document = GetDocument();
    // From the last entry to the first: the entry before each is still in
    // the list when it goes, as a deletion one at a time would find it.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        SgDocumentLink::UpdateSceneManager(document, it->child);
        it->child->DeleteFather(this);
        NotifyFathers(it->child);
        if (document && IsUndoEnabled() && it->child->IsUndoEnabled())
            SgDocumentLink::RecordChild(document, false, this, it->child, it->before, static_cast<int>(it->at));
    }
    // The entries go in one pass; the notices above may have moved entries,
    // so the nodes are found again rather than their old places.
    size_t kept = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        const auto found = wanted.find(m_children[i]);
        if (found != wanted.end() && found->second > 0) {
            --found->second;
            continue;
        }
        m_children[kept] = m_children[i];
        if (m_pEntries)
            m_pEntries->ids[kept] = m_pEntries->ids[i];
        ++kept;
    }
    t_listSteps += m_children.size();
    m_children.resize(kept);
    if (m_pEntries)
        m_pEntries->ids.resize(kept);
    g_listChanges.fetch_add(1, std::memory_order_relaxed);
    NamesChanged();
    for (const Gone &entry : gone) {
        entry.child->LeaveDocumentIfDetached();
        SgFieldMngr::Release(entry.child);
    }
    return static_cast<int>(gone.size());
}

bool SgGroup::InsertChildrenAt(const std::vector<std::pair<size_t, SgNode *>> &placed)
{
    const size_t total = m_children.size() + placed.size();
    for (size_t i = 0; i < placed.size(); ++i) {
        const auto &[at, child] = placed[i];
        if (!child || at >= total || (i > 0 && at <= placed[i - 1].first) || WouldMakeCycle(child))
            return false;
    }
    std::vector<SgNode *> children;
    std::vector<uint64_t> entries;
    children.reserve(total);
    if (m_pEntries)
        entries.reserve(total);
    size_t kept = 0;
    for (const auto &[at, child] : placed) {
        for (; children.size() < at; ++kept) {
            children.push_back(m_children[kept]);
            if (m_pEntries)
                entries.push_back(m_pEntries->ids[kept]);
        }
        children.push_back(child);
        if (m_pEntries)
            entries.push_back(m_pEntries->next++);
    }
    children.insert(children.end(), m_children.begin() + static_cast<std::ptrdiff_t>(kept), m_children.end());
    if (m_pEntries)
        entries.insert(entries.end(), m_pEntries->ids.begin() + static_cast<std::ptrdiff_t>(kept), m_pEntries->ids.end());
    t_listSteps += total;
    m_children = std::move(children);
    if (m_pEntries)
        m_pEntries->ids = std::move(entries);
    g_listChanges.fetch_add(1, std::memory_order_relaxed);
    NamesChanged();
    for (const auto &[at, child] : placed)
        Adopt(child, at, false);
    return true;
}

int SgGroup::RemoveChild(SgNode *child)
{
    const int at = IndexOf(child);
    if (at < 0)
        return 0;
    EraseEntry(static_cast<size_t>(at));
    // Compiled lists here and above still hold the child's drawing: they go,
    // or the unlinked child would go on being drawn.
    ClearAllCaches();
    SgNode::NotifyFathers(this);
    return 1;
}

void SgGroup::Clear()
{
    // A group nothing holds, outside any document (as the reader builds
    // every group, the root of a file among them), has no one to tell as its
    // children go from the back: they go quietly, as a dying group's do, in
    // time in proportion to their number (each told by its place, a child
    // was looked for from the front of the list), and its own caches go once.
    if (!m_children.empty() && GetFatherList().empty() && !GetDocument() && SgIsPlainGroup(*this)) {
        while (!m_children.empty()) {
            SgNode *child = m_children.back();
            child->DeleteFather(this);
            EraseEntry(m_children.size() - 1);
            child->LeaveDocumentIfDetached();
            SgFieldMngr::Release(child);
        }
        ClearAllCaches();
        Invalidate();
        return;
    }
    // From the back: the child that leaves has no later siblings to tell
    // (from the front, each would tell all the others).
    while (!m_children.empty())
        DeleteChild(m_children.back());
}

// While the change of a view's placement of its scene goes up the graph
// (s_viewPlacementChange), the groups on the way clear their own caches but
// leave the nodes after them alone, since where the scene is seen from
// changes none of them.

void SgGroup::NotifyFathers(SgNode *from)
{
    const bool viewPlacement =
        s_viewPlacementChange > 0 || (from && from->IsTransform() && !from->ChangeReachesLaterSiblings());
    if (viewPlacement) {
        ClearAllCaches();
        ++s_viewPlacementChange;
        SgNode::NotifyFathers(this);
        --s_viewPlacementChange;
        return;
    }
    if (from && from->ChangeReachesLaterSiblings()) {
        // A child that stands last, and nowhere else here, has no later
        // siblings to tell: a group filled in order (the top level of a file
        // being read into the scene) is told of each new child without a
        // search through all the others.
        const SgFatherList &fathers = from->GetFatherList();
        const bool onlyLast = !m_children.empty() && m_children.back() == from &&
                              std::count(fathers.begin(), fathers.end(), static_cast<SgNode *>(this)) == 1;
        const int at = onlyLast ? -1 : IndexOf(from);
        if (at >= 0) {
            // A child may drop a later sibling while it is told; work on a copy.
            const std::vector<SgNode *> later(m_children.begin() + at + 1, m_children.end());
            for (SgNode *sibling : later)
                sibling->NotifySons(this);
        }
    }
    ClearAllCaches();
    SgNode::NotifyFathers(this);
}

bool SgGroup::ChangeReachesLaterSiblings() const
{
    if (!AffectsState())
        return false;
    if (m_children.empty())
        return true;
    for (const SgNode *child : m_children)
        if (!child || !child->IsTransform() || child->ChangeReachesLaterSiblings())
            return true;
    return false;
}

// A notice goes down to every child, their children and so on, depth first,
// each group invalidated after its children, as a recursive walk would; but
// each group's place is kept in a frame of a work list, so that a chain tens
// of thousands of levels deep needs no more stack than one level. A child's
// NotifySons (which a subclass may override) runs from the list's loop; a
// group it reaches that way adds its frame and returns, and the loop takes
// the frame up next. Any other call is finished before it returns.
struct SgGroup::SonsNotice {
    SgGroup *group;
    std::vector<SgNode *> children; // a copy: a child told may change the list
    size_t next = 0;
};

namespace {
thread_local SgNode *t_sonBeingTold = nullptr;
} // namespace

std::vector<SgGroup::SonsNotice> &SgGroup::SonsNotices()
{
    return SgThreadKept<std::vector<SonsNotice>>();
}

void SgGroup::NotifySons(SgNode *)
{
    std::vector<SonsNotice> &notices = SonsNotices();
    notices.push_back(SonsNotice{this, m_children, 0});
    if (t_sonBeingTold == this) {
        t_sonBeingTold = nullptr;
        return; // the loop that told this group goes on with its frame
    }
    const size_t base = notices.size() - 1;
    SgNode *const outerTold = t_sonBeingTold;
    // A node held in several places is told once by this loop: whatever is
    // shared below it would otherwise be told once per path, and a few lines
    // that share each level twice make 2^lines paths. A node with one father
    // is reached again only through that father, which is told once already.
    std::unordered_set<const SgNode *> toldShared;
    try {
        while (notices.size() > base) {
            SonsNotice &top = notices.back();
            if (top.next >= top.children.size()) {
                SgGroup *done = top.group;
                notices.pop_back();
                done->Invalidate();
                continue;
            }
            SgNode *child = top.children[top.next++];
            if (child && child->GetFatherList().size() > 1 && !toldShared.insert(child).second)
                continue;
            SgGroup *teller = top.group;
            t_sonBeingTold = child;
            child->NotifySons(teller); // may add a frame: `top` is not used after
            t_sonBeingTold = nullptr;
        }
    } catch (...) {
        notices.resize(base);
        t_sonBeingTold = outerTold;
        throw;
    }
    t_sonBeingTold = outerTold;
    if (notices.empty() && notices.capacity() > 4096)
        std::vector<SonsNotice>().swap(notices);
}

void SgGroup::Refresh(int code)
{
    const std::vector<SgNode *> children = m_children;
    for (SgNode *child : children)
        child->Refresh(code);
}

void SgGroup::AppendOwnedMembers(std::vector<SgNode *> &members)
{
    members.insert(members.end(), m_children.begin(), m_children.end());
}

SgNode *SgGroup::FindFirstNode(int classId, Position start, const char *name, bool derived) const
{
    int from = 0;
    if (start) {
        // A position of another list, or one past this list's end, starts nowhere.
        from = IndexAt(start);
        if (from < 0)
            return nullptr;
    }
    for (int i = from; i < GetOwnChildCount(); ++i) {
        SgNode *child = m_children[i];
        const bool classMatches = derived ? child->IsDerivedFrom(classId) : child->GetClassID() == classId;
        if (!classMatches)
            continue;
        if (name && SgStrICmp(child->GetName().c_str(), name) != 0)
            continue;
        return child;
    }
    return nullptr;
}

SgNode *SgGroup::FindFirstNodeCond(bool (*predicate)(SgNode *)) const
{
    if (!predicate)
        return nullptr;
    for (SgNode *child : m_children) {
        if (predicate(child))
            return child;
    }
    return nullptr;
}

namespace {
// How deep a traversal goes: groups (unlike separators) take no state frame
// that would bound it, so a chain of groups built through shared nodes is
// bounded here, as deep as the state goes. The room on the thread's stack
// bounds it before that (SgAction's dispatch asks at every node). Deeper is
// refused like a full state (SgStateError): the action's Apply fails with
// the message.
constexpr int kSgMaxTraversalDepth = SgState::kMaxFrames;
} // namespace

void SgGroup::DoAction(SgAction *action)
{
    SgTraversalHold self(this);
    SgNode *stop = action->GetStopNode(this);
    const int code = action->GetPathCode();
    SgPath &path = action->m_CurrentPath;
    if (path.GetCount() >= kSgMaxTraversalDepth)
        throw SgStateError("The scene is nested deeper than " + std::to_string(kSgMaxTraversalDepth) +
                           " levels and cannot be traversed");
    // Only a group that its path's parent holds can be taken out of it.
    const bool heldOnPath = !path.IsEmpty() && path.GetNodes().back() == this && path.GetCount() > 1 &&
                            StillOnPath(action);
    for (size_t i = 0; i < m_children.size();) {
        if (action->m_nTerminate)
            return;
        if (action->m_bLeaveSeparator && IsSeparator()) {
            action->m_bLeaveSeparator = false;
            return;
        }
        SgNode *child = m_children[i];
        SgNode *next = i + 1 < m_children.size() ? m_children[i + 1] : nullptr;
        // Held, so that the entries compared after the visit are never freed
        // memory that a new node may have taken.
        SgTraversalHold holdChild(child);
        SgTraversalHold holdNext(next);
        path.Append(child);
        // Off the target a child still runs when it affects state, so that
        // properties on the way to the target take effect.
        const bool visit = (action->GetPathCode() != SgAction::kOffTarget || child->AffectsState()) &&
                           (child->IsSelectable() || action->m_bVisitAll);
        if (visit)
            action->Traverse(child);
        path.DeleteLast();
        action->m_nPathCode = code;
        if (visit && child == stop)
            return;
        if (heldOnPath && !StillOnPath(action))
            return;
        if (i < m_children.size() && m_children[i] == child)
            ++i;
        else
            i = ResumeAfter(i, child, next);
    }
}

size_t SgGroup::ResumeAfter(size_t index, const SgNode *child, const SgNode *next) const
{
    const size_t count = m_children.size();
    // The visited entry was deleted: its follower took its place.
    if (index < count && m_children[index] == next)
        return index;
    // Entries before it were deleted or added: find it nearest its old place.
    for (size_t back = std::min(index, count); back-- > 0;) {
        if (m_children[back] == child)
            return back + 1;
    }
    for (size_t ahead = index + 1; ahead < count; ++ahead) {
        if (m_children[ahead] == child)
            return ahead + 1;
    }
    // Gone together with others: go on at its follower when that is left.
    if (next) {
        const auto at = std::find(m_children.begin(), m_children.end(), next);
        if (at != m_children.end())
            return static_cast<size_t>(at - m_children.begin());
    }
    return std::min(index, count);
}

void SgGroup::TraverseChildAt(SgAction *action, int index)
{
    if (!action || index < 0 || index >= GetOwnChildCount())
        return;
    SgNode *stop = action->GetStopNode(this);
    const int saved = action->m_nPathCode;
    const int code = action->GetPathCode();
    SgNode *child = m_children[static_cast<size_t>(index)];
    SgTraversalHold hold(child);
    action->m_CurrentPath.Append(child);
    const bool offTarget = code == SgAction::kOffTarget && !child->AffectsState();
    if (!offTarget && (!stop || stop == child))
        action->Traverse(child);
    action->m_CurrentPath.DeleteLast();
    action->m_nPathCode = saved;
}

bool SgGroup::StillOnPath(SgAction *action) const
{
    const std::vector<SgNode *> &nodes = action->m_CurrentPath.GetNodes();
    if (nodes.size() < 2 || nodes.back() != this)
        return true;
    const SgNode *parent = nodes[nodes.size() - 2];
    const SgFatherList &fathers = GetFatherList();
    return std::find(fathers.begin(), fathers.end(), parent) != fathers.end();
}
