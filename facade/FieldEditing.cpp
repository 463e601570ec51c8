// The field-editing family: the numbers a tool changes, shown as it changes
// them, and the user's numbers written back into the fields as their values.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgField.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgTField.h"
#include "engine/actions/SgGetTransformAction.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/SgEditSubObjectTool.h"
#include "engine/core/SgFieldNumbers.h"
#include "engine/tools/SgTransformTool.h"
#include "facade/Workspace.h"
#include "facade/Creation.h"
#include "facade/FieldEditing.h"
#include "platform/controls/SgVectorFieldModel.h"

namespace drevon {

namespace {

// A field's name as a row's label: "bottomRadius" shows "Bottom radius".
// The scene text keeps the older spelling of a word in field names
// ("filetRadius"); a label spells it as the menus do.
std::string FieldEditRowLabel(const char *name)
{
    static constexpr struct {
        const char *stored;
        const char *shown;
    } kSpellings[] = {{"filet", "fillet"}};
    std::vector<std::string> words;
    for (const char *c = name ? name : ""; *c; ++c) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        if (words.empty() || upper)
            words.emplace_back();
        words.back() += upper ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
    std::string label;
    for (std::string &word : words) {
        for (const auto &spelling : kSpellings)
            if (word == spelling.stored)
                word = spelling.shown;
        label += (label.empty() ? "" : " ") + word;
    }
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

// Element `index` of a field as a number: a vector field's element, a
// single field's value; false for a field that holds no number.
bool ReadNumber(SgField *field, int index, double &value)
{
    if (!field)
        return false;
    if (!field->IsVector())
        return SgField::CastNumericFieldToDouble(field, &value) != 0;
    if (index < 0 || index >= field->GetCount())
        return false;
    std::ostringstream text;
    field->WriteToStream(text, index, index);
    return std::sscanf(text.str().c_str(), "%lf", &value) == 1;
}

// Writes a number into element `index` (vector fields) or the field itself,
// in the field's own type; a field that holds no number is left alone.
void WriteNumber(SgField *field, int index, double value)
{
    if (!field)
        return;
    if (field->IsVector()) {
        if (index < 0 || index >= field->GetCount())
            return;
        double current = 0.0;
        if (!ReadNumber(field, index, current))
            return;
        std::istringstream text(std::to_string(value));
        field->ReadElementFromStream(text, index, true, false);
        return;
    }
    if (SgFieldMngr *container = field->GetContainer())
        SgFieldNumbers::SetDouble(container, field->GetFieldName(), value);
}

bool IsRotationField(SgField *field)
{
    return field && field->GetTypeId() == SgFieldRotation;
}

bool NameIs(SgField *field, const char *name)
{
    const char *own = field ? field->GetFieldName() : nullptr;
    return own && strcasecmp(own, name) == 0;
}

// The matrix from the frame of the selected object whose transform is
// `node` to the world, as a tool in the object's frame places its pivot;
// identity when no selected object has that transform.
Transform3 PathToWorld(SgDocument *document, SgTransform *node)
{
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (!selection)
        return Transform3();
    SgPathList &paths = selection->GetPathList();
    for (POSITION at = paths.GetFirst(); at;) {
        SgPath path = paths.GetNext(at);
        path.CutToObject(0, true, false);
        auto *object = dynamic_cast<SgObject *>(path.GetObject(true));
        if (object && object->GetTransform(false) == node)
            return SgGetTransformAction::PathMatrix(path);
    }
    return Transform3();
}

// The selected objects other than the one whose transform is `edited`:
// each object's transform and the matrix from its parent's frame to the
// world.
struct OtherSelected {
    SgTransform *transform;
    Transform3 toWorld;
    std::string name;
};

// Whether a connection drives the field: a value set on it would not stay.
bool IsDriven(SgField &field)
{
    return field.AsInput().GetSource() != nullptr;
}

std::vector<OtherSelected> OthersSelected(SgDocument *document, const SgTransform *edited)
{
    std::vector<OtherSelected> others;
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (!selection)
        return others;
    SgPathList &paths = selection->GetPathList();
    for (POSITION at = paths.GetFirst(); at;) {
        SgPath path = paths.GetNext(at);
        path.CutToObject(0, true, false);
        auto *object = dynamic_cast<SgObject *>(path.GetObject(true));
        SgTransform *own = object ? object->GetTransform(true) : nullptr;
        if (!own || own == edited)
            continue;
        if (std::any_of(others.begin(), others.end(), [own](const OtherSelected &o) { return o.transform == own; }))
            continue;
        others.push_back({own, SgGetTransformAction::PathMatrix(path), object->GetName()});
    }
    return others;
}

// `value` with the parts `typed` marks replaced by those of `entered`.
Vec3 WithTyped(Vec3 value, const Vec3 &entered, const bool typed[3])
{
    for (int i = 0; i < 3; ++i)
        if (typed[i])
            value[i] = entered[i];
    return value;
}

bool IsManipulatorNode(SgNode *node)
{
    return node->IsDerivedFrom(SgManipulator::ClassID());
}

// A field's container lies in an object (its transform, its shape, a part
// of that) this many levels down at most.
constexpr int kMaxOwnerDepth = 64;

} // namespace

FieldEditing::FieldEditing(Workspace &workspace, Creation &creation) : m_workspace(workspace), m_creation(creation)
{
    m_toolEnded = m_workspace.Tool().Subscribe([this](ActiveTool::Change change, int) {
        if (change == ActiveTool::Change::Ended)
            FollowSelection();
    });
}

FieldEditing::~FieldEditing() = default;

void FieldEditing::ForgetFields()
{
    m_editedFields.clear();
}

void FieldEditing::ListenTo(SgDocument *document)
{
    m_fieldEdited.Reset();
    m_selectionChanged.Reset();
    m_sceneChanged.Reset();
    m_toolFinished.Reset();
    m_editedFields.clear();
    if (!document)
        return;
    m_fieldEdited = document->GetEvents().Subscribe(SgDocumentEventKind::kFieldEdited, &FieldEditing::OnFieldEdited, this);
    m_selectionChanged =
        document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged, &FieldEditing::OnSelectionChanged, this);
    m_sceneChanged = document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged, &FieldEditing::OnSceneChanged, this);
    // A creation dropped (or ended) leaves numbers of an object that is not
    // selected, or not there at all.
    m_toolFinished = document->GetEvents().Subscribe(SgDocumentEventKind::kToolFinished, &FieldEditing::OnSelectionChanged, this);
    FollowSelection();
}

SgVectorFieldModel *FieldEditing::CreateEditor(int count, const char *const *names)
{
    if (count < 0)
        count = 0;
    m_editor = std::make_unique<SgVectorFieldModel>(count, names);
    m_rowNames.clear();
    for (int i = 0; i < count; ++i) {
        m_rowNames.emplace_back(names && names[i] ? names[i] : "");
        // A text the row cannot take is said on the status line, never in a
        // box that waits for a click: the row shows the value again.
        SgNumSpinModel *spin = m_editor->GetNumSpin(i);
        spin->SetRefused([this, i](SgNumSpinModel *row, const std::string &range) {
            TellStatus(RowName(i) + ": \"" + row->GetTakenText() + "\" is not a number, kept " + row->GetText() +
                       ". " + range);
        });
        spin->SetClamped([this, i](SgNumSpinModel *, const std::string &message) { TellStatus(RowName(i) + ": " + message); });
    }
    // What is selected already shows; with nothing, the editor takes nothing.
    FollowSelection();
    return m_editor.get();
}

std::string FieldEditing::RowName(int row)
{
    const SgVectorFieldModel::Row *shown = m_editor ? m_editor->GetRow(row) : nullptr;
    // The label the row shows now ("Height" where the strip was made with "X").
    if (shown && !shown->name.empty())
        return shown->name;
    return row >= 0 && row < static_cast<int>(m_rowNames.size()) ? m_rowNames[static_cast<size_t>(row)] : "";
}

void FieldEditing::TellStatus(const std::string &text)
{
    if (SgDocument *document = m_workspace.GetDocument())
        document->GetEvents().NotifyEditDone(text);
}

void FieldEditing::SetVector(const double *values, int count, int first)
{
    if (m_editor && values) {
        m_editor->SetVector(values, count, first);
        m_changed.Notify();
    }
}

void FieldEditing::OnFieldEdited(const SgDocumentEvent &event, void *context)
{
    auto *self = static_cast<FieldEditing *>(context);
    const SgFieldEdit *edit = event.edit;
    if (!edit || !self->m_editor)
        return;
    // The numbers are the field's values; a tool in the object's own frame
    // (mode 0) shows where the pivot stands in the world instead.
    self->ShowFields(edit->values, edit->valueCount, 0, edit->fieldCount, edit->fields, edit->index);
    self->m_worldPoint = edit->mode == 0 && edit->values;
}

void FieldEditing::OnSelectionChanged(const SgDocumentEvent &, void *context)
{
    static_cast<FieldEditing *>(context)->FollowSelection();
}

void FieldEditing::OnSceneChanged(const SgDocumentEvent &event, void *context)
{
    auto *self = static_cast<FieldEditing *>(context);
    if (!self->m_editor || self->m_taking)
        return;
    // A scene read or emptied whole; or the node under edit changed by
    // someone else (a script, a dialog): the numbers shown are stale.
    const bool edited = !self->m_editedFields.empty() &&
                        static_cast<SgFieldMngr *>(event.node) == self->m_editedFields.front().container.get();
    if (!event.node || edited)
        self->FollowSelection();
}

void FieldEditing::FollowSelection()
{
    if (!m_editor || m_taking)
        return;
    const bool ofSelection = EditsTheSelection();
    if (!ofSelection)
        m_editedFields.clear();
    if (ReportSelectionAgain())
        return;
    // Numbers of the selection that no manipulator reports (a shape's
    // parameters) stay as they are.
    if (!ofSelection)
        ShowNothing();
}

bool FieldEditing::EditsTheSelection() const
{
    SgDocument *document = m_workspace.GetDocument();
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (!selection || m_editedFields.empty())
        return false;
    auto *node = dynamic_cast<SgNode *>(m_editedFields.front().container.get());
    const SgObject *standIn = selection->GetStandIn();
    // The object the field belongs to is the first one above it.
    for (int depth = 0; node && depth < kMaxOwnerDepth; ++depth) {
        if (const SgObject *object = AsSgObject(node))
            return object == standIn || object->isSelected();
        node = node->GetFirstFather();
    }
    return false;
}

bool FieldEditing::ReportSelectionAgain()
{
    SgDocument *document = m_workspace.GetDocument();
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (!selection || selection->GetSelCount() == 0)
        return false;
    // A large selection is edited through its stand-in; a smaller one shows
    // the numbers of the object selected last, as its manipulator did when
    // it came.
    SgObject *object = selection->GetStandIn();
    if (!object) {
        SgPathList &paths = selection->GetPathList();
        for (POSITION at = paths.GetFirst(); at;) {
            SgPath path = paths.GetNext(at);
            if (SgObject *selected = AsSgObject(path.GetObject(true)))
                object = selected;
        }
    }
    auto *manipulator = object ? static_cast<SgManipulator *>(object->FindFirstNodeCond(&IsManipulatorNode)) : nullptr;
    auto *tool = manipulator ? dynamic_cast<SgTransformTool *>(manipulator->GetTool()) : nullptr;
    if (!tool)
        return false;
    tool->ReportEditedValue();
    return !m_editedFields.empty();
}

std::vector<double> FieldEditing::EditorRows() const
{
    std::vector<double> rows(static_cast<size_t>(m_editor->GetRowCount()), 0.0);
    m_editor->GetVector(rows.data());
    return rows;
}

void FieldEditing::ShowNothing()
{
    m_editedFields.clear();
    m_shown.clear();
    m_rowsShown.clear();
    m_worldPoint = false;
    // The rows take back the names the strip was made with: a finished
    // tool's ("Fillet radius") would stand over another tool's numbers.
    bool renamed = false;
    for (int i = 0; i < m_editor->GetRowCount() && i < static_cast<int>(m_rowNames.size()); ++i) {
        if (m_editor->GetRow(i)->name == m_rowNames[i])
            continue;
        m_editor->SetParamName(i, m_rowNames[i].c_str());
        renamed = true;
    }
    if (!m_editor->IsEnabled() && !renamed)
        return;
    m_editor->ShowNothing();
    m_changed.Notify();
}

void FieldEditing::ShowFields(const double *values, int count, int position, int fieldCount, SgField *const *fields,
                              int index)
{
    SgVectorFieldModel *editor = m_editor.get();
    if (!editor || count < 0 || position < 0)
        return;
    m_position = position;
    std::vector<double> numbers;
    if (values) {
        numbers.assign(values, values + count);
    } else {
        for (int i = 0; i < fieldCount && fields && fields[i]; ++i) {
            double number = 0.0;
            ReadNumber(fields[i], fields[i]->IsVector() ? index : 0, number);
            numbers.push_back(number);
        }
        count = static_cast<int>(numbers.size());
    }
    editor->SetVector(numbers.data(), count, position);
    editor->SetEnabled(true);
    m_shown = numbers;
    m_rowsShown = EditorRows();
    m_worldPoint = false;
    m_editedFields.clear();
    // One number per field: each row is named by its field ("Height" while
    // a box's height is drawn out); the parts of one field's value keep the
    // names the editor was made with (X, Y, Z, Angle).
    const bool numberPerField = fieldCount >= count && count > 0;
    for (int i = 0; i < count && position + i < static_cast<int>(m_rowNames.size()); ++i) {
        const bool named = numberPerField && fields && i < fieldCount && fields[i];
        editor->SetParamName(position + i, named ? FieldEditRowLabel(fields[i]->GetFieldName()).c_str()
                                                 : m_rowNames[position + i].c_str());
    }
    for (int i = 0; i < fieldCount && fields && fields[i] && i < kMaxEditedFields; ++i) {
        EditedField edited;
        edited.container = fields[i]->GetContainer();
        edited.field = fields[i];
        edited.index = index;
        m_editedFields.push_back(edited);
    }
    m_changed.Notify();
}

void FieldEditing::TakeForOthers(SgTransform *edited, SgField *field, const std::vector<double> &numbers)
{
    // The rows typed into: the others keep their own numbers in the rest.
    bool typed[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const size_t row = static_cast<size_t>(i);
        typed[i] = row < numbers.size() && row < m_rowsShown.size() && numbers[row] != m_rowsShown[row];
        any = any || typed[i];
    }
    if (!any)
        return;
    // The transform's rows stand first in the strip, as TakeNumbers reads them.
    auto number = [&numbers](int i) {
        const size_t row = static_cast<size_t>(i);
        return row < numbers.size() ? numbers[row] : 0.0;
    };
    const Vec3 entered(number(0), number(1), number(2));
    // The objects whose field a connection drives keep it: named on the
    // status line, so that none is passed over without a word.
    std::vector<std::string> kept;
    for (const OtherSelected &other : OthersSelected(m_workspace.GetDocument(), edited)) {
        SgTransform &own = *other.transform;
        SgField *same = IsRotationField(field)       ? static_cast<SgField *>(&own.m_rotation)
                        : NameIs(field, "scaleFactor") ? static_cast<SgField *>(&own.m_scaleFactor)
                        : NameIs(field, "translation") ? static_cast<SgField *>(&own.m_translation)
                                                       : nullptr;
        if (same && IsDriven(*same)) {
            kept.push_back(other.name.empty() ? std::string("an unnamed object") : other.name);
            continue;
        }
        if (IsRotationField(field)) {
            const Rotation &current = own.m_rotation.Get(true);
            const Vec3 axis = WithTyped(current.GetAxis(), entered, typed);
            const Rotation turned(axis, typed[3] ? number(3) : current.GetAngle());
            if (!(turned == current))
                own.m_rotation.Set(turned);
        } else if (NameIs(field, "scaleFactor")) {
            const Vec3 scale = WithTyped(own.m_scaleFactor.Get(true), entered, typed);
            if (!(scale == own.m_scaleFactor.Get(true)))
                own.m_scaleFactor.Set(scale);
        } else if (NameIs(field, "translation")) {
            Vec3 place = WithTyped(own.m_translation.Get(true), entered, typed);
            if (m_worldPoint) {
                // The typed numbers are where each object's pivot stands in
                // the world.
                const Vec3 pivot = other.toWorld.TransformPoint(own.GetPivot());
                const Vec3 target = WithTyped(pivot, entered, typed);
                place = own.m_translation.Get(true) + other.toWorld.Inverse().TransformVector(target - pivot);
            }
            if (!(place == own.m_translation.Get(true)))
                own.m_translation.Set(place);
        }
    }
    TellKept(kept, IsRotationField(field) ? "rotation" : NameIs(field, "scaleFactor") ? "scale" : "place");
}

void FieldEditing::TellKept(const std::vector<std::string> &names, const char *what)
{
    if (names.empty())
        return;
    std::string list;
    for (const std::string &name : names)
        list += (list.empty() ? "" : ", ") + name;
    TellStatus(std::string("Kept the ") + what + " of " + list +
               (names.size() == 1 ? ": a connection drives it." : ": connections drive them."));
}

void FieldEditing::TellDriven(const std::vector<const SgTransform *> &driven, const char *what)
{
    std::vector<std::string> names;
    for (const SgTransform *transform : driven) {
        std::string name = "an unnamed object";
        for (const OtherSelected &other : OthersSelected(m_workspace.GetDocument(), nullptr))
            if (other.transform == transform && !other.name.empty())
                name = other.name;
        names.push_back(name);
    }
    TellKept(names, what);
}

void FieldEditing::TakeNumbers()
{
    if (!m_editor || m_editedFields.empty())
        return;
    SgVectorFieldModel *editor = m_editor.get();
    std::vector<double> numbers(static_cast<size_t>(editor->GetRowCount()), 0.0);
    editor->GetVector(numbers.data());
    auto number = [&numbers](int at) { return at >= 0 && at < static_cast<int>(numbers.size()) ? numbers[at] : 0.0; };

    // Enter on numbers as they stand changes nothing, and records no step.
    if (numbers == m_rowsShown) {
        m_changed.Notify();
        return;
    }
    const EditedField &first = m_editedFields.front();
    SgFieldMngr *container = first.container.get();
    const bool transform = container && container->IsDerivedFrom(SgTransform::ClassID());
    SgDocument *document = m_workspace.GetDocument();
    // Until the step is closed: what it changes is the editor's own doing.
    struct Taking {
        bool &flag;
        bool was;
        explicit Taking(bool &f) : flag(f), was(f) { flag = true; }
        ~Taking() { flag = was; }
    } taking(m_taking);
    {
        SgKeyPoint keyPoint(document);
        if (transform) {
            auto *node = static_cast<SgTransform *>(container);
            SgField *field = first.field;
            // The selection's stand-in takes every selected object along.
            SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
            SgObject *standIn = selection ? selection->GetStandIn() : nullptr;
            const bool onStandIn = standIn && standIn->GetTransform(true) == node;
            using Change = SgSelectionHandler::CarriedChange;
            if (IsRotationField(field)) {
                // The strip shows the field's axis and angle, in whatever
                // frame the tool turns: the angle typed is the angle.
                const Rotation turned(Vec3(number(0), number(1), number(2)), number(3));
                std::vector<const SgTransform *> driven;
                const auto turn = [&](SgTransform &own) {
                    if (IsDriven(own.m_rotation))
                        driven.push_back(&own);
                    else
                        own.m_rotation.Set(turned);
                };
                const bool carried = onStandIn && selection->ChangeStandIn(turn, Change::kTurn);
                if (!carried)
                    turn(*node);
                TellDriven(driven, "rotation");
                if (!carried)
                    TakeForOthers(node, field, numbers);
            } else if (NameIs(field, "translation") || NameIs(field, "scaleFactor")) {
                auto *vector = static_cast<SgFVec3 *>(field);
                const Vec3 entered(number(0), number(1), number(2));
                const bool translation = NameIs(field, "translation");
                auto place = [&](const Vec3 &value) {
                    std::vector<const SgTransform *> driven;
                    const bool carried =
                        onStandIn && (translation ? selection->MoveStandIn(value)
                                                  : selection->ChangeStandIn(
                                                        [&](SgTransform &own) {
                                                            if (IsDriven(own.m_scaleFactor))
                                                                driven.push_back(&own);
                                                            else
                                                                own.m_scaleFactor.Set(value);
                                                        },
                                                        Change::kScale));
                    if (!carried) {
                        if (IsDriven(*vector))
                            driven.push_back(node);
                        else
                            vector->Set(value);
                    }
                    TellDriven(driven, translation ? "place" : "scale");
                };
                if (translation && m_worldPoint && m_shown.size() >= 3) {
                    // The strip showed where the pivot stands in the world:
                    // the object goes so that it stands at the typed point.
                    const Vec3 shown(m_shown[0], m_shown[1], m_shown[2]);
                    const Transform3 toWorld = PathToWorld(document, node);
                    const Vec3 current = vector->Get(true);
                    Vec3 moved = current + toWorld.Inverse().TransformVector(entered - shown);
                    // Where the point shown is the place itself (a parent
                    // that neither moves nor turns, the pivot at the
                    // object's origin), the number typed is the value: the
                    // sum above gives it back only a rounding away (0.83
                    // typed over 0.1 as 0.8300000000000001).
                    if (toWorld.GetMatrix().IsIdentity())
                        for (int i = 0; i < 3; ++i)
                            if (shown[i] == current[i])
                                moved[i] = entered[i];
                    place(moved);
                    if (!onStandIn)
                        TakeForOthers(node, field, numbers);
                    m_shown.assign({entered.x, entered.y, entered.z});
                } else {
                    // Shown as the field's own value, taken as one: an
                    // offset carried through the object's turn would make
                    // of a scale of 2 typed over 1 something else again.
                    place(entered);
                    if (!onStandIn)
                        TakeForOthers(node, field, numbers);
                }
            }
        } else {
            int place = 0;
            for (const EditedField &edited : m_editedFields) {
                const double value = number(m_position + place);
                ++place;
                double current = 0.0;
                if (!ReadNumber(edited.field, edited.index, current))
                    continue;
                WriteNumber(edited.field, edited.index, value);
            }
        }
    }
    // What the rows hold now stands as shown: taking them again is no change.
    m_rowsShown = EditorRows();
    // Sub-objects under edit follow their moved gizmo.
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (selection && selection->m_bSubObject) {
        if (auto *tool = dynamic_cast<SgEditSubObjectTool *>(m_creation.GetActiveTool()))
            SgEditSubObjectTool::OnMoveCB(nullptr, tool);
    }
    m_changed.Notify();
    m_workspace.Redraw();
}

} // namespace drevon
