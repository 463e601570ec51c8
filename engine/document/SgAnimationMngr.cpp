/*
 * Builds the animation manager's scenario, plays and records it on the document, and hooks its
 * "Scenario" block into the saving and reading of scenes. The constructor sets up the trajectory
 * track before it connects the undo history, so those two keys are never undone. Playback pauses
 * undo recording, and recording groups the keys of one call into one step. Saving reaches the
 * scenario through the save-action visitor or the section writer, and both end in SaveScenario
 * with the action that wrote the scene.
 */
#include "engine/document/SgAnimationMngr.h"

#include <utility>

#include "engine/core/SgPathList.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/SgSceneSections.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/handlers/SgSelectionHandler.h"

SG_CLASS_SOURCE(SgAnimationMngr, SgTool, SgFieldMngr, "SgAnimationMngr")

SgAnimationMngr::SgAnimationMngr() : SgTool(Plane(Vec3(0.0, 0.0, 1.0), 0.0)), m_scenario(this)
{
    AddField(m_TrajectoryParam, "m_TrajectoryParam", 0.0);
    // The trajectory track: 0 at time 0, 1 at the end of the trajectory.
    const double end = 1.0;
    const double start = 0.0;
    // Forced, so both keys stand whatever they hold; the field is 1 only for the key at
    // kTrajectoryEnd and is set back to 0 after it, its value at time 0.
    m_scenario.AddRecordItem(&m_TrajectoryParam, 0.0, true);
    m_TrajectoryParam.SetValuePtr(&end, -1, false, true);
    m_scenario.AddRecordItem(&m_TrajectoryParam, kTrajectoryEnd, true);
    m_TrajectoryParam.SetValuePtr(&start, -1, false, true);
    // Keys added from now on are the user's edits: undone like any other.
    m_scenario.SetUndoHistory([this]() -> SgUndoHistory * {
        // Asked at each key change, so the history is that of the document the manager is in at
        // that moment.
        SgDocument *document = GetDocumentHack();
        return document ? &document->History() : nullptr;
    });
}

SgAnimationMngr::~SgAnimationMngr()
{
    m_scenario.Clear(false);
}

void SgAnimationMngr::Play(double t)
{
    m_currentTime = t;
    // Held until Play returns, so no field the scenario sets leaves an undo record.
    SgUndoRecordingPause pause(GetDocumentHack());
    m_scenario.Play(t);
}

void SgAnimationMngr::Record(double t)
{
    SgDocument *document = GetDocumentHack();
    SgSelectionHandler *handler = document ? document->GetSelectionHandler() : nullptr;
    if (!handler)
        return;
    // The keys of every field recorded at `t` are one step.
    SgKeyPoint step(document);
    // During sub-object editing only the edited object is recorded, not the selection.
    if (handler->m_bSubObject) {
        const SgPath &edited = handler->GetEditedObject();
        if (SgSeparator *object = edited.IsEmpty() ? nullptr : edited.GetObject(true))
            m_scenario.Record(t, object);
        return;
    }
    const SgPathList selected(handler->GetPathList());
    // Empty paths, and paths without an object, are passed over.
    for (POSITION pos = selected.GetFirst(); pos;) {
        const SgPath path = selected.GetNext(pos);
        if (SgSeparator *object = path.IsEmpty() ? nullptr : path.GetObject(true))
            m_scenario.Record(t, object);
    }
}

void SgAnimationMngr::SetTrajectoryValue(double t)
{
    const double last = GetLastFrameTime();
    // With the last key at 100 and t = 50 the value is 0.5; a last key time of 0 is skipped, so
    // there is no division by zero.
    if (last != 0.0)
        m_TrajectoryParam = t / last;
}

void SgAnimationMngr::SaveScenario(SgAction *action, SgNode *node)
{
    auto *save = dynamic_cast<SgSaveAction *>(action);
    // Any other action or node class is ignored.
    if (!save || !node || !node->IsDerivedFrom(ClassID()))
        return;
    static_cast<SgAnimationMngr *>(node)->m_scenario.Write(*save);
}

void SgAnimationMngr::ReadScenario(Vrml1InStream &stream)
{
    SgDocument *document = stream.m_pDocument;
    SgAnimationMngr *manager = document ? document->GetAnimationMngr() : nullptr;
    // Without a manager the block is still consumed, so reading goes on after it.
    if (!manager) {
        stream.Report("The Scenario section is skipped: the scene is read without a document", "Scenario");
        if (!stream.SkipBracketed())
            stream.Fail("The file ends inside the Scenario section");
        return;
    }
    manager->m_scenario.Read(stream, manager);
}

void SgAnimationMngr::InstallFileHooks()
{
    // The visitor is set before the save action's map is built again, so the map holds it.
    SgAction::SetVisitor(SgSaveAction::ClassID(), ClassID(), &SaveScenario);
    SgAction::BuildVisitorsMap_(SgSaveAction::ClassID());
    // Written after the scene by the action that wrote it: the tracks name
    // their nodes by the ids the scene was written under.
    SgSceneSections::Section section;
    section.keyword = "Scenario";
    section.inScene = true;
    section.reader = [](Vrml1InStream &stream, const SgSceneSectionRead &) { ReadScenario(stream); };
    section.writer = [](Vrml1Stream &, SgDocument *document, SgSaveAction *scene) {
        // Nothing is written without the scene's save action or a manager.
        SgAnimationMngr *manager = document ? document->GetAnimationMngr() : nullptr;
        if (scene && manager)
            SaveScenario(scene, manager);
    };
    SgSceneSections::Add(std::move(section));
}
