/*
 * Builds the "Text Along a Path" window over a CTextWrapperDlg it owns. Checks and phase go to the
 * logic together through ReadControls, followed by OnChecksOrPhase; text, delta and profile go to
 * it directly. Play toggles the logic and a timer. Each tick calls OnTimer and shows the new
 * phase, and hiding the window stops the timer. CreateTextWrapperDialog runs OnInitDialog before
 * the window exists, so the constructor can read the text, phase and delta.
 */
#include "views/dialogs/SgWxTextWrapperDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CommandRecord.h"
#include "platform/wx/SgWxControls.h"

// The timer's owner is this window, so wxEVT_TIMER reaches the Bind below.
SgWxTextWrapperDialog::SgWxTextWrapperDialog(wxWindow *parent, std::unique_ptr<CTextWrapperDlg> dialog)
    : SgWxCadDialog(parent, dialog.get(), "Text Along a Path"), m_wrapper(std::move(dialog)), m_timer(this)
{
    m_text = new wxTextCtrl(this, kIdText, wxString::FromUTF8(m_wrapper->GetText()));
    const char *names[4] = {"Scale", "Rotate", "Path", "Offset"};
    // Kept in CTextWrapperDlg::Check order, because ReadControls turns index i into Check(i).
    const int ids[4] = {kIdScale, kIdRotate, kIdPath, kIdOffset};
    auto *checks = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 4; ++i) {
        m_checks[i] = new wxCheckBox(this, ids[i], names[i]);
        checks->Add(m_checks[i], 0, wxRIGHT, 8);
    }
    // Four combo boxes the dialog shows but reads nothing from.
    auto *combos = new wxBoxSizer(wxHORIZONTAL);
    for (int id : {kIdCombo3, kIdCombo4, kIdCombo2, kIdCombo1})
        combos->Add(new wxChoice(this, id), 1, wxRIGHT | wxEXPAND, 4);
    constexpr double kMax = CTextWrapperDlg::kMaxPhase;
    // Accepts values from -kMaxPhase to kMaxPhase in steps of 0.1, showing 3 decimals.
    m_phase = new SgWxNumberBox(this, kIdPhase, -kMax, kMax, 0.1, 3);
    m_phase->SetValue(m_wrapper->GetPhase());
    m_delta = new SgWxNumberBox(this, kIdDelta, -kMax, kMax, 0.1, 3);
    m_delta->SetValue(m_wrapper->GetDelta());
    m_play = new wxButton(this, kIdPlay, "Play");
    auto *grid = new wxFlexGridSizer(4, 4, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Phase:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_phase, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Delta:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_delta, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Profile:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxButton(this, kIdProfile, "Next"), 0, wxEXPAND);
    // An empty cell, so Play stays in the fourth column beside the Profile button.
    grid->AddSpacer(0);
    grid->Add(m_play, 0, wxEXPAND);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_text, 0, wxALL | wxEXPAND, 10);
    top->Add(checks, 0, wxLEFT | wxRIGHT, 10);
    top->Add(combos, 0, wxALL | wxEXPAND, 10);
    top->Add(grid, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);

    // Bound on the dialog (not on the controls), so that the changes are
    // the dialog's own (SgWxCadDialog::ProcessEvent).
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) { m_wrapper->OnTextChanged(m_text->GetValue().utf8_string()); },
         m_text->GetId());
    // Every check or phase change resends all four checks and the phase before the logic reacts.
    auto changed = [this](wxCommandEvent &) {
        ReadControls();
        m_wrapper->OnChecksOrPhase();
    };
    Bind(wxEVT_SPINCTRLDOUBLE, changed, m_phase->GetId());
    for (wxCheckBox *check : m_checks)
        Bind(wxEVT_CHECKBOX, changed, check->GetId());
    // Delta bypasses ReadControls and OnChecksOrPhase.
    Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent &) { m_wrapper->SetDelta(m_delta->GetValue()); },
         m_delta->GetId());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_wrapper->OnProfile(); }, kIdProfile);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        m_wrapper->OnPlay();
        // OnPlay toggles the logic; the timer and the label then follow IsPlaying.
        if (m_wrapper->IsPlaying())
            m_timer.Start(kPlayPeriodMs);
        else
            m_timer.Stop();
        m_play->SetLabel(m_wrapper->IsPlaying() ? "Stop" : "Play");
    }, kIdPlay);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
        // Covers a tick that arrives after playback was stopped some other way.
        if (!m_wrapper->IsPlaying()) {
            m_timer.Stop();
            return;
        }
        m_wrapper->OnTimer();
        if (!m_wrapper->IsPlaying()) {
            // The playback stopped itself (its text went).
            m_timer.Stop();
            m_play->SetLabel("Play");
        }
        // Only the phase is written back; the checks and delta are left as the user set them.
        WriteControls();
    });
    // Closing stops the playback (the dialog switches undo back on).
    Bind(wxEVT_SHOW, [this](wxShowEvent &event) {
        if (!event.IsShown()) {
            m_timer.Stop();
            m_play->SetLabel("Play");
        }
        // Skip lets the base class see the show event too.
        event.Skip();
    });
}

SgWxTextWrapperDialog::~SgWxTextWrapperDialog()
{
    // Stopped before Detach, so no tick reaches a detached window.
    m_timer.Stop();
    Detach();
}

void SgWxTextWrapperDialog::ReadControls()
{
    for (int i = 0; i < 4; ++i)
        m_wrapper->SetCheck(CTextWrapperDlg::Check(i), m_checks[i]->GetValue());
    m_wrapper->SetPhase(m_phase->GetValue());
}

void SgWxTextWrapperDialog::WriteControls()
{
    m_phase->SetValue(m_wrapper->GetPhase());
}

SgWxCadDialog *CreateTextWrapperDialog(wxWindow *parent, SgDocument *document)
{
    auto wrapper = std::make_unique<CTextWrapperDlg>(document, parent);
    {
        // The Acting scope ends before the window is built.
        CCadDlg::Acting acting(*wrapper);
        wrapper->OnInitDialog();
    }
    return new SgWxTextWrapperDialog(parent, std::move(wrapper));
}

const SgWxDialogWindow kTextWrapperWindow{drevon::kTextWrapperDialog, [](const SgWxDialogContext &c) {
    return SgWxDialogWindow::WxOwning(&CreateTextWrapperDialog, c);
}};
