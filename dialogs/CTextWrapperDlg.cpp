/*
 * Builds a text object on a curve, giving it a random material, a copy of the document font and a
 * path modifier, and adds it to the scene only at the first change or at OK.
 * UpdateWrapperFunctions rebuilds the modifier's offset, rotation, scale and path functions from
 * the check boxes and the phase, and swaps the bevel profile when it changes. Each change first
 * goes through StillPlaced, which places the object on first use and detects its removal by undo.
 * Play turns undo recording off and OnTimer advances the phase each tick; StopPlaying restores the
 * recording state and is called on every exit path.
 */
#include "dialogs/CTextWrapperDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/actions/SgCopyAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/handlers/SgTool.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/viewer/SgViewer.h"
#include "solids/modifiers/SgPathModifier.h"


namespace {

struct ProfilePoint {
    double x, y;
};
// One point list per profile, indexed by m_profile; the array's size is tied to kProfileCount.
const std::vector<ProfilePoint> kProfiles[CTextWrapperDlg::kProfileCount] = {
    {{0, -0.2}, {0, 0.2}},
    {{0.018, -0.3}, {0.018, 0.25}, {0, 0.3}},
    {{0, -0.2}, {0, 0.1}, {0.028, 0.15}, {0, 0.2}},
};

// Path functions handed to modifiers: the modifier and its undo records hold
// them as plain pointers, so they live as long as the process.
std::mutex g_pathLock;
std::vector<std::unique_ptr<CircFunc>> &PathFunctions()
{
    // Allocated once and never deleted, so it is not destroyed at exit and the pointers it hands
    // out remain valid.
    static auto *functions = new std::vector<std::unique_ptr<CircFunc>>;
    return *functions;
}

CircFunc *NewPathFunction(double phase)
{
    std::lock_guard<std::mutex> hold(g_pathLock);
    // Each function gets radius 4 and rate 2, the lock guarding the shared vector.
    PathFunctions().push_back(std::make_unique<CircFunc>(4.0, 2.0, phase));
    return PathFunctions().back().get();
}

void SetParams(SgVFFloat &params, float a, float b, float c)
{
    // The modifier's parameter fields take exactly three values.
    const float values[3] = {a, b, c};
    params.SetVals(3, values);
}

} // namespace

Vec3 CircFunc::operator()(double t) const
{
    const double angle = m_k * t + m_phase;
    // At t = 0 with phase 0 and r = 4, this gives (4, 0, 0); y rises 0.08 per unit of t, the x
    // radius grows by k·t and the z radius shrinks by 0.4·t.
    return Vec3(std::cos(angle) * (m_r + m_k * t), 0.08 * t, std::sin(angle) * (m_r - 0.4 * t));
}

CTextWrapperDlg::CTextWrapperDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent)
{
    m_object = new SgObject(true, true);
    m_textNode = new SgBText;
    m_modifier = new SgPathModifier;
    m_material = new SgMaterial;
    // All four functions start empty, so nothing deforms the text until a check box is applied.
    m_modifier->m_offsetFunc.Set(CountPtr<R2Func>());
    m_modifier->m_scaleFunc.Set(CountPtr<R2Func>());
    m_modifier->m_rotationFunc.Set(CountPtr<R1Func>());
    m_modifier->m_pathFunc.Set(nullptr);
    // Edits made to the modifier are kept out of the undo record.
    m_modifier->DisableUndo();
}

CTextWrapperDlg::~CTextWrapperDlg()
{
    StopPlaying();
}

void CTextWrapperDlg::OnInitDialog()
{
    SgDocument *document = GetDocument();
    // The m_bPrepared guard makes repeated calls do nothing, so the object is never built twice.
    if (!document || !document->GetRoot() || m_bPrepared)
        return;
    // 1. The curve: the one selected object's, else a vertical segment.
    SgPolyLine *curve = nullptr;
    SgSelectionHandler *selection = document->GetSelectionHandler();
    if (selection && selection->GetSelCount() == 1) {
        SgObject *objects[1] = {nullptr};
        if (selection->GetSelectedObjects(1, objects, nullptr) == 1 && objects[0])
            curve = objects[0]->GetObjectPolyline();
    }
    // With no usable selection, a vertical segment from y -0.3 to 0.3 serves as the curve.
    if (!curve) {
        curve = new SgPolyLine;
        curve->m_coordinates.AddVal(Vec3(0, -0.3, 0));
        curve->m_coordinates.AddVal(Vec3(0, 0.3, 0));
    }
    // 2. The text on it.
    m_textNode->SetPolyline(curve, 0, true);
    m_textNode->m_text.Set(m_text);
    m_object->AddChild(m_textNode.get());
    // 3. A random colour, the document's font and the modifier.
    if (SgMaterial *material = SgTool::BuildRandomMaterial())
        m_material = material;
    m_object->AddPropertyNode(m_material.get(), true);
    if (SgFont *font = document->GetDefaultFont()) {
        // The text gets a copy, not the document's own font node; if the copy fails, no font node
        // is added.
        SgCopyAction copy;
        if (copy.Apply(font) && copy.GetResult())
            m_object->AddPropertyNode(copy.GetResult(), true);
    }
    m_object->AddPropertyNode(m_modifier.get(), true);
    // Resets the step and its text form to 0.3.
    SetDelta(0.3);
    m_bPrepared = true;
}

bool CTextWrapperDlg::Place()
{
    SgDocument *document = GetDocument();
    if (m_bPlaced)
        return true;
    if (!m_bPrepared || !document || !document->GetRoot())
        return false;
    // 4. Into the scene, centred: at the first change or at OK, so that
    // opening the dialog changes nothing in the scene.
    CCadDlg::Acting acting(*this);
    // Placed under the document root; the object is centred only after the first redraw.
    document->GetRoot()->AddChild(m_object.get());
    RedrawViewers();
    m_object->AlignToCenter();
    // Only the first viewer's scene manager is turned off.
    if (SgViewer *viewer = document->Viewers().GetViewerCount() > 0 ? document->Viewers().GetViewer(0) : nullptr)
        viewer->SetSceneManagerEnabled(false);
    m_bPlaced = true;
    return true;
}

void CTextWrapperDlg::SetPhase(double phase)
{
    if (std::isfinite(phase))
        m_dPhase = std::clamp(phase, -kMaxPhase, kMaxPhase);
}

void CTextWrapperDlg::SetDelta(double delta)
{
    if (!std::isfinite(delta))
        return;
    m_dDelta = std::clamp(delta, -kMaxPhase, kMaxPhase);
    char text[32];
    // %g writes 0.3 as "0.3"; a request of 20 is clamped to 12 and shown as "12".
    std::snprintf(text, sizeof text, "%g", m_dDelta);
    m_deltaText = text;
}

void CTextWrapperDlg::SetDeltaText(const std::string &text)
{
    char *end = nullptr;
    const double delta = std::strtod(text.c_str(), &end);
    // Rejects empty text and trailing characters, so "0.5x" leaves the step unchanged; "nan"
    // parses but SetDelta ignores it.
    if (text.empty() || end != text.c_str() + text.size())
        return;
    SetDelta(delta);
}

void CTextWrapperDlg::UpdateWrapperFunctions()
{
    SgPathModifier &modifier = *m_modifier;
    CountPtr<R2Func> offset, scale;
    CountPtr<R1Func> rotation;
    // An unchecked box leaves its pointer empty, so the Set calls below clear that function.
    if (m_checks[kOffset]) {
        offset = CountPtr<R2Func>(new Sin2Func);
        SetParams(modifier.m_offsetParams, 0.13f, 0.0f, 6.28f);
    }
    if (m_checks[kRotate]) {
        rotation = CountPtr<R1Func>(new SinFunc);
        SetParams(modifier.m_rotationParams, 0.3f, 0.0f, 6.28f);
    }
    if (m_checks[kScale]) {
        scale = CountPtr<R2Func>(new SinBias2Func);
        SetParams(modifier.m_scaleParams, 0.3f, 0.0f, 6.28f);
    }
    // One path function per dialog, moved to the new phase.
    R3Func *path = nullptr;
    if (m_checks[kPath]) {
        // The path function is made once and then re-phased, so repeated updates do not grow the
        // process-wide list.
        if (!m_pPathFunc)
            m_pPathFunc = NewPathFunction(m_dPhase);
        m_pPathFunc->SetPhase(m_dPhase);
        path = m_pPathFunc;
    }
    // m_lastProfile starting at -1 forces the profile to be written on the first update.
    if (m_profile != m_lastProfile) {
        m_lastProfile = m_profile;
        if (auto *profile = dynamic_cast<SgPolyLine *>(m_textNode->GetProfile())) {
            // The profile rewrite is kept out of undo, and undo is turned back on only if it was
            // on before.
            const bool undo = profile->IsUndoEnabled();
            profile->DisableUndo();
            profile->m_coordinates.SetCount(0);
            for (const ProfilePoint &p : kProfiles[m_profile])
                profile->m_coordinates.AddVal(Vec3(p.x, p.y, 0.0));
            if (undo)
                profile->EnableUndo();
        }
    }
    modifier.m_phase.Set(m_dPhase);
    modifier.m_offsetFunc.Set(offset);
    modifier.m_rotationFunc.Set(rotation);
    // The same pointer at a new phase only notifies the parent; an unchecked path sets null.
    if (modifier.m_pathFunc.Get(false) == path && path)
        modifier.m_pathFunc.NotifyParent(); // the same function at a new phase
    else
        modifier.m_pathFunc.Set(path);
    modifier.m_scaleFunc.Set(scale);
}

bool CTextWrapperDlg::StillPlaced()
{
    // The first change places the object instead of checking for it.
    if (!m_bPlaced)
        return Place();
    if (IsInScene(m_object.get()))
        return true;
    // A main-window undo took the text out of the scene: nothing is
    // changed in it, and a playback has nothing left to move.
    StopPlaying();
    TellGone("The text this dialog placed is gone", "Text Along a Path", false);
    return false;
}

void CTextWrapperDlg::OnTextChanged(const std::string &text)
{
    // The text is stored only once the object is placed.
    if (text.empty() || !StillPlaced())
        return;
    m_text = text;
    m_textNode->m_text.Set(text);
    RedrawViewers();
}

void CTextWrapperDlg::OnChecksOrPhase()
{
    // Ignored while playing, because each timer tick applies the functions itself.
    if (m_bPlaying || !StillPlaced())
        return;
    UpdateWrapperFunctions();
    RedrawViewers();
}

void CTextWrapperDlg::OnProfile()
{
    if (!StillPlaced())
        return;
    // Cycles 0, 1, 2, 0.
    m_profile = (m_profile + 1) % kProfileCount;
    UpdateWrapperFunctions();
    RedrawViewers();
}

void CTextWrapperDlg::OnPlay()
{
    SgDocument *document = GetDocument();
    if (!m_bPlaying) {
        // Placed while undo still records: playing turns it off.
        if (!StillPlaced())
            return;
        m_bPlaying = true;
        if (document) {
            // Saved so StopPlaying can restore the recording state that was in force before
            // playback.
            m_bUndoBefore = document->IsUndoRecording();
            document->SetUndoRecording(false);
        }
    } else {
        StopPlaying();
    }
}

void CTextWrapperDlg::StopPlaying()
{
    if (!m_bPlaying)
        return;
    m_bPlaying = false;
    if (GetDocument())
        GetDocument()->SetUndoRecording(m_bUndoBefore);
}

void CTextWrapperDlg::OnTimer()
{
    if (!StillPlaced())
        return;
    // The functions use the current phase, which is then advanced for the next tick.
    UpdateWrapperFunctions();
    m_dPhase += m_dDelta;
    if (std::abs(m_dPhase) > kPhaseWrap)
        m_dPhase = std::fmod(m_dPhase, kPhaseWrap);
    RedrawViewers();
}

void CTextWrapperDlg::OnOK()
{
    StopPlaying();
    // OK without a change keeps the text as the dialog shows it.
    Place();
    CCadDlg::OnOK();
}

void CTextWrapperDlg::OnCancel()
{
    // Stops playback first so undo recording is restored before the base class handles the cancel.
    StopPlaying();
    CCadDlg::OnCancel();
}

void CTextWrapperDlg::OnClose()
{
    StopPlaying();
    CCadDlg::OnClose();
}
