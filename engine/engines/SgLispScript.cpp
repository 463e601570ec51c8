/*
 * Connects the LISP interpreter to the scene graph. It converts between LISP values and field
 * types with range checks, gives nodes and formula outputs to LISP as numeric handles, compiles
 * formula text into lambdas, and runs SgLispScript engines. A script's Evaluate reads its
 * connected inputs and validates its outputs. It then applies the compiled lambda to self and
 * eight arguments inside a LispFormulaScope. The DxToVariant and DxVariantTo converters carry
 * values between typed dataflow fields and LISP values, refusing numbers that do not fit. The
 * getfield, setfield and setout built-ins let scripts read and write fields and script outputs
 * through those handles.
 */
#include "engine/engines/SgLispScript.h"

#include <cmath>
#include <limits>
#include <cstdlib>
#include <strings.h>
#include <sstream>
#include <unordered_map>

#include "engine/core/SgAction.h"
#include "utilities/math/NumberText.h"
#include "engine/core/SgFieldValue.h"

SG_CLASS_SOURCE(SgLispScript, SgEngine, SgFieldMngr, "SgLispScript")
SG_CLASS_SOURCE(SgStringInput, SgNode, SgFieldMngr, "SgStringInput")

// --- Values --------------------------------------------------------------------------

value_t LispVec3ToArray(const Vec3 &v)
{
    // Builds a three-element array of LISP doubles; when the array cannot be made or comes back
    // shorter than three, an error value is returned instead of a partial vector.
    value_t array = LispMakeArray(value_t::Int(3));
    value_t *elements = LispArrayElements(array);
    if (!elements || LispArrayCount(array) < 3)
        return value_t::Error();
    elements[0] = value_t::Double(v.x);
    elements[1] = value_t::Double(v.y);
    elements[2] = value_t::Double(v.z);
    return array;
}

// Tests finiteness, wholeness, int range and float range in that order, and reports only the first
// failure under `who`; e.g. 3.5 with `whole` set fails as no whole number, and 1e39 with
// `floatRange` set fails since no float reaches it.
bool LispNumberFitsField(double value, bool whole, bool floatRange, const std::string &who)
{
    const char *why = nullptr;
    if (!std::isfinite(value))
        why = "which is no finite number";
    else if (whole && value != std::floor(value))
        why = "which is no whole number";
    else if (whole && !(value >= -2147483648.0 && value <= 2147483647.0))
        why = "which is out of range (-2147483648 to 2147483647)";
    else if (floatRange && std::fabs(value) > std::numeric_limits<float>::max())
        why = "which is out of range (no float holds it)";
    if (!why)
        return true;
    EngineReport("%s gives %s, %s; the field keeps its value", who.c_str(), FormatNumber(value).c_str(), why);
    return false;
}

bool LispArrayToVec3(value_t array, Vec3 &out)
{
    // Refuses anything but an array of at least three numbers, with a report and `out` left
    // untouched; elements past the third are ignored.
    const value_t *elements = LispArrayElements(array);
    if (!elements || LispArrayCount(array) < 3 || !elements[0].IsNumber() || !elements[1].IsNumber() ||
        !elements[2].IsNumber()) {
        EngineReport("LISP: a vector needs an array of three numbers, not %s", LispPrintToString(array, 80).c_str());
        return false;
    }
    out = Vec3(LispToDouble(elements[0]), LispToDouble(elements[1]), LispToDouble(elements[2]));
    return true;
}

bool LispCheckedDouble(value_t v, double &out)
{
    // Any numeric tag converts; anything else is reported and leaves `out` untouched.
    if (!v.IsNumber()) {
        EngineReport("LISP: a number was expected, not %s", LispPrintToString(v, 80).c_str());
        return false;
    }
    out = LispToDouble(v);
    return true;
}

bool LispCheckedInt(value_t v, int &out)
{
    // A number that is not a double passes; a double passes only with magnitude below 2^31, so
    // -2147483648.0 and NaN are refused while 2147483647.5 gets through to LispToInt.
    if (!v.IsNumber() || (v.tag == LispDouble && !(std::fabs(v.u.d) < 2147483648.0))) {
        EngineReport("LISP: an integer was expected, not %s", LispPrintToString(v, 80).c_str());
        return false;
    }
    out = LispToInt(v);
    return true;
}

namespace {

// Node values carry a number, never the address: a number whose container
// died finds nothing, where an address would reach freed memory.
struct NodeHandles {
    // Kept as inverse pairs: `ids` gives a container the number it was handed before, and
    // `containers` turns a number back into the container; ForgetContainer removes both entries
    // together.
    std::unordered_map<SgFieldMngr *, int64_t> ids;
    std::unordered_map<int64_t, SgFieldMngr *> containers;
    // Node numbers count up from 1 and are never decremented, so a forgotten number is not handed
    // to a later container.
    int64_t next = 1;
    // Formulas count down from -1, so no number names both.
    std::unordered_map<LispFormulaOutput *, int64_t> formulaIds;
    std::unordered_map<int64_t, LispFormulaOutput *> formulas;
    int64_t nextFormula = -1;
};

NodeHandles &Handles()
{
    // Never deleted, so a container torn down late in the process still finds the maps when it
    // calls ForgetContainer.
    static NodeHandles *handles = new NodeHandles; // outlives every container
    return *handles;
}

void ForgetContainer(SgFieldMngr *container)
{
    // Registered through MarkHandedOut; it drops both entries, after which LispNodeOf finds
    // nothing for the old number, and it ignores a container that was never handed out.
    NodeHandles &handles = Handles();
    auto found = handles.ids.find(container);
    if (found == handles.ids.end())
        return;
    // The number is erased first because `found` is invalid once its own entry is erased.
    handles.containers.erase(found->second);
    handles.ids.erase(found);
}

} // namespace

value_t LispNodeValue(SgFieldMngr *container)
{
    if (!container)
        return value_t::Nil();
    NodeHandles &handles = Handles();
    // try_emplace offers `next` without using it up: only a container seen for the first time
    // advances `next` and registers the forget callback. So the first two containers get 1 and 2,
    // and a repeat call returns the same number. Null gives NIL.
    auto [found, added] = handles.ids.try_emplace(container, handles.next);
    if (added) {
        handles.containers.emplace(handles.next++, container);
        container->MarkHandedOut(&ForgetContainer);
    }
    // Tagged as a node reference with a null pointer, then the number overwrites the raw payload,
    // so no address reaches LISP.
    value_t v = value_t::Pointer(LispNodeRef, nullptr);
    v.u.raw = found->second;
    return v;
}

SgFieldMngr *LispNodeOf(value_t v)
{
    // Any value that is not a handle, or a number no longer in the map, gives null; formula
    // numbers are negative and never keys here, so they give null as well.
    if (v.tag != LispNodeRef)
        return nullptr;
    const NodeHandles &handles = Handles();
    auto found = handles.containers.find(v.u.raw);
    return found == handles.containers.end() ? nullptr : found->second;
}

LispFormulaOutput::~LispFormulaOutput()
{
    // Drops the formula's number so a LISP value still holding it resolves to null; a formula
    // never handed out has nothing to drop.
    NodeHandles &handles = Handles();
    auto found = handles.formulaIds.find(this);
    if (found == handles.formulaIds.end())
        return;
    handles.formulas.erase(found->second);
    handles.formulaIds.erase(found);
}

value_t LispFormulaValue(LispFormulaOutput *formula)
{
    // The same scheme counting down: the first formula gets -1, the next -2. No callback is
    // registered; the destructor above removes the entry. Both kinds share the LispNodeRef tag and
    // are told apart only by sign.
    if (!formula)
        return value_t::Nil();
    NodeHandles &handles = Handles();
    auto [found, added] = handles.formulaIds.try_emplace(formula, handles.nextFormula);
    if (added)
        handles.formulas.emplace(handles.nextFormula--, formula);
    value_t v = value_t::Pointer(LispNodeRef, nullptr);
    v.u.raw = found->second;
    return v;
}

LispFormulaOutput *LispFormulaOf(value_t v)
{
    // Only negative numbers can match here, since node numbers never enter `formulas`.
    if (v.tag != LispNodeRef)
        return nullptr;
    const NodeHandles &handles = Handles();
    auto found = handles.formulas.find(v.u.raw);
    return found == handles.formulas.end() ? nullptr : found->second;
}

// --- Script engine -------------------------------------------------------------------

namespace {

// How many complete expressions the text holds, -1 when it does not read:
// a formula with a syntax error must say so rather than quietly give NIL.
// firstEnd: where the first one's text ends.
int FormsInText(const char *text, size_t *firstEnd)
{
    // A stream that cannot open counts as unreadable.
    LispStream *stream = LispOpenStream(text, 0);
    if (!stream)
        return -1;
    bool ok = true;
    int count = 0;
    // Every expression is read, so a syntax error after the first still fails the whole text;
    // `firstEnd` is set only once, at the first complete expression, and left alone when there is
    // none.
    for (;;) {
        value_t form;
        const LispReadStatus status = LispReadExpression(stream, &form);
        if (status == LispReadStatus::End)
            break;
        if (status == LispReadStatus::Failed) {
            ok = false;
            break;
        }
        if (++count == 1)
            *firstEnd = LispStreamOffset(stream);
    }
    LispCloseStream(stream);
    // Text with no expression gives 0, which the caller refuses as well.
    return ok ? count : -1;
}

} // namespace

value_t LispCompileFormula(const LispContextRef &context, const std::string &parameters, const std::string &body,
                           const char *who)
{
    // Compiling has a budget of its own: a scene whose formulas used up the
    // pass's budget must still compile them for the next pass.
    LispFormulaScope scope(context, kLispOwnBudget);
    // Defaults to the whole body; FormsInText overwrites it whenever at least one expression
    // reads.
    size_t firstEnd = body.size();
    const int forms = FormsInText(body.c_str(), &firstEnd);
    // Refuses an empty body (0) and an unreadable one (-1) alike.
    if (forms <= 0) {
        EngineReport("%s: the formula does not read: %s", who, body.c_str());
        return value_t::Error();
    }
    // Extra expressions are reported but are not an error; compiling goes on with the first.
    if (forms > 1)
        EngineReport("%s: only the first of the formula's %d expressions is used (wrap them in progn): %s", who,
                     forms, body.c_str());
    // A lambda runs every body form it is given: it gets the first alone.
    const std::string text = "(lambda " + parameters + body.substr(0, firstEnd) + " )";
    // `parameters` brings its own trailing space; e.g. "(x) " and "(+ x 1)" give "(lambda (x) (+ x
    // 1) )". The lambda form is then evaluated to get the callable.
    value_t form = LispReadFromString(text.c_str());
    // A text that reads as NIL is refused without evaluation, and an error or NIL result of
    // evaluation is refused too.
    value_t compiled = form.IsNil() ? value_t::Error() : LispEvalTopLevel(form);
    if (compiled.IsError() || compiled.IsNil()) {
        EngineReport("%s: the formula does not compile: %s", who, body.c_str());
        return value_t::Error();
    }
    return compiled;
}

uint64_t LispFormulaWorkUnit()
{
    // Evaluate passes this count to LispFormulaScope where compiling passes kLispOwnBudget, so
    // script runs are tied to SgAction's outermost apply count rather than to a budget of their
    // own.
    return SgAction::OutermostApplyCount();
}

SgLispScript::SgLispScript()
{
    AddField(m_script, "script");
    // Field names match the lambda's parameter names given in SetScript, in the same order.
    static const char *const numberNames[] = {"a0", "a1", "a2", "a3"};
    static const char *const vectorNames[] = {"v0", "v1", "v2", "v3"};
    for (int i = 0; i < 4; ++i)
        AddField(m_a[i], numberNames[i]);
    for (int i = 0; i < 4; ++i)
        AddField(m_v[i], vectorNames[i]);
}

int SgLispScript::SetScript(const char *text)
{
    // The text is stored and marked set before compiling, so Evaluate does not compile the same
    // failing text again; null is stored as empty. Returns 1 on success, 0 when compiling gave an
    // error value.
    m_compiledText = text ? text : "";
    m_bHasText = true;
    m_lambda = LispCompileFormula(m_lambdaRoot.Context(), "(self a0 a1 a2 a3 v0 v1 v2 v3) ", m_compiledText,
                                  "SgLispScript");
    return m_lambda.IsError() ? 0 : 1;
}

void SgLispScript::BindLispContext(const LispContextRef &context)
{
    // Ignored for a null context, the one already bound, or while the script runs, so a running
    // lambda keeps its context.
    if (!context || context == m_lambdaRoot.Context() || m_bEvaluating)
        return;
    m_lambdaRoot.Rebind(context);
    // A copy is passed because SetScript assigns m_compiledText from its argument.
    if (m_bHasText)
        SetScript(std::string(m_compiledText).c_str());
    InvalidateOutputs(false);
}

void SgLispScript::Evaluate()
{
    // Re-entry means pulling the lambda's results ran this engine again; the inner call reports
    // and returns, and the outer run goes on.
    if (m_bEvaluating) {
        EngineReport("SgLispScript: the script's result feeds back into it (a dataflow cycle); not run again");
        return;
    }
    m_bEvaluating = true;
    // Clears the flag on every exit, the early returns and a thrown SgError included.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_bEvaluating};
    try {
        // The inputs first: reading them may run other engines and scripts.
        if (m_script.GetSource()) {
            const std::string &text = m_script.Get();
            if (!m_bHasText || text != m_compiledText)
                SetScript(text.c_str());
        }
        double numbers[4];
        bool hasNumber[4];
        Vec3 vectors[4];
        bool hasVector[4];
        for (int i = 0; i < 4; ++i) {
            // Only connected inputs are read; an unconnected one reaches the lambda as NIL rather
            // than as its field's value.
            hasNumber[i] = m_a[i].GetSource() != nullptr;
            if (hasNumber[i])
                numbers[i] = m_a[i].Get();
            hasVector[i] = m_v[i].GetSource() != nullptr;
            if (hasVector[i])
                vectors[i] = m_v[i].Get();
        }
        // Outputs are validated before any early return, whether or not the lambda runs; values it
        // writes through setout come after this.
        for (DxOutput<double> &output : m_outd)
            output.Validate();
        for (DxOutput<Vec3> &output : m_outv)
            output.Validate();
        m_outs.Validate();
        if (!IsCompiled())
            return;

        bool failed = false;
        {
            LispFormulaScope scope(m_lambdaRoot.Context(), LispFormulaWorkUnit());
            // A refused scope skips the run with no report here.
            if (scope.Refused())
                return;
            // Ten slots go on the argument stack: the lambda, self, a0..a3 and v0..v3, matching
            // the count given to LispApply; the top is restored afterwards, whether or not every
            // push succeeded.
            value_t *mark = LispArgTop();
            value_t *base = mark;
            // A failed push stops the rest, and the lambda is then not applied.
            bool pushed = LispPushArg(m_lambda) && LispPushArg(LispNodeValue(this));
            for (int i = 0; pushed && i < 4; ++i)
                pushed = LispPushArg(hasNumber[i] ? value_t::Double(numbers[i]) : value_t::Nil());
            for (int i = 0; pushed && i < 4; ++i)
                pushed = LispPushArg(hasVector[i] ? LispVec3ToArray(vectors[i]) : value_t::Nil());
            if (pushed) {
                const value_t result = LispApply(base, 10);
                // A quit request during the run counts as a failure too.
                failed = result.IsError() || LispQuitRequested();
            }
            LispSetArgTop(mark);
        }
        // After the interpreter's own words, which the scope's end reports.
        if (failed)
            EngineReport("SgLispScript: the script failed: %s", m_compiledText.c_str());
    } catch (const SgError &error) {
        // An SgError from reading inputs or running is reported rather than propagated.
        EngineReport("SgLispScript: %s", error.what());
    }
}

SgStringInput::SgStringInput()
{
    // One string field, empty by default.
    AddField(m_string, "string", std::string());
}

// --- Converters ----------------------------------------------------------------------

template <class T>
void DxToVariant<T>::Evaluate()
{
    // int becomes a LISP integer; float and double become LISP doubles, and a float widens
    // exactly.
    value_t value;
    if constexpr (std::is_same_v<T, int>)
        value = value_t::Int(m_input.Get());
    else
        value = value_t::Double(static_cast<double>(m_input.Get()));
    m_output.set(&value);
}

bool DxVariantToGeneric::Holds(double value, bool whole, bool floatRange) const
{
    // Reports under m_sWhat, or under a generic name when it is empty.
    return LispNumberFitsField(value, whole, floatRange, m_sWhat.empty() ? "a LISP value" : m_sWhat);
}

template <class T>
void DxVariantTo<T>::Evaluate()
{
    const value_t value = m_input.Get();
    // NIL only validates the output and keeps its previous value; every refused conversion below
    // does the same after its report.
    if (value.IsNil()) {
        m_output.Validate();
        return;
    }
    if constexpr (std::is_same_v<T, Vec3>) {
        Vec3 v;
        // Vector components are only checked for finiteness.
        if (LispArrayToVec3(value, v) && Holds(v.x, false, false) && Holds(v.y, false, false) &&
            Holds(v.z, false, false))
            m_output.set(&v);
        else
            m_output.Validate();
    } else if constexpr (std::is_same_v<T, int>) {
        // E.g. 3.0 gives 3 and 3.5 is refused; a LISP integer skips the range test and goes
        // straight to LispCheckedInt.
        int n = 0;
        // A whole number of LISP is one; a real one must be whole and fit.
        if (value.tag == LispDouble && !Holds(value.u.d, true, false))
            m_output.Validate();
        else if (LispCheckedInt(value, n))
            m_output.set(&n);
        else
            m_output.Validate();
    } else {
        double d = 0.0;
        // Float targets, or a converter set to float range, also refuse magnitudes beyond float:
        // 1e39 is refused there but passes for a double.
        if (LispCheckedDouble(value, d) && Holds(d, false, std::is_same_v<T, float> || m_bFloatRange)) {
            const T typed = static_cast<T>(d);
            m_output.set(&typed);
        } else {
            m_output.Validate();
        }
    }
}

void DxVariantToArray<Vec3>::Evaluate()
{
    // Converts into a scratch vector and moves it into m_values only when every element converts,
    // so one bad element keeps the whole previous array; the output is validated in every case.
    const value_t value = m_input.Get();
    if (value.IsNil()) {
        m_output.Validate();
        return;
    }
    const int count = LispArrayCount(value);
    const value_t *elements = LispArrayElements(value);
    // A negative count or missing elements is reported as not an array.
    if (count < 0 || !elements) {
        EngineReport("LISP: an array of vectors was expected, not %s", LispPrintToString(value, 80).c_str());
        m_output.Validate();
        return;
    }
    std::vector<Vec3> converted(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        // `v` refers into `converted`, so the checks read the element LispArrayToVec3 just wrote.
        const Vec3 &v = converted[static_cast<size_t>(j)];
        if (!LispArrayToVec3(elements[j], converted[static_cast<size_t>(j)]) || !Holds(v.x, false, false) ||
            !Holds(v.y, false, false) || !Holds(v.z, false, false)) {
            m_output.Validate();
            return;
        }
    }
    m_values = std::move(converted);
    m_output.Validate();
}

// Instantiated here for the types in use, since the template bodies exist only in this file.
template class DxToVariant<int>;
template class DxToVariant<float>;
template class DxToVariant<double>;
template class DxVariantTo<int>;
template class DxVariantTo<float>;
template class DxVariantTo<double>;
template class DxVariantTo<Vec3>;

// --- Field built-ins -----------------------------------------------------------------

namespace {

// Null, after the report, for anything but a live node and a name; `gone`
// tells a node that died from a value that never was one.
SgField *NamedField(value_t node, value_t name, const char *who, bool *gone)
{
    SgFieldMngr *container = LispNodeOf(node);
    const char *text = LispStringText(name);
    // A formula handle is caught first: it never resolves as a container, so it would otherwise be
    // reported as a gone node.
    if (LispFormulaOf(node)) {
        EngineReport("%s: self is the formula, which has no fields; node is the node whose field it computes", who);
        *gone = false;
        return nullptr;
    }
    *gone = node.tag == LispNodeRef && !container;
    // Set only for a handle whose number no longer resolves; callers return an error for that and
    // NIL for the other failures.
    if (*gone) {
        EngineReport("%s: the node is gone", who);
        return nullptr;
    }
    if (!container || !text) {
        EngineReport("%s: a node and a field name were expected", who);
        return nullptr;
    }
    SgField *field = container->GetFieldAddressByName(text);
    if (!field)
        EngineReport("%s: %s has no field \"%s\"", who, container->GetClassName(), text);
    return field;
}

value_t GetField(value_t *args, int argc)
{
    // A wrong argument count gives NIL with no report.
    if (argc != 2)
        return value_t::Nil();
    bool gone = false;
    SgField *field = NamedField(args[0], args[1], "getfield", &gone);
    if (!field)
        return gone ? value_t::Error() : value_t::Nil();
    // Numbers cross exactly; other fields through their text.
    if (!field->IsVector()) {
        const int type = field->GetTypeId();
        const void *value = field->GetValuePtr(0, true);
        if (value && type == SgFieldDouble)
            return value_t::Double(*static_cast<const double *>(value));
        if (value && type == SgFieldFloat)
            return value_t::Double(*static_cast<const float *>(value));
        if (value && type == SgFieldInt)
            return value_t::Int(*static_cast<const int *>(value));
        if (value && type == SgFieldVec3)
            return LispVec3ToArray(*static_cast<const Vec3 *>(value));
    }
    std::ostringstream text;
    field->WriteToStream(text);
    return LispReadFromString(text.str().c_str());
}

value_t SetField(value_t *args, int argc)
{
    // Arguments are node, field name and value; a wrong count gives NIL with no report.
    if (argc != 3)
        return value_t::Nil();
    bool gone = false;
    SgField *field = NamedField(args[0], args[1], "setfield", &gone);
    if (!field)
        return gone ? value_t::Error() : value_t::Nil();
    const value_t value = args[2];
    if (!field->IsVector()) {
        const int type = field->GetTypeId();
        // Numeric fields are converted and range-checked as DxVariantTo does; any refusal returns
        // NIL without writing, so the field keeps its value.
        if (type == SgFieldDouble || type == SgFieldFloat || type == SgFieldInt || type == SgFieldVec3) {
            double d = 0.0;
            int n = 0;
            Vec3 v;
            // Refused as a formula driving the field is (DxVariantTo).
            const char *name = field->GetFieldName();
            SgFieldMngr *container = field->GetContainer();
            const std::string who = std::string("setfield of the field ") + (name ? name : "?") + " of " +
                                    (container ? container->GetClassName() : "no node");
            // Double fields of shape nodes are held to float range too.
            const bool floatRange = container && container->IsNode() &&
                                    (static_cast<SgNode *>(container)->IsShape() ||
                                     static_cast<SgNode *>(container)->IsGeometricShape());
            auto fits = [&](double number, bool whole, bool inFloat) {
                return LispNumberFitsField(number, whole, inFloat, who);
            };
            // Each branch runs only for its own type; e.g. an int field given 4.0 gets 4, while
            // 4.5 is refused by the wholeness test before LispCheckedInt.
            if (type == SgFieldDouble && LispCheckedDouble(value, d) && fits(d, false, floatRange)) {
                field->SetValuePtr(&d, 0, true, false);
            } else if (type == SgFieldFloat && LispCheckedDouble(value, d) && fits(d, false, true)) {
                const float f = static_cast<float>(d);
                field->SetValuePtr(&f, 0, true, false);
            } else if (type == SgFieldInt && (value.tag != LispDouble || fits(value.u.d, true, false)) &&
                       LispCheckedInt(value, n)) {
                field->SetValuePtr(&n, 0, true, false);
            } else if (type == SgFieldVec3 && LispArrayToVec3(value, v) && fits(v.x, false, false) &&
                       fits(v.y, false, false) && fits(v.z, false, false)) {
                field->SetValuePtr(&v, 0, true, false);
            } else {
                return value_t::Nil();
            }
            return LispT();
        }
    }
    // Other fields read the value's printed form through their text reader; a parse error is
    // reported and gives NIL.
    std::istringstream text(LispPrintToString(value));
    try {
        field->ReadFromStream(text, true);
    } catch (const SgError &error) {
        EngineReport("setfield: %s", error.what());
        return value_t::Nil();
    }
    return LispT();
}

// Readers pulling the script are reading the new value already; a script
// run from elsewhere tells them it changed.
void NotifyReaders(SgLispScript *script, DxOutBase &output)
{
    if (script->IsEvaluating())
        return;
    // Iterates a copy, so readers that connect or disconnect inside OnValueChange do not disturb
    // the loop.
    for (DxInBase *input : std::vector<DxInBase *>(output.GetFunOut()))
        input->OnValueChange();
}

value_t SetOut(value_t *args, int argc)
{
    if (argc != 3)
        return value_t::Nil();
    // A formula handle hands the name and value to the formula itself, which needs the name as a
    // symbol.
    if (LispFormulaOutput *formula = LispFormulaOf(args[0])) {
        if (args[1].tag != LispSymbol) {
            EngineReport("setout: the output is named by a symbol ('outv0)");
            return value_t::Nil();
        }
        return formula->SetLispOutput(LispSymbolName(args[1].u.i), args[2]);
    }
    // A gone node gives an error, as in getfield; a live node that is not a script gives NIL.
    if (args[0].tag == LispNodeRef && !LispNodeOf(args[0])) {
        EngineReport("setout: the node is gone");
        return value_t::Error();
    }
    auto *script = dynamic_cast<SgLispScript *>(LispNodeOf(args[0]));
    if (!script) {
        EngineReport("setout: the first argument must be a script engine");
        return value_t::Nil();
    }
    // A name that is not a symbol is accepted and sets nothing.
    if (args[1].tag != LispSymbol)
        return LispT();
    const std::string name = LispSymbolName(args[1].u.i);
    // Prefixes match on exactly four characters, ignoring case, so OUTV1 and outv1 name the same
    // output.
    auto startsWith = [&](const char *prefix) {
        return name.size() >= 4 && strncasecmp(name.c_str(), prefix, 4) == 0;
    };
    if (startsWith("outv")) {
        const std::string digits = name.substr(4);
        int index = 0;
        // outv alone means output 0; otherwise the digits must be 0 to 2 with nothing after them,
        // so outv3 and outv1x are refused.
        if (!digits.empty()) {
            char *end = nullptr;
            const long parsed = std::strtol(digits.c_str(), &end, 10);
            index = (*end == '\0' && parsed >= 0 && parsed <= 2) ? static_cast<int>(parsed) : -1;
        }
        if (index < 0) {
            EngineReport("setout: no vector output %s", name.c_str());
            return value_t::Nil();
        }
        Vec3 v;
        if (!LispArrayToVec3(args[2], v))
            return value_t::Nil();
        script->m_outv[index].set(&v);
        // The value is written first, then readers are told unless the script is running.
        NotifyReaders(script, script->m_outv[index]);
        return LispT();
    }
    if (startsWith("outs")) {
        // Any name starting with outs, e.g. outsx, sets the string output to the value's printed
        // form.
        const std::string text = LispPrintToString(args[2]);
        script->m_outs.set(&text);
        NotifyReaders(script, script->m_outs);
        return LispT();
    }
    EngineReport("setout: no output %s", name.c_str());
    return value_t::Nil();
}

} // namespace

void LispRegisterFieldFunctions()
{
    // The counts registered here are checked again inside each built-in.
    LispRegisterFunction("getfield", &GetField, 2);
    LispRegisterFunction("setfield", &SetField, 3);
    LispRegisterFunction("setout", &SetOut, 3);
}
