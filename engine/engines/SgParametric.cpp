/*
 * Parametric models keep named, typed parameters and LISP formulas that compute fields inside
 * their subtree, while instances named "PO" keep their own values and draw the shared model.
 * Before an instance draws, its values are pushed through each parameter's connection points and
 * formula socket, with undo recording and notification of the model's parents turned off, and then
 * the model's subtree is traversed. buildScriptEngine wires the formulas: each parameter gets a
 * socket field whose converter turns it into a LISP value for every formula module's inputs, and
 * each module's result passes through a converter into its target field. undoScriptEngine tears
 * that wiring down, and buildScriptEngine calls it before every rebuild; compiling and evaluating
 * both happen in the model's LISP context.
 */
#include "engine/engines/SgParametric.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <strings.h>

#include "engine/core/SgAction.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgFieldValue.h"
#include "platform/SgDiagnostics.h"

SG_CLASS_SOURCE(SgParametricModel, SgObject, SgFieldMngr, "SgParametricModel")
SG_CLASS_SOURCE(SgParametricObject, SgObject, SgFieldMngr, "SgParametricObject")

// --- Model parameters ----------------------------------------------------------------

SgPMParam &SgPMParam::operator=(const SgPMParam &other)
{
    // Without this guard, resetting m_pValue would destroy the source field before its value is
    // copied from it.
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_iType = other.m_iType;
    // The value field is made afresh for the copied type; when SgField::Create gives null, no
    // value is copied.
    m_pValue.reset(SgField::Create(m_iType));
    if (m_pValue && other.m_pValue)
        m_pValue->SetValuePtr(other.m_pValue->GetValuePtr(0, true), 0, true, false);
    // Points are appended, so a parameter that already had connection points keeps them next to
    // the copied ones.
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    return *this;
}

SgPMParam::~SgPMParam() = default;

SgConnectionPoint &SgPMParam::connect(SgField *field, int index)
{
    // Connecting marks the field's container as connected and gives it an ID if it has none yet.
    if (SgFieldMngr *container = field ? field->GetContainer() : nullptr) {
        container->SetConnected(true);
        if (container->GetID().IsNull())
            container->AssignID();
    }
    m_points.push_back(SgConnectionPoint{field, index});
    return m_points.back();
}

void SgPMParam::disconnect(SgField *field, int index)
{
    // An index of -1 matches any point of the field; only the first match is erased.
    auto it = std::find_if(m_points.begin(), m_points.end(), [&](const SgConnectionPoint &point) {
        return point.field == field && (index == -1 || point.index == index);
    });
    if (it != m_points.end())
        m_points.erase(it);
}

bool SgPMParam::Fits(const SgField *field) const
{
    // A value is handed over as the bytes of its own type: a field of
    // another type would read past it or take it for something else.
    return field && m_pValue && field->GetTypeId() == m_pValue->GetTypeId();
}

void SgPMParam::setModelCurrentValue(const void *element, const void *whole)
{
    // Points whose field type differs from the parameter's are skipped, because the value travels
    // as raw bytes.
    for (const SgConnectionPoint &point : m_points) {
        if (!Fits(point.field))
            continue;
        // Trace for an array value: a point with index -1 takes the whole array, and a point with
        // index 2 takes the element at 2. For a scalar value (whole null), a point with -1 takes
        // the element at 0. An empty array gives a null element, so element points are skipped,
        // but whole-array points still receive it.
        const bool wholeArray = whole && point.index == -1;
        const void *value = wholeArray ? whole : element;
        const int index = (whole || point.index != -1) ? point.index : 0;
        if (value)
            point.field->SetValuePtr(value, index, false, false);
    }
}

// --- Model ---------------------------------------------------------------------------

SgParametricModel::SgParametricModel(bool withTransform, bool withGroup) : SgObject(withTransform, withGroup) {}

namespace {

// Depth-first search that records child indices from root to target, with -1 for a descent into a
// non-group's held group. Each index is popped again on failure, so `at` holds exactly the path
// when true is returned. Example: the third child of the first child gives {0, 2}. The depth cap
// bounds the recursion.
bool PathTo(const SgNode *root, const SgNode *target, std::vector<int> &at, int depth)
{
    if (root == target)
        return true;
    if (depth > 256)
        return false;
    if (root->IsGroup()) {
        const std::vector<SgNode *> &children = static_cast<const SgGroup *>(root)->GetChildList();
        for (size_t i = 0; i < children.size(); ++i) {
            at.push_back(int(i));
            if (children[i] && PathTo(children[i], target, at, depth + 1))
                return true;
            at.pop_back();
        }
    } else if (SgGroup *held = root->GetHeldGroup()) {
        at.push_back(-1);
        if (PathTo(held, target, at, depth + 1))
            return true;
        at.pop_back();
    }
    return false;
}

} // namespace

bool SgParametricModel::PositionOf(const SgNode *node, std::vector<int> &at) const
{
    // On false, `at` is left empty, because the search pops everything it pushed. The model itself
    // gives true with an empty path.
    at.clear();
    return node && PathTo(this, node, at, 0);
}

SgParametricModel::~SgParametricModel()
{
    // The formula modules and socket converters that are wired to the model's fields are released
    // before its members go.
    DxLispScript::undoScriptEngine(this);
}

void SgParametricModel::BindLispContext(const LispContextRef &context)
{
    // A null context, or the context already in use, changes nothing.
    if (!context || context == GetLispContext())
        return;
    // Only a model that had formulas built is rebuilt after its roots move, so the formulas
    // compile again in the new context.
    bool built = false;
    for (const auto &target : m_targets)
        built = built || target->module != nullptr;
    for (const value_t &lambda : m_controlPointLambdas)
        built = built || lambda.tag != LispNil;
    for (LispRootNode &root : m_roots)
        root.Rebind(context);
    if (built)
        DxLispScript::buildScriptEngine(this);
}

bool SgParametricModel::addParam(const std::string &name, int type, const void *value)
{
    if (name.empty()) {
        EngineReport("SgParametricModel: a parameter needs a name");
        return false;
    }
    // The name is a variable of the model's formulas: it must read as one
    // symbol, and symbols do not tell letter case apart.
    if (!LispIsSymbolName(name.c_str())) {
        EngineReport("SgParametricModel: the parameter name \"%s\" is no LISP symbol; it is not added", name.c_str());
        return false;
    }
    for (const auto &param : m_params) {
        // Names that differ only in letter case would be one symbol in the formulas. An exactly
        // equal name passes here instead and replaces the old parameter at removeParam.
        if (param->m_name != name && strcasecmp(param->m_name.c_str(), name.c_str()) == 0) {
            EngineReport("SgParametricModel: the parameter \"%s\" differs from \"%s\" only in letter case; it is "
                         "not added",
                         name.c_str(), param->m_name.c_str());
            return false;
        }
    }
    removeParam(name);
    // The limit is checked after the old parameter of that name is gone, so replacing a parameter
    // works even at the limit.
    if (static_cast<int>(m_params.size()) >= kMaxParams) {
        SgDiagTellUser(SgDiagLevel::Error, "Engines",
                       "A model takes at most 31 parameters; \"" + name + "\" is not added", "Error");
        return false;
    }
    auto param = std::make_unique<SgPMParam>();
    param->m_name = name;
    param->m_iType = type;
    param->m_pValue.reset(SgField::Create(type));
    if (!param->m_pValue) {
        EngineReport("SgParametricModel: parameter \"%s\" has no field class %d", name.c_str(), type);
        return false;
    }
    // Without a value, the parameter keeps the field type's default.
    if (value)
        param->m_pValue->SetValuePtr(value, 0, true, false);
    m_params.push_back(std::move(param));
    return true;
}

void SgParametricModel::removeParam(const std::string &name)
{
    auto it = std::find_if(m_params.begin(), m_params.end(), [&](const auto &p) { return p->m_name == name; });
    if (it != m_params.end())
        m_params.erase(it);
}

SgPMParam *SgParametricModel::getParam(const std::string &name)
{
    for (auto &param : m_params) {
        if (param->m_name == name)
            return param.get();
    }
    return nullptr;
}

tTargetField *SgParametricModel::addScript(SgField *field, const char *script)
{
    // For an existing target, a null script returns it unchanged, a non-empty script replaces its
    // text, and an empty one removes it and returns null. Changing the text does not recompile a
    // module already built for the target. A new target always stays, even with an empty text.
    auto it = std::find_if(m_targets.begin(), m_targets.end(), [&](const auto &t) { return t->field == field; });
    if (it != m_targets.end()) {
        if (!script)
            return it->get();
        if (*script) {
            (*it)->script = script;
            return it->get();
        }
        m_targets.erase(it);
        return nullptr;
    }
    auto target = std::make_unique<tTargetField>();
    target->field = field;
    target->script = script ? script : "";
    m_targets.push_back(std::move(target));
    return m_targets.back().get();
}

void SgParametricModel::connect(const std::string &name, SgField *field, int index)
{
    // The call applies to every parameter of that name.
    for (auto &param : m_params) {
        if (param->m_name == name)
            param->connect(field, index);
    }
}

void SgParametricModel::disconnect(const std::string &name)
{
    for (auto &param : m_params) {
        if (param->m_name == name)
            param->disconnect();
    }
}

void SgParametricModel::disconnect(const std::string &name, SgField *field, int index)
{
    for (auto &param : m_params) {
        if (param->m_name == name)
            param->disconnect(field, index);
    }
}

std::string SgParametricModel::GetParamsList() const
{
    // Names are joined with a space after each, so parameters a and b give "a b ".
    // buildScriptEngine puts that into the control-point lambda lists.
    std::string list;
    for (const auto &param : m_params)
        list += param->m_name + " ";
    return list;
}

// Removes every occurrence of c and doubles every double quote, unless c is itself '"', in which
// case the text is returned unchanged. Example: removing ';' from a"b; gives a""b. Reserving twice
// the size covers the case where every character is doubled.
std::string SgParametricModel::RemoveChar(const std::string &text, char c)
{
    std::string result;
    result.reserve(text.size() * 2);
    for (char ch : text) {
        if (ch == c && c != '"')
            continue;
        result += ch;
        if (ch == '"' && c != '"')
            result += ch;
    }
    return result;
}

void SgParametricModel::DoAction(SgAction *action)
{
    const SgActionKind kind = action->GetKind();
    const bool gathersLightsOrEvents = kind == SgActionKind::kRenderLights || kind == SgActionKind::kEvent;
    // Lights and events are gathered from the model's subtree only when it is shown as a template.
    if (gathersLightsOrEvents && !m_bShowAsTemplate)
        return;
    // The subtree changes with every instance: no cache may keep one's shape.
    const bool was = action->m_bPassFlag;
    action->m_bPassFlag = true;
    SgObject::DoAction(action);
    // The caller's flag is restored, so an outer traversal keeps its own setting.
    action->m_bPassFlag = was;
}

namespace {

// Hands each value to its parameter's connection points and formula socket,
// leaving no undo records and telling no parent of the model.
void PushValues(SgParametricModel *model, SgNode *owner, SgField *(*valueOf)(void *, SgPMParam &), void *data)
{
    // Recording is turned off so pushed values leave no undo records; each setting is restored
    // only if it was on before.
    SgDocument *document = owner->GetDocument();
    const bool recording = document && SgDocumentLink::IsUndoRecording(document);
    if (recording)
        SgDocumentLink::SetUndoRecording(document, false);
    const bool propagation = model->GetNotifyPropagation();
    model->DisableNotifyPropagation();
    for (const auto &param : model->m_params) {
        SgField *field = valueOf(data, *param);
        if (!field)
            continue;
        // An empty array has no element, so scalar points and the socket get nothing, while
        // whole-array points still get the empty array.
        const bool empty = field->IsVector() && field->GetCount() == 0;
        const void *element = empty ? nullptr : field->GetValuePtr(0, true);
        // Scalar fields have no whole value, so every point receives the single element.
        const void *whole = field->IsVector() ? field->GetValuePtr(-1, true) : nullptr;
        param->setModelCurrentValue(element, whole);
        if (param->m_pSocketField && element)
            param->m_pSocketField->SetValuePtr(element, 0, false, false);
    }
    if (recording)
        SgDocumentLink::SetUndoRecording(document, true);
    if (propagation)
        model->EnableNotifyPropagation(false);
}

} // namespace

void SgParametricModel::PushOwnValues()
{
    // The source is the model's own parameter values, not those of any instance.
    PushValues(this, this, [](void *, SgPMParam &param) { return param.m_pValue.get(); }, nullptr);
}

// --- Instances -----------------------------------------------------------------------

namespace {

// The instance value has the parameter's type and points back to the object, and it starts with
// the model's current value: the whole array for vector fields, element 0 otherwise. If Create
// fails, the field is null, so getField gives null and PushValues skips it.
std::unique_ptr<SgPOParam> MakeValue(SgParametricObject *object, const SgPMParam &param)
{
    auto value = std::make_unique<SgPOParam>();
    value->m_name = param.m_name;
    value->m_iType = param.m_iType;
    value->m_pValue.reset(SgField::Create(param.m_iType));
    if (value->m_pValue) {
        value->m_pValue->SetContainer(object, false);
        const int index = value->m_pValue->IsVector() ? -1 : 0;
        if (param.m_pValue)
            value->m_pValue->SetValuePtr(param.m_pValue->GetValuePtr(index, true), index, false, false);
    }
    return value;
}

} // namespace

// Instances go by the name "PO", in memory as in files.
SgParametricObject::SgParametricObject(bool withTransform, bool withGroup) : SgObject(withTransform, withGroup)
{
    // The name is set in both constructors, so an instance read from a file and one made from a
    // model carry the same name.
    SetName("PO");
}

SgParametricObject::SgParametricObject(SgParametricModel *model) : SgObject(true, true)
{
    SetName("PO");
    SetModel(model);
}

SgParametricObject::~SgParametricObject()
{
    // The values' fields point back here: they go before the object part.
    m_values.clear();
}

void SgParametricObject::SetModel(SgParametricModel *model)
{
    // Values are appended for each parameter without clearing earlier ones. The model becomes a
    // child only when the object has no children yet.
    m_pModel = model;
    if (!model)
        return;
    for (const auto &param : model->m_params)
        m_values.push_back(MakeValue(this, *param));
    if (GetChildsCount() == 0)
        AddChild(model);
}

void SgParametricObject::SyncWithModel()
{
    if (!m_pModel)
        return;
    // Values are added for new parameters and remade for retyped ones, which drops the instance's
    // value in that case. Values whose parameter is gone stay.
    for (const auto &param : m_pModel->m_params) {
        auto it = std::find_if(m_values.begin(), m_values.end(),
                               [&](const auto &value) { return value->m_name == param->m_name; });
        if (it == m_values.end()) {
            m_values.push_back(MakeValue(this, *param));
        } else if ((*it)->m_iType != param->m_iType) {
            // The parameter was replaced by one of another type: a value of
            // the old type would be read as the new one.
            *it = MakeValue(this, *param);
        }
    }
}

SgField *SgParametricObject::getField(const char *name)
{
    for (const auto &value : m_values) {
        // Lookup is by exact name; a null name finds nothing.
        if (name && value->m_name == name)
            return value->m_pValue.get();
    }
    return nullptr;
}

void SgParametricObject::setCurrentValue(const std::string &name, const void *value, int index)
{
    // Every entry of that name is set, and the object is invalidated even when no entry matched.
    for (const auto &entry : m_values) {
        if (entry->m_name == name)
            entry->setObjectCurrentValue(value, index);
    }
    Invalidate();
}

SgField *SgParametricObject::GetFieldAddress(int index)
{
    // m_bObjectFields switches the field view between the object's class fields and the parameter
    // values, which are indexed in m_values order.
    if (m_bObjectFields)
        return SgObject::GetFieldAddress(index);
    if (index < 0 || index >= static_cast<int>(m_values.size()))
        return nullptr;
    return m_values[static_cast<size_t>(index)]->m_pValue.get();
}

bool SgParametricObject::AnyFieldHasModule()
{
    // The fields are the parameter values, which no class table lists.
    const int count = GetFieldsCount();
    // Returns true at the first field that has a module.
    for (int i = 0; i < count; ++i) {
        const SgField *field = GetFieldAddress(i);
        if (field && field->GetModule())
            return true;
    }
    return false;
}

const char *SgParametricObject::GetFieldName(int index)
{
    if (m_bObjectFields)
        return SgObject::GetFieldName(index);
    if (index < 0 || index >= static_cast<int>(m_values.size()))
        return nullptr;
    return m_values[static_cast<size_t>(index)]->m_name.c_str();
}

void SgParametricObject::OnChange(SgField *field)
{
    // While DoAction pushes this instance's values into the model, the changes that result are not
    // forwarded to the inner group or to the parents.
    if (m_bPushing)
        return;
    if (SgSeparator *inner = GetInnerGroup())
        inner->OnChange(field);
    Invalidate();
    NotifyFathers(this);
}

void SgParametricObject::DoAction(SgAction *action)
{
    if (!m_pModel) {
        SgObject::DoAction(action);
        return;
    }
    // Syncing first gives a parameter added or retyped since the last draw a value of the right
    // type before its bytes are pushed.
    SyncWithModel();
    // The flag is raised for the push so OnChange ignores the changes it causes, and lowered
    // before the traversal.
    m_bPushing = true;
    PushValues(m_pModel, this,
               [](void *self, SgPMParam &param) {
                   return static_cast<SgParametricObject *>(self)->getField(param.m_name.c_str());
               },
               this);
    m_bPushing = false;
    // The model tells no instance of the values this one brings.
    m_pModel->DisableNotifyPropagation();
    SgObject::DoAction(action);
    m_pModel->EnableNotifyPropagation(false);
}

// --- Formula modules -----------------------------------------------------------------

DxLispScript::DxLispScript() = default;

DxLispScript::~DxLispScript() = default;

namespace {

// "file:line: " of the node whose field a formula computes, where a file
// gave it: what is said of the formula after the read says where it is.
std::string FormulaLead(const SgField *target)
{
    SgFieldMngr *container = target ? target->GetContainer() : nullptr;
    // The result is empty when there is no target, no container, or a container that is not a
    // node.
    return container && container->IsNode() ? static_cast<SgNode *>(container)->GetReadPlacePrefix() : std::string();
}

} // namespace

int DxLispScript::SetScript(const char *text, SgParametricModel *model)
{
    m_text = text ? text : "";
    // The function is set to ERROR first, so a text rejected here leaves a formula that Evaluate
    // skips.
    m_function = value_t::Error();
    const int count = model ? static_cast<int>(model->m_params.size()) : 0;
    if (count > SgParametricModel::kMaxParams) {
        EngineReport("DxLispScript: %d parameters, at most %d", count, SgParametricModel::kMaxParams);
        return 0;
    }
    // node and self come first; a parameter of either name hides it (NIL
    // holds its place in the list).
    bool nodeHidden = false;
    bool selfHidden = false;
    for (int i = 0; i < count; ++i) {
        const std::string &name = model->m_params[static_cast<size_t>(i)]->m_name;
        nodeHidden = nodeHidden || strcasecmp(name.c_str(), "node") == 0;
        selfHidden = selfHidden || strcasecmp(name.c_str(), "self") == 0;
    }
    // Example: parameters width and node give "( nil self width node ) ", because node is hidden
    // and self is not.
    std::string parameters = std::string("( ") + (nodeHidden ? "nil " : "node ") + (selfHidden ? "nil " : "self ");
    int selected = -1;
    for (int i = 0; i < count; ++i) {
        const std::string &name = model->m_params[static_cast<size_t>(i)]->m_name;
        parameters += name + " ";
        // A text that is just a parameter's name, in any letter case, selects that parameter.
        if (strcasecmp(name.c_str(), m_text.c_str()) == 0)
            selected = i;
    }
    parameters += ") ";
    m_nParams = count;
    // The argument count is the function plus node, self and one per parameter, which is what
    // Evaluate pushes.
    m_nArgs = 3 + count;
    // A selected parameter is not compiled. The function becomes the value of the symbol argN in
    // the model's context, where N counts node and self first, so the first parameter gives arg2.
    if (selected >= 0 && selected + 2 < 13) {
        char selector[16];
        std::snprintf(selector, sizeof selector, "arg%d", selected + 2);
        LispContextScope context(m_functionRoot.Context());
        m_function = LispSymbolValue(selector);
        return 1;
    }
    m_function = LispCompileFormula(m_functionRoot.Context(), parameters, m_text, "DxLispScript");
    return m_function.IsError() ? 0 : 1;
}

void DxLispScript::Evaluate()
{
    // Re-entry means the formula's own output is needed to compute it. The output is validated
    // with its old value instead of recursing.
    if (m_bEvaluating) {
        EngineReport("%sDxLispScript: the formula's value feeds back into it (a dataflow cycle): %s",
                     FormulaLead(m_pTarget).c_str(), m_text.c_str());
        m_output.Validate();
        return;
    }
    m_bEvaluating = true;
    // The guard clears the flag on every return and on exceptions.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_bEvaluating};
    // A formula that did not compile, or gives NIL, leaves the output as it was.
    if (m_function.IsError() || m_function.IsNil()) {
        m_output.Validate();
        return;
    }
    std::vector<value_t> values;
    values.reserve(static_cast<size_t>(m_nArgs));
    try {
        // Reading an input can throw SgError; that is reported and the output keeps its value. An
        // unconnected input passes NIL.
        values.push_back(LispNodeValue(m_pTarget ? m_pTarget->GetContainer() : nullptr));
        values.push_back(LispFormulaValue(this));
        for (int i = 0; i < m_nParams && i < kMaxInputs; ++i)
            values.push_back(m_inputs[i].GetSource() ? m_inputs[i].Get() : value_t::Nil());
    } catch (const SgError &error) {
        EngineReport("%sDxLispScript: %s", FormulaLead(m_pTarget).c_str(), error.what());
        m_output.Validate();
        return;
    }
    const uint64_t unit = LispFormulaWorkUnit();
    value_t result = value_t::Error();
    bool failed = false;
    {
        LispFormulaScope scope(m_functionRoot.Context(), unit);
        scope.SetLead(FormulaLead(m_pTarget));
        // When the scope refuses the run, the output keeps its value and nothing is reported here.
        if (scope.Refused()) {
            m_output.Validate();
            return;
        }
        // The argument stack is reset to this mark whatever happened, so a push that failed
        // halfway leaves no arguments behind.
        value_t *mark = LispArgTop();
        m_bValueSet = false;
        m_setValue = value_t::Nil();
        bool pushed = LispPushArg(m_function);
        for (const value_t &value : values)
            pushed = pushed && LispPushArg(value);
        if (pushed)
            result = LispApply(mark, static_cast<int>(values.size()) + 1);
        LispSetArgTop(mark);
        // A value given through setout replaces the call's result, but only when the call itself
        // succeeded.
        if (m_bValueSet && !result.IsError())
            result = m_setValue;
        // Clearing the stored value keeps it from carrying over into a later evaluation.
        m_setValue = value_t::Nil();
        // A quit request counts as a failure.
        failed = result.IsError() || LispQuitRequested();
        // A model drawn by many instances fails the same way for each: one
        // report a pass says it.
        if (failed && m_failedUnit == unit)
            scope.DropOutput();
    }
    if (failed) {
        // Reports once per work unit: 50 instances of one model failing in one traversal give a
        // single message.
        if (m_failedUnit != unit)
            EngineReport("%sDxLispScript: the formula failed: %s", FormulaLead(m_pTarget).c_str(), m_text.c_str());
        m_failedUnit = unit;
        m_output.Validate();
        return;
    }
    // The flag is never cleared, so the NIL message comes once per module.
    if (result.IsNil() && !m_bNilReported) {
        // NIL converts to nothing: the target keeps its value, which the
        // formula's author should hear of once.
        m_bNilReported = true;
        EngineReport("%sDxLispScript: the formula gives NIL, which leaves its field as it was: %s",
                     FormulaLead(m_pTarget).c_str(), m_text.c_str());
    }
    m_output.set(&result);
}

namespace {

DxVariantToGeneric *MakeTargetConverter(SgField *field, DxInBase *&input, DxOutBase *&output)
{
    // Vector fields get a converter only when they hold Vec3 arrays, seeded with the field's
    // current elements. Other vector and scalar types give null and leave input and output unset.
    const int type = field->GetTypeId();
    auto make = [&](auto *converter) -> DxVariantToGeneric * {
        input = &converter->m_input;
        output = &converter->m_output;
        return converter;
    };
    DxVariantToGeneric *converter = nullptr;
    if (field->IsVector()) {
        if (type == SgFieldVec3) {
            auto *array = new DxVariantToArray<Vec3>;
            std::vector<Vec3> current;
            for (int i = 0; i < field->GetCount(); ++i)
                current.push_back(*static_cast<const Vec3 *>(field->GetValuePtr(i, false)));
            array->Seed(std::move(current));
            converter = make(array);
        }
        return converter;
    }
    switch (type) {
    case SgFieldDouble:
        converter = make(new DxVariantTo<double>);
        break;
    case SgFieldInt:
        converter = make(new DxVariantTo<int>);
        break;
    case SgFieldFloat:
        converter = make(new DxVariantTo<float>);
        break;
    case SgFieldVec3:
        converter = make(new DxVariantTo<Vec3>);
        break;
    default:
        return nullptr;
    }
    // A formula that fails leaves the field as it was before it was driven.
    output->set(field->GetValuePtr(0, false));
    return converter;
}

} // namespace

value_t DxLispScript::SetLispOutput(const std::string &name, value_t value)
{
    // The output name is matched in any letter case, and only a three-number array is stored.
    // Evaluate then uses the stored value in place of the formula's result.
    if (strcasecmp(name.c_str(), "outv0") != 0) {
        EngineReport("setout: a model's formula has one output, outv0, not %s", name.c_str());
        return value_t::Nil();
    }
    Vec3 checked;
    if (!LispArrayToVec3(value, checked))
        return value_t::Nil();
    m_setValue = value;
    m_bValueSet = true;
    return LispT();
}

int DxLispScript::ConnectToPModel(SgParametricModel *model, SgField *field, tTargetField *target)
{
    if (!field)
        return 0;
    m_pTarget = field;
    DxInBase *converterInput = nullptr;
    DxOutBase *converterOutput = nullptr;
    DxVariantToGeneric *made = MakeTargetConverter(field, converterInput, converterOutput);
    std::unique_ptr<DxModule> converter(made);
    // Without a converter, the field is not driven and the module stays unconnected.
    if (!converter) {
        SgDiagTellUser(SgDiagLevel::Error, "Engines", "Apropriate conversion not supported", "Error");
        return 0;
    }
    // A value the field cannot hold is refused naming the formula and the node.
    SgFieldMngr *container = field->GetContainer();
    const char *fieldName = field->GetFieldName();
    std::string node = container ? container->GetClassName() : "no node";
    if (container && container->IsNode() && !static_cast<SgNode *>(container)->GetName().empty())
        node += " \"" + static_cast<SgNode *>(container)->GetName() + "\"";
    // Example: formula x*2 for field size of a node named box gives the formula "x*2" for the
    // field size of <class> "box".
    made->m_sWhat = "the formula \"" + m_text + "\" for the field " + (fieldName ? fieldName : "?") + " of " + node;
    made->m_bFloatRange = field->GetTypeId() == SgFieldDouble && container && container->IsNode() &&
                          (static_cast<SgNode *>(container)->IsShape() ||
                           static_cast<SgNode *>(container)->IsGeometricShape());
    // Data flows from this module's output into the converter and then into the field's input.
    converterOutput->Connect(field->AsInput());
    m_output.Connect(*converterInput);
    // The seeded value stands only for a formula that fails.
    converter->InvalidateOutputs(false);
    // The field is told its input changed, so it pulls the formula's value rather than the seed.
    field->AsInput().OnValueChange();
    // The converter is owned by the target when there is one, otherwise by the module itself.
    if (target)
        target->converter = std::move(converter);
    else
        m_pOwnConverter = std::move(converter);
    // Each socket starts with the model's own parameter value, so the first evaluation does not
    // see an empty socket.
    for (const auto &param : model->m_params) {
        if (param->m_pSocketField && param->m_pValue) {
            if (const void *value = param->m_pValue->GetValuePtr(0, true))
                param->m_pSocketField->SetValuePtr(value, 0, false, false);
        }
    }
    return 1;
}

void DxLispScript::makeParmaSokets(SgParametricModel *model)
{
    // An existing socket field is reused, and only its converter is replaced.
    for (const auto &param : model->m_params) {
        if (!param->m_pSocketField)
            param->m_pSocketField.reset(SgField::Create(param->m_iType));
        if (!param->m_pSocketField)
            continue;
        param->m_pSocketField->SetContainer(model, false);
        DxToVariantGeneric *converter = nullptr;
        // Only scalar double, int and float parameters get a converter. Others are reported and
        // keep a socket field with no module.
        if (!param->m_pSocketField->IsVector()) {
            switch (param->m_pSocketField->GetTypeId()) {
            case SgFieldDouble:
                converter = new DxToVariant<double>;
                break;
            case SgFieldInt:
                converter = new DxToVariant<int>;
                break;
            case SgFieldFloat:
                converter = new DxToVariant<float>;
                break;
            default:
                break;
            }
        }
        param->m_pSocketModule.reset(converter);
        if (!converter) {
            SgDiagTellUser(SgDiagLevel::Error, "Engines", "Apropriate conversion not supported", "Error");
            continue;
        }
        param->m_pSocketField->AsOutput().Connect(converter->GetInput());
    }
}

void DxLispScript::connectParmaSokets(SgParametricModel *model)
{
    // The i-th parameter feeds the i-th input, which matches its position after node and self in
    // SetScript's lambda list. Parameters beyond kMaxInputs are not connected.
    const int count = std::min(static_cast<int>(model->m_params.size()), kMaxInputs);
    for (int i = 0; i < count; ++i) {
        auto *converter = dynamic_cast<DxToVariantGeneric *>(model->m_params[static_cast<size_t>(i)]->m_pSocketModule.get());
        if (converter && converter->nOutputs() > 0)
            converter->GetOutput(0)->Connect(m_inputs[i]);
    }
}

void DxLispScript::buildScriptEngine(SgParametricModel *model)
{
    if (!model)
        return;
    // Tearing down first ensures no field stays connected to an old module or converter.
    undoScriptEngine(model);
    // The model's formulas live in the interpreter its own values belong to.
    LispContextScope context(model->GetLispContext());
    const bool propagation = model->GetNotifyPropagation();
    // Turned off during wiring, so each connection does not notify the model's parents; they are
    // told once, at the end.
    model->DisableNotifyPropagation();
    // The sockets are made once and shared: every target's module connects to the same socket
    // converters.
    makeParmaSokets(model);
    for (const auto &target : model->m_targets) {
        if (!target->field)
            continue;
        target->module = std::make_unique<DxLispScript>();
        if (SgFieldMngr *container = target->field->GetContainer())
            container->SetConnected(true);
        // SetScript runs before ConnectToPModel, because the converter's message quotes the
        // module's text.
        target->module->SetScript(target->script.c_str(), model);
        target->module->ConnectToPModel(model, target->field, target.get());
        target->module->connectParmaSokets(model);
    }
    const std::string params = model->GetParamsList();
    for (int k = 0; k < 3; ++k) {
        model->m_controlPointLambdas[k] = value_t::Nil();
        const std::string &body = model->m_controlPointScripts[k];
        if (body.empty())
            continue;
        // The first two control-point formulas take the parameters, and the third takes val
        // instead. With params "a b ", k=0 gives "(node i a b ) " and k=2 gives "(node i val ) ".
        const std::string parameters = "(node i" + std::string(k < 2 ? " " : " val ") + (k < 2 ? params : "") + ") ";
        const std::string who = "SgParametricModel: control-point formula " + std::to_string(k);
        model->m_controlPointLambdas[k] = LispCompileFormula(model->GetLispContext(), parameters, body, who.c_str());
    }
    if (propagation)
        model->EnableNotifyPropagation(false);
    model->NotifyFathers(model);
}

void DxLispScript::undoScriptEngine(SgParametricModel *model)
{
    if (!model)
        return;
    for (const auto &target : model->m_targets) {
        // The field is disconnected before its converter and module are destroyed, so it is never
        // left reading from a freed output.
        if (target->module && target->field)
            target->field->AsInput().Disconnect();
        target->converter.reset();
        target->module.reset();
    }
    // Socket converters are released, but socket fields and control-point lambdas stay.
    for (const auto &param : model->m_params)
        param->m_pSocketModule.reset();
}
