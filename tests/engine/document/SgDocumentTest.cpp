/*
 * Tests of the scene a new document builds and of the document's whole-scene operations: clearing
 * it, removing children with a count, finding by exact name, and letting nodes go when the
 * document is destroyed. Each test works on the fixture's document and root, and uses AddObject to
 * place named objects. ClassNames flattens a group's children into one comma-separated string of
 * class names, so a whole expected scene is compared as a single string. The last test builds a
 * chain 20000 separators deep on a 256 KiB stack, and the document must join it and release it
 * there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/nodes/properties/SgEnvironment.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "platform/SgError.h"
#include "utilities/math/Color.h"
#include "tests/engine/core/OnOwnStack.h"
#include "tests/engine/document/DocumentFixture.h"

namespace {

// For example, a root holding SgLayers and then SgMaterial gives "SgLayers,SgMaterial"; an empty
// group gives "".
std::string ClassNames(const SgGroup &group)
{
    std::string names;
    for (SgNode *child : group.GetChildList())
        names += (names.empty() ? "" : ",") + std::string(child->GetClassName());
    return names;
}

class SgDocumentTest : public DocumentFixture {};

TEST_F(SgDocumentTest, NewDocumentHoldsTheDefaultScene)
{
    EXPECT_EQ(m_root->GetName(), "ROOT");
    EXPECT_TRUE(m_root->IsRoot()) << "the scene root should carry the document-root mark";
    // The order matters: the checks below read the layers at index 0, the material at 2 and the
    // shape hints at 4.
    EXPECT_EQ(ClassNames(*m_root), "SgLayers,SgSelectionHandler,SgMaterial,SgEnvironment,SgShapeHints");
    for (SgNode *child : m_root->GetChildList())
        EXPECT_EQ(child->GetDocument(), m_document.get()) << child->GetClassName() << " does not know its document";

    auto *material = static_cast<SgMaterial *>(m_root->GetChild(2));
    ASSERT_EQ(material->m_diffuseColor.GetCount(), 1);
    EXPECT_EQ(material->m_diffuseColor.GetValue(0, false), Color(0, 0.4, 1.0, 1.0));
    EXPECT_EQ(material->m_ambientColor.GetValue(0, false), Color(0, 0.4, 1.0, 1.0));
    EXPECT_EQ(material->m_specularColor.GetValue(0, false), Color(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(material->m_shininess.GetValue(0, false), 1.0f);
    EXPECT_EQ(static_cast<SgShapeHints *>(m_root->GetChild(4))->m_shapeType.Get(false), 1);

    EXPECT_EQ(m_document->Layers().GetLayers(), m_root->GetChild(0));
    ASSERT_EQ(m_document->Layers().GetLayerCount(), 1);
    EXPECT_EQ(m_document->Layers().GetLayerName(0), "Layer0");
    EXPECT_EQ(m_document->Layers().GetLayerFlags(0), 0);
    EXPECT_EQ(m_document->Layers().GetCurrentLayer(), 0);

    ASSERT_NE(m_document->GetDefaultFont(), nullptr);
    EXPECT_EQ(m_root->IndexOf(m_document->GetDefaultFont()), -1)
        << "the default font must not be part of the scene";
    EXPECT_NE(m_document->GetStorageManager(), nullptr);
    EXPECT_NE(m_document->GetAnimationMngr(), nullptr);
    EXPECT_NE(m_document->GetCopyBuffer(), nullptr);

    EXPECT_TRUE(m_document->IsUndoRecording());
    EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty()) << "building the default scene left undo records";
    EXPECT_EQ(m_document->Viewers().GetViewerCount(), 0);
    EXPECT_EQ(m_document->Files().GetCachedDownload(), 1);
    ASSERT_NE(m_document->GetLayoutRoot(), nullptr);
    EXPECT_EQ(m_document->GetLayoutRoot()->m_iKind, 1);
    EXPECT_EQ(m_document->GetLayoutRoot()->GetLeafCount(), 1);

    // Kinds 0 to 5. The first three match the SgDocumentViewersTest defaults; the last two are
    // unset, -1.
    const int handles[] = {5, 2, 6, 0, -1, -1};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(m_document->Viewers().GetActiveHandle(kind), handles[kind]) << "handle kind " << kind;
}

TEST_F(SgDocumentTest, ClearingTheSceneKeepsHandlersAndOptionallyLayers)
{
    struct Case {
        const char *what;
        std::function<void(SgDocument &)> clear;
        const char *left;
    };
    const Case cases[] = {
        {"ClearScene(false)", [](SgDocument &d) { d.ClearScene(false); }, "SgSelectionHandler"},
        {"ClearScene(true)", [](SgDocument &d) { d.ClearScene(true); }, "SgLayers,SgSelectionHandler"},
        {"RemoveChild(null, null)", [](SgDocument &d) { d.RemoveChild(nullptr, nullptr); },
         "SgLayers,SgSelectionHandler"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's SetUp is run again so each case adds its box to a newly created document.
        SetUp();
        AddObject("box", 0);
        c.clear(*m_document);
        EXPECT_EQ(ClassNames(*m_root), c.left);
    }
}

TEST_F(SgDocumentTest, RemoveChildCountsWhatItRemoved)
{
    SgObject *a = AddObject("a", 0);
    SgRef<SgSeparator> group = new SgSeparator;
    m_root->AddChild(group.get());
    group->AddChild(a);
    group->AddChild(new SgSeparator);
    EXPECT_EQ(m_document->RemoveChild(group.get(), m_root->GetChild(0)), 0) << "not a child of that group";
    // AddObject put a in the root, and the group holds it too, so removing it everywhere counts 2.
    // The root then holds its five default children plus the group, which moves to index 5.
    EXPECT_EQ(m_document->RemoveChild(nullptr, a), 2) << "a stood in the root and in the group";
    EXPECT_EQ(m_root->IndexOf(group.get()), 5);
    // The group's only child left is the inner separator, so clearing the group counts 1.
    EXPECT_EQ(m_document->RemoveChild(group.get(), nullptr), 1);
    EXPECT_EQ(group->GetChildsCount(), 0);
}

TEST_F(SgDocumentTest, FindsNodesAndFieldsByExactName)
{
    SgObject *box = AddObject("Box", 0);
    EXPECT_EQ(m_document->FindNode("Box"), box);
    // Matching is case-sensitive, and class names do not count as node names.
    EXPECT_EQ(m_document->FindNode("box"), nullptr);
    EXPECT_EQ(m_document->FindNode("Material"), nullptr) << "a class name is no node name";
    EXPECT_EQ(m_document->FindField(m_root, "Box", "layer"), &box->m_layer);
    EXPECT_EQ(m_document->FindField(m_root, "Nothing", "layer"), nullptr);
}

TEST_F(SgDocumentTest, NodesTheOwnerKeepsForgetTheDestroyedDocument)
{
    SgRef<SgObject> kept = AddObject("kept", 0);
    // These references keep both nodes alive past the document's reset.
    SgRef<SgSeparator> root = m_root;
    m_document.reset();
    EXPECT_EQ(kept->GetDocument(), nullptr);
    EXPECT_EQ(root->GetDocument(), nullptr);
    kept->m_layer = 3; // no document to record into
    EXPECT_EQ(kept->m_layer.Get(false), 3);
}

// A scene built by a program can be nested far deeper than a file's: joining
// the document and leaving it as the document goes walk it without a frame
// per level (a thread of a quarter mebibyte holds some hundreds of frames).
// What a Boolean holds as its operands joins and leaves with it: an operand
// kept past its document must not record its edits into the dead one.
TEST_F(SgDocumentTest, AChainDeeperThanTheStackJoinsAndLeavesTheDocument)
{
    constexpr int kLevels = 20000;
    // 256 << 10 is 262144 bytes. At 20000 levels this holds only if joining and leaving do not use
    // a stack frame per level.
    RunOnOwnStack(size_t{256} << 10, [&] {
        SgRef<SgSphere> operand = new SgSphere;
        SgRef<SgBoolean> boolean = new SgBoolean;
        boolean->GetSeparator()->AddChild(operand.get());
        std::vector<SgSeparator *> levels;
        levels.reserve(kLevels);
        SgNode *below = boolean.get();
        // Each new level wraps the one below, so the last one made is the top of the chain.
        for (int i = 0; i < kLevels; ++i) {
            auto *level = new SgSeparator;
            level->AddChild(below);
            levels.push_back(level);
            below = level;
        }
        SgRef<SgSeparator> top = levels.back();
        // One AddChild on the root joins the whole chain, down to the operand inside the Boolean's
        // separator.
        m_root->AddChild(top.get());
        int outside = 0;
        for (SgSeparator *level : levels)
            outside += level->GetDocument() != m_document.get();
        EXPECT_EQ(outside, 0) << "levels of " << kLevels << " that did not join";
        EXPECT_EQ(boolean->GetDocument(), m_document.get());
        EXPECT_EQ(operand->GetDocument(), m_document.get());

        m_document.reset();
        int stayed = 0;
        for (SgSeparator *level : levels)
            stayed += level->GetDocument() != nullptr;
        EXPECT_EQ(stayed, 0) << "levels of " << kLevels << " that kept the document gone";
        EXPECT_EQ(boolean->GetDocument(), nullptr);
        EXPECT_EQ(operand->GetDocument(), nullptr) << "an operand kept the document gone";
        // The operand outlives the document, so this edit must still work with no document to
        // record into.
        operand->m_radius = 2.0;
        EXPECT_DOUBLE_EQ(operand->m_radius.Get(), 2.0);
    });
}

} // namespace
