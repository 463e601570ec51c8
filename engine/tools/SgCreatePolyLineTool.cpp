/*
 * Draws a curve click by click: each release fixes a point, each move drags a rubber point after
 * the last fixed one, and a double click, a right click or Escape ends the curve. The append flag
 * links the handlers: a move appends the rubber point only when the flag is set, and a release
 * then fixes that point in place instead of adding one. CreateObjectGroup builds the object and
 * the curve that the handlers fill, and Finish closes the creation. Finish may swap in a rounded
 * polyline, records the object for undo and tells the document's events.
 */
#include "engine/tools/SgCreatePolyLineTool.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/nodes/geometry/SgFiletPolyLine.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "platform/window/SgWindowMessages.h"

SG_CLASS_SOURCE(SgCreatePolyLineTool, SgRubberTool, SgFieldMngr, "SgCreatePolyLineTool")

namespace {
// Directions spread evenly over the full turn, i * 2π / 8, so 45 degrees apart in XY.
constexpr int kSnapDirections = 8;
// Value written to a B-spline's m_curveType when cubic curves are asked for.
constexpr int kCubicCurveType = 2;
// A new curve's colour: a deep blue that stands out on the grey background.
const Color kNewCurveColor(0.05f, 0.15f, 0.8f, 1.0f);
} // namespace

SgCreatePolyLineTool::~SgCreatePolyLineTool() = default;

// Draws on the plane with normal +Z and offset 0.
SgCreatePolyLineTool::SgCreatePolyLineTool() : SgCreatePolyLineTool(Plane(Vec3(0, 0, 1), 0.0), SgPolyLine::ClassID()) {}

// m_workingPlane copies the base class's m_basePlane, which exists before any member of this class
// is built.
SgCreatePolyLineTool::SgCreatePolyLineTool(const Plane &plane, int nodeClass)
    : SgRubberTool(plane), m_iNodeClass(nodeClass), m_workingPlane(m_basePlane)
{
}

// Takes effect at the next curve: Start only reads the working plane when nothing is under way.
void SgCreatePolyLineTool::SetWorkingPlane(const Plane &plane, bool chosen)
{
    m_workingPlane = plane;
    m_bWorkingPlaneChosen = chosen;
}

// Copying only when not started keeps a curve on one plane even if the working plane changes
// mid-drawing.
void SgCreatePolyLineTool::Start(SgHandleEventAction *action, PickedPointQuery *query)
{
    // The base plane is where Start and Finish put the tool's plane back.
    if (!m_iStarted)
        m_basePlane = m_workingPlane;
    SgRubberTool::Start(action, query);
}

// Makes a fresh object for each curve; m_pEditSeparator and m_pCreated both point at it until
// RemoveObject clears them.
void SgCreatePolyLineTool::CreateObjectGroup()
{
    m_pObject = new SgObject(true, true);
    SgObject *object = m_pObject.get();
    m_pEditSeparator = object;
    m_pCreated = object;
    m_pTransform = object->GetTransform(true);
    m_pPolyline.reset();
    // A class that makes no SgPolyLine (such as the rounded polyline) is not kept; a plain
    // SgPolyLine is drawn instead, and Finish may swap it later.
    if (SgFieldMngr *made = m_iNodeClass ? SgFieldMngr::Create(m_iNodeClass) : nullptr) {
        SgAdopt<SgFieldMngr> guard(made);
        if (auto *curve = dynamic_cast<SgPolyLine *>(made))
            m_pPolyline = curve;
    }
    if (!m_pPolyline)
        m_pPolyline = new SgPolyLine;
    SgPolyLine *curve = m_pPolyline.get();
    // The cubic option only touches B-spline classes; other curves ignore it.
    if (curve->IsDerivedFrom(SgBSpline::ClassID()) && m_bCubicSpline)
        static_cast<SgBSpline *>(curve)->m_curveType.Set(kCubicCurveType);
    char name[256];
    SgDocument *document = GetDocument() ? GetDocument() : GetDocumentHack();
    // The document numbers names per class name ("SgPolyLine3"); outside a document the tool's own
    // counter is used.
    const int number = document ? document->NextNameNumber(curve->GetClassName()) : m_iOwnCurveCounter++;
    std::snprintf(name, sizeof name, "%s%d", curve->GetClassName(), number);
    object->SetName(name);
    // Nothing of the drawing reaches the undo list point by point.
    curve->DisableUndo();
    object->AddChild(curve);
    auto *temp = new SgSeparator;
    SetTempSeparator(temp);
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetValue(0, Color(0.0, 0.0, 1.0, 1.0));
    temp->AddChild(material);
    auto *style = new SgDrawStyle;
    style->m_lineWidth.Set(2.0f);
    // The object carries a two-pixel line style and its own colour; the blue material sits in the
    // temp separator.
    object->AddPropertyNode(style, false);
    // The default material's light grey is lost on the view's grey ground.
    auto *own = new SgMaterial;
    own->m_diffuseColor.SetValue(0, kNewCurveColor);
    object->AddPropertyNode(own, false);
}

Vec3 SgCreatePolyLineTool::PointUnderCursor(SgHandleEventAction *action)
{
    Vec3 snapped;
    if (m_bSnapToObjects && SnapPoint(action, snapped))
        return snapped;
    return m_currentPoint;
}

// Points are added on release; the press is only taken while a curve is under way or the tool is
// armed.
int SgCreatePolyLineTool::OnLButtonDown(SgHandleEventAction *)
{
    return m_iStarted || m_bStartFlag ? 1 : 0;
}

// Trace: click A gives [A]; a move to B gives [A, B] with B rubber; a move to C gives [A, C]; a
// click at D fixes [A, D], and the next move appends again.
int SgCreatePolyLineTool::OnLButtonUp(SgHandleEventAction *action)
{
    if (!m_iStarted) {
        if (!m_bStartFlag)
            return 0;
        // The release that follows a double click adds nothing.
        if (m_bDoubleClickPending) {
            m_bDoubleClickPending = false;
            return 1;
        }
        m_bAppend = true;
        Start(action);
        NotifyStart(action);
    }
    // A start that made no curve still takes the click, with no point.
    if (!m_pPolyline)
        return 1;
    PickPoint(action, nullptr);
    const Vec3 p = PointUnderCursor(action);
    SgVFVec3 &points = m_pPolyline->m_coordinates;
    if (!m_bAppend && points.GetCount() > 0)
        points.SetValue(points.GetCount() - 1, p);
    else
        points.AddVal(p);
    m_bAppend = true;
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

int SgCreatePolyLineTool::OnMouseMove(SgHandleEventAction *action)
{
    if (!m_pPolyline || !m_iStarted)
        return 0;
    PickPoint(action, nullptr);
    Vec3 p = PointUnderCursor(action);
    SgVFVec3 &points = m_pPolyline->m_coordinates;
    if (m_bAppend) {
        points.AddVal(p);
        m_bAppend = false;
    }
    // The rubber point is always last; snapping needs a fixed point before it.
    const int rubber = points.GetCount() - 1;
    if (m_bSnapAngle && rubber >= 1) {
        const Vec3 q = points.GetValue(rubber - 1);
        const Vec3 v = p - q;
        Vec3 best;
        double bestDistance = -1.0;
        // Keeps the projection of v on the nearest of the eight directions. For v = (10, 3),
        // direction 0 gives (10, 0) at squared distance 9, and 45 degrees gives (6.5, 6.5) at
        // 24.5, so (10, 0) wins.
        for (int i = 0; i < kSnapDirections; ++i) {
            const double a = i * 2.0 * std::numbers::pi / kSnapDirections;
            const Vec3 u(std::cos(a), std::sin(a), 0.0);
            const Vec3 candidate = u * v.Dot(u);
            const double distance = (candidate - v).Length2();
            if (bestDistance < 0.0 || distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        p = q + best;
        // The snapped point keeps the previous point's height, and m_currentPoint follows it so
        // later reads agree with the drawn point.
        p.z = q.z;
        m_currentPoint = p;
    }
    points.SetValue(rubber, p);
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

// The first release of the double click already fixed the last point; the flag swallows the second
// release so no stray curve starts.
int SgCreatePolyLineTool::OnLButtonDblClk(SgHandleEventAction *action)
{
    Finish(action);
    m_bDoubleClickPending = true;
    return 1;
}

// Escape with nothing under way returns 0, so the key passes on.
int SgCreatePolyLineTool::OnKeyDown(SgHandleEventAction *action)
{
    SgEvent *event = action ? action->GetEvent() : nullptr;
    if (!event || event->m_nKey != SgVK::kEscape || !Drop(action))
        return 0;
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

// No event is at hand, so the document falls back through ToolDocument.
bool SgCreatePolyLineTool::DropCreation()
{
    return Drop(nullptr);
}

bool SgCreatePolyLineTool::Drop(SgHandleEventAction *action)
{
    // RemoveObject comes first, so Finish records and reports a creation with no object.
    if (!m_iStarted)
        return false;
    RemoveObject();
    Finish(action);
    return true;
}

// The pointers are cleared before the search, so the creation ends with no object even when no
// group on the path holds it; only the first holding group loses the child.
void SgCreatePolyLineTool::RemoveObject()
{
    SgObject *object = m_pEditSeparator;
    m_pCreated = nullptr;
    m_pEditSeparator = nullptr;
    if (!object)
        return;
    for (SgNode *node : m_ObjectPath.GetNodes()) {
        if (node != object && node->IsGroup() && static_cast<SgGroup *>(node)->IndexOf(object) >= 0) {
            static_cast<SgGroup *>(node)->DeleteChild(object);
            break;
        }
    }
}

// With nothing under way the click is handed back (0) after the base class finishes.
int SgCreatePolyLineTool::OnRButtonUp(SgHandleEventAction *action)
{
    if (m_pPolyline && m_iStarted) {
        Finish(action);
        return 1;
    }
    SgRubberTool::Finish(action);
    return 0;
}

namespace {
// A share of the shortest segment that a new rounded polyline's corners take.
constexpr double kNewFilletShare = 0.25;

// True as soon as any point differs from the first; an empty list never reaches front() and gives
// false.
bool HasTwoPoints(const SgPolyLine &curve)
{
    const std::vector<Vec3> &points = curve.m_coordinates.GetValues();
    for (const Vec3 &point : points)
        if (point != points.front())
            return true;
    return false;
}

// The curve a creation ends with when its class keeps points of its own
// (the rounded polyline is no SgPolyLine): made from the drawn points.
// Null when the drawn polyline is the curve.
SgNode *FinalCurve(int nodeClass, SgPolyLine *drawn)
{
    // Zero-length segments from repeated points are skipped; if all points coincide the radius
    // stays 0. Points (0,0), (4,0), (4,10) give a shortest length of 4 and a radius of 1.
    if (!drawn || nodeClass != SgFiletPolyLine::ClassID())
        return nullptr;
    auto *fillet = new SgFiletPolyLine;
    const std::vector<Vec3> &points = drawn->m_coordinates.GetValues();
    fillet->m_coordinates.SetVals(static_cast<int>(points.size()), points.data());
    double shortest = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        const double length = (points[i] - points[i - 1]).Length();
        if (length > 0.0 && (shortest == 0.0 || length < shortest))
            shortest = length;
    }
    const double radius = shortest * kNewFilletShare;
    fillet->m_filetRadius.SetVals(1, &radius);
    return fillet;
}
} // namespace

void SgCreatePolyLineTool::Finish(SgHandleEventAction *action)
{
    if (!m_iStarted)
        return;
    // A curve needs two points apart; a lone click makes none.
    if (m_pPolyline && !HasTwoPoints(*m_pPolyline))
        RemoveObject();
    if (m_pEditSeparator)
        m_pEditSeparator->AlignToCenter();
    // Still outside the undo list: the object is recorded as it ends.
    if (SgNode *curve = FinalCurve(m_iNodeClass, m_pPolyline.get())) {
        SgAdopt<SgNode> guard(curve);
        SgSeparator *holder = m_pEditSeparator ? m_pEditSeparator->GetGroupHolder(false) : nullptr;
        // If the replacement fails, the drawn polyline and its name stay.
        if (holder && holder->ReplaceChild(m_pPolyline.get(), curve))
            NameAfterFinalCurve(*curve);
    }
    SgRubberTool::Finish(action);
    // Set again so the next curve's first move appends a rubber point.
    m_bAppend = true;
    if (m_pPolyline)
        m_pPolyline->EnableUndo();
    RecordCreation(ToolDocument(action), m_pCreated);
    // The owner hears of the end of every creation; a dropped one (a polygon
    // of too few points) ends with no object.
    if (SgDocument *document = ToolDocument(action))
        document->GetEvents().NotifyTool(1, 0, m_pCreated);
    // The tool lets go of its references, so the next CreateObjectGroup starts from nothing.
    m_pPolyline.reset();
    m_pObject.reset();
}

void SgCreatePolyLineTool::NameAfterFinalCurve(const SgNode &curve)
{
    if (!m_pEditSeparator || !m_pPolyline)
        return;
    const std::string name = m_pEditSeparator->GetName();
    const std::string drawn = m_pPolyline->GetClassName();
    // A name the user gave is kept.
    if (name.rfind(drawn, 0) != 0)
        return;
    SgDocument *document = GetDocument() ? GetDocument() : GetDocumentHack();
    // Numbered among the curves of its final kind.
    m_pEditSeparator->SetName((curve.GetClassName() + (document ? std::to_string(document->NextNameNumber(curve.GetClassName()))
                                                                : name.substr(drawn.size())))
                                  .c_str());
}

SgDocument *SgCreatePolyLineTool::ToolDocument(SgHandleEventAction *action)
{
    // Prefers the viewer's document and falls back to GetDocumentHack when there is none.
    SgDocument *document = SgToolLink::Document(SgToolLink::Viewer(action));
    return document ? document : GetDocumentHack();
}

void SgCreatePolyLineTool::NotifyStart(SgHandleEventAction *action)
{
    if (SgDocument *document = ToolDocument(action))
        document->GetEvents().NotifyTool(0, 0, m_pCreated);
}
