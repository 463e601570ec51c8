/*
 * Builds the wx windows of the material colour, light, alignment, animation, display and font
 * dialogs over their logic objects, and registers a maker for each with the dialog factory. The
 * colour, light, alignment and animation constructors lay out their controls, bind each control's
 * events to handlers that pass the new value to the logic, run the logic's OnInitDialog inside a
 * CCadDlg::Acting scope, and then copy the logic's values into the controls with ShowValues.
 * Colour, light and animation also subscribe to the logic's change signal so ShowValues reruns on
 * each change, and drop that subscription in their destructors. The font window reads the logic
 * before making its controls and writes all of them back on every change; the display window only
 * forwards button presses.
 */
#include "views/dialogs/SgWxEditingDialogs.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/fontenum.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "dialogs/CAlignDlg.h"
#include "dialogs/CAnimationDlg.h"
#include "dialogs/CColorDlg.h"
#include "dialogs/CDisplayDlg.h"
#include "dialogs/CFontDlg.h"
#include "dialogs/CLightDlg.h"
#include "views/dialogs/SgWxDialogWindows.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "facade/CDrevon.h"
#include "facade/CommandRecord.h"
#include "facade/Creation.h"
#include "platform/wx/SgWxControls.h"

namespace {

// Pixel gap between neighbouring controls; outer margins use twice this.
constexpr int kGap = 4;

// Number boxes that refuse letters and clamp what is out of range (the
// toolkit's spin control reads letters as 0).
SgWxNumberBox *DoubleSpin(wxWindow *parent, int id, double low, double high, double step, int digits)
{
    return new SgWxNumberBox(parent, id, low, high, step, digits);
}

SgWxNumberBox *IntSpin(wxWindow *parent, int id, int low, int high)
{
    // A step of 1 and no decimal digits make the box hold whole numbers only.
    return new SgWxNumberBox(parent, id, low, high, 1, 0);
}

// A row of the dialog's button bar: the buttons in order, right-aligned.
wxSizer *ButtonRow(wxWindow *parent, std::initializer_list<std::pair<int, const char *>> buttons)
{
    // The stretch spacer comes first, so it takes the spare width and pushes every button to the
    // right edge.
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    for (const auto &[id, label] : buttons) {
        auto *button = new wxButton(parent, id, wxString::FromUTF8(label));
        // Enter presses OK, as in a dialog box.
        if (id == wxID_OK)
            button->SetDefault();
        // Each button, the first included, gets a gap on its left.
        row->Add(button, 0, wxLEFT, kGap);
    }
    return row;
}

void SetIfChanged(SgWxNumberBox *spin, double value)
{
    // Writes only when the box differs by more than 1e-9, so a box already showing the value is
    // left as it is, e.g. a box at 0.5 given 0.5000000001 keeps its text; a null box is skipped.
    if (spin && std::fabs(spin->GetValue() - value) > 1e-9)
        spin->SetValue(value);
}

} // namespace

// ---- Material colour ---------------------------------------------------------------------------

const SgWxDialogWindow kColorWindow{drevon::kColorDialog, [](const SgWxDialogContext &c) {
    // The window gets a CColorDlg made for the document; Wx moves it into the instance and first
    // sets its owner from the request.
    return SgWxDialogWindow::Wx<SgWxColorDialog>(std::make_unique<CColorDlg>(c.document), c);
}};

SgWxColorDialog::SgWxColorDialog(wxWindow *parent, CColorDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Material"), m_pColor(dialog)
{
    // Three columns, label, slider and number box; only the slider column grows with the window.
    auto *grid = new wxFlexGridSizer(3, kGap, kGap);
    grid->AddGrowableCol(1);
    static const char *const kChannels[] = {"Red", "Green", "Blue"};
    for (int c = 0; c < 3; ++c) {
        grid->Add(new wxStaticText(this, wxID_ANY, kChannels[c]), 0, wxALIGN_CENTER_VERTICAL);
        // Red, Green and Blue take consecutive ids from kIdRed and from kIdRedEdit, which OnSlider
        // and OnSpin turn back into channel 0..2 by subtraction, so these ids must stay
        // consecutive.
        m_sliders[c] = new wxSlider(this, kIdRed + c, 0, 0, 255, wxDefaultPosition, wxSize(200, -1));
        m_sliders[c]->SetName(kChannels[c]);
        grid->Add(m_sliders[c], 1, wxEXPAND);
        m_edits[c] = IntSpin(this, kIdRedEdit + c, 0, 255);
        grid->Add(m_edits[c], 0);
    }
    struct Row {
        const char *label;
        int slider;
        int edit;
        wxSlider **sliderOut;
        SgWxNumberBox **editOut;
    };
    // Each row writes the slider and box it makes through the member pointers, so this loop fills
    // six named members; the sliders run 0..100 and the boxes 0.0..1.0 in steps of 0.01 with two
    // digits.
    const Row rows[] = {{"Specular", kIdSpecular, kIdSpecularEdit, &m_pSpecular, &m_pSpecularEdit},
                        {"Shininess", kIdShininess, kIdShininessEdit, &m_pShininess, &m_pShininessEdit},
                        {"Transparent", kIdTransparent, kIdTransparentEdit, &m_pTransparent, &m_pTransparentEdit}};
    for (const Row &row : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
        *row.sliderOut = new wxSlider(this, row.slider, 0, 0, 100);
        grid->Add(*row.sliderOut, 1, wxEXPAND);
        *row.editOut = DoubleSpin(this, row.edit, 0.0, 1.0, 0.01, 2);
        grid->Add(*row.editOut, 0);
    }
    m_pPreview = new wxPanel(this, kIdPreview, wxDefaultPosition, wxSize(96, 96), wxBORDER_SUNKEN);
    // Painting goes through PaintPreview, which draws from a cached bitmap.
    m_pPreview->Bind(wxEVT_PAINT, [this](wxPaintEvent &) { PaintPreview(); });

    m_pInstant = new wxCheckBox(this, kIdInstant, "&Instant update");
    m_pOverride = new wxCheckBox(this, kIdOverride, "Override Color");
    m_pLink = new wxCheckBox(this, kIdLink, "Link Ambient to Diffuse");
    auto *checks = new wxBoxSizer(wxVERTICAL);
    checks->Add(m_pPreview, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, kGap);
    checks->Add(new wxButton(this, kIdChoose, "&Choose Color..."), 0, wxEXPAND | wxBOTTOM, kGap);
    checks->Add(m_pInstant, 0, wxBOTTOM, kGap);
    checks->Add(m_pOverride, 0, wxBOTTOM, kGap);
    checks->Add(m_pLink, 0, wxBOTTOM, kGap);

    auto *body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(grid, 1, wxEXPAND | wxALL, 2 * kGap);
    body->Add(checks, 0, wxALL, 2 * kGap);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(ButtonRow(this, {{kIdApply, "Apply"}, {kIdDisconnect, "Disconnect"}, {kIdDelete, "Delete"},
                              {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}}),
             0, wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);

    Bind(wxEVT_SLIDER, &SgWxColorDialog::OnSlider, this);
    Bind(wxEVT_SPINCTRL, &SgWxColorDialog::OnSpin, this);
    Bind(wxEVT_SPINCTRLDOUBLE, &SgWxColorDialog::OnSpinDouble, this);
    Bind(wxEVT_CHECKBOX, &SgWxColorDialog::OnCheck, this);
    for (int id : {kIdChoose, kIdApply, kIdDisconnect, kIdDelete})
        Bind(wxEVT_BUTTON, &SgWxColorDialog::OnButton, this, id);
    m_changed = dialog->SubscribeChanged([this] { ShowValues(); });
    {
        // The Acting guard lasts only for OnInitDialog; ShowValues then reads the values the logic
        // has after it.
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
    }
    ShowValues();
    // The keyboard starts on the red slider once the window shows.
    CallAfter([this] { m_sliders[0]->SetFocus(); });
}

SgWxColorDialog::~SgWxColorDialog()
{
    // Ends the subscription before the base class destroys the child controls, so the change
    // signal no longer reaches ShowValues on a window being torn down.
    m_changed.Reset();
}

void SgWxColorDialog::ShowValues()
{
    for (int c = 0; c < 3; ++c) {
        // Sliders and boxes are compared first so that unchanged controls are not rewritten.
        if (m_sliders[c]->GetValue() != m_pColor->GetChannel(c))
            m_sliders[c]->SetValue(m_pColor->GetChannel(c));
        if (m_edits[c]->GetValue() != m_pColor->GetChannel(c))
            m_edits[c]->SetValue(m_pColor->GetChannel(c));
    }
    // The logic keeps a slider value and a box value for each of these three, so each control is
    // set from its own getter.
    m_pSpecular->SetValue(m_pColor->GetSpecularSlider());
    SetIfChanged(m_pSpecularEdit, m_pColor->GetSpecularEdit());
    m_pShininess->SetValue(m_pColor->GetShininessSlider());
    SetIfChanged(m_pShininessEdit, m_pColor->GetShininessEdit());
    m_pTransparent->SetValue(m_pColor->GetTransparentSlider());
    SetIfChanged(m_pTransparentEdit, m_pColor->GetTransparentEdit());
    m_pInstant->SetValue(m_pColor->GetInstantUpdate());
    m_pOverride->SetValue(m_pColor->GetOverride());
    m_pLink->SetValue(m_pColor->GetLinkAmbient());
    // An empty bitmap makes the next paint render the preview again; Refresh(false) asks for that
    // paint without erasing the background.
    m_previewShown = wxBitmap();
    m_pPreview->Refresh(false);
}

void SgWxColorDialog::PaintPreview()
{
    wxPaintDC dc(m_pPreview);
    const wxSize size = m_pPreview->GetClientSize();
    // A panel with no client area paints nothing and keeps the old cache.
    if (size.x <= 0 || size.y <= 0)
        return;
    // The cache is rebuilt only after ShowValues cleared it or when the panel's size changed, e.g.
    // from 96×96 to 120×96.
    if (!m_previewShown.IsOk() || m_previewShown.GetSize() != size) {
        // The sphere as the engine draws it with the edited material.
        std::vector<unsigned char> rgb;
        // RenderPreview must fill rgb with width × height × 3 bytes, row by row, which is the
        // layout of a wxImage without alpha, e.g. 96 × 96 × 3 = 27648; the image is made without
        // clearing because the copy writes rgb's whole length over its data.
        if (m_pColor->RenderPreview(size.x, size.y, rgb)) {
            wxImage image(size.x, size.y, false);
            std::copy(rgb.begin(), rgb.end(), image.GetData());
            m_previewShown = wxBitmap(image);
        } else {
            // No offscreen drawing here: the colour alone.
            m_previewShown = wxBitmap(size.x, size.y);
            // Clearing a memory DC that holds the bitmap, with a background brush of the edited
            // red, green and blue, fills the whole bitmap; the DC lets go of the bitmap when it
            // leaves scope.
            wxMemoryDC memory(m_previewShown);
            memory.SetBackground(wxBrush(wxColour(m_pColor->GetRed(), m_pColor->GetGreen(), m_pColor->GetBlue())));
            memory.Clear();
        }
    }
    dc.DrawBitmap(m_previewShown, 0, 0);
}

void SgWxColorDialog::OnSlider(wxCommandEvent &event)
{
    // For a slider event the integer is the slider's new position.
    const int value = event.GetInt();
    switch (event.GetId()) {
    case kIdRed:
    case kIdGreen:
    // The offset from kIdRed is the channel: kIdGreen gives 1 and kIdBlue gives 2.
    case kIdBlue: m_pColor->SetChannel(event.GetId() - kIdRed, value); break;
    case kIdSpecular: m_pColor->SetSpecularSlider(value); break;
    case kIdShininess: m_pColor->SetShininessSlider(value); break;
    case kIdTransparent: m_pColor->SetTransparentSlider(value); break;
    // Skip leaves ids this window does not handle to any other handler.
    default: event.Skip(); break;
    }
}

void SgWxColorDialog::OnSpin(wxCommandEvent &event)
{
    const int id = event.GetId();
    // Box ids kIdRedEdit..kIdBlueEdit map to channels 0..2, and the value is read from the box
    // itself.
    if (id >= kIdRedEdit && id <= kIdBlueEdit)
        m_pColor->SetChannel(id - kIdRedEdit, m_edits[id - kIdRedEdit]->GetValue());
    else
        event.Skip();
}

void SgWxColorDialog::OnSpinDouble(wxSpinDoubleEvent &event)
{
    switch (event.GetId()) {
    case kIdSpecularEdit: m_pColor->SetSpecularEdit(event.GetValue()); break;
    case kIdShininessEdit: m_pColor->SetShininessEdit(event.GetValue()); break;
    case kIdTransparentEdit: m_pColor->SetTransparentEdit(event.GetValue()); break;
    default: event.Skip(); break;
    }
}

void SgWxColorDialog::OnCheck(wxCommandEvent &event)
{
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case kIdInstant: m_pColor->SetInstantUpdate(on); break;
    case kIdOverride: m_pColor->SetOverride(on); break;
    case kIdLink: m_pColor->SetLinkAmbient(on); break;
    default: event.Skip(); break;
    }
}

void SgWxColorDialog::OnButton(wxCommandEvent &event)
{
    switch (event.GetId()) {
    case kIdChoose: m_pColor->OnChooseColor(); break;
    case kIdApply: m_pColor->OnApply(); break;
    case kIdDisconnect: m_pColor->OnDisconnect(); break;
    default: break;  // "Delete" does nothing
    }
}

// ---- Light -------------------------------------------------------------------------------------

const SgWxDialogWindow kLightWindow{drevon::kLightDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::Wx<SgWxLightDialog>(std::make_unique<CLightDlg>(c.document), c);
}};

SgWxLightDialog::SgWxLightDialog(wxWindow *parent, CLightDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Light"), m_pLight(dialog)
{
    auto *kinds = new wxStaticBoxSizer(wxVERTICAL, this, "Light");
    static const char *const kKinds[] = {"Directional Light", "Spot Light", "Point Light", "No Light"};
    for (int k = 0; k < 4; ++k) {
        // Radio ids start at CLightDlg::kDirectional, and OnCommand hands any id in
        // kDirectional..kNoLight to OnLight; wxRB_GROUP on the first button makes the four one
        // group, so only one is on at a time.
        m_radios[k] = new wxRadioButton(kinds->GetStaticBox(), CLightDlg::kDirectional + k, kKinds[k],
                                        wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        kinds->Add(m_radios[k], 0, wxALL, 2);
    }
    // Four columns, a label and then up to three boxes; shorter rows are padded with a spacer or
    // another label so the next label lands in the first column.
    auto *values = new wxFlexGridSizer(4, kGap, kGap);
    auto label = [&](const char *text) { values->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL); };
    label("Direction");
    const int directionIds[] = {kIdDirX, kIdDirY, kIdDirZ};
    for (int a = 0; a < 3; ++a) {
        m_direction[a] = DoubleSpin(this, directionIds[a], -1000, 1000, 0.1, 3);
        // The direction's own arrows stay hidden: the angles below turn it.
        m_direction[a]->ShowArrows(false);
        values->Add(m_direction[a], 0, wxEXPAND);
    }
    label("Direction(a,b)");
    m_pAlpha = DoubleSpin(this, kIdAlpha, -360, 360, 1, 1);
    m_pBeta = DoubleSpin(this, kIdBeta, -360, 360, 1, 1);
    values->Add(m_pAlpha, 0, wxEXPAND);
    values->Add(m_pBeta, 0, wxEXPAND);
    values->AddSpacer(0);
    label("Location");
    const int locationIds[] = {kIdLocX, kIdLocY, kIdLocZ};
    for (int a = 0; a < 3; ++a) {
        m_location[a] = DoubleSpin(this, locationIds[a], -1000, 1000, 0.1, 3);
        values->Add(m_location[a], 0, wxEXPAND);
    }
    label("Cut Off Angle");
    m_pCutOff = DoubleSpin(this, kIdCutOff, 0, 360, 1, 1);
    values->Add(m_pCutOff, 0, wxEXPAND);
    // A plain label added in place, taking the third cell of the cut-off row.
    values->Add(new wxStaticText(this, wxID_ANY, "Drop Off Rate"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDropOff = DoubleSpin(this, kIdDropOff, 0, 128, 1, 1);
    values->Add(m_pDropOff, 0, wxEXPAND);
    label("Intensity (%)");
    m_pIntensity = IntSpin(this, kIdIntensity, 0, 100);
    values->Add(m_pIntensity, 0, wxEXPAND);
    // The toggle and the colour button fill the last two cells of the intensity row.
    m_pOn = new wxToggleButton(this, kIdOn, "Light ON");
    values->Add(m_pOn, 0, wxEXPAND);
    m_pColor = new wxButton(this, kIdColor, "Color");
    values->Add(m_pColor, 0, wxEXPAND);

    auto *body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(kinds, 0, wxALL, 2 * kGap);
    body->Add(values, 1, wxALL, 2 * kGap);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(ButtonRow(this, {{kIdDelete, "&Delete Light"}, {kIdRefresh, "&Refresh"}, {wxID_OK, "OK"},
                              {wxID_CANCEL, "Cancel"}}),
             0, wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);

    Bind(wxEVT_SPINCTRLDOUBLE, &SgWxLightDialog::OnSpinDouble, this);
    // The integer box, the radios, the toggle and the three buttons all go to OnCommand, which
    // tells them apart by id.
    Bind(wxEVT_SPINCTRL, &SgWxLightDialog::OnCommand, this);
    Bind(wxEVT_RADIOBUTTON, &SgWxLightDialog::OnCommand, this);
    Bind(wxEVT_TOGGLEBUTTON, &SgWxLightDialog::OnCommand, this);
    for (int id : {kIdColor, kIdDelete, kIdRefresh})
        Bind(wxEVT_BUTTON, &SgWxLightDialog::OnCommand, this, id);
    m_changed = dialog->SubscribeChanged([this] { ShowValues(); });
    {
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
    }
    ShowValues();
}

SgWxLightDialog::~SgWxLightDialog()
{
    m_changed.Reset();
}

void SgWxLightDialog::ShowValues()
{
    for (int k = 0; k < 4; ++k)
        m_radios[k]->SetValue(m_pLight->GetActiveID() == CLightDlg::kDirectional + k);
    for (int a = 0; a < 3; ++a) {
        SetIfChanged(m_direction[a], m_pLight->GetDirection()[a]);
        SetIfChanged(m_location[a], m_pLight->GetLocation()[a]);
    }
    SetIfChanged(m_pAlpha, m_pLight->GetAlpha());
    SetIfChanged(m_pBeta, m_pLight->GetBeta());
    SetIfChanged(m_pCutOff, m_pLight->GetCutOffAngle());
    SetIfChanged(m_pDropOff, m_pLight->GetDropOffRate());
    if (m_pIntensity->GetValue() != m_pLight->GetIntensity())
        m_pIntensity->SetValue(m_pLight->GetIntensity());
    m_pOn->SetValue(m_pLight->GetOn());
    // The toggle's label comes from the logic rather than staying "Light ON".
    m_pOn->SetLabel(m_pLight->GetOnCaption());
    const Color &colour = m_pLight->GetColor();
    // Colour components are taken in 0..1 and scaled to 0..255 by truncation, so 0.5 becomes 127.
    m_pColor->SetBackgroundColour(wxColour(static_cast<unsigned char>(colour.r * 255),
                                           static_cast<unsigned char>(colour.g * 255),
                                           static_cast<unsigned char>(colour.b * 255)));
    // The logic says which groups apply to the current kind of light; the controls of the other
    // groups are disabled, and the direction group also covers the two angles.
    const CLightDlg::Groups groups = m_pLight->GetGroups();
    for (int a = 0; a < 3; ++a) {
        m_direction[a]->Enable(groups.direction);
        m_location[a]->Enable(groups.location);
    }
    m_pAlpha->Enable(groups.direction);
    m_pBeta->Enable(groups.direction);
    m_pCutOff->Enable(groups.cutOff);
    m_pDropOff->Enable(groups.dropOff);
}

void SgWxLightDialog::OnSpinDouble(wxSpinDoubleEvent &event)
{
    const double value = event.GetValue();
    switch (event.GetId()) {
    case kIdDirX: m_pLight->SetDirection(0, value); break;
    case kIdDirY: m_pLight->SetDirection(1, value); break;
    case kIdDirZ: m_pLight->SetDirection(2, value); break;
    case kIdLocX: m_pLight->SetLocation(0, value); break;
    case kIdLocY: m_pLight->SetLocation(1, value); break;
    case kIdLocZ: m_pLight->SetLocation(2, value); break;
    case kIdAlpha: m_pLight->SetAlpha(value); break;
    case kIdBeta: m_pLight->SetBeta(value); break;
    case kIdCutOff: m_pLight->SetCutOffAngle(value); break;
    case kIdDropOff: m_pLight->SetDropOffRate(value); break;
    default: event.Skip(); break;
    }
}

void SgWxLightDialog::OnCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    // Radio ids are tested first, so no other control's id may lie in this range.
    if (id >= CLightDlg::kDirectional && id <= CLightDlg::kNoLight) {
        m_pLight->OnLight(id);
        return;
    }
    switch (id) {
    // The intensity and the on state are read from the controls, not from the event.
    case kIdIntensity: m_pLight->SetIntensity(m_pIntensity->GetValue()); break;
    case kIdOn: m_pLight->SetOn(m_pOn->GetValue()); break;
    case kIdDelete: m_pLight->OnDeleteLight(); break;
    case kIdRefresh: m_pLight->InitLightSelection(); break;
    case kIdColor: m_pLight->OnChooseColor(); break;
    default: event.Skip(); break;
    }
}

// ---- Alignment ---------------------------------------------------------------------------------

// The objects to align are those selected when it opens.
const SgWxDialogWindow kAlignWindow{drevon::kAlignDialog, [](const SgWxDialogContext &c) {
    // The logic also gets the parent window; the selection's path list is handed over once, at
    // opening, and without a selection handler the logic keeps the list it was made with.
    auto dialog = std::make_unique<CAlignDlg>(c.document, c.parent);
    if (SgSelectionHandler *selection = c.document->GetSelectionHandler())
        dialog->SetSelectionList(selection->GetPathList());
    return SgWxDialogWindow::Wx<SgWxAlignDialog>(std::move(dialog), c);
}};

SgWxAlignDialog::SgWxAlignDialog(wxWindow *parent, CAlignDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Align"), m_pAlign(dialog)
{
    auto *position = new wxStaticBoxSizer(wxHORIZONTAL, this, "Align Position (World)");
    static const char *const kPositions[] = {"X Position", "Y Position", "Z Position"};
    for (int a = 0; a < 3; ++a) {
        m_position[a] = new wxCheckBox(position->GetStaticBox(), kIdPosX + a, kPositions[a]);
        position->Add(m_position[a], 0, wxALL, kGap);
    }
    auto *points = new wxBoxSizer(wxHORIZONTAL);
    auto *objects = new wxStaticBoxSizer(wxVERTICAL, this, "Object(s) To Align");
    auto *reference = new wxStaticBoxSizer(wxVERTICAL, this, "Reference Object");
    // The objects choice gets the first four point names and the reference choice all five, so
    // kPointNames must hold at least five and only the reference can pick the fifth.
    m_pObjects = new wxChoice(objects->GetStaticBox(), kIdObjects);
    m_pReference = new wxChoice(reference->GetStaticBox(), kIdReference);
    for (int p = 0; p < 5; ++p) {
        if (p < 4)
            m_pObjects->Append(CAlignDlg::kPointNames[p]);
        m_pReference->Append(CAlignDlg::kPointNames[p]);
    }
    objects->Add(m_pObjects, 0, wxEXPAND | wxALL, kGap);
    reference->Add(m_pReference, 0, wxEXPAND | wxALL, kGap);
    points->Add(objects, 1, wxRIGHT, kGap);
    points->Add(reference, 1);
    auto *orientation = new wxStaticBoxSizer(wxHORIZONTAL, this, "Align Orientation (Local)");
    static const char *const kAxes[] = {"X Axis", "Y Axis", "Z Axis"};
    for (int a = 0; a < 3; ++a) {
        m_axis[a] = new wxCheckBox(orientation->GetStaticBox(), kIdAxisX + a, kAxes[a]);
        orientation->Add(m_axis[a], 0, wxALL, kGap);
    }
    m_pPivot = new wxCheckBox(this, kIdPivot, "Affect Pivot");

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(position, 0, wxEXPAND | wxALL, 2 * kGap);
    top->Add(points, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * kGap);
    top->Add(orientation, 0, wxEXPAND | wxALL, 2 * kGap);
    top->Add(m_pPivot, 0, wxLEFT | wxRIGHT, 2 * kGap);
    top->Add(ButtonRow(this, {{kIdApply, "&Apply"}, {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}}), 0,
             wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);

    Bind(wxEVT_CHECKBOX, &SgWxAlignDialog::OnCommand, this);
    Bind(wxEVT_CHOICE, &SgWxAlignDialog::OnCommand, this);
    Bind(wxEVT_BUTTON, &SgWxAlignDialog::OnCommand, this, kIdApply);
    {
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
    }
    ShowValues();
}

void SgWxAlignDialog::ShowValues()
{
    for (int a = 0; a < 3; ++a) {
        m_position[a]->SetValue(m_pAlign->GetPosition(a));
        m_axis[a]->SetValue(m_pAlign->GetOrientation(a));
    }
    m_pPivot->SetValue(m_pAlign->GetAffectPivot());
    // Choice indices serve as the logic's point values, so they follow the order of kPointNames.
    m_pObjects->SetSelection(m_pAlign->GetObjectsPoint());
    m_pReference->SetSelection(m_pAlign->GetReferencePoint());
}

void SgWxAlignDialog::OnCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    // Position ids kIdPosX..kIdPosZ and axis ids kIdAxisX..kIdAxisZ map to axis 0..2 by
    // subtraction, so each triple must be consecutive.
    if (id >= kIdPosX && id <= kIdPosZ)
        m_pAlign->SetPosition(id - kIdPosX, event.IsChecked());
    else if (id >= kIdAxisX && id <= kIdAxisZ)
        m_pAlign->SetOrientation(id - kIdAxisX, event.IsChecked());
    else if (id == kIdPivot)
        m_pAlign->SetAffectPivot(event.IsChecked());
    else if (id == kIdObjects)
        m_pAlign->SetObjectsPoint(m_pObjects->GetSelection());
    else if (id == kIdReference)
        m_pAlign->SetReferencePoint(m_pReference->GetSelection());
    else if (id == kIdApply)
        m_pAlign->OnApply();
    else {
        // An id it does not handle is skipped and returns before the controls are refreshed.
        event.Skip();
        return;
    }
    // The alignment window has no change subscription, so after each handled event it copies the
    // logic's values back into every control here.
    ShowValues();
}

// ---- Animation ---------------------------------------------------------------------------------

const SgWxDialogWindow kAnimationWindow{drevon::kAnimationDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::Wx<SgWxAnimationDialog>(std::make_unique<CAnimationDlg>(c.document), c);
}};

SgWxAnimationDialog::SgWxAnimationDialog(wxWindow *parent, CAnimationDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Animation"), m_pAnimation(dialog), m_timer(this)
{
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    struct Button {
        int id;
        const char *label;
        const char *tip;
    };
    for (Button b : {Button{kIdPrev, "|<", "Previous key"}, Button{kIdRecord, "Rec", "Record the selection"},
                     Button{kIdPlay, "Play", "Play or pause"}, Button{kIdNext, ">|", "Next key"},
                     Button{kIdStop, "Stop", "Stop"}, Button{kIdPath, "path", "Make an object follow a curve"}}) {
        auto *button = new wxButton(this, b.id, b.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetToolTip(b.tip);
        // The play button is kept so that ShowValues can switch its label between Play and Pause.
        if (b.id == kIdPlay)
            m_pPlay = button;
        buttons->Add(button, 0, wxRIGHT, kGap);
    }
    // The slider covers 0..kFrameMax while the frame box takes -100000..100000; the logic keeps
    // the slider position and the frame number apart.
    m_pFrame = new wxSlider(this, kIdFrame, 0, 0, CAnimationDlg::kFrameMax, wxDefaultPosition, wxSize(260, -1),
                            wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    // A page step moves the frame slider by three.
    m_pFrame->SetPageSize(3);
    m_pFrameEdit = IntSpin(this, kIdFrameEdit, -100000, 100000);
    auto *frameRow = new wxBoxSizer(wxHORIZONTAL);
    frameRow->Add(m_pFrame, 1, wxEXPAND | wxRIGHT, kGap);
    frameRow->Add(m_pFrameEdit, 0);

    // The resolution slider starts at 50, and after OnInitDialog that position is handed to the
    // logic.
    m_pResolutionSlider = new wxSlider(this, kIdResolutionSlider, 50, 0, CAnimationDlg::kResolutionMax);
    m_pResolution = DoubleSpin(this, kIdResolution, 0.0, 100.0, 0.01, 3);
    m_pAutoStep = IntSpin(this, kIdAutoStep, 0, 100000);
    auto *settings = new wxBoxSizer(wxHORIZONTAL);
    settings->Add(m_pResolutionSlider, 1, wxEXPAND | wxRIGHT, kGap);
    settings->Add(new wxStaticText(this, wxID_ANY, "Resolution:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    settings->Add(m_pResolution, 0, wxRIGHT, 2 * kGap);
    settings->Add(new wxStaticText(this, wxID_ANY, "Auto Step:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    settings->Add(m_pAutoStep, 0);

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALL, 2 * kGap);
    top->Add(frameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * kGap);
    top->Add(settings, 0, wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);

    for (int id : {kIdPrev, kIdRecord, kIdPlay, kIdNext, kIdStop, kIdPath})
        Bind(wxEVT_BUTTON, &SgWxAnimationDialog::OnCommand, this, id);
    Bind(wxEVT_SLIDER, &SgWxAnimationDialog::OnCommand, this);
    Bind(wxEVT_SPINCTRL, &SgWxAnimationDialog::OnCommand, this);
    // Only the resolution box sends double events here; any other is dropped without Skip.
    Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent &event) {
        if (event.GetId() == kIdResolution)
            m_pAnimation->SetResolution(event.GetValue());
    });
    Bind(wxEVT_TIMER, &SgWxAnimationDialog::OnTimer, this);
    m_changed = dialog->SubscribeChanged([this] { ShowValues(); });
    {
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
    }
    // The logic is given the slider's starting position after its own initialisation, before
    // ShowValues reads the values back.
    dialog->OnResolutionSlider(m_pResolutionSlider->GetValue());
    // The bar sits at the bottom-left corner of its parent.
    if (parent) {
        const wxRect area = parent->GetScreenRect();
        // The bar's bottom lines up with the parent's, e.g. a parent from 100 to 399 and a bar 80
        // high put its top at 319; max keeps the top no higher than the parent's top when the bar
        // is taller.
        Move(area.GetLeft(), std::max(area.GetTop(), area.GetBottom() - GetSize().y));
    }
    ShowValues();
}

SgWxAnimationDialog::~SgWxAnimationDialog()
{
    // The timer stops first so that no tick reaches a window being destroyed.
    m_timer.Stop();
    m_changed.Reset();
}

void SgWxAnimationDialog::ShowValues()
{
    if (m_pFrame->GetValue() != m_pAnimation->GetFrameSlider())
        m_pFrame->SetValue(m_pAnimation->GetFrameSlider());
    if (m_pFrameEdit->GetValue() != m_pAnimation->GetFrameNumber())
        m_pFrameEdit->SetValue(m_pAnimation->GetFrameNumber());
    if (m_pResolutionSlider->GetValue() != m_pAnimation->GetResolutionSlider())
        m_pResolutionSlider->SetValue(m_pAnimation->GetResolutionSlider());
    SetIfChanged(m_pResolution, m_pAnimation->GetResolution());
    if (m_pAutoStep->GetValue() != m_pAnimation->GetAutoStep())
        m_pAutoStep->SetValue(m_pAnimation->GetAutoStep());
    // The label is compared before it is set, so an unchanged label is not rewritten.
    const wxString play = m_pAnimation->IsPlaying() ? "Pause" : "Play";
    if (m_pPlay->GetLabel() != play)
        m_pPlay->SetLabel(play);
}

void SgWxAnimationDialog::OnCommand(wxCommandEvent &event)
{
    switch (event.GetId()) {
    case kIdPrev: m_pAnimation->OnPrevKey(); break;
    case kIdNext: m_pAnimation->OnNextKey(); break;
    case kIdRecord: m_pAnimation->OnRecord(); break;
    case kIdPath: m_pAnimation->OnAnimationAlongPath(); break;
    case kIdPlay:
        m_pAnimation->OnPlayPause();
        if (m_pAnimation->IsPlaying())
            m_timer.Start(30);
        else
            m_timer.Stop();
        break;
    case kIdFrame: m_pAnimation->OnFrameSlider(m_pFrame->GetValue()); break;
    case kIdFrameEdit: m_pAnimation->OnFrameEdit(m_pFrameEdit->GetValue()); break;
    case kIdResolutionSlider: m_pAnimation->OnResolutionSlider(m_pResolutionSlider->GetValue()); break;
    case kIdAutoStep: m_pAnimation->SetAutoStep(m_pAutoStep->GetValue()); break;
    default: event.Skip(); break;  // "Stop" does nothing
    }
}

void SgWxAnimationDialog::OnTimer(wxTimerEvent &)
{
    // Frames advance only while playing and shown; otherwise the timer stops itself, for instance
    // when playing ends within the logic or the window is hidden.
    if (m_pAnimation->IsPlaying() && IsShown())
        m_pAnimation->OnTimer();
    else
        m_timer.Stop();
}

// ---- Display -----------------------------------------------------------------------------------

// Hiding objects ends the facade's tool first, which may hold one of them.
const SgWxDialogWindow kDisplayWindow{drevon::kDisplayDialog, [](const SgWxDialogContext &c) {
    auto dialog = std::make_unique<CDisplayDlg>(c.document);
    // The facade's address is captured, not the context, because the callback runs after the maker
    // has returned; the facade must outlive the logic.
    drevon::CDrevon *facade = &c.facade;
    dialog->SetDeleteActiveTool([facade] { facade->GetCreation().DeleteActiveTool(); });
    return SgWxDialogWindow::Wx<SgWxDisplayDialog>(std::move(dialog), c);
}};

SgWxDisplayDialog::SgWxDisplayDialog(wxWindow *parent, CDisplayDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Display"), m_pDisplay(dialog)
{
    auto *hide = new wxStaticBoxSizer(wxVERTICAL, this, "Hide");
    struct Button {
        int id;
        const char *label;
    };
    for (Button b : {Button{kIdHideSelected, "Hide Selected"}, Button{kIdHideUnselected, "Hide Unselected"},
                     Button{kIdUnhideAll, "Unhide All"}, Button{kIdHideByHit, "Hide by Hit"}}) {
        // Buttons sit in the static box and each is bound to OnCommand by its id.
        hide->Add(new wxButton(hide->GetStaticBox(), b.id, b.label), 0, wxEXPAND | wxALL, kGap);
        Bind(wxEVT_BUTTON, &SgWxDisplayDialog::OnCommand, this, b.id);
    }
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(hide, 0, wxEXPAND | wxALL, 2 * kGap);
    // The only button carries wxID_OK, so Enter presses it.
    top->Add(ButtonRow(this, {{wxID_OK, "Exit"}}), 0, wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);
}

void SgWxDisplayDialog::OnCommand(wxCommandEvent &event)
{
    switch (event.GetId()) {
    case kIdHideSelected: m_pDisplay->OnHideSelected(); break;
    case kIdHideUnselected: m_pDisplay->OnHideUnselected(); break;
    case kIdUnhideAll: m_pDisplay->OnUnhideAll(); break;
    case kIdHideByHit: m_pDisplay->OnHideByHit(); break;
    default: event.Skip(); break;
    }
}

// ---- Font --------------------------------------------------------------------------------------

const SgWxDialogWindow kFontWindow{drevon::kFontDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::Wx<SgWxFontDialog>(std::make_unique<CFontDlg>(c.document), c);
}};

SgWxFontDialog::SgWxFontDialog(wxWindow *parent, CFontDlg *dialog)
    : SgWxCadDialog(parent, dialog, "Font"), m_pFont(dialog)
{
    {
        // The logic is initialised before any control exists, because each control is filled from
        // its values as it is made.
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
    }
    // Installed face names are sorted, and a current face missing from them goes first so it can
    // still be selected; an empty face inserts nothing and matches no entry.
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    faces.Sort();
    const wxString current = wxString::FromUTF8(dialog->GetFace());
    if (!current.empty() && faces.Index(current) == wxNOT_FOUND)
        faces.Insert(current, 0);
    m_pFace = new wxChoice(this, kIdFace, wxDefaultPosition, wxDefaultSize, faces);
    m_pFace->SetStringSelection(current);
    // Point sizes are limited to 1..1000.
    m_pSize = IntSpin(this, kIdSize, 1, 1000);
    m_pSize->SetValue(dialog->GetPointSize());
    m_pBold = new wxCheckBox(this, kIdBold, "Bold");
    m_pBold->SetValue(dialog->GetBold());
    m_pItalic = new wxCheckBox(this, kIdItalic, "Italic");
    m_pItalic->SetValue(dialog->GetItalic());

    auto *grid = new wxFlexGridSizer(2, kGap, kGap);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Font"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pFace, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pSize, 0);
    // The spacer fills the label column so the bold and italic boxes sit under the controls.
    grid->AddSpacer(0);
    auto *styles = new wxBoxSizer(wxHORIZONTAL);
    styles->Add(m_pBold, 0, wxRIGHT, 2 * kGap);
    styles->Add(m_pItalic, 0);
    grid->Add(styles, 0);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 2 * kGap);
    top->Add(ButtonRow(this, {{kIdApply, "Apply"}, {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}}), 0,
             wxEXPAND | wxALL, 2 * kGap);
    SetSizerAndFit(top);

    Bind(wxEVT_CHOICE, &SgWxFontDialog::OnCommand, this);
    Bind(wxEVT_SPINCTRL, &SgWxFontDialog::OnCommand, this);
    Bind(wxEVT_CHECKBOX, &SgWxFontDialog::OnCommand, this);
    Bind(wxEVT_BUTTON, &SgWxFontDialog::OnCommand, this, kIdApply);
}

void SgWxFontDialog::TakeValues()
{
    // All four values are written together, whichever control changed.
    m_pFont->SetFace(m_pFace->GetStringSelection().utf8_string());
    m_pFont->SetPointSize(m_pSize->GetValue());
    m_pFont->SetBold(m_pBold->GetValue());
    m_pFont->SetItalic(m_pItalic->GetValue());
}

void SgWxFontDialog::OnCommand(wxCommandEvent &event)
{
    // Every bound event, Apply included, sends the current values first; only Apply then calls
    // OnApply, and no event is skipped.
    TakeValues();
    if (event.GetId() == kIdApply)
        m_pFont->OnApply();
}
