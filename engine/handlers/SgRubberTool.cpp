#include "engine/handlers/SgRubberTool.h"

#include <algorithm>

#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/nodes/properties/SgTransform.h"

SG_CLASS_SOURCE(SgRubberTool, SgTool, SgFieldMngr, "SgRubberTool")

namespace {
// The tools whose rubber geometry each picture shows, in the order they
// first showed it. Only the thread that draws touches them.
std::vector<SgRubberTool *> &ShownRubber()
{
    static std::vector<SgRubberTool *> tools;
    return tools;
}
int s_drawDepth = 0;
} // namespace

SgRubberTool::SgRubberTool() : SgTool(Plane(Vec3(0.0, 0.0, 1.0), 0.0)) {}

SgRubberTool::SgRubberTool(const Plane &) : SgRubberTool() {}

SgRubberTool::~SgRubberTool()
{
    HideRubber();
    RestoreUndo();
}

void SgRubberTool::HideRubber()
{
    std::erase(ShownRubber(), this);
}

SgRubberTool::InDraw::InDraw(const SgDocument *drawn)
{
    if (s_drawDepth++ > 0)
        return;
    for (SgRubberTool *tool : ShownRubber()) {
        SgObject *edit = tool->m_pEditSeparator;
        SgSeparator *temp = tool->m_pTempSeparator.get();
        if (!edit || !temp || tool->GetDocumentHack() != drawn || edit->IndexOf(temp) >= 0)
            continue;
        edit->AddChild(temp);
        temp->ReleaseDocument();
        m_attached.emplace_back(edit, temp);
    }
}

SgRubberTool::InDraw::~InDraw()
{
    --s_drawDepth;
    // Whatever the draw did, the rubber geometry leaves the scene again.
    for (auto &[edit, temp] : m_attached)
        edit->DeleteChild(temp.get());
}

void SgRubberTool::RestoreUndo()
{
    SgDocument *document = m_pUndoOffDocument;
    m_pUndoOffDocument = nullptr;
    if (document)
        SgDocumentLink::SetUndoRecording(document, true);
}

void SgRubberTool::RecordCreation(SgDocument *document, SgObject *object)
{
    if (!object || !SgDocumentLink::IsUndoRecording(document))
        return;
    SgGroup *holder = nullptr;
    for (SgNode *node : m_ObjectPath.GetNodes())
        if (node != object && node->IsGroup() && static_cast<SgGroup *>(node)->IndexOf(object) >= 0)
            holder = static_cast<SgGroup *>(node);
    if (!holder)
        return;
    const int position = holder->IndexOf(object);
    // Redo puts the object back after the node it followed. Tools and
    // objects still being drawn come and go between creations (another tool
    // is chosen, a stray click is dropped), so the object follows the last
    // node before it that stays; the tool it was made beside may be gone.
    SgNode *previous = nullptr;
    for (int i = position - 1; i >= 0 && !previous; --i) {
        SgNode *node = holder->GetChild(i);
        if (!node->IsDerivedFrom(SgEventHandler::ClassID()) && !node->IsTemporary())
            previous = node;
    }
    SgKeyPoint keyPoint(document);
    SgDocumentLink::RecordChild(document, true, holder, object, previous, position);
}

void SgRubberTool::Init(SgPath &path, SgTransform *)
{
    m_ObjectPath = path;
    m_ShapePath = path;
    m_ShapePath.ExtendToShape();
    SgSeparator *end = path.IsEmpty() ? nullptr : path.GetObject(true);
    if (end && end->IsDerivedFrom(SgObject::ClassID())) {
        auto *object = static_cast<SgObject *>(end);
        const bool had = object->GetTransform(false) != nullptr;
        m_pTransform = object->GetTransform(true);
        // Made for the handles only: the scene text gains it once it moves.
        if (!had && m_pTransform)
            m_pTransform->SetTemporary(true);
    }
    m_bInitialized = true;
}

void SgRubberTool::Start(SgHandleEventAction *action, PickedPointQuery *query)
{
    if (m_iStarted)
        return;
    int x = 0;
    int y = 0;
    const bool live = SgToolLink::EventPoint(action, x, y);
    if (!m_bInitialized && live) {
        // The path to the group that holds the tool.
        SgPath path;
        if (SgToolLink::CurrentPath(action, path) && !path.IsEmpty()) {
            path.DeleteLast();
            m_ObjectPath = path;
        }
    }
    if (SgDocument *document = SgToolLink::Document(SgToolLink::Viewer(action)))
        SetDocumentHack(document);
    SgTool::Start(action, query);
    CreateObjectGroup();
    if (!m_pTempSeparator)
        return;
    // Rubber geometry belongs to no document between draws, so nothing done
    // to it reaches the undo list or a viewer's scene manager.
    m_pTempSeparator->ReleaseDocument();
    if (!m_bInitialized && m_pEditSeparator && !m_ObjectPath.IsEmpty()) {
        SgNode *holder = m_ObjectPath.GetLastElement();
        if (holder && holder->IsGroup()) {
            // Recording stops before the object joins the scene: the finished
            // object is recorded once, whole, in its own key point, and a
            // record of this addition would be an undo step of its own.
            if (SgDocument *document = GetDocumentHack()) {
                SgDocumentLink::SetUndoRecording(document, false);
                m_pUndoOffDocument = document;
            }
            // Until it is finished the object is drawing state: a save or
            // a copy of the scene leaves it out.
            m_pEditSeparator->SetTemporary(true);
            static_cast<SgGroup *>(holder)->AddChildAfter(m_pEditSeparator, this);
            m_ObjectPath.Append(m_pEditSeparator);
        }
    }
}

void SgRubberTool::Finish(SgHandleEventAction *action)
{
    HideRubber();
    if (!m_iStarted)
        return;
    m_pTempSeparator.reset();
    int x = 0;
    int y = 0;
    if (SgToolLink::EventPoint(action, x, y)) {
        if (SgToolLink::Grabbing(action) == this) {
            SgToolLink::SetGrabbing(action, nullptr);
            SetToolActive(action, false);
        }
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    }
    if (m_pEditSeparator) {
        m_pEditSeparator->SetTemporary(false);
        SgDocument *document = SgToolLink::Document(SgToolLink::Viewer(action));
        if (!document)
            document = GetDocumentHack();
        if (document && document != m_pUndoOffDocument)
            SgDocumentLink::SetUndoRecording(document, true);
    }
    RestoreUndo();
    SgTool::Finish(action);
}

void SgRubberTool::DrawRubber(SgHandleEventAction *action)
{
    std::vector<SgRubberTool *> &shown = ShownRubber();
    if (std::find(shown.begin(), shown.end(), this) == shown.end())
        shown.push_back(this);
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
}

void SgRubberTool::SetTempSeparator(SgSeparator *separator)
{
    m_pTempSeparator = separator;
    if (!separator)
        return;
    separator->DisableUndo();
    separator->SetDocument(GetDocumentHack());
}
