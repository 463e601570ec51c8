/*
 * Implements the transform node. GetMatrix composes one matrix from the decomposed fields, or
 * returns the general matrix, and DoAction writes that matrix into the state's transform element.
 * The move and turn helpers read the matrix, multiply a step into it and store the product back
 * through SetMatrix, which notifies the node's users. A translation limit is a dataflow module
 * wired between the translation field's output and input. It comes from the installed factory or,
 * without one, from the local clamp, and the destructor drops it before the fields, since it
 * points at the translation field.
 */
#include "engine/nodes/properties/SgTransform.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/DxInput.h"
#include "engine/core/DxOutput.h"
#include "platform/SgDiagnostics.h"

SG_CLASS_SOURCE(SgTransform, SgNode, SgFieldMngr, "SgTransform")

namespace {

// The transform's own clamp, used until the engines library supplies its
// movement constraint. It reads the field's stored value (never the field's
// evaluated one, which it drives itself) and publishes it clamped.
class TranslationClamp : public DxModule, public SgTransform::LimitModule {
public:
    explicit TranslationClamp(SgField *field) : m_pField(field) {}

    // Reads the stored value so the clamp never feeds on its own output; with no field or no
    // stored value it clamps a default-constructed Vec3.
    void Evaluate() override
    {
        Vec3 value;
        if (m_pField) {
            if (const void *stored = m_pField->GetValuePtr(0, false))
                value = *static_cast<const Vec3 *>(stored);
        }
        // Example with limits [0, 5] on an axis: 7 becomes 5 and -2 becomes 0; with crossed limits
        // [5, 0] every value becomes 0.
        for (int i = 0; i < 3; ++i) {
            // The lower limit first, so that crossed limits leave the upper one.
            value[i] = std::min(std::max(value[i], m_min[i]), m_max[i]);
        }
        m_output.set(&value);
    }

    DxInBase &GetInput() override { return m_input; }
    DxOutBase &GetOutput() override { return m_output; }
    // No range check on axis here; SgTransform::SetLimit passes only 0 to 2.
    void SetLimit(int axis, double min, double max) override
    {
        m_min[axis] = min;
        m_max[axis] = max;
    }
    double GetMinVal(int axis) const override { return m_min[axis]; }
    double GetMaxVal(int axis) const override { return m_max[axis]; }

private:
    SgField *m_pField;
    DxInput<Vec3> m_input{this};
    DxOutput<Vec3> m_output{this};
    // Unlimited until SetLimit narrows an axis: clamping against plus or minus DBL_MAX leaves any
    // finite value as it is.
    Vec3 m_min{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    Vec3 m_max{DBL_MAX, DBL_MAX, DBL_MAX};
};

// The installed limit factory; while it is null, SetLimit builds a TranslationClamp.
const SgTransform::LimitModuleFactory *s_limitFactory = nullptr;

// Exact comparisons: GetMatrix uses this test and IsZero to skip a factor that would be the
// identity.
bool IsUnitScale(const Vec3 &s)
{
    return s.x == 1.0 && s.y == 1.0 && s.z == 1.0;
}

bool IsZero(const Vec3 &v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

} // namespace

// Takes effect only for modules made after the call; a transform that already holds a limit keeps
// its module.
void SgTransform::SetLimitModuleFactory(const LimitModuleFactory *factory)
{
    s_limitFactory = factory;
}

const SgTransform::LimitModuleFactory *SgTransform::GetLimitModuleFactory()
{
    return s_limitFactory;
}

SgTransform::SgTransform()
{
    // Zero translation and centre and a unit scale; matrixConfig 0 makes the translation the
    // pivot's position.
    AddField(m_translation, "translation", Vec3(0.0, 0.0, 0.0));
    AddField(m_rotation, "rotation", Rotation());
    AddField(m_center, "center", Vec3(0.0, 0.0, 0.0));
    AddField(m_scaleFactor, "scaleFactor", Vec3(1.0, 1.0, 1.0));
    AddField(m_scaleOrientation, "scaleOrientation", Rotation());
    AddField(m_reset, "reset", static_cast<unsigned short>(0));
    AddField(m_matrixConfig, "matrixConfig", 0);
}

SgTransform::~SgTransform()
{
    // The module reads the translation field: it goes before the fields do.
    m_pLimit.reset();
    m_pGeneral.reset();
}

// The product is T * SO * R * S * SO^-1 * T(-centre), where T holds the translation, plus the
// centre under kPivotOffsetConfig. Ignored fields and identity factors are left out. Example with
// kPivotOffsetConfig, zero translation, centre (1,0,0) and a half turn about z: (1,0,0) goes to 0,
// stays there through the turn, and returns to (1,0,0), so the pivot holds still.
void SgTransform::GetMatrix(Transform3 &matrix)
{
    if (m_pGeneral) {
        matrix = *m_pGeneral;
        return;
    }
    Vec3 t = m_translation.IsIgnored() ? Vec3(0.0, 0.0, 0.0) : m_translation.Get(true);
    const bool pivotIsOffset =
        !m_matrixConfig.IsIgnored() && m_matrixConfig.Get(true) == kPivotOffsetConfig;
    const Vec3 center = m_center.Get(true);
    // The centre is read even when ignored because the last step tests the field again; only a
    // field that is not ignored moves the translation.
    if (pivotIsOffset && !m_center.IsIgnored())
        t = t + center;
    Transform3 m(t);

    const Rotation &so = m_scaleOrientation.Get(true);
    // The same flag guards both ends, so the scale orientation and its inverse are always applied
    // as a pair.
    const bool turnScale = !m_scaleOrientation.IsIgnored() && so.GetAngle() != 0.0;
    if (turnScale)
        m = m * Transform3(so);
    const Rotation &rotation = m_rotation.Get(true);
    if (!m_rotation.IsIgnored() && rotation.GetAngle() != 0.0)
        m = m * Transform3(rotation);
    const Vec3 scale = m_scaleFactor.Get(true);
    if (!m_scaleFactor.IsIgnored() && !IsUnitScale(scale))
        m = m * Transform3(scale, Vec3(0.0, 0.0, 0.0));
    if (turnScale)
        m = m * Transform3(so.Inverse());
    // Taken back whatever "matrixConfig" says: the pivot is what the matrix
    // turns and scales about.
    if (!m_center.IsIgnored() && !IsZero(center))
        m = m * Transform3(Vec3(-center.x, -center.y, -center.z));
    matrix = m;
}

Transform3 SgTransform::GetMatrix()
{
    Transform3 m;
    GetMatrix(m);
    return m;
}

// A turn of exactly zero is stored as a default Rotation. OnChange runs in both branches.
void SgTransform::SetMatrix(const Transform3 &matrix)
{
    if (m_pGeneral) {
        *m_pGeneral = matrix;
    } else {
        Rotation rotation = matrix.GetRotation();
        if (rotation.GetAngle() == 0.0)
            rotation = Rotation();
        m_rotation.Set(rotation);
        m_translation.Set(matrix.GetTranslation());
    }
    OnChange(nullptr);
}

// Post-multiplied, so m acts in the node's own frame: after a quarter turn, MoveRight steps along
// the turned x axis.
SgTransform &SgTransform::operator*=(const Transform3 &m)
{
    SetMatrix(GetMatrix() * m);
    OnChange(nullptr);
    return *this;
}

void SgTransform::LeftMult(const Transform3 &m)
{
    SetMatrix(m * GetMatrix());
    OnChange(nullptr);
}

void SgTransform::MoveRight(double d)
{
    *this *= Transform3(Vec3(d, 0.0, 0.0));
}

void SgTransform::MoveUp(double d)
{
    *this *= Transform3(Vec3(0.0, d, 0.0));
}

void SgTransform::MoveBackward(double d)
{
    *this *= Transform3(Vec3(0.0, 0.0, d));
}

void SgTransform::TurnRight(double a)
{
    *this *= Transform3(Vec3(0.0, 1.0, 0.0), -a);
}

void SgTransform::TurnUp(double a)
{
    *this *= Transform3(Vec3(1.0, 0.0, 0.0), a);
}

void SgTransform::TurnZRight(double a)
{
    *this *= Transform3(Vec3(0.0, 0.0, 1.0), -a);
}

// Pre-multiplied, so the turn is about the parent's y axis through its origin and swings the
// translation round that origin too.
void SgTransform::RotateRight(double a)
{
    LeftMult(Transform3(Vec3(0.0, 1.0, 0.0), -a));
}

void SgTransform::RotateUp(double a)
{
    LeftMult(Transform3(Vec3(1.0, 0.0, 0.0), a));
}

// The translation and centre are read here whether or not they are ignored.
Vec3 SgTransform::GetPivot()
{
    const Vec3 t = m_translation.Get(true);
    if (!m_matrixConfig.IsIgnored() && m_matrixConfig.Get(true) == kPivotOffsetConfig)
        return t + m_center.Get(true);
    return t;
}

// The new centre's landing point under the current matrix becomes the pivot position. With
// kPivotOffsetConfig (k = 1) the translation is stored as that point minus the centre, and
// otherwise as the point itself. Example with config 0, translation (2,0,0), no turn and a zero
// centre: the new centre (1,0,0) lands at (3,0,0), so the translation becomes (3,0,0). The new
// matrix T(3,0,0) * T(-1,0,0) still equals T(2,0,0).
bool SgTransform::ChangePivot(const Vec3 &center, const Rotation &orientation)
{
    if (m_pGeneral) {
        SgDiagWarning("Transform", "SgTransform::ChangePivot: the transform holds a general matrix; "
                                   "its pivot fields are not used");
        return false;
    }
    const Transform3 m = GetMatrix() * Transform3(center);
    const Vec3 landing = m.GetTranslation();
    const double k =
        !m_matrixConfig.IsIgnored() && m_matrixConfig.Get(true) == kPivotOffsetConfig ? 1.0 : 0.0;
    // Conjugated into the new scale orientation, which the matrix applies
    // around the rotation.
    const Rotation rotation = orientation.Inverse() * m.GetRotation() * orientation;

    m_rotation.Set(rotation);
    m_translation.Set(landing - center * k);
    m_center.Set(center);
    m_scaleOrientation.Set(orientation);
    return true;
}

// Asking for the current state again keeps an existing general matrix and sends no change notice.
void SgTransform::MakeGeneral(bool on)
{
    if (on == IsGeneral())
        return;
    if (on)
        m_pGeneral = std::make_unique<Transform3>();
    else
        m_pGeneral.reset();
    OnChange(nullptr);
}

// The first call makes the module and wires it both ways: the field's output feeds the module's
// input, and the module's output drives the field's input. Later calls only change the bounds on
// that same module.
bool SgTransform::SetLimit(ACTION action, AXIS axis, double min, double max)
{
    if (action == LIMIT_REMOVE) {
        // The field's module goes first: its input reads from the limit's output.
        m_translation.RemoveModule();
        m_pLimit.reset();
        OnChange(&m_translation);
        return true;
    }
    if (action != LIMIT_TRANSLATION) {
        SgDiagError("Transform", "SgTransform::SetLimit: unknown action %d; nothing changed", static_cast<int>(action));
        return false;
    }
    if (axis < AXIS_X || axis > AXIS_Z) {
        SgDiagError("Transform", "SgTransform::SetLimit: axis %d is not 0, 1 or 2; nothing changed",
                    static_cast<int>(axis));
        return false;
    }
    if (!m_pLimit) {
        // m_pLimit takes ownership of whatever the factory returns and deletes it with itself.
        m_pLimit.reset(s_limitFactory ? s_limitFactory->MakeLimitModule(&m_translation)
                                      : new TranslationClamp(&m_translation));
        // Only a factory can return null here; nothing is connected yet, so the field stays as it
        // was.
        if (!m_pLimit) {
            SgDiagError("Transform", "SgTransform::SetLimit: no limit module could be made");
            return false;
        }
        static_cast<DxOutBase &>(m_translation).Connect(m_pLimit->GetInput());
        m_pLimit->GetOutput().Connect(static_cast<DxInBase &>(m_translation));
    }
    m_pLimit->SetLimit(axis, min, max);
    // New bounds change the translation the field gives: readers evaluate
    // again, and the node's users hear of it.
    m_pLimit->GetOutput().Invalidate();
    return true;
}

void SgTransform::ApplyMatrix(SgAction *action, const Transform3 &matrix)
{
    SgState *state = action->GetState();
    Mat4 m = matrix.GetMatrix();
    // Any nonzero reset replaces the accumulated transform; zero, or an ignored field, multiplies
    // into it.
    if (!m_reset.IsIgnored() && m_reset.Get(true) != 0)
        TransformElement::Reset(state, this, m);
    else
        TransformElement::Set(state, this, m);
}

void SgTransform::DoAction(SgAction *action)
{
    // The matrix is composed from the fields again on each traversal; nothing is cached between
    // calls.
    ApplyMatrix(action, GetMatrix());
}
