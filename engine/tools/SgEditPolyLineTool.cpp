/*
 * Edits an existing curve in place. The first press picks a curve and builds a marker for each
 * vertex and, on Bezier splines, for each tangent end. Later presses either select a marker and
 * start a drag (m_iStarted 2) that moves the point in a plane through it, or insert a vertex where
 * the press falls inside a segment. Delete removes the selected vertex, and a press beside the
 * curve finishes. Markers sit in a temporary separator next to the curve, built with undo
 * recording paused, and each editing press opens an undo key point that the release or Finish
 * closes.
 */
#include "engine/tools/SgEditPolyLineTool.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/PickedPointQuery.h"
#include "engine/actions/SgPickedPoint.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "utilities/math/Rotation.h"

SG_CLASS_SOURCE(SgEditPolyLineTool, SgRubberTool, SgFieldMngr, "SgEditPolyLineTool")

namespace {
// A point strictly inside a segment: the two end directions oppose by more
// than this.
constexpr double kInsideSegment = -1e-14;
// A tangent shorter than this cannot give a rotation, so the opposite tangent is mirrored instead
// of turned.
constexpr double kMinTangent = 1e-5;
constexpr int kPointsStyle = 4;

// Hits whose path passes through the marker separator.
class MarkerQuery : public PickedPointQuery {
public:
    // Accepts a hit whenever the marker separator appears anywhere on its path, so hits on a
    // marker's transform, shared shape or highlight all count.
    explicit MarkerQuery(SgNode *markers) : m_markers(markers) {}
    bool Accept(SgPickedPoint &hit) override
    {
        const auto &nodes = hit.m_Path.GetNodes();
        return std::find(nodes.begin(), nodes.end(), m_markers) != nodes.end();
    }

private:
    SgNode *m_markers;
};

// Hits on any curve with points of its own.
class CurveQuery : public PickedPointQuery {
public:
    bool Accept(SgPickedPoint &hit) override
    {
        // The path is checked for emptiness before back() is read, and only the last node is
        // tested, so the picked leaf itself must be the curve.
        return !hit.m_Path.IsEmpty() && hit.m_Path.GetNodes().back()->IsDerivedFrom(SgPolyLine::ClassID());
    }
};
} // namespace

SgEditPolyLineTool::SgEditPolyLineTool()
{
    m_bInitialized = true;
    // One highlight material is shared: Select and BuildMarkers move this single node into
    // whichever marker separator is selected.
    m_pHighlight = new SgMaterial;
    m_pHighlight->m_diffuseColor.SetValue(0, Color(0.0, 0.0, 1.0, 1.0));
}

SgEditPolyLineTool::~SgEditPolyLineTool()
{
    // Closes any open key point and takes the markers out of the scene before the curve reference
    // is dropped.
    EndKeyPoint();
    RemoveTempSeparator();
    m_curveHold.reset();
}

bool SgEditPolyLineTool::IsBezier() const
{
    return m_pCurve && m_pCurve->IsDerivedFrom(SgBezierSpline::ClassID());
}

Vec3 SgEditPolyLineTool::GetMarkerPosition(int index) const
{
    // An index outside the markers gives the origin.
    if (index < 0 || index >= static_cast<int>(m_markerTransforms.size()))
        return Vec3();
    return m_markerTransforms[index]->m_translation.Get();
}

void SgEditPolyLineTool::CreateObjectGroup()
{
    // Only a path that ends in a curve gives the tool something to edit; any other last node
    // leaves m_pCurve null and nothing is built.
    SgNode *last = m_ObjectPath.IsEmpty() ? nullptr : m_ObjectPath.GetLastElement();
    m_pCurve = last && last->IsDerivedFrom(SgPolyLine::ClassID()) ? static_cast<SgPolyLine *>(last) : nullptr;
    m_pCurveParent.reset();
    // m_curveHold keeps the curve held while the raw m_pCurve is in use; Finish and the destructor
    // let it go.
    m_curveHold = m_pCurve;
    if (!m_pCurve)
        return;
    const auto &nodes = m_ObjectPath.GetNodes();
    // The markers are inserted into the scene only when the node just above the curve is a group;
    // otherwise they are built but never shown.
    if (nodes.size() >= 2 && nodes[nodes.size() - 2]->IsGroup())
        m_pCurveParent = static_cast<SgGroup *>(nodes[nodes.size() - 2]);
    auto *temp = new SgSeparator;
    auto *style = new SgDrawStyle;
    style->m_style.Set(kPointsStyle);
    temp->AddChild(style);
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetValue(0, Color(0.0, 0.0, 0.0, 1.0));
    temp->AddChild(material);
    SetTempSeparator(temp);
    m_pMarkers = temp;

    // A single one-point shape at the origin is shared by every marker, and each marker's own
    // transform places it.
    m_pMarkerShape = new SgSeparator;
    auto *markerStyle = new SgDrawStyle;
    markerStyle->m_pointSize.Set(static_cast<float>(kMarkerPointSize));
    m_pMarkerShape->AddChild(markerStyle);
    auto *coordinates = new SgCoordinate3;
    const Vec3 origin;
    coordinates->m_point.SetVals(1, &origin);
    m_pMarkerShape->AddChild(coordinates);
    m_pMarkerShape->AddChild(new SgPointSet);

    BuildMarkers();
    if (m_pCurveParent) {
        // The markers are no part of the scene's history or of its file.
        SgUndoRecordingPause pause(m_pCurve->GetDocument());
        // The markers go into the curve's parent, directly after the curve.
        m_pCurveParent->AddChildAfter(temp, m_pCurve);
        temp->ReleaseDocument();
    }
}

void SgEditPolyLineTool::AddMarker(const Vec3 &position)
{
    auto *separator = new SgSeparator;
    auto *transform = new SgTransform;
    transform->m_translation.Set(position);
    separator->AddChild(transform);
    separator->AddChild(m_pMarkerShape.get());
    m_pMarkers->AddChild(separator);
    m_markerSeparators.push_back(separator);
    m_markerTransforms.push_back(transform);
}

// Rebuilds every marker from scratch. Vertex markers take indices 0 to n-1, and tangent markers
// follow from n, with tangent marker j drawn at vertex j/2 plus stored offset j. For example, 3
// vertices and 6 offsets give 9 markers, and marker 7 is offset 4 on vertex 2.
void SgEditPolyLineTool::BuildMarkers()
{
    for (SgSeparator *separator : m_markerSeparators)
        m_pMarkers->DeleteChild(separator);
    m_markerSeparators.clear();
    m_markerTransforms.clear();
    // The old transforms are dropped with their separators, so the pointer to the selected one is
    // cleared before the rebuild.
    m_pSelectedTransform = nullptr;
    if (!m_pCurve || !m_pMarkers)
        return;
    const int n = m_pCurve->m_coordinates.GetCount();
    for (int k = 0; k < n; ++k)
        AddMarker(m_pCurve->m_coordinates.GetValue(k));
    if (IsBezier()) {
        auto *spline = static_cast<SgBezierSpline *>(m_pCurve);
        // No more than two offsets per vertex are shown; offsets beyond 2n get no marker.
        const int m = std::min(spline->m_cntrlPoints.GetCount(), 2 * n);
        for (int j = 0; j < m; ++j)
            AddMarker(m_pCurve->m_coordinates.GetValue(j / 2) + spline->m_cntrlPoints.GetValue(j));
    }
    m_pMarkers->ReleaseDocument();
    // A selection index past the new marker count is dropped; a valid one has the highlight put
    // back into the rebuilt marker with that index.
    if (m_iSelected >= GetMarkerCount())
        m_iSelected = -1;
    if (m_iSelected >= 0) {
        m_pSelectedTransform = m_markerTransforms[m_iSelected];
        m_markerSeparators[m_iSelected]->AddChildAfter(m_pHighlight.get(), m_pSelectedTransform);
    }
}

// The index must be a valid marker index. The drag plane gets the base plane's normal and passes
// through the value stored for that index. m_iStarted 2 tells OnMouseMove that a drag is under
// way.
void SgEditPolyLineTool::Select(SgHandleEventAction *action, int index)
{
    if (m_iSelected >= 0 && m_iSelected < GetMarkerCount())
        m_markerSeparators[m_iSelected]->DeleteChild(m_pHighlight.get());
    m_iSelected = index;
    m_pSelectedTransform = m_markerTransforms[index];
    m_markerSeparators[index]->AddChildAfter(m_pHighlight.get(), m_pSelectedTransform);
    const int n = m_pCurve->m_coordinates.GetCount();
    Vec3 through;
    if (index < n)
        through = m_pCurve->m_coordinates.GetValue(index);
    else
        through = static_cast<SgBezierSpline *>(m_pCurve)->m_cntrlPoints.GetValue(index - n);
    SetPlane(Plane(m_basePlane.GetNormal(), through));
    if (SgViewer *viewer = SgToolLink::Viewer(action))
        HoldCapture(viewer);
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    m_iStarted = 2;
}

bool SgEditPolyLineTool::InsertInSegment(SgHandleEventAction *action)
{
    SgEvent *event = action ? action->GetEvent() : nullptr;
    Vec3 rayStart;
    Vec3 rayEnd;
    if (!event || !SgToolLink::ObjectRay(action, event->m_x, event->m_y, m_ObjectPath, rayStart, rayEnd))
        return false;
    SgVFVec3 &points = m_pCurve->m_coordinates;
    const int n = points.GetCount();
    const Vec3 v = rayEnd - rayStart;
    // A closed curve also has a segment from the last point back to the first.
    const int segments = m_pCurve->m_closed.Get() != 0 ? n : n - 1;
    for (int k = 0; k < segments; ++k) {
        const Vec3 a = points.GetValue(k);
        const Vec3 b = points.GetValue((k + 1) % n);
        const Vec3 u = b - a;
        const Vec3 w = a - rayStart;
        const double uu = u.Dot(u);
        const double uv = u.Dot(v);
        const double vv = v.Dot(v);
        // The denominator is |u|²|v|² − (u·v)², which is zero for parallel lines; zero-length and
        // nearly parallel segments are skipped.
        const double denominator = uu * vv - uv * uv;
        if (uu <= 0.0 || std::abs(denominator) <= kParallel * uu * vv)
            continue;
        // c is the point on the segment's line that is closest to the pick ray. For example, with
        // a=(0,0,0), b=(2,0,0) and a ray from (1,1,5) to (1,1,-5), the parameter is (0·50 −
        // 100·(−2))/400 = 0.5, so c=(1,0,0), at distance 1 from the ray.
        const Vec3 c = a + u * ((uv * v.Dot(w) - vv * u.Dot(w)) / denominator);
        const Vec3 fromRay = c - rayStart;
        const double distance = (fromRay - v * (fromRay.Dot(v) / vv)).Length();
        // (c−a)·(c−b) is negative only when c lies between a and b. The first segment that passes
        // both tests takes the point, not the nearest one.
        if (distance > kInsertDistance || (c - a).Dot(c - b) >= kInsideSegment)
            continue;
        points.InsertVal(k + 1, c);
        // Every loop that starts after the new point starts one later.
        std::vector<int> jumps = m_pCurve->m_jumps.GetValues();
        bool shifted = false;
        for (int &jump : jumps) {
            if (jump >= k + 1) {
                ++jump;
                shifted = true;
            }
        }
        if (shifted)
            m_pCurve->m_jumps.SetVals(static_cast<int>(jumps.size()), jumps.data());
        // The old selection index may now name another point, so it is cleared before the rebuild;
        // Select then takes the new vertex and starts dragging it.
        m_iSelected = -1;
        BuildMarkers();
        Select(action, k + 1);
        return true;
    }
    return false;
}

int SgEditPolyLineTool::OnLButtonDown(SgHandleEventAction *action)
{
    // The first press picks a curve within kPickRadius and starts the tool on the curve's path.
    if (m_iStarted == 0) {
        CurveQuery curves;
        SgPickedPoint hit;
        if (!SgToolLink::PickNearest(action, kPickRadius, &curves, hit))
            return 0;
        m_ObjectPath = hit.m_Path;
        m_bProjectOnPlane = true;
        Start(action);
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
        return 1;
    }
    if (!m_pCurve)
        return 0;
    MarkerQuery markers(m_pMarkers);
    PickedPointQueryShape curve(m_pCurve);
    SgPickedPoint markerHit;
    SgPickedPoint curveHit;
    // Markers and the curve are both tested, so a press on a marker that also lies on the curve
    // selects the marker.
    const bool onMarker = SgToolLink::PickNearest(action, kPickRadius, &markers, markerHit);
    const bool onCurve = SgToolLink::PickNearest(action, kPickRadius, &curve, curveHit);
    if (!onMarker && !onCurve) {
        // A click beside the curve ends the editing.
        Finish(action);
        return 1;
    }
    SgDocument *document = m_pCurve->GetDocument();
    // The document is kept only when StartKeyPoint gives a non-negative result, so EndKeyPoint
    // closes only a key point opened here.
    if (document && document->History().StartKeyPoint() >= 0)
        m_pKeyPointDocument = document;
    if (onMarker) {
        // The marker index is the position, in m_markerSeparators, of whichever separator lies on
        // the hit's path.
        for (SgNode *node : markerHit.m_Path.GetNodes()) {
            auto found = std::find(m_markerSeparators.begin(), m_markerSeparators.end(), node);
            if (found != m_markerSeparators.end()) {
                Select(action, static_cast<int>(found - m_markerSeparators.begin()));
                return 1;
            }
        }
    }
    // On a Bezier spline no vertex is ever inserted, so a press on its curve only opens and closes
    // the key point.
    if (IsBezier() || !InsertInSegment(action)) {
        // Nothing was edited: the key point closes at once, with nothing in it.
        EndKeyPoint();
    }
    return 1;
}

int SgEditPolyLineTool::OnMouseMove(SgHandleEventAction *action)
{
    // Moves happen only during a drag that has a selected marker.
    if (m_iStarted != 2 || !m_pCurve || m_iSelected < 0)
        return 0;
    PickPoint(action, nullptr);
    SgVFVec3 &points = m_pCurve->m_coordinates;
    const int n = points.GetCount();
    const int i = m_iSelected;
    const bool tangent = i >= n;
    // For a tangent marker, k is the vertex that owns it: with n=3, marker 7 is offset 4, which
    // belongs to vertex 2.
    const int k = tangent ? (i - n) / 2 : i;
    if (k >= n)
        return 1;
    const Vec3 P = points.GetValue(k);
    SgEvent *event = action ? action->GetEvent() : nullptr;
    const bool shift = event && event->m_bShift;
    Vec3 q;
    // Snapping takes precedence over the Shift constraint; with neither, the point follows
    // m_currentPoint, which PickPoint has just set from the drag plane.
    if (m_bSnapToObjects && SnapPoint(action, q)) {
        // the snapped point
    } else if (shift && !tangent) {
        // Shift moves a vertex along Z only.
        q = ProjectOnLine(action, P, P + Vec3(0, 0, 1));
        // The drag plane follows the new height, so later unshifted moves continue from it.
        SetPlane(Plane(m_basePlane.GetNormal(), q));
    } else {
        q = m_currentPoint;
    }
    if (tangent) {
        auto *spline = static_cast<SgBezierSpline *>(m_pCurve);
        SgVFVec3 &tangents = spline->m_cntrlPoints;
        // Both offsets of vertex k must exist before either is changed.
        if (tangents.GetCount() < 2 * k + 2)
            return 1;
        const int own = i - n;
        // XOR with 1 pairs offsets 2k and 2k+1, the two tangents of one vertex.
        const int other = own ^ 1;
        const Vec3 t = tangents.GetValue(own);
        const Vec3 t2 = q - P;
        Vec3 o = tangents.GetValue(other);
        // With Shift held, the opposite tangent keeps its old value.
        if (!shift) {
            // The opposite tangent turns and scales with the dragged one.
            if (t.Length() >= kMinTangent && t2.Length() >= kMinTangent) {
                const Rotation turn(t, t2);
                // The opposite tangent turns by the rotation from the old tangent to the new one
                // and scales by their length ratio; dragging a tangent of length 1 out to length 2
                // doubles the opposite one.
                o = turn.Rotate(o) * (t2.Length() / t.Length());
            } else {
                o = -t2;
            }
        }
        tangents.SetValue(own, t2);
        tangents.SetValue(other, o);
        m_markerTransforms[n + own]->m_translation.Set(P + t2);
        m_markerTransforms[n + other]->m_translation.Set(P + o);
    } else {
        points.SetValue(i, q);
        if (m_pSelectedTransform)
            m_pSelectedTransform->m_translation.Set(q);
    }
    // The owner hears of the dragged point: its place, the coordinate field
    // and the vertex.
    if (SgDocument *document = m_pCurve->GetDocument()) {
        const double values[3] = {q.x, q.y, q.z};
        SgField *field = &points;
        // A tangent drag also reports the coordinate field and vertex k, with the dragged position
        // q as the values.
        document->GetEvents().ReportFieldEdit(values, 3, SgDocument::kEditFieldValue, 1, &field, k, 0);
    }
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

int SgEditPolyLineTool::OnLButtonUp(SgHandleEventAction *action)
{
    // Ends a drag: the tool goes back to m_iStarted 1, any grab held by this tool is released, and
    // the key point opened by the press is closed.
    if (m_iStarted == 2) {
        m_iStarted = 1;
        m_bProjectOnPlane = true;
        if (SgToolLink::Grabbing(action) == this)
            SgToolLink::SetGrabbing(action, nullptr);
        EndKeyPoint();
    }
    // The editing goes on over later clicks, but the pointer is free between
    // them: a held pointer would keep the window's menus and keys away.
    ReleaseCapture();
    SetToolActive(action, false);
    return 1;
}

int SgEditPolyLineTool::OnKeyDown(SgHandleEventAction *action)
{
    SgEvent *event = action ? action->GetEvent() : nullptr;
    // An ignored key still returns 1.
    if (!event || event->m_nKey != kDeleteKey || !m_pCurve || m_iSelected < 0)
        return 1;
    const int n = m_pCurve->m_coordinates.GetCount();
    const int i = m_iSelected;
    // A tangent end is no vertex: only vertices are deleted.
    if (i >= n)
        return 1;
    {
        // The key point lives until the closing brace, so the vertex, jump and tangent edits form
        // one undo step that closes before the markers are rebuilt.
        SgKeyPoint keyPoint(m_pCurve->GetDocument());
        m_pCurve->m_coordinates.Delete(i);
        // Loops after the vertex start one earlier; a loop left empty goes.
        std::vector<int> jumps;
        for (int jump : m_pCurve->m_jumps.GetValues()) {
            // n is still the old count, so n−1 is the new count. For example, with n=6, i=2 and
            // jumps {2,3}: 2 stays 2, and 3 becomes 2 and is dropped as a duplicate, leaving {2}.
            const int moved = jump > i ? jump - 1 : jump;
            if (moved > 0 && moved < n - 1 && (jumps.empty() || moved > jumps.back()))
                jumps.push_back(moved);
        }
        if (jumps != m_pCurve->m_jumps.GetValues())
            m_pCurve->m_jumps.SetVals(static_cast<int>(jumps.size()), jumps.data());
        if (IsBezier()) {
            SgVFVec3 &tangents = static_cast<SgBezierSpline *>(m_pCurve)->m_cntrlPoints;
            // The vertex's offsets at 2i and 2i+1 go with it; fewer are removed when the field is
            // shorter than that.
            const int count = std::min(2, tangents.GetCount() - 2 * i);
            if (count > 0)
                tangents.DeleteValues(2 * i, count);
        }
    }
    m_iSelected = -1;
    m_pSelectedTransform = nullptr;
    BuildMarkers();
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

void SgEditPolyLineTool::EndKeyPoint()
{
    // The stored document is cleared first, so a second call does nothing.
    SgDocument *document = m_pKeyPointDocument;
    m_pKeyPointDocument = nullptr;
    if (document && document->History().IsInKeyPoint())
        document->History().EndKeyPoint();
}

void SgEditPolyLineTool::RemoveTempSeparator()
{
    // Markers that were never inserted (no parent group) need no removal; the pointers are cleared
    // either way.
    if (m_pCurveParent && m_pMarkers) {
        SgUndoRecordingPause pause(m_pCurve ? m_pCurve->GetDocument() : nullptr);
        m_pCurveParent->DeleteChild(m_pMarkers);
    }
    m_pMarkers = nullptr;
    m_pCurveParent.reset();
}

void SgEditPolyLineTool::Finish(SgHandleEventAction *action)
{
    // Takes apart what CreateObjectGroup and Select set up: key point, highlight, marker
    // separator, curve hold and shared marker shape, before the base tool's Finish.
    EndKeyPoint();
    if (m_iSelected >= 0 && m_iSelected < GetMarkerCount())
        m_markerSeparators[m_iSelected]->DeleteChild(m_pHighlight.get());
    RemoveTempSeparator();
    m_iSelected = -1;
    m_markerSeparators.clear();
    m_markerTransforms.clear();
    m_pCurve = nullptr;
    m_curveHold.reset();
    m_pSelectedTransform = nullptr;
    m_pMarkerShape.reset();
    SgRubberTool::Finish(action);
}
