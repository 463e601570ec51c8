// The undo history on its own, without a document: it knows its records
// alone, so key points, origins, levels, the saved point and replay are
// pinned here with records that change a counter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "tests/engine/core/TestNodes.h"

namespace {

class SgUndoHistoryTest : public ::testing::Test {
protected:
    // Each test gets a new fixture, with recording already on and a subject for the records to
    // refer to.
    void SetUp() override
    {
        InitTestClasses();
        m_subject = new SgSeparator;
        m_history.SetUndoRecording(true);
    }

    // One edit: the value goes from what it is to `to`, and the record
    // takes it back and makes it again.
    void Set(int to)
    {
        // from and to are captured by value, so replaying the record restores them whatever
        // m_value holds later.
        const int from = m_value;
        m_value = to;
        // forward is true when the record is redone and false when it is undone.
        m_history.AddUndoInfo(new SgUndoInfo(m_subject.get(), [this, from, to](bool forward) {
            m_value = forward ? to : from;
            // A record's replay that edits again must record nothing.
            m_history.AddUndoInfo(new SgUndoInfo(m_subject.get(), [](bool) {}));
        }));
    }

    SgUndoHistory m_history;
    SgRef<SgSeparator> m_subject;
    // This is the counter that Set and every replay write.
    int m_value = 0;
};

TEST_F(SgUndoHistoryTest, RecordsOnlyWhileRecordingIsOn)
{
    m_history.SetUndoRecording(false);
    Set(1);
    EXPECT_EQ(m_history.GetUndoCount(), 0) << "a record made while recording is off was kept";
    // StartKeyPoint gives -1 while recording is off.
    EXPECT_EQ(m_history.StartKeyPoint(), -1) << "a key point opened while recording is off";
    m_history.SetUndoRecording(true);
    Set(2);
    EXPECT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_TRUE(m_history.IsUndoStackNonEmpty());
    EXPECT_FALSE(m_history.IsRedoStackNonEmpty());
}

TEST_F(SgUndoHistoryTest, AKeyPointIsUndoneAndRedoneAsOneStepAndReplayRecordsNothing)
{
    Set(1);
    const int keyPoint = m_history.StartKeyPoint();
    // Starting a key point while one is open returns the open one's id, so two EndKeyPoint calls
    // are needed to close it.
    EXPECT_EQ(m_history.StartKeyPoint(), keyPoint) << "a nested key point did not join the open one";
    Set(2);
    Set(3);
    m_history.EndKeyPoint();
    EXPECT_TRUE(m_history.IsInKeyPoint()) << "the outer key point closed with the inner one";
    m_history.EndKeyPoint();
    EXPECT_FALSE(m_history.IsInKeyPoint());
    // The count is of records, not steps: Set(1) on its own plus the two records made inside the
    // key point.
    ASSERT_EQ(m_history.GetUndoCount(), 3);

    // The first Undo replays both key-point records, taking the value from 3 to 1. The second Undo
    // takes it to 0.
    m_history.Undo();
    EXPECT_EQ(m_value, 1) << "one undo did not take back the whole key point";
    EXPECT_EQ(m_history.GetUndoCount(), 3) << "replay recorded what the records did";
    EXPECT_TRUE(m_history.IsUndoRecording()) << "replay left recording off";
    m_history.Undo();
    EXPECT_EQ(m_value, 0);
    EXPECT_FALSE(m_history.IsUndoStackNonEmpty());
    m_history.Redo();
    m_history.Redo();
    EXPECT_EQ(m_value, 3);
    EXPECT_FALSE(m_history.IsRedoStackNonEmpty());
}

TEST_F(SgUndoHistoryTest, EveryReplayIsFollowedByTheHookOnce)
{
    int calls = 0;
    m_history.SetAfterReplay([&calls] { ++calls; });
    Set(1);
    Set(2);
    m_history.Undo();
    EXPECT_EQ(calls, 1);
    m_history.Redo();
    EXPECT_EQ(calls, 2);
    m_history.Redo();
    // After one Undo and one Redo there is nothing left to redo, so the hook must not run again.
    EXPECT_EQ(calls, 2) << "a redo with nothing to redo called the hook";
}

// Trace: Set(1) is marked as saved, and Set(2) leaves that point. Undo returns to it. Undo then
// Redo return to it again. A final Undo goes to 0, and Set(5) then drops the redo records of
// Set(1) and Set(2), leaving one record whose state was never saved.
TEST_F(SgUndoHistoryTest, ANewEditDropsTheRedoPartAndTheWayBackToTheSavedPoint)
{
    Set(1);
    m_history.MarkUndoSavedPoint();
    EXPECT_TRUE(m_history.IsAtUndoSavedPoint());
    Set(2);
    EXPECT_FALSE(m_history.IsAtUndoSavedPoint());
    m_history.Undo();
    EXPECT_TRUE(m_history.IsAtUndoSavedPoint()) << "undo back to the saved scene was not the saved point";
    m_history.Undo();
    m_history.Redo();
    EXPECT_TRUE(m_history.IsAtUndoSavedPoint());
    m_history.Undo();
    Set(5);
    EXPECT_FALSE(m_history.IsRedoStackNonEmpty()) << "a new edit kept the redo part";
    EXPECT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_FALSE(m_history.IsAtUndoSavedPoint()) << "the dropped step still led back to the saved point";
}

TEST_F(SgUndoHistoryTest, TheLevelsKeepTheNewestStepsWhateverTheirSize)
{
    struct Case {
        int levels;
        int steps;
        int recordsPerStep;
        int kept;
    };
    // Fields are levels, steps, records per step and records kept. Zero levels keeps all 12
    // records. Three levels of one-record steps keep 3. Three levels of four-record steps keep
    // 3×4=12. One level keeps the last seven-record step. A hundred levels keep all 4×2=8 records.
    const Case cases[] = {{0, 12, 1, 12}, {3, 12, 1, 3}, {3, 12, 4, 12}, {1, 5, 7, 7}, {100, 4, 2, 8}};
    for (const Case &c : cases) {
        SgUndoHistory history;
        history.SetUndoRecording(true);
        history.SetUndoLevels(c.levels);
        for (int step = 0; step < c.steps; ++step) {
            history.StartKeyPoint();
            for (int record = 0; record < c.recordsPerStep; ++record)
                history.AddUndoInfo(new SgUndoInfo(m_subject.get(), [](bool) {}));
            history.EndKeyPoint();
        }
        EXPECT_EQ(history.GetUndoCount(), c.kept)
            << c.levels << " levels, " << c.steps << " steps of " << c.recordsPerStep << " records";
        EXPECT_EQ(history.GetUndoLevels(), c.levels);
    }
}

TEST_F(SgUndoHistoryTest, AnOriginIsTakenBackAloneAndAJoinedOneIsOneStepOfTheWindow)
{
    // Each new origin gets its own id, and none of them is the window's.
    const int dialog = m_history.NewUndoOrigin();
    EXPECT_NE(dialog, SgUndoHistory::kWindowOrigin);
    EXPECT_NE(m_history.NewUndoOrigin(), dialog) << "two stays got one origin";

    // The window's key point stays open while the dialog records: each
    // origin has its own.
    m_history.StartKeyPoint();
    Set(1);
    // Switching origin leaves the window's key point open but not current, so the dialog's records
    // fall outside it.
    m_history.SetUndoOrigin(dialog);
    EXPECT_FALSE(m_history.IsInKeyPoint()) << "the dialog was drawn into the window's key point";
    Set(2);
    EXPECT_TRUE(m_history.HasOpenStayRecords());
    m_history.SetUndoOrigin(SgUndoHistory::kWindowOrigin);
    m_history.EndKeyPoint();
    // Record 0 is the window's Set(1) and record 1 is the dialog's Set(2).
    EXPECT_EQ(m_history.GetUndoInfo(1)->GetOrigin(), dialog);

    // This undoes only the dialog's records, so the value returns to 1 while the window's record
    // stays.
    EXPECT_EQ(m_history.TakeBackOrigin(dialog), 0);
    EXPECT_EQ(m_value, 1) << "taking the dialog back took the window's edit too";
    EXPECT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_FALSE(m_history.HasOpenStayRecords());

    m_history.SetUndoOrigin(dialog);
    Set(3);
    Set(4);
    m_history.SetUndoOrigin(SgUndoHistory::kWindowOrigin);
    // The dialog's Set(3) and Set(4) are joined into the window's history as one step, so a single
    // Undo takes the value from 4 back to 1.
    EXPECT_TRUE(m_history.JoinOrigin(dialog));
    EXPECT_FALSE(m_history.HasOpenStayRecords());
    m_history.Undo();
    EXPECT_EQ(m_value, 1) << "the joined records were not one step";
}

TEST_F(SgUndoHistoryTest, ResetForgetsEveryRecordAndKeepsRecording)
{
    Set(1);
    Set(2);
    m_history.Undo();
    // Reset comes after an Undo, so both the undo part and the redo part must be dropped.
    m_history.ResetUndo();
    EXPECT_EQ(m_history.GetUndoCount(), 0);
    EXPECT_EQ(m_history.GetUndoCursor(), -1);
    EXPECT_EQ(m_history.GetUndoInfo(0), nullptr);
    EXPECT_FALSE(m_history.IsRedoStackNonEmpty());
    EXPECT_TRUE(m_history.IsUndoRecording());
    // An Undo with no records does nothing, so the value stays at the 1 left by the earlier Undo.
    m_history.Undo();
    EXPECT_EQ(m_value, 1) << "an undo after a reset changed something";
}

} // namespace
