#pragma once
// The field-editing commands of the facade: the numbers of the field a tool
// edits, shown while it edits (tools report each step through the document)
// and written back when the user changes them, as the values the fields
// take. It owns the editor's numbers and the fields under edit; a host's
// view shows the numbers and hears when they change.
//
// The numbers are always those of what is selected: when the selection
// changes (a click, an undo or redo, a delete, a scene opened or emptied)
// or a tool ends, the selection's manipulator tells its value again, and
// with nothing to edit the editor shows no numbers and takes none.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/document/SgDocumentEvents.h"
#include "facade/HostListeners.h"
#include "platform/SgSubscribers.h"
#include "facade/DrevonExport.h"

class SgDocument;
class SgField;
class SgFieldMngr;
class SgTransform;
class SgVectorFieldModel;

namespace drevon {

class Creation;
class Workspace;

class DREVON_API FieldEditing {
public:
    FieldEditing(Workspace &workspace, Creation &creation);
    ~FieldEditing();
    FieldEditing(const FieldEditing &) = delete;
    FieldEditing &operator=(const FieldEditing &) = delete;

    // Follows the edits reported in this document (null: none).
    void ListenTo(SgDocument *document);
    // Forgets the fields under edit (their document is going).
    void ForgetFields();

    SgVectorFieldModel *CreateEditor(int count, const char *const *names);
    SgVectorFieldModel *GetEditor() const { return m_editor.get(); }
    // Shows numbers from `first` on.
    void SetVector(const double *values, int count, int first);
    // Shows the fields' numbers (values null: read from the fields) from
    // `position` on and records the fields as the ones under edit.
    void ShowFields(const double *values, int count, int position, int fieldCount, SgField *const *fields, int index);
    // Writes the editor's numbers into the fields under edit, each the value
    // its field takes: one undo step.
    void TakeNumbers();

    [[nodiscard]] HostSubscription SubscribeChanged(std::function<void()> listener)
    {
        return m_changed.Subscribe(std::move(listener));
    }

private:
    static void OnFieldEdited(const SgDocumentEvent &event, void *self);
    static void OnSelectionChanged(const SgDocumentEvent &event, void *self);
    static void OnSceneChanged(const SgDocumentEvent &event, void *self);
    // After a change of what is selected: the selection's numbers, or none.
    void FollowSelection();
    // Whether the fields under edit belong to a selected object (or to the
    // stand-in of a large selection).
    bool EditsTheSelection() const;
    // Asks the manipulator of the selection to report its value; false when
    // it has none that reports.
    bool ReportSelectionAgain();
    // The name a row shows now.
    std::string RowName(int row);
    // Says on the host's status line what came of a number typed.
    void TellStatus(const std::string &text);
    // Names on the status line the objects whose field (`what`: "rotation",
    // "scale", "place") a connection drives, which kept it.
    void TellKept(const std::vector<std::string> &names, const char *what);
    void TellDriven(const std::vector<const SgTransform *> &driven, const char *what);
    // No fields under edit: the editor shows empty rows and takes nothing.
    void ShowNothing();
    // Every row's number as the editor holds it.
    std::vector<double> EditorRows() const;
    // The rows typed into (those that differ from the rows shown), taken by
    // every other selected object's transform too: a number typed with
    // several objects selected is the value each takes in its row.
    void TakeForOthers(SgTransform *edited, SgField *field, const std::vector<double> &numbers);

    // The field under edit: up to five fields with their value indices.
    struct EditedField {
        SgRef<SgFieldMngr> container;
        SgField *field = nullptr;
        int index = 0;
    };
    static constexpr int kMaxEditedFields = 5;

    Workspace &m_workspace;
    Creation &m_creation;
    std::unique_ptr<SgVectorFieldModel> m_editor;
    // The rows' names as the editor was made with: a vector's parts.
    std::vector<std::string> m_rowNames;
    std::vector<EditedField> m_editedFields;
    int m_position = 0;
    // The numbers as last shown, and whether they were a point in the world
    // (where a tool in the object's own frame shows its pivot).
    std::vector<double> m_shown;
    bool m_worldPoint = false;
    // Every row as last shown or taken: the same numbers taken again are
    // no change.
    std::vector<double> m_rowsShown;
    // Set while the editor's numbers are written: the scene changes that
    // makes are the editor's own.
    bool m_taking = false;
    HostListeners<void()> m_changed;
    SgDocumentSubscription m_fieldEdited;
    SgDocumentSubscription m_selectionChanged;
    SgDocumentSubscription m_sceneChanged;
    SgDocumentSubscription m_toolFinished;
    // The workspace's tool let go of or dropped (Escape): its numbers and
    // their names go, as they do when it finishes.
    SgSubscription m_toolEnded;
};

} // namespace drevon
