/*
 * Drags an object onto a face of another object's bounding box, then slides it over that face
 * while its footprint stays inside the face. A press on the object grabs it (state 2), records its
 * translation and the pressed point in its parent's frame, and may open an undo key point. Each
 * move then either drops the object onto the face under the cursor or slides it on the face it
 * already holds. The release returns the tool to state 1 and closes the key point. The press
 * point, drag point, start translation and last hit edge carry over between moves, and a white
 * wire box in a temporary separator marks the object.
 */
#include "engine/tools/SgConstraintTool.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/PickedPointQuery.h"
#include "engine/actions/SgPickedPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgToolLink.h"
#include "utilities/math/CPolygon.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"

SG_CLASS_SOURCE(SgConstraintTool, SgRubberTool, SgFieldMngr, "SgConstraintTool")

namespace {
// Bisection steps when a slide is cut short at the border.
constexpr int kBorderSteps = 40;

// Hits on anything but the dragged object.
class OthersQuery : public PickedPointQuery {
public:
    // Keeps the dragged object so that picks made while dropping skip it: a hit whose path runs
    // through the object, or whose path is empty, is refused, so the object cannot land on itself.
    explicit OthersQuery(SgNode *object) : m_object(object) {}
    bool Accept(SgPickedPoint &hit) override
    {
        const auto &nodes = hit.m_Path.GetNodes();
        return !nodes.empty() && std::find(nodes.begin(), nodes.end(), m_object) == nodes.end();
    }

private:
    SgNode *m_object;
};


// Meets the whole line through start and end (not just the segment) with the plane n·x = d. The
// parallel test is scaled by the ray's length, so kParallel bounds a ratio rather than a raw
// distance. Example: start (0,0,5), end (0,0,-5), n (0,0,1), d 0 gives v (0,0,-10), denominator
// -10, factor 0.5 and out (0,0,0).
bool RayPlane(const Vec3 &start, const Vec3 &end, const Vec3 &n, double d, Vec3 &out)
{
    const Vec3 v = end - start;
    const double denominator = n.Dot(v);
    if (std::abs(denominator) <= kParallel * v.Length())
        return false;
    out = start + v * ((d - n.Dot(start)) / denominator);
    return true;
}

// The plane of a polygon from the sum of its edge cross products.
void FitPlane(CPolygon &polygon)
{
    const auto &points = polygon.GetPoints();
    Vec3 normal;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec3 &a = points[i];
        const Vec3 &b = points[(i + 1) % n];
        normal += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    // Collinear points sum to a zero normal, and fewer than three points give no plane; in both
    // cases the polygon keeps whatever plane it had. Otherwise the normal's direction follows the
    // points' winding.
    if (normal.Length() <= 0.0 || n < 3)
        return;
    normal.Normalize();
    polygon.SetPlane(normal, normal.Dot(points[0]));
}

// Inside or on the border, counted in the projection that drops the
// normal's largest component. Points on the border count as inside, so that
// an object may stand flush with the face's edge.
bool Inside(const CPolygon &polygon, const Vec3 &p)
{
    const Vec3 &n = polygon.GetNormal();
    // Dropping the axis where the normal is largest keeps the projected polygon from collapsing to
    // a line; i and j are the two axes that remain (drop 0 gives 1,2; drop 1 gives 0,2; drop 2
    // gives 0,1).
    int drop = 0;
    if (std::abs(n.y) > std::abs(n[drop]))
        drop = 1;
    if (std::abs(n.z) > std::abs(n[drop]))
        drop = 2;
    const int i = drop == 0 ? 1 : 0;
    const int j = drop == 2 ? 1 : 2;
    const auto &points = polygon.GetPoints();
    const size_t count = points.size();
    constexpr double kBorder = 1e-9;
    bool inside = false;
    // l trails k by one, so the first edge runs from the last point back to the first.
    for (size_t k = 0, l = count - 1; k < count; l = k++) {
        const Vec3 &a = points[k];
        const Vec3 &b = points[l];
        // On the edge from b to a.
        const double cross = (a[i] - b[i]) * (p[j] - b[j]) - (a[j] - b[j]) * (p[i] - b[i]);
        const double along = (p[i] - b[i]) * (a[i] - b[i]) + (p[j] - b[j]) * (a[j] - b[j]);
        const double length2 = (a[i] - b[i]) * (a[i] - b[i]) + (a[j] - b[j]) * (a[j] - b[j]);
        // The point counts as on the edge when its cross value is near zero relative to the edge's
        // squared length and its projection falls between the edge's ends; the test returns at
        // once, before any crossing is counted.
        if (std::abs(cross) <= kBorder * std::max(1.0, length2) && along >= -kBorder && along <= length2 + kBorder)
            return true;
        // Even-odd crossing count along a ray toward larger i. The division runs only when a[j]
        // and b[j] lie on opposite sides of p[j], so its denominator is never zero.
        if ((a[j] > p[j]) != (b[j] > p[j]) && p[i] < (b[i] - a[i]) * (p[j] - a[j]) / (b[j] - a[j]) + a[i])
            inside = !inside;
    }
    return inside;
}

// Bits 0, 1 and 2 of code choose the maximum for x, y and z. For example, code 5 gives (hi.x,
// lo.y, hi.z).
Vec3 Corner(const Range<Vec3f> &box, int code)
{
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    return Vec3((code & 1) ? hi.x : lo.x, (code & 2) ? hi.y : lo.y, (code & 4) ? hi.z : lo.z);
}
} // namespace

SgConstraintTool::SgConstraintTool() = default;

// A tool deleted in mid-drag still closes the key point its press opened.
SgConstraintTool::~SgConstraintTool()
{
    EndKeyPoint();
}

void SgConstraintTool::Init(SgPath &path, SgTransform *transform)
{
    SgRubberTool::Init(path, transform);
    m_bDragAllowed = true;
    m_bPlaced = false;
    m_bSlid = false;
    m_pConstrained = nullptr;
    // State 1 waits for a press, 2 is a drag in progress, and 0 follows Finish.
    m_iState = 1;
}

void SgConstraintTool::Start(SgHandleEventAction *action, PickedPointQuery *)
{
    SgRubberTool::Start(nullptr, nullptr);
    // The tool waits for presses on its object; nothing runs yet.
    SetToolActive(action, false);
    m_iState = 1;
}

void SgConstraintTool::Finish(SgHandleEventAction *)
{
    EndKeyPoint();
    SgRubberTool::Finish(nullptr);
    m_iState = 0;
}

void SgConstraintTool::CreateObjectGroup()
{
    SgNode *holder = GetFirstFather();
    // Builds the temporary separator only once, and only when the tool hangs under a group; the
    // undo pause keeps the helper out of the document's history.
    if (!holder || !holder->IsGroup() || GetTempSeparator())
        return;
    auto *temp = Quiet(new SgSeparator);
    temp->SetName("Temp Separator");
    temp->SetSelectable(false);
    auto *hints = Quiet(new SgShapeHints);
    hints->m_shapeType.Set(0);
    temp->AddChild(hints);
    SetTempSeparator(temp);
    SgUndoRecordingPause pause(holder->GetDocument());
    static_cast<SgGroup *>(holder)->AddChildAfter(temp, this);
    AppearanceBox(temp);
}

Range<Vec3f> SgConstraintTool::LocalBox() const
{
    SgObject *object = Object();
    SgSeparator *inner = object ? object->GetInnerGroup() : nullptr;
    // Returns an empty range when there is no object or no inner group, so the appearance box and
    // footprint then start from an empty box.
    return inner ? object->GetBoundingBox(false, inner) : Range<Vec3f>();
}

void SgConstraintTool::AppearanceBox(SgSeparator *temp)
{
    // A white wire box a little larger than the object, in the object's own
    // frame; it is no part of the object's box, picks or history.
    const Range<Vec3f> box = LocalBox();
    const Vec3 lo(box.GetMin().x, box.GetMin().y, box.GetMin().z);
    const Vec3 hi(box.GetMax().x, box.GetMax().y, box.GetMax().z);
    const Vec3 size = hi - lo;
    // The margin grows with the box's diagonal. For a 2×2×1 box the diagonal is 3, and
    // kAppearanceMargin·3 is added to each side length.
    const double margin = kAppearanceMargin * size.Length();
    auto *frame = Quiet(new SgObject(true, true));
    if (SgTransform *transform = frame->GetTransform(true)) {
        transform->DisableUndo();
        transform->m_translation.Set((lo + hi) * 0.5);
    }
    auto *style = Quiet(new SgDrawStyle);
    style->m_style.Set(2);
    style->m_lineWidth.Set(1.0f);
    frame->AddPropertyNode(style, false);
    auto *light = Quiet(new SgLightModel);
    light->m_model.Set(0);
    frame->AddPropertyNode(light, false);
    auto *binding = Quiet(new SgMaterialBinding);
    binding->m_binding.Set(1);
    frame->AddPropertyNode(binding, false);
    auto *material = Quiet(new SgMaterial);
    material->m_diffuseColor.SetValue(0, Color(1, 1, 1, 1));
    frame->AddPropertyNode(material, false);
    auto *cube = Quiet(new SgCube);
    cube->SetName("Appearance-BB");
    // The cube's width takes the box's x size, its depth the y size and its height the z size.
    cube->m_width.Set(size.x + margin);
    cube->m_depth.Set(size.y + margin);
    cube->m_height.Set(size.z + margin);
    frame->AddChild(cube);
    frame->SetSelectable(false);
    temp->AddChild(frame);
}

SgObject *SgConstraintTool::Object() const
{
    // Each handler goes through this and does nothing when the path's last object is not an
    // SgObject.
    SgSeparator *end = m_ObjectPath.IsEmpty() ? nullptr : m_ObjectPath.GetObject(true);
    return end && end->IsDerivedFrom(SgObject::ClassID()) ? static_cast<SgObject *>(end) : nullptr;
}

SgPath SgConstraintTool::ParentPath() const
{
    // Points converted with this path are in the frame of the object's parent, the frame in which
    // the object's translation field moves it.
    SgPath path = m_ObjectPath;
    if (!path.IsEmpty())
        path.DeleteLast();
    return path;
}

bool SgConstraintTool::CursorRay(SgHandleEventAction *action, Vec3 &start, Vec3 &end) const
{
    SgEvent *event = action ? action->GetEvent() : nullptr;
    // False without an event; otherwise start and end span the ray through the pointer's pixel in
    // the parent's frame.
    return event && SgToolLink::ObjectRay(action, event->m_x, event->m_y, ParentPath(), start, end);
}

std::unique_ptr<CPolygon> SgConstraintTool::Footprint(const Vec3 &t, const Vec3 &n)
{
    SgObject *object = Object();
    SgTransform *transform = object ? object->GetTransform(false) : nullptr;
    if (!transform)
        return nullptr;
    // The object's own box carried to the tested place; the translation is
    // put back at once.
    const Vec3 saved = transform->m_translation.Get();
    // The translation is swapped in only to read the matrix for t and is restored two lines later,
    // so the object never actually moves during a test.
    transform->m_translation.SetValuePtr(&t, -1, false, true);
    const Mat4 matrix = transform->GetMatrix().GetMatrix();
    transform->m_translation.SetValuePtr(&saved, -1, false, true);
    const Range<Vec3f> local = LocalBox();
    Range<Vec3f> box;
    bool first = true;
    Vec3f lo;
    Vec3f hi;
    // The eight local corners are carried by the matrix into an axis-aligned box; the first corner
    // seeds both lo and hi.
    for (int c = 0; c < 8; ++c) {
        const Vec3 p = matrix.MultPoint(Corner(local, c));
        const Vec3f q(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        if (first) {
            lo = hi = q;
            first = false;
        }
        lo = Vec3f(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi = Vec3f(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    box = Range<Vec3f>(lo, hi);
    // The four corners lowest along n.
    double low = 1e300;
    for (int c = 0; c < 8; ++c)
        low = std::min(low, n.Dot(Corner(box, c)));
    Vec3 points[8];
    int count = 0;
    // The tolerance for "lowest" scales with the box's diagonal, so large and small boxes tie
    // corners alike.
    const double span = Vec3(box.GetMax().x - box.GetMin().x, box.GetMax().y - box.GetMin().y,
                             box.GetMax().z - box.GetMin().z)
                            .Length();
    // This order walks each face's four corners around its edge rather than across it. For n
    // (0,0,1), corners 0,1,3,2 give (lo,lo),(hi,lo),(hi,hi),(lo,hi). For a tilted n such as
    // (1,1,0)/√2, only corners 0 and 4 tie, count is 2, and no footprint is returned.
    for (int c : {0, 1, 3, 2, 4, 5, 7, 6})
        if (n.Dot(Corner(box, c)) <= low + 1e-6 * std::max(1.0, span) && count < 4)
            points[count++] = Corner(box, c);
    return count >= 3 ? std::make_unique<CPolygon>(points, count) : nullptr;
}

bool SgConstraintTool::FootprintInside(CPolygon &face, const Vec3 &t)
{
    // A missing footprint (no transform, or fewer than three lowest corners) counts as not inside,
    // so the move is refused.
    std::unique_ptr<CPolygon> footprint = Footprint(t, face.GetNormal());
    if (!footprint)
        return false;
    for (const Vec3 &p : footprint->GetPoints())
        if (!Inside(face, p))
            return false;
    return true;
}

int SgConstraintTool::OnLButtonDown(SgHandleEventAction *action)
{
    SgObject *object = Object();
    SgEvent *event = action ? action->GetEvent() : nullptr;
    // A press with Ctrl held, outside state 1 or while dragging is disallowed is left to other
    // handlers.
    if (!object || !event || m_iState != 1 || !m_bDragAllowed || event->m_bCtrl)
        return 0;
    SgPickedPoint hit;
    if (!SgToolLink::PickNearest(action, kPickRadius, nullptr, hit))
        return 0;

    const auto &nodes = hit.m_Path.GetNodes();
    // The nearest hit must lie on a path through this object; presses on anything else are not
    // taken.
    if (std::find(nodes.begin(), nodes.end(), object) == nodes.end())
        return 0;
    SgTransform *transform = object->GetTransform(true);
    m_startTranslation = transform->m_translation.Get();
    SgToolLink::WorldToObject(action, hit.m_Point, ParentPath(), m_pressPoint);
    m_pConstrained = object;
    SetToolActive(action, true);
    SgToolLink::SetGrabbing(action, this);
    if (SgViewer *viewer = SgToolLink::Viewer(action))
        HoldCapture(viewer);
    m_iState = 2;
    SgDocument *document = object->GetDocument();
    // The document is remembered only when a key point really opened, so EndKeyPoint closes only
    // what this press began.
    if (document && document->IsUndoRecording() && document->History().StartKeyPoint() >= 0)
        m_pKeyPointDocument = document;
    if (CPolygon *face = object->GetConstraintPolygon()) {
        // The plane passes through the grabbed point: slides are measured there.
        Vec3 start;
        Vec3 end;
        if (CursorRay(action, start, end))
            RayPlane(start, end, face->GetNormal(), face->GetNormal().Dot(m_pressPoint), m_dragPoint);
        m_iLastEdge = -1;
        m_bSlid = false;
    }
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

int SgConstraintTool::OnLButtonUp(SgHandleEventAction *action)
{
    if (m_iState != 2)
        return 0;
    m_iState = 1;
    ReleaseCapture();
    // The grab is cleared only while this tool still holds it, so a grab taken meanwhile by
    // another tool is left in place.
    if (SgToolLink::Grabbing(action) == this)
        SgToolLink::SetGrabbing(action, nullptr);
    SetToolActive(action, false);
    EndKeyPoint();
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    return 1;
}

int SgConstraintTool::OnMouseMove(SgHandleEventAction *action)
{
    // Moves count only during a drag, and only while the object under the tool is still the one
    // grabbed at the press.
    if (m_iState != 2 || !m_pConstrained || m_pConstrained != Object())
        return 0;
    // An object with no face yet is dropped onto one; one already held on a face slides on it.
    if (!m_pConstrained->GetConstraintPolygon() || m_bSlid)
        Drop(action);
    else
        Slide(action);
    // The owner hears of the place after every step, as with the move tool.
    if (SgDocument *document = m_pConstrained->GetDocument()) {
        SgTransform *transform = m_pConstrained->GetTransform(true);
        const Vec3 t = transform->m_translation.Get(true);
        const double values[3] = {t.x, t.y, t.z};
        SgField *field = &transform->m_translation;
        // The new translation is reported as an edit of the transform's translation field, with
        // its three components.
        document->GetEvents().ReportFieldEdit(values, 3, SgDocument::kEditFieldValue, 1, &field, 0, 0);
    }
    return 1;
}

void SgConstraintTool::Drop(SgHandleEventAction *action)
{
    SgObject *object = m_pConstrained;
    OthersQuery others(object);
    SgPickedPoint hit;
    if (!SgToolLink::PickNearest(action, 1.0, &others, hit))
        return;
    SgPath targetPath = hit.m_Path;
    // The hit's path is cut back to its object, so the target is the object hit and not a shape
    // inside it.
    targetPath.CutToObject(0, true, false);
    SgSeparator *end = targetPath.IsEmpty() ? nullptr : targetPath.GetObject(true);
    if (!end || !end->IsDerivedFrom(SgObject::ClassID()) || end == object)
        return;
    auto *target = static_cast<SgObject *>(end);
    Vec3 point;
    if (!SgToolLink::WorldToObject(action, hit.m_Point, ParentPath(), point))
        return;
    // The face of the target's box that the picked point lies on.
    const Range<Vec3f> box = target->GetBoundingBox(true);
    int best = -1;
    double bestDistance = 1e300;
    // Faces are numbered 2·axis, plus 1 for the maximum side. Example: point (1, 0.2, 0.5) in box
    // [0,1]³ is 0 from face 1 (x max), so best is 1.
    for (int f = 0; f < Range<Vec3f>::BOX3_FACES; ++f) {
        const int axis = f / 2;
        const double plane = (f % 2) ? box.GetMax()[axis] : box.GetMin()[axis];
        const double distance = std::abs(point[axis] - plane);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = f;
        }
    }
    std::unique_ptr<CPolygon> face = SgObject::ConvertToPolygon(box, static_cast<Range<Vec3f>::BOX3_SIZE>(best));
    if (!face)
        return;
    FitPlane(*face);
    if (object->GetConstraintPolygon() && object->GetConstraintPolygon()->IsEqual(*face) && !m_bSlid)
        return;
    // The face's normal points out of the target, towards the viewer's side.
    Vec3 n = face->GetNormal();
    const int axis = best / 2;
    Vec3 outward;
    // outward is +1 on a maximum face and -1 on a minimum face. For best 4 (z minimum) it is
    // (0,0,-1), and the fitted normal is flipped if it points inward.
    outward[axis] = (best % 2) ? 1.0 : -1.0;
    if (n.Dot(outward) < 0.0)
        n = -n;
    const double d = n.Dot(face->GetPointAt(0));
    CPolygon oriented = *face;
    oriented.SetPlane(n, d);

    SgTransform *transform = object->GetTransform(true);
    const Rotation oldRotation = transform->m_rotation.Get();
    const Vec3 oldTranslation = transform->m_translation.Get();
    // Turn the object's up onto the face's normal.
    const Vec3 up = oldRotation.Rotate(Vec3(0, 0, 1));
    const Rotation turn(up, n);
    // The turn is applied at once, because the footprint below is computed with the new rotation.
    transform->m_rotation.Set(turn * oldRotation);
    // Under the cursor and onto the face: the grabbed point's projection
    // goes where the cursor ray meets the face, the base onto the plane.
    Vec3 rayStart;
    Vec3 rayEnd;
    Vec3 onFace;
    if (!CursorRay(action, rayStart, rayEnd) || !RayPlane(rayStart, rayEnd, n, d, onFace)) {
        // Only the rotation has changed so far, so undoing it restores the object.
        transform->m_rotation.Set(oldRotation);
        return;
    }
    // The pressed point is projected onto the face's plane; shifting by onFace minus that
    // projection brings it under the cursor.
    const Vec3 grabbed = m_pressPoint - n * (n.Dot(m_pressPoint) - d);
    Vec3 t = oldTranslation + (onFace - grabbed);
    std::unique_ptr<CPolygon> base = Footprint(t, n);
    if (base)
        t += n * (d - n.Dot(base->GetPointAt(0)));
    if (!FootprintInside(oriented, t)) {
        // The object does not fit on the face here: it stays where it was.
        transform->m_rotation.Set(oldRotation);
        transform->m_translation.Set(oldTranslation);
        return;
    }
    transform->m_translation.Set(t);
    // The kept polygon carries the outward normal, which Slide uses for its plane and its
    // footprint.
    auto *kept = new CPolygon(oriented);
    object->SetConstraintPolygon(kept);
    m_dragPoint = onFace;
    // The press and drag points and the start translation are reset to the landing place, so the
    // following slides measure from there.
    m_pressPoint = onFace;
    m_startTranslation = t;
    m_bPlaced = true;
    m_bSlid = false;
    m_iLastEdge = -1;
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
}

void SgConstraintTool::Slide(SgHandleEventAction *action)
{
    SgObject *object = m_pConstrained;
    CPolygon *face = object->GetConstraintPolygon();
    SgTransform *transform = object->GetTransform(true);
    const Vec3 n = face->GetNormal();
    Vec3 rayStart;
    Vec3 rayEnd;
    Vec3 point;
    // The cursor ray meets the plane parallel to the face through the drag point, the same plane
    // the press measured on.
    if (!CursorRay(action, rayStart, rayEnd) || !RayPlane(rayStart, rayEnd, n, n.Dot(m_dragPoint), point))
        return;
    const Vec3 D = point - m_dragPoint;
    // The target is computed from the start of the drag rather than the last step, so the object
    // follows the cursor without drift.
    const Vec3 target = m_startTranslation + D;
    if (FootprintInside(*face, target)) {
        transform->m_translation.Set(target);
        m_bPlaced = false;
        // A free move clears the remembered edge, so the next block searches for its edge again.
        m_iLastEdge = -1;
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
        return;
    }
    const int edges = face->GetSize();
    if (m_iLastEdge >= 0 && m_iLastEdge < edges) {
        // Along the edge it hit: the part of the move parallel to it.
        Vec3 along = face->GetPointAt((m_iLastEdge + 1) % edges) - face->GetPointAt(m_iLastEdge);
        along.Normalize();
        // The object keeps its distance from the edge and follows the
        // move's part along it.
        const Vec3 current = transform->m_translation.Get();
        const Vec3 offset = current - m_startTranslation;
        // The offset's part across the edge is kept and the cursor's part along it is taken.
        // Example: along (1,0,0), start (0,0,0), current (0,3,0), D (2,5,0) give slid (2,3,0); the
        // push across the edge is dropped.
        const Vec3 slid = m_startTranslation + (offset - along * offset.Dot(along)) + along * D.Dot(along);
        // From where it stands, as far along the edge as the face allows.
        double lo = 0.0;
        double hi = 1.0;
        if (FootprintInside(*face, slid)) {
            lo = 1.0;
        } else {
            for (int i = 0; i < kBorderSteps; ++i) {
                const double mid = (lo + hi) / 2;
                (FootprintInside(*face, current + (slid - current) * mid) ? lo : hi) = mid;
            }
        }
        // A fitting slide is taken whole; otherwise the step stops at kBorderShare of the fraction
        // found, short of the edge. Steps no longer than kMinStep are skipped.
        const Vec3 step = (slid - current) * (lo < 1.0 ? lo * kBorderShare : 1.0);
        if (step.Length() > kMinStep) {
            transform->m_translation.Set(current + step);
            SgToolLink::Redraw(SgToolLink::Viewer(action), true);
        }
        return;
    }
    // Up to the border: the longest part of the remaining move that keeps
    // the footprint inside, a little short of the edge.
    const Vec3 current = transform->m_translation.Get();
    const Vec3 E = target - current;
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < kBorderSteps; ++i) {
        const double mid = (lo + hi) / 2;
        (FootprintInside(*face, current + E * mid) ? lo : hi) = mid;
    }
    // The first contact with the border is cut short the same way, as a share of the longest
    // fitting part of the move from the current place.
    const Vec3 step = E * (lo * kBorderShare);
    // The edge it ran into: the one nearest to the footprint beyond the border.
    std::unique_ptr<CPolygon> beyond = Footprint(target, n);
    if (beyond) {
        double bestDistance = 1e300;
        for (const Vec3 &p : beyond->GetPoints()) {
            // Only footprint corners beyond the face say which edge was crossed.
            if (Inside(*face, p))
                continue;
            for (int e = 0; e < edges; ++e) {
                const Vec3 a = face->GetPointAt(e);
                const Vec3 b = face->GetPointAt((e + 1) % edges);
                const Vec3 u = b - a;
                // The corner's projection onto the edge is clamped to the segment, and the max
                // keeps a zero-length edge from dividing by zero.
                const double t = std::clamp((p - a).Dot(u) / std::max(u.Dot(u), 1e-300), 0.0, 1.0);
                const double distance = (a + u * t - p).Length();
                if (distance < bestDistance) {
                    bestDistance = distance;
                    // The nearest edge is stored, so following moves take the edge-slide branch
                    // above.
                    m_iLastEdge = e;
                }
            }
        }
    }
    if (step.Length() > kMinStep) {
        transform->m_translation.Set(current + step);
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
    }
}

void SgConstraintTool::EndKeyPoint()
{
    SgDocument *document = m_pKeyPointDocument;
    // The member is cleared first, so a later call from release, Finish or the destructor does
    // nothing twice.
    m_pKeyPointDocument = nullptr;
    if (document && document->History().IsInKeyPoint())
        document->History().EndKeyPoint();
}
