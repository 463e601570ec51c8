/*
 * Draws the class pictures and shows a CArbeloCtrl panel in a wxTreeCtrl by implementing
 * StTreeView over it. Each StItem is the wx item id's pointer stored as an integer, and 0 stands
 * for the hidden root. The panel builds and queries the tree through these handles, and the tree
 * passes toolkit events (expand, collapse, selection, label edit, activation, context menu) back
 * to the panel. A timer started by Attach calls the panel's SyncShown at a fixed period. The
 * m_updating counter keeps selection changes the code makes itself from reaching the panel, and
 * m_editing marks an open label edit. The second half builds the modeless "Arbelo View" dialog:
 * its StTreeDlg logic is built before the window base and outlives the tree that shows it.
 */
#include "views/treepanel/SgWxSceneTree.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "views/dialogs/SgWxCadDialog.h"
#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CommandRecord.h"
#include "treepanel/Arbelo.h"
#include "treepanel/StClassImages.h"
#include "treepanel/StTreeDlg.h"

namespace arbelo {

namespace {

// The sync timer's period: Attach starts the timer with it, and each tick calls SyncShown unless
// an edit is open or the tree is off screen.
constexpr int kSyncMilliseconds = 700;

// Carries the panel's 64-bit value through wxTreeCtrl's item data, which the tree deletes with its
// item; GetData reads it back and gives 0 when an item has none.
class ItemData : public wxTreeItemData {
public:
    explicit ItemData(std::uint64_t data) : m_data(data) {}
    std::uint64_t m_data;
};

// How each picture is drawn: a shape, its fill and a letter or two.
enum class Shape { Box, Ball, Can, Cone, Ring, Sheet, Lines, Flat, Bulb, Eye, Dot };
// One picture's recipe: a shape, its fill colour and a label; an empty or null label draws no
// text.
struct Look {
    Shape shape;
    unsigned char r, g, b;
    const char *letters;
};

// In the order of StImage.
constexpr Look kLooks[kImageCount] = {
    {Shape::Sheet, 200, 200, 230, "S"}, // separator
    {Shape::Sheet, 210, 230, 200, "G"}, // group
    {Shape::Ball, 230, 120, 120, ""},   // material
    {Shape::Lines, 120, 160, 230, "T"}, // transform
    {Shape::Box, 150, 180, 230, ""},    // shape, cube
    {Shape::Can, 150, 200, 170, ""},    // cylinder
    {Shape::Ring, 200, 170, 120, ""},   // torus
    {Shape::Cone, 230, 190, 120, ""},   // cone
    {Shape::Ball, 150, 180, 230, ""},   // sphere
    {Shape::Flat, 200, 200, 200, "DS"}, // draw style
    {Shape::Flat, 250, 240, 170, "LM"}, // light model
    {Shape::Lines, 90, 90, 90, ""},     // polyline
    {Shape::Cone, 170, 210, 170, ""},   // polygon
    {Shape::Ring, 120, 120, 200, ""},   // circle
    {Shape::Flat, 255, 255, 255, "Ab"}, // text, font
    {Shape::Flat, 230, 200, 230, "MB"}, // material binding
    {Shape::Sheet, 240, 200, 150, "Tx"},// texture
    {Shape::Flat, 240, 200, 150, "TE"}, // texture enable
    {Shape::Eye, 170, 170, 170, ""},    // camera
    {Shape::Bulb, 250, 230, 90, ""},    // light
    {Shape::Lines, 230, 90, 90, "M"},   // manipulator
    {Shape::Flat, 200, 220, 250, "EH"}, // event handler
    {Shape::Box, 230, 150, 150, "B"},   // boolean
    {Shape::Flat, 180, 220, 220, "FS"}, // face set
    {Shape::Box, 250, 210, 120, ""},    // object
    {Shape::Flat, 220, 220, 180, "SH"}, // shape hints
    {Shape::Flat, 180, 230, 230, "En"}, // environment
    {Shape::Can, 210, 180, 230, "E"},   // extrude
    {Shape::Dot, 90, 130, 200, ""},     // coordinates
    {Shape::Dot, 200, 130, 90, ""},     // texture coordinates
    {Shape::Lines, 90, 180, 90, "N"},   // normals
    {Shape::Sheet, 220, 220, 220, "W"}, // wrapper
    {Shape::Flat, 240, 210, 170, "TF"}, // texture function
    {Shape::Sheet, 150, 190, 240, ""},  // background
    {Shape::Sheet, 200, 230, 250, "L"}, // layers
    {Shape::Flat, 250, 250, 220, "i"},  // info
    {Shape::Flat, 235, 235, 235, "f"},  // field item
    {Shape::Dot, 120, 120, 120, ""},    // value item
};

// Paints on a 24-bit bitmap cleared to magenta, then masks magenta out, so only the shape and
// letters stay opaque; no entry in kLooks uses that colour as its fill.
wxBitmap DrawImage(const Look &look)
{
    const int w = kImageWidth;
    const int h = kImageHeight;
    wxBitmap bitmap(w, h, 24);
    wxMemoryDC dc(bitmap);
    const wxColour clear(255, 0, 255);
    dc.SetBackground(wxBrush(clear));
    dc.Clear();
    const wxColour fill(look.r, look.g, look.b);
    const wxColour ink(50, 60, 90);
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(wxBrush(fill));
    switch (look.shape) {
    case Shape::Box:
        dc.DrawRectangle(4, 5, 10, 10);
        dc.DrawLine(4, 5, 7, 2);
        dc.DrawLine(14, 5, 17, 2);
        dc.DrawLine(7, 2, 17, 2);
        dc.DrawLine(17, 2, 17, 12);
        dc.DrawLine(17, 12, 14, 15);
        break;
    case Shape::Ball:
        dc.DrawCircle(10, 8, 7);
        dc.SetPen(wxPen(*wxWHITE, 2));
        dc.DrawPoint(7, 5);
        break;
    case Shape::Can:
        dc.DrawRectangle(5, 4, 10, 10);
        dc.DrawEllipse(5, 1, 10, 5);
        break;
    case Shape::Cone: {
        const wxPoint points[] = {{10, 1}, {3, 14}, {17, 14}};
        dc.DrawPolygon(3, points);
        break;
    }
    case Shape::Ring:
        // A ring is only a 3-pixel outline in the fill colour; the transparent brush leaves its
        // inside magenta, so it is masked out.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(fill, 3));
        dc.DrawEllipse(2, 3, 16, 10);
        break;
    case Shape::Sheet:
        dc.DrawRectangle(3, 1, 14, 14);
        break;
    case Shape::Lines:
        dc.SetPen(wxPen(fill, 2));
        dc.DrawLine(2, 14, 8, 3);
        dc.DrawLine(8, 3, 13, 12);
        dc.DrawLine(13, 12, 18, 2);
        break;
    case Shape::Flat:
        dc.DrawRoundedRectangle(1, 2, 18, 12, 3);
        break;
    case Shape::Bulb:
        dc.DrawCircle(10, 7, 6);
        dc.SetBrush(wxBrush(ink));
        dc.DrawRectangle(8, 12, 4, 3);
        break;
    case Shape::Eye:
        dc.DrawRectangle(2, 4, 12, 9);
        dc.DrawRectangle(14, 6, 4, 5);
        break;
    case Shape::Dot:
        dc.SetBrush(wxBrush(fill));
        dc.DrawCircle(6, 8, 3);
        dc.DrawCircle(14, 8, 3);
        break;
    }
    // The letters are centred with integer division: for a 20 x 16 picture and a 9 x 8 text extent
    // they start at (5, 4).
    if (look.letters && *look.letters) {
        dc.SetFont(wxFont(wxFontInfo(6).Bold()));
        dc.SetTextForeground(ink);
        const wxString text = wxString::FromUTF8(look.letters);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (w - extent.x) / 2, (h - extent.y) / 2);
    }
    // The bitmap is released from the memory DC before the mask is built from it and before it is
    // returned.
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, clear));
    return bitmap;
}

} // namespace

wxImageList *SgWxSceneTree::CreateImageList()
{
    // The list has masks, and its size hint is kImageCount; because kLooks follows StImage, each
    // image's index in the list equals its StImage value.
    auto *images = new wxImageList(kImageWidth, kImageHeight, true, kImageCount);
    for (const Look &look : kLooks)
        images->Add(DrawImage(look));
    return images;
}

// The hidden root lets the panel's top-level items show as roots; Arbelo::Init runs before a panel
// of the window's own is made.
SgWxSceneTree::SgWxSceneTree(wxWindow *parent, CArbeloCtrl *panel, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxTR_SINGLE |
                     wxBORDER_SUNKEN),
      m_pPanel(panel), m_sync(this)
{
    Arbelo::Init();
    if (!m_pPanel) {
        m_own = std::make_unique<CArbeloCtrl>();
        m_pPanel = m_own.get();
    }
    // AssignImageList gives the tree ownership of the list, so nothing else deletes it.
    AssignImageList(CreateImageList());
    SetIndent(19);
    SetBackgroundColour(wxColour(0xDC, 0xDC, 0xDC));
    m_root = AddRoot("ROOT");
    // Registers this window as the panel's StTreeView; from here on the panel's inserts and
    // deletes land in this control.
    m_pPanel->SetView(this);
    // A rebuild asked for inside an event of the tree runs once the event is
    // over: the tree may still use the item it reported.
    m_pPanel->SetRebuildScheduler([this] { CallAfter([this] { m_pPanel->RunPendingRebuild(); }); });
    Bind(wxEVT_TREE_ITEM_EXPANDING, &SgWxSceneTree::OnExpanding, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSING, &SgWxSceneTree::OnCollapsing, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &SgWxSceneTree::OnSelChanged, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &SgWxSceneTree::OnBeginEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &SgWxSceneTree::OnEndEdit, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &SgWxSceneTree::OnActivated, this);
    Bind(wxEVT_TREE_ITEM_MENU, &SgWxSceneTree::OnMenu, this);
    Bind(wxEVT_TIMER, &SgWxSceneTree::OnTimer, this);
    // F2 renames the selected node or edits the selected value, as a second
    // click on it does.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_F2 && !m_editing && GetSelection().IsOk()) {
            EditLabel(GetSelection());
            return;
        }
        event.Skip();
    });
}

// The timer stops first so no tick reaches the panel during teardown, then document, scheduler and
// view are unhooked so the panel no longer calls into this window.
SgWxSceneTree::~SgWxSceneTree()
{
    m_sync.Stop();
    // The panel stops listening before its window goes.
    m_pPanel->SetDocument(nullptr);
    m_pPanel->SetRebuildScheduler(nullptr);
    m_pPanel->SetView(nullptr);
}

// A non-null document builds the tree with InitTree and starts syncing, and another call restarts
// the timer; null stops the timer and removes every item.
void SgWxSceneTree::Attach(SgDocument *document)
{
    m_pPanel->SetDocument(document);
    if (document) {
        m_pPanel->InitTree();
        m_sync.Start(kSyncMilliseconds);
    } else {
        m_sync.Stop();
        m_pPanel->CleanAllItems();
    }
}

// 0 maps to the hidden root, so the panel passes 0 as the parent to add top-level items.
wxTreeItemId SgWxSceneTree::IdOf(StItem item) const
{
    return item ? wxTreeItemId(reinterpret_cast<void *>(static_cast<std::uintptr_t>(item))) : m_root;
}

// Invalid ids and the root both become 0, so IdOf(0) followed by ItemOf gives 0 again.
StItem SgWxSceneTree::ItemOf(const wxTreeItemId &id) const
{
    if (!id.IsOk() || id == m_root)
        return 0;
    return static_cast<StItem>(reinterpret_cast<std::uintptr_t>(id.GetID()));
}

// With `after` 0 the item is appended as the last child, otherwise it goes right after `after`;
// the same image is used selected and unselected.
StItem SgWxSceneTree::InsertItem(StItem parent, StItem after, const std::string &text, int image, bool button,
                                 std::uint64_t data)
{
    const wxString label = wxString::FromUTF8(text);
    wxTreeItemId id = after ? wxTreeCtrl::InsertItem(IdOf(parent), IdOf(after), label, image, image, new ItemData(data))
                            : AppendItem(IdOf(parent), label, image, image, new ItemData(data));
    // Shows an expand button even though no child exists yet.
    if (button)
        SetItemHasChildren(id, true);
    return ItemOf(id);
}

// Deleting the highlighted item moves the toolkit's selection, which must
// not reach the panel as a click on another item.
void SgWxSceneTree::DeleteItem(StItem item)
{
    // 0 would name the hidden root, so it is ignored rather than deleted.
    if (!item)
        return;
    ++m_updating;
    Delete(IdOf(item));
    --m_updating;
}

// With 0 this clears every top-level item, as DeleteAllItems does; the hidden root stays, so later
// inserts still have a parent.
void SgWxSceneTree::DeleteChildren(StItem item)
{
    ++m_updating;
    wxTreeCtrl::DeleteChildren(IdOf(item));
    --m_updating;
}

void SgWxSceneTree::DeleteAllItems()
{
    ++m_updating;
    wxTreeCtrl::DeleteChildren(m_root);
    --m_updating;
}

// The parent of a top-level item is the root, which ItemOf turns into 0.
StItem SgWxSceneTree::GetParent(StItem item) const
{
    return item ? ItemOf(GetItemParent(IdOf(item))) : 0;
}

// With 0 this gives the first top-level item, and 0 when the parent has no children.
StItem SgWxSceneTree::GetFirstChild(StItem item) const
{
    wxTreeItemIdValue cookie;
    return ItemOf(wxTreeCtrl::GetFirstChild(IdOf(item), cookie));
}

StItem SgWxSceneTree::GetNextSibling(StItem item) const
{
    return item ? ItemOf(wxTreeCtrl::GetNextSibling(IdOf(item))) : 0;
}

int SgWxSceneTree::GetItemCount() const
{
    return static_cast<int>(wxTreeCtrl::GetCount());
}

std::string SgWxSceneTree::GetText(StItem item) const
{
    return item ? GetItemText(IdOf(item)).utf8_string() : std::string();
}

void SgWxSceneTree::SetText(StItem item, const std::string &text)
{
    if (item)
        SetItemText(IdOf(item), wxString::FromUTF8(text));
}

std::uint64_t SgWxSceneTree::GetData(StItem item) const
{
    auto *data = item ? static_cast<ItemData *>(GetItemData(IdOf(item))) : nullptr;
    return data ? data->m_data : 0;
}

bool SgWxSceneTree::HasChildren(StItem item) const
{
    return item && ItemHasChildren(IdOf(item));
}

void SgWxSceneTree::SetButton(StItem item, bool button)
{
    if (item)
        SetItemHasChildren(IdOf(item), button);
}

// The counter silences only selection changes; the expanding event still reaches OnItemExpanding,
// which can veto it.
void SgWxSceneTree::Expand(StItem item)
{
    if (!item)
        return;
    ++m_updating;
    wxTreeCtrl::Expand(IdOf(item));
    --m_updating;
}

bool SgWxSceneTree::IsExpanded(StItem item) const
{
    return item && wxTreeCtrl::IsExpanded(IdOf(item));
}

void SgWxSceneTree::EnsureVisible(StItem item)
{
    if (item)
        wxTreeCtrl::EnsureVisible(IdOf(item));
}

// A selection set by the panel is not reported back to it as a click; 0 clears the selection.
void SgWxSceneTree::Highlight(StItem item)
{
    ++m_updating;
    if (item)
        SelectItem(IdOf(item));
    else
        UnselectAll();
    --m_updating;
}

StItem SgWxSceneTree::GetHighlighted() const
{
    return ItemOf(GetSelection());
}

// The panel answers for expanding (true) and for collapsing (false, below); when it returns false
// the toggle is vetoed.
void SgWxSceneTree::OnExpanding(wxTreeEvent &event)
{
    if (!m_pPanel->OnItemExpanding(ItemOf(event.GetItem()), true))
        event.Veto();
}

void SgWxSceneTree::OnCollapsing(wxTreeEvent &event)
{
    if (!m_pPanel->OnItemExpanding(ItemOf(event.GetItem()), false))
        event.Veto();
}

// Raising the counter around the call keeps any highlight the panel sets in response from coming
// back here.
void SgWxSceneTree::OnSelChanged(wxTreeEvent &event)
{
    if (m_updating || m_editing)
        return;
    ++m_updating;
    m_pPanel->OnSelectItem(ItemOf(event.GetItem()));
    --m_updating;
}

// No text from the panel means the item can't be edited, and the edit is vetoed.
void SgWxSceneTree::OnBeginEdit(wxTreeEvent &event)
{
    const StItem item = ItemOf(event.GetItem());
    const std::optional<std::string> text = m_pPanel->OnBeginLabelEdit(item);
    if (!text) {
        event.Veto();
        return;
    }
    // The edit box starts with the item's text: the value part (whole, also
    // when the label shows it cut) stands there while the box is open.
    m_editing = true;
    // The label shown before the edit is restored by OnEndEdit, whether the edit was cancelled or
    // not.
    m_labelBeforeEdit = GetItemText(event.GetItem());
    SetItemText(event.GetItem(), wxString::FromUTF8(*text));
}

void SgWxSceneTree::OnEndEdit(wxTreeEvent &event)
{
    const wxTreeItemId id = event.GetItem();
    m_editing = false;
    // Putting the old label back and vetoing keeps the toolkit from writing the typed text into
    // the item itself.
    SetItemText(id, m_labelBeforeEdit);
    // The panel sets the label itself.
    event.Veto();
    // A cancelled edit changes nothing.
    if (event.IsEditCancelled())
        return;
    // The edit may remove this item or add others; the tree's edit box
    // still refers to the item until this handler returns, so the panel
    // takes the text afterwards, if the item is still there.
    const StItem item = ItemOf(id);
    // The parent is read now because the item may be gone when the deferred call runs.
    const StItem parent = GetParent(item);
    const std::string text = event.GetLabel().utf8_string();
    // The text is used only if the panel still shows the item, or if the item is still among the
    // children of its shown parent.
    CallAfter([this, item, parent, text] {
        bool shown = m_pPanel->IsShown(item);
        if (!shown && m_pPanel->IsShown(parent))
            for (StItem child = GetFirstChild(parent); child && !shown; child = GetNextSibling(child))
                shown = child == item;
        if (shown)
            m_pPanel->OnEndLabelEdit(item, text);
    });
}

void SgWxSceneTree::OnActivated(wxTreeEvent &event)
{
    // Default activation handling runs only when the panel returns true.
    if (m_pPanel->OnDoubleClick(ItemOf(event.GetItem())))
        event.Skip();
}

void SgWxSceneTree::OnMenu(wxTreeEvent &event)
{
    const StItem item = ItemOf(event.GetItem());
    // When the panel returns show false, no menu appears and the event goes on to default
    // handling.
    const CArbeloCtrl::ContextMenu entries = m_pPanel->BuildContextMenu(item);
    if (!entries.show) {
        event.Skip();
        return;
    }
    wxMenu menu;
    auto fill = [](const std::vector<CArbeloCtrl::MenuEntry> &list) {
        auto *sub = new wxMenu;
        for (const auto &entry : list)
            sub->Append(entry.id, wxString::FromUTF8(entry.label));
        return sub;
    };
    // All three submenus are added even when their lists are empty; the tail entries follow the
    // separator at top level.
    menu.AppendSubMenu(fill(entries.addBefore), "Add &Before");
    menu.AppendSubMenu(fill(entries.addAfter), "Add A&fter");
    menu.AppendSubMenu(fill(entries.attribute), "Attribute");
    menu.AppendSeparator();
    for (const auto &entry : entries.tail)
        menu.Append(entry.id, wxString::FromUTF8(entry.label));
    // wxID_NONE means the menu was dismissed; any other id goes to the panel together with the
    // item it was opened on.
    const int chosen = GetPopupMenuSelectionFromUser(menu, event.GetPoint());
    if (chosen != wxID_NONE)
        m_pPanel->RunMenuCommand(item, chosen);
}

void SgWxSceneTree::OnTimer(wxTimerEvent &)
{
    if (m_editing || !IsShownOnScreen())
        return;
    m_pPanel->SyncShown();
}

namespace {

// The dialog's logic, made before the window base that is given it.
struct SceneTreeLogic {
    // The logic gets the parent window as well as the document; it exists before any control of
    // the dialog.
    SceneTreeLogic(SgDocument *document, wxWindow *parent) : m_logic(document, parent) {}
    StTreeDlg m_logic;
};

// The dialog's window: the tree, OK, "Refresh" and the two check boxes.
class SceneTreeDialog : private SceneTreeLogic, public SgWxCadDialog {
public:
    // SceneTreeLogic is the first base, so m_logic is built before SgWxCadDialog receives its
    // address.
    SceneTreeDialog(wxWindow *parent, SgDocument *document)
        : SceneTreeLogic(document, parent), SgWxCadDialog(parent, &m_logic, "Arbelo View")
    {
        m_logic.SetView(this);
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        // The tree shows the logic's own panel under StTreeDlg::kDialogId, so it makes no panel of
        // its own.
        m_tree = new SgWxSceneTree(this, &m_logic.GetTree(), StTreeDlg::kDialogId);
        m_tree->SetMinSize(wxSize(380, 340));
        sizer->Add(m_tree, 1, wxEXPAND | wxALL, 6);
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
        auto *refresh = new wxButton(this, 3001, "Refresh");
        row->Add(refresh, 0, wxRIGHT, 8);
        auto *pointers = new wxCheckBox(this, 3002, "Pointers");
        row->Add(pointers, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        auto *undo = new wxCheckBox(this, 3004, "Undo");
        // Undo starts checked; OnUndo runs only when the box is toggled.
        undo->SetValue(true);
        row->Add(undo, 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 0, wxALL, 6);
        SetSizerAndFit(sizer);
        refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_logic.OnRefresh(); });
        pointers->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { m_logic.OnPointers(e.IsChecked()); });
        undo->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) { m_logic.OnUndo(e.IsChecked()); });
        // Attaching comes last, after the controls and their handlers are in place.
        m_tree->Attach(document);
        // Hidden by OK or the close box, the window goes: nothing acts on it later.
        Bind(wxEVT_SHOW, [this](wxShowEvent &event) {
            // Skip lets the base class see the show event too; Destroy is deferred until the
            // current event is done.
            event.Skip();
            if (!event.IsShown())
                CallAfter([this] { Destroy(); });
        });
    }
    ~SceneTreeDialog() override
    {
        // The logic is unhooked from the window before the tree goes.
        Detach();
        m_logic.SetView(nullptr);
        // The tree shows the logic's panel: it goes before the logic does
        // (the base would destroy it only after the members).
        delete m_tree;
        m_tree = nullptr;
    }

private:
    SgWxSceneTree *m_tree = nullptr;
};

} // namespace

// Returns the window unshown; once hidden it destroys itself through the show handler above.
SgWxCadDialog *MakeSceneTreeDialog(wxWindow *parent, SgDocument *document)
{
    return new SceneTreeDialog(parent, document);
}

// The dialog table's entry: under drevon::kSceneTreeDialog it makes the window through
// MakeSceneTreeDialog.
const SgWxDialogWindow kSceneTreeWindow{drevon::kSceneTreeDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::WxOwning(&MakeSceneTreeDialog, c);
}};

// The same window as MakeSceneTreeDialog gives, opened with Open before it is returned.
wxDialog *CreateSceneTreeDialog(wxWindow *parent, SgDocument *document)
{
    SgWxCadDialog *dialog = MakeSceneTreeDialog(parent, document);
    dialog->Open();
    return dialog;
}

} // namespace arbelo
