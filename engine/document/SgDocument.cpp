#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentNames.h"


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

bool IsEventHandler(SgNode *node)
{
    return node->IsDerivedFrom(SgEventHandler::ClassID());
}
} // namespace

// ---- Construction ---------------------------------------------------------------

SgDocument::SgDocument()
    : m_events(this), m_history(std::make_unique<SgUndoHistory>()),
      m_selection(std::make_unique<SgDocumentSelection>()), m_formulas(std::make_unique<SgDocumentFormulas>()),
      m_layers(std::make_unique<SgDocumentLayers>(m_root, *m_history)),
      m_viewers(std::make_unique<SgDocumentViewers>(*this, m_events)),
      m_files(std::make_unique<SgDocumentFiles>(*this))
{
}

SgDocument::SgDocument(FullTag) : SgDocument()
{
    m_pStorage = std::make_unique<SgStorageManager>();

    SgRef<SgSeparator> root = new SgSeparator;
    root->SetRoot(true);
    root->SetName(SgDocumentNames::kRootName);
    SetRoot(root.get());

    m_selectionHandler = new SgSelectionHandler;
    m_selectionHandler->SetDocumentHack(this);
    // Postponed: the handler is asked after everything else under the root,
    // so a manipulator inside an object and the running creation or fence
    // tool see a press first. Transform tools answer 0 on the press, so the
    // click still reaches the selection; a drag that starts on a gizmo makes
    // its tool the grabbing handler and keeps the following events.
    m_selectionHandler->SetPostponed(true);
    m_root->AddChild(m_selectionHandler.get());
    m_selection->SetHandler(m_selectionHandler.get());
    // What follows from the scene, and is not recorded with it, is brought
    // up to date once records were replayed: the place of the selection's
    // stand-in.
    m_history->SetAfterReplay([this] {
        if (m_selectionHandler)
            m_selectionHandler->RecentreStandIn();
    });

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

    // The layer table at the front of the root, with its first layer.
    m_layers->EnsureLayersNode();

    m_font = new SgFont;

    m_layers->SetCurrentLayer(0);
    m_history->SetUndoRecording(true);
    m_layout = std::make_unique<SgLayoutNode>();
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
    m_history->SetUndoRecording(false);
    m_history->ResetUndo();
    m_selection->ClearSelectedFields();
    m_pCopy.reset();
    // Handlers keep the document they were given whatever graph they leave:
    // they are told explicitly.
    if (m_animationMngr)
        m_animationMngr->SetDocumentHack(nullptr);
    m_animationMngr.reset();
    m_pStorage.reset();
    m_viewers->DetachViewers();
    // Nodes that the owner still holds must not call back into a dead document.
    if (m_root)
        m_root->ReleaseDocument();
    if (m_selectionHandler)
        m_selectionHandler->SetDocumentHack(nullptr);
    m_selection->SetHandler(nullptr);
    m_layers->ForgetLayersNode(true);
    m_root.reset();
    m_selectionHandler.reset();
    m_font.reset();
    m_files->ForgetUnviewedTrees();
    // What the scene's formulas kept goes with the document, also when
    // nodes of it live on elsewhere.
    m_formulas->Close();
}

void SgDocument::SetRoot(SgSeparator *root)
{
    // Installing a scene is no edit; recording stays off until the owner
    // switches it on again (the full document's constructor does).
    m_history->SetUndoRecording(false);
    if (root == m_root.get())
        return;
    if (m_root)
        m_root->ReleaseDocument();
    m_root = root;
    if (m_root)
        m_root->SetDocument(this);
    m_events.NotifySceneChanged();
}

// ---- What the object model calls -----------------------------------------------

bool SgDocument::IsUndoRecording() const
{
    return m_history->IsUndoRecording();
}

void SgDocument::SetUndoRecording(bool record)
{
    m_history->SetUndoRecording(record);
}

void SgDocument::AddUndoInfo(SgUndoInfo *info)
{
    m_history->AddUndoInfo(info);
}

void SgDocument::UpdateSceneManager(SgNode *node)
{
    if (!node)
        return;
    m_events.NotifySceneChanged(node);
    Viewers().UpdateSceneManagers(node);
}

SgUndoOriginScope::SgUndoOriginScope(SgDocument *document, int origin)
    : m_pHistory(document ? &document->History() : nullptr), m_iPrevious(m_pHistory ? m_pHistory->GetUndoOrigin() : 0)
{
    if (m_pHistory)
        m_pHistory->SetUndoOrigin(origin);
}

SgUndoOriginScope::~SgUndoOriginScope()
{
    if (m_pHistory)
        m_pHistory->SetUndoOrigin(m_iPrevious);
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
    m_selection->DeselectAll();
    if (m_root) {
        const std::vector<SgNode *> children = m_root->GetChildList();
        for (SgNode *child : children) {
            if (IsEventHandler(child))
                continue;
            if (keepLayers && child->IsDerivedFrom(SgLayers::ClassID()))
                continue;
            // A table that left the scene is no longer the document's: the
            // next one is found (or made) by EnsureLayersNode.
            if (child == m_layers->GetLayers())
                m_layers->ForgetLayersNode(false);
            m_root->DeleteChild(child);
        }
    }
    if (m_animationMngr)
        m_animationMngr->GetScenario().Clear(true);
    m_events.NotifySceneChanged();
}

int SgDocument::RemoveChild(SgGroup *group, SgNode *node)
{
    // The document's handlers and tools (selection, navigation, gizmos) sit
    // among the scene's nodes but are none of its content: taken out, the
    // views would lose what answers the mouse, and no undo step could
    // bring it back, as the scene's text never held it.
    if (node && (IsEventHandler(node) || node->IsTool() || node->IsManipulator()))
        return 0;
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
        const std::vector<SgNode *> fathers = node->GetFatherList().ToVector();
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

// ---- Layout, callbacks, handles -------------------------------------------------------

void SgDocument::ResetLayout()
{
    m_layout = std::make_unique<SgLayoutNode>();
}

SgTextureManager *SgDocument::GetTextureMngr() const
{
    return m_pfnTextureMngr ? m_pfnTextureMngr(1) : nullptr;
}

