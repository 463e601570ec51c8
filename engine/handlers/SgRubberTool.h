#pragma once
// A tool that creates or edits one object and shows temporary rubber
// geometry while the mouse moves. The rubber geometry lives in a separator
// of its own that records no undo and belongs to no document between draws;
// the edited object is kept as the edit separator.
#include <utility>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/handlers/SgTool.h"
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgObject;
class SgSeparator;
class SgTransform;

class NODARA_API SgRubberTool : public SgTool {
    SG_CLASS_HEADER(SgRubberTool, SgFieldMngr)

    // Every rubber tool works on the XY plane; the argument is not used.
    SgRubberTool();
    explicit SgRubberTool(const Plane &plane);

    // Prepares the tool to edit the object the path ends at: the object and
    // shape paths, the object's transform (made when it has none). The
    // transform argument is not used.
    virtual void Init(SgPath &path, SgTransform *transform);
    using SgTool::Start;
    void Start(SgHandleEventAction *action, PickedPointQuery *query) override;
    // Nothing on an idle tool.
    void Finish(SgHandleEventAction *action) override;
    // Shows the rubber geometry and redraws every viewer of the document.
    // From now until the tool finishes, every picture a view draws shows it
    // (see InDraw), not only the one this asks for.
    virtual void DrawRubber(SgHandleEventAction *action);

    // Stands while a view draws a picture: the temp separator of every tool
    // that showed its rubber geometry joins that tool's edit separator,
    // outside the document and its undo list, and leaves it when this goes.
    // A paint the tool did not ask for (an expose, the window's own layout,
    // a change of size) draws the scene while the mouse is still; the shape
    // being dragged out must be in it then, or that bare picture is the one
    // left on screen, and told as the last one. Nested draws attach once.
    // Only the tools editing the drawn document attach: a view of another
    // document shows none of it and leaves that document's scene alone.
    class NODARA_API InDraw {
    public:
        explicit InDraw(const SgDocument *drawn);
        ~InDraw();
        InDraw(const InDraw &) = delete;
        InDraw &operator=(const InDraw &) = delete;

    private:
        std::vector<std::pair<SgRef<SgObject>, SgRef<SgSeparator>>> m_attached;
    };
    // Derived tools make their edit and temp separators here.
    virtual void CreateObjectGroup() {}
    // Which of its handles a tool with handles builds (bits by handle
    // slot); tools without handles ignore it.
    virtual void SetHandleMask(unsigned) {}
    // Starts a drag that carries the object with the mouse without a press
    // (drag and drop); false for tools that have none.
    virtual bool StartDragAndDrop() { return false; }
    // Whether a press on the object starts a drag; a tool that only shows
    // its object (the bounding box of a selection) is told no. Tools that
    // always drag ignore it.
    virtual void SetDragAllowed(bool) {}
    // Drops an object being drawn: it leaves the scene as if it had never
    // been started, and the tool waits for the next one. False when nothing
    // was under way (tools that draw no object have none).
    virtual bool DropCreation() { return false; }

    SgObject *GetEditSeparator() const { return m_pEditSeparator; }
    void SetEditSeparator(SgObject *object) { m_pEditSeparator = object; }
    SgSeparator *GetTempSeparator() const { return m_pTempSeparator.get(); }
    // Keeps the separator, stops it recording undo and gives it the tool's
    // document.
    void SetTempSeparator(SgSeparator *separator);
    // The frame the tool's handles are aligned with (0: the object's own).
    int GetMode() const { return m_iMode; }
    void SetMode(int mode) { m_iMode = mode; }
    SgTransform *GetTransform() const { return m_pTransform; }
    void SetTransform(SgTransform *transform) { m_pTransform = transform; }

protected:
    // A tool deleted while it runs gives back what Start took: the undo
    // recording it switched off and the mouse capture.
    ~SgRubberTool() override;
    // Records the finished object, whole, as added to the group of the
    // object path that holds it: one undo step. Nothing without recording.
    void RecordCreation(SgDocument *document, SgObject *object);
    SgObject *m_pEditSeparator = nullptr;
    SgRef<SgSeparator> m_pTempSeparator;
    SgTransform *m_pTransform = nullptr;
    int m_iMode = 0;

private:
    void RestoreUndo();
    // The rubber geometry is no longer drawn (the tool finished or goes).
    void HideRubber();

    // The document whose undo recording Start switched off, until Finish
    // switches it on again.
    SgDocument *m_pUndoOffDocument = nullptr;
};
