#include "engine/document/SgForeignObjects.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/core/SgGroup.h"
#include "engine/core/SgPlainGroup.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/object/SgObject.h"

namespace {

// What a subtree holds, as far as finding the parts goes.
struct Content {
    bool draws = false;      // a shape, or an object
    bool holdsObject = false;
};

class PartFinder {
public:
    int Level(SgGroup &parent, const std::vector<SgNode *> &children)
    {
        std::vector<SgNode *> parts;
        for (SgNode *child : children)
            if (child && Scan(child).draws)
                parts.push_back(child);
        if (parts.size() == 1 && !parts.front()->IsObject() && MayLookInto(*parts.front()))
            return LookInto(*parts.front());
        int made = 0;
        std::vector<SgNode *> wrapped;
        for (SgNode *part : parts) {
            if (part->IsObject())
                continue;
            if (MayWrap(*part) && !Scan(part).holdsObject)
                wrapped.push_back(part);
            else if (MayLookInto(*part))
                made += LookInto(*part);
        }
        return made + Wrap(parent, wrapped);
    }

private:
    int LookInto(SgNode &node)
    {
        auto &group = static_cast<SgGroup &>(node);
        // A group shared by several parents is looked into once.
        if (!m_lookedInto.insert(&group).second)
            return 0;
        const std::vector<SgNode *> children = group.GetChildList();
        return Level(group, children);
    }

    // Plain groups and separators only: the other group kinds choose what
    // they draw (a switch, levels of detail) or hold another file's content
    // (an inline), and stay whole.
    static bool MayLookInto(const SgNode &node)
    {
        return node.IsGroup() && !node.IsObject() && SgIsPlainGroup(node);
    }

    // In an object, which scopes traversal state, the part must draw as it
    // did: nothing it sets may have reached the siblings after it.
    static bool MayWrap(const SgNode &node)
    {
        return !node.IsObject() && !node.ChangeReachesLaterSiblings();
    }

    Content Scan(SgNode *node)
    {
        if (auto found = m_content.find(node); found != m_content.end())
            return found->second;
        Content content;
        if (node->IsObject()) {
            content.draws = true;
            content.holdsObject = true;
        } else if (node->IsShape() || node->IsGeometricShape()) {
            content.draws = true;
        } else if (node->IsGroup()) {
            for (SgNode *child : static_cast<SgGroup *>(node)->GetChildList()) {
                if (!child)
                    continue;
                const Content below = Scan(child);
                content.draws |= below.draws;
                content.holdsObject |= below.holdsObject;
            }
        }
        m_content.emplace(node, content);
        return content;
    }

    // Each entry of a wrapped node in `parent` gets an object of its own
    // holding the node, in the node's place.
    static int Wrap(SgGroup &parent, const std::vector<SgNode *> &nodes)
    {
        if (nodes.empty())
            return 0;
        const std::unordered_set<SgNode *> chosen(nodes.begin(), nodes.end());
        std::vector<std::pair<size_t, SgNode *>> placed;
        std::vector<SgNode *> replaced;
        std::vector<SgRef<SgObject>> objects;
        const std::vector<SgNode *> children = parent.GetChildList();
        for (size_t i = 0; i < children.size(); ++i) {
            SgNode *child = children[i];
            if (!chosen.count(child))
                continue;
            SgRef<SgObject> object(new SgObject(false, true));
            if (!object->AddChild(child))
                continue;
            // The part's name names the object in the scene tree and to scripts.
            if (!child->GetName().empty())
                object->SetName(child->GetName().c_str());
            placed.emplace_back(i, object.get());
            replaced.push_back(child);
            objects.push_back(object);
        }
        if (placed.empty())
            return 0;
        // The objects hold the nodes now, so the entries can go.
        parent.DeleteChildren(replaced);
        if (!parent.InsertChildrenAt(placed))
            return 0;
        return static_cast<int>(placed.size());
    }

    std::unordered_map<SgNode *, Content> m_content;
    std::unordered_set<SgNode *> m_lookedInto;
};

} // namespace

int SgForeignObjects::Make(SgGroup &parent, const std::vector<SgNode *> &children)
{
    PartFinder finder;
    return finder.Level(parent, children);
}
