#include "control/wx/SgWxDialogFactory.h"

#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CDrevon.h"
#include "facade/CommandRecord.h"

namespace {

// The window registered for the dialog a button opens: a dialog's second
// button shows the window of its first.
SgWxDialogWindow::Maker MakerOf(int button)
{
    const drevon::CommandRecord *record = drevon::FindDialogCommand(button);
    return record ? SgWxDialogWindow::Find(drevon::OpeningButton(*record)) : nullptr;
}

} // namespace

bool SgWxDialogFactory::CanMake(int button) const
{
    return MakerOf(button) != nullptr;
}

std::unique_ptr<drevon::DialogInstance> SgWxDialogFactory::Make(drevon::CDrevon &facade,
                                                                const drevon::DialogRequest &request)
{
    SgDocument *document = facade.GetDocument();
    const SgWxDialogWindow::Maker make = MakerOf(request.button);
    if (!document || !make)
        return nullptr;
    return make(SgWxDialogContext{facade, document, request, m_pParent});
}
