#include "engine/document/SgDocumentLayers.h"

#include <set>
#include <string_view>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentNames.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgLayers.h"
#include "platform/SgError.h"

namespace {

class MatchLayerObject : public FindActionFunc {
public:
    bool Match(SgNode *node) override { return node && node->IsDerivedFrom(SgObject::ClassID()); }
};

// What SgKeyPoint does for a document, on the history the table was given:
// the edits of one call are one undo step, or join the one that is open.
class HistoryKeyPoint {
public:
    explicit HistoryKeyPoint(SgUndoHistory &history) : m_history(history), m_number(history.StartKeyPoint()) {}
    HistoryKeyPoint(const HistoryKeyPoint &) = delete;
    HistoryKeyPoint &operator=(const HistoryKeyPoint &) = delete;
    ~HistoryKeyPoint()
    {
        if (m_number >= 0)
            m_history.EndKeyPoint();
    }

private:
    SgUndoHistory &m_history;
    int m_number;
};

// The first node named `name` below `root`, depth first.
class MatchTableName : public FindActionFunc {
public:
    explicit MatchTableName(const char *name) : m_name(name) {}
    bool Match(SgNode *node) override { return node && node->GetName() == m_name; }

private:
    std::string_view m_name;
};

} // namespace

SgDocumentLayers::SgDocumentLayers(const SgRef<SgSeparator> &root, SgUndoHistory &history)
    : m_root(root), m_history(history)
{
}

SgDocumentLayers::~SgDocumentLayers() = default;

SgLayers *SgDocumentLayers::GetLayers() const
{
    return m_layers.get();
}

void SgDocumentLayers::ForgetLayersNode(bool release)
{
    if (release && m_layers)
        m_layers->ReleaseDocument();
    m_layers.reset();
}

SgNode *SgDocumentLayers::FindLayersNode() const
{
    if (!m_root)
        return nullptr;
    // No table anywhere in the process: there is none below the root either,
    // and a scene of many objects is not walked to learn so.
    if (SgLayers::AliveCount() == 0)
        return nullptr;
    // The writer puts the table first in the root, where the search below
    // meets it before anything else (the root itself is looked at first).
    if (m_root->GetNumChildren() > 0 && m_root->GetName() != SgDocumentNames::kLayersName) {
        SgNode *front = m_root->GetChild(0);
        if (front && front->GetName() == SgDocumentNames::kLayersName && front->IsDerivedFrom(SgLayers::ClassID()))
            return front;
    }
    MatchTableName match(SgDocumentNames::kLayersName);
    SgFindAction find(&match);
    find.Apply(m_root.get());
    SgNode *found = find.m_Found.empty() ? nullptr : find.m_Found.front();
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
    return found;
}

SgLayers *SgDocumentLayers::EnsureLayersNode()
{
    if (!m_root)
        return m_layers.get();
    if (SgNode *found = FindLayersNode()) {
        m_layers = static_cast<SgLayers *>(found);
        return m_layers.get();
    }
    m_layers = new SgLayers;
    m_layers->SetName(SgDocumentNames::kLayersName);
    m_root->AddChildBefore(m_layers.get(), nullptr);
    AddLayer(CLayer{0, SgDocumentNames::kFirstLayer});
    return m_layers.get();
}

int SgDocumentLayers::AddLayer(const CLayer &layer)
{
    if (!m_layers)
        return -1;
    HistoryKeyPoint keyPoint(m_history);
    const int existing = m_layers->FindLayer(layer.name);
    if (existing >= 0)
        return existing;
    const int index = m_layers->AddLayer(layer.name);
    m_iLastAddedLayers = m_layers->GetLayerCount();
    return index;
}

void SgDocumentLayers::ChangeCurrentLayer(int layer)
{
    const int before = m_iCurrentLayer;
    m_iCurrentLayer = layer;
    if (before == layer || !m_layers || !m_history.IsUndoRecording())
        return;
    m_history.AddUndoInfo(new SgUndoInfo(m_layers.get(), [this, before, layer](bool forward) {
        m_iCurrentLayer = forward ? layer : before;
    }));
}

void SgDocumentLayers::DeleteLayer(int index)
{
    if (!m_layers || index < 0 || index >= m_layers->GetLayerCount())
        return;
    HistoryKeyPoint keyPoint(m_history);
    if (m_iCurrentLayer >= index && m_iCurrentLayer > 0)
        ChangeCurrentLayer(m_iCurrentLayer - 1);
    m_layers->DeleteLayer(index);
    if (!m_root)
        return;
    MatchLayerObject match;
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

int SgDocumentLayers::GetLayerCount() const
{
    return m_layers ? m_layers->GetLayerCount() : 0;
}

const std::string &SgDocumentLayers::GetLayerName(int index) const
{
    if (!m_layers)
        throw SgInvalidArgument();
    return m_layers->GetLayerName(index);
}

int SgDocumentLayers::GetLayerFlags(int index) const
{
    if (!m_layers)
        throw SgInvalidArgument();
    return m_layers->GetLayerFlags(index);
}

void SgDocumentLayers::SetLayerName(int index, const char *name)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerName(index, name ? name : "");
}

void SgDocumentLayers::SetLayerFlags(int index, int flags)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerFlags(index, flags);
}

void SgDocumentLayers::SetLayerFlag(int layer, int bits, int on)
{
    if (!m_layers)
        throw SgInvalidArgument();
    m_layers->SetLayerFlag(layer, bits, on != 0);
}
