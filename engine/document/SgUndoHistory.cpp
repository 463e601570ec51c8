#include "engine/document/SgUndoHistory.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/SgGroup.h"
#include "engine/core/SgNode.h"
#include "engine/document/SgUndoInfo.h"

SgUndoHistory::SgUndoHistory() = default;

SgUndoHistory::~SgUndoHistory()
{
    m_bRecordUndo = false;
    ResetUndo();
}

void SgUndoHistory::AddUndoInfo(SgUndoInfo *info)
{
    std::unique_ptr<SgUndoInfo> record(info);
    if (!record || !m_bRecordUndo)
        return;
    DropRedo();
    record->SetOrigin(m_iUndoOrigin);
    if (const OpenKeyPoint *open = FindOpenKeyPoint(m_iUndoOrigin)) {
        const int number = open->number;
        record->SetKeyPoint(number);
        if (record->GetType() == SgUndoInfo::kField) {
            // Records of one key point stand together at the end of the list.
            for (int i = static_cast<int>(m_undo.size()) - 1; i >= 0; --i) {
                SgUndoInfo &older = *m_undo[i];
                if (older.GetKeyPoint() != number)
                    break;
                if (older.GetType() == SgUndoInfo::kField && older.GetField() == record->GetField()) {
                    // A change of part of a value is replayed on the value
                    // as it stood then: it stays its own step in order.
                    if (!older.HoldsWholeValues() || !record->HoldsWholeValues())
                        break;
                    // The scene at the newest record changes under it:
                    // a save made there no longer matches.
                    if (IsAtUndoSavedPoint())
                        m_savedUndoSerial = ++m_undoSerialCounter;
                    older.TakeAfter(*record);
                    return;
                }
            }
        }
    }
    const bool startsStep = m_undo.empty() || record->GetKeyPoint() == 0 ||
                            record->GetKeyPoint() != m_undo.back()->GetKeyPoint();
    record->SetSerial(++m_undoSerialCounter);
    m_undo.push_back(std::move(record));
    m_iUndoCursor = static_cast<int>(m_undo.size()) - 1;
    // Once per step, not per record: a step of many records is counted once.
    if (startsStep)
        TrimUndo();
}

void SgUndoHistory::SetUndoLevels(int levels)
{
    m_iUndoLevels = levels > 0 ? levels : 0;
    TrimUndo();
}

void SgUndoHistory::TrimUndo()
{
    if (m_iUndoLevels <= 0 || static_cast<int>(m_undo.size()) <= m_iUndoLevels || m_iUndoCursor < 0)
        return;
    // The start of the oldest step that stays: the undo steps are counted
    // back from the cursor (a step is one record, or the records of one key
    // point); a redo part after the cursor is dropped whenever a step is
    // added, so it is never longer than the list.
    int steps = 0;
    int cut = 0;
    for (int i = m_iUndoCursor; i >= 0; --i) {
        const int keyPoint = m_undo[i]->GetKeyPoint();
        const bool first = i == 0 || keyPoint == 0 || m_undo[i - 1]->GetKeyPoint() != keyPoint;
        if (first && ++steps == m_iUndoLevels) {
            cut = i;
            break;
        }
    }
    // A dialog still open may yet take back what it did: its records, and
    // every later one its taking back is weighed against, stay until it
    // closes (JoinOrigin and TakeBackOrigin trim again).
    for (int i = 0; i < cut; ++i)
        if (m_undo[i]->GetOrigin() != kWindowOrigin) {
            cut = i;
            break;
        }
    if (cut <= 0)
        return;
    m_undoBaseSerial = m_undo[cut - 1]->GetSerial();
    // Taken out of the list before they go, as DropRedo does.
    std::vector<std::unique_ptr<SgUndoInfo>> dropped(std::make_move_iterator(m_undo.begin()),
                                                     std::make_move_iterator(m_undo.begin() + cut));
    m_undo.erase(m_undo.begin(), m_undo.begin() + cut);
    m_iUndoCursor -= cut;
    Pause pause(*this);
    dropped.clear();
}


// ---- Undo and redo -----------------------------------------------------------------

SgUndoHistory::OpenKeyPoint *SgUndoHistory::FindOpenKeyPoint(int origin)
{
    for (OpenKeyPoint &open : m_openKeyPoints)
        if (open.origin == origin)
            return &open;
    return nullptr;
}

const SgUndoHistory::OpenKeyPoint *SgUndoHistory::FindOpenKeyPoint(int origin) const
{
    for (const OpenKeyPoint &open : m_openKeyPoints)
        if (open.origin == origin)
            return &open;
    return nullptr;
}

bool SgUndoHistory::IsInKeyPoint() const
{
    return FindOpenKeyPoint(m_iUndoOrigin) != nullptr;
}

int SgUndoHistory::GetOpenKeyPoint() const
{
    const OpenKeyPoint *open = FindOpenKeyPoint(m_iUndoOrigin);
    return open ? open->number : 0;
}

int SgUndoHistory::StartKeyPoint()
{
    if (!m_bRecordUndo)
        return -1;
    if (OpenKeyPoint *open = FindOpenKeyPoint(m_iUndoOrigin)) {
        ++open->depth;
        return open->number;
    }
    m_openKeyPoints.push_back({m_iUndoOrigin, ++m_iKeyPointCounter, 1});
    return m_iKeyPointCounter;
}

void SgUndoHistory::EndKeyPoint()
{
    OpenKeyPoint *open = FindOpenKeyPoint(m_iUndoOrigin);
    if (open && --open->depth == 0)
        m_openKeyPoints.erase(m_openKeyPoints.begin() + (open - m_openKeyPoints.data()));
}

void SgUndoHistory::ApplyRecord(SgUndoInfo &record, bool forward)
{
    Pause pause(*this);
    if (forward)
        record.Redo();
    else
        record.Undo();
}

namespace {

// Where each child of a run of records that put children back goes, when
// putting them all back in one pass gives the list that relinking them one at
// a time would: each follows the sibling it followed, found where a search
// for that sibling would find it first. Empty when it would not (a sibling
// gone or moved since), and the records then go one by one.
std::vector<std::pair<size_t, SgNode *>> PlacesOfRelinked(const SgGroup &group,
                                                          const std::vector<const SgUndoInfo *> &run)
{
    const std::vector<SgNode *> &kept = group.GetChildList();
    std::unordered_map<const SgNode *, size_t> firstKept;
    for (size_t i = 0; i < kept.size(); ++i)
        firstKept.emplace(kept[i], i);
    std::unordered_set<const SgNode *> returning;
    std::vector<std::pair<size_t, SgNode *>> placed;
    for (const SgUndoInfo *record : run) {
        SgNode *child = record->GetChild();
        SgNode *previous = record->GetPreviousSibling();
        const int index = record->GetIndex();
        if (index < 0 || group.Holds(child) || !returning.insert(child).second ||
            (!placed.empty() && static_cast<size_t>(index) <= placed.back().first))
            return {};
        const size_t at = static_cast<size_t>(index);
        bool follows = false;
        if (!previous)
            follows = at == 0;
        else if (!placed.empty() && placed.back().first + 1 == at)
            follows = placed.back().second == previous;
        else if (const auto found = firstKept.find(previous); found != firstKept.end())
            follows = at > placed.size() && found->second == at - 1 - placed.size();
        if (!follows)
            return {};
        placed.emplace_back(at, child);
    }
    return placed;
}

} // namespace

int SgUndoHistory::ApplyRun(int from, int step, bool forward)
{
    SgUndoInfo &first = *m_undo[from];
    const bool links = first.LinksIntoPlainGroup(forward) != nullptr;
    const auto groupOf = [&](const SgUndoInfo &record) {
        return links ? record.LinksIntoPlainGroup(forward) : record.UnlinksFromPlainGroup(forward);
    };
    SgGroup *group = first.GetKeyPoint() != 0 ? groupOf(first) : nullptr;
    std::vector<const SgUndoInfo *> run;
    if (group) {
        // A deletion of thousands of objects undone or redone (or their
        // adding) changes the list in one pass, not one pass each.
        for (int end = from; end >= 0 && end < static_cast<int>(m_undo.size()); end += step) {
            const SgUndoInfo &record = *m_undo[end];
            if (record.GetKeyPoint() != first.GetKeyPoint() || groupOf(record) != group)
                break;
            run.push_back(&record);
        }
    }
    if (run.size() >= 2 && ApplyRunToGroup(*group, run, links)) {
        const int count = static_cast<int>(run.size());
        m_iUndoCursor = forward ? from + count - 1 : from - count;
        return count;
    }
    m_iUndoCursor = forward ? from : from - 1;
    ApplyRecord(first, forward);
    return 1;
}

bool SgUndoHistory::ApplyRunToGroup(SgGroup &group, const std::vector<const SgUndoInfo *> &run, bool links)
{
    Pause pause(*this);
    if (links) {
        const std::vector<std::pair<size_t, SgNode *>> placed = PlacesOfRelinked(group, run);
        return !placed.empty() && group.SgGroup::InsertChildrenAt(placed);
    }
    std::vector<SgNode *> children;
    children.reserve(run.size());
    for (const SgUndoInfo *record : run) {
        // Deleting together takes a node's first entries.
        if (!record->ChildHeldOnce())
            return false;
        children.push_back(record->GetChild());
    }
    group.SgGroup::DeleteChildren(children);
    return true;
}

void SgUndoHistory::Undo()
{
    if (!IsUndoStackNonEmpty())
        return;
    while (IsUndoStackNonEmpty()) {
        const int keyPoint = m_undo[m_iUndoCursor]->GetKeyPoint();
        ApplyRun(m_iUndoCursor, -1, false);
        if (keyPoint == 0 || m_iUndoCursor < 0 || m_undo[m_iUndoCursor]->GetKeyPoint() != keyPoint)
            break;
    }
    AfterReplay();
}

void SgUndoHistory::Redo()
{
    if (!IsRedoStackNonEmpty())
        return;
    const int keyPoint = m_undo[m_iUndoCursor + 1]->GetKeyPoint();
    ApplyRun(m_iUndoCursor + 1, 1, true);
    while (keyPoint != 0 && IsRedoStackNonEmpty() && m_undo[m_iUndoCursor + 1]->GetKeyPoint() == keyPoint)
        ApplyRun(m_iUndoCursor + 1, 1, true);
    AfterReplay();
}

void SgUndoHistory::AfterReplay()
{
    if (m_afterReplay)
        m_afterReplay();
}

bool SgUndoHistory::IsUndoStackNonEmpty() const
{
    return m_iUndoCursor >= 0 && m_iUndoCursor < static_cast<int>(m_undo.size());
}

bool SgUndoHistory::IsRedoStackNonEmpty() const
{
    return m_iUndoCursor + 1 < static_cast<int>(m_undo.size());
}

void SgUndoHistory::DropRedo()
{
    if (!IsRedoStackNonEmpty())
        return;
    // Taken out of the list before they go: a dying record may release the
    // last reference of a subtree, and nothing may reach the list meanwhile.
    std::vector<std::unique_ptr<SgUndoInfo>> dropped;
    while (static_cast<int>(m_undo.size()) > m_iUndoCursor + 1) {
        dropped.push_back(std::move(m_undo.back()));
        m_undo.pop_back();
    }
    Pause pause(*this);
    dropped.clear();
}

void SgUndoHistory::TakeBackRecordsAfter(std::uint64_t serial)
{
    std::vector<std::unique_ptr<SgUndoInfo>> dropped;
    while (!m_undo.empty() && m_iUndoCursor == static_cast<int>(m_undo.size()) - 1 &&
           m_undo.back()->GetSerial() > serial) {
        ApplyRecord(*m_undo.back(), false);
        dropped.push_back(std::move(m_undo.back()));
        m_undo.pop_back();
        --m_iUndoCursor;
    }
    // As DropRedo: a dying record may release the last reference of a subtree.
    Pause pause(*this);
    dropped.clear();
}

void SgUndoHistory::RevertToLastKeyPoint(int keyPoint)
{
    if (IsUndoStackNonEmpty() && m_undo[m_iUndoCursor]->GetKeyPoint() == keyPoint)
        Undo();
    DropRedo();
}

void SgUndoHistory::ResetUndo()
{
    // Without records there is nothing to forget: a saved scene stays saved.
    // Otherwise the scene cannot be told from the saved one any longer.
    if (!m_undo.empty() || !IsAtUndoSavedPoint())
        m_undoBaseSerial = ++m_undoSerialCounter;
    std::vector<std::unique_ptr<SgUndoInfo>> dropped = std::move(m_undo);
    m_undo.clear();
    m_iUndoCursor = -1;
    m_iKeyPointCounter = 0;
    m_openKeyPoints.clear();
    Pause pause(*this);
    while (!dropped.empty())
        dropped.pop_back();
}

std::uint64_t SgUndoHistory::CurrentUndoSerial() const
{
    return IsUndoStackNonEmpty() ? m_undo[m_iUndoCursor]->GetSerial() : m_undoBaseSerial;
}

void SgUndoHistory::MarkUndoSavedPoint()
{
    m_savedUndoSerial = CurrentUndoSerial();
}

bool SgUndoHistory::IsAtUndoSavedPoint() const
{
    return m_savedUndoSerial == CurrentUndoSerial();
}

const SgUndoInfo *SgUndoHistory::GetUndoInfo(int index) const
{
    return index >= 0 && index < static_cast<int>(m_undo.size()) ? m_undo[index].get() : nullptr;
}
