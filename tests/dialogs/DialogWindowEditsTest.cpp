// A modeless dialog stays open while the user goes on editing in the main
// window: Cancel takes back the dialog's changes only, OK followed by one Undo
// too, and an edit the window made of what the dialog had changed is never
// lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/CColorDlg.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "tests/dialogs/DialogStayHarness.h"
#include "utilities/math/Color.h"
#include "utilities/math/Vec3.h"
#include "engine/document/SgUndoHistory.h"

namespace {

// What the main window does meanwhile: a command that is one undo step (a
// key point of its own) and a field edit outside any key point, as the
// field editor makes one.
void EditInTheWindow(SampleSceneDocument &scene)
{
    {
        SgKeyPoint command(&scene.document);
        scene.Find("ring")->GetTransform(false)->m_translation = Vec3(5, 0, 0);
    }
    scene.Find("twin box")->m_hide = 1;
}

std::string WindowEditAlone()
{
    SampleSceneDocument reference;
    EditInTheWindow(reference);
    return reference.SceneText();
}

class DialogWindowEditsTest : public testing::Test {
protected:
    // The colour dialog on "box", opened as the facade opens it, one slider
    // moved by the user.
    std::unique_ptr<CColorDlg> OpenAndChange()
    {
        scene.Select({"box"});
        auto dialog = std::make_unique<CColorDlg>(&scene.document);
        CCadDlg::Acting acting(*dialog);
        dialog->OnInitDialog();
        dialog->Opened();
        dialog->SetRed(12);
        return dialog;
    }

    SampleSceneDocument scene;
};

} // namespace

TEST_F(DialogWindowEditsTest, CancelKeepsWhatTheWindowDidMeanwhile)
{
    const std::string expected = WindowEditAlone();
    std::unique_ptr<CColorDlg> dialog = OpenAndChange();
    EditInTheWindow(scene);
    {
        CCadDlg::Acting acting(*dialog);
        dialog->SetBlue(250); // the dialog again, after the window
    }
    dialog->OnCancel();
    EXPECT_EQ(scene.SceneText(), expected);
    // The window's steps are whole: two Undos take them back.
    scene.document.History().Undo();
    scene.document.History().Undo();
    EXPECT_EQ(scene.SceneText(), SampleSceneDocument().SceneText());
}

TEST_F(DialogWindowEditsTest, OkThenOneUndoTakesBackTheDialogOnly)
{
    const std::string expected = WindowEditAlone();
    std::unique_ptr<CColorDlg> dialog = OpenAndChange();
    EditInTheWindow(scene);
    dialog->OnOK();
    EXPECT_NE(scene.SceneText(), expected) << "OK keeps the dialog's change";
    scene.document.History().Undo();
    EXPECT_EQ(scene.SceneText(), expected);
}

// The window changes the very colour the dialog had changed: Cancel keeps
// the window's colour (and says that the dialog's change of it stayed)
// instead of taking it back with the dialog's.
TEST_F(DialogWindowEditsTest, CancelNeverUndoesAWindowEditOfWhatTheDialogChanged)
{
    std::unique_ptr<CColorDlg> dialog = OpenAndChange();
    SgMaterial *material = dialog->GetMaterial();
    ASSERT_NE(material, nullptr);
    material->m_diffuseColor.SetValue(0, Color(0.5, 0.25, 0.125, 1.0));
    SgDiagCapture capture;
    dialog->OnCancel();
    EXPECT_EQ(material->m_diffuseColor.GetValue(0), Color(0.5, 0.25, 0.125, 1.0));
    EXPECT_TRUE(capture.Contains("changes of the dialog stayed") || capture.Contains("change of the dialog stayed"))
        << capture.GetText();
}

// The window deletes the object the dialog edits; the dialog's next change
// reaches nothing (and says so); the window's Undo brings the object back.
// OK then keeps no step: the history and the saved state are as the window
// left them. The refused change leaves the dialog showing the material's
// values, each box agreeing with its slider.
TEST_F(DialogWindowEditsTest, ADialogWhoseEditsReachedNothingKeepsNoStep)
{
    const struct {
        const char *name;
        std::function<void(CColorDlg &)> change;
    } cases[] = {
        {"red", [](CColorDlg &d) { d.SetRed(12); }},
        {"transparent slider", [](CColorDlg &d) { d.SetTransparentSlider(40); }},
        {"transparent box", [](CColorDlg &d) { d.SetTransparentEdit(0.37); }},
        {"shininess slider", [](CColorDlg &d) { d.SetShininessSlider(3); }},
        {"specular slider", [](CColorDlg &d) { d.SetSpecularSlider(90); }},
        {"colour", [](CColorDlg &d) { d.SetColor(1, 2, 3); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SampleSceneDocument fresh;
        fresh.Select({"box"});
        // A first stay writes the material as the dialog holds it, and the
        // scene is saved so: the second opening changes nothing.
        {
            CColorDlg first(&fresh.document);
            CCadDlg::Acting acting(first);
            first.OnInitDialog();
            first.Opened();
            first.OnOK();
        }
        fresh.document.History().MarkUndoSavedPoint();
        auto dialog = std::make_unique<CColorDlg>(&fresh.document);
        {
            CCadDlg::Acting acting(*dialog);
            dialog->OnInitDialog();
        }
        dialog->Opened();
        ASSERT_TRUE(fresh.document.History().IsAtUndoSavedPoint()) << "the second opening changed the scene";
        const int red = dialog->GetRed();
        const double transparent = dialog->GetTransparentEdit();
        const double shininess = dialog->GetShininessEdit();
        const double specular = dialog->GetSpecularEdit();
        const std::string opening = fresh.SceneText();
        {
            SgKeyPoint command(&fresh.document);
            SgObject *box = fresh.Find("box");
            fresh.document.GetSelectionHandler()->DeselectAll();
            fresh.document.GetRoot()->DeleteChild(box);
        }
        SgDiagCapture capture;
        {
            CCadDlg::Acting acting(*dialog);
            c.change(*dialog);
        }
        EXPECT_TRUE(capture.Contains("reach nothing")) << capture.GetText();
        EXPECT_EQ(dialog->GetRed(), red);
        EXPECT_EQ(dialog->GetTransparentEdit(), transparent);
        EXPECT_EQ(dialog->GetTransparentSlider(), static_cast<int>(transparent * 100.0));
        EXPECT_EQ(dialog->GetShininessEdit(), shininess);
        EXPECT_EQ(dialog->GetSpecularEdit(), specular);
        fresh.document.History().Undo();
        ASSERT_EQ(fresh.SceneText(), opening) << "the window's Undo brings the box back";
        const int cursor = fresh.document.History().GetUndoCursor();
        const int count = fresh.document.History().GetUndoCount();
        ASSERT_TRUE(fresh.document.History().IsAtUndoSavedPoint());
        dialog->OnOK();
        EXPECT_EQ(fresh.SceneText(), opening);
        EXPECT_EQ(fresh.document.History().GetUndoCursor(), cursor) << "OK added a step";
        EXPECT_EQ(fresh.document.History().GetUndoCount(), count);
        EXPECT_TRUE(fresh.document.History().IsAtUndoSavedPoint()) << "OK marked the scene changed";
    }
}
