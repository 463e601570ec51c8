/*
 * Aligns the selected objects to a reference object live, axis by axis, while the dialog's boxes
 * and point choices change. SetSelectionList copies the paths and holds their nodes, and
 * OnInitDialog takes the last path off as the reference and opens a key point. From then on, each
 * setter records its choice and checks through StillAligning that everything is still in the
 * scene. It then aligns one axis or, when a box is cleared, reverts the key point and replays the
 * boxes still checked. OK ends the key point and Cancel reverts it.
 */
#include "dialogs/CAlignDlg.h"

#include <algorithm>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"

// Indexed by Point. Only indices 0..3 ever reach SgAlign, cast straight to its AlignPoint.
const char *const CAlignDlg::kPointNames[5] = {"MINIMUM", "CENTER", "MAXIMUM", "PIVOT", "DEFAULT"};

CAlignDlg::CAlignDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent) {}

CAlignDlg::~CAlignDlg()
{
    // Ends the key point so what was aligned stays as one undo step.
    EndKeyPoint();
}

void CAlignDlg::SetSelectionList(const SgPathList &paths)
{
    m_paths = paths;
    // Rebuilt from every non-null node of every path, the reference's included, since it is still
    // in m_paths here.
    m_held.clear();
    for (POSITION at = m_paths.GetFirst(); at;) {
        const SgPath path = m_paths.GetNext(at);
        for (SgNode *node : path.GetNodes())
            if (node)
                m_held.emplace_back(node);
    }
}

void CAlignDlg::OnInitDialog()
{
    m_objectsPoint = kCenter;
    m_referencePoint = kDefault;
    // With one path, it becomes the reference and m_paths ends empty, so Usable stays false. With
    // none, no key point is opened.
    if (m_paths.GetCount() >= 1) {
        m_reference = m_paths.GetAt(m_paths.GetLast());
        m_paths.RemoveAt(m_paths.GetLast());
        StartKeyPoint();
    }
}

bool CAlignDlg::Usable() const
{
    return !m_reference.IsEmpty() && m_reference.GetObject(true) && m_paths.GetCount() > 0;
}

SgAlign::AlignPoint CAlignDlg::ObjectsPoint() const
{
    // Clamped so kDefault (4) or a stray value never reaches SgAlign; 7 becomes kPivot.
    return static_cast<SgAlign::AlignPoint>(std::clamp(m_objectsPoint, 0, 3));
}

SgAlign::AlignPoint CAlignDlg::ReferencePoint() const
{
    // "DEFAULT": the point chosen for the objects.
    if (m_referencePoint == kDefault)
        return ObjectsPoint();
    return static_cast<SgAlign::AlignPoint>(std::clamp(m_referencePoint, 0, 3));
}

void CAlignDlg::AlignPosition(int axis)
{
    if (!Usable())
        return;
    m_align.Align(m_paths, m_reference, ObjectsPoint(), ReferencePoint(), static_cast<SgAlign::AlignAxis>(axis),
                  m_affectPivot);
}

void CAlignDlg::AlignOrientation(int axis)
{
    // Counts the checked orientation boxes, the one just set included. With X and Z checked, set
    // is 2, so every call passes -1 ("several") instead of its own axis. The axis is recorded even
    // when nothing can be aligned.
    const int set = int(m_orientation[0]) + int(m_orientation[1]) + int(m_orientation[2]);
    m_lastOrientationAxis = set < 2 ? axis : -1;
    if (!Usable())
        return;
    m_align.AlignOrientation(m_paths, m_reference, ObjectsPoint(), ReferencePoint(),
                             static_cast<SgAlign::AlignAxis>(m_lastOrientationAxis), m_affectPivot);
}

void CAlignDlg::ReAlignSelection(bool revert)
{
    // What was aligned so far is taken back inside a fresh key point.
    if (revert && RevertKeyPoint())
        StartKeyPoint();
    // Positions are replayed before orientations, each in X, Y, Z order.
    for (int axis = 0; axis < 3; ++axis)
        if (m_position[axis])
            AlignPosition(axis);
    for (int axis = 0; axis < 3; ++axis)
        if (m_orientation[axis])
            AlignOrientation(axis);
    RedrawViewers();
}

bool CAlignDlg::StillAligning() const
{
    // Nothing to align is no loss: callers go on, and the align calls return at once.
    if (!Usable())
        return true;
    // The loop stops at the first object no longer in the scene.
    bool there = IsInScene(m_reference.GetObject(true));
    for (POSITION at = m_paths.GetFirst(); at && there;)
        there = IsInScene(m_paths.GetNext(at).GetObject(true));
    // Aligning by a reference that went, or moving an object that went,
    // would change what the scene no longer shows (or shows where the
    // user did not ask).
    if (!there)
        TellGone("An object this dialog aligns is gone", "Align", false);
    return there;
}

void CAlignDlg::SetPosition(int axis, bool on)
{
    if (axis < 0 || axis > 2)
        return;
    m_position[axis] = on;
    if (!StillAligning())
        return;
    // Checking adds this axis on top of what is there. Clearing has no single-axis undo here, so
    // the whole key point is reverted and the remaining checks are replayed.
    if (on)
        AlignPosition(axis);
    else
        ReAlignSelection(true);
    // Only position changes reselect; orientation changes do not.
    if (SgDocument *document = GetDocument())
        if (SgSelectionHandler *selection = document->GetSelectionHandler())
            selection->ReselectAll();
    RedrawViewers();
}

void CAlignDlg::SetOrientation(int axis, bool on)
{
    if (axis < 0 || axis > 2)
        return;
    m_orientation[axis] = on;
    if (!StillAligning())
        return;
    if (on)
        AlignOrientation(axis);
    else
        ReAlignSelection(true);
    RedrawViewers();
}

void CAlignDlg::SetObjectsPoint(int point)
{
    // The objects' point has no DEFAULT, so 0..3, while the reference's allows 4. Both re-apply on
    // top without reverting.
    m_objectsPoint = std::clamp(point, 0, 3);
    if (!StillAligning())
        return;
    ReAlignSelection(false);
}

void CAlignDlg::SetReferencePoint(int point)
{
    m_referencePoint = std::clamp(point, 0, 4);
    if (!StillAligning())
        return;
    ReAlignSelection(false);
}

void CAlignDlg::OnApply()
{
    // What was aligned so far stays; the checks start over.
    StartKeyPoint();
    std::fill(std::begin(m_position), std::end(m_position), false);
    std::fill(std::begin(m_orientation), std::end(m_orientation), false);
}

void CAlignDlg::OnOK()
{
    EndKeyPoint();
    RedrawViewers();
    CCadDlg::OnOK();
}

void CAlignDlg::OnCancel()
{
    RevertKeyPoint();
    RedrawViewers();
    CCadDlg::OnCancel();
}
