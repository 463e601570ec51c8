/*
 * Builds the wx window for a CustomDlg: two margin edit and spin pairs, an arch-length label, a
 * wire-type choice, and Reset and OK buttons. The window owns the CustomDlg through m_custom,
 * while its base only holds a pointer to it. Each control change goes to a CustomDlg setter, and
 * ShowLength then refreshes the label. While the window is shown and the CustomDlg reports its
 * timer running, a wxTimer drives OnTimer. CreateCustomDialog and the kCustomWindow entry are how
 * the window is made.
 */
#include "views/dialogs/SgWxCustomDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CommandRecord.h"
#include "platform/wx/SgWxControls.h"

namespace {

// A Swiss-family font given by its pixel height rather than in points.
wxFont PixelFont(int height)
{
    return wxFont(wxSize(0, height), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

} // namespace

// Bases are initialised before members, so dialog.get() reaches the base before m_custom takes
// ownership. m_timer sends its events to this window.
SgWxCustomDialog::SgWxCustomDialog(wxWindow *parent, std::unique_ptr<CustomDlg> dialog)
    : SgWxCadDialog(parent, dialog.get(), "Custom"), m_custom(std::move(dialog)), m_timer(this)
{
    auto makeMargin = [this](wxWindowID editId, wxWindowID spinId, CNumEdit *&edit, CNumSpinCtrl *&spin) {
        edit = new CNumEdit(this, editId);
        edit->SetFont(PixelFont(21));
        spin = new CNumSpinCtrl(this, spinId);
        spin->SetBuddy(edit);
        spin->SetDecimalPlaces(1);
        spin->SetRangeAndDelta(0.0, 100.0, 0.1);
        // The spin's model calls OnMargins after each change, as the text events do. m_bWriting
        // keeps the start-up SetPos calls from reaching the CustomDlg.
        spin->Model().SetAfterChange([this](SgNumSpinModel *) { OnMargins(); });
    };
    makeMargin(kIdLeftEdit, kIdLeftSpin, m_leftEdit, m_leftSpin);
    makeMargin(kIdRightEdit, kIdRightSpin, m_rightEdit, m_rightSpin);
    m_length = new wxStaticText(this, kIdLength, "  0.0", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_length->SetFont(PixelFont(26));
    m_wire = new wxChoice(this, kIdWire);
    for (int i = 0; i < CustomDlg::kWireTypes; ++i)
        m_wire->Append(CustomDlg::WireName(i));

    // The grid has three columns (label, field, spin), with 4 px between rows and 6 px between
    // columns. Rows without a spin get an empty spacer.
    auto *grid = new wxFlexGridSizer(3, 4, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Left  Margin (%)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_leftEdit, 0, wxEXPAND);
    grid->Add(m_leftSpin, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Right  Margin (%)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_rightEdit, 0, wxEXPAND);
    grid->Add(m_rightSpin, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Arch Length (mm)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_length, 0, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Wire Type"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_wire, 0, wxEXPAND);
    grid->AddSpacer(0);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdReset, "Reset"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);

    // As the dialog starts: the controls from the scene, then the timer.
    m_bWriting = true;
    m_leftSpin->SetPos(m_custom->GetLeftMargin());
    m_rightSpin->SetPos(m_custom->GetRightMargin());
    // A wire type outside 0 .. kWireTypes - 1 shows no selection (wxNOT_FOUND).
    m_wire->SetSelection(m_custom->GetWireType() >= 0 && m_custom->GetWireType() < CustomDlg::kWireTypes
                             ? m_custom->GetWireType()
                             : wxNOT_FOUND);
    m_bWriting = false;
    {
        // OnInitDialog runs inside an Acting scope, as events do through ProcessEvent, so what it
        // records counts as the dialog's own.
        CCadDlg::Acting acting(*m_custom);
        m_custom->OnInitDialog();
    }
    // The title and the length are read only after OnInitDialog has run.
    SetTitle(m_custom->GetCaption());
    ShowLength();

    // Bound on the dialog, so that the changes are the dialog's own.
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { OnMargins(); }, m_leftEdit->GetId());
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { OnMargins(); }, m_rightEdit->GetId());
    Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
        m_custom->OnWireType(m_wire->GetSelection());
        ShowLength();
    }, m_wire->GetId());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_custom->OnReset(); }, kIdReset);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
        // The CustomDlg decides when the timer ends: on the first tick after it reports no timer
        // running, the wx timer stops.
        if (!m_custom->IsTimerRunning()) {
            m_timer.Stop();
            return;
        }
        m_custom->OnTimer();
        ShowLength();
    });
    // Hiding the window, which EndDialog does, stops the timer, and showing it restarts the timer
    // only while the CustomDlg's timer runs. Skip lets the base handle the event too.
    Bind(wxEVT_SHOW, [this](wxShowEvent &event) {
        if (event.IsShown() && m_custom->IsTimerRunning())
            m_timer.Start(CustomDlg::kTimerPeriodMs);
        else
            m_timer.Stop();
        event.Skip();
    });
}

SgWxCustomDialog::~SgWxCustomDialog()
{
    m_timer.Stop();
    Detach();
}

void SgWxCustomDialog::OnMargins()
{
    if (m_bWriting)
        return;
    double left = 0.0, right = 0.0;
    // An empty or non-numeric field drops the whole change, and the CustomDlg keeps its margins.
    if (!m_leftEdit->GetValue().ToDouble(&left) || !m_rightEdit->GetValue().ToDouble(&right))
        return;
    m_custom->SetMargins(left, right);
    ShowLength();
}

void SgWxCustomDialog::ShowLength()
{
    const wxString text = m_custom->GetLengthText();
    // The label is set only when the text differs, so a timer tick with an unchanged length leaves
    // it untouched.
    if (m_length->GetLabel() != text)
        m_length->SetLabel(text);
}

SgWxCadDialog *CreateCustomDialog(wxWindow *parent, SgDocument *document, const char *name)
{
    // The CustomDlg is also given the parent window, and the new window takes ownership of it.
    return new SgWxCustomDialog(parent, std::make_unique<CustomDlg>(document, name, parent));
}

// On the scene's spline nodes of the name it is opened with.
const SgWxDialogWindow kCustomWindow{drevon::kCustomDialog, [](const SgWxDialogContext &c) {
    SgDocument *document = c.document;
    // A null request name becomes an empty string. The name is copied into the lambda so that it
    // outlives the request.
    const std::string name = c.request.name ? c.request.name : "";
    return std::unique_ptr<drevon::DialogInstance>(std::make_unique<SgWxDialogInstance>(
        [document, name](wxWindow *parent, CCadDlg *) { return CreateCustomDialog(parent, document, name.c_str()); },
        c.parent));
}};
