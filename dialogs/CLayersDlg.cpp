/*
 * Fills a tree-list model with the document's layers and, under each, its objects, and turns
 * clicks in that model into changes. A layer row's hide cell toggles its hidden flag and its other
 * cells make it current; an object row's hide cell toggles the object's hide field; a second click
 * on a name starts renaming. A table keyed by item records what each row stands for and drops the
 * record when the model deletes the item. Each change runs inside an SgKeyPoint, and m_updating
 * makes the list ignore the notifications its own changes raise.
 */
#include "dialogs/CLayersDlg.h"

#include <optional>
#include <algorithm>
#include <string>

#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"

using Model = SgTreeListModel;

namespace {

constexpr unsigned kListStyle = Model::kHasButtons | Model::kLinesAtRoot | Model::kEditLabels;
// Multi-selection, column selection, the row colour in the tree part.
constexpr unsigned kListExStyle = 0x340002;
constexpr int kUserDataSize = 8;

struct ColumnSpec {
    const char *text;
    int width;
    Model::Align align;
};
// The order of this table follows the Column enum: kColLayer, kColNumber, kColSelect, kColHide.
constexpr ColumnSpec kColumns[] = {{"Layer", 120, Model::kAlignLeft},
                                   {"No.", 35, Model::kAlignLeft},
                                   {"Select", 35, Model::kAlignCentre},
                                   {"Hide", 35, Model::kAlignCentre}};

struct ColourSpec {
    int index;
    Model::Colour colour;
};
constexpr ColourSpec kColours[] = {{0, 0xFFFFFF}, {1, 0xE0E0E0}, {2, 0xD8D8D8}, {3, 0x00FF00}};

// Calls `visit` for every object of the document's scene.
template <typename Visit>
void ForEachObject(SgDocument *document, Visit visit, bool selectedOnly)
{
    // This wraps `visit` so that only nodes that are SgObject reach it; it holds a reference, so
    // `visit` must outlive the walk.
    struct Op : SelectOp {
        Visit &visit;
        explicit Op(Visit &v) : visit(v) {}
        void operator()(SgNode *node) override
        {
            if (auto *object = dynamic_cast<SgObject *>(node))
                visit(object);
        }
    } op(visit);
    SgSelectionHandler *handler = document ? document->GetSelectionHandler() : nullptr;
    if (!handler)
        return;
    // A failing walk is logged and not rethrown, so the callers keep whatever was visited before
    // the error.
    try {
        if (selectedOnly)
            handler->ApplyToSelection(&op);
        else
            handler->ApplyToAll(&op);
    } catch (const SgError &error) {
        SgDiagWarning("Layers", "objects not listed: %s", error.what());
    }
}

} // namespace

void CLayersList::SetDocument(SgDocument *document)
{
    m_pDocument = document;
    // The old subscription is dropped before any new one, so a null document leaves the list
    // subscribed to nothing.
    m_sceneChanged.Reset();
    if (!document)
        return;
    // An event naming no node stands for a change to the whole scene; m_updating keeps the list's
    // own changes from triggering a rebuild in the middle of an update.
    m_sceneChanged = document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged, [this](const SgDocumentEvent &event) {
        // Field edits name their node and leave the items as they are.
        if (!event.node && !m_updating)
            Refresh();
    });
}

void CLayersList::Init()
{
    if (!m_pModel)
        return;
    Model &model = *m_pModel;
    model.SetStyle(kListStyle);
    model.SetExtendedStyle(kListExStyle);
    model.SetUserDataSize(kUserDataSize);
    // The loop stops once the model holds four columns, so a second Init on the same model adds
    // none.
    for (int c = 0; c < int(std::size(kColumns)) && model.GetColumnCount() < int(std::size(kColumns)); ++c)
        model.InsertColumn(c, kColumns[c].text, kColumns[c].align, kColumns[c].width);
    m_currentLayerItem = 0;
    Refresh();
}

std::string CLayersList::MissingLayerText(int layer)
{
    return "Layer " + std::to_string(layer) + " (missing)";
}

const CLayersList::Entry *CLayersList::GetEntry(Item item) const
{
    auto found = m_entries.find(item);
    return found == m_entries.end() ? nullptr : &found->second;
}

CLayersList::Item CLayersList::GetLayerItem(int layer) const
{
    // An index out of range gives 0, meaning no item: with five layers, layer 7 gives 0, which
    // Refresh takes as a missing layer.
    return layer >= 0 && layer < int(m_layerItems.size()) ? m_layerItems[layer] : 0;
}

void CLayersList::HideAll()
{
    if (!m_pDocument)
        return;
    std::optional<CCadDlg::Acting> acting;
    if (m_pDialog)
        acting.emplace(*m_pDialog);
    {
        // The key point closes at the end of this block, so every layer that was hidden here is
        // undone as one step; layers already hidden are not written.
        SgKeyPoint keyPoint(m_pDocument);
        for (int layer = 0; layer < m_pDocument->Layers().GetLayerCount(); ++layer)
            if (!(m_pDocument->Layers().GetLayerFlags(layer) & kLayerHidden))
                m_pDocument->Layers().SetLayerFlags(layer, m_pDocument->Layers().GetLayerFlags(layer) | kLayerHidden);
    }
    if (!m_pModel)
        return;
    // This is raised while rows are updated, so the selection notifications and scene events these
    // updates raise are ignored.
    ++m_updating;
    // A missing layer's row shows what layer 0 makes of its objects.
    for (Item item = m_pModel->GetChildItem(Model::kRoot); item; item = m_pModel->GetNextSiblingItem(item))
        UpdateItemDisplay(item);
    --m_updating;
    RedrawViewers();
}

void CLayersList::Refresh()
{
    if (!m_pModel)
        return;
    Model &model = *m_pModel;
    ++m_updating;
    // The tables are cleared together with the items, so no old item keeps an entry or stays
    // marked current.
    model.DeleteAllItems();
    m_layerItems.clear();
    m_entries.clear();
    m_currentLayerItem = 0;
    const int layers = m_pDocument ? m_pDocument->Layers().GetLayerCount() : 0;
    for (int i = 0; i < layers; ++i) {
        Item item = model.InsertItem(m_pDocument->Layers().GetLayerName(i), Model::kRoot, Model::kLast, kImgLayer,
                                     kImgSelectedLayer);
        // Layer rows are stored by index in m_layerItems as well, so that GetLayerItem can find a
        // layer's row in constant time.
        m_entries[item] = Entry{1, i, {}};
        m_layerItems.push_back(item);
        UpdateItemDisplay(item);
    }
    // There is one row per unknown layer number, made when the first object carrying it is met;
    // the ordered map sorts and expands these rows in ascending number order.
    std::map<int, Item> missing;
    ForEachObject(
        m_pDocument,
        [&](SgObject *object) {
            const int number = object->m_layer.Get(false);
            Item layer = GetLayerItem(number);
            if (!layer) {
                Item &item = missing[number];
                if (!item) {
                    item = model.InsertItem(MissingLayerText(number), Model::kRoot, Model::kLast, kImgLayer,
                                            kImgSelectedLayer);
                    m_entries[item] = Entry{kMissingLayerEntry, number, {}};
                    UpdateItemDisplay(item);
                }
                layer = item;
            }
            const std::string &name = object->GetName();
            // Objects with an empty name are listed as "Object".
            Item item = model.InsertItem(name.empty() ? "Object" : name, layer, Model::kLast, kImgObject, kImgObject);
            // The counted reference keeps the object alive for as long as its row is listed, even
            // after it leaves the scene.
            m_entries[item] = Entry{2, -1, SgRef<SgObject>(object)};
            UpdateItemDisplay(item);
        },
        false);
    // Sorted once per layer rather than placed one by one: a layer of many
    // objects fills in n log n.
    for (Item layer : m_layerItems)
        model.SortChildren(layer);
    for (const auto &[number, layer] : missing) {
        model.SortChildren(layer);
        model.Expand(layer, Model::kExpand);
    }
    // Real layers take their open or closed state from the kLayerExpanded flag; missing layers
    // were always expanded above.
    for (int i = 0; i < int(m_layerItems.size()); ++i)
        model.Expand(m_layerItems[i], (m_pDocument->Layers().GetLayerFlags(i) & kLayerExpanded) ? Model::kExpand
                                                                                         : Model::kCollapse);
    --m_updating;
}

void CLayersList::UpdateItemDisplay(Item item)
{
    const Entry *entry = GetEntry(item);
    if (!entry || !m_pModel)
        return;
    Model &model = *m_pModel;
    bool hidden = false;
    if (entry->kind == kMissingLayerEntry) {
        model.SetItemText(item, kColNumber, std::to_string(entry->layer));
        // A missing layer is never current, so its select cell always shows the other-layer image.
        model.SetItemImage(item, kColSelect, kImgOtherLayer);
        // Its objects are drawn as if on layer 0, so layer 0's eye is theirs.
        hidden = m_pDocument && m_pDocument->Layers().GetLayerCount() > 0 && (m_pDocument->Layers().GetLayerFlags(0) & kLayerHidden);
    } else if (entry->kind == 1) {
        const int layer = entry->layer;
        // A layer index that is no longer in the table (the layer was deleted since) leaves the
        // row as it is.
        if (!m_pDocument || layer >= m_pDocument->Layers().GetLayerCount())
            return;
        model.SetItemText(item, kColNumber, std::to_string(layer));
        const bool current = m_pDocument->Layers().GetCurrentLayer() == layer;
        // The current layer's row is remembered here, so that SelChanged can redraw it when
        // another layer becomes current.
        if (current)
            m_currentLayerItem = item;
        model.SetItemImage(item, kColSelect, current ? kImgCurrentLayer : kImgOtherLayer);
        model.SetItemText(item, kColLayer, m_pDocument->Layers().GetLayerName(layer));
        hidden = m_pDocument->Layers().GetLayerFlags(layer) & kLayerHidden;
    } else {
        // Any nonzero hide value shows as hidden.
        hidden = entry->object && entry->object->m_hide.Get(false) != 0;
    }
    model.SetItemImage(item, kColHide, hidden ? kImgHidden : kImgVisible);
}

bool CLayersList::SelChanging(Item oldItem, Item, int)
{
    // This records whether the item clicked before was selected in column 0 when the click came;
    // the answer is false in every case.
    m_oldSelectedInFirst = m_pModel && oldItem && (m_pModel->GetItemState(oldItem, 0) & Model::kSelected) &&
                           m_pModel->GetSelectionColumn() == 0;
    return false;
}

bool CLayersList::Shown(Item item) const
{
    // A missing layer counts as shown only while every object under it is; one with no children
    // counts as shown. Layer rows count as shown.
    const Entry *entry = GetEntry(item);
    if (entry && entry->kind == kMissingLayerEntry) {
        for (Item child = m_pModel->GetChildItem(item); child; child = m_pModel->GetNextSiblingItem(child))
            if (!Shown(child))
                return false;
        return true;
    }
    return !entry || !entry->object || CCadDlg::IsInScene(m_pDocument, entry->object.get());
}

bool CLayersList::StillListed(Item item)
{
    // When the rows are gone, the list is rebuilt, which leaves the caller's item and entry stale,
    // so every caller returns at once on false.
    if (Shown(item))
        return true;
    CCadDlg::TellGone("An object this list showed is gone", "Layers", true);
    Refresh();
    return false;
}

void CLayersList::SelChanged(Item oldItem, Item newItem, int column)
{
    if (m_updating || !m_pModel || !newItem)
        return;
    m_lastColumn = column;
    // A second click on the name of an item already selected in column 0 starts a rename, through
    // the starter when one is set and through the model's own EditLabel otherwise.
    if (m_oldSelectedInFirst && column == 0 && newItem == oldItem) {
        if (m_editStarter)
            m_editStarter(newItem, 0);
        else
            m_pModel->EditLabel(newItem, 0);
        return;
    }
    const Entry *entry = GetEntry(newItem);
    if (!entry || !m_pDocument)
        return;
    // Only clicks in the hide cell are checked against the scene before they act.
    if (column == kColHide && !StillListed(newItem))
        return;
    std::optional<CCadDlg::Acting> acting;
    if (m_pDialog)
        acting.emplace(*m_pDialog);
    ++m_updating;
    if (entry->kind == kMissingLayerEntry) {
        // It cannot be made current; its hide cell hides or shows its objects.
        if (column == kColHide) {
            // If any object under a missing layer is visible, all of them are hidden; otherwise
            // all are shown. With hide values 0, 1 and 1, all three become 1; with 1, 1 and 1, all
            // become 0.
            bool anyShown = false;
            for (Item child = m_pModel->GetChildItem(newItem); child; child = m_pModel->GetNextSiblingItem(child))
                if (const Entry *object = GetEntry(child); object && object->object)
                    anyShown = anyShown || object->object->m_hide.Get(false) == 0;
            SgKeyPoint keyPoint(m_pDocument);
            for (Item child = m_pModel->GetChildItem(newItem); child; child = m_pModel->GetNextSiblingItem(child))
                if (const Entry *object = GetEntry(child); object && object->object) {
                    object->object->m_hide = anyShown ? 1 : 0;
                    UpdateItemDisplay(child);
                }
            RedrawViewers();
        }
    } else if (entry->kind == 2) {
        if (column == kColHide && entry->object) {
            SgKeyPoint keyPoint(m_pDocument);
            // Any nonzero value toggles to 0, so a hide of 2 becomes 0, not 1.
            entry->object->m_hide = entry->object->m_hide.Get(false) ? 0 : 1;
            UpdateItemDisplay(newItem);
            RedrawViewers();
        }
    } else {
        const int layer = entry->layer;
        // The previous current row is captured before the change, so that its row can lose the
        // current mark.
        Item previous = m_currentLayerItem;
        bool redraw = false;
        if (column == kColHide) {
            SgKeyPoint keyPoint(m_pDocument);
            // XOR flips only the hidden bit and keeps kLayerExpanded.
            m_pDocument->Layers().SetLayerFlags(layer, m_pDocument->Layers().GetLayerFlags(layer) ^ kLayerHidden);
            redraw = true;
        } else {
            // Every column other than hide makes the layer current, the name and number columns
            // included.
            m_pDocument->Layers().SetCurrentLayer(layer);
        }
        // Items that are 0, or that have no entry, are passed over by UpdateItemDisplay.
        for (Item item : {previous, oldItem, newItem})
            UpdateItemDisplay(item);
        // Hiding or showing layer 0 also changes what the rows of missing layers show.
        if (redraw && layer == 0)
            for (Item item = m_pModel->GetChildItem(Model::kRoot); item; item = m_pModel->GetNextSiblingItem(item))
                if (const Entry *other = GetEntry(item); other && other->kind == kMissingLayerEntry)
                    UpdateItemDisplay(item);
        if (redraw)
            RedrawViewers();
    }
    // The clicked cell in column 1 and up is deselected at once, and only if the item still
    // exists.
    if (column >= 1 && m_pModel->Exists(newItem))
        m_pModel->SetItemState(newItem, column, 0, Model::kSelected);
    --m_updating;
}

void CLayersList::ItemExpanded(Item item, unsigned action)
{
    if (m_updating || !m_pDocument)
        return;
    const Entry *entry = GetEntry(item);
    // Only real layers store their open state; missing layers and objects do not. Refresh's own
    // expanding is ignored through m_updating, so it does not write the flags back.
    if (!entry || entry->kind != 1)
        return;
    try {
        m_pDocument->Layers().SetLayerFlag(entry->layer, kLayerExpanded, action == Model::kExpand);
    } catch (const SgError &error) {
        SgDiagWarning("Layers", "layer %d not marked: %s", entry->layer, error.what());
    }
}

void CLayersList::DeleteItem(Item item)
{
    // The entry is dropped together with its item, which releases the object reference and keeps
    // the current-layer item from naming a deleted row.
    m_entries.erase(item);
    if (item == m_currentLayerItem)
        m_currentLayerItem = 0;
}

bool CLayersList::EndLabelEdit(Item item, int column, const std::optional<std::string> &text)
{
    // A cancelled edit, or one of another column, renames nothing.
    const Entry *entry = GetEntry(item);
    // Missing layers are not in the layer table and cannot be renamed.
    if (!text || column != 0 || !entry || !m_pDocument || entry->kind == kMissingLayerEntry)
        return false;
    if (!StillListed(item))
        return false;
    std::optional<CCadDlg::Acting> acting;
    if (m_pDialog)
        acting.emplace(*m_pDialog);
    // The rename is one undo step.
    SgKeyPoint keyPoint(m_pDocument);
    if (entry->kind == 1)
        m_pDocument->Layers().SetLayerName(entry->layer, text->c_str());
    else if (entry->object)
        entry->object->SetName(text->c_str());
    // True accepts the new text for the item.
    return true;
}

std::vector<CLayersList::Item> CLayersList::SelectedItems() const
{
    std::vector<Item> items;
    if (!m_pModel)
        return items;
    Item caret = m_pModel->GetSelectedItem();
    // The caret comes first only when it is really selected; each other selected item follows
    // once.
    if (caret && (m_pModel->GetItemState(caret) & Model::kSelected))
        items.push_back(caret);
    for (Item item = m_pModel->GetNextItem(0, Model::kGetNextSelected); item;
         item = m_pModel->GetNextItem(item, Model::kGetNextSelected))
        if (item != caret)
            items.push_back(item);
    return items;
}

void CLayersList::RedrawViewers()
{
    if (m_pDocument)
        m_pDocument->Viewers().RedrawAllViewers();
}

// ---- The dialog -----------------------------------------------------------------

CLayersDlg::CLayersDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent)
{
    // The dialog is set before the document, so that the scene subscription made there already
    // reaches a list that knows its dialog.
    m_list.SetDialog(this);
    m_list.SetDocument(document);
}

void CLayersDlg::OnInitDialog()
{
    m_list.Init();
    if (SgTreeListModel *model = m_list.GetModel()) {
        model->SetExtendedStyle(Model::kExAlternateRows, Model::kExAlternateRows);
        for (const ColourSpec &c : kColours)
            model->SetColor(c.index, c.colour);
    }
}

void CLayersDlg::OnAddLayer()
{
    SgDocument *document = GetDocument();
    if (!document)
        return;
    CLayer layer;
    // New layers are named after the layer count: with three layers the new one is named "Layer3".
    layer.name = "Layer" + std::to_string(document->Layers().GetLayerCount());
    {
        // Adding the layer and making it current form one undo step; OnAddToLayer then moves the
        // selection in a step of its own.
        SgKeyPoint keyPoint(document);
        const int index = document->Layers().AddLayer(layer);
        if (index >= 0)
            document->Layers().ChangeCurrentLayer(index);
    }
    OnAddToLayer();
}

void CLayersDlg::OnAddToLayer()
{
    SgDocument *document = GetDocument();
    if (!document)
        return;
    const int current = document->Layers().GetCurrentLayer();
    {
        SgKeyPoint keyPoint(document);
        // Only the selected objects are moved, to the layer that was current when the button was
        // pressed.
        ForEachObject(document, [current](SgObject *object) { object->m_layer = current; }, true);
    }
    // The list is rebuilt after the key point closes, so it reads the objects' new layers.
    m_list.Refresh();
    document->Viewers().RedrawAllViewers();
}

void CLayersDlg::OnDelLayer()
{
    SgDocument *document = GetDocument();
    if (!document)
        return;
    // The layers are gathered before any is deleted: each deletion rebuilds
    // the list, so its items cannot be walked across deletions, and the
    // indices go from the highest down so that each still names its layer.
    std::vector<int> layers;
    for (CLayersList::Item item : m_list.SelectedItems())
        if (const CLayersList::Entry *entry = m_list.GetEntry(item); entry && entry->kind == 1)
            layers.push_back(entry->layer);
    // Sorting in descending order and removing duplicates turns the selected layers 1, 3 and 1
    // into 3 then 1.
    std::sort(layers.begin(), layers.end(), std::greater<int>());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    for (int layer : layers) {
        document->Layers().DeleteLayer(layer);
        m_list.Refresh();
    }
}

void CLayersDlg::OnAddToSelect()
{
    SgDocument *document = GetDocument();
    SgSelectionHandler *handler = document ? document->GetSelectionHandler() : nullptr;
    if (!handler)
        return;
    // Only object rows that hold an object are selected; layer rows are passed over.
    for (CLayersList::Item item : m_list.SelectedItems())
        if (const CLayersList::Entry *entry = m_list.GetEntry(item); entry && entry->kind == 2 && entry->object)
            handler->Select(entry->object.get(), 0);
    document->Viewers().RedrawAllViewers();
}

void CLayersDlg::OnRefresh()
{
    m_list.Refresh();
}

void CLayersDlg::OnHideAll()
{
    m_list.HideAll();
}
