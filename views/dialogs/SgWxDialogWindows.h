#pragma once
// The wx window of each dialog command, registered beside its window class
// and found by the dialog's button (its record's, facade/CommandRecord.h), so
// that a new dialog is its logic, its window and its record. The modeller's
// dialog factory (control/wx/SgWxDialogFactory) makes what is registered here
// and hands the pair to the facade's table of open dialogs.
//
// At namespace scope in the window's source, a window whose constructor takes
// (wxWindow *parent, CColorDlg *logic) over logic made for the document:
//   const SgWxDialogWindow kColorWindow{drevon::kColorDialog, [](const SgWxDialogContext &c) {
//       return SgWxDialogWindow::Wx<SgWxColorDialog>(std::make_unique<CColorDlg>(c.document), c); }};
// a window that makes and owns its logic, from (parent, document):
//   const SgWxDialogWindow kTextureWindow{drevon::kTextureDialog, [](const SgWxDialogContext &c) {
//       return SgWxDialogWindow::WxOwning(&CreateTextureDialog, c); }};
// Registrations run as each library loads, in whatever order: the table is
// only read once a window opens.
#include <functional>
#include <memory>
#include <vector>

#include <wx/weakref.h>

#include "views/dialogs/PallicoWxExport.h"
#include "views/dialogs/SgWxCadDialog.h"
#include "facade/DialogFactory.h"

class SgDocument;

// What a window's maker is given: the facade (what a dialog does through
// it), its document, the request and the parent window.
struct PALLICOWX_API SgWxDialogContext {
    drevon::CDrevon &facade;
    SgDocument *document;
    const drevon::DialogRequest &request;
    wxWindow *parent;
};

// A dialog's logic and its window, as the facade's table holds them. The
// window is destroyed before the logic.
class PALLICOWX_API SgWxDialogInstance : public drevon::DialogInstance {
public:
    using WindowMaker = std::function<SgWxCadDialog *(wxWindow *parent, CCadDlg *dialog)>;
    SgWxDialogInstance(std::unique_ptr<CCadDlg> dialog, WindowMaker makeWindow, wxWindow *parent);
    // A window that makes and owns its logic (made with a null dialog).
    SgWxDialogInstance(WindowMaker makeWindowWithLogic, wxWindow *parent);
    ~SgWxDialogInstance() override;
    CCadDlg *GetDialog() override;
    bool Create() override;
    void Show() override;
    void Raise() override;
    void DestroyWindow() override;
    SgWxCadDialog *GetWindow() const { return m_window.get(); }

private:
    std::unique_ptr<CCadDlg> m_dialog;
    WindowMaker m_makeWindow;
    wxWindow *m_pParent;
    // The window may go with its parent before the table lets go of it.
    wxWeakRef<SgWxCadDialog> m_window;
};

// One registration: the dialog button whose window this is, and its maker.
class PALLICOWX_API SgWxDialogWindow {
public:
    using Maker = std::unique_ptr<drevon::DialogInstance> (*)(const SgWxDialogContext &context);

    SgWxDialogWindow(int button, Maker make);
    // The window is no longer found once its registration goes (with its
    // library).
    ~SgWxDialogWindow();
    SgWxDialogWindow(const SgWxDialogWindow &) = delete;
    SgWxDialogWindow &operator=(const SgWxDialogWindow &) = delete;

    // The maker registered for the button, or null.
    static Maker Find(int button);
    // The button of every registration, in ascending order, once for each
    // time it was registered (a button registered twice shows twice).
    static std::vector<int> Buttons();

    // The instance of a window class `Window` whose constructor takes
    // (wxWindow *parent, Logic *logic).
    template <class Window, class Logic>
    static std::unique_ptr<drevon::DialogInstance> Wx(std::unique_ptr<Logic> logic, const SgWxDialogContext &context)
    {
        if (logic)
            logic->SetOwner(context.request.owner);
        return std::make_unique<SgWxDialogInstance>(
            std::move(logic),
            [](wxWindow *parent, CCadDlg *dialog) -> SgWxCadDialog * {
                return new Window(parent, static_cast<Logic *>(dialog));
            },
            context.parent);
    }

    // The instance of a window that makes and owns its logic, from a
    // function (wxWindow *parent, SgDocument *document), or from one that
    // also takes the dialog's owner, for a window that reads what its
    // dialog remembers as it is made.
    static std::unique_ptr<drevon::DialogInstance> WxOwning(SgWxCadDialog *(*make)(wxWindow *, SgDocument *),
                                                           const SgWxDialogContext &context);
    static std::unique_ptr<drevon::DialogInstance> WxOwning(SgWxCadDialog *(*make)(wxWindow *, SgDocument *,
                                                                                   CDialogOwner *),
                                                           const SgWxDialogContext &context);
};
