#pragma once
// The sample scene in a document that records undo, and the check every
// dialog must pass: whatever it changes is gone after Cancel, and OK followed
// by one Undo leaves the scene text it opened on.
//
//   SampleSceneDocument scene;
//   CheckDialogStay(scene, {"font", {"box"},
//                           [](SgDocument &d) { return std::make_unique<CFontDlg>(&d); },
//                           [](CCadDlg &d) { ...what its view does as it opens... },
//                           [](CCadDlg &d) { ...change every kind of field... }});
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/CCadDlg.h"
#include "engine/SgNodara.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "solids/Solvane.h"

struct SampleSceneDocument {
    SampleSceneDocument()
    {
        solvane::Solvane::Init();
        document.Files().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true);
        document.SetUndoRecording(true);
    }
    ~SampleSceneDocument()
    {
        if (SgSelectionHandler *selection = document.GetSelectionHandler())
            selection->DeselectAll();
    }

    std::string SceneText()
    {
        std::ostringstream out;
        document.Files().SaveStream(nullptr, &out, "kvrx");
        return out.str();
    }
    // The first object of that name, depth first.
    SgObject *Find(const std::string &name) { return FindBelow(document.GetRoot(), name, 0); }
    // Selects the named objects in order (the last is the reference of an
    // alignment); every other object is deselected.
    void Select(const std::vector<std::string> &names)
    {
        SgSelectionHandler *selection = document.GetSelectionHandler();
        selection->DeselectAll();
        for (const std::string &name : names) {
            SgObject *object = Find(name);
            ASSERT_NE(object, nullptr) << name;
            selection->Select(object, 0);
        }
    }

    std::unique_ptr<SgDocument, void (*)(SgDocument *)> holder{(SgNodara::Init(), SgDocument::Create()),
                                                               &SgDocument::Destroy};
    SgDocument &document = *holder;

private:
    static SgObject *FindBelow(SgNode *node, const std::string &name, int depth)
    {
        if (!node || depth > 64)
            return nullptr;
        if (auto *object = dynamic_cast<SgObject *>(node); object && object->GetName() == name)
            return object;
        auto *group = dynamic_cast<SgGroup *>(node);
        if (!group)
            return nullptr;
        for (SgGroup::Position at = group->GetFirst(); at;)
            if (SgObject *found = FindBelow(group->GetNext(at), name, depth + 1))
                return found;
        return nullptr;
    }
};

// One dialog's stay: what it is opened on, how it is made, what its view
// does as it starts (as the dialog, CCadDlg::Acting), and what the user then
// changes in it (as the dialog too).
struct DialogStayCase {
    std::string name;
    std::vector<std::string> selection;
    std::function<std::unique_ptr<CCadDlg>(SgDocument &)> make;
    std::function<void(CCadDlg &)> open;
    std::function<void(CCadDlg &)> change;
    // What the scene holds besides the sample before the dialog opens (added
    // as the file would have it, unrecorded); may be empty.
    std::function<void(SampleSceneDocument &)> prepare = nullptr;
    // False for a dialog that shows or exports the scene without changing
    // it: its changes must leave the text as it was and OK must add no undo
    // step (one Undo would take the window's last step instead).
    bool changesScene = true;
    // True for a dialog whose OK makes something even when nothing was
    // changed in it (the text along a path: its text object).
    bool okAloneMakes = false;
    // True for a dialog whose last change plays the scene to a moment
    // between recorded keys: that position is no recorded edit, and a save
    // meanwhile (which writes the scene before the dialog and then puts
    // the dialog's records back) leaves the fields at their recorded values.
    bool playsUnrecorded = false;
};

inline std::ostream &operator<<(std::ostream &out, const DialogStayCase &stay) { return out << stay.name; }

// The case's dialog made, opened as the window opens it and, with `change`,
// given the case's change, all as the user acting on it.
inline std::unique_ptr<CCadDlg> OpenedDialog(SampleSceneDocument &scene, const DialogStayCase &stay, bool change)
{
    std::unique_ptr<CCadDlg> dialog = stay.make(scene.document);
    CCadDlg::Acting acting(*dialog);
    if (stay.open)
        stay.open(*dialog);
    dialog->Opened();
    if (change)
        stay.change(*dialog);
    return dialog;
}

// Opens the dialog twice on the same selection: Cancel must give back the
// opening's scene text, and so must OK followed by one Undo; the changes
// must have changed the scene (else the check proves nothing).
inline void CheckDialogStay(SampleSceneDocument &scene, const DialogStayCase &stay,
                            const std::function<std::string(const std::string &)> &compared = nullptr)
{
    const auto text = [&](const std::string &t) { return compared ? compared(t) : t; };
    if (stay.prepare) {
        SgUndoRecordingPause unrecorded(&scene.document);
        stay.prepare(scene);
    }
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(stay.name + (cancel ? ": Cancel" : ": OK then Undo"));
        scene.Select(stay.selection);
        const std::string opening = scene.SceneText();
        const bool undoBefore = scene.document.History().IsUndoStackNonEmpty();
        std::unique_ptr<CCadDlg> dialog = OpenedDialog(scene, stay, true);
        if (stay.changesScene)
            EXPECT_NE(scene.SceneText(), opening) << "the changes changed nothing";
        else
            EXPECT_EQ(text(scene.SceneText()), text(opening)) << "a dialog that only shows the scene changed it";
        if (cancel) {
            dialog->OnCancel();
        } else {
            dialog->OnOK();
            if (stay.changesScene) {
                EXPECT_NE(scene.SceneText(), opening) << "OK keeps the changes";
                scene.document.History().Undo();
            } else {
                EXPECT_EQ(scene.document.History().IsUndoStackNonEmpty(), undoBefore) << "OK of no change made an undo step";
            }
        }
        EXPECT_EQ(text(scene.SceneText()), text(opening));
        dialog.reset();
    }
}

// What a dialog previews is not the document until OK: opening it changes
// nothing in the scene text, a save while it is open writes the scene as it
// was before the dialog (and leaves the document marked as changed only by
// the dialog, so that Cancel brings it back to the saved file), and OK
// straight after opening changes nothing either.
inline void CheckPreviewIsNotTheDocument(SampleSceneDocument &scene, const DialogStayCase &stay)
{
    if (stay.prepare) {
        SgUndoRecordingPause unrecorded(&scene.document);
        stay.prepare(scene);
    }
    const std::string path = testing::TempDir() + "preview_" + stay.name + ".kvrx";
    const auto fileText = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(stay.name + (cancel ? ": Cancel" : ": OK"));
        scene.Select(stay.selection);
        const std::string opening = scene.SceneText();
        ASSERT_EQ(scene.document.Files().Save(path.c_str(), "kvrx"), 1);
        scene.document.History().MarkUndoWrittenPoint();
        const std::string saved = fileText();
        std::unique_ptr<CCadDlg> dialog = OpenedDialog(scene, stay, false);
        EXPECT_EQ(scene.SceneText(), opening) << "opening the dialog changed the scene";
        EXPECT_TRUE(scene.document.History().IsAtUndoSavedPoint()) << "opening the dialog marked the scene changed";
        {
            CCadDlg::Acting acting(*dialog);
            stay.change(*dialog);
        }
        const std::string previewed = scene.SceneText();
        ASSERT_EQ(scene.document.Files().Save(path.c_str(), "kvrx"), 1);
        scene.document.History().MarkUndoWrittenPoint();
        EXPECT_EQ(fileText(), saved) << "a save while the dialog was open wrote its preview";
        if (!stay.playsUnrecorded) {
            EXPECT_EQ(scene.SceneText(), previewed) << "the save took the preview away";
        }
        if (cancel) {
            dialog->OnCancel();
            EXPECT_EQ(scene.SceneText(), opening);
            EXPECT_TRUE(scene.document.History().IsAtUndoSavedPoint()) << "after Cancel the scene is the file's again";
        } else {
            dialog->OnOK();
            if (stay.changesScene) {
                EXPECT_FALSE(scene.document.History().IsAtUndoSavedPoint()) << "OK kept changes the file does not hold";
                scene.document.History().Undo();
            }
            EXPECT_EQ(scene.SceneText(), opening);
        }
        dialog.reset();
    }
    // OK straight after opening keeps the scene as it was.
    scene.Select(stay.selection);
    const std::string opening = scene.SceneText();
    std::unique_ptr<CCadDlg> dialog = OpenedDialog(scene, stay, false);
    dialog->OnOK();
    if (stay.okAloneMakes)
        scene.document.History().Undo();
    EXPECT_EQ(scene.SceneText(), opening) << stay.name << ": OK without a change changed the scene";
    std::remove(path.c_str());
}

// The main window opens another scene while the dialog is open and changed
// (an Apply among its changes): whatever the dialog then does, Cancel or OK,
// the scene read is left as the file gave it and its history stays empty,
// so that no Undo reaches back into the scene that went.
inline void CheckSceneReplacedDuringStay(SampleSceneDocument &scene, const DialogStayCase &stay, const char *other)
{
    if (stay.prepare) {
        SgUndoRecordingPause unrecorded(&scene.document);
        stay.prepare(scene);
    }
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(stay.name + (cancel ? ": Cancel" : ": OK"));
        ASSERT_EQ(scene.document.Files().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        scene.Select(stay.selection);
        std::unique_ptr<CCadDlg> dialog = OpenedDialog(scene, stay, true);
        ASSERT_EQ(scene.document.Files().OpenFile(other, true), SgDocumentFiles::kReadDone);
        const std::string opened = scene.SceneText();
        EXPECT_FALSE(scene.document.History().IsUndoStackNonEmpty()) << "a scene just read has something to undo";
        if (cancel)
            dialog->OnCancel();
        else
            dialog->OnOK();
        EXPECT_EQ(scene.SceneText(), opened) << "the dialog's closing changed the scene read after it opened";
        EXPECT_FALSE(scene.document.History().IsUndoStackNonEmpty())
            << "the dialog's closing left a step to undo in the scene read after it opened";
        EXPECT_FALSE(scene.document.History().IsRedoStackNonEmpty())
            << "the dialog's closing left a step to redo in the scene read after it opened";
        scene.document.History().Undo();
        EXPECT_EQ(scene.SceneText(), opened) << "an Undo after the dialog's closing changed the scene read";
        dialog.reset();
        EXPECT_EQ(scene.SceneText(), opened) << "the dialog's going changed the scene read";
    }
}
