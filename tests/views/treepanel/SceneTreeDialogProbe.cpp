// The scene-tree dialog as the facade's dialog table opens it: its tree shows
// the document's objects, and OK closes and frees the window. Prints "PASS:"
// or "FAIL: ..."; run under an X server (scene_tree_dialog_test.py).
#include <cstdio>
#include <memory>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/nodes/object/SgObject.h"
#include "treepanel/Arbelo.h"
#include "treepanel/StTreeDlg.h"
#include "views/treepanel/SgWxSceneTree.h"

namespace {

// Prints the failure line and gives the exit status 1, which main keeps and returns.
int Fail(const char *message)
{
    std::printf("FAIL: %s\n", message);
    return 1;
}

// Depth-first search below `parent` for an item whose text equals `label`; main passes 0 as the
// parent to start at the top-level items.
bool Shows(arbelo::SgWxSceneTree &tree, StItem parent, const std::string &label)
{
    for (StItem child = tree.GetFirstChild(parent); child; child = tree.GetNextSibling(child))
        if (tree.GetText(child) == label || Shows(tree, child, label))
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before wxEntryStart; if either starting step fails, it is
    // reported as no display.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return Fail("no display");
    arbelo::Arbelo::Init();
    int status = 0;
    {
        // The document is freed through SgDocument::Destroy when the block ends, which is before
        // wxEntryCleanup.
        std::unique_ptr<SgDocument, void (*)(SgDocument *)> document(SgDocument::Create(), &SgDocument::Destroy);
        auto *lamp = new SgObject;
        lamp->SetName("lamp");
        document->GetRoot()->AddChild(lamp);

        // Set by the destroy handler below, which counts only the dialog's own destroy event and
        // not one from any other window.
        bool destroyed = false;
        wxDialog *dialog = arbelo::CreateSceneTreeDialog(nullptr, document.get());
        dialog->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent &event) {
            if (event.GetEventObject() == dialog)
                destroyed = true;
            event.Skip();
        });
        // The scene tree is looked up by StTreeDlg::kDialogId among the dialog's windows; the
        // dynamic_cast gives null if the window found is of another class.
        auto *tree = dynamic_cast<arbelo::SgWxSceneTree *>(wxWindow::FindWindowById(arbelo::StTreeDlg::kDialogId, dialog));
        if (!dialog->IsShown())
            status = Fail("the dialog is not shown");
        else if (dialog->GetTitle() != "Arbelo View")
            status = Fail("the dialog's caption is not \"Arbelo View\"");
        else if (!tree)
            status = Fail("the dialog holds no scene tree");
        else if (!Shows(*tree, 0, "lamp"))
            status = Fail("the tree does not show the document's object");
        if (status == 0) {
            // OK is sent straight to the dialog's event handler, as a click on the button would
            // send it; the window may be freed only later, so the loop below yields up to 50 times
            // for its destroy event.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog);
            dialog->GetEventHandler()->ProcessEvent(ok);
            for (int i = 0; i < 50 && !destroyed; ++i)
                wxTheApp->Yield(true);
            if (!destroyed)
                status = Fail("OK did not close and free the dialog");
        }
        if (status == 0)
            std::printf("PASS: the scene-tree dialog shows the scene and OK frees it\n");
    }
    // Runs after the block, so the document and its objects are already freed when wx shuts down.
    wxEntryCleanup();
    return status;
}
