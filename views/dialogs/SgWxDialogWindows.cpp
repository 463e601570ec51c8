/*
 * Keeps the table of window registrations that the dialog factory searches by button, and the
 * instance that pairs a dialog's logic with its window. Each SgWxDialogWindow adds an entry as it
 * is constructed and removes its own entries as it is destroyed. An SgWxDialogInstance makes its
 * window only when Create is called, shows it through Open, and in DestroyWindow detaches the
 * window from the logic before deleting it, so any logic it holds outlives the window.
 */
#include "views/dialogs/SgWxDialogWindows.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/SgDiagnostics.h"

namespace {

// One table entry; owner is the address of the registration object, which its destructor uses to
// find the entries that are its own.
struct Registration {
    const SgWxDialogWindow *owner;
    int button;
    SgWxDialogWindow::Maker make;
};

// Made at its first use, by whichever registration comes first: the
// libraries holding windows load in any order. Never destroyed: the
// registrations of libraries that go after it take themselves out of it.
std::vector<Registration> &Registrations()
{
    static auto *registrations = new std::vector<Registration>;
    return *registrations;
}

} // namespace

SgWxDialogWindow::SgWxDialogWindow(int button, Maker make)
{
    // A button already in the table is added again rather than replaced; Find then returns the
    // earlier entry.
    Registrations().push_back({this, button, make});
}

SgWxDialogWindow::~SgWxDialogWindow()
{
    std::vector<Registration> &registrations = Registrations();
    // Erase-remove drops every entry with this owner and leaves the others in their order.
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [this](const Registration &r) { return r.owner == this; }),
                        registrations.end());
}

SgWxDialogWindow::Maker SgWxDialogWindow::Find(int button)
{
    // Linear search in registration order: of two entries for one button, the first still present
    // wins.
    for (const Registration &registration : Registrations())
        if (registration.button == button)
            return registration.make;
    return nullptr;
}

std::vector<int> SgWxDialogWindow::Buttons()
{
    std::vector<int> buttons;
    for (const Registration &registration : Registrations())
        buttons.push_back(registration.button);
    // Duplicates are kept in the sorted copy, e.g. registrations of 7, 3 and 7 give 3, 7, 7.
    std::sort(buttons.begin(), buttons.end());
    return buttons;
}

std::unique_ptr<drevon::DialogInstance> SgWxDialogWindow::WxOwning(SgWxCadDialog *(*make)(wxWindow *, SgDocument *),
                                                                  const SgWxDialogContext &context)
{
    // The lambda captures the document pointer rather than the context, because it runs later, in
    // Create, after this call has returned.
    SgDocument *document = context.document;
    // The one-argument constructor leaves m_dialog null, so the CCadDlg pointer the lambda
    // receives is ignored and the window's own logic is used.
    return std::make_unique<SgWxDialogInstance>(
        [make, document](wxWindow *parent, CCadDlg *) { return make(parent, document); }, context.parent);
}

std::unique_ptr<drevon::DialogInstance> SgWxDialogWindow::WxOwning(
    SgWxCadDialog *(*make)(wxWindow *, SgDocument *, CDialogOwner *), const SgWxDialogContext &context)
{
    SgDocument *document = context.document;
    // The owner is read out of the request now, for the same reason as the document.
    CDialogOwner *owner = context.request.owner;
    return std::make_unique<SgWxDialogInstance>(
        [make, document, owner](wxWindow *parent, CCadDlg *) { return make(parent, document, owner); },
        context.parent);
}

SgWxDialogInstance::SgWxDialogInstance(std::unique_ptr<CCadDlg> dialog, WindowMaker makeWindow, wxWindow *parent)
    : m_dialog(std::move(dialog)), m_makeWindow(std::move(makeWindow)), m_pParent(parent)
{
}

SgWxDialogInstance::SgWxDialogInstance(WindowMaker makeWindowWithLogic, wxWindow *parent)
    : m_makeWindow(std::move(makeWindowWithLogic)), m_pParent(parent)
{
}

CCadDlg *SgWxDialogInstance::GetDialog()
{
    // Logic held here comes first; otherwise it is the logic the window made and owns, or null
    // before Create or once the window has gone.
    if (m_dialog)
        return m_dialog.get();
    SgWxCadDialog *window = m_window.get();
    return window ? window->GetDialog() : nullptr;
}

SgWxDialogInstance::~SgWxDialogInstance()
{
    // Runs before the members are destroyed, so m_dialog still exists while the window is detached
    // and deleted.
    DestroyWindow();
}

bool SgWxDialogInstance::Create()
{
    // A second call while the window lives makes nothing new.
    if (m_window)
        return true;
    try {
        // A maker that throws a std::exception is logged and counts as failure; the weak reference
        // also becomes null by itself if the window is destroyed elsewhere, for instance with its
        // parent.
        m_window = m_makeWindow(m_pParent, m_dialog.get());
    } catch (const std::exception &error) {
        SgDiagError("Window", "a dialog could not be made: %s", error.what());
        m_window = nullptr;
    }
    return m_window != nullptr;
}

void SgWxDialogInstance::Show()
{
    // Does nothing before Create or after the window has gone.
    if (SgWxCadDialog *window = m_window.get())
        window->Open();
}

void SgWxDialogInstance::Raise()
{
    if (SgWxCadDialog *window = m_window.get()) {
        // Shows it again if it was hidden, then brings it to the front and gives it the keyboard.
        window->Show();
        window->Raise();
        window->SetFocus();
    }
}

void SgWxDialogInstance::DestroyWindow()
{
    SgWxCadDialog *window = m_window.get();
    if (!window)
        return;
    // Cleared before deleting, so a repeated call finds no window and returns at once.
    m_window = nullptr;
    // The logic hears nothing more from the window, which goes now, so that
    // it never outlives the logic it shows.
    window->Detach();
    window->Hide();
    delete window;
}
