/*
 * Walks the scene from a root, accumulating transforms, and for each billboard rewrites the
 * rotation, scale and translation of the last transform met before it, so that the object turns,
 * sizes or places itself after the viewport's camera. VisitTransform records that transform and
 * the matrix above it; UpdateBillboard reads both. Separators are entered only when the scan cache
 * flags a billboard below them, and they restore the recorded pair on leaving, so a transform
 * inside one never steers a billboard after it. Apply seeds the accumulation with the matrix from
 * the viewport's camera scene root down to the given root.
 */
#include "engine/render/SgWinAlignedRenderAction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SgElementClasses.h"
#include "engine/actions/SgGetTransformAction.h"
#include "engine/actions/SgScanCache.h"
#include "engine/core/SgState.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/render/SgViewport.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgError.h"

SG_ACTION_SOURCE(SgWinAlignedRenderAction, "SgWinAlignedRenderAction")

namespace {

// Shorter axes have no direction to normalise.
constexpr double kMinAxisLength = 1e-5;
// Depths closer than this to the eye would make the visible height vanish.
constexpr double kMinDepth = 0.0001;

// A singular matrix, whose inverse throws SgMathError, yields the identity, so a degenerate camera
// or parent frame does not end the traversal.
Mat4 SafeInverse(const Mat4 &m)
{
    try {
        return m.Inverse();
    } catch (const SgMathError &) {
        return Mat4::Identity();
    }
}

// A rotation matrix with the given (not necessarily unit) axes as columns.
Mat4 FrameOf(Vec3 x, Vec3 y, Vec3 z)
{
    // Axes shorter than kMinAxisLength are kept as they are rather than divided by a near-zero
    // length.
    auto unit = [](Vec3 v) {
        const double length = v.Length();
        return length >= kMinAxisLength ? v / length : v;
    };
    x = unit(x);
    y = unit(y);
    z = unit(z);
    Mat4 m;
    for (int r = 0; r < 3; ++r) {
        m.Set(r, 0, x[r]);
        m.Set(r, 1, y[r]);
        m.Set(r, 2, z[r]);
    }
    return m;
}

double ColumnLength(const Mat4 &m, int column)
{
    // The scale of the frame along that axis; a parent that doubles x gives 2 for column 0.
    return std::sqrt(m[0][column] * m[0][column] + m[1][column] * m[1][column] + m[2][column] * m[2][column]);
}

} // namespace

void SgWinAlignedRenderAction::InitTables(ClassTables &tables)
{
    // Nodes of other classes are passed over; groups visit their children; the enabled
    // TransformElement lets transforms accumulate.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgTransform::ClassID(), VisitTransform);
    tables.Visit(SgSeparator::ClassID(), VisitSeparator);
    tables.Visit(SgBillboard::ClassID(), VisitBillboard);
    tables.Enable<TransformElement>();
}

SgWinAlignedRenderAction::SgWinAlignedRenderAction(SgViewport *viewport) : m_pViewport(viewport)
{
    InitState();
}

bool SgWinAlignedRenderAction::Apply(SgNode *root)
{
    // Nothing is visited without a root or a viewport.
    if (!root || !m_pViewport)
        return false;
    // Taken once per Apply: every billboard of this pass sees the same camera.
    m_CameraToWorld = Transform3(m_pViewport->GetCameraMatrix());

    // The action works in the coordinates of the camera scene: the matrix
    // from its root down to `root` starts the accumulation.
    Mat4 start = Mat4::Identity();
    SgSeparator *sceneRoot = m_pViewport->GetNodara();
    // When the root is the camera scene root itself, the start stays the identity.
    if (sceneRoot && sceneRoot != root) {
        SgPath path;
        path.Append(sceneRoot);
        path.Append(root);
        start = SgGetTransformAction::PathMatrix(path).GetMatrix();
    }
    TransformElement::Reset(m_pState, nullptr, start);
    // Cleared so that no transform recorded by an earlier Apply is rewritten.
    m_AboveLast = start;
    m_pLastTransform = nullptr;
    m_nSpare = 0;
    return SgAction::Apply(root);
}

void SgWinAlignedRenderAction::VisitTransform(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgWinAlignedRenderAction *>(action);
    // What lies above the transform is what a billboard's rewrite must not
    // change: remember it before the node multiplies itself in.
    const Mat4 above = TransformElement::Get(self->m_pState);
    node->DoAction(action);
    self->m_pLastTransform = static_cast<SgTransform *>(node);
    self->m_AboveLast = above;
}

void SgWinAlignedRenderAction::VisitSeparator(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgWinAlignedRenderAction *>(action);
    // Without a billboard below, the whole subtree is skipped, its transforms never accumulated.
    if (!(SgScanCache::GetFlags(static_cast<SgSeparator *>(node)) & SgScanCache::kBillboard))
        return;
    SgTransform *last = self->m_pLastTransform;
    const Mat4 above = self->m_AboveLast;
    node->DoAction(action);
    self->m_pLastTransform = last;
    self->m_AboveLast = above;
}

void SgWinAlignedRenderAction::VisitBillboard(SgAction *action, SgNode *node)
{
    static_cast<SgWinAlignedRenderAction *>(action)->UpdateBillboard(static_cast<SgBillboard *>(node));
}

void SgWinAlignedRenderAction::UpdateBillboard(SgBillboard *billboard)
{
    const int rotationType = billboard->m_rotationType.Get(true);
    const int sizeType = billboard->m_sizeType.Get(true);
    const int positionType = billboard->m_positionType.Get(true);
    SgTransform *T = m_pLastTransform;
    // A type below 1 turns that rewrite off; with all off, or no transform before the billboard,
    // nothing changes.
    if ((rotationType < 1 && sizeType < 1 && positionType < 1) || !T)
        return;

    // The rewrites are the view's doing, not the user's: no undo records.
    T->DisableUndo();

    SgCamera *camera = m_pViewport->GetCamera();
    // At least 1 so an empty viewport never divides by zero; D is the diagonal, 500 for 300 by
    // 400.
    const double W = std::max(1, m_pViewport->GetWidth());
    const double H = std::max(1, m_pViewport->GetHeight());
    const double D = std::sqrt(W * W + H * H);
    const Mat4 &C = m_CameraToWorld.GetMatrix();
    const Mat4 worldToCamera = SafeInverse(C);
    // P: the frame above T (T's parent frame to world); M: the billboard's
    // own frame, recorded for the display lists that depend on it.
    const Mat4 P = m_AboveLast;
    const Mat4 Pinv = SafeInverse(P);
    const Mat4 M = TransformElement::Get(m_pState);

    const Vec3 origin = M.MultPoint(Vec3(0, 0, 0));
    // World height visible at a camera-space depth (negative in front); 90 degrees at depth -10
    // gives 2 * tan(45°) * 10 = 20; orthographic cameras give their height at any depth.
    auto visibleHeight = [&](double depth) {
        if (!camera)
            return 1.0;
        if (camera->IsPerspective())
            return 2.0 * std::tan(camera->m_heightAngle.Get(true) * std::numbers::pi / 180.0 * 0.5) *
                   std::max(-depth, kMinDepth);
        return camera->m_height.Get(true);
    };

    if (rotationType >= 1 && rotationType <= 4) {
        Mat4 frame;
        bool set = true;
        switch (rotationType) {
        case 1:
            // Axes parallel to the camera's, expressed in T's parent frame.
            frame = Pinv * C;
            break;
        case 2: {
            // Turns about the parent's z axis towards the eye; with the eye straight above or
            // below, x vanishes and the rotation is left as it was.
            const Vec3 eye = Pinv.MultPoint(C.MultPoint(Vec3(0, 0, 0)));
            const Vec3 here = T->m_translation.Get(true);
            const Vec3 v = eye - here;
            const Vec3 x(-v[1], v[0], 0.0);
            if (x.Length() < kMinAxisLength) {
                set = false;
                break;
            }
            const Vec3 z(0, 0, 1);
            frame = FrameOf(x, z.Cross(x), z);
            break;
        }
        case 3: {
            // The z axis points from the target point towards the billboard's origin; along world
            // z, x falls back to (1, 0, 0).
            Vec3 d = origin - billboard->m_targetPoint.Get(true);
            if (d.Length() >= kMinAxisLength)
                d = d / d.Length();
            Vec3 x(-d[1], d[0], 0.0);
            if (x.Length() < kMinAxisLength)
                x = Vec3(1, 0, 0);
            frame = Pinv * FrameOf(x, d.Cross(x), d);
            break;
        }
        case 4:
            frame = Pinv * C * billboard->m_targetRotation.Get(true).GetMatrix();
            break;
        }
        if (set)
            T->m_rotation.Set(Transform3(frame).GetRotation());
    }

    const double z = billboard->m_z.Get(true);
    if (sizeType > 0) {
        // Type 1 is pixels; 2, 3 and 4 are percent of height, width and diagonal: size 10, type 2,
        // H 400 gives 40 pixels.
        double factor = 1.0;
        if (sizeType == 2)
            factor = H / 100.0;
        else if (sizeType == 3)
            factor = W / 100.0;
        else if (sizeType == 4)
            factor = D / 100.0;
        const double pixels = billboard->m_size.Get(true) * factor;
        // With a position set, the billboard will stand at depth -z; otherwise its current
        // origin's camera depth is used.
        const double depth = positionType > 0 ? -z : worldToCamera.MultPoint(origin)[2];
        const double V = visibleHeight(depth);
        // World size of those pixels at that depth: 40 pixels, V 20, H 400 give 2.
        double s = pixels / (H / V);
        const double ax = ColumnLength(P, 0);
        const double ay = ColumnLength(P, 1);
        const double az = ColumnLength(P, 2);
        if (ax > 0.0) {
            if (s / ax > kMaxRelativeScale)
                s = kMaxRelativeScale * ax;
            if (s / ax < kMinRelativeScale)
                s = kMinRelativeScale * ax;
        }
        auto over = [](double a, double b) { return b > 0.0 ? a / b : a; };
        // Dividing by the parent's axis scales makes the world size s on each axis; a zero-length
        // axis leaves s undivided.
        T->m_scaleFactor.Set(Vec3(over(s, ax), over(s, ay), over(s, az)));
    }

    if (positionType > 0) {
        // Type 1 reads x and y as pixels, other types as percent; x of 0 lands on the left edge
        // and W on the right, in the plane at depth -z.
        const double fx = positionType == 1 ? 1.0 / W : 0.01;
        const double fy = positionType == 1 ? 1.0 / H : 0.01;
        const double V = visibleHeight(-z);
        const double visibleWidth = V * W / H;
        const Vec3 inCamera((billboard->m_x.Get(true) * fx - 0.5) * visibleWidth,
                            (billboard->m_y.Get(true) * fy - 0.5) * V, -z);
        // Camera space to world, then into T's parent frame.
        T->m_translation.Set(Pinv.MultPoint(C.MultPoint(inCamera)));
    }

    // T's undo is turned back on only when the billboard's own undo is enabled.
    if (billboard->IsUndoEnabled())
        T->EnableUndo();
}
