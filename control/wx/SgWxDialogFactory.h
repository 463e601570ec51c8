#pragma once
// The modeller window's dialogs for the facade: for a dialog button, the
// window registered for that button's dialog (views/dialogs/SgWxDialogWindows.h,
// beside each window class) over its logic, handed to the facade's table of
// open dialogs (facade/DialogFactory.h). Which dialog a button opens is its
// command record's (facade/CommandRecord.h); the dialogs are children of the
// parent window and stay on top of it.
#include <memory>

#include "control/wx/FennixWxExport.h"
#include "facade/DialogFactory.h"

class wxWindow;

class FENNIXWX_API SgWxDialogFactory : public drevon::DialogFactory {
public:
    explicit SgWxDialogFactory(wxWindow *parent) : m_pParent(parent) {}
    bool CanMake(int button) const override;
    std::unique_ptr<drevon::DialogInstance> Make(drevon::CDrevon &facade,
                                                 const drevon::DialogRequest &request) override;

private:
    wxWindow *m_pParent;
};
