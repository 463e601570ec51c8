#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentNames.h"

#include "engine/core/SgDocumentLink.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgField.h"
#include "engine/engines/lisp/Lisp.h"
#include "engine/core/SgFieldChange.h"
#include "engine/core/SgGroup.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgCopy.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/document/SgStorageManager.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/properties/SgEnvironment.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "platform/SgError.h"
#include "utilities/math/Color.h"

namespace {

// Exactly the name, nothing else (the everyday name search also takes class names).
class MatchName : public FindActionFunc {
public:
    explicit MatchName(const char *name) : m_name(name ? name : "") {}
    bool Match(SgNode *node) override { return node && node->GetName() == m_name; }

private:
    std::string m_name;
};

class MatchObject : public FindActionFunc {
public:
    bool Match(SgNode *node) override { return node && node->IsDerivedFrom(SgObject::ClassID()); }
};

bool IsEventHandler(SgNode *node)
{
    return node->IsDerivedFrom(SgEventHandler::ClassID());
}
} // namespace

// ---- Construction ---------------------------------------------------------------

SgDocument::SgDocument() = default;

void SgDocument::LinkObjectModel()
{
    SgDocumentLink::Calls calls;
    calls.isUndoRecording = [](const SgDocument *document) { return document->IsUndoRecording(); };
    calls.recordField = [](SgDocument *document, SgField *field, void *before, void *after,
                           SgDocumentLink::ReleaseFn release) {
        std::unique_ptr<void, SgDocumentLink::ReleaseFn> keepBefore(before, release);
        std::unique_ptr<void, SgDocumentLink::ReleaseFn> keepAfter(after, release);
        auto record = std::make_unique<SgUndoInfo>(SgUndoInfo::kField, field, before, after, release);
        keepBefore.release();
        keepAfter.release();
        document->AddUndoInfo(record.release());
    };
    calls.recordFieldChange = [](SgDocument *document, SgField *field, SgFieldChange *change) {
        std::unique_ptr<SgFieldChange> owned(change);
        document->AddUndoInfo(new SgUndoInfo(field, std::move(owned)));
    };
    calls.recordChild = [](SgDocument *document, bool added, SgNode *group, SgNode *child, SgNode *previous,
                           int index) {
        document->AddUndoInfo(new SgUndoInfo(added ? SgUndoInfo::kChildAdded : SgUndoInfo::kChildDeleted, group,
                                             child, previous, index));
    };
    calls.updateSceneManager = [](SgDocument *document, SgNode *node) { document->UpdateSceneManager(node); };
    calls.setUndoRecording = [](SgDocument *document, bool on) { document->SetUndoRecording(on); };
    calls.startKeyPoint = [](SgDocument *document) { return document->StartKeyPoint(); };
    calls.endKeyPoint = [](SgDocument *document) { document->EndKeyPoint(); };
    calls.currentLayer = [](const SgDocument *document) { return document->GetCurrentLayer(); };
    calls.selectionChanged = [](SgDocument *document) { document->NotifySelectionChanged(); };
    calls.nodeJoined = &SgBindFormulasToDocument;
    calls.shapeActionId = [](SgDocument *document, SgNode *shape) {
        const ShapeActionIdFn choose = document->GetShapeActionIdFunc();
        if (!choose || !shape || !shape->IsGeometricShape())
            return -1;
        return choose(static_cast<SgGeometricShape *>(shape), document->GetShapeActionIdData());
    };
    SgDocumentLink::Install(calls);
}

SgDocument::SgDocument(FullTag) : m_pStorage(std::make_unique<SgStorageManager>())
{
    m_bRecordUndo = false;

    SgRef<SgSeparator> root = new SgSeparator;
    root->SetRoot(true);
    root->SetName(SgDocumentNames::kRootName);
    SetNodara(root.get());

    m_selectionHandler = new SgSelectionHandler;
    m_selectionHandler->SetDocumentHack(this);
    // Postponed: the handler is asked after everything else under the root,
    // so a manipulator inside an object and the running creation or fence
    // tool see a press first. Transform tools answer 0 on the press, so the
    // click still reaches the selection; a drag that starts on a gizmo makes
    // its tool the grabbing handler and keeps the following events.
    m_selectionHandler->SetPostponed(true);
    m_root->AddChild(m_selectionHandler.get());

    m_animationMngr = new SgAnimationMngr;
    m_animationMngr->SetDocumentHack(this);

    m_pCopy = std::make_unique<SgCopy>();
    m_pCopy->SetSelectionHandler(m_selectionHandler.get());

    SgRef<SgMaterial> material = new SgMaterial;
    const Color diffuse(0, 0.4, 1.0, 1.0);
    const Color specular(1, 1, 1, 1);
    const float shininess = 1.0f;
    material->m_diffuseColor.SetVals(1, &diffuse);
    material->m_specularColor.SetVals(1, &specular);
    material->m_ambientColor.SetVals(1, &diffuse);
    material->m_shininess.SetVals(1, &shininess);
    m_root->AddChild(material.get());

    m_root->AddChild(SgRef<SgEnvironment>(new SgEnvironment).get());

    SgRef<SgShapeHints> hints = new SgShapeHints;
    hints->m_shapeType = 1;
    m_root->AddChild(hints.get());

    m_layers = new SgLayers;
    m_layers->SetName(SgDocumentNames::kLayersName);
    m_root->AddChildBefore(m_layers.get(), nullptr);
    AddLayer(CLayer{0, SgDocumentNames::kFirstLayer});

    m_font = new SgFont;

    m_iCurrentLayer = 0;
    m_bRecordUndo = true;
    m_layout = std::make_unique<SgLayoutNode>();
    m_activeHandles[kMoveHandle] = 5;
    m_activeHandles[kTrackballHandle] = 2;
    m_activeHandles[kScaleHandle] = 6;
}

SgDocument *SgDocument::Create()
{
    try {
        return new SgDocument(FullTag{});
    } catch (const std::bad_alloc &) {
        return nullptr;
    } catch (const SgError &) {
        return nullptr;
    }
}

void SgDocument::Destroy(SgDocument *document)
{
    delete document;
}

SgDocument::~SgDocument()
{
    // Nothing done while the document goes away is an edit to remember.
    m_bRecordUndo = false;
    ResetUndo();
    m_selectedFields.clear();
    m_pCopy.reset();
    // Handlers keep the document they were given whatever graph they leave:
    // they are told explicitly.
    if (m_animationMngr)
        m_animationMngr->SetDocumentHack(nullptr);
    m_animationMngr.reset();
    m_pStorage.reset();
    DetachViewers();
    m_pActiveViewer = nullptr;
    // Nodes that the owner still holds must not call back into a dead document.
    if (m_root)
        m_root->ReleaseDocument();
    if (m_selectionHandler)
        m_selectionHandler->SetDocumentHack(nullptr);
    if (m_layers)
        m_layers->ReleaseDocument();
    m_root.reset();
    m_selectionHandler.reset();
    m_layers.reset();
    m_font.reset();
    m_unviewedTrees.clear();
    // What the scene's formulas kept goes with the document, also when
    // nodes of it live on elsewhere.
    LispCloseContext(m_lispContext);
}

const std::shared_ptr<LispState> &SgDocument::GetLispContext()
{
    if (!m_lispContext)
        m_lispContext = LispNewContext(kLispDocumentHeapLimit);
    return m_lispContext;
}

void SgDocument::SetNodara(SgSeparator *root)
{
    // Installing a scene is no edit; recording stays off until the owner
    // switches it on again (the full document's constructor does).
    m_bRecordUndo = false;
    if (root == m_root.get())
        return;
    if (m_root)
        m_root->ReleaseDocument();
    m_root = root;
    if (m_root)
        m_root->SetDocument(this);
    NotifySceneChanged();
}

// ---- What the object model calls -----------------------------------------------

void SgDocument::AddUndoInfo(SgUndoInfo *info)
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

void SgDocument::SetUndoLevels(int levels)
{
    m_iUndoLevels = levels > 0 ? levels : 0;
    TrimUndo();
}

void SgDocument::TrimUndo()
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
    SgUndoRecordingPause pause(this);
    dropped.clear();
}


// ---- Names ---------------------------------------------------------------------------

int SgDocument::NextNameNumber(const std::string &prefix) const
{
    int highest = 0;
    // A node shared under several groups is looked at once.
    std::unordered_set<const SgNode *> seen;
    std::vector<const SgNode *> pending;
    if (m_root)
        pending.push_back(m_root.get());
    while (!pending.empty()) {
        const SgNode *node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second)
            continue;
        const std::string_view name = node->GetName();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            const std::string_view digits = name.substr(prefix.size());
            int number = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '-')
                highest = std::max(highest, number);
        }
        for (int i = node->GetNumChildren() - 1; i >= 0; --i)
            if (const SgNode *child = node->GetChild(i))
                pending.push_back(child);
    }
    return highest < std::numeric_limits<int>::max() ? highest + 1 : highest;
}

// ---- Undo and redo -----------------------------------------------------------------

SgDocument::OpenKeyPoint *SgDocument::FindOpenKeyPoint(int origin)
{
    for (OpenKeyPoint &open : m_openKeyPoints)
        if (open.origin == origin)
            return &open;
    return nullptr;
}

const SgDocument::OpenKeyPoint *SgDocument::FindOpenKeyPoint(int origin) const
{
    for (const OpenKeyPoint &open : m_openKeyPoints)
        if (open.origin == origin)
            return &open;
    return nullptr;
}

bool SgDocument::IsInKeyPoint() const
{
    return FindOpenKeyPoint(m_iUndoOrigin) != nullptr;
}

int SgDocument::StartKeyPoint()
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

void SgDocument::EndKeyPoint()
{
    OpenKeyPoint *open = FindOpenKeyPoint(m_iUndoOrigin);
    if (open && --open->depth == 0)
        m_openKeyPoints.erase(m_openKeyPoints.begin() + (open - m_openKeyPoints.data()));
}

void SgDocument::ApplyRecord(SgUndoInfo &record, bool forward)
{
    SgUndoRecordingPause pause(this);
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

int SgDocument::ApplyRun(int from, int step, bool forward)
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

bool SgDocument::ApplyRunToGroup(SgGroup &group, const std::vector<const SgUndoInfo *> &run, bool links)
{
    SgUndoRecordingPause pause(this);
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

void SgDocument::Undo()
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

void SgDocument::Redo()
{
    if (!IsRedoStackNonEmpty())
        return;
    const int keyPoint = m_undo[m_iUndoCursor + 1]->GetKeyPoint();
    ApplyRun(m_iUndoCursor + 1, 1, true);
    while (keyPoint != 0 && IsRedoStackNonEmpty() && m_undo[m_iUndoCursor + 1]->GetKeyPoint() == keyPoint)
        ApplyRun(m_iUndoCursor + 1, 1, true);
    AfterReplay();
}

void SgDocument::AfterReplay()
{
    if (m_selectionHandler)
        m_selectionHandler->RecentreStandIn();
}

bool SgDocument::IsUndoStackNonEmpty() const
{
    return m_iUndoCursor >= 0 && m_iUndoCursor < static_cast<int>(m_undo.size());
}

bool SgDocument::IsRedoStackNonEmpty() const
{
    return m_iUndoCursor + 1 < static_cast<int>(m_undo.size());
}

void SgDocument::DropRedo()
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
    SgUndoRecordingPause pause(this);
    dropped.clear();
}

void SgDocument::RevertToLastKeyPoint(int keyPoint)
{
    if (IsUndoStackNonEmpty() && m_undo[m_iUndoCursor]->GetKeyPoint() == keyPoint)
        Undo();
    DropRedo();
}

void SgDocument::ResetUndo()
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
    SgUndoRecordingPause pause(this);
    while (!dropped.empty())
        dropped.pop_back();
}

std::uint64_t SgDocument::CurrentUndoSerial() const
{
    return IsUndoStackNonEmpty() ? m_undo[m_iUndoCursor]->GetSerial() : m_undoBaseSerial;
}

void SgDocument::MarkUndoSavedPoint()
{
    m_savedUndoSerial = CurrentUndoSerial();
}

bool SgDocument::IsAtUndoSavedPoint() const
{
    return m_savedUndoSerial == CurrentUndoSerial();
}

const SgUndoInfo *SgDocument::GetUndoInfo(int index) const
{
    return index >= 0 && index < static_cast<int>(m_undo.size()) ? m_undo[index].get() : nullptr;
}

// ---- Scene ----------------------------------------------------------------------------

SgNode *SgDocument::FindNode(const char *name, SgNode *start)
{
    SgNode *from = start ? start : m_root.get();
    if (!name || !from)
        return nullptr;
    NameLookups &known = m_nameLookups;
    const bool fromRoot = from == m_root.get();
    if (fromRoot && (known.root != from || known.epoch != SgNode::GetNamesEpoch())) {
        known.found.clear();
        known.root = from;
        known.epoch = SgNode::GetNamesEpoch();
    }
    if (fromRoot) {
        const auto it = known.found.find(std::string_view(name));
        if (it != known.found.end())
            return it->second;
    }
    const uint64_t epoch = SgNode::GetNamesEpoch();
    MatchName match(name);
    SgFindAction find(&match);
    find.Apply(from);
    SgNode *found = find.m_Found.empty() ? nullptr : find.m_Found.front();
    // A search that itself changed the graph (a shape building its parts)
    // may not find the same again.
    if (fromRoot && epoch == SgNode::GetNamesEpoch() && known.epoch == epoch && !find.HasFailed()) {
        if (known.found.size() >= NameLookups::kMaxNames)
            known.found.clear();
        known.found.emplace(name, found);
    }
    return found;
}

SgField *SgDocument::FindField(SgGroup *group, const char *nodeName, const char *fieldName)
{
    SgNode *node = FindNode(nodeName, group);
    return node && fieldName ? node->GetFieldAddressByName(fieldName) : nullptr;
}

void SgDocument::ClearScene(bool keepLayers)
{
    // Nothing that goes stays selected: the selection's tools, and whoever
    // shows its numbers, let go of it first.
    DeselectAll();
    if (m_root) {
        const std::vector<SgNode *> children = m_root->GetChildList();
        for (SgNode *child : children) {
            if (IsEventHandler(child))
                continue;
            if (keepLayers && child->IsDerivedFrom(SgLayers::ClassID()))
                continue;
            // A table that left the scene is no longer the document's: the
            // next one is found (or made) by EnsureLayersNode.
            if (child == m_layers.get())
                m_layers.reset();
            m_root->DeleteChild(child);
        }
    }
    if (m_animationMngr)
        m_animationMngr->GetScenario().Clear(true);
    NotifySceneChanged();
}

int SgDocument::RemoveChild(SgGroup *group, SgNode *node)
{
    if (group && node) {
        if (group->IndexOf(node) < 0)
            return 0;
        return group->DeleteChild(node);
    }
    if (group) {
        const int count = group->GetOwnChildCount();
        group->Clear();
        return count;
    }
    if (node) {
        int removed = 0;
        // Held for the loop: the last removal may release the node.
        SgRef<SgNode> keep(node);
        const std::vector<SgNode *> fathers = node->GetFatherList();
        for (SgNode *father : fathers) {
            if (!father->IsGroup())
                continue;
            auto *parent = static_cast<SgGroup *>(father);
            while (parent->IndexOf(node) >= 0 && parent->DeleteChild(node))
                ++removed;
        }
        return removed;
    }
    ClearScene(true);
    return 1;
}

void SgDocument::Refresh(int)
{
    if (m_root)
        m_root->NotifyFathers(m_root.get());
    // The view scenes' own refresh follows once viewers draw them.
}

// ---- Layers ------------------------------------------------------------------------------

SgLayers *SgDocument::EnsureLayersNode()
{
    if (!m_root)
        return m_layers.get();
    SgNode *found = FindNode(SgDocumentNames::kLayersName, m_root.get());
    if (!found || !found->IsDerivedFrom(SgLayers::ClassID())) {
        // A file's table may carry a name of its own; it is still the table.
        found = nullptr;
        for (SgNode *child : m_root->GetChildList()) {
            if (child->IsDerivedFrom(SgLayers::ClassID())) {
                found = child;
                break;
            }
        }
    }
    if (found) {
        m_layers = static_cast<SgLayers *>(found);
        return m_layers.get();
    }
    m_layers = new SgLayers;
    m_layers->SetName(SgDocumentNames::kLayersName);
    m_root->AddChildBefore(m_layers.get(), nullptr);
    AddLayer(CLayer{0, SgDocumentNames::kFirstLayer});
    return m_layers.get();
}

int SgDocument::AddLayer(const CLayer &layer)
{
    if (!m_layers)
        return -1;
    SgKeyPoint keyPoint(this);
    const int existing = m_layers->FindLayer(layer.name);
    if (existing >= 0)
        return existing;
    const int index = m_layers->AddLayer(layer.name);
    m_iLastAddedLayers = m_layers->GetLayerCount();
    return index;
}

void SgDocument::ChangeCurrentLayer(int layer)
{
    const int before = m_iCurrentLayer;
    m_iCurrentLayer = layer;
    if (before == layer || !m_layers || !IsUndoRecording())
        return;
    AddUndoInfo(new SgUndoInfo(m_layers.get(), [this, before, layer](bool forward) {
        m_iCurrentLayer = forward ? layer : before;
    }));
}

void SgDocument::DeleteLayer(int index)
{
    if (!m_layers || index < 0 || index >= m_layers->GetLayerCount())
        return;
    SgKeyPoint keyPoint(this);
    if (m_iCurrentLayer >= index && m_iCurrentLayer > 0)
        ChangeCurrentLayer(m_iCurrentLayer - 1);
    m_layers->DeleteLayer(index);
    if (!m_root)
        return;
    MatchObject match;
    SgFindAction find(&match);
    find.m_bFirstOnly = false;
    find.Apply(m_root.get());
    // A node shared in several places is found once per place but moves once.
    std::set<SgNode *> moved;
    for (SgNode *node : find.m_Found) {
        if (!moved.insert(node).second)
            continue;
        auto *object = static_cast<SgObject *>(node);
        const int layer = object->m_layer.Get(false);
        if (layer == index)
            object->m_layer = 0;
        else if (layer > index)
            object->m_layer = layer - 1;
    }
}

int SgDocument::GetLayerCount() const
{
    return m_layers ? m_layers->GetLayerCount() : 0;
}

const std::string &SgDocument::GetLayerName(int index) const
{
    if (!m_layers)
        throw SgInvalidArgument();
    return m_layers->GetLayerName(index);
}

int SgDocument::GetLayerFlags(int index) const
{
    if (!m_layers)
        throw SgInvalidArgument();
    return m_layers->GetLayerFlags(index);
}

void SgDocument::SetLayerName(int index, const char *name)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerName(index, name ? name : "");
}

void SgDocument::SetLayerFlags(int index, int flags)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerFlags(index, flags);
}

void SgDocument::SetLayerFlag(int layer, int bits, int on)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerFlag(layer, bits, on != 0);
}

// ---- Selection and selected fields -------------------------------------------------

SgPathList *SgDocument::GetSelectionList() const
{
    return m_selectionHandler ? &m_selectionHandler->GetPathList() : nullptr;
}

void SgDocument::DeselectAll()
{
    if (m_selectionHandler)
        m_selectionHandler->DeselectAll();
}

void SgDocument::AddToSelectedFieldsList(SgField *field, int value)
{
    if (!field)
        return;
    SelectedField entry;
    entry.field = field;
    entry.value = value;
    if (SgFieldMngr *container = field->GetContainer(); container && container->GetRefCount() > 0)
        entry.keep = container;
    m_selectedFields.push_back(std::move(entry));
}

void SgDocument::ClearSelectedFields()
{
    m_selectedFields.clear();
}

// ---- Viewers ------------------------------------------------------------------------------

SgViewer *SgDocument::GetViewer(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_viewers.size()))
        throw SgInvalidArgument();
    return m_viewers[index];
}

void SgDocument::SetActiveViewer(SgViewer *viewer)
{
    if (viewer == m_pActiveViewer)
        return;
    m_pActiveViewer = viewer;
    NotifyViewerChanged();
}

bool SgDocument::AddViewer(SgViewer *viewer)
{
    if (!viewer || std::find(m_viewers.begin(), m_viewers.end(), viewer) != m_viewers.end())
        return false;
    m_viewers.push_back(viewer);
    if (!m_pActiveViewer)
        m_pActiveViewer = viewer;
    return true;
}

bool SgDocument::RemoveViewer(SgViewer *viewer)
{
    auto it = std::find(m_viewers.begin(), m_viewers.end(), viewer);
    if (it == m_viewers.end())
        return false;
    m_viewers.erase(it);
    if (m_pActiveViewer == viewer)
        m_pActiveViewer = m_viewers.empty() ? nullptr : m_viewers.front();
    return true;
}


void SgDocument::EnumViewers(ViewerVisitor visit, void *user) const
{
    if (!visit)
        return;
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *viewer : viewers)
        visit(viewer, user);
}


// ---- Layout, callbacks, handles -------------------------------------------------------

void SgDocument::ResetLayout()
{
    m_layout = std::make_unique<SgLayoutNode>();
}

SgTextureManager *SgDocument::GetTextureMngr() const
{
    return m_pfnTextureMngr ? m_pfnTextureMngr(m_pContext, 1) : nullptr;
}

namespace {

SgDocumentEventKind ToolEventKind(int slot)
{
    switch (slot) {
    case 0:
        return SgDocumentEventKind::kToolStarted;
    case 1:
        return SgDocumentEventKind::kToolFinished;
    default:
        return SgDocumentEventKind::kToolNotice;
    }
}

} // namespace

void SgDocument::SetToolNotify(int slot, ToolNotifyFn fn)
{
    if (slot < 0 || slot >= kToolNotifySlots)
        return;
    m_toolNotify[slot] = fn;
    m_toolNotifyTokens[slot].Reset();
    if (!fn)
        return;
    m_toolNotifyTokens[slot] = m_events.Subscribe(ToolEventKind(slot), [fn, slot](const SgDocumentEvent &event) {
        if (event.slot == slot)
            fn(event.document, event.code, event.tool);
    });
}

SgDocument::ToolNotifyFn SgDocument::GetToolNotify(int slot) const
{
    return slot >= 0 && slot < kToolNotifySlots ? m_toolNotify[slot] : nullptr;
}

void SgDocument::NotifyTool(int slot, int code, void *tool)
{
    SgDocumentEvent event;
    event.kind = ToolEventKind(slot);
    event.document = this;
    event.tool = tool;
    event.code = code;
    event.slot = slot;
    m_events.Publish(event);
}

std::string SgDocument::GetDialogMemory(const std::string &name) const
{
    const auto found = m_dialogMemory.find(name);
    return found == m_dialogMemory.end() ? std::string() : found->second;
}

void SgDocument::SetViewerChangedCallback(ViewerChangedFn fn)
{
    m_pfnViewerChanged = fn;
    m_viewerChangedToken.Reset();
    if (fn)
        m_viewerChangedToken = m_events.Subscribe(SgDocumentEventKind::kViewerChanged,
                                                  [fn](const SgDocumentEvent &event) { fn(event.document->GetContext()); });
}

void SgDocument::NotifyViewerChanged()
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kViewerChanged;
    event.document = this;
    event.viewer = m_pActiveViewer;
    m_events.Publish(event);
}

void SgDocument::NotifySelectionChanged()
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kSelectionChanged;
    event.document = this;
    m_events.Publish(event);
}

void SgDocument::NotifySceneChanged(SgNode *node)
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kSceneChanged;
    event.document = this;
    event.node = node;
    m_events.Publish(event);
}

namespace {

void PublishText(SgDocumentEvents &events, SgDocument *document, SgDocumentEventKind kind, const std::string &text,
                 int value)
{
    SgDocumentEvent event;
    event.kind = kind;
    event.document = document;
    event.text = text.c_str();
    event.code = value;
    events.Publish(event);
}

} // namespace

void SgDocument::NotifyCustomEvent(const std::string &text, int value)
{
    PublishText(m_events, this, SgDocumentEventKind::kCustomEvent, text, value);
}

void SgDocument::NotifyEditDone(const std::string &text)
{
    PublishText(m_events, this, SgDocumentEventKind::kEditDone, text, 0);
}

void SgDocument::SetFieldEditCallback(FieldEditFn fn)
{
    m_pfnFieldEdit = fn;
    m_fieldEditToken.Reset();
    if (fn)
        m_fieldEditToken = m_events.Subscribe(SgDocumentEventKind::kFieldEdited, [fn](const SgDocumentEvent &event) {
            const SgFieldEdit &edit = *event.edit;
            fn(event.document, edit.values, edit.valueCount, edit.kind, edit.fieldCount, edit.fields, edit.index,
               edit.mode);
        });
}

void SgDocument::ReportFieldEdit(const double *values, int valueCount, int kind, int fieldCount,
                                 SgField *const *fields, int index, int mode)
{
    const SgFieldEdit edit{values, valueCount, kind, fieldCount, fields, index, mode};
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kFieldEdited;
    event.document = this;
    event.edit = &edit;
    m_events.Publish(event);
}

int SgDocument::GetActiveHandle(int kind) const
{
    return kind >= 0 && kind < kHandleKinds ? m_activeHandles[kind] : -1;
}

void SgDocument::SetActiveHandle(int kind, int handle)
{
    if (kind >= 0 && kind < kHandleKinds)
        m_activeHandles[kind] = handle;
}
