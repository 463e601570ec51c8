#include "engine/tools/SgCreateCylinderTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgPrizm.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/GenericCreateHandler.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagnostics.h"

SG_CLASS_SOURCE(SgCreateCylinderTool, SgRubberTool, SgFieldMngr, "SgCreateCylinderTool")

namespace {
// A curve is picked within this many pixels for a prism.
constexpr double kCurvePickRadius = 5.0;
// The height plane's normal is used only when it is at least this long
// (squared); a view along the base normal leaves it undefined.
constexpr double kMinPlaneNormal2 = 1e-5;
constexpr int kShiftKey = 16;
constexpr int kCtrlKey = 17;
constexpr int kEscapeKey = 27;
// A drag shorter than this (in scene units) gave the shape no extent.
constexpr double kMinExtent = 1e-9;
// A pointer this many pixels away from where a stage began was meant to
// size the shape.
constexpr int kMeantDragPixels = 4;

// How a drag sizes the shape: what its class says, or null for the
// "radius" and "height" that a shape without a word of its own takes.
const SgCreationSizing *SizingOf(const SgNode *shape)
{
    const SgShapeDescriptor *descriptor = shape ? SgShapeDescriptor::Find(shape->GetClassID()) : nullptr;
    return descriptor ? descriptor->creation : nullptr;
}
} // namespace

SgCreateCylinderTool::SgCreateCylinderTool()
{
    m_bProjectOnPlane = true;
}

SgCreateCylinderTool::~SgCreateCylinderTool()
{
    // A tool deleted in the middle of a creation closes what it opened.
    if (m_pKeyPointDocument && m_pKeyPointDocument->History().IsInKeyPoint())
        m_pKeyPointDocument->History().EndKeyPoint();
}

namespace {
// Whether the class makes a shape node: anything else would leave an empty
// object in the scene. Every shape class registers its record, so the
// class's own word answers without making one.
bool MakesShape(int kind)
{
    const int offset = kind - SgFieldMngr::GetBase();
    return kind > 0 && SgShapeDescriptor::Find(kind) && SgFieldMngr::Family().GetCreator(offset) != nullptr;
}
} // namespace

void SgCreateCylinderTool::Setup(int kind, const int *codes)
{
    m_pHandler = nullptr;
    m_iKind = kind;
    if (!MakesShape(kind)) {
        SgDiagWarning("CreateTool", "class id %d makes no shape: the tool creates nothing", kind);
        m_iKind = 0;
    }
    std::fill(std::begin(m_codes), std::end(m_codes), 0);
    for (int i = 0; codes && i < kMaxStages; ++i) {
        m_codes[i] = codes[i];
        if (codes[i] == kEnd)
            break;
    }
}

void SgCreateCylinderTool::Setup(GenericCreateHandler *handler)
{
    m_pHandler = handler;
    m_iKind = 0;
    std::fill(std::begin(m_codes), std::end(m_codes), 0);
    if (!handler)
        return;
    const int *parameters = handler->GetParameters();
    for (int i = 0; i + 2 < GenericCreateHandler::kParameterCount && i < kMaxStages; ++i)
        m_codes[i] = parameters[i + 2];
}

int SgCreateCylinderTool::StageCode(int index) const
{
    return index >= 0 && index < kMaxStages ? m_codes[index] : kEnd;
}

SgDocument *SgCreateCylinderTool::ToolDocument(SgHandleEventAction *action)
{
    SgViewer *viewer = action ? action->GetViewer() : nullptr;
    if (viewer && viewer->GetDocument())
        return viewer->GetDocument();
    return GetDocumentHack();
}

void SgCreateCylinderTool::CreateObjectGroup()
{
    // The tool holds the object while it is built; the scene takes its own
    // reference when the base start inserts it.
    m_pObject = new SgObject(true, true);
    SgObject *object = m_pObject.get();
    m_pEditSeparator = object;
    m_pTransform = object->GetTransform(true);
    if (m_pHandler) {
        // The handler makes what it wants; the edit separator only carries
        // the start point.
        m_pCreated = m_pHandler->Create();
        return;
    }
    m_pCreated = object;
    SgMaterial *material = BuildRandomMaterial();
    if (SgDocument *document = GetDocumentHack())
        object->m_layer.Set(document->Layers().GetCurrentLayer());
    if (SgFieldMngr *made = m_iKind ? SgFieldMngr::Create(m_iKind) : nullptr) {
        SgAdopt<SgFieldMngr> guard(made);
        if (auto *node = dynamic_cast<SgNode *>(made))
            m_pShape = node;
    }
    if (m_pShape) {
        char name[256];
        SgDocument *document = GetDocumentHack();
        const int number =
            document ? document->NextNameNumber(m_pShape->GetClassName()) : s_objectCounter++;
        std::snprintf(name, sizeof name, "%s%d", m_pShape->GetClassName(), number);
        object->SetName(name);
        if (m_pShape->IsDerivedFrom(SgGenPolyLine::ClassID())) {
            material->m_diffuseColor.SetValue(0, Color(0.0, 0.5, 0.2, 1.0));
            auto *style = new SgDrawStyle;
            style->m_lineWidth.Set(2.0f);
            object->AddPropertyNode(style, false);
        }
    }
    object->AddPropertyNode(material, false);
    auto *temp = new SgSeparator;
    SetTempSeparator(temp);
    if (m_pShape)
        temp->AddChild(m_pShape.get());
}

void SgCreateCylinderTool::Start(SgHandleEventAction *action)
{
    m_pShape.reset();
    m_pCreated = nullptr;
    m_dExtent = 0.0;
    m_dStageSize = 0.0;
    m_bToldNoSize = false;
    SgRubberTool::Start(action, nullptr);
    if (m_pTransform)
        m_pTransform->m_translation.Set(m_startPoint);
}

bool SgCreateCylinderTool::StartOnCurve(SgHandleEventAction *action, SgRef<SgNode> &curve, SgObject *&curveObject)
{
    SgPath path = PickPath(action);
    if (path.IsEmpty())
        return false;
    path.CutToObject(0, true, false);
    SgSeparator *object = path.GetObject(true);
    path.ExtendToShape();
    SgNode *last = path.IsEmpty() ? nullptr : path.GetLastElement();
    if (last && last->IsSeparator() && last->GetNumChildren() > 0)
        last = last->GetChild(last->GetNumChildren() - 1);
    if (!last)
        return false;
    if (last->IsDerivedFrom(SgGenPolyLine::ClassID())) {
        curve = last;
    } else {
        // A procedural shape whose result is a curve: the prism takes a copy
        // of that curve (the result belongs to the shape and is rebuilt with it).
        auto *shape = dynamic_cast<SgGeometricShape *>(last);
        SgShape *result = shape ? shape->GetResultCache() : nullptr;
        if (!result || !result->IsDerivedFrom(SgGenPolyLine::ClassID()))
            return false;
        curve = result->Copy();
        if (!curve)
            return false;
    }
    curveObject = object && object->IsDerivedFrom(SgObject::ClassID()) ? static_cast<SgObject *>(object) : nullptr;
    return true;
}

int SgCreateCylinderTool::OnLButtonDown(SgHandleEventAction *)
{
    // The stages advance on releases; the press is kept from the selection
    // handler, which would otherwise select what lies under a creation click.
    // A tool that creates nothing leaves the press to it.
    return m_pHandler || m_iKind != 0 ? 1 : 0;
}

int SgCreateCylinderTool::OnLButtonUp(SgHandleEventAction *action)
{
    m_moveCounter = 0;
    SgDocument *document = ToolDocument(action);
    if (m_iStarted == 0) {
        if (!m_pHandler && m_iKind == 0)
            return 0;
        SgRef<SgNode> curve;
        SgObject *curveObject = nullptr;
        const bool prism = !m_pHandler && m_iKind == SgPrizm::ClassID();
        // A prism needs a curve to stand on: a click beside one does nothing.
        if (prism && !StartOnCurve(action, curve, curveObject))
            return 1;
        if (m_pHandler && document && document->History().StartKeyPoint() >= 0)
            m_pKeyPointDocument = document;
        m_bOnCurve = false;
        Start(action);
        if (prism) {
            auto *shape = dynamic_cast<SgPrizm *>(m_pShape.get());
            if (shape) {
                shape->SetPolyline(static_cast<SgGenPolyLine *>(curve.get()), 0, true);
                shape->m_zeroBase.Set(1);
            }
            if (curveObject && m_pTransform) {
                SgTransform *from = curveObject->GetTransform(false);
                if (from) {
                    m_pTransform->m_translation.Set(from->m_translation.Get());
                    m_pTransform->m_center.Set(from->m_center.Get());
                    m_pTransform->m_scaleFactor.Set(from->m_scaleFactor.Get());
                    m_pTransform->m_rotation.Set(from->m_rotation.Get());
                }
            }
            m_bOnCurve = true;
        } else if (auto *prizm = dynamic_cast<SgPrizm *>(m_pShape.get())) {
            prizm->m_zeroBase.Set(m_bOnCurve ? 1 : 0);
        }
        if (m_bDiscardEmpty && m_currentPoint == Vec3()) {
            Discard();
            Finish(action);
            return 1;
        }
        if (document)
            document->GetEvents().NotifyTool(0, 0, m_pCreated);
        // The prism skips its base-point stage: the release counts once more.
        if (m_bOnCurve)
            return OnLButtonUp(action);
        return 1;
    }
    const int dragged = StageCode(m_iStarted - 1);
    if (!m_pHandler && (dragged == kExtent || dragged == kHeight) && !(m_dStageSize > kMinExtent)) {
        // A click without a move in this stage: the shape has no size
        // along what the stage drags (a box of height 0, a circle of
        // radius 0). The stage goes on until a move gives it one.
        return 1;
    }
    const int code = StageCode(m_iStarted);
    if (code == kEnd && !m_pHandler && HasExtentStage() && (m_dExtent <= kMinExtent || !BaseHasArea())) {
        // Clicks without a drag between them, or a base dragged along one
        // axis only (a plane or a box of no depth): no shape to see, pick
        // or keep.
        Discard();
        Finish(action);
        return 1;
    }
    if (code == kEnd) {
        SgObject *created = m_pCreated;
        Finish(action);
        if (document) {
            document->GetEvents().NotifyTool(1, 0, created);
            if (!m_pHandler)
                RecordCreation(document, m_pCreated);
        }
        return 1;
    }
    ++m_iStarted;
    m_dStageSize = 0.0;
    EnterStage(action, code);
    return 1;
}

void SgCreateCylinderTool::EnterStage(SgHandleEventAction *action, int code)
{
    if (code != kHeight) {
        SetPlane(m_basePlane);
        PickPoint(action, nullptr);
        return;
    }
    // A plane that holds the base normal and faces the viewer.
    const Vec3 n = m_basePlane.GetNormal();
    Vec3 d;
    SgEvent *event = action ? action->GetEvent() : nullptr;
    Vec3 start;
    Vec3 end;
    if (event && SgToolLink::ObjectRay(action, event->m_x, event->m_y, m_ObjectPath, start, end))
        d = end - start;
    Vec3 m = n.Cross(d.Cross(n));
    if (m.Length2() >= kMinPlaneNormal2)
        m.Normalize();
    const Vec3 point = PickPoint(action, nullptr);
    SetPlane(Plane(m, point.Dot(m)));
}

int SgCreateCylinderTool::OnMouseMove(SgHandleEventAction *action)
{
    if (m_iStarted == 0)
        return 0;
    SgEvent *event = action ? action->GetEvent() : nullptr;
    if (++m_moveCounter == 1 && event) {
        m_iCursorX = event->m_x;
        m_iCursorY = event->m_y;
    }
    const Vec3 p = PickPoint(action, nullptr);
    const Vec3 delta = p - m_startPoint;
    double h = m_basePlane.GetNormal().Dot(delta);
    double a = std::abs(h);
    double r = delta.Length();
    const int code = StageCode(m_iStarted - 1);
    // The fields this step sets, told to the document's owner after it.
    SgFieldNumbers::EditRecord edits;
    if (m_pHandler) {
        m_pHandler->m_start = m_startPoint;
        m_pHandler->m_current = p;
        m_pHandler->m_delta = delta;
        m_pHandler->m_height = h;
        m_pHandler->m_absHeight = a;
        m_pHandler->m_distance = r;
        m_pShape.reset();
    }
    if (code == kExtent) {
        if (m_pHandler) {
            m_pHandler->Update();
        } else {
            if (m_bCentred) {
                r /= 2.0;
                if (m_pTransform)
                    m_pTransform->m_translation.Set((m_startPoint + p) * 0.5);
            }
            m_dExtent = SetExtent(r, delta, p);
        }
        if (m_pHandler)
            m_dExtent = r;
        // How far the drag went: a base dragged along one axis only is
        // judged when the creation ends.
        m_dStageSize = std::isfinite(r) ? r : 0.0;
        if (!m_pHandler && !(m_dStageSize > kMinExtent) && !m_bToldNoSize && event &&
            (std::abs(event->m_x - m_iCursorX) >= kMeantDragPixels ||
             std::abs(event->m_y - m_iCursorY) >= kMeantDragPixels)) {
            // The pointer moved and the work plane gave no distance: the eye
            // lies in the plane and sees it edge on. Said once, not at every
            // move; the clicks wait for a view that gives the shape a size.
            m_bToldNoSize = true;
            if (SgDocument *document = ToolDocument(action))
                document->GetEvents().NotifyEditDone(
                    "The work plane is seen edge on: turn the view to drag out the shape");
        }
    } else if (code == kHeight) {
        if (std::abs(m_dViewAngle - 90.0) > 90.0 - kSteepViewDegrees && event) {
            h = (m_iCursorY - event->m_y) / kPixelsPerUnit;
            a = std::abs(h);
        }
        if (m_pHandler) {
            m_pHandler->m_height = h;
            m_pHandler->m_absHeight = a;
            m_pHandler->Update();
        } else {
            if (m_pTransform) {
                Vec3 t = m_pTransform->m_translation.Get();
                t.z = m_bOnCurve ? (h < 0.0 ? h : 0.0) : h / 2.0;
                m_pTransform->m_translation.Set(t);
            }
            SetHeight(h, a);
        }
        m_dStageSize = std::isfinite(a) ? a : 0.0;
    }
    if (SgDocument *document = ToolDocument(action); document && edits.Count() > 0)
        document->GetEvents().ReportFieldEdit(edits.Values(), edits.Count(), SgDocument::kEditDoubleFields, edits.Count(),
                                  edits.Fields(), 0, 0);
    if (m_pHandler)
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    else
        DrawRubber(action);
    return 1;
}

double SgCreateCylinderTool::SetExtent(double r, const Vec3 &delta, const Vec3 &)
{
    SgNode *shape = m_pShape.get();
    if (!shape)
        return r;
    SgCreationDrag drag;
    drag.stage = m_iStarted;
    drag.distance = r;
    drag.delta = delta;
    drag.carried = m_dCarried;
    drag.baseSide = r;
    const SgCreationSizing *sizing = SizingOf(shape);
    if (sizing && sizing->extent) {
        sizing->extent(shape, drag);
    } else {
        SgFieldNumbers::SetDouble(shape, "radius", r);
        SgFieldNumbers::SetDouble(shape, "height", 0.0);
    }
    m_dCarried = drag.carried;
    return drag.baseSide;
}

void SgCreateCylinderTool::SetHeight(double h, double a)
{
    SgNode *shape = m_pShape.get();
    if (!shape)
        return;
    SgCreationDrag drag;
    drag.stage = m_iStarted;
    drag.height = h;
    drag.carried = m_dCarried;
    const SgCreationSizing *sizing = SizingOf(shape);
    if (!sizing || !sizing->height) {
        SgFieldNumbers::SetDouble(shape, "height", a);
        return;
    }
    sizing->height(shape, drag);
    m_dCarried = drag.carried;
    if (m_pTransform)
        m_pTransform->m_rotation.Set(Rotation(Vec3(1.0, 0.0, 0.0), drag.pointsDown ? std::numbers::pi : 0.0));
}

int SgCreateCylinderTool::OnKeyDown(SgHandleEventAction *action)
{
    SgEvent *event = action ? action->GetEvent() : nullptr;
    if (!event)
        return 0;
    if (event->m_nKey == kEscapeKey) {
        if (!Drop(action))
            return 0;
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
        return 1;
    }
    int step = 0;
    if (event->m_nKey == kShiftKey)
        step = 1;
    else if (event->m_nKey == kCtrlKey)
        step = -1;
    else
        return 0;
    SgNode *shape = m_pShape.get();
    const SgCreationSizing *sizing = SizingOf(shape);
    if (!sizing || !sizing->step || !sizing->step(shape, step))
        return 0;
    DrawRubber(action);
    return 1;
}

void SgCreateCylinderTool::Finish(SgHandleEventAction *action)
{
    if (m_pShape && m_pEditSeparator)
        m_pEditSeparator->AddChild(m_pShape.get());
    m_pShape.reset();
    if (m_pHandler)
        m_pHandler->CleanUp();
    SgRubberTool::Finish(action);
    m_pObject.reset();
    if (m_pKeyPointDocument) {
        if (m_pKeyPointDocument->History().IsInKeyPoint())
            m_pKeyPointDocument->History().EndKeyPoint();
        m_pKeyPointDocument = nullptr;
    }
}

bool SgCreateCylinderTool::DropCreation()
{
    return Drop(nullptr);
}

bool SgCreateCylinderTool::Drop(SgHandleEventAction *action)
{
    if (m_iStarted == 0)
        return false;
    // Nothing of the creation stays in the scene.
    if (!m_pHandler)
        Discard();
    Finish(action);
    return true;
}

bool SgCreateCylinderTool::BaseHasArea() const
{
    SgNode *shape = m_pShape.get();
    if (!shape)
        return true;
    // The shape's own x and y are the base plane's: the drag sizes them.
    SgBoundingBoxAction measure;
    measure.m_bTrueExtent = true;
    measure.Apply(shape);
    // A shape the box pass cannot measure is not judged by it: the drag's
    // own extent, checked before, stands for it.
    if (!measure.HasBox())
        return true;
    if (SgBoundingBoxAction::IsEmptyBox(measure.m_Box))
        return false;
    const Vec3f size = measure.m_Box.GetMax() - measure.m_Box.GetMin();
    return size[0] > kMinExtent && size[1] > kMinExtent;
}

bool SgCreateCylinderTool::HasExtentStage() const
{
    for (int i = 0; i < kMaxStages && m_codes[i] != kEnd; ++i)
        if (m_codes[i] == kExtent)
            return true;
    return false;
}

void SgCreateCylinderTool::Discard()
{
    m_pShape.reset();
    SgObject *object = m_pEditSeparator;
    m_pEditSeparator = nullptr;
    m_pCreated = nullptr;
    m_pTransform = nullptr;
    if (!object)
        return;
    // The holder gives up its reference; nothing else holds the object.
    if (!m_ObjectPath.IsEmpty() && m_ObjectPath.GetLastElement() == object)
        m_ObjectPath.DeleteLast();
    SgNode *holder = m_ObjectPath.IsEmpty() ? nullptr : m_ObjectPath.GetLastElement();
    if (holder && holder->IsGroup())
        static_cast<SgGroup *>(holder)->DeleteChild(object);
    m_pObject.reset();
}

int SgCreateCylinderTool::s_objectCounter = 1;
