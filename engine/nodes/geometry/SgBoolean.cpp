/*
 * Implements the Boolean node's behaviour around its fields. Libraries fill a static table of
 * action class ids per engine. OnChange refuses an invalid "operation" or "booleanEngine" and
 * writes back the last accepted value. A node whose engine nobody chose takes the host's engine on
 * joining its first document. DoAction runs TraverseOperands (exploded display only), then
 * Evaluate, which creates the registered action, applies it so that it fills the node's result
 * cache, and destroys it, then TraverseResult. Warnings about a bad value are issued once per
 * distinct value through mutable last-reported members. A refused read of "operation" leaves a
 * reason in m_sUnreadOperation, and the reason blocks evaluation until OnChange accepts a new
 * operation.
 */
#include "engine/nodes/geometry/SgBoolean.h"

#include <exception>

#include "engine/core/SgAction.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgModifierStackDisabler.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "platform/SgDiagnostics.h"

namespace {

// How a message names the node: where its file gave it, its kind and its
// name when it has one ("scene.kvrx:12: SgBoolean 'cut'").
std::string Lead(const SgBoolean &node)
{
    return node.GetReadPlacePrefix() + "SgBoolean" +
           (node.GetName().empty() ? std::string() : " '" + node.GetName() + "'");
}

} // namespace

// Every engine stays unregistered until RegisterEngine fills its slot.
int SgBoolean::s_iBoolAactions[SgBoolean::kEngineCount] = {0, 0, 0};

bool SgBoolean::RegisterEngine(int engine, int actionClassId)
{
    if (!IsValidEngine(engine)) {
        SgDiagError("Geometry", "SgBoolean: there is no engine %d (engines are 0..%d); not registered", engine,
                    kEngineCount - 1);
        return false;
    }
    // In the table, 0 means no action. Storing it would unregister the engine instead.
    if (actionClassId == 0) {
        SgDiagError("Geometry", "SgBoolean: engine %d: an action id of 0 is no action; not registered", engine);
        return false;
    }
    s_iBoolAactions[engine] = actionClassId;
    return true;
}

void SgBoolean::UnregisterEngine(int engine)
{
    if (IsValidEngine(engine))
        s_iBoolAactions[engine] = 0;
}

bool SgBoolean::IsEngineRegistered(int engine)
{
    return IsValidEngine(engine) && s_iBoolAactions[engine] != 0;
}

SgBoolean::SgBoolean(int operation)
{
    if (!IsValidOperation(operation)) {
        SgDiagWarning("Geometry", "SgBoolean: operation %d is not 0..3; the node unites its operands", operation);
        operation = kUnion;
    }
    // A new node starts on engine 1. m_iLastEngine starts equal, so a first refusal has a value to
    // restore.
    const int engine = kSolidEngineAlt;
    AddField(m_operation, "operation", operation);
    AddField(m_booleanEngine, "booleanEngine", engine);
    AddField(m_cellSize, "cellSize", 0.085);
    AddField(m_maxCells, "maxCells", 100);
    m_iLastOperation = operation;
    m_iLastEngine = engine;
}

SgBoolean::~SgBoolean()
{
    ClearResultCache();
}

int SgBoolean::GetActionID() const
{
    const int engine = m_booleanEngine.Get();
    if (!IsValidEngine(engine)) {
        // m_iReportedEngine starts at the int maximum, so the first bad value is reported. Later
        // evaluations with the same value stay silent.
        if (m_iReportedEngine != engine) {
            m_iReportedEngine = engine;
            SgDiagWarning("Geometry", "%s: booleanEngine %d is not an engine (0..%d); nothing is built",
                          Lead(*this).c_str(), engine, kEngineCount - 1);
        }
        return 0;
    }
    if (!s_iBoolAactions[engine]) {
        if (m_iReportedEngine != engine) {
            m_iReportedEngine = engine;
            SgDiagWarning("Geometry",
                          "%s: no library registered booleanEngine %d in this program; nothing is built",
                          Lead(*this).c_str(), engine);
        }
        return 0;
    }
    return s_iBoolAactions[engine];
}

int SgBoolean::GetValidOperation() const
{
    const int operation = m_operation.Get();
    if (IsValidOperation(operation))
        return operation;
    // Same once-per-value reporting as for the engine, through m_iReportedOperation.
    if (m_iReportedOperation != operation) {
        m_iReportedOperation = operation;
        SgDiagWarning("Geometry",
                      "%s: operation %d is not 0..3 (union, intersection, difference from the first or "
                      "the last operand); nothing is built",
                      Lead(*this).c_str(), operation);
    }
    return -1;
}

void SgBoolean::OperationRead(bool taken, long long line)
{
    // Consumes the refusal recorded since the last change. It is cleared after the move because a
    // moved-from string has no guaranteed contents.
    const std::string refused = std::move(m_sRefusedOperation);
    m_sRefusedOperation.clear();
    // Nothing to report. m_sUnreadOperation is left as OnChange last set it.
    if (taken && refused.empty())
        return;
    const std::string where = line > 0 ? " on line " + std::to_string(line) : std::string();
    const char *operations = "0 union, 1 intersection, 2 difference from the first operand, 3 from the last";
    m_sUnreadOperation = refused.empty()
                             ? "the operation" + where + " could not be read (" + operations + ")"
                             : "the operation " + refused + where + " is none of " + operations;
}

double SgBoolean::GetCellSize() const
{
    const double size = m_cellSize.Get();
    // NaN fails the comparison too.
    if (!(size >= kMinCellSize))
        return kMinCellSize;
    return size;
}

int SgBoolean::GetMaxCells() const
{
    const int cells = m_maxCells.Get();
    // Clamps to 1 .. kMaxCellsBound: 0 gives 1, and 5000 gives 2000.
    if (cells < 1)
        return 1;
    return cells > kMaxCellsBound ? kMaxCellsBound : cells;
}

int SgBoolean::DeleteChild(SgNode *child)
{
    SgSeparator *separator = GetSeparator();
    return separator ? separator->DeleteChild(child) : 0;
}

void SgBoolean::OnChange(SgField *field)
{
    if (field == &m_operation) {
        const int operation = m_operation.Get();
        // Cleared first, so an accepted value leaves no stale refusal for OperationRead.
        m_sRefusedOperation.clear();
        if (!IsValidOperation(operation)) {
            m_sRefusedOperation = std::to_string(operation);
            SgDiagWarning("Geometry",
                          "%s: operation %d refused (0 union, 1 intersection, 2 and 3 difference); it "
                          "stays %d",
                          Lead(*this).c_str(), operation, m_iLastOperation);
            const int kept = m_iLastOperation;
            // Puts back the last accepted value. The return skips the base notification for the
            // refused one.
            m_operation.SetValuePtr(&kept, -1, false, true);
            return;
        }
        m_iLastOperation = operation;
        // A valid operation set after a refused read makes the node evaluable again.
        m_sUnreadOperation.clear();
    } else if (field == &m_booleanEngine) {
        const int engine = m_booleanEngine.Get();
        if (!IsValidEngine(engine)) {
            SgDiagWarning("Geometry", "%s: booleanEngine %d refused (engines are 0..%d); it stays %d",
                          Lead(*this).c_str(), engine, kEngineCount - 1, m_iLastEngine);
            const int kept = m_iLastEngine;
            m_booleanEngine.SetValuePtr(&kept, -1, false, true);
            return;
        }
        // An engine no library registered is reported when the node is
        // evaluated (GetActionID): files are read before every library may
        // have started.
        m_iLastEngine = engine;
        // The document's own choice must not count as a choice. Otherwise JoiningDocument would
        // read it as one made by a file or caller.
        if (!m_bTakingDocumentEngine)
            m_bEngineChosen = true;
    }
    SgGeometricShape::OnChange(field);
}

void SgBoolean::JoiningDocument(SgDocument *document)
{
    // Chosen before joining, so that the choice is no edit of the document.
    if (!m_bEngineChosen) {
        // Set at once, so only the first document joined is consulted.
        m_bEngineChosen = true;
        const int given = SgDocumentLink::ShapeActionId(document, this);
        // A negative id means the host gives no choice, and the current engine stays.
        if (given >= 0 && !IsValidEngine(given)) {
            SgDiagWarning("Geometry", "SgBoolean: the host's engine %d is not 0..%d; engine %d is used", given,
                          kEngineCount - 1, m_booleanEngine.Get());
        } else if (given >= 0) {
            m_bTakingDocumentEngine = true;
            m_booleanEngine.SetValuePtr(&given, -1, false, false);
            m_bTakingDocumentEngine = false;
        }
    }
    SgGeometricShape::JoiningDocument(document);
}

void SgBoolean::TraverseOperands(SgAction *action)
{
    SgSeparator *separator = GetSeparator();
    if (!action || !IsExploded() || !separator)
        return;
    SgState *state = action->GetState();
    // The push and pop bracket keeps the operands' state changes out of the caller's state. The
    // catch pops before rethrowing so the stack stays balanced.
    action->PushState();
    try {
        SgModifierStack empty;
        ModifierStackElement::Reset(state, separator, empty);
        separator->SgGroup::DoAction(action);
    } catch (...) {
        action->PopState();
        throw;
    }
    action->PopState();
}

SgShape *SgBoolean::Evaluate(SgAction *action)
{
    if (!action)
        return nullptr;
    SgState *state = action->GetState();
    const int id = GetActionID();
    // The solid engine fails the node, and the booleans around it, with the
    // reason; the others build nothing.
    const bool unread = !m_sUnreadOperation.empty() && (id == 0 || id != s_iBoolAactions[kSolidEngine]);
    if (!id || GetValidOperation() < 0 || unread) {
        ExtendStateContext(state);
        return nullptr;
    }
    SgAction *engine = SgAction::Create(id);
    if (!engine) {
        SgDiagError("Geometry", "%s: the action of booleanEngine %d could not be made; nothing is built",
                    Lead(*this).c_str(), m_booleanEngine.Get());
        return nullptr;
    }
    SgState *inner = engine->GetState();
    try {
        // The engine's state starts from the caller's, so it evaluates in the same context.
        inner->Init(state);
        engine->PushState();
        SgModifierStack empty;
        ModifierStackElement::Reset(inner, this, empty);
        // Apply reports a failure of the traversal itself.
        engine->Apply(this);
        engine->PopState();
    } catch (const std::exception &error) {
        SgDiagError("Geometry", "%s: %s; nothing is built", Lead(*this).c_str(), error.what());
    }
    // The engine hands its result back through the node's result cache, not through Apply.
    SgShape *result = GetResultCache();
    ExtendStateContext(state);
    state->RestoreDepth();
    // The engine action is created for each evaluation and destroyed here.
    SgAction::Destroy(engine);
    return result;
}

void SgBoolean::TraverseResult(SgAction *action)
{
    if (!action || !GetResultCache())
        return;
    TraverseShapeResult(action, this);
}

void SgBoolean::DoAction(SgAction *action)
{
    if (!action)
        return;
    if (IsExploded()) {
        TraverseOperands(action);
        // In exploded display a bounding-box action takes only the operands' boxes. The combined
        // result is neither evaluated nor traversed.
        if (IsExploded() && action->GetClassID() == GetBoundingBoxActionClassID())
            return;
    }
    Evaluate(action);
    TraverseResult(action);
}

SG_SHAPE_SOURCE(SgBoolean, SgGeometricShape, "SgBoolean", {.picture = SgShapePicture::kBoolean})
