// The layer table a document owns: names, flags, the current layer and the
// objects' layer numbers, through the service the document hands out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgLayers.h"
#include "platform/SgError.h"
#include "tests/engine/document/DocumentFixture.h"

namespace {

class SgDocumentLayersTest : public DocumentFixture {};

// AddLayer returns the index of any layer already carrying the name, whatever the first value in
// braces is. The fixture's document starts with one layer, "Layer0", so "Walls" lands at index 1.
TEST_F(SgDocumentLayersTest, AddingAnExistingLayerNameReturnsItsIndexAndAddsNothing)
{
    EXPECT_EQ(m_document->Layers().AddLayer({1, "Walls"}), 1);
    EXPECT_EQ(m_document->Layers().GetLayerFlags(1), 0) << "a new layer always starts with flags 0";
    // The undo count is taken here so the next two calls, which name existing layers, can be shown
    // to record nothing.
    const int records = m_document->History().GetUndoCount();
    EXPECT_EQ(m_document->Layers().AddLayer({0, "Walls"}), 1);
    EXPECT_EQ(m_document->Layers().AddLayer({0, "Layer0"}), 0);
    EXPECT_EQ(m_document->History().GetUndoCount(), records) << "an existing layer name recorded a change";
    // "walls" differs from "Walls" only in case, so it becomes a third layer at index 2.
    EXPECT_EQ(m_document->Layers().AddLayer({0, "walls"}), 2) << "layer names compare case-sensitively";
    EXPECT_EQ(m_document->Layers().GetLayerCount(), 3);
    // Undo removes only "walls", leaving "Layer0" and "Walls".
    m_document->History().Undo();
    EXPECT_EQ(m_document->Layers().GetLayerCount(), 2) << "one undo should take back one added layer";
}

TEST_F(SgDocumentLayersTest, DeletingALayerMovesObjectsDownAsOneUndoableStep)
{
    // With "Layer0" these four names give layers 0 to 4, and the loop below puts one object on
    // each.
    for (const char *name : {"L1", "L2", "L3", "L4"})
        m_document->Layers().AddLayer({0, name});
    std::vector<SgObject *> objects;
    for (int layer = 0; layer < 5; ++layer)
        objects.push_back(AddObject(("obj" + std::to_string(layer)).c_str(), layer));
    m_document->Layers().SetCurrentLayer(3);

    m_document->Layers().DeleteLayer(2);

    // After layer 2 is deleted, objects above it drop by one (3 to 2, 4 to 3). The object that was
    // on the deleted layer goes to layer 0. The current layer drops the same way, from 3 to 2.
    const int expected[] = {0, 1, 0, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(objects[i]->m_layer.Get(false), expected[i]) << "object that was on layer " << i;
    ASSERT_EQ(m_document->Layers().GetLayerCount(), 4);
    // Index 2 held "L2", so after the deletion it holds "L3".
    EXPECT_EQ(m_document->Layers().GetLayerName(2), "L3");
    EXPECT_EQ(m_document->Layers().GetCurrentLayer(), 2);

    // A single Undo must restore both the layer table and every object's layer number.
    m_document->History().Undo();
    EXPECT_EQ(m_document->Layers().GetLayerCount(), 5) << "one undo should bring the layer back";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(objects[i]->m_layer.Get(false), i) << "undo left object " << i << " on another layer";

    // Out of range: nothing changes.
    m_document->Layers().DeleteLayer(7);
    EXPECT_EQ(m_document->Layers().GetLayerCount(), 5);
}

TEST_F(SgDocumentLayersTest, LayerAndViewerIndicesOutOfRangeRaise)
{
    // Only layer 0 exists, so index 1 is already out of range.
    EXPECT_THROW(m_document->Layers().GetLayerName(1), SgInvalidArgument);
    EXPECT_THROW(m_document->Layers().GetLayerFlags(-1), SgInvalidArgument);
    EXPECT_THROW(m_document->Layers().SetLayerFlags(3, 1), SgInvalidArgument);
    EXPECT_THROW(m_document->Viewers().GetViewer(0), SgInvalidArgument);
    // SetLayerFlag sets or clears the given bits. Setting 5 on flags 0 gives 5, and clearing bit 1
    // then gives 5 & ~1 = 4.
    m_document->Layers().SetLayerFlag(0, 5, 1);
    EXPECT_EQ(m_document->Layers().GetLayerFlags(0), 5);
    m_document->Layers().SetLayerFlag(0, 1, 0);
    EXPECT_EQ(m_document->Layers().GetLayerFlags(0), 4);
}

TEST_F(SgDocumentLayersTest, ALayersNodeIsFoundOrMadeAfterTheSceneWasReplaced)
{
    // Clearing the scene drops its layers node, so the service reports no table, counts 0 layers
    // and refuses AddLayer with -1.
    m_document->ClearScene(false);
    EXPECT_EQ(m_document->Layers().GetLayers(), nullptr) << "a layer table that left the scene is still in use";
    EXPECT_EQ(m_document->Layers().GetLayerCount(), 0);
    EXPECT_EQ(m_document->Layers().AddLayer({0, "Lost"}), -1);
    // EnsureLayersNode makes a new node as the root's first child, holding the default "Layer0". A
    // later call finds that node rather than adding another.
    SgLayers *layers = m_document->Layers().EnsureLayersNode();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(m_root->GetChild(0), layers);
    EXPECT_EQ(m_document->Layers().GetLayerName(0), "Layer0");
    EXPECT_EQ(m_document->Layers().EnsureLayersNode(), layers) << "a second call should find the same node";
}

} // namespace
