/*
 * Tests the layers dialog against a windowless tree-list model. The fixture builds a document
 * whose one layer is "Layer0" with two objects on it, sets up a model that measures text at 6
 * pixels per character with 16-pixel rows in a 300 x 200 client under a 20-pixel header, wires
 * model and list to each other, then runs OnInitDialog. Tests drive the dialog through its
 * handlers and through simulated presses on cells, and read back the layer table, the objects'
 * fields, the undo history and the model's texts and images. TearDown unhooks the listener and
 * clears the selection while the document is still alive.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/CLayersDlg.h"
#include "engine/SgNodara.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "platform/SgDiagHandler.h"

namespace {

using Model = SgTreeListModel;
using Item = Model::Item;

// Six pixels per character whatever the flag, so "Layer0" measures 36.
int Width(const std::string &text, bool) { return int(text.size()) * 6; }

// A document with "Layer0" and two objects on it, one of them unnamed, and
// the dialog's list in a model of 300 x 200 pixels.
class CLayersDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        SgNodara::Init();
        // The layers node is ensured before objects are added; the list is expected to show one
        // layer, "Layer0".
        document.Layers().EnsureLayersNode();
        named = AddObject("box");
        // Left unnamed on purpose; the list shows it as "Object".
        unnamed = AddObject("");
        model.SetMeasure(Width);
        model.SetItemHeight(16);
        model.SetClientSize(300, 200);
        model.SetHeaderHeight(20);
        // The model reports to the list and the list is attached to the model before OnInitDialog
        // fills it.
        model.SetListener(&dialog.GetList());
        dialog.GetList().Attach(model);
        dialog.OnInitDialog();
    }
    void TearDown() override
    {
        // Cleared before the members are destroyed, so the model is left with no listener while
        // the dialog goes.
        model.SetListener(nullptr);
        if (SgSelectionHandler *handler = document.GetSelectionHandler())
            handler->DeselectAll();
    }
    SgObject *AddObject(const char *name)
    {
        auto *object = new SgObject;
        object->SetName(name);
        document.GetRoot()->AddChild(object);
        return object;
    }
    std::vector<std::string> Texts(Item parent)
    {
        std::vector<std::string> texts;
        // Walks the children until the null item.
        for (Item c = model.GetChildItem(parent); c; c = model.GetNextSiblingItem(c))
            texts.push_back(model.GetItemText(c));
        return texts;
    }
    // A press on the cell of `column` in the item's row.
    void Click(Item item, int column)
    {
        Model::Rect r;
        // Scrolled into view first so the cell has a rectangle; the press lands 2 and 3 pixels
        // inside its top-left corner.
        model.EnsureVisible(item, -1);
        ASSERT_TRUE(model.GetItemRect(item, column, true, r));
        model.LeftDown(r.left + 2, r.top + 3, false);
    }

    // Made first and gone last: the dialog and the list hold into it.
    std::unique_ptr<SgDocument, void (*)(SgDocument *)> holder{(SgNodara::Init(), SgDocument::Create()),
                                                               &SgDocument::Destroy};
    SgDocument &document = *holder;
    Model model;
    CLayersDlg dialog{&document};
    SgObject *named = nullptr;
    SgObject *unnamed = nullptr;
};

TEST_F(CLayersDlgTest, ListsLayersWithTheirObjectsAndNamesTheUnnamedObject)
{
    ASSERT_EQ(model.GetColumnCount(), 4);
    EXPECT_EQ(model.GetColumnText(0), "Layer");
    EXPECT_EQ(model.GetColumnText(3), "Hide");
    ASSERT_EQ(Texts(Model::kRoot), std::vector<std::string>{"Layer0"});
    Item layer = dialog.GetList().GetLayerItem(0);
    EXPECT_EQ(Texts(layer), (std::vector<std::string>{"box", "Object"}));
    // Column 1 holds the layer number, column 2 the current-layer image and column 3 the eye.
    EXPECT_EQ(model.GetItemText(layer, 1), "0");
    EXPECT_EQ(model.GetItemImage(layer, 2), CLayersList::kImgCurrentLayer);
    EXPECT_EQ(model.GetItemImage(layer, 3), CLayersList::kImgVisible);
}

TEST_F(CLayersDlgTest, AddLayerMakesLayerOneCurrentAndMovesTheSelection)
{
    // Only the named object is selected, so only it moves to the new layer; the unnamed one stays
    // on layer 0.
    document.GetSelectionHandler()->Select(named, 0);
    dialog.OnAddLayer();
    ASSERT_EQ(document.Layers().GetLayerCount(), 2);
    EXPECT_EQ(document.Layers().GetLayerName(1), "Layer1");
    EXPECT_EQ(document.Layers().GetCurrentLayer(), 1);
    EXPECT_EQ(named->m_layer.Get(false), 1);
    EXPECT_EQ(unnamed->m_layer.Get(false), 0);
    EXPECT_EQ(Texts(dialog.GetList().GetLayerItem(1)), std::vector<std::string>{"box"});
    EXPECT_EQ(model.GetItemImage(dialog.GetList().GetLayerItem(1), 2), CLayersList::kImgCurrentLayer);
    EXPECT_EQ(model.GetItemImage(dialog.GetList().GetLayerItem(0), 2), CLayersList::kImgOtherLayer);
}

TEST_F(CLayersDlgTest, ClickingTheHideCellHidesTheLayerWithoutRenaming)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    // The first press selects the layer's row, the second toggles its Hide cell.
    Click(layer, 0);
    Click(layer, 3);
    EXPECT_TRUE(document.Layers().GetLayerFlags(0) & CLayersList::kLayerHidden);
    EXPECT_EQ(model.GetItemImage(layer, 3), CLayersList::kImgHidden);
    EXPECT_FALSE(model.IsEditing());
    Click(layer, 0);
    // After the Hide press, one press on the name must not start renaming yet.
    EXPECT_FALSE(model.IsEditing()) << "the Hide click took the selection away";
    // A second click on the name of the selected layer starts renaming.
    Click(layer, 0);
    ASSERT_TRUE(model.IsEditing());
    model.EndEditLabel(std::string("Walls"));
    EXPECT_EQ(document.Layers().GetLayerName(0), "Walls");
}

// Hide All hides every layer, those shown and those hidden already, as one
// undo step, and the list shows each hidden.
TEST_F(CLayersDlgTest, HideAllHidesEveryLayerInOneStep)
{
    dialog.OnAddLayer();
    dialog.OnAddLayer();
    ASSERT_EQ(document.Layers().GetLayerCount(), 3);
    // Layer 1 is hidden before the history is reset, so the only undo step left is Hide All's.
    document.Layers().SetLayerFlags(1, document.Layers().GetLayerFlags(1) | CLayersList::kLayerHidden);
    document.History().ResetUndo();
    dialog.OnHideAll();
    for (int layer = 0; layer < document.Layers().GetLayerCount(); ++layer) {
        EXPECT_TRUE(document.Layers().GetLayerFlags(layer) & CLayersList::kLayerHidden) << "layer " << layer;
        EXPECT_EQ(model.GetItemImage(dialog.GetList().GetLayerItem(layer), 3), CLayersList::kImgHidden)
            << "layer " << layer;
    }
    // One Undo shows layers 0 and 2 again and leaves layer 1 hidden as it was before.
    document.History().Undo();
    EXPECT_FALSE(document.Layers().GetLayerFlags(0) & CLayersList::kLayerHidden) << "one undo did not show layer 0 again";
    EXPECT_TRUE(document.Layers().GetLayerFlags(1) & CLayersList::kLayerHidden) << "the undo showed a layer hidden before";
    EXPECT_FALSE(document.Layers().GetLayerFlags(2) & CLayersList::kLayerHidden);
}

TEST_F(CLayersDlgTest, ACancelledRenameChangesNothing)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    model.Expand(layer, Model::kExpand);
    Item object = model.GetChildItem(layer);
    ASSERT_TRUE(model.EditLabel(object, 0));
    // std::nullopt ends the edit as a cancel; the object keeps "box".
    model.EndEditLabel(std::nullopt);
    EXPECT_EQ(named->GetName(), "box");
    EXPECT_EQ(model.GetItemText(object), "box");
    ASSERT_TRUE(model.EditLabel(object, 0));
    model.EndEditLabel(std::string("crate"));
    EXPECT_EQ(named->GetName(), "crate");
}

TEST_F(CLayersDlgTest, ClickingAnObjectsHideCellTogglesItsHideField)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    model.Expand(layer, Model::kExpand);
    Item object = model.GetChildItem(layer);
    Click(object, 3);
    // Each press toggles the field: 1, then back to 0.
    EXPECT_EQ(named->m_hide.Get(false), 1);
    Click(object, 3);
    EXPECT_EQ(named->m_hide.Get(false), 0);
}

TEST_F(CLayersDlgTest, ACollapsedLayerStaysCollapsedAfterRefresh)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    model.Expand(layer, Model::kExpand);
    // Expanding is written into the layer's flags, which is what a refresh rebuilds from.
    EXPECT_TRUE(document.Layers().GetLayerFlags(0) & CLayersList::kLayerExpanded);
    dialog.OnRefresh();
    // The item is fetched again after the refresh rather than reusing the old handle.
    layer = dialog.GetList().GetLayerItem(0);
    EXPECT_TRUE(model.GetItemState(layer) & Model::kExpanded);
    model.Expand(layer, Model::kCollapse);
    dialog.OnRefresh();
    EXPECT_FALSE(model.GetItemState(dialog.GetList().GetLayerItem(0)) & Model::kExpanded);
}

TEST_F(CLayersDlgTest, DeletingSeveralSelectedLayersDeletesEachOnce)
{
    // Added straight to the document, so a refresh is needed before the list shows them.
    document.Layers().AddLayer(CLayer{0, "Layer1"});
    document.Layers().AddLayer(CLayer{0, "Layer2"});
    dialog.OnRefresh();
    model.SelectItem(dialog.GetList().GetLayerItem(1));
    // Adds layer 2 to the selection holding layer 1; after one delete only Layer0 is left.
    model.ToggleSelect(dialog.GetList().GetLayerItem(2), 0);
    dialog.OnDelLayer();
    EXPECT_EQ(document.Layers().GetLayerCount(), 1);
    EXPECT_EQ(document.Layers().GetLayerName(0), "Layer0");
    EXPECT_EQ(Texts(Model::kRoot), std::vector<std::string>{"Layer0"});
}

TEST_F(CLayersDlgTest, AddToSelectSelectsTheChosenObjects)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    model.Expand(layer, Model::kExpand);
    Item object = model.GetChildItem(layer);
    model.SelectItem(object);
    // The chosen list row's object becomes the document's selection, one object.
    dialog.OnAddToSelect();
    EXPECT_EQ(document.GetSelectionHandler()->GetSelCount(), 1);
}

TEST_F(CLayersDlgTest, AnObjectDeletedFromTheSceneLeavesNoDanglingRecord)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    model.Expand(layer, Model::kExpand);
    Item object = model.GetChildItem(layer);
    // The row still refers to the deleted object; pressing it and refreshing must leave only the
    // unnamed object listed.
    document.GetRoot()->DeleteChild(named);
    // The list's entry still holds the object, so a click on it is safe.
    Click(object, 3);
    dialog.OnRefresh();
    EXPECT_EQ(Texts(dialog.GetList().GetLayerItem(0)), std::vector<std::string>{"Object"});
}

} // namespace

namespace {

// A main-window undo takes an object away while its row is listed: hiding
// or renaming it there says so, changes nothing of the object that went,
// and the list is read again from the scene.
TEST_F(CLayersDlgTest, HidingOrRenamingAnObjectThatWentIsSaidAndTheListIsReadAgain)
{
    // Runs once as a hide and once as a rename, from the same starting state.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "rename" : "hide");
        Item layer = dialog.GetList().GetLayerItem(0);
        model.Expand(layer, Model::kExpand);
        Item object = model.GetChildItem(layer);
        ASSERT_EQ(model.GetItemText(object), named->GetName());
        // Keeps the object alive after DeleteChild so its fields can be read afterwards.
        SgRef<SgObject> went(named);
        document.GetRoot()->DeleteChild(named);  // as an undo of its creation
        // Made after the deletion, so only the edit's message is captured.
        SgDiagCapture capture;
        if (rename) {
            ASSERT_TRUE(model.EditLabel(object, 0));
            model.EndEditLabel(std::string("crate"));
        } else {
            Click(object, 3);
        }
        EXPECT_NE(capture.GetText().find("gone"), std::string::npos) << capture.GetText();
        EXPECT_EQ(went->m_hide.Get(false), 0);
        EXPECT_EQ(went->GetName(), "box");
        // No refresh was called: the edit itself must have read the list again.
        EXPECT_EQ(Texts(dialog.GetList().GetLayerItem(0)), std::vector<std::string>{"Object"});
        // Puts a new "box" back and refreshes so the next pass starts as the first did.
        named = AddObject("box");
        dialog.OnRefresh();
    }
}

TEST_F(CLayersDlgTest, ANewSceneEmptiesTheListOfItsObjects)
{
    Item layer = dialog.GetList().GetLayerItem(0);
    ASSERT_EQ(Texts(layer).size(), 2u);
    // The objects go with the scene: the list drops its items and holds no
    // record of them.
    document.ClearScene(true);
    layer = dialog.GetList().GetLayerItem(0);
    ASSERT_NE(layer, 0u);
    EXPECT_TRUE(Texts(layer).empty());
}

} // namespace

// An object on a layer the document's table lacks is listed under that
// layer's number, marked missing: found, hidden from there, and moved onto
// the current layer, after which the missing layer goes from the list.
TEST_F(CLayersDlgTest, AnObjectOnAMissingLayerIsListedAndCanBeHiddenAndMoved)
{
    // The table has only layer 0, so layer 2 is missing.
    SgObject *stray = AddObject("ring");
    stray->m_layer = 2;
    dialog.OnRefresh();
    Item missing = 0;
    for (Item item = model.GetChildItem(Model::kRoot); item; item = model.GetNextSiblingItem(item))
        if (model.GetItemText(item) == CLayersList::MissingLayerText(2))
            missing = item;
    ASSERT_NE(missing, 0u) << "the ring is listed nowhere";
    EXPECT_EQ(model.GetItemText(missing, CLayersList::kColNumber), "2");
    EXPECT_EQ(Texts(missing), std::vector<std::string>{"ring"});
    const int current = document.Layers().GetCurrentLayer();
    // Pressing the missing row's select cell must leave the current layer as it was.
    Click(missing, CLayersList::kColSelect);
    EXPECT_EQ(document.Layers().GetCurrentLayer(), current) << "a missing layer cannot be current";
    Click(missing, CLayersList::kColHide);
    EXPECT_EQ(stray->m_hide.Get(false), 1);
    Click(missing, CLayersList::kColHide);
    EXPECT_EQ(stray->m_hide.Get(false), 0);
    // EditLabel may refuse; if an edit does start, ending it must not rename.
    if (model.EditLabel(missing, 0))
        model.EndEditLabel(std::string("x"));
    EXPECT_EQ(model.GetItemText(missing), CLayersList::MissingLayerText(2)) << "a missing layer has no name to change";
    // None of these presses or edits added layer 2 to the table.
    EXPECT_EQ(document.Layers().GetLayerCount(), 1);

    document.GetSelectionHandler()->Select(stray, 0);
    // The selected stray moves to the current layer, and its missing row is expected to disappear.
    dialog.OnAddToLayer();
    EXPECT_EQ(stray->m_layer.Get(false), current);
    for (Item item = model.GetChildItem(Model::kRoot); item; item = model.GetNextSiblingItem(item))
        EXPECT_NE(model.GetItemText(item), CLayersList::MissingLayerText(2));
}

// An object on a missing layer is drawn as if on layer 0: the missing
// layer's eye shows what Layer0's says, as Layer0's eye changes.
TEST_F(CLayersDlgTest, AMissingLayerShowsTheHiddenStateOfLayer0ThatGovernsIt)
{
    SgObject *stray = AddObject("ring");
    stray->m_layer = 2;
    dialog.OnRefresh();
    // Yields -1 when no row for missing layer 2 is found.
    auto missingEye = [this] {
        for (Item item = model.GetChildItem(Model::kRoot); item; item = model.GetNextSiblingItem(item))
            if (model.GetItemText(item) == CLayersList::MissingLayerText(2))
                return model.GetItemImage(item, CLayersList::kColHide);
        return -1;
    };
    EXPECT_EQ(missingEye(), CLayersList::kImgVisible);
    // Layer0's eye is pressed; the missing row must follow at once, and again after a refresh.
    Click(dialog.GetList().GetLayerItem(0), CLayersList::kColHide);
    ASSERT_TRUE(document.Layers().GetLayerFlags(0) & 1);
    EXPECT_EQ(missingEye(), CLayersList::kImgHidden) << "Layer0 hides the ring, the list shows it visible";
    dialog.OnRefresh();
    EXPECT_EQ(missingEye(), CLayersList::kImgHidden);
    Click(dialog.GetList().GetLayerItem(0), CLayersList::kColHide);
    EXPECT_EQ(missingEye(), CLayersList::kImgVisible);
}

TEST_F(CLayersDlgTest, CancelTakesBackWhatTheListChangedAndOkKeepsItAsOneStep)
{
    // The whole document as "kvrx" text; equal strings mean equal document state.
    auto saved = [this] {
        std::ostringstream text;
        document.Files().SaveStream(nullptr, &text, "kvrx");
        return text.str();
    };
    const struct {
        const char *name;
        bool addLayerFirst;
        bool ok;
    } cases[] = {{"hide, Cancel", false, false}, {"Add Layer, hide, Cancel", true, false}, {"hide, OK", false, true}};
    for (const auto &c : cases) {
        // Reset for each case so an Undo after OK takes back only this case's step.
        document.History().ResetUndo();
        const std::string before = saved();
        // Marks the start of the dialog session whose changes Cancel takes back.
        dialog.Opened();
        if (c.addLayerFirst) {
            CCadDlg::Acting acting(dialog);
            dialog.OnAddLayer();
        }
        Item layer = dialog.GetList().GetLayerItem(0);
        Click(layer, 0);
        Click(layer, 3);
        ASSERT_TRUE(document.Layers().GetLayerFlags(0) & CLayersList::kLayerHidden) << c.name;
        // Made before closing; neither OK nor Cancel may write a message.
        SgDiagCapture capture;
        if (c.ok) {
            dialog.OnOK();
            EXPECT_NE(saved(), before) << c.name;
            // A single Undo after OK must restore the text taken before, so OK kept one step.
            document.History().Undo();
        } else {
            dialog.OnCancel();
        }
        EXPECT_EQ(saved(), before) << c.name << (c.ok ? ": one undo after OK" : ": Cancel");
        EXPECT_EQ(capture.GetText(), "") << c.name << ": nothing is to be said";
    }
}

// The current layer is part of what the layer table says: whatever takes a
// change of the table back (Undo after OK, Cancel) or makes it again (Redo)
// gives the current layer of that moment back, so that no new object joins
// a layer the table no longer has.
TEST_F(CLayersDlgTest, UndoRedoAndCancelOfLayerChangesGiveTheCurrentLayerBack)
{
    enum class Then { OkUndo, OkUndoRedo, Cancel };
    const struct {
        const char *name;
        int extraLayers;   // added (and made current, the last one) before the dialog opens
        bool deleteLayer1; // instead of Add Layer
        Then then;
        int layers;
        int current;
    } cases[] = {
        {"Add Layer, OK, Undo", 0, false, Then::OkUndo, 1, 0},
        {"Add Layer, OK, Undo, Redo", 0, false, Then::OkUndoRedo, 2, 1},
        {"Add Layer, Cancel", 0, false, Then::Cancel, 1, 0},
        // The row chosen for deleting is the current layer as it is deleted.
        {"Del Layer, OK, Undo", 2, true, Then::OkUndo, 3, 1},
        {"Del Layer, OK, Undo, Redo", 2, true, Then::OkUndoRedo, 2, 0},
        {"Del Layer, Cancel", 2, true, Then::Cancel, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes from the end until one layer is left, then makes it current.
        while (document.Layers().GetLayerCount() > 1)
            document.Layers().DeleteLayer(document.Layers().GetLayerCount() - 1);
        document.Layers().SetCurrentLayer(0);
        for (int i = 1; i <= c.extraLayers; ++i)
            document.Layers().SetCurrentLayer(document.Layers().AddLayer(CLayer{0, "Layer" + std::to_string(i)}));
        document.History().ResetUndo();
        // Refreshed so the list shows the reset table before the session opens.
        dialog.OnRefresh();
        dialog.Opened();
        {
            CCadDlg::Acting acting(dialog);
            if (c.deleteLayer1) {
                model.SelectItem(dialog.GetList().GetLayerItem(1));
                // Selecting the row of layer 1 made it current; deleting it leaves layer 0
                // current. So Undo gives back 3 layers with 1 current, and Redo 2 layers with 0
                // current.
                ASSERT_EQ(document.Layers().GetCurrentLayer(), 1);
                dialog.OnDelLayer();
                ASSERT_EQ(document.Layers().GetCurrentLayer(), 0);
            } else {
                // Adding from one layer gives two with layer 1 current; Undo gives 1 and 0 back,
                // Redo 2 and 1.
                dialog.OnAddLayer();
            }
        }
        if (c.then == Then::Cancel) {
            dialog.OnCancel();
        } else {
            dialog.OnOK();
            document.History().Undo();
            if (c.then == Then::OkUndoRedo)
                document.History().Redo();
        }
        EXPECT_EQ(document.Layers().GetLayerCount(), c.layers);
        EXPECT_EQ(document.Layers().GetCurrentLayer(), c.current);
    }
}
