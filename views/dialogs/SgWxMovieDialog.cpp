/*
 * Builds the "Movie Maker" window over a MovieDlg it owns, and connects its buttons to that logic.
 * ReadControls copies the text boxes into the MovieDlg fields and stops at the first value the
 * logic refuses; WriteControls copies the fields back. Create reads the boxes, disables every
 * other window and runs the recording. The progress callback moves the gauge and pumps events, so
 * Abort stays usable. While a recording runs, Done and closing ask it to abort instead of closing.
 * The registration wraps CreateMovieDialog with a function that forwards each request to the
 * facade's Playback::RecordMovie.
 */
#include "views/dialogs/SgWxMovieDialog.h"

#include <cmath>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CommandRecord.h"
#include "facade/CDrevon.h"
#include "facade/Playback.h"
#include "platform/Notifier.h"

// `dialog.get()` is taken for the base before the move into m_movie, so the base receives the live
// pointer.
SgWxMovieDialog::SgWxMovieDialog(wxWindow *parent, std::unique_ptr<MovieDlg> dialog)
    : SgWxCadDialog(parent, dialog.get(), "Movie Maker"), m_movie(std::move(dialog))
{
    // Filled in kFormats order, so the choice's selection index equals MovieDlg::formatIndex.
    m_format = new wxChoice(this, kIdFormat);
    for (const MovieDlg::Format &format : MovieDlg::kFormats)
        m_format->Append(format.name);
    auto number = [this](wxWindowID id) { return new wxTextCtrl(this, id, ""); };
    m_width = number(kIdWidth);
    m_height = number(kIdHeight);
    m_clipStart = number(kIdClipStart);
    m_clipEnd = number(kIdClipEnd);
    m_duration = number(kIdDuration);
    m_frameRate = number(kIdFrameRate);
    m_quality = number(kIdQuality);
    m_file = new wxTextCtrl(this, kIdFile, "");
    m_progress = new wxGauge(this, kIdProgress, 100);

    auto label = [this](const char *text) { return new wxStaticText(this, wxID_ANY, text); };
    // Four columns. Each row adds exactly four items (label, box, label, box), so inserting one
    // item shifts every later row.
    auto *grid = new wxFlexGridSizer(4, 6, 6);
    grid->Add(label("Video format"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_format, 0, wxEXPAND);
    grid->Add(label("Quality"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_quality, 0, wxEXPAND);
    grid->Add(label("Resolution"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_width, 0, wxEXPAND);
    grid->Add(label("x"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_height, 0, wxEXPAND);
    grid->Add(label("Clip range"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_clipStart, 0, wxEXPAND);
    grid->Add(label("-"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_clipEnd, 0, wxEXPAND);
    grid->Add(label("Seconds"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_duration, 0, wxEXPAND);
    grid->Add(label("fps"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_frameRate, 0, wxEXPAND);
    auto *fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(label("File"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    fileRow->Add(m_file, 1, wxEXPAND | wxRIGHT, 4);
    fileRow->Add(new wxButton(this, kIdBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdCreate, "Create"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kIdAbort, "Abort"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kIdPlay, "Play Video"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_OK, "Done"), 0);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(fileRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    top->Add(m_progress, 0, wxALL | wxEXPAND, 10);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
    // Fills the empty boxes from the MovieDlg's initial values.
    WriteControls();

    // The progress shows the position and lets this dialog's own buttons
    // (Abort) work; the other windows stay disabled meanwhile.
    m_movie->SetProgressView([this](int position) {
        m_progress->SetValue(position);
        if (m_movie->IsRecording())
            wxTheApp->Yield(true);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnCreate(); }, kIdCreate);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_movie->OnAbort(); }, kIdAbort);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnPlay(); }, kIdPlay);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        // Browse runs only if every box is accepted. The boxes are rewritten only when OnBrowse
        // reports a change.
        if (ReadControls() && m_movie->OnBrowse())
            WriteControls();
    }, kIdBrowse);
    // Closing while a movie is made asks it to stop first: the recording
    // still runs on this window's values.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &event) {
        // Skipping only when idle lets the default OK handling close the dialog. During a
        // recording the click becomes an abort and the window stays open.
        if (m_movie->IsRecording())
            m_movie->OnAbort();
        else
            event.Skip();
    }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
        // A close that cannot be vetoed falls through to Skip even while recording.
        if (m_movie->IsRecording() && event.CanVeto()) {
            m_movie->OnAbort();
            event.Veto();
            return;
        }
        event.Skip();
    });
}

SgWxMovieDialog::~SgWxMovieDialog()
{
    // Runs while m_movie still exists, because members are destroyed after the destructor body.
    Detach();
}

bool SgWxMovieDialog::ReadControls()
{
    MovieDlg &m = *m_movie;
    // With no selection, the first format (index 0) is used.
    m.formatIndex = m_format->GetSelection() == wxNOT_FOUND ? 0 : m_format->GetSelection();
    m.file = m_file->GetValue().utf8_string();
    // The order here is the order checked. For example, with both clip start and width bad, only
    // clip start is reset and focused; width keeps its text.
    const std::pair<MovieDlg::Box, wxTextCtrl *> boxes[] = {
        {MovieDlg::Box::kClipStart, m_clipStart}, {MovieDlg::Box::kClipEnd, m_clipEnd},
        {MovieDlg::Box::kWidth, m_width},         {MovieDlg::Box::kHeight, m_height},
        {MovieDlg::Box::kFrameRate, m_frameRate}, {MovieDlg::Box::kDuration, m_duration},
        {MovieDlg::Box::kQuality, m_quality}};
    // The first refused box has said why (the presenter's message) and takes
    // the focus; the others keep what they hold.
    for (const auto &[box, edit] : boxes) {
        if (!m.TakeText(box, edit->GetValue().utf8_string())) {
            // ChangeValue puts back the logic's text for that box without raising a text event.
            edit->ChangeValue(wxString::FromUTF8(m.BoxText(box)));
            edit->SetFocus();
            return false;
        }
    }
    return true;
}

void SgWxMovieDialog::WriteControls()
{
    const MovieDlg &m = *m_movie;
    m_format->SetSelection(m.formatIndex);
    // %g drops trailing zeros: 30 shows as "30" and 2.5 as "2.5".
    m_clipStart->ChangeValue(wxString::Format("%g", m.clipStart));
    m_clipEnd->ChangeValue(wxString::Format("%g", m.clipEnd));
    m_width->ChangeValue(wxString::Format("%d", m.width));
    m_height->ChangeValue(wxString::Format("%d", m.height));
    m_frameRate->ChangeValue(wxString::Format("%g", m.frameRate));
    m_duration->ChangeValue(wxString::Format("%g", m.duration));
    m_quality->ChangeValue(wxString::Format("%d", m.quality));
    m_file->ChangeValue(wxString::FromUTF8(m.file));
}

void SgWxMovieDialog::OnCreate()
{
    // A Create click delivered by the progress Yield would otherwise start a second recording
    // inside the first.
    if (m_movie->IsRecording())
        return;
    if (!ReadControls())
        return;
    m_progress->SetRange(100);
    // Only this dialog takes input while the movie is made.
    wxWindowDisabler others(this);
    m_movie->OnCreate();
    // Shows any values the recording changed.
    WriteControls();
}

void SgWxMovieDialog::OnPlay()
{
    // Only the file matters here: a bad number elsewhere waits for Create.
    m_movie->file = m_file->GetValue().utf8_string();
    // The path to play comes from the logic, not from the box text directly.
    const std::string file = m_movie->GetPlayFile();
    if (!wxFileName::FileExists(wxString::FromUTF8(file))) {
        GetNotifier().Message("There is no movie file " + file + " yet: press Create first", "Movie Maker",
                              Notifier::Buttons::Ok, Notifier::Icon::Warning);
        return;
    }
    wxLaunchDefaultApplication(wxString::FromUTF8(file));
}

SgWxCadDialog *CreateMovieDialog(wxWindow *parent, SgDocument *document, MovieDlg::MovieFunction movieFunction)
{
    // The MovieDlg is also given the parent window.
    auto movie = std::make_unique<MovieDlg>(document, parent);
    movie->SetMovieFunction(std::move(movieFunction));
    return new SgWxMovieDialog(parent, std::move(movie));
}

// The movie dialog records through the facade.
const SgWxDialogWindow kMovieWindow{drevon::kMovieDialog, [](const SgWxDialogContext &c) {
    // Captured by pointer. The inner lambda runs later, when the instance makes its window.
    drevon::CDrevon *facade = &c.facade;
    SgDocument *document = c.document;
    return std::unique_ptr<drevon::DialogInstance>(std::make_unique<SgWxDialogInstance>(
        [facade, document](wxWindow *parent, CCadDlg *) {
            return CreateMovieDialog(parent, document, [facade](const MovieDlg::Request &r) {
                return facade->GetPlayback().RecordMovie(r.document, r.file.c_str(), r.format, r.width, r.height,
                                                         r.duration, r.framesPerSecond, r.movieLength, r.clipRange,
                                                         r.quality, r.progress, r.data);
            });
        },
        c.parent));
}};
