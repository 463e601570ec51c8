/*
 * Builds the texture dialog's window around a CTextureDlg it owns and keeps the two in step. The
 * constructor lays out four rows (browser, editing controls, checks, then unit and closing
 * buttons), binds their events, shows the folder and writes the logic's values into the controls.
 * Every edit goes to a CTextureDlg handler and then through ShowChange, which rewrites all
 * controls from the logic and, through EnableApply, redraws the preview only when the logic's
 * change count moved. Folder scans run on the logic's worker; its notices come back as queued
 * thread events that OnFill turns into list rows, with m_shown counting the rows already added.
 */
#include "views/dialogs/SgWxTextureDialog.h"
#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/filefn.h>

#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CommandRecord.h"
#include "platform/wx/SgWxControls.h"

namespace {

// The notices of the worker, as thread events of this id.
constexpr int kIdFillNotice = 2300;

// A thumbnail (blue, green, red, 0 bytes, bottom row first) as a bitmap.
wxBitmap ThumbnailBitmap(const CTextureDlg::Thumbnail &thumbnail)
{
    // The pixel vector is read as side*side four-byte pixels, and the result is a square image of
    // that side.
    const int side = thumbnail.side;
    // No alpha channel: the image holds three bytes per pixel, which the rgb pointer steps through
    // in order.
    wxImage image(side, side, false);
    unsigned char *rgb = image.GetData();
    for (int y = 0; y < side; ++y) {
        // Rows are stored bottom first, so image row y reads stored row side-1-y; for side 64,
        // image row 0 starts at byte 63*64*4 = 16128.
        const std::uint8_t *row = thumbnail.pixels.data() + std::size_t(side - 1 - y) * side * 4;
        for (int x = 0; x < side; ++x, rgb += 3) {
            // Stored order is blue, green, red, so bytes 2, 1 and 0 become the image's red, green
            // and blue; the fourth byte is dropped.
            rgb[0] = row[x * 4 + 2];
            rgb[1] = row[x * 4 + 1];
            rgb[2] = row[x * 4 + 0];
        }
    }
    return wxBitmap(image);
}

} // namespace

// The base gets the raw logic pointer before m_texture takes ownership of it. The Make functions
// run before the Bind ones because the bindings read ids and pointers of the controls they create,
// and WriteControls runs last so Apply and the first preview are set once every control exists.
SgWxTextureDialog::SgWxTextureDialog(wxWindow *parent, std::unique_ptr<CTextureDlg> dialog)
    : SgWxCadDialog(parent, dialog.get(), "Texture Dialog"), m_texture(std::move(dialog))
{
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeBrowser(), 0, wxALL | wxEXPAND, 8);
    top->Add(MakeEditing(), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(MakeChecks(), 0, wxALL, 8);
    top->Add(MakeButtons(), 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    SetSizerAndFit(top);
    BindBrowser();
    BindEditing();
    ShowFolder();
    WriteControls();
}

// Creates the browser controls and the image list and returns a sizer stacking the folder row,
// both lists and the progress row.
wxSizer *SgWxTextureDialog::MakeBrowser()
{
    const int side = m_texture->GetThumbnailSide();
    // The image list takes the logic's thumbnail side, so every bitmap ThumbnailBitmap makes fits
    // it; m_images owns the list, while SetImageList below only lends it to the icon list.
    m_images = std::make_unique<wxImageList>(side, side, false, 4);
    m_folder = new wxTextCtrl(this, kIdFolder, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_type = new wxChoice(this, kIdType);
    for (const char *type : CTextureDlg::kTypes)
        m_type->Append(type);
    m_thumbnails = new wxListCtrl(this, kIdThumbnails, wxDefaultPosition, wxDefaultSize,
                                  wxLC_ICON | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_thumbnails->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);
    m_details = new wxListCtrl(this, kIdDetails, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_details->InsertColumn(0, "Image Name", wxLIST_FORMAT_LEFT, 160);
    m_details->InsertColumn(1, "Image Size", wxLIST_FORMAT_LEFT, 100);
    // Lists scroll: room for a row of thumbnails and a few names whatever
    // the folder holds.
    m_thumbnails->SetMinSize(wxSize(6 * (side + 16), side + 64));
    // With a thumbnail side of 64 the icon list asks for at least 480 by 128 pixels; the name list
    // always asks for 300 by 180.
    m_details->SetMinSize(wxSize(300, 180));
    // The gauge starts with range 1; StartShowingScan sets the range for each scan.
    m_progress = new wxGauge(this, kIdProgress, 1);
    m_total = new wxTextCtrl(this, kIdTotal, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    // Wide enough for the count of a large folder, whatever the font.
    m_total->SetMinSize(wxSize(m_total->GetTextExtent("Total Image: 000000").x + 24, -1));

    // The folder edit takes all spare width; Browse and the type choice keep their own size.
    auto *folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(m_folder, 1, wxEXPAND | wxRIGHT, 4);
    folderRow->Add(new wxButton(this, kIdBrowse, "&Browse..."), 0, wxRIGHT, 4);
    folderRow->Add(m_type, 0);
    auto *countRow = new wxBoxSizer(wxHORIZONTAL);
    countRow->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    countRow->Add(m_total, 0);
    auto *browser = new wxBoxSizer(wxVERTICAL);
    browser->Add(folderRow, 0, wxEXPAND | wxBOTTOM, 4);
    browser->Add(m_thumbnails, 0, wxEXPAND | wxBOTTOM, 4);
    browser->Add(m_details, 0, wxEXPAND | wxBOTTOM, 4);
    browser->Add(countRow, 0, wxEXPAND);
    return browser;
}

// Creates the numeric boxes, their sliders, the three choices and the preview, the controls in a
// four-column grid with the preview beside it.
wxSizer *SgWxTextureDialog::MakeEditing()
{
    auto label = [this](const char *text) { return new wxStaticText(this, wxID_ANY, text); };
    // Appends count items and selects the first; count must not exceed the length of the array
    // passed in.
    auto choice = [this](wxWindowID id, const char *const *items, int count) {
        auto *c = new wxChoice(this, id);
        for (int i = 0; i < count; ++i)
            c->Append(items[i]);
        c->SetSelection(0);
        return c;
    };
    // Number boxes: letters are refused, values out of range clamped.
    m_rotation = new SgWxNumberBox(this, kIdRotation, -360, 360, 1, 2);
    // Unit ranges over the bundle's unit indices, 0 to kUnits-1, with no decimals.
    m_unit = new SgWxNumberBox(this, kIdUnit, 0, TextureBundle::kUnits - 1, 1, 0);
    m_blend = new SgWxNumberBox(this, kIdBlend, 0, 100, 1, 0);
    m_scale = new SgWxNumberBox(this, kIdScale, -1000, 1000, 0.1, 3);
    m_moves[0] = new SgWxNumberBox(this, kIdMoveX, -1000, 1000, 0.01, 3);
    m_moves[1] = new SgWxNumberBox(this, kIdMoveY, -1000, 1000, 0.01, 3);
    // Scale and both moves have sliders beside them, so their boxes show no arrows.
    for (SgWxNumberBox *box : {m_scale, m_moves[0], m_moves[1]})
        box->ShowArrows(false);
    // The scale slider spans -100 to 100 and starts at 10; WriteControls clamps the logic's
    // position into this span.
    m_scaleSlider = new wxSlider(this, kIdScaleSlider, 10, -100, 100, wxDefaultPosition, wxSize(120, -1));
    const int range = CTextureDlg::kMoveSliderRange;
    m_moveSliders[0] = new wxSlider(this, kIdMoveXSlider, 0, -range, range, wxDefaultPosition, wxSize(120, -1));
    m_moveSliders[1] = new wxSlider(this, kIdMoveYSlider, 0, -range, range, wxDefaultPosition, wxSize(120, -1));
    // Page keys move the texture a quarter of its width.
    for (wxSlider *slider : m_moveSliders)
        slider->SetPageSize(25);
    // Four columns: the Rotation/Unit, Model/Blend and Function/Boost rows hold two
    // label-and-control pairs, the Scale and Move rows hold label, box, slider and an empty cell.
    auto *controls = new wxFlexGridSizer(4, 4, 6);
    controls->Add(label("Rotation"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(m_rotation, 0, wxEXPAND);
    controls->Add(label("Unit"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(m_unit, 0, wxEXPAND);
    controls->Add(label("Scale"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(m_scale, 0, wxEXPAND);
    controls->Add(m_scaleSlider, 0, wxEXPAND);
    controls->AddSpacer(0);
    static const char *const kMoveLabels[2] = {"Move X", "Move Y"};
    for (int axis = 0; axis < 2; ++axis) {
        controls->Add(label(kMoveLabels[axis]), 0, wxALIGN_CENTER_VERTICAL);
        controls->Add(m_moves[axis], 0, wxEXPAND);
        controls->Add(m_moveSliders[axis], 0, wxEXPAND);
        controls->AddSpacer(0);
    }
    controls->Add(label("Model"), 0, wxALIGN_CENTER_VERTICAL);
    // The counts 6, 7 and 3 given to these choices are the same bounds WriteControls checks before
    // selecting.
    controls->Add(choice(kIdModel, CTextureDlg::kModels, 6), 0, wxEXPAND);
    controls->Add(label("Blend %"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(m_blend, 0, wxEXPAND);
    controls->Add(label("Function"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(choice(kIdFunction, CTextureDlg::kFunctions, 7), 0, wxEXPAND);
    controls->Add(label("Boost"), 0, wxALIGN_CENTER_VERTICAL);
    controls->Add(choice(kIdBoost, CTextureDlg::kBoosts, 3), 0, wxEXPAND);
    // The preview shows a blank kPreviewSide-square bitmap until ShowPreview sets a drawn one.
    m_preview = new wxStaticBitmap(this, kIdPreview, wxBitmap(kPreviewSide, kPreviewSide), wxDefaultPosition,
                                   wxSize(kPreviewSide, kPreviewSide), wxBORDER_SUNKEN);
    auto *editing = new wxBoxSizer(wxHORIZONTAL);
    editing->Add(controls, 1, wxEXPAND | wxRIGHT, 8);
    editing->Add(m_preview, 0);
    return editing;
}

// Creates the wrap and instant-update check boxes and the two flip buttons in one row.
wxSizer *SgWxTextureDialog::MakeChecks()
{
    auto *checks = new wxBoxSizer(wxHORIZONTAL);
    m_wrapS = new wxCheckBox(this, kIdWrapS, "Repeat &H.");
    m_wrapT = new wxCheckBox(this, kIdWrapT, "Repeat &V.");
    m_instant = new wxCheckBox(this, kIdInstant, "Instant Update");
    checks->Add(m_wrapS, 0, wxRIGHT, 8);
    checks->Add(m_wrapT, 0, wxRIGHT, 8);
    // The flip buttons keep no member pointer; BindEditing reaches them by id.
    checks->Add(new wxButton(this, kIdFlipH, "Horizontal"), 0, wxRIGHT, 4);
    checks->Add(new wxButton(this, kIdFlipV, "Vertical"), 0, wxRIGHT, 8);
    checks->Add(m_instant, 0, wxALIGN_CENTER_VERTICAL);
    return checks;
}

wxSizer *SgWxTextureDialog::MakeButtons()
{
    auto *unitButtons = new wxBoxSizer(wxHORIZONTAL);
    unitButtons->Add(new wxButton(this, kIdAddLayer, "Add Layer"), 0, wxRIGHT, 4);
    unitButtons->Add(new wxButton(this, kIdDelete, "Delete Texture"), 0, wxRIGHT, 4);
    unitButtons->Add(new wxButton(this, kIdDisconnectTexture, "Disconnect Texture"), 0, wxRIGHT, 4);
    unitButtons->Add(new wxButton(this, kIdDisconnectFunction, "Disconnect Function"), 0, wxRIGHT, 4);
    unitButtons->Add(new wxButton(this, kIdDisconnectTransform, "Disconnect Transform"), 0);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *apply = new wxButton(this, kIdApply, "&Apply");
    // Apply starts disabled; EnableApply sets it from the logic's IsApplyEnabled on every write of
    // the controls.
    apply->Disable();
    buttons->Add(apply, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kIdDefault, "De&fault"), 0, wxRIGHT, 12);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    auto *rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(unitButtons, 0, wxBOTTOM, 8);
    rows->Add(buttons, 0, wxALIGN_RIGHT);
    return rows;
}

// Connects the worker's notices, Browse, the type choice and the two lists to the logic.
void SgWxTextureDialog::BindBrowser()
{
    // The worker only queues events; this window's thread reads the list.
    m_texture->SetNotify([this](CTextureDlg::Notice notice, int value) {
        // The notice kind rides in the extra long, 1 for Finished and 0 otherwise, with the value
        // in the int; OnFill tests the extra long.
        auto *event = new wxThreadEvent(wxEVT_THREAD, kIdFillNotice);
        event->SetInt(value);
        event->SetExtraLong(notice == CTextureDlg::Notice::Finished ? 1 : 0);
        // wxQueueEvent takes ownership of the event and is the call meant for other threads, so
        // the callback never touches a control itself.
        wxQueueEvent(this, event);
    });
    // Only thread events carrying kIdFillNotice reach OnFill.
    Bind(wxEVT_THREAD, &SgWxTextureDialog::OnFill, this, kIdFillNotice);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        // The running scan is stopped and the lists emptied before the folder can change. When
        // OnBrowse reports false, RefreshListCtrl is called for the current folder; either way
        // StartShowingScan then shows the folder and resets the progress.
        ClearList();
        if (!m_texture->OnBrowse())
            m_texture->RefreshListCtrl();
        StartShowingScan();
    }, kIdBrowse);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
        ClearList();
        // The chosen type's name reaches the logic as UTF-8.
        m_texture->OnTypeChosen(m_type->GetStringSelection().utf8_string());
        StartShowingScan();
    }, m_type->GetId());
    // Thumbnails and names put their image on the current unit.
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &event) {
        // The row index doubles as the index into the logic's thumbnails, as OnFill inserts rows
        // in that order.
        m_texture->OnThumbnail(int(event.GetIndex()));
        ShowChange();
    }, m_thumbnails->GetId());
    // Choosing a name selects the thumbnail in the same row rather than acting itself; a row past
    // the thumbnail count is left alone.
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &event) {
        const int index = int(event.GetIndex());
        if (index < m_thumbnails->GetItemCount())
            m_thumbnails->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }, m_details->GetId());
}

// Routes every editing control to its CTextureDlg handler, then rewrites the controls.
void SgWxTextureDialog::BindEditing()
{
    // Every control hands its value to the dialog's logic; the controls then
    // show the values as the logic kept them.
    Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent &event) {
        // These handlers are bound without an id, so each one switches on the id and skips events
        // of other controls, letting them propagate.
        const double value = event.GetValue();
        switch (event.GetId()) {
        case kIdRotation: m_texture->OnRotation(value); break;
        case kIdScale: m_texture->OnScaleEdit(value); break;
        case kIdMoveX: m_texture->OnMoveEdit(0, value); break;
        case kIdMoveY: m_texture->OnMoveEdit(1, value); break;
        // An unknown id returns before ShowChange, so controls are not rewritten for events this
        // handler does not own.
        default: event.Skip(); return;
        }
        ShowChange();
    });
    Bind(wxEVT_SPINCTRL, [this](wxSpinEvent &event) {
        switch (event.GetId()) {
        case kIdBlend: m_texture->OnBlendEdit(event.GetPosition()); break;
        case kIdUnit: m_texture->OnUnitEdit(event.GetPosition()); break;
        default: event.Skip(); return;
        }
        ShowChange();
    });
    Bind(wxEVT_SLIDER, [this](wxCommandEvent &event) {
        switch (event.GetId()) {
        // The logic receives the raw slider position, not a converted value.
        case kIdScaleSlider: m_texture->OnScaleSlider(m_scaleSlider->GetValue()); break;
        case kIdMoveXSlider: m_texture->OnMoveSlider(0, m_moveSliders[0]->GetValue()); break;
        case kIdMoveYSlider: m_texture->OnMoveSlider(1, m_moveSliders[1]->GetValue()); break;
        default: event.Skip(); return;
        }
        ShowChange();
    });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent &event) {
        const int index = event.GetSelection();
        switch (event.GetId()) {
        case kIdModel: m_texture->OnModel(index); break;
        case kIdFunction: m_texture->OnFunction(index); break;
        case kIdBoost: m_texture->OnBoost(index); break;
        default: event.Skip(); return;
        }
        ShowChange();
    });
    // Any check box other than Instant Update is taken as a wrap box, and both wrap states are
    // sent together.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &event) {
        if (event.GetId() == kIdInstant)
            m_texture->OnInstantUpdate(m_instant->GetValue());
        else
            m_texture->OnWraps(m_wrapS->GetValue(), m_wrapT->GetValue());
        ShowChange();
    });
    // Buttons that only call a CTextureDlg member with no arguments are bound from this table
    // through member pointers, each followed by ShowChange.
    const std::pair<int, void (CTextureDlg::*)()> buttons[] = {
        {kIdFlipH, &CTextureDlg::FlipHorizontal}, {kIdFlipV, &CTextureDlg::FlipVertical},
        {kIdDefault, &CTextureDlg::OnDefault},    {kIdAddLayer, &CTextureDlg::OnAddLayer},
        {kIdDelete, &CTextureDlg::OnDelete},      {kIdApply, &CTextureDlg::OnApply}};
    // The init-capture copies the member pointer, since in C++17 a structured binding cannot be
    // captured by name; each binding keeps its own action.
    for (const auto &[id, action] : buttons)
        Bind(wxEVT_BUTTON, [this, action = action](wxCommandEvent &) {
            (m_texture.get()->*action)();
            ShowChange();
        }, id);
}

void SgWxTextureDialog::ShowChange()
{
    WriteControls();
}

// Apply follows the logic's own enable state. The preview redraws only when the logic's change
// count differs from the one last shown or when no preview has been drawn; m_shownChange starts at
// -1, so the first call draws.
void SgWxTextureDialog::EnableApply()
{
    FindWindow(kIdApply)->Enable(m_texture->IsApplyEnabled());
    // If GetChangeCount stays 5 across two writes, the second skips ShowPreview; a failed render
    // leaves m_previewRenders at 0, so the next write tries again.
    if (m_shownChange != m_texture->GetChangeCount() || m_previewRenders == 0) {
        m_shownChange = m_texture->GetChangeCount();
        ShowPreview();
    }
}

void SgWxTextureDialog::ShowPreview()
{
    // The logic draws the picture; the window only shows it.
    std::vector<unsigned char> rgb;
    // On failure the old picture stays and the render count does not change.
    if (!m_texture->RenderPreview(kPreviewSide, rgb))
        return;
    wxImage image(kPreviewSide, kPreviewSide, false);
    // The copy takes rgb's size on trust, so it must hold at most kPreviewSide*kPreviewSide*3 =
    // 49152 bytes, three per pixel.
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    m_preview->SetBitmap(wxBitmap(image));
    // Counted only once a picture was set; GetPreviewRenders reports this count.
    m_previewRenders++;
}

wxBitmap SgWxTextureDialog::GetPreviewBitmap() const
{
    return m_preview->GetBitmap();
}

void SgWxTextureDialog::WriteControls()
{
    const CTextureDlg &t = *m_texture;
    m_rotation->SetValue(t.rotation);
    m_moves[0]->SetValue(t.moveX);
    m_moves[1]->SetValue(t.moveY);
    m_blend->SetValue(t.blend);
    m_unit->SetValue(t.GetCurrentUnit());
    m_scale->SetValue(t.scale);
    // The logic's position may fall outside the slider's -100..100 span and is clamped, so 250
    // shows as 100 while the scale box keeps the exact value.
    m_scaleSlider->SetValue(std::clamp(t.ScaleSliderPosition(), m_scaleSlider->GetMin(), m_scaleSlider->GetMax()));
    for (int axis = 0; axis < 2; ++axis)
        m_moveSliders[axis]->SetValue(t.MoveSliderPosition(axis));
    // A model, function or boost outside its choice's count leaves that choice with no selection
    // rather than a wrong one.
    static_cast<wxChoice *>(FindWindow(kIdModel))->SetSelection(t.model >= 0 && t.model < 6 ? t.model : wxNOT_FOUND);
    static_cast<wxChoice *>(FindWindow(kIdFunction))->SetSelection(t.function >= 0 && t.function < 7 ? t.function : wxNOT_FOUND);
    static_cast<wxChoice *>(FindWindow(kIdBoost))->SetSelection(t.boost >= 0 && t.boost < 3 ? t.boost : wxNOT_FOUND);
    m_wrapS->SetValue(t.wrapS);
    m_wrapT->SetValue(t.wrapT);
    m_instant->SetValue(t.instantUpdate);
    // Last, so Apply and the preview follow values already written.
    EnableApply();
}

SgWxTextureDialog::~SgWxTextureDialog()
{
    // No notice may reach a window that is going.
    m_texture->TerminateThread();
    m_texture->SetNotify(nullptr);
    Detach();
}

void SgWxTextureDialog::ShowFolder()
{
    // ChangeValue sends no text event; the folder edit is read-only and only shows the logic's
    // folder.
    m_folder->ChangeValue(wxString::FromUTF8(m_texture->GetItemsDirectory()));
    m_type->SetStringSelection(m_texture->GetItemsType());
}

void SgWxTextureDialog::ClearList()
{
    // The worker is stopped before the lists are touched so it appends no more thumbnails.
    m_texture->TerminateThread();
    // Notices of the stopped fill may still wait in the queue.
    DeletePendingEvents();
    m_thumbnails->DeleteAllItems();
    m_details->DeleteAllItems();
    // Image indices restart at 0 together with the rows, which OnFill then adds from m_shown = 0.
    m_images->RemoveAll();
    m_shown = 0;
}

// Rescans the current folder from an empty list; CreateTextureDialog calls it once after
// construction.
void SgWxTextureDialog::Refresh()
{
    ClearList();
    m_texture->RefreshListCtrl();
    StartShowingScan();
}

void SgWxTextureDialog::StartShowingScan()
{
    ShowFolder();
    // A range below 1 is raised to 1, so an empty scan still gets a valid gauge.
    m_progress->SetRange(std::max(1, m_texture->GetProgressRange()));
    m_progress->SetValue(0);
    m_progress->Show();
    m_total->ChangeValue("Total Image: 0");
    Layout();
}

void SgWxTextureDialog::OnFill(wxThreadEvent &event)
{
    // Add what the worker appended since the last notice.
    const std::vector<CTextureDlg::Thumbnail> thumbnails = m_texture->GetThumbnails();
    // With 3 rows shown and 7 thumbnails in the copy, items 3 to 6 are added and m_shown ends at
    // 7.
    for (; m_shown < int(thumbnails.size()); ++m_shown) {
        const CTextureDlg::Thumbnail &thumbnail = thumbnails[m_shown];
        // Each thumbnail's bitmap index in the image list matches its row, as both were emptied
        // together.
        const int image = m_images->Add(ThumbnailBitmap(thumbnail));
        m_thumbnails->InsertItem(m_shown, "", image);
        const long row = m_details->InsertItem(m_shown, wxString::FromUTF8(thumbnail.name));
        m_details->SetItem(row, 1, thumbnail.sizeText);
    }
    // The count may pass the range the logic gave, so the gauge value is held within it.
    m_progress->SetValue(std::min(m_shown, m_progress->GetRange()));
    // A Finished notice lets the logic close its scan and hides the gauge; the count text is
    // updated on every notice.
    if (event.GetExtraLong() == 1) {
        m_texture->OnFinishThread();
        m_progress->Hide();
        Layout();
    }
    m_total->ChangeValue(wxString::Format("Total Image: %d", m_shown));
}

wxString SgWxTextureDialog::GetTotalText() const
{
    return m_total->GetValue();
}

// Counts rows of the icon list, which OnFill fills in step with the name list.
int SgWxTextureDialog::GetThumbnailCount() const
{
    return m_thumbnails->GetItemCount();
}

SgWxCadDialog *CreateTextureDialog(wxWindow *parent, SgDocument *document, CDialogOwner *owner)
{
    // Until the user browses, the pictures of the working folder show.
    auto texture = std::make_unique<CTextureDlg>(document, parent);
    texture->SetOwner(owner);
    // An empty remembered folder falls back to the process's working directory.
    if (texture->GetItemsDirectory().empty())
        texture->SetItemsDirectory(wxGetCwd().utf8_string());
    // The dialog edits the objects selected when it opens.
    if (document && document->GetSelectionHandler()) {
        // The selection handler's path list is given to the logic before InitTextureSelection
        // reads it.
        texture->SetPathList(document->GetSelectionHandler()->GetPathList());
        CCadDlg::Acting acting(*texture);
        texture->InitTextureSelection(0);
    }
    // The window takes ownership of the logic; Refresh then starts the first scan once the window
    // exists to receive its notices.
    auto *window = new SgWxTextureDialog(parent, std::move(texture));
    window->Refresh();
    return window;
}

// Registers the texture dialog's window under its dialog id, built through CreateTextureDialog.
const SgWxDialogWindow kTextureWindow{drevon::kTextureDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::WxOwning(&CreateTextureDialog, c);
}};
