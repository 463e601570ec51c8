// The text-along-a-path dialog without a window: the text object it puts
// into the scene, the modifier's functions, the profiles and the playback.
#include <memory>
#include <sstream>
#include <string>

#include <cmath>

#include <gtest/gtest.h>

#include "dialogs/CLightDlg.h"
#include "dialogs/CTextWrapperDlg.h"
#include "engine/SgNodara.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/object/SgObject.h"
#include "solids/Solvane.h"
#include "solids/modifiers/SgPathModifier.h"
#include "platform/SgDiagHandler.h"

namespace {

class CTextWrapperDlgTest : public testing::Test {
protected:
    // Static so the holder's initializer can call it; Solvane is initialized before the document
    // is created, as there is no SetUp.
    static SgDocument *MakeDocument()
    {
        solvane::Solvane::Init();
        return SgDocument::Create();
    }

    SgPolyLine *Profile(CTextWrapperDlg &dialog)
    {
        // Null when the text node's profile is not an SgPolyLine.
        return dynamic_cast<SgPolyLine *>(dialog.GetTextNode()->GetProfile());
    }

    std::unique_ptr<SgDocument, void (*)(SgDocument *)> holder{MakeDocument(), &SgDocument::Destroy};
    SgDocument &document = *holder;
};

} // namespace

// Opening changes nothing in the scene; the first change puts the text in.
TEST_F(CTextWrapperDlgTest, WithNothingSelectedTheFirstChangeAddsTextOnAVerticalSegmentOf06)
{
    const int before = document.GetRoot()->GetNumChildren();
    CTextWrapperDlg dialog(&document);
    dialog.OnInitDialog();
    EXPECT_EQ(document.GetRoot()->GetNumChildren(), before) << "opening the dialog placed its text";
    EXPECT_FALSE(dialog.IsPlaced());
    // The dialog's own text passed back unchanged: the change alone places the object, as the
    // root's last child.
    dialog.OnTextChanged(dialog.GetText());
    ASSERT_EQ(document.GetRoot()->GetNumChildren(), before + 1);
    EXPECT_EQ(document.GetRoot()->GetChild(before), dialog.GetTextObject());
    SgPolyLine *profile = Profile(dialog);
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->m_coordinates.GetCount(), 2);
    // A segment of length 0.6 starting at x = 0, with a delta text of "0.3".
    EXPECT_NEAR((profile->m_coordinates[1] - profile->m_coordinates[0]).Length(), 0.6, 1e-12);
    EXPECT_EQ(profile->m_coordinates[0].x, 0.0);
    EXPECT_EQ(dialog.GetTextNode()->m_text.Get(true), dialog.GetText());
    EXPECT_EQ(dialog.GetDeltaText(), "0.3");
}

TEST_F(CTextWrapperDlgTest, ChecksSetTheModifierFunctionsAndAnEmptyTextIsIgnored)
{
    CTextWrapperDlg dialog(&document);
    dialog.OnInitDialog();
    SgPathModifier *modifier = dialog.GetModifier();
    dialog.SetCheck(CTextWrapperDlg::kPath, true);
    dialog.SetCheck(CTextWrapperDlg::kOffset, true);
    dialog.SetPhase(1.5);
    dialog.OnChecksOrPhase();
    auto *path = dynamic_cast<CircFunc *>(modifier->m_pathFunc.Get(true));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPhase(), 1.5);
    const Vec3 at0 = (*path)(0.0);
    // A circle of radius 4 at phase 1.5: x = 4 cos 1.5 ≈ 0.283 and z = 4 sin 1.5 ≈ 3.990.
    EXPECT_NEAR(at0.x, std::cos(1.5) * 4.0, 1e-12);
    EXPECT_NEAR(at0.z, std::sin(1.5) * 4.0, 1e-12);
    EXPECT_NE(modifier->m_offsetFunc.Get(true).get(), nullptr);
    // Unchecked functions stay null, while the checked offset gets three parameters.
    EXPECT_EQ(modifier->m_scaleFunc.Get(true).get(), nullptr);
    EXPECT_EQ(modifier->m_rotationFunc.Get(true).get(), nullptr);
    EXPECT_EQ(modifier->m_offsetParams.GetCount(), 3);
    EXPECT_EQ(modifier->m_phase.Get(true), 1.5);
    dialog.SetCheck(CTextWrapperDlg::kPath, false);
    dialog.OnChecksOrPhase();
    EXPECT_EQ(modifier->m_pathFunc.Get(true), nullptr);

    dialog.OnTextChanged("Curved");
    // The empty text is ignored; the node keeps "Curved".
    dialog.OnTextChanged("");
    EXPECT_EQ(dialog.GetTextNode()->m_text.Get(true), "Curved");
}

TEST_F(CTextWrapperDlgTest, ThreeProfilePressesReturnToTheFirstProfile)
{
    CTextWrapperDlg dialog(&document);
    dialog.OnInitDialog();
    // Presses step through the profiles with 3, 4 and 2 points, so the third returns to index 0.
    const int counts[] = {3, 4, 2};
    for (int count : counts) {
        dialog.OnProfile();
        ASSERT_NE(Profile(dialog), nullptr);
        EXPECT_EQ(Profile(dialog)->m_coordinates.GetCount(), count);
    }
    EXPECT_EQ(dialog.GetProfileIndex(), 0);
    EXPECT_EQ(Profile(dialog)->m_coordinates[0], Vec3(0, -0.2, 0));
}

TEST_F(CTextWrapperDlgTest, EachDialogKeepsItsOwnProfile)
{
    // Two dialogs, each placing its own text (two documents, or one after
    // another): a profile pressed in one leaves the other's text alone.
    CTextWrapperDlg first(&document);
    first.OnInitDialog();
    first.OnProfile();
    ASSERT_EQ(first.GetProfileIndex(), 1);
    // A second dialog on the same document starts from profile 0 whatever the first chose.
    CTextWrapperDlg second(&document);
    second.OnInitDialog();
    EXPECT_EQ(second.GetProfileIndex(), 0) << "a new dialog starts from another dialog's profile";
    second.OnProfile();
    ASSERT_NE(Profile(second), nullptr);
    EXPECT_EQ(Profile(second)->m_coordinates.GetCount(), 3) << "the second dialog's first press skipped a profile";
    // The second dialog's press left the first's profile at three points.
    EXPECT_EQ(Profile(first)->m_coordinates.GetCount(), 3);
    first.OnCancel();
    second.OnCancel();
}

TEST_F(CTextWrapperDlgTest, PlaybackAdvancesByDeltaWrapsAbove12AndStopsUndo)
{
    CTextWrapperDlg dialog(&document);
    dialog.OnInitDialog();
    ASSERT_TRUE(document.IsUndoRecording());
    // Playback stops undo recording; OK turns it back on.
    dialog.OnPlay();
    EXPECT_FALSE(document.IsUndoRecording());
    dialog.SetDeltaText("5");
    dialog.SetCheck(CTextWrapperDlg::kPath, true);
    dialog.OnChecksOrPhase();
    // While playing, a check is applied only at the next tick.
    EXPECT_EQ(dialog.GetModifier()->m_pathFunc.Get(true), nullptr) << "during playback a check waits for the tick";
    dialog.OnTimer();
    EXPECT_NE(dialog.GetModifier()->m_pathFunc.Get(true), nullptr);
    EXPECT_EQ(dialog.GetPhase(), 5.0);
    dialog.OnTimer();
    dialog.OnTimer();
    // With a delta of 5 the ticks give 5, 10, then 15, which wraps to 15 - 12 = 3.
    EXPECT_EQ(dialog.GetPhase(), 3.0) << "15 wraps to 3";
    // What is no number keeps the last good step; a huge one is clamped, so
    // the phase stays a number however long it plays.
    dialog.SetDeltaText("not a number");
    dialog.OnTimer();
    // The text that is no number keeps the last good delta: 3 + 5 = 8.
    EXPECT_EQ(dialog.GetPhase(), 8.0);
    dialog.SetDeltaText("1e308");
    EXPECT_EQ(dialog.GetDelta(), CTextWrapperDlg::kMaxPhase);
    for (int tick = 0; tick < 100; ++tick)
        dialog.OnTimer();
    EXPECT_TRUE(std::isfinite(dialog.GetPhase()));
    EXPECT_LE(std::abs(dialog.GetPhase()), CTextWrapperDlg::kPhaseWrap);
    // A NaN phase is not taken; the phase stays finite.
    dialog.SetPhase(std::nan(""));
    EXPECT_TRUE(std::isfinite(dialog.GetPhase()));
    dialog.OnOK();
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_TRUE(document.IsUndoRecording());
}

// The main window's Ctrl+Z takes the text object the dialog placed out of
// the scene: a check, the profile button, a new text or a playback tick then
// says so and changes nothing of the object that went; playing stops.
TEST_F(CTextWrapperDlgTest, TheTextTakenAwayUnderTheDialogIsSaid)
{
    struct Edit {
        const char *name;
        void (*run)(CTextWrapperDlg &);
    };
    const Edit edits[] = {
        {"check", [](CTextWrapperDlg &d) { d.SetCheck(CTextWrapperDlg::kPath, true); d.OnChecksOrPhase(); }},
        {"profile", [](CTextWrapperDlg &d) { d.OnProfile(); }},
        {"text", [](CTextWrapperDlg &d) { d.OnTextChanged("gone away"); }},
        {"tick", [](CTextWrapperDlg &d) { d.OnPlay(); d.OnTimer(); }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        // A new dialog for each edit, so each starts from a freshly placed text.
        CTextWrapperDlg dialog(&document);
        {
            CCadDlg::Acting acting(dialog);
            dialog.OnInitDialog();
            // Inside the Acting scope, as the other changes made in these tests are.
            dialog.OnTextChanged(dialog.GetText()); // the first change places the text
        }
        ASSERT_TRUE(dialog.IsPlaced());
        // Keeps the placed object alive after DeleteChild takes it from the scene.
        const SgRef<SgObject> placed(dialog.GetTextObject());
        const int profile = dialog.GetProfileIndex();
        // Profile and phase are saved before the deletion, to check the edit left them unchanged.
        const double phase = dialog.GetModifier()->m_phase.Get(true);
        document.GetRoot()->DeleteChild(placed.get());  // as an undo of its placing
        SgDiagCapture capture;
        {
            CCadDlg::Acting acting(dialog);
            edit.run(dialog);
        }
        EXPECT_NE(capture.GetText().find("gone"), std::string::npos) << capture.GetText();
        EXPECT_EQ(dialog.GetModifier()->m_pathFunc.Get(false), nullptr) << "a path given to a text that went";
        EXPECT_EQ(dialog.GetModifier()->m_phase.Get(true), phase);
        EXPECT_EQ(dialog.GetProfileIndex(), profile);
        // The node still shows the dialog's text, and the dialog's text is not the new one.
        EXPECT_EQ(dialog.GetTextNode()->m_text.Get(true), dialog.GetText());
        EXPECT_NE(dialog.GetText(), "gone away");
        EXPECT_FALSE(dialog.IsPlaying()) << "still playing a text that went";
        dialog.OnCancel();
    }
}

// The text object the dialog made is an object like any other: a light the
// light dialog gives it is in the scene text after OK, and one Undo takes
// it away again.
TEST_F(CTextWrapperDlgTest, ALightGivenToThePlacedTextIsKept)
{
    const auto text = [this] {
        std::ostringstream out;
        // The whole document as "kvrx" text, to compare snapshots.
        document.Files().SaveStream(nullptr, &out, "kvrx");
        return out.str();
    };
    CTextWrapperDlg wrapper(&document);
    {
        CCadDlg::Acting acting(wrapper);
        wrapper.OnInitDialog();
    }
    wrapper.Opened();
    // OK keeps the placed text, so the snapshot below includes it.
    wrapper.OnOK();
    const std::string placed = text();
    // The text object is selected so the light dialog acts on it.
    document.GetSelectionHandler()->Select(wrapper.GetTextObject(), 0);
    for (const int kind : {CLightDlg::kPoint, CLightDlg::kSpot, CLightDlg::kDirectional}) {
        SCOPED_TRACE(kind);
        CLightDlg light(&document);
        {
            CCadDlg::Acting acting(light);
            light.OnInitDialog();
        }
        light.Opened();
        {
            CCadDlg::Acting acting(light);
            light.OnLight(kind);
            light.SetIntensity(40);
        }
        light.OnOK();
        const std::string lit = text();
        const std::string keyword = kind == CLightDlg::kPoint  ? "PointLight"
                                    : kind == CLightDlg::kSpot ? "SpotLight"
                                                               : "DirectionalLight";
        const auto count = [&keyword](const std::string &t) {
            int n = 0;
            // Counts each place the keyword starts, searching again one character past the last
            // match.
            for (size_t at = t.find(keyword); at != std::string::npos; at = t.find(keyword, at + 1))
                ++n;
            return n;
        };
        // OK must add exactly one more light of this kind.
        EXPECT_EQ(count(lit), count(placed) + 1) << "OK kept no " << keyword;
        document.History().Undo();
        // One Undo returns to the snapshot, so each kind starts from the same document.
        EXPECT_EQ(text(), placed) << "one Undo takes the light away";
    }
}
