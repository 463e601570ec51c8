/*
 * Edits the single light held by the selected object, or by the first object or separator of the
 * view scene when nothing is selected. Every setter clamps its value into the dialog's fields,
 * then UpdateLightNode writes all fields into that light and redraws. Kind changes delete the old
 * light and add a new one inside one key point, and the first viewport's head light follows the
 * new light. Cancel reverts the key point and restores the head light captured at construction.
 */
#include "dialogs/CLightDlg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgChoosers.h"

namespace {

// Multiplier from degrees to radians; dividing by it turns radians back into degrees.
constexpr double kDegree = std::numbers::pi / 180.0;

// Clamps into [low, high], but a NaN or infinite input becomes 0.0 rather than keeping the field's
// old value.
double Finite(double value, double low, double high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0;
}

// Depth first, the first node below `node` (itself included) that the test accepts.
SgNode *FindBelow(SgNode *node, bool (*accept)(SgNode *), int depth = 0)
{
    // The depth cap of 256 ends the search on very deep or cyclic graphs rather than overflowing
    // the stack.
    if (!node || depth > 256)
        return nullptr;
    if (accept(node))
        return node;
    // Only groups have children to descend into; any other rejected node ends this branch.
    auto *group = dynamic_cast<SgGroup *>(node);
    if (!group)
        return nullptr;
    for (SgGroup::Position at = group->GetFirst(); at;)
        if (SgNode *found = FindBelow(group->GetNext(at), accept, depth + 1))
            return found;
    return nullptr;
}

// Maps a radio id to a light class id; kNoLight and unknown ids give 0, which AddLight treats as
// nothing to create.
int ClassOfKind(int kind)
{
    switch (kind) {
    case CLightDlg::kDirectional: return SgDirLight::ClassID();
    case CLightDlg::kSpot: return SgSpotLight::ClassID();
    case CLightDlg::kPoint: return SgPointLight::ClassID();
    default: return 0;
    }
}

// The first viewport of the document's first viewer: the view a new light
// is made the light of.
SgViewport *LightDialogFirstViewport(SgDocument *document)
{
    // Null document, no viewer or no viewport all give nullptr, so callers must check before
    // touching the head light.
    SgViewer *viewer = document && document->Viewers().GetViewerCount() > 0 ? document->Viewers().GetViewer(0) : nullptr;
    return viewer && viewer->GetViewportCount() > 0 ? viewer->GetViewport(0) : nullptr;
}

} // namespace

CLightDlg::CLightDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent)
{
    // Remembered so OnCancel can hand this head light back even after AddLight has replaced it.
    if (SgViewport *view = LightDialogFirstViewport(document))
        m_openingViewLight = view->GetHeadLight();
}

CLightDlg::~CLightDlg()
{
    // Closes any key point still open if the dialog is destroyed without OK or Cancel.
    EndKeyPoint();
}

SgLight *CLightDlg::FindLightNode(SgDocument *document, SgSeparator **holder)
{
    SgSeparator *found = nullptr;
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    const int count = selection ? selection->GetSelCount() : 0;
    // With two or more selected, found stays null, so both the holder and the result are null.
    if (count == 1) {
        POSITION at = selection->GetPathList().GetFirst();
        const SgPath path = selection->GetPathList().GetNext(at);
        found = path.IsEmpty() ? nullptr : path.GetObject(true);
    } else if (count == 0 && document) {
        SgViewer *viewer = document->Viewers().GetActiveViewer();
        if (!viewer && document->Viewers().GetViewerCount() > 0)
            viewer = document->Viewers().GetViewer(0);
        SgViewport *viewport = viewer && viewer->GetViewportCount() > 0 ? viewer->GetViewport(0) : nullptr;
        // Searches the viewport's scene when there is one, else the whole document root; objects
        // are preferred over bare separators.
        SgNode *scene = viewport ? viewport->GetNodara() : document->GetRoot();
        SgNode *node = FindBelow(scene, [](SgNode *n) { return dynamic_cast<SgObject *>(n) != nullptr; });
        if (!node)
            node = FindBelow(scene, [](SgNode *n) { return dynamic_cast<SgSeparator *>(n) != nullptr; });
        found = static_cast<SgSeparator *>(node);
    }
    if (holder)
        *holder = found;
    if (!found)
        return nullptr;
    // Only direct children are searched, and the first light found wins.
    for (SgGroup::Position at = found->GetFirst(); at;) {
        SgNode *child = found->GetNext(at);
        if (child && child->IsDerivedFrom(SgLight::ClassID()))
            return static_cast<SgLight *>(child);
    }
    return nullptr;
}

void CLightDlg::AngleToDirection(Vec3 &direction, double alpha, double beta)
{
    // With alpha 90 and beta 0 this gives about (1, 0, 0); alpha turns in the x-z plane from +z
    // toward +x.
    direction = Vec3(std::sin(alpha * kDegree), std::tan(beta * kDegree), std::cos(alpha * kDegree));
}

void CLightDlg::DirectionToAngle(const Vec3 &direction, double &alpha, double &beta)
{
    // For (1, 0, 0): atan2(1, 0) is 90 degrees and asin(0) is 0, so alpha 90 and beta 0.
    alpha = std::atan2(direction.x, direction.z) / kDegree;
    const double length = direction.Length();
    // Near-zero vectors skip the division; the zero vector yields alpha 0 and beta 0.
    const double sine = length < 1e-5 ? direction.y : direction.y / length;
    // The clamp keeps asin defined when rounding pushes the ratio just past ±1.
    beta = std::asin(std::clamp(sine, -1.0, 1.0)) / kDegree;
}

int CLightDlg::GetLightID(const SgLight *light)
{
    if (!light)
        return -1;
    // Compares the exact class, so a subclass of a known light kind also yields -1.
    const int id = light->GetClassID();
    if (id == SgDirLight::ClassID())
        return kDirectional;
    if (id == SgSpotLight::ClassID())
        return kSpot;
    if (id == SgPointLight::ClassID())
        return kPoint;
    return -1;
}

void CLightDlg::OnInitDialog()
{
    InitLightSelection();
}

void CLightDlg::InitLightSelection()
{
    // Opens a key point before reading, so later writes by the setters fall inside it.
    StartKeyPoint();
    SgLight *light = FindLightNode(GetDocument(), nullptr);
    m_light = light;
    if (light) {
        m_activeId = GetLightID(light);
        if (auto *dir = dynamic_cast<SgDirLight *>(light)) {
            // Directional lights leave m_location, m_cutOff and m_dropOff as they were, and point
            // lights leave the direction; those stale fields are written back only to kinds that
            // use them.
            m_direction = dir->m_direction.Get();
        } else if (auto *spot = dynamic_cast<SgSpotLight *>(light)) {
            m_direction = spot->m_direction.Get();
            m_location = spot->m_location.Get();
            m_cutOff = spot->m_cutOffAngle.Get();
            m_dropOff = spot->m_dropOffRate.Get();
        } else if (auto *point = dynamic_cast<SgPointLight *>(light)) {
            m_location = point->m_location.Get();
        }
        DirectionToAngle(m_direction, m_alpha, m_beta);
        m_on = light->m_on.Get() != 0;
        m_color = light->m_color.Get();
        // An intensity of 0.333 becomes 33.3 and is truncated to 33; NaN reads as 0.
        m_intensity = static_cast<int>(std::trunc(Finite(light->m_intensity.Get() * 100.0, 0.0, 100.0)));
    } else {
        // Field values stay as they were, so GetGroups shows no controls.
        m_activeId = kNoLight;
    }
    // Reading writes nothing: the light keeps its values (an intensity of
    // 0.333 stays so) until the user changes one.
    RedrawViewers();
}

CLightDlg::Groups CLightDlg::GetGroups() const
{
    Groups groups;
    // Spot lights use all four groups; unknown ids use none.
    switch (m_activeId) {
    case kDirectional: groups.direction = true; break;
    case kSpot: groups.direction = groups.location = groups.cutOff = groups.dropOff = true; break;
    case kPoint: groups.location = true; break;
    default: break;
    }
    return groups;
}

void CLightDlg::UpdateLightNode()
{
    // The scene changed under the dialog (an undo in the main window took
    // the light away, or another took its place): nothing is written into
    // a light that is no longer there; the dialog shows what is.
    if (m_light && FindLightNode(GetDocument(), nullptr) != m_light.get()) {
        // The dialog's values are dropped and the dialog re-reads whatever light is found now.
        TellGone("The light this dialog edited is gone", "Light", true);
        InitLightSelection();
        return;
    }
    if (SgLight *light = m_light.get()) {
        if (auto *dir = dynamic_cast<SgDirLight *>(light)) {
            dir->m_direction = m_direction;
        } else if (auto *spot = dynamic_cast<SgSpotLight *>(light)) {
            spot->m_direction = m_direction;
            spot->m_location = m_location;
            spot->m_cutOffAngle = static_cast<float>(m_cutOff);
            spot->m_dropOffRate = static_cast<float>(m_dropOff);
        } else if (auto *point = dynamic_cast<SgPointLight *>(light)) {
            point->m_location = m_location;
        }
        light->m_on = static_cast<unsigned short>(m_on ? 1 : 0);
        light->m_color = m_color;
        // Percent back to a 0..1 factor: 33 is written as 0.33.
        light->m_intensity = static_cast<float>(m_intensity / 100.0);
    }
    RedrawViewers();
    // Runs even when there is no light, so listeners hear of every control change.
    NotifyChanged();
}

void CLightDlg::SetDirection(int axis, double value)
{
    if (axis < 0 || axis > 2)
        return;
    // Out-of-range axes are ignored; after the new component is stored, both angles are recomputed
    // from the whole vector.
    m_direction[axis] = Finite(value, -1000.0, 1000.0);
    DirectionToAngle(m_direction, m_alpha, m_beta);
    UpdateLightNode();
}

void CLightDlg::SetAlpha(double alpha)
{
    // The direction is rebuilt from both angles, so any length the vector had is replaced.
    m_alpha = Finite(alpha, -360.0, 360.0);
    AngleToDirection(m_direction, m_alpha, m_beta);
    UpdateLightNode();
}

void CLightDlg::SetBeta(double beta)
{
    m_beta = Finite(beta, -360.0, 360.0);
    AngleToDirection(m_direction, m_alpha, m_beta);
    UpdateLightNode();
}

void CLightDlg::SetLocation(int axis, double value)
{
    if (axis < 0 || axis > 2)
        return;
    m_location[axis] = Finite(value, -1000.0, 1000.0);
    UpdateLightNode();
}

void CLightDlg::SetCutOffAngle(double degrees)
{
    m_cutOff = Finite(degrees, 0.0, 360.0);
    UpdateLightNode();
}

void CLightDlg::SetDropOffRate(double rate)
{
    m_dropOff = Finite(rate, 0.0, 128.0);
    UpdateLightNode();
}

void CLightDlg::SetIntensity(int percent)
{
    // Out-of-range percents are clamped, so 150 is stored as 100.
    m_intensity = std::clamp(percent, 0, 100);
    UpdateLightNode();
}

void CLightDlg::SetOn(bool on)
{
    m_on = on;
    UpdateLightNode();
}

void CLightDlg::SetColor(int red, int green, int blue)
{
    // 128 becomes about 0.502; values outside 0..255 are clamped first.
    m_color = Color(std::clamp(red, 0, 255) / 255.0, std::clamp(green, 0, 255) / 255.0,
                    std::clamp(blue, 0, 255) / 255.0, 1.0);
    UpdateLightNode();
}

bool CLightDlg::AddLight(int kind)
{
    SgSeparator *holder = nullptr;
    // Holder is filled even when it holds no light, so a new light can be added to it.
    SgLight *old = FindLightNode(GetDocument(), &holder);
    const int classId = ClassOfKind(kind);
    SgLight *made = nullptr;
    if (auto *object = dynamic_cast<SgObject *>(holder)) {
        // SgObject holders create the light themselves; on a plain separator, the old light is
        // deleted before the new one goes in front.
        made = object->AddLight(nullptr, classId);
    } else if (holder && classId > 0) {
        // A plain separator holds its light at the front.
        SgRef<SgLight> light;
        if (kind == kDirectional)
            light = new SgDirLight;
        else if (kind == kSpot)
            light = new SgSpotLight;
        else
            light = new SgPointLight;
        if (old)
            holder->DeleteChild(old);
        // made stays null when insertion fails, and the null is still passed to the head light and
        // m_light below.
        if (holder->AddChildBefore(light.get(), nullptr))
            made = light.get();
    }
    m_light = made;
    if (SgViewport *view = LightDialogFirstViewport(GetDocument()))
        view->SetHeadLight(made);
    return made != nullptr;
}

void CLightDlg::DeleteActiveLight()
{
    SgSeparator *holder = nullptr;
    SgLight *light = FindLightNode(GetDocument(), &holder);
    if (light && holder) {
        // Holds a reference so the light stays alive while it is detached and while either delete
        // call runs.
        SgRef<SgLight> keep(light);
        // A zero from DeletePropertyNode means the light was not removed as a property, so it is
        // removed as a plain child.
        if (holder->DeletePropertyNode(light) == 0)
            holder->DeleteChild(light);
    }
    m_light = nullptr;
}

void CLightDlg::OnLight(int kind)
{
    if (kind != kDirectional && kind != kSpot && kind != kPoint && kind != kNoLight)
        return;
    // Choosing the active kind again does nothing, so the light is not rebuilt.
    if (kind == m_activeId)
        return;
    // The old light's going and the new one's coming are one change: one
    // undo gives the former light back, never an object without any.
    StartKeyPoint();
    if (m_light)
        DeleteActiveLight();
    // Set before AddLight, although InitLightSelection afterwards re-derives it from the light
    // actually found.
    m_activeId = kind;
    if (kind != kNoLight)
        AddLight(kind);
    InitLightSelection();
}

void CLightDlg::OnDeleteLight()
{
    if (FindLightNode(GetDocument(), nullptr))
        DeleteActiveLight();
    InitLightSelection();
}

void CLightDlg::OnOK()
{
    // Ends the key point before the base class closes the dialog, so the edits stay as one undo
    // step.
    EndKeyPoint();
    CCadDlg::OnOK();
    RedrawViewers();
}

void CLightDlg::OnCancel()
{
    // Reverts the edits first; the head light is restored separately from the value captured in
    // the constructor.
    RevertKeyPoint();
    if (SgViewport *view = LightDialogFirstViewport(GetDocument()))
        view->SetHeadLight(m_openingViewLight.get());
    CCadDlg::OnCancel();
    RedrawViewers();
}

void CLightDlg::OnChooseColor()
{
    // Truncates rather than rounds: 0.502 × 255 is 128.01, which becomes 128 and matches what
    // SetColor stored.
    auto byte = [](float component) { return std::uint8_t(std::clamp(component, 0.0f, 1.0f) * 255.0f); };
    const SgRgb8 present{byte(m_color.r), byte(m_color.g), byte(m_color.b)};
    if (const std::optional<SgRgb8> chosen = ChooseColor(present))
        SetColor(chosen->r, chosen->g, chosen->b);
}
