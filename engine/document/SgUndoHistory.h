#pragma once
// A document's undo history: the records of its edits in order, the cursor
// between what is done and what may be redone, the key points that group
// records into one step, the origins records come from (the main window, a
// dialog's stay) and the saved point. It knows the records alone, not the
// document: what an undo must bring up to date beyond the records (the
// selection's stand-in) it is told through SetAfterReplay.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/NodaraExport.h"

class SgGroup;
class SgUndoInfo;

class NODARA_API SgUndoHistory {
public:
    SgUndoHistory();
    SgUndoHistory(const SgUndoHistory &) = delete;
    SgUndoHistory &operator=(const SgUndoHistory &) = delete;
    ~SgUndoHistory();

    // ---- Recording ------------------------------------------------------------
    bool IsUndoRecording() const { return m_bRecordUndo; }
    void SetUndoRecording(bool record) { m_bRecordUndo = record; }
    // Takes ownership of the record (deletes it when recording is off).
    void AddUndoInfo(SgUndoInfo *info);
    // Called after each undo or redo, once its records were replayed.
    void SetAfterReplay(std::function<void()> afterReplay) { m_afterReplay = std::move(afterReplay); }

    // ---- Undo and redo ------------------------------------------------------
    // Key points group records: all records made between Start and End carry
    // the key point's number and are undone and redone together. Nested calls
    // join the key point that is open, so an operation that runs inside
    // another (a layer added while a file is read) belongs to it. Returns -1
    // when recording is off. Prefer SgKeyPoint, which always closes.
    // Each origin (below) has its key point of its own: a dialog that keeps
    // one open while it waits for the user does not draw the main window's
    // edits into it.
    int StartKeyPoint();
    void EndKeyPoint();
    bool IsInKeyPoint() const;
    // The number of the key point open for the current origin; 0 when none is.
    int GetOpenKeyPoint() const;
    int GetKeyPointCounter() const { return m_iKeyPointCounter; }
    void Undo();
    void Redo();
    bool IsUndoStackNonEmpty() const;
    bool IsRedoStackNonEmpty() const;
    // Undoes the last group when it carries `keyPoint`, then drops the redo part.
    void RevertToLastKeyPoint(int keyPoint);
    // The number the newest record made so far carries (0 before any).
    std::uint64_t GetLastRecordSerial() const { return m_undoSerialCounter; }
    // Undoes and forgets the records made after the one numbered `serial`,
    // newest first, while they stand at the end of the list: the work of an
    // edit that turned out to change nothing, which is then no step.
    void TakeBackRecordsAfter(std::uint64_t serial);

    // ---- Where records come from (SgUndoHistoryOrigins.cpp) -----------------
    // Every record carries the origin that was current when it was made:
    // kWindowOrigin for the main window and everything that does not say, or
    // a number a modeless dialog takes for its stay and sets (SgUndoOriginScope)
    // while its own code runs. What a dialog takes back or keeps is then
    // exactly what it did, whatever the user did in the window meanwhile.
    static constexpr int kWindowOrigin = 0;
    int NewUndoOrigin() { return ++m_iOriginCounter; }
    int GetUndoOrigin() const { return m_iUndoOrigin; }
    void SetUndoOrigin(int origin) { m_iUndoOrigin = origin; }
    // Undoes and forgets the records of `origin` (of its key point `keyPoint`
    // only, when that is not 0), newest first; the other origins' records
    // stay as they are. A record whose field, group or node another origin
    // changed afterwards is not taken back alone, which would undo that
    // later change too: it stays, now the window's, with every record of
    // the origin it rests on. Returns how many records stayed so.
    int TakeBackOrigin(int origin, int keyPoint = 0);
    // Gives the records of `origin` one key point of their own, so that one
    // Undo takes them back together, and makes them the window's. When none
    // of them touches what a later record of another origin touches, they
    // move after those records first (they commute), so that the next Undo
    // is theirs; otherwise they keep their places. Returns false then.
    bool JoinOrigin(int origin);
    // Whether records of a dialog's stay (an origin other than the
    // window's) are applied: what a dialog previews is not yet the document.
    bool HasOpenStayRecords() const;
    // What a save does with the previews of open dialogs: their applied
    // records that commute with every later record of others move to the
    // end of the applied part and are undone, so the scene is the document
    // as it was before them; the number set aside. PutBackOpenStays redoes
    // them. A record that another origin changed again afterwards stays
    // applied (taking it back alone would undo that change too).
    int SetAsideOpenStays();
    void PutBackOpenStays(int count);
    // Drops every record; the recording flag stays.
    void ResetUndo();
    // How many undo steps are kept (the oldest go first); 0 keeps every one.
    // A step is one user command: the records of one key point, or one
    // record made outside any.
    static constexpr int kDefaultUndoLevels = 100;
    void SetUndoLevels(int levels);
    int GetUndoLevels() const { return m_iUndoLevels; }
    // The saved point: the place in the history where the scene is what
    // was last read or written. Undo and redo back to it reach the saved
    // scene again; a step dropped from the history (a new edit after an
    // undo, the oldest steps of a bounded history) takes the way back with
    // it, for good.
    void MarkUndoSavedPoint();
    // The point a save writes: the history without the records of the
    // dialogs open then, which it left out (taken while they are set aside).
    void NoteUndoWrittenPoint() { m_writtenUndoSerial = CurrentUndoSerial(); }
    // Marks the point the last Save wrote as the saved point.
    void MarkUndoWrittenPoint() { m_savedUndoSerial = m_writtenUndoSerial; }
    bool IsAtUndoSavedPoint() const;
    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetUndoCursor() const { return m_iUndoCursor; }
    const SgUndoInfo *GetUndoInfo(int index) const;

private:
    // Replay and dropped records record nothing: whatever a record's undo or
    // its end changes is the record's own doing.
    class Pause {
    public:
        explicit Pause(SgUndoHistory &history) : m_history(history), m_wasRecording(history.m_bRecordUndo)
        {
            history.m_bRecordUndo = false;
        }
        ~Pause() { m_history.m_bRecordUndo = m_wasRecording; }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        SgUndoHistory &m_history;
        bool m_wasRecording;
    };
    void DropRedo();
    // Applies one record with recording paused, so replay records nothing.
    void ApplyRecord(SgUndoInfo &record, bool forward);
    void AfterReplay();
    // Undoes (or redoes) the record at `from` and the records next to it, in
    // the direction `step`, that unlink (or link) children of the same group
    // in one step; the number of records applied.
    int ApplyRun(int from, int step, bool forward);
    // Applies such a run to the group at once; false, with nothing changed,
    // when that would not give what applying the records one by one would.
    bool ApplyRunToGroup(SgGroup &group, const std::vector<const SgUndoInfo *> &run, bool links);
    // Drops the oldest steps past the undo levels.
    void TrimUndo();
    // The order of the applied records before SetAsideOpenStays moved some.
    std::vector<const SgUndoInfo *> m_asideOrder;

    std::vector<std::unique_ptr<SgUndoInfo>> m_undo;
    int m_iUndoCursor = -1;
    // Serials of the records (SgUndoInfo::GetSerial); the base stands for
    // the scene before the oldest record kept, 0 for a new document.
    std::uint64_t CurrentUndoSerial() const;
    std::uint64_t m_undoSerialCounter = 0;
    std::uint64_t m_undoBaseSerial = 0;
    std::uint64_t m_savedUndoSerial = 0;
    // The undo serial of the scene the last Save wrote.
    std::uint64_t m_writtenUndoSerial = 0;
    int m_iUndoLevels = kDefaultUndoLevels;
    int m_iKeyPointCounter = 0;
    // The key point open in each origin: its number and how deep it nests.
    struct OpenKeyPoint {
        int origin = 0;
        int number = 0;
        int depth = 0;
    };
    std::vector<OpenKeyPoint> m_openKeyPoints;
    OpenKeyPoint *FindOpenKeyPoint(int origin);
    const OpenKeyPoint *FindOpenKeyPoint(int origin) const;
    int m_iUndoOrigin = kWindowOrigin;
    int m_iOriginCounter = 0;
    bool m_bRecordUndo = false;
    std::function<void()> m_afterReplay;
};
