// What a host reads and writes by name: field values in their scene text,
// nodes found by name or through the selection, nodes made by class name and
// put into the scene, bounding boxes, and the layer table.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/core/DxModule.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "facade/SceneAccess.h"
#include "utilities/math/NumberText.h"

#include "facade/Workspace.h"
#include "platform/SgDiagnostics.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {

// Class names are formed as "Sg" + name in a buffer of this size.
constexpr size_t kClassNameRoom = 224;
// A walk up the fathers of a node never goes deeper than this.
constexpr int kMaxDepth = 100000;

// Whether `node` is `ancestor` or lies below it.
bool IsAtOrBelow(const SgNode *node, const SgNode *ancestor, int depth = 0)
{
    if (node == ancestor)
        return true;
    if (!node || depth > kMaxDepth)
        return false;
    for (SgNode *father : node->GetFatherList())
        if (father->IsGroup() && IsAtOrBelow(father, ancestor, depth + 1))
            return true;
    return false;
}

// An edit the object model records nothing of (a node's name, a link
// between fields) as one record of the document's history, undone and
// redone by `apply`; the record holds `subject` while it stands.
void RecordEdit(SgDocument *document, SgFieldMngr *subject, SgUndoInfo::ApplyFn apply)
{
    if (document && document->IsUndoRecording())
        document->History().AddUndoInfo(new SgUndoInfo(subject, std::move(apply)));
}

// The container whose field or engine a link's source is, held while a
// record may link it again; none when nothing counts its references.
SgRef<SgFieldMngr> HoldSourceOf(DxOutBase *source)
{
    DxModule *module = source ? source->GetModule() : nullptr;
    SgFieldMngr *container = nullptr;
    if (auto *port = dynamic_cast<GeneicFieldModule *>(module))
        container = port->GetFieldContainer() ? port->GetFieldContainer()->GetContainer() : nullptr;
    else
        container = dynamic_cast<SgFieldMngr *>(module);
    return container && container->GetRefCount() > 0 ? SgRef<SgFieldMngr>(container) : SgRef<SgFieldMngr>();
}

} // namespace

// ---- Fields -------------------------------------------------------------------------------------------

SgField *SceneAccess::GetField(SgNode *node, const char *name)
{
    return node && name ? node->GetFieldAddressByName(name) : nullptr;
}

std::string SceneAccess::GetFieldStr(SgNode *node, const char *name)
{
    // Read as SetFieldValue writes it: "name" is the node's name.
    if (node && name && std::strcmp(name, "name") == 0)
        return node->GetName();
    SgField *field = GetField(node, name);
    if (!field)
        return "";
    std::ostringstream text;
    field->WriteToStream(text, 0, -1);
    return text.str();
}

SgField *SceneAccess::FindField(const char *nodeName, const char *fieldName, SgViewer *)
{
    // Every viewer of the document shows its scene root.
    SgNode *node = FindNode(nodeName, static_cast<SgNode *>(nullptr));
    return GetField(node, fieldName);
}

std::string SceneAccess::GetFieldValue(const char *nodeName, const char *fieldName)
{
    return GetFieldStr(FindNode(nodeName, static_cast<SgNode *>(nullptr)), fieldName);
}

double SceneAccess::GetFieldDouble(const char *nodeName, const char *fieldName)
{
    const std::string text = GetFieldValue(nodeName, fieldName);
    double value = 0.0;
    if (std::sscanf(text.c_str(), "%lf", &value) != 1)
        return 0.0;
    return value;
}

std::optional<double> SceneAccess::NonFiniteIn(SgField *field, const char *text)
{
    if (!field || !text)
        return std::nullopt;
    return Vrml1Format::NonFiniteIn(field, text);
}

bool SceneAccess::HoldsFiniteValue(SgField *field)
{
    if (!field)
        return true;
    std::ostringstream text;
    field->WriteToStream(text, 0, -1);
    return !NonFiniteIn(field, text.str().c_str());
}

namespace {

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

int SceneAccess::SetFieldValue1(SgField *field, const char *text)
{
    if (!field || !text)
        return 0;
    if (NonFiniteIn(field, text))
        return 0;
    // One word for a number field of one value is judged as a file's reader
    // judges it (a whole number in hexadecimal, or written 2.0 or 1e3; one
    // out of the field's range refused), so that a script's text and the
    // same text in a file give the field the same value.
    std::string whole;
    const std::string_view trimmed = Trimmed(text);
    if (!trimmed.empty() && trimmed.find_first_of(" \t\r\n,()[]{}#") == std::string_view::npos) {
        int number = 0;
        std::string why;
        switch (Vrml1Format::JudgeNumberWord(field, std::string(trimmed), number, why)) {
        case Vrml1Format::NumberWord::kRefused:
            return 0;
        case Vrml1Format::NumberWord::kWhole:
            whole = std::to_string(number);
            text = whole.c_str();
            break;
        case Vrml1Format::NumberWord::kAsItStands:
            break;
        }
    }
    // The whole text must be one value of the field: it is tried on a loose
    // field of the same class first, so that a text with something after
    // the value changes nothing either.
    std::unique_ptr<SgField> trial(SgField::Create(field->GetClassID()));
    if (trial) {
        std::istringstream probe(text);
        trial->ReadFromStream(probe, false);
        if (probe.fail())
            return 0;
        probe >> std::ws;
        if (!probe.eof())
            return 0;
        if (!Vrml1Format::SizeAFileKeeps(field, *trial))
            return 0;
    }
    // A read that fails leaves the field as it was and the stream failed.
    std::istringstream in(text);
    field->ReadFromStream(in, true);
    return in.fail() ? 0 : 1;
}

std::string SceneAccess::RefusedNumber(SgField *field, const char *text)
{
    if (!field || !text)
        return {};
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed.find_first_of(" \t\r\n,()[]{}#") != std::string_view::npos)
        return {};
    int number = 0;
    std::string why;
    if (Vrml1Format::JudgeNumberWord(field, std::string(trimmed), number, why) == Vrml1Format::NumberWord::kRefused)
        return why;
    // A shape's size in a field of doubles: the reader's float rule.
    std::unique_ptr<SgField> trial(SgField::Create(field->GetClassID()));
    if (!trial)
        return {};
    std::istringstream probe{std::string(trimmed)};
    trial->ReadFromStream(probe, false);
    if (!probe.fail() && !Vrml1Format::SizeAFileKeeps(field, *trial))
        return "is out of range (no float holds it)";
    return {};
}

int SceneAccess::SetFieldValue(SgNode *node, const char *fieldName, const char *text)
{
    if (!node || !fieldName || !text)
        return 0;
    if (std::strcmp(fieldName, "name") == 0) {
        // Files mark the scene's root by its name, and a reader takes a
        // root so named for the scene's own: renamed, the scene would read
        // back one level deeper.
        if (SgDocument *document = m_workspace.GetDocument(); document && node == document->GetRoot())
            return 0;
        const std::string before = node->GetName();
        node->SetName(text);
        const std::string after = node->GetName();
        if (after != before)
            RecordEdit(m_workspace.GetDocument(), node,
                       [node, before, after](bool forward) { node->SetName((forward ? after : before).c_str()); });
        return 1;
    }
    const int result = SetFieldValue1(GetField(node, fieldName), text);
    if (result)
        m_workspace.Redraw();
    return result;
}

int SceneAccess::SetFieldValue(const char *nodeName, const char *fieldName, const char *text)
{
    const int result = SetFieldValue1(FindField(nodeName, fieldName), text);
    if (result)
        m_workspace.Redraw();
    return result;
}

bool SceneAccess::PlugTo(SgFieldMngr *output, const char *outName, SgFieldMngr *input, const char *inName)
{
    SgField *from = output && outName ? output->GetFieldAddressByName(outName) : nullptr;
    SgField *to = input && inName ? input->GetFieldAddressByName(inName) : nullptr;
    if (!from || !to || from == to || WouldCloseCycle(from, to))
        return false;
    DxInBase &driven = to->AsInput();
    if (!from->AsOutput().Connect(driven))
        return false;
    // The field reads another value from now on: its node hears so as of
    // any change (the views redraw it, caches of its shape go).
    driven.OnValueChange();
    return true;
}

bool SceneAccess::PlugToInScene(SgFieldMngr *output, const char *outName, SgFieldMngr *input, const char *inName)
{
    SgField *from = output && outName ? output->GetFieldAddressByName(outName) : nullptr;
    SgField *to = input && inName ? input->GetFieldAddressByName(inName) : nullptr;
    if (!from || !to)
        return false;
    DxOutBase *previous = to->GetModuleSource();
    std::ostringstream valueBefore;
    to->WriteToStream(valueBefore, 0, -1);
    if (!PlugTo(output, outName, input, inName))
        return false;
    const SgRef<SgFieldMngr> keepOutput = output->GetRefCount() > 0 ? SgRef<SgFieldMngr>(output) : SgRef<SgFieldMngr>();
    const SgRef<SgFieldMngr> keepPrevious = HoldSourceOf(previous);
    RecordEdit(m_workspace.GetDocument(), input,
               [from, to, previous, before = valueBefore.str(), keepOutput, keepPrevious](bool forward) {
                   DxInBase &driven = to->AsInput();
                   if (forward)
                       from->AsOutput().Connect(driven);
                   else if (previous)
                       previous->Connect(driven);
                   else
                       driven.Disconnect();
                   // A field no source drives any longer takes back the value
                   // it had of its own.
                   if (!forward && !previous)
                       SetFieldValue1(to, before.c_str());
                   driven.OnValueChange();
               });
    return true;
}

bool SceneAccess::IsDriven(const SgField *field)
{
    return field && field->GetModuleSource() != nullptr;
}

bool SceneAccess::WouldCloseCycle(SgField *from, SgField *to)
{
    if (!from || !to)
        return false;
    if (from == to)
        return true;
    // Downstream from what `to` feeds: reaching the module of `from` means
    // `to` drives `from` already.
    const DxModule *target = from->GetModule();
    DxModule *start = to->GetModule();
    if (!target || !start)
        return false;
    std::vector<DxModule *> pending{start};
    std::unordered_set<DxModule *> seen{start};
    while (!pending.empty()) {
        DxModule *module = pending.back();
        pending.pop_back();
        if (module == target)
            return true;
        for (int i = 0; i < module->nOutputs(); ++i) {
            DxOutBase *output = module->GetOutput(i);
            if (!output)
                continue;
            for (DxInBase *input : output->GetFunOut())
                if (DxModule *next = input ? input->GetOwner() : nullptr; next && seen.insert(next).second)
                    pending.push_back(next);
        }
    }
    return false;
}

// ---- Nodes ----------------------------------------------------------------------------------------------

SgNode *SceneAccess::FindNode(const char *name, SgNode *root)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document || !name)
        return nullptr;
    return document->FindNode(name, root ? root : m_workspace.GetRoot());
}

SgNode *SceneAccess::FindNode(const char *name, NodeRoot root)
{
    SgSelectionHandler *selection = m_workspace.Selection();
    switch (root) {
    case NodeRoot::Document:
        return FindNode(name, static_cast<SgNode *>(nullptr));
    case NodeRoot::Selection: {
        if (!selection || selection->GetSelCount() == 0) {
            m_iSelectionWalk = -1;
            return nullptr;
        }
        // The walk goes on from the next selected path.
        m_iSelectionWalk = 1;
        const SgPathList &list = selection->GetPathList();
        SgPath path = list.GetAt(list.GetFirst());
        return path.IsEmpty() ? nullptr : path.GetLastElement();
    }
    case NodeRoot::SelectionWalk: {
        if (!selection || m_iSelectionWalk < 0 || m_iSelectionWalk >= selection->GetSelCount()) {
            m_iSelectionWalk = -1;
            return nullptr;
        }
        const SgPathList &list = selection->GetPathList();
        POSITION pos = list.GetFirst();
        for (int i = 0; i < m_iSelectionWalk && pos; ++i)
            list.GetNext(pos);
        ++m_iSelectionWalk;
        if (!pos)
            return nullptr;
        SgPath path = list.GetAt(pos);
        return path.IsEmpty() ? nullptr : path.GetLastElement();
    }
    default:
        // The other reserved values find nothing, and so does any value
        // outside the reserved ones: a root value is never an address.
        return nullptr;
    }
}

SgNode *SceneAccess::CreateNode(const char *className)
{
    if (!className)
        return nullptr;
    if (std::strlen(className) + 3 > kClassNameRoom) {
        SgDiagWarning(kPackage, "CreateNode: a class name of %zu characters names no class", std::strlen(className));
        return nullptr;
    }
    // A class's own name, or a keyword of the scene text that stands for a
    // class of another name ("Texture2", "DirectionalLight", "AsciiText",
    // "PerspectiveCamera"), as the reader makes it.
    const Vrml1Format::Keyword *keyword = Vrml1Format::FindKeyword(className);
    if (keyword && keyword->prefix)
        keyword = nullptr;
    std::string name = std::string("Sg") + className;
    int classId = SgFieldMngr::GetClassIDFromName(name.c_str());
    if (classId <= 0 && keyword) {
        name = Vrml1Format::ClassNameForKeyword(className);
        classId = name.empty() ? 0 : SgFieldMngr::GetClassIDFromName(name.c_str());
    }
    if (classId <= 0)
        return nullptr;
    SgFieldMngr *made = SgFieldMngr::Create(classId);
    if (!made)
        return nullptr;
    if (!made->IsNode()) {
        // Engines and other containers are no nodes to put into a scene.
        SgFieldMngr::Destroy(made);
        return nullptr;
    }
    if (keyword && (keyword->kind == Vrml1Format::KeywordKind::PerspectiveCamera ||
                    keyword->kind == Vrml1Format::KeywordKind::OrthographicCamera))
        if (auto *camera = dynamic_cast<SgCamera *>(made))
            camera->m_perspective = keyword->kind == Vrml1Format::KeywordKind::PerspectiveCamera ? 1 : 0;
    return static_cast<SgNode *>(made);
}

int SceneAccess::InsertNode(SgNode *parent, SgNode *node, int mode, SgNode *reference)
{
    if (!parent)
        parent = m_workspace.GetRoot();
    if (!parent || !node)
        return 0;
    if (!parent->IsGroup()) {
        SgDiagWarning(kPackage, "InsertNode: a %s holds no children", parent->GetClassName());
        return 0;
    }
    if (IsAtOrBelow(parent, node)) {
        SgDiagWarning(kPackage, "InsertNode: the node would hold itself");
        return 0;
    }
    auto *group = static_cast<SgGroup *>(parent);
    if (parent->IsObject() && parent->IsSeparator() && node->IsPropertyNode())
        return static_cast<SgSeparator *>(parent)->AddPropertyNode(node, true) ? 1 : 0;
    if (mode == 1)
        return group->AddChildAfter(node, reference) ? 1 : 0;
    return group->AddChildBefore(node, reference) ? 1 : 0;
}

int SceneAccess::RemoveChild(SgNode *parent, SgNode *child)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document || (parent && !parent->IsGroup()))
        return 0;
    return document->RemoveChild(static_cast<SgGroup *>(parent), child);
}

int SceneAccess::GetBoundingBox(SgNode *node, float *box)
{
    if (!node || !box)
        return 0;
    SgPath path;
    path.CreateFromNode(node);
    bool hasBox = false;
    const Range<Vec3f> range = SgBoundingBoxAction::CalcBoundingBox(path, &hasBox);
    const Vec3f lo = hasBox ? range.GetMin() : Vec3f();
    const Vec3f hi = hasBox ? range.GetMax() : Vec3f();
    const float values[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    std::memcpy(box, values, sizeof values);
    return 1;
}

// ---- Layers ---------------------------------------------------------------------------------------------

int SceneAccess::GetLayerValue(int layer, int what, void *out, size_t outSize)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return 0;
    const bool known = layer >= 0 && layer < document->Layers().GetLayerCount();
    switch (what) {
    case kLayerFlags:
        return known ? document->Layers().GetLayerFlags(layer) : 0;
    case kLayerName: {
        if (!known || !out || outSize == 0)
            return 0;
        const std::string &name = document->Layers().GetLayerName(layer);
        const size_t length = std::min(name.size(), outSize - 1);
        std::memcpy(out, name.data(), length);
        static_cast<char *>(out)[length] = '\0';
        return 1;
    }
    case kLayerCurrent:
        return document->Layers().GetCurrentLayer();
    default:
        return 1;
    }
}

int SceneAccess::SetLayerValue(int layer, int what, const void *value)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return 0;
    const bool known = layer >= 0 && layer < document->Layers().GetLayerCount();
    switch (what) {
    case kLayerFlags:
        if (!known || !value)
            return 0;
        document->Layers().SetLayerFlag(layer, 1, *static_cast<const int *>(value));
        m_workspace.Redraw();
        return 1;
    case kLayerName:
        if (!known || !value)
            return 0;
        document->Layers().SetLayerName(layer, static_cast<const char *>(value));
        return 1;
    case kLayerAdd: {
        if (!value)
            return 0;
        if (!document->Layers().GetLayers())
            document->Layers().EnsureLayersNode();
        CLayer added;
        added.name = static_cast<const char *>(value);
        return document->Layers().AddLayer(added);
    }
    case kLayerCurrent:
        // New objects join the current layer: it must be one there is.
        if (!known)
            return 0;
        document->Layers().SetCurrentLayer(layer);
        return 1;
    default:
        return 1;
    }
}

} // namespace drevon
