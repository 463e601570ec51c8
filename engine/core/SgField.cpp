/*
 * Implements the base behaviour shared by all fields. That covers registering field classes, no-op
 * defaults for the value methods, and the link to the containing manager. Through that link a
 * write becomes an undo record, a scene-manager update and a change notification. A field keeps
 * its container by itself until it needs a module (its dataflow port) or a snapshot. Then a heap
 * Side, flagged by m_bHasSide, holds the container along with them, and it is freed once both are
 * gone. PostUpdate ends a write: unless quiet, it invalidates the module's outputs and notifies
 * the container.
 */
#include "engine/core/SgField.h"

#include <map>

#include "engine/core/DxModule.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgFieldChange.h"
#include "platform/SgDiagnostics.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgTField.h"
#include "platform/SgError.h"

// Stays zero until AssignClassID takes an id from the family, so only the first call assigns one.
int SgField::s_iClassID = 0;
const char *const SgField::s_lpszClassName = "SgField";

SgField::Family_t &SgField::Family()
{
    // Built on first call, so registration from other static initialisers finds it already
    // constructed.
    static Family_t family("SgField", GetBase());
    return family;
}

int SgField::AssignClassID()
{
    if (!s_iClassID)
        s_iClassID = Family().TakeID();
    return s_iClassID;
}

// The parent id is ignored, and an id of zero registers nothing.
void SgField::RegisterClass(int id, int, const char *name, SgField *(*creator)())
{
    // Field classes keep no parent links: kinds are never tested among them.
    if (id)
        Family().Register(id, name, creator);
}

// A copy stands free: it is no member of the original's container, so its
// writes record nothing and notify nobody, and its death leaves the links
// the original keeps (undo records, fathers of referenced nodes) alone.
SgField::SgField(const SgField &other) : m_bIgnored(other.m_bIgnored), m_bOutputOnly(other.m_bOutputOnly) {}

// Module and snapshot also stay with the target and are never shared with the source.
SgField &SgField::operator=(const SgField &other)
{
    if (this != &other) {
        // The container stays: a field assigned into a node keeps belonging to it.
        m_bIgnored = other.m_bIgnored;
        m_bOutputOnly = other.m_bOutputOnly;
    }
    return *this;
}

// Each step clears its own part of the side, so DropEmptySide then finds it empty and frees it.
SgField::~SgField()
{
    RemoveModule();
    ReleaseSnapshot();
    DropEmptySide();
}

// Base defaults for a class without values: nothing is stored or streamed, and the value pointer
// is null.
void SgField::SetValuePtr(const void *, int, bool, bool) {}

const void *SgField::GetValuePtr(int, bool)
{
    return nullptr;
}

void SgField::WriteToStream(std::ostream &, int, int) {}
void SgField::ReadFromStream(std::istream &, bool) {}
void SgField::DeleteValues(int, int) {}
void SgField::ReadElementFromStream(std::istream &, int, bool, bool) {}
void SgField::Interpolate(SgField *, SgField *, double, SgField *) {}

void SgField::ReportInterpolationRefused(const char *className, SgField *a, SgField *b, SgField *result)
{
    auto name = [](SgField *field) { return field ? field->GetClassName() : "nothing"; };
    SgDiagError("Field", "interpolation of %s needs two operands and a result of that class, not %s, %s and %s; "
                         "the result is left as it is",
                className, name(a), name(b), name(result));
}

// The base reports any two fields as equal.
bool SgField::Compare(SgField *, SgField *)
{
    return true;
}

// With record set and a container given, the field's byte offset from the container's address is
// passed to AddFieldOffset, and its result is returned. For example, a field 48 bytes into its
// container is recorded as 48. Every other case returns true.
bool SgField::SetContainer(SgFieldMngr *container, bool record)
{
    // While a side exists the container is kept there, otherwise in the field itself.
    if (m_bHasSide)
        m_pSide->container = container;
    else
        m_pContainer = container;
    if (!record || !container)
        return true;
    const auto offset = reinterpret_cast<const char *>(this) - reinterpret_cast<const char *>(container);
    return container->AddFieldOffset(static_cast<int>(offset));
}

SgField::Side &SgField::MakeSide()
{
    // Creates the side only once, moving the current container into it.
    if (!m_bHasSide) {
        Side *side = new Side;
        side->container = m_pContainer;
        m_pSide = side;
        m_bHasSide = true;
    }
    return *m_pSide;
}

void SgField::DropEmptySide()
{
    // The side is kept while it holds a module or a snapshot; otherwise the container moves back
    // into the field and the side is deleted.
    if (!m_bHasSide || m_pSide->module || m_pSide->snapshot)
        return;
    Side *side = m_pSide;
    m_bHasSide = false;
    m_pContainer = side->container;
    delete side;
}

void SgField::SetModule(DxModule *module)
{
    if (module) {
        MakeSide().module = module;
    } else if (m_bHasSide) {
        m_pSide->module = nullptr;
        DropEmptySide();
    }
}

void SgField::KeepSnapshot(void *snapshot, void (*release)(void *))
{
    // Any snapshot already held is released before the new one replaces it; a null snapshot only
    // clears.
    ReleaseSnapshot();
    if (!snapshot) {
        DropEmptySide();
        return;
    }
    Side &side = MakeSide();
    side.snapshot = snapshot;
    side.releaseSnapshot = release;
}

// The caller takes ownership: the release function is forgotten, and null comes back when nothing
// is held.
void *SgField::TakeSnapshot()
{
    if (!m_bHasSide)
        return nullptr;
    void *snapshot = m_pSide->snapshot;
    m_pSide->snapshot = nullptr;
    m_pSide->releaseSnapshot = nullptr;
    DropEmptySide();
    return snapshot;
}

void SgField::ReleaseSnapshot()
{
    if (!m_bHasSide || !m_pSide->snapshot)
        return;
    void *snapshot = m_pSide->snapshot;
    void (*release)(void *) = m_pSide->releaseSnapshot;
    // Cleared before release runs, so a release that reaches back into the field finds nothing to
    // release twice.
    m_pSide->snapshot = nullptr;
    m_pSide->releaseSnapshot = nullptr;
    if (release)
        release(snapshot);
}

void SgField::RemoveModule()
{
    // Taken out first: a module's ports may reach back into the field while
    // they disconnect.
    DxModule *module = GetModule();
    if (!module)
        return;
    SetModule(nullptr);
    delete module;
}

void SgField::NotifyParent()
{
    SgFieldMngr *container = GetContainer();
    // Ignored and output-only fields change without telling their container.
    if (container && !m_bIgnored && !m_bOutputOnly)
        container->OnChange(this);
}

// Before a write, whatever the flag, the container's scene manager is updated.
void SgField::PreUpdate(bool)
{
    if (SgFieldMngr *container = GetContainer())
        container->UpdateSceneManager(nullptr);
}

void SgField::PostUpdate(bool quiet)
{
    if (SgFieldMngr *container = GetContainer())
        container->UpdateSceneManager(nullptr);
    // A quiet write still updates the scene manager but skips module invalidation and the
    // container notification.
    if (quiet)
        return;
    if (DxModule *module = GetModule())
        module->InvalidateOutputs(false);
    NotifyParent();
}

static GeneicFieldModule *RequireModule(SgField &field, DxModule *module)
{
    // A null module, or one of any other class, throws SgError naming the field's class.
    auto *fieldModule = dynamic_cast<GeneicFieldModule *>(module);
    if (!fieldModule)
        throw SgError(std::string("field of class ") + field.GetClassName() +
                      " cannot be taken as a dataflow port");
    return fieldModule;
}

DxOutBase &SgField::AsOutput()
{
    // The module is created on first use and kept in the side; later calls reuse it.
    if (!GetModule())
        SetModule(CreateModule());
    return *RequireModule(*this, GetModule())->GetOutput();
}

DxInBase &SgField::AsInput()
{
    if (!GetModule())
        SetModule(CreateModule());
    return *RequireModule(*this, GetModule())->GetInput();
}

// Searches the container's fields by address; null with no container or when the field is not
// among them.
const char *SgField::GetFieldName() const
{
    SgFieldMngr *container = GetContainer();
    if (!container)
        return nullptr;
    const int count = container->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        if (container->GetFieldAddress(i) == this)
            return container->GetFieldName(i);
    }
    return nullptr;
}

// Returns the kind found: 3 for double, 2 for float, 1 for int, and 0 with *out unwritten for any
// other class. For example, an int field holding 7 writes 7.0 and returns 1.
int SgField::CastNumericFieldToDouble(SgField *field, double *out)
{
    if (auto *d = dynamic_cast<SgTField<double, SgFieldDouble> *>(field)) {
        *out = d->Get(true);
        return 3;
    }
    if (auto *f = dynamic_cast<SgTField<float, SgFieldFloat> *>(field)) {
        *out = f->Get(true);
        return 2;
    }
    if (auto *i = dynamic_cast<SgTField<int, SgFieldInt> *>(field)) {
        *out = i->Get(true);
        return 1;
    }
    return 0;
}

namespace {
std::map<std::pair<int, bool>, SgField::ModuleFactory> &ModuleFactories()
{
    // Keyed by type id and whether the field is a vector; built on first use.
    static std::map<std::pair<int, bool>, SgField::ModuleFactory> factories;
    return factories;
}
} // namespace

void SgField::SetModuleFactory(int typeId, bool vector, ModuleFactory factory)
{
    // Replaces any factory already set for the same pair.
    ModuleFactories()[{typeId, vector}] = factory;
}

SgField::ModuleFactory SgField::GetModuleFactory(int typeId, bool vector)
{
    auto it = ModuleFactories().find({typeId, vector});
    return it == ModuleFactories().end() ? nullptr : it->second;
}

SgNode *SgField::UndoRecordingNode() const
{
    SgFieldMngr *container = GetContainer();
    // Only a container that is a node with undo enabled records; the static_cast relies on IsNode.
    if (!container || !container->IsNode())
        return nullptr;
    auto *node = static_cast<SgNode *>(container);
    return node->IsUndoEnabled() ? node : nullptr;
}

void SgField::RecordChange(std::unique_ptr<SgFieldChange> change)
{
    SgNode *node = UndoRecordingNode();
    // A null change, or no recording node, drops the change unrecorded.
    if (node && change)
        SgDocumentLink::RecordFieldChange(node->GetDocument(), this, std::move(change));
}

// The base reports no undo buffer bytes.
std::size_t SgField::UndoBufferBytes(const void *) const
{
    return 0;
}

// Ownership of both buffers passes in. Without a recording node both are released at once through
// release; otherwise the document link takes them along with release.
void SgField::RecordUndo(void *before, void *after, void (*release)(void *))
{
    SgNode *node = UndoRecordingNode();
    if (!node) {
        release(before);
        release(after);
        return;
    }
    SgDocumentLink::RecordField(node->GetDocument(), this, before, after, release);
}
