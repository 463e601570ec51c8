/*
 * Drives the document's animation manager from the dialog's frame slider, frame field, resolution
 * slider and buttons. It keeps those fields in step and redraws the viewers after each move, and
 * every change ends in NotifyChanged. OnPlayPause only toggles a flag; while it is set, slider and
 * frame edits move the controls but not the scene, and recording is refused. OnTimer steps time by
 * m_resolution and wraps past the last frame to the first. OnAnimationAlongPath wires a spline
 * engine so that an object's translation follows a selected curve.
 */
#include "dialogs/CAnimationDlg.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/engines/SgSplineEngine.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"

CAnimationDlg::CAnimationDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent) {}

void CAnimationDlg::OnInitDialog()
{
    m_frameSlider = 0;
    m_resolutionSlider = 50;
    NotifyChanged();
}

SgAnimationMngr *CAnimationDlg::Manager() const
{
    SgDocument *document = GetDocument();
    // A missing document gives a null manager, which every caller checks.
    return document ? document->GetAnimationMngr() : nullptr;
}

double CAnimationDlg::GetCurrentTime() const
{
    const SgAnimationMngr *manager = Manager();
    return manager ? manager->GetCurrentTime() : 0.0;
}

void CAnimationDlg::SetCurrentTime(double t)
{
    if (SgAnimationMngr *manager = Manager())
        manager->SetCurrentTime(t);
}

void CAnimationDlg::DoPlay(double t)
{
    SgDocument *document = GetDocument();
    SgAnimationMngr *manager = Manager();
    if (!manager)
        return;
    manager->Play(t);
    // The document is reached only after a manager came from it, so it is not null here.
    if (document->Viewers().GetViewerCount() > 0)
        document->Viewers().RedrawAllViewers();
}

void CAnimationDlg::OnFrameSlider(int position)
{
    // The slider position, clamped, also becomes the frame number. OnFrameEdit instead keeps and
    // plays a typed frame outside the range: -5 plays -5 while the slider shows 0.
    m_frameSlider = std::clamp(position, 0, kFrameMax);
    m_frameNumber = m_frameSlider;
    // While playing, the timer owns the time, so only the controls move.
    if (!m_playing)
        DoPlay(m_frameSlider);
    NotifyChanged();
}

void CAnimationDlg::OnFrameEdit(int frame)
{
    m_frameNumber = frame;
    m_frameSlider = std::clamp(frame, 0, kFrameMax);
    if (!m_playing)
        DoPlay(frame);
    NotifyChanged();
}

void CAnimationDlg::OnResolutionSlider(int position)
{
    m_resolutionSlider = std::clamp(position, 0, kResolutionMax);
    // Maps the slider onto 0.1..1 logarithmically. At kResolutionMax the step is 10^0 = 1; at 0 it
    // is 10^-1 = 0.1; halfway it is 10^-0.5 ≈ 0.316.
    m_resolution = std::pow(10.0, double(m_resolutionSlider - kResolutionMax) / kResolutionMax);
    NotifyChanged();
}

void CAnimationDlg::SetResolution(double resolution)
{
    // A non-finite value leaves the resolution as it was, but the change is still notified.
    if (std::isfinite(resolution))
        m_resolution = std::clamp(resolution, 0.0, 100.0);
    NotifyChanged();
}

void CAnimationDlg::MoveTo(double t)
{
    // Truncated and bounded before the int cast so a huge time cannot overflow it. A time of 12.7
    // shows frame 12 but plays 12.7.
    const int frame = static_cast<int>(std::clamp(std::trunc(t), -1e9, 1e9));
    m_frameSlider = std::clamp(frame, 0, kFrameMax);
    m_frameNumber = frame;
    DoPlay(t);
    NotifyChanged();
}

void CAnimationDlg::OnPrevKey()
{
    if (SgAnimationMngr *manager = Manager())
        MoveTo(manager->GetPrevFrameTime(manager->GetCurrentTime()));
}

void CAnimationDlg::OnNextKey()
{
    if (SgAnimationMngr *manager = Manager())
        MoveTo(manager->GetNextFrameTime(manager->GetCurrentTime()));
}

void CAnimationDlg::OnRecord()
{
    SgAnimationMngr *manager = Manager();
    // Records at the slider's frame, which is the typed frame clamped into 0..kFrameMax.
    if (manager && !m_playing)
        manager->Record(m_frameSlider);
    NotifyChanged();
}

void CAnimationDlg::OnPlayPause()
{
    m_playing = !m_playing;
    NotifyChanged();
}

void CAnimationDlg::OnTimer()
{
    SgAnimationMngr *manager = Manager();
    if (!manager)
        return;
    // With current 9.8, resolution 0.5 and last frame 10, t is 10.3, so it wraps to the first
    // frame's time.
    double t = manager->GetCurrentTime() + m_resolution;
    if (t > manager->GetLastFrameTime())
        t = manager->GetFirstFrameTime();
    DoPlay(t);
    // Rounded to the nearest frame, where MoveTo truncates.
    const int frame = static_cast<int>(std::clamp(std::trunc(t + 0.5), -1e9, 1e9));
    m_frameSlider = std::clamp(frame, 0, kFrameMax);
    m_frameNumber = frame;
    NotifyChanged();
}

bool CAnimationDlg::OnAnimationAlongPath()
{
    SgDocument *document = GetDocument();
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    SgAnimationMngr *manager = document ? document->GetAnimationMngr() : nullptr;
    // Exactly two must be selected: first the object to move, then the curve.
    if (!selection || !manager || selection->GetSelCount() != 2)
        return false;
    POSITION at = selection->GetPathList().GetFirst();
    const SgPath first = selection->GetPathList().GetNext(at);
    SgPath second = selection->GetPathList().GetNext(at);
    auto *object = first.IsEmpty() ? nullptr : dynamic_cast<SgObject *>(first.GetObject(true));
    // ExtendToShape must succeed so that the path's last element is the shape. It must then be an
    // SgPolyLine, which spline kinds here also are.
    if (!object || second.IsEmpty() || !second.ExtendToShape())
        return false;
    auto *curve = dynamic_cast<SgPolyLine *>(second.GetLastElement());
    SgTransform *transform = curve ? object->GetTransform(true) : nullptr;
    if (!transform)
        return false;
    // The engine is held by the inputs it drives.
    SgRef<SgSplineEngine> engine(new SgSplineEngine);
    // The manager's trajectory parameter drives the engine's u. The curve's points and closed flag
    // feed it, and a spline adds its cache, its type, and its weights or control points.
    manager->m_TrajectoryParam.AsOutput().Connect(engine->m_u);
    curve->m_coordinates.AsOutput().Connect(engine->m_coords);
    curve->m_closed.AsOutput().Connect(engine->m_closed);
    if (auto *spline = dynamic_cast<SgSpline *>(curve)) {
        spline->m_nodeCache.AsOutput().Connect(engine->m_nodeCache);
        spline->m_curveType.AsOutput().Connect(engine->m_type);
        if (auto *bspline = dynamic_cast<SgBSpline *>(spline))
            bspline->m_weights.AsOutput().Connect(engine->m_weights);
        else if (auto *bezier = dynamic_cast<SgBezierSpline *>(spline))
            bezier->m_cntrlPoints.AsOutput().Connect(engine->m_cntrlPoints);
    }
    // Returns the result of this last connection alone; the inputs already connected above are
    // kept either way.
    return engine->m_point.Connect(transform->m_translation.AsInput());
}
