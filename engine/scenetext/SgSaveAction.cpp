#include "engine/scenetext/SgSaveAction.h"
#include "engine/core/SgModifier.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgParametricFormat.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1DeclaredFields.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/DxModule.h"
#include "engine/core/FieldModule.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/groups/SgUnknownNode.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/nodes/helpers/SgGrid.h"
#include "platform/SgError.h"

SG_ACTION_SOURCE(SgSaveAction, "SgSaveAction")

namespace {

// Names of classes that the writer passes over: editing machinery that lives
// in the graph but is no part of the scene. Looked up by name because their
// libraries register them, when at all, after this action.
const char *const kUnwrittenClasses[] = {"SgManipulator", "SgAxis", "SgEventHandler"};

// The camera block lists these first, in this order; perspective cameras give
// their height first, orthographic ones their height angle.
const char *const kCameraFieldsPerspective[] = {"position", "orientation", "farDistance", "nearDistance",
                                                 "height",   "heightAngle", "aspectRatio", "targetDistance"};
const char *const kCameraFieldsOrthographic[] = {"position", "orientation", "farDistance", "nearDistance",
                                                  "heightAngle", "height",  "aspectRatio", "targetDistance"};

// The modifier a gizmo group is written as (the rest of the group is the
// editor's gizmo geometry, built again when the gizmo is asked for).
SgNode *GizmoGroupModifier(SgNode *group)
{
    const int modifierId = SgModifier::ClassID();
    auto *asGroup = dynamic_cast<SgGroup *>(group);
    return asGroup && modifierId ? asGroup->FindFirstNode(modifierId, {}, nullptr, true) : nullptr;
}

// Whether the text leaves the node out as gizmo geometry: every way up from
// it ends beside the modifier of a gizmo group. depth bounds the walk over
// node references that lead in a circle.
bool IsGizmoGeometry(SgNode *node, int depth = 0)
{
    const SgFatherList &fathers = node->GetFatherList();
    if (fathers.empty() || depth > 32)
        return false;
    for (SgNode *father : fathers) {
        if (father->GetClassID() == SgGizmoGroup::ClassID()) {
            if (node == GizmoGroupModifier(father))
                return false;
        } else if (!IsGizmoGeometry(father, depth + 1)) {
            return false;
        }
    }
    return true;
}

// Whether some way up from `from` reaches the node the text is written from
// or a scene root. A father that reaches neither belongs to nothing the text
// holds: an undone step kept for Redo, say, still holding its profile. Past a
// bound the walk gives up and counts the father, which only costs a name.
bool SaveReachesWrittenTop(SgNode *from, const SgNode *top, const std::unordered_set<const SgNode *> &also)
{
    constexpr size_t kMostNodesWalked = 4096;
    std::vector<SgNode *> work{from};
    std::unordered_set<const SgNode *> seen{from};
    while (!work.empty()) {
        SgNode *node = work.back();
        work.pop_back();
        if (node == top || node->IsRoot() || also.count(node))
            return true;
        for (SgNode *father : node->GetFatherList()) {
            if (!seen.insert(father).second)
                continue;
            if (seen.size() > kMostNodesWalked)
                return true;
            work.push_back(father);
        }
    }
    return false;
}

// Whether the node is met more than once in the text: its fathers that the
// text leaves out (a gizmo's wire box holding the modifier's gizmo
// transform, the gizmo's control of the modifier, whatever lies outside the
// graph being written) do not count.
bool SharedInText(SgNode *node, const SgNode *top, const std::unordered_set<const SgNode *> &also)
{
    const SgFatherList &fathers = node->GetFatherList();
    if (fathers.size() < 2)
        return false;
    int written = 0;
    for (SgNode *father : fathers) {
        const bool left = father->GetClassID() == SgGizmoGroup::ClassID() ? node != GizmoGroupModifier(father)
                                                                            : IsGizmoGeometry(father);
        if (!left && SaveReachesWrittenTop(father, top, also) && ++written > 1)
            return true;
    }
    return false;
}

// True when one of the node's own fields leads straight back to it: a
// node-pointer field holding it, or a field driven by another of its fields.
// True when the block written for `node` refers to the node from inside:
// through a field that points at it or is driven by it, directly or through
// what the block writes inline (the sources of its connections, the nodes of
// its node fields, its children), which may lead back round a loop of any
// length. A node already written stands there as a USE and leads nowhere.
bool RefersToItself(SgNode *node, const std::unordered_map<const SgFieldMngr *, NodeID> &written)
{
    std::vector<SgFieldMngr *> pending{node};
    std::unordered_set<const SgFieldMngr *> seen{node};
    bool found = false;
    auto reach = [&](SgFieldMngr *next) {
        if (!next || found)
            return;
        if (next == node) {
            found = true;
            return;
        }
        if (!written.count(next) && seen.insert(next).second)
            pending.push_back(next);
    };
    while (!pending.empty() && !found) {
        SgFieldMngr *container = pending.back();
        pending.pop_back();
        const int count = container->GetFieldsCount();
        for (int i = 0; i < count && !found; ++i) {
            SgField *field = container->GetFieldAddress(i);
            if (!field)
                continue;
            if (!field->IsVector() && field->GetTypeId() == SgFieldNodePtr)
                reach(static_cast<SgFNodePtr *>(field)->Get(true).get());
            DxOutBase *source = field->GetModuleSource();
            DxModule *module = source ? source->GetModule() : nullptr;
            if (!module)
                continue;
            if (module->GetModuleKind() == DxModule::kField) {
                auto *fieldModule = dynamic_cast<GeneicFieldModule *>(module);
                SgField *sourceField = fieldModule ? fieldModule->GetFieldContainer() : nullptr;
                reach(sourceField ? sourceField->GetContainer() : nullptr);
            } else if (module->GetModuleKind() == DxModule::kEngine) {
                reach(dynamic_cast<SgFieldMngr *>(module));
            }
        }
        if (!container->IsNode())
            continue;
        auto *inner = static_cast<SgNode *>(container);
        if (inner->IsGroup() && !inner->IsBuiltinMacro()) {
            for (int i = 0; i < inner->GetNumChildren() && !found; ++i)
                reach(inner->GetChild(i));
        }
        if (auto *shape = inner->IsGeometricShape() ? dynamic_cast<SgGeometricShape *>(inner) : nullptr)
            reach(shape->PeekSeparator());
    }
    return found;
}

// Plain cameras are written as camera blocks; taken at start-up, or on first
// use when the camera class registered later.
int s_iCameraClassID = 0;

int CameraClassID()
{
    if (!s_iCameraClassID)
        s_iCameraClassID = SgCamera::ClassID();
    return s_iCameraClassID;
}

} // namespace

void SgSaveAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitGeneric);
    tables.Visit(SgGizmoGroup::ClassID(), VisitGizmoGroup);
    tables.Visit(SgGrid::ClassID(), VisitGeneric);
    tables.VisitByName("SgParametricModel", VisitParametric);
    tables.VisitByName("SgParametricObject", VisitParametric);
    if (const int camera = CameraClassID())
        tables.Visit(camera, VisitCamera);
    for (const char *name : kUnwrittenClasses)
        tables.VisitByName(name, VisitNothing);
}

SgSaveAction::SgSaveAction(bool skipRoots) : m_bSkipRoots(skipRoots) {}

SgSaveAction::~SgSaveAction() = default;

void SgSaveAction::WriteHeader(int version)
{
    if (!m_pStream)
        throw SgStateError("SgSaveAction: no stream to write the header to");
    *m_pStream << Vrml1Format::kHeaderPrefix << version << '\n';
}

NodeID SgSaveAction::GetWrittenID(const SgNode *node) const
{
    auto found = m_mapWritten.find(node);
    return found == m_mapWritten.end() ? NodeID() : found->second;
}

SgSaveAction::BlockScope::BlockScope(SgSaveAction &action, const SgFieldMngr *container, int levels)
    : m_action(action), m_container(container), m_levels(levels)
{
    // The reader refuses text nested deeper than this (a "DEF" prefix counts
    // as a level of its own there); such a graph, or one that holds itself
    // through its node-pointer fields, is refused here rather than written
    // into a file that cannot be read back.
    if (m_action.m_nDepth + levels > Vrml1InStream::kMaxNesting)
        throw SgError("SgSaveAction: the graph is nested deeper than " +
                      std::to_string(Vrml1InStream::kMaxNesting) + " levels and cannot be written");
    m_action.m_nDepth += levels;
    m_action.m_inProgress.insert(container);
}

SgSaveAction::BlockScope::~BlockScope()
{
    m_action.m_nDepth -= m_levels;
    m_action.m_inProgress.erase(m_container);
}

void SgSaveAction::WriteNodeName(Vrml1Stream &stream, SgNode *node)
{
    if (!node || node->GetName().empty())
        return;
    stream << "NodeName\t";
    Vrml1Format::WriteQuoted(stream.getStream(), node->GetName());
    stream << '\n';
}

// --- Visitors -----------------------------------------------------------------

void SgSaveAction::VisitGeneric(SgAction *action, SgNode *node)
{
    static_cast<SgSaveAction *>(action)->WriteNodeBlock(node, false);
}

void SgSaveAction::VisitParametric(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgSaveAction *>(action);
    if (!self->m_pStream)
        throw SgStateError("SgSaveAction: no stream to write to");
    if (!self->IsWritable(node))
        return;
    BlockScope scope(*self, node, 2);
    SgWriteParametric(self, node);
}

void SgSaveAction::WriteChildren(SgNode *node)
{
    if (auto *group = dynamic_cast<SgGroup *>(node))
        group->SgGroup::DoAction(this);
}

void SgSaveAction::VisitCamera(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgSaveAction *>(action);
    if (node->GetClassID() == CameraClassID())
        self->WriteCameraBlock(node, false);
    else
        self->WriteNodeBlock(node, false);
}

void SgSaveAction::VisitGizmoGroup(SgAction *action, SgNode *node)
{
    if (SgNode *modifier = GizmoGroupModifier(node))
        static_cast<SgSaveAction *>(action)->WriteNodeBlock(modifier, false);
}

// --- Blocks ---------------------------------------------------------------------

namespace {

// A word the reader takes back as this one word: no blanks, brackets,
// quotes, comment or control characters, and not the start of a number.
bool IsPlainWord(const std::string &word)
{
    if (word.empty())
        return false;
    const char first = word[0];
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
        return false;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f || std::strchr("{}[](),\"#", c))
            return false;
    }
    return true;
}

// The keyword a node of an unknown kind is written under: its kind, unless
// the reader would take that word for something else (a class of its own, a
// word of the text's grammar), which would make the node another one.
std::string UnknownKeyword(SgUnknownNode *node, bool nested)
{
    const std::string &kind = node->m_kind.Get(true);
    // A kind that names a class of this system is kept too: the block opens
    // with the node's declaration, which tells the reader that the node
    // describes itself. Keywords read before any class is looked for are
    // not, nor the document's sections where one could stand (at the top).
    using Vrml1Format::KeywordKind;
    const Vrml1Format::Keyword *special = Vrml1Format::FindKeyword(kind);
    const bool readFirst = special && (special->kind == KeywordKind::Scenario ||
                                       special->kind == KeywordKind::ParametricModel ||
                                       special->kind == KeywordKind::ParametricObject);
    const bool plain = IsPlainWord(kind) && kind != "DEF" && kind != "USE" && kind != "NULL" &&
                       kind != "NodeName" && kind != "NodeID" && kind != "fields" && kind != "isA" &&
                       !readFirst && (nested || !SgOpenAction::IsDocumentSection(kind)) &&
                       !Vrml1Format::FindRedirect(kind, Vrml1Format::kDialect1);
    return plain ? kind : Vrml1Format::KeywordForContainer(node);
}

// Whether the text is one whole value as the reader takes it back.
bool IsWholeValue(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in);
    stream.SetNotifyUser(false);
    std::string read;
    return Vrml1DeclaredFields::ReadValueText(stream, read) && read == text && stream.AtEnd() &&
           stream.GetMessages().empty();
}

// The count a node field's value holds; -1 when it is no count.
long long NodeCount(const std::string &text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(text);
}

// Whether every field holds its constructed value, without a connection.
bool AtDefaults(SgNode *node)
{
    SgRef<SgFieldMngr> fresh(SgFieldMngr::Create(node->GetClassID()));
    if (!fresh)
        return false;
    for (int i = 0; i < node->GetFieldsCount(); ++i) {
        SgField *field = node->GetFieldAddress(i);
        SgField *made = fresh->GetFieldAddress(i);
        if (!field || !made || field->GetModuleSource() || !field->Compare(field, made))
            return false;
    }
    return true;
}

} // namespace

bool SgSaveAction::IsWritable(SgNode *node) const
{
    if (!node)
        return false;
    if (m_bSkipRoots && node->IsRoot())
        return false;
    // Tools and handlers are editing state, never scene content.
    if (node->IsTool())
        return false;
    // An object a tool is still drawing is not scene content yet, nor is the
    // transform a manipulator gave an object that had none until it moves.
    if (node->IsTemporary() && (!node->IsDerivedFrom(SgTransform::ClassID()) || AtDefaults(node)))
        return false;
    const unsigned offset = static_cast<unsigned>(node->GetClassID() - kFirstNodeClassID);
    if (offset < static_cast<unsigned>(kVisitorTableSize) && s_pfnMethodsMap[offset] == VisitNothing)
        return false;
    return true;
}

bool SgSaveAction::WriteDefUse(SgNode *node, bool mustName)
{
    Vrml1Stream &out = *m_pStream;
    // Whatever made the node need a name the first time, once it is in the
    // text under a name every later meeting refers to that block.
    auto written = m_mapWritten.find(node);
    if (written != m_mapWritten.end()) {
        // A connection's source is followed by its output's name.
        if (auto named = m_namesWritten.find(node); named != m_namesWritten.end())
            out << "USE " << named->second << (mustName ? ' ' : '\n');
        else
            out << "USE " << written->second << (mustName ? ' ' : '\n');
        return false;
    }
    const SgNode *top = m_CurrentPath.GetCount() > 0 ? m_CurrentPath.GetNodes().front() : node;
    const bool shared = SharedInText(node, top, m_alsoWritten);
    const bool needsName = mustName || shared || node->IsConnected() || node->DrivesAnInput();
    if (!needsName)
        return true;
    // A node that is named only because the text holds it more than once,
    // and that has a name and no id (as a file of another program names its
    // nodes), keeps that name: connections, tracks and formulas name their
    // nodes by id, and nodes that have one keep it.
    if (!mustName && !node->IsConnected() && !node->DrivesAnInput() && CanDefineByName(node) &&
        !RefersToItself(node, m_mapWritten)) {
        const std::string &name = node->GetName();
        m_mapWritten.emplace(node, NodeID());
        m_namesWritten.emplace(node, name);
        m_defNamesTaken.insert(name);
        out << "DEF " << name << ' ';
        return true;
    }
    // A node copied from another, or a file read in twice, carries an id that
    // another node of this graph may already have been written under: the
    // later one takes a new id of its own (and keeps it, so that everything
    // that names it by id afterwards names the right node).
    NodeID &id = node->GetID();
    for (int attempt = 0; id.IsNull() || m_idsWritten.count(id); ++attempt) {
        if (attempt > 1000000)
            throw SgError("SgSaveAction: no free persistent id for a shared node");
        node->AssignID();
    }
    m_mapWritten.emplace(node, id);
    m_idsWritten.emplace(id, node);
    out << "DEF " << id << ' ';
    return true;
}

bool SgSaveAction::CanDefineByName(SgNode *node) const
{
    // A node with a port may be named by id from the sections written after
    // the scene (the tracks of a scenario, the formulas of a model).
    if (!node->GetID().IsNull() || node->AnyFieldHasModule())
        return false;
    const std::string &name = node->GetName();
    NodeID parsed;
    return IsPlainWord(name) && name != "DEF" && name != "USE" && name != "NULL" && name != "NodeName" &&
           name != "NodeID" && name != "fields" && name != "isA" && !Vrml1Format::ParseNodeID(name, parsed) &&
           !m_defNamesTaken.count(name);
}

SgFieldMngr *SgSaveAction::FreshOfClass(int classId)
{
    auto found = m_fresh.find(classId);
    if (found != m_fresh.end())
        return found->second.get();
    SgRef<SgFieldMngr> fresh(SgFieldMngr::Create(classId));
    SgFieldMngr *raw = fresh.get();
    m_fresh.emplace(classId, std::move(fresh));
    return raw;
}

void SgSaveAction::WriteContainer(SgFieldMngr *container)
{
    if (!container)
        return;
    if (container->IsNode()) {
        WriteNodeBlock(static_cast<SgNode *>(container), false);
        return;
    }
    if (!m_pStream)
        throw SgStateError("SgSaveAction: no stream to write to");
    BlockScope scope(*this, container, 1);
    *m_pStream << Vrml1Format::KeywordForContainer(container) << " {\n";
    WriteFields(container);
    *m_pStream << "}\n";
}

void SgSaveAction::WriteNodeBlock(SgNode *node, bool mustName)
{
    if (!m_pStream)
        throw SgStateError("SgSaveAction: no stream to write to");
    if (!IsWritable(node))
        return;
    if (node->GetClassID() == CameraClassID()) {
        WriteCameraBlock(node, mustName);
        return;
    }
    auto *shape = node->IsGeometricShape() ? dynamic_cast<SgGeometricShape *>(node) : nullptr;
    if (shape && m_nExportCaches > 0) {
        // Exported for other programs: the built mesh stands for the shape,
        // at the shape's size.
        if (SgShape *result = shape->GetResultCache()) {
            const Vec3 scale = shape->GetResultScale();
            SgRef<SgShape> &sized = m_sizedResults[{result, {scale.x, scale.y, scale.z}}];
            if (!sized)
                sized = shape->GetSizedResult();
            Traverse(sized ? sized.get() : result);
            return;
        }
    }
    const size_t named = m_mapWritten.size();
    if (!WriteDefUse(node, mustName))
        return;
    const bool defined = m_mapWritten.size() > named;
    BlockScope scope(*this, node, defined ? 2 : 1);
    Vrml1Stream &out = *m_pStream;
    auto *unknown = node->GetClassID() == SgUnknownNode::ClassID() ? static_cast<SgUnknownNode *>(node) : nullptr;
    const bool nested = m_CurrentPath.GetCount() > 0 && m_CurrentPath.GetNodes().front() != node;
    out << (unknown ? UnknownKeyword(unknown, nested) : Vrml1Format::KeywordForContainer(node)) << " {\n";
    // The name after "DEF" is known to the reader only once the block is
    // done; a reference to the node from inside its own block needs the id
    // line at the top.
    if (defined && RefersToItself(node, m_mapWritten))
        out << "NodeID " << node->GetID() << '\n';
    WriteNodeName(out, node);
    if (node->GetClassID() == SgTransform::ClassID() && static_cast<SgTransform *>(node)->IsGeneral())
        WriteGeneralMatrix(static_cast<SgTransform *>(node)->GetMatrix());
    else if (unknown)
        WriteDeclaredFields(unknown);
    else
        WriteFields(node);
    if (shape && !node->IsBuiltinMacro()) {
        if (SgSeparator *separator = shape->GetSeparator())
            WriteNodeBlock(separator, false);
    } else if (shape) {
        WriteAddedToPrimitive(shape);
    }
    if (node->IsGroup() && !node->IsBuiltinMacro()) {
        // Every child, whatever a switch has chosen or the node's own
        // traversal would visit: the file holds the whole content.
        if (auto *group = dynamic_cast<SgGroup *>(node)) {
            group->SgGroup::DoAction(this);
        } else {
            for (int i = 0; i < node->GetNumChildren(); ++i) {
                SgNode *child = node->GetChild(i);
                m_CurrentPath.Append(child);
                Traverse(child);
                m_CurrentPath.DeleteLast();
            }
        }
    }
    out << "}\n";
}

// A camera field fed by a connection: the camera block has plain values only.
static bool HasConnectedField(SgNode *node)
{
    const int count = node->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        SgField *field = node->GetFieldAddress(i);
        DxOutBase *source = field ? field->GetModuleSource() : nullptr;
        if (source && source->GetModule())
            return true;
    }
    return false;
}

void SgSaveAction::WriteAddedToPrimitive(SgGeometricShape *shape)
{
    // A primitive builds itself from the first nodes of its separator, which
    // a new one of its class holds too; only what follows them is content.
    // One that has not made its own yet holds nothing else either.
    if (shape->HeldNodesPending() || !shape->PeekSeparator())
        return;
    SgSeparator *separator = shape->GetSeparator();
    auto *fresh = dynamic_cast<SgGeometricShape *>(FreshOfClass(shape->GetClassID()));
    SgSeparator *freshSeparator = fresh ? fresh->GetSeparator() : nullptr;
    const int own = freshSeparator ? freshSeparator->GetNumChildren() : 0;
    if (!separator || separator->GetNumChildren() <= own)
        return;
    BlockScope scope(*this, separator, 1);
    *m_pStream << "Separator {\n";
    for (int i = own; i < separator->GetNumChildren(); ++i) {
        SgNode *child = separator->GetChild(i);
        m_CurrentPath.Append(child);
        Traverse(child);
        m_CurrentPath.DeleteLast();
    }
    *m_pStream << "}\n";
}

void SgSaveAction::WriteCameraBlock(SgNode *camera, bool mustName)
{
    auto *plain = dynamic_cast<SgCamera *>(camera);
    if (plain && !HasConnectedField(camera)) {
        Vrml1Stream &out = *m_pStream;
        auto written = m_mapWritten.find(camera);
        if (written != m_mapWritten.end()) {
            out << "USE " << written->second << (mustName ? ' ' : '\n');
            return;
        }
        // Shared through the id line inside the block rather than "DEF".
        const bool needsName = mustName || camera->GetFatherList().size() > 1 || camera->IsConnected() ||
                               camera->DrivesAnInput();
        if (needsName) {
            NodeID &id = camera->GetID();
            for (int attempt = 0; id.IsNull() || m_idsWritten.count(id); ++attempt) {
                if (attempt > 1000000)
                    throw SgError("SgSaveAction: no free persistent id for a shared node");
                camera->AssignID();
            }
            m_mapWritten.emplace(camera, id);
            m_idsWritten.emplace(id, camera);
        }
        BlockScope scope(*this, camera, 1);
        out.WriteCamera(*plain, needsName);
        out << '\n';
        return;
    }
    const size_t named = m_mapWritten.size();
    if (!WriteDefUse(camera, mustName))
        return;
    BlockScope scope(*this, camera, m_mapWritten.size() > named ? 2 : 1);
    Vrml1Stream &out = *m_pStream;
    out << Vrml1Format::KeywordForContainer(camera) << " {\n";
    WriteNodeName(out, camera);
    // Every field, defaults included, in the camera block's order; the
    // keyword carries "perspective", which is written only when driven.
    auto *perspective = dynamic_cast<SgFUShort *>(camera->GetFieldAddressByName("perspective"));
    const bool isPerspective = !perspective || perspective->Get(true) != 0;
    const auto &order = isPerspective ? kCameraFieldsPerspective : kCameraFieldsOrthographic;
    for (const char *name : order) {
        if (SgField *field = camera->GetFieldAddressByName(name))
            WriteFieldLine(camera, field, name, nullptr, false);
    }
    const int count = camera->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        const char *name = camera->GetFieldName(i);
        SgField *field = camera->GetFieldAddress(i);
        if (!field || !name)
            continue;
        bool listed = false;
        for (const char *orderName : order)
            listed = listed || std::string_view(orderName) == name;
        if (listed)
            continue;
        if (field == perspective && perspective->Get(true) <= 1) {
            DxOutBase *source = field->GetModuleSource();
            if (!source || !source->GetModule())
                continue;
        }
        WriteFieldLine(camera, field, name, nullptr, false);
    }
    out << "}\n";
}

// --- Fields -----------------------------------------------------------------------

void SgSaveAction::WriteDeclaredFields(SgUnknownNode *node)
{
    Vrml1Stream &out = *m_pStream;
    const std::vector<std::string> &types = node->m_declaredTypes.GetValues();
    const std::vector<std::string> &names = node->m_declaredNames.GetValues();
    const std::vector<std::string> &values = node->m_declaredValues.GetValues();
    const std::vector<NodePtr> &nodes = node->m_declaredNodes.GetValues();
    const std::string kind = UnknownKeyword(node, true);
    const size_t count = std::min(types.size(), names.size());
    // What the text cannot hold is refused before a word is written: the
    // save stops rather than write a file that reads back otherwise.
    size_t nodesNeeded = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string &value = i < values.size() ? values[i] : std::string();
        const bool ofNodes = SgUnknownNode::IsNodeType(types[i]);
        const long long held = ofNodes ? NodeCount(value) : 0;
        const bool fits = IsPlainWord(types[i]) && IsPlainWord(names[i]) &&
                          (value.empty() || (ofNodes ? held >= 0 && (held <= 1 || SgUnknownNode::IsNodeListType(types[i]))
                                                     : IsWholeValue(value)));
        if (!fits)
            throw SgError("SgSaveAction: the declared field \"" + names[i] + "\" of the " + kind +
                          " node has no text form; the scene is not saved");
        if (ofNodes && !value.empty())
            nodesNeeded += static_cast<size_t>(held);
    }
    if (nodesNeeded > nodes.size())
        throw SgError("SgSaveAction: the declared node fields of the " + kind + " node name " +
                      std::to_string(nodesNeeded) + " nodes and hold " + std::to_string(nodes.size()) +
                      "; the scene is not saved");
    out << "\tfields [";
    for (size_t i = 0; i < count; ++i)
        out << (i ? ", " : " ") << types[i] << ' ' << names[i];
    out << " ]\n";
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string &value = i < values.size() ? values[i] : std::string();
        if (value.empty())
            continue;
        out << '\t' << names[i] << ' ';
        if (!SgUnknownNode::IsNodeType(types[i])) {
            out << value << '\n';
            continue;
        }
        const auto held = static_cast<size_t>(NodeCount(value));
        if (!SgUnknownNode::IsNodeListType(types[i])) {
            WriteDeclaredNode(nodes[next++].get());
            continue;
        }
        if (held == 0) {
            out << "[ ]\n";
            continue;
        }
        out << "[\n";
        for (size_t k = 0; k < held; ++k) {
            if (k > 0)
                out << ",\n";
            WriteDeclaredNode(nodes[next++].get());
        }
        out << "]\n";
    }
}

void SgSaveAction::WriteDeclaredNode(SgNode *node)
{
    Vrml1Stream &out = *m_pStream;
    if (!node || !IsWritable(node)) {
        out << "NULL\n";
        return;
    }
    WriteNodeBlock(node, false);
}
