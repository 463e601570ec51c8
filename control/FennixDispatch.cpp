#include "control/FennixDispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>


#include "control/FennixBase64.h"
#include "control/FennixControl.h"
#include "control/FennixDispatchDocs.h"
#include "control/FennixDispatchRow.h"
#include "control/FennixPanes.h"
#include "control/FennixThumbnail.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgRef.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/viewer/BmpUtils.h"
#include "facade/CDrevon.h"
#include "facade/Annotations.h"
#include "facade/Creation.h"
#include "facade/DialogTable.h"
#include "facade/HostEvents.h"
#include "facade/Modelling.h"
#include "facade/SceneAccess.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "facade/CommandOperation.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "platform/Notifier.h"
#include "platform/SgDiagHandler.h"
#include "platform/window/SgWindowFactory.h"
#include "solids/SgGeomAction.h"

namespace fennix {

const char *DispTypeName(DispType type)
{
    switch (type) {
    case DispType::Empty: return "";
    case DispType::Bstr: return "BSTR";
    case DispType::I2: return "I2";
    case DispType::I4: return "I4";
    case DispType::I8: return "I8";
    case DispType::R8: return "R8";
    case DispType::Bool: return "BOOL";
    case DispType::Variant: return "VARIANT";
    case DispType::Unknown: return "UNKNOWN";
    }
    return "";
}

namespace {

using T = DispType;
using C = FennixControl;
using A = DispArgs;
using R = DispResult;
using F = drevon::CDrevon;
using disp::Event;
using disp::InWindow;
using disp::Method;
using disp::NoWindow;
using disp::Property;
using disp::Row;

constexpr const char *kAboutText = "Fennix 3D control\nAn embeddable modeller for scenes in .kvrx files.";

// OpenDialog's codes of the panes: 20 the scene tree, 21 to 23 the toolbars,
// 24 every pane.
constexpr int kFirstPaneCode = 20;
constexpr int kAllPanesCode = 24;

// A script method that does what a menu command does runs through the
// command's record: the same operation, on the same button, one undo step
// where the record says so.
// A script's dialog that does not open is a refusal, never a quiet success:
// the facade tells why when it knows (no such dialog here, open already, no
// slot), and a dialog that works on the selection needs one.
R OpenDialogFor(drevon::CDrevon &f, int dialog, const char *name, const char *method)
{
    drevon::DialogTable &dialogs = f.GetDialogs();
    const int opened = dialogs.Open(dialog, name);
    if (opened && dialogs.IsOpen(dialog))
        return R::Ok();
    const std::string which = std::string(method) + ": dialog " + std::to_string(dialog);
    if (opened)
        return R::Error(kErrFailed, which + " works on the selection: select an object first");
    return R::Error(kErrFailed, which + " did not open");
}

// Runs a record as a script's call: one whose preconditions fail, or that
// changed nothing it should have changed, is refused with what it needs
// ("BooleanOperation: select two or more objects first"), never answered ok.
R RunRecordAs(C &c, const drevon::CommandRecord &record, const char *method)
{
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    if (record.opens.table != 0 && record.button != drevon::kNoButton)
        return OpenDialogFor(*f, record.button, nullptr, method);
    const drevon::CommandReport report = drevon::RunScriptRecord(record, *f, method);
    if (report.refused)
        return R::Error(kErrFailed, report.text);
    return R::Ok();
}

R RunRecord(C &c, int id, const char *method = nullptr)
{
    const drevon::CommandRecord *record = drevon::FindCommand(id);
    if (!record)
        return R::Error(kErrFailed, std::string(method ? method : "the method") + " runs no command here");
    return RunRecordAs(c, *record, method ? method : record->script ? record->script : record->label);
}

bool Convert(const DispValue &v, DispType type, DispValue &out, std::string &why);

// A method that does what one command does takes its name from the record.
template <int Id>
R RunCommandRow(C &c, const A &)
{
    return RunRecord(c, Id);
}
template <int Id>
Row CommandRow(int dispid, std::string about)
{
    return std::move(Method(dispid, drevon::FindCommand(Id)->script, std::move(about)).Calls(&RunCommandRow<Id>));
}

// The record of `script` a host's number chooses: the button of one of its
// records or, where the family numbers its choices from 0 (`places`), the
// place of one in the run of their buttons (BooleanOperation(0) is the
// first Boolean's button); null when the number names none.
const drevon::CommandRecord *RecordOfCode(const char *script, std::int64_t code, bool places)
{
    if (code < INT32_MIN || code > INT32_MAX)
        return nullptr;
    if (const drevon::CommandRecord *record = drevon::FindButtonCommand(static_cast<int>(code), script))
        return record;
    if (!places || code < 0)
        return nullptr;
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int first = INT32_MAX;
    for (int k = 0; k < count; ++k)
        if (records[k].script && std::strcmp(records[k].script, script) == 0 && records[k].button != drevon::kNoButton)
            first = std::min(first, records[k].button);
    if (first == INT32_MAX || code >= first)
        return nullptr;
    return drevon::FindButtonCommand(first + static_cast<int>(code), script);
}

// Whether a number names one of the records of Id's script method.
template <int Id, bool Places>
bool NamesRecord(std::int64_t code)
{
    return RecordOfCode(drevon::FindCommand(Id)->script, code, Places) != nullptr;
}

// A method that runs one of several commands (the records of its script
// form) chooses by the number hosts use (RecordOfCode), or, where the
// records name their arguments, by that name: BooleanOperation("difference").
// A number the table's codes let through that no record of the method runs
// goes to `Other` (CreatePolyline starts any curve's creation record).
using OtherCode = R (*)(C &c, const char *script, int code);
template <int Id, OtherCode Other, DispType Number, bool Places>
R RunChosenRecord(C &c, F *, const A &a)
{
    const char *script = drevon::FindCommand(Id)->script;
    if (a[0].kind == DispValue::Kind::String) {
        const drevon::CommandRecord *record = drevon::FindNamedCommand(script, a[0].text);
        if (!record)
            return NamesNothing(*FindEntry(script), "\"" + a[0].text + "\"");
        return RunRecordAs(c, *record, script);
    }
    DispValue number;
    std::string why;
    if (!Convert(a[0], Number, number, why))
        return R::Error(kErrParams, std::string(script) + ": parameter 1 " + why);
    if (const drevon::CommandRecord *record = RecordOfCode(script, number.integer, Places))
        return RunRecordAs(c, *record, script);
    if constexpr (Other != nullptr)
        return Other(c, script, static_cast<int>(number.integer));
    return NamesNothing(*FindEntry(script), std::to_string(number.integer));
}
// Its argument's name and meaning follow as `.Named`; a row whose numbers are
// not only its records' buttons says which with `.Codes`.
template <int Id, OtherCode Other, DispType Number, bool Places>
Row ChoiceRow(int dispid, std::string about)
{
    const char *script = drevon::FindCommand(Id)->script;
    const DispType param = drevon::ScriptArguments(script).empty() ? Number : T::Variant;
    Row row = Method(dispid, script, std::move(about));
    row.Calls(&InWindow<&RunChosenRecord<Id, Other, Number, Places>>).Codes(0, &NamesRecord<Id, Places>);
    return std::move(row.Takes(param));
}
// The creation record of a curve's button, run as its button runs it.
R RunCurveRecord(C &c, const char *, int code)
{
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    if (const drevon::CommandRecord *record = drevon::FindCreationButton(code))
        drevon::RunFacadeRecord(*record, *f);
    return R::Ok();
}

// The codes a method takes that are not records' buttons.
template <std::int64_t First, std::int64_t Last>
bool InRange(std::int64_t code)
{
    return code >= First && code <= Last;
}
template <std::int64_t... Codes>
bool OneOf(std::int64_t code)
{
    return ((code == Codes) || ...);
}
bool AtLeastZero(std::int64_t code)
{
    return code >= 0;
}
// A creation command that draws a curve: CreatePolyline starts any of them.
bool NamesCurve(std::int64_t code)
{
    if (code < INT32_MIN || code > INT32_MAX)
        return false;
    const drevon::CommandRecord *record = drevon::FindCreationButton(static_cast<int>(code));
    return record && record->creates && record->creates->tool != drevon::CreationDescriptor::Tool::Shape;
}
// A pane's code, or a dialog's button as the records give it (the scene
// configuration's too: it is refused with a word of its own).
bool NamesDialog(std::int64_t code)
{
    if (code < INT32_MIN || code > INT32_MAX)
        return false;
    return (code >= kFirstPaneCode && code <= kAllPanesCode) || code == drevon::kUnofferedDialog ||
           drevon::FindDialogCommand(static_cast<int>(code));
}

// A real as a message shows it: 3, 2.5, 1e+300.
std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

int I(const A &a, std::size_t k)
{
    return static_cast<int>(a[k].integer);
}
const std::string &S(const A &a, std::size_t k)
{
    return a[k].text;
}

// ---- properties -----------------------------------------------------------------

// An error result naming the file and what the reader found, unless the
// scene was read (whole, or up to a broken section after it).
R OpenedOrWhy(int read, const char *what, const std::string &name)
{
    // Read with warnings is read: the scene was replaced, and the warnings
    // travel with the success.
    if (read == SgDocumentFiles::kReadDone || read == SgDocumentFiles::kIncomplete)
        return R::Done();
    return R::Error(kErrFailed, std::string(what) + ": " + name + " " + SgDocumentFiles::Describe(read));
}

R FileNameProp(C &c, const A &a)
{
    if (a.empty()) {
        // A control serving a host's facade (the modeller's window) was
        // given no name: the scene the host opened is the one it names.
        if (c.Properties().fileName.empty() && c.GetFacade())
            return R::Ok(DispValue::Str(c.GetFacade()->GetCurrentFile()));
        return R::Ok(DispValue::Str(c.Properties().fileName));
    }
    if (!c.GetFacade()) {
        // Kept for the window's creation, which opens it.
        c.Properties().fileName = S(a, 0);
        c.SetModified();
        return NoWindow();
    }
    // The property names the scene that is open: a file that cannot be read
    // leaves both as they were, and the caller hears why.
    const int read = c.GetFacade()->GetFiles().OpenFile(S(a, 0).c_str(), true, nullptr);
    if (R refused = OpenedOrWhy(read, "FileName", S(a, 0)); !refused.ok)
        return refused;
    c.Properties().fileName = S(a, 0);
    c.SetModified();
    return R::Done();
}

R N1Prop(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Int(c.Properties().n1));
    c.Properties().n1 = I(a, 0);
    c.SetModified();
    return R::Ok();
}

R BGColorProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Int(static_cast<std::int32_t>(c.Properties().bgColor)));
    c.Properties().bgColor = static_cast<std::uint32_t>(a[0].integer);
    c.SetModified();
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    float rgb[3];
    FennixControl::ColorToRgb(c.Properties().bgColor, rgb);
    // The colour waits in the property until there is a viewer to take it.
    if (f->GetCurrentViewer())
        f->GetViewing().SetViewerBGColor(f->GetDefaultViewer(), rgb);
    return R::Ok();
}

R CookiesProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Str(c.Properties().cookies));
    c.Properties().cookies = S(a, 0);
    c.SetModified();
    return R::Ok();
}

const char *const kInlineSceneName = "(file property)";

R FileProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Str(c.Properties().fileText));
    c.Properties().fileText = S(a, 0);
    c.SetModified();
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    std::istringstream in(c.Properties().fileText);
    // The text comes from no file: its messages name the property, and the
    // scene that replaces the open one is untitled, so that a save asks for a
    // name instead of writing over the file that was open.
    const int read = f->GetFiles().ReadFileStream(in, true, kInlineSceneName);
    if (read == SgDocumentFiles::kReadDone || read == SgDocumentFiles::kIncomplete) {
        if (SgDocument *document = f->GetDocument())
            document->Files().SetFileName("");
        c.Properties().fileName.clear();
    }
    // A text that is no scene left the open one as it was: the caller hears so.
    return OpenedOrWhy(read, "file", kInlineSceneName);
}

R TexturePathProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Str(c.Properties().texturePath));
    c.Properties().texturePath = S(a, 0);
    c.SetModified();
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    f->SetTexturePathes(c.Properties().texturePath.c_str());
    return R::Ok();
}

R ClientFrameProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Int(c.Properties().clientFrame));
    c.Properties().clientFrame = static_cast<std::int16_t>(a[0].integer);
    c.SetModified();
    return R::Ok();
}

R ToolBarConfigProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Int(c.Properties().toolBarConfig));
    c.Properties().toolBarConfig = I(a, 0);
    c.SetModified();
    return R::Ok();
}

R CacheLoadedUrlProp(C &c, const A &a)
{
    if (a.empty())
        return R::Ok(DispValue::Int(c.Properties().cacheLoadedUrl));
    c.Properties().cacheLoadedUrl = static_cast<std::int16_t>(a[0].integer);
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    f->GetFiles().SetUrlCache(c.Properties().cacheLoadedUrl != 0);
    return R::Ok();
}

// ---- methods ----------------------------------------------------------------------

// A node's name as a message gives it: "\"box\"", or its class when it has none.
std::string NodeWord(SgNode *node)
{
    const std::string &name = node->GetName();
    return name.empty() ? std::string("a ") + node->GetClassName() : "\"" + name + "\"";
}

R LoadFile(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *root = c.NodeOf(a[2], error);
    if (!error.ok)
        return error;
    const bool deleteScene = a[1].boolean;
    // Only a group takes a scene in; a shape or a property has no children.
    if (root && !deleteScene && !root->IsSeparator())
        return R::Error(kErrFailed, "LoadFile: " + NodeWord(root) +
                                        " cannot hold children; a scene is added under a group or an object (or 0 "
                                        "for the scene's root)");
    if (!S(a, 0).empty()) {
        const int read = f->GetFiles().OpenFile(S(a, 0).c_str(), deleteScene, root);
        if (R refused = OpenedOrWhy(read, "LoadFile", S(a, 0)); !refused.ok)
            return refused;
    } else {
        // The chooser a script meets always answers "cancel": nothing was read.
        const std::optional<int> read = f->GetFiles().OnOpenFile(deleteScene);
        if (!read)
            return R::Error(kErrFailed, "LoadFile: no file was chosen (a script's file chooser answers cancel: "
                                        "name the file)");
        if (R refused = OpenedOrWhy(*read, "LoadFile", "the chosen file"); !refused.ok)
            return refused;
    }
    if (deleteScene)
        c.Properties().fileName = f->GetCurrentFile();
    return R::Done();
}

R OpenDialog(C &, F *f, const A &a)
{
    const int dialog = I(a, 0);
    if (dialog >= kFirstPaneCode && dialog <= kAllPanesCode) {
        // The tree pane is slot 3, the toolbars 0-2; a window without panes
        // has nothing to show, and the script hears so.
        const int slot = fennix::DockPanes::SlotOfCode(dialog);
        const bool shown = slot == fennix::DockPanes::kAllSlots ? f->GetHostEvents().ShowAllDocable(-1)
                                                                : f->GetHostEvents().ShowDockable(slot, -1);
        if (!shown)
            return R::Error(kErrFailed,
                            "OpenDialog: " + std::to_string(dialog) + " shows a pane, and this window has none");
        return R::Ok();
    }
    if (dialog == drevon::kUnofferedDialog)
        return R::Error(kErrFailed, "The scene configuration dialog is not part of this system");
    if (drevon::FindDialogCommand(dialog))
        return OpenDialogFor(*f, dialog, dialog == drevon::kCustomDialog ? S(a, 1).c_str() : nullptr, "OpenDialog");
    return R::Error(kErrParams, "OpenDialog: " + std::to_string(dialog) + " names no dialog");
}

// ActivateViewTool's codes, 1 to 4: rotate, zoom, pan, fly.
void (*const kScriptViewTools[])(drevon::Viewing &) = {
    [](drevon::Viewing &viewing) { viewing.OnRotateScene(1); },
    [](drevon::Viewing &viewing) { viewing.OnZoom(); },
    [](drevon::Viewing &viewing) { viewing.OnPan(); },
    [](drevon::Viewing &viewing) { viewing.OnFlyThrough(); },
};

R ActivateViewTool(C &, F *f, const A &a)
{
    const int code = I(a, 0);
    if (code < 1 || code > static_cast<int>(std::size(kScriptViewTools)))
        return R::Error(kErrParams, "ActivateViewTool: " + std::to_string(code) + " names no tool");
    kScriptViewTools[code - 1](f->GetViewing());
    return R::Ok();
}

// CameraMode: -1 toggles the projection, 0 and 1 set it; the projection
// button's number toggles too, as the button does.
bool IsProjectionButton(std::int64_t code)
{
    const drevon::CommandRecord *record = drevon::FindCommand(drevon::cmd::kPerspective);
    return record && record->button != drevon::kNoButton && code == record->button;
}
bool NamesCameraMode(std::int64_t code)
{
    return code == -1 || code == 0 || code == 1 || IsProjectionButton(code);
}
R CameraMode(C &, F *f, const A &a)
{
    const int how = I(a, 0);
    f->GetViewing().ViewPerspective(IsProjectionButton(how) || how == -1 ? drevon::Viewing::kToggleProjection : how);
    return R::Ok();
}

// The size is the caller's to fix: said before a view is asked for or any
// picture drawn.
R PictureSize(const A &a)
{
    return FennixThumbnail::CheckSize(I(a, 0), I(a, 1));
}

// Drawn a band at a time (FennixThumbnail): a channel serves the others
// between the bands.
R GetThumbnail(C &, F *f, const A &a)
{
    SgViewer *viewer = f->GetDefaultViewer();
    if (!viewer)
        return R::Error(kErrFailed, "GetThumbnail: the view could not be drawn: there is none");
    return R::Later(std::make_shared<FennixThumbnail>(viewer, I(a, 0), I(a, 1)));
}

R MaterialDialog(C &, F *f, const A &a)
{
    const int which = I(a, 0);
    return OpenDialogFor(*f, which == 0 ? drevon::kColorDialog : drevon::kTextureDialog, nullptr, "MaterialDialog");
}

R SetAppParam(C &c, const A &a)
{
    if (!c.SetAppParam(S(a, 0), a[1]))
        return R::Error(kErrFailed, "SetAppParam holds at most 100 names");
    return R::Ok();
}

R GetToolState(C &c, const A &a)
{
    const int tool = I(a, 0);
    if (!drevon::IsDialogButton(tool))
        return R::Ok(DispValue::Int(0));
    F *f = c.GetFacade();
    if (!f)
        return NoWindow();
    return R::Ok(DispValue::Int(f->GetDialogs().IsOpen(tool) ? 1 : 0));
}

R IsNull(C &, const A &a)
{
    // Integers only: a string or a real is never a null pointer.
    const DispValue &v = a[0];
    return R::Ok(DispValue::Int(v.kind == DispValue::Kind::Integer && v.integer == 0 ? 1 : 0));
}

// Not 0 moves the object into the group object (linked to it), 0 takes a
// member out into the group's own parent; either keeps where the object
// stands in the world. A call that would change nothing is refused saying
// why, never answered as done.
R AttachToGroup(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *groupNode = c.NodeOf(a[0], error);
    if (!error.ok)
        return error;
    SgNode *objectNode = c.NodeOf(a[1], error);
    if (!error.ok)
        return error;
    auto asObject = [](SgNode *n) -> SgObject * {
        return n && n->IsDerivedFrom(SgObject::ClassID()) ? static_cast<SgObject *>(n) : nullptr;
    };
    auto described = [](SgNode *n) {
        if (!n)
            return std::string("nothing (0)");
        const std::string &name = n->GetName();
        return std::string("a ") + n->GetClassName() + (name.empty() ? "" : " \"" + name + "\"");
    };
    SgObject *group = asObject(groupNode);
    SgObject *object = asObject(objectNode);
    if (!group || !object)
        return R::Error(kErrFailed, std::string("AttachToGroup takes two objects; the ") +
                                        (group ? "object" : "group") + " is " +
                                        described(group ? objectNode : groupNode));
    if (group == object)
        return R::Error(kErrFailed, "AttachToGroup: an object cannot be placed below itself, nor taken out of itself");
    drevon::SelectionEditing &editing = f->GetSelectionEditing();
    if (a[2].integer == 0) {
        if (!drevon::SelectionEditing::IsInGroup(group, object))
            return R::Error(kErrFailed, "AttachToGroup: " + described(object) + " is no member of the group " +
                                            described(group) + "; nothing to detach");
        if (!editing.DetachFromGroup(group, object))
            return R::Error(kErrFailed, "AttachToGroup: the object could not be taken out of the group (the "
                                        "group stands in no parent, or its placement cannot be undone); it is "
                                        "where it was");
        return R::Ok(DispValue::Int(1));
    }
    if (drevon::SelectionEditing::IsInGroup(group, object))
        return R::Error(kErrFailed, "AttachToGroup: " + described(object) + " is in the group " + described(group) +
                                        " already; nothing changed");
    if (group->WouldMakeCycle(object))
        return R::Error(kErrFailed, "AttachToGroup: the object holds the group; a group cannot be placed below itself");
    if (!editing.AttachToGroup(group, object, true))
        return R::Error(kErrFailed, "AttachToGroup: the object could not be placed in the group; it is where it was");
    return R::Ok(DispValue::Int(1));
}

R ModelInfo(C &c, F *f, const A &a)
{
    DispResult error;
    DispValue what = a[0];
    // A fraction is refused as every other integer parameter refuses one.
    if (what.kind == DispValue::Kind::Real && std::isfinite(what.real) && std::floor(what.real) == what.real &&
        std::abs(what.real) < 9.2e18)
        what = DispValue::Int(static_cast<std::int64_t>(what.real));
    if (what.kind != DispValue::Kind::Integer || what.integer < INT32_MIN || what.integer > INT32_MAX)
        return R::Error(kErrParams, "ModelInfo: infoType is an integer");
    SgNode *root = c.NodeOf(a[1], error);
    if (!error.ok)
        return error;
    return R::Ok(DispValue::Str(f->GetFiles().ModelInfo(static_cast<int>(what.integer), root)));
}

// ---- nodes, fields and layers -------------------------------------------------------

// A handle result: a whole number (0 for none).
DispValue HandleResult(C &c, SgNode *node)
{
    return DispValue::Int(static_cast<std::int64_t>(c.HeldHandleFor(node)));
}

R CreateNode(C &c, F *, const A &a)
{
    SgNode *node = drevon::SceneAccess::CreateNode(S(a, 0).c_str());
    if (!node)
        return R::Ok(DispValue::Int(0));
    // The control's handle is the node's first reference; without one (every
    // slot of the table taken) the node goes again at once.
    const SgHandleTable::Handle handle = c.HeldHandleFor(node);
    if (handle == SgHandleTable::kNoHandle) {
        SgRef<SgNode> unheld(node);
        return R::Error(kErrFailed, "CreateNode: no handle is left for the node");
    }
    return R::Ok(DispValue::Int(static_cast<std::int64_t>(handle)));
}

R InsertNode(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *parent = c.NodeOf(a[0], error);
    SgNode *node = error.ok ? c.NodeOf(a[1], error) : nullptr;
    SgNode *reference = error.ok ? c.NodeOf(a[3], error) : nullptr;
    if (!error.ok)
        return error;
    if (!node)
        return R::Ok(DispValue::Int(0));
    return R::Ok(DispValue::Int(f->GetSceneAccess().InsertNode(parent, node, I(a, 2), reference)));
}

R RemoveChild(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *parent = c.NodeOf(a[0], error);
    SgNode *child = error.ok ? c.NodeOf(a[1], error) : nullptr;
    if (!error.ok)
        return error;
    if (!child)
        return R::Ok(DispValue::Int(0));
    return R::Ok(DispValue::Int(f->GetSceneAccess().RemoveChild(parent, child)));
}

R FindNode(C &c, F *f, const A &a)
{
    // 0 to 9 name the special roots (the scene, the selection and its walk,
    // the rest reserved); handles are never that small.
    const double container = a[0].real;
    if (container >= 0 && container < 10) {
        const int root = static_cast<int>(container);
        if (root > static_cast<int>(drevon::SceneAccess::NodeRoot::SelectionWalk) || root != container)
            return R::Error(kErrParams, "FindNode: " + FormatNumber(container) +
                                            " names no root (0 the scene, 1 the first selected node, 2 the next "
                                            "selected node; 3 to 9 are reserved) and is no handle");
        SgNode *found = f->GetSceneAccess().FindNode(S(a, 1).c_str(), static_cast<drevon::SceneAccess::NodeRoot>(root));
        return R::Ok(HandleResult(c, found));
    }
    DispResult error;
    SgNode *below = c.NodeOf(a[0], error);
    if (!error.ok)
        return error;
    return R::Ok(HandleResult(c, f->GetSceneAccess().FindNode(S(a, 1).c_str(), below)));
}

// The node of SetVal's and GetVal's variant: a number is a handle (a whole
// one, else an error), a string a name searched from the scene root (null
// when no node has it); any other kind is an error.
SgNode *NodeOfVariant(C &c, drevon::CDrevon *f, const DispValue &v, const char *method, DispResult &error)
{
    switch (v.kind) {
    case DispValue::Kind::Integer:
    case DispValue::Kind::Real: return c.NodeOf(v, error);
    case DispValue::Kind::String: return f->GetSceneAccess().FindNode(v.text.c_str(), static_cast<SgNode *>(nullptr));
    default: break;
    }
    error = R::Error(kErrParams, std::string(method) + ": parameter 1 is a node's handle or name");
    return nullptr;
}

// A value no file could keep ("nan", "inf", "(nan,1,2)") is refused,
// named, before the field is touched.
R NonFiniteRefused(const char *method, SgField *field, const std::string &fieldName, const std::string &text)
{
    if (const std::optional<double> bad = drevon::SceneAccess::NonFiniteIn(field, text.c_str()))
        return R::Error(kErrParams, std::string(method) + ": \"" + text + "\" holds " + FormatNumber(*bad) +
                                        ", which is no finite number; the field " + fieldName + " keeps its value");
    return R::Ok();
}

// A number word the field cannot hold ("0x80000000" for a whole number) is
// refused saying why, as a file's reader would say it.
R NumberRefused(const char *method, SgField *field, const std::string &fieldName, const std::string &text)
{
    const std::string why = drevon::SceneAccess::RefusedNumber(field, text.c_str());
    if (!why.empty())
        return R::Error(kErrParams, std::string(method) + ": \"" + text + "\" " + why + "; the field " + fieldName +
                                        " keeps its value");
    return R::Ok();
}

// A value set on a field that another field or an engine drives would be
// replaced by the source's at once: refused, naming the link.
R DrivenRefused(const char *method, SgNode *node, SgField *field, const std::string &fieldName)
{
    if (drevon::SceneAccess::IsDriven(field))
        return R::Error(kErrFailed, std::string(method) + ": the field " + fieldName + " of " + NodeWord(node) +
                                        " follows the field that drives it (a link made with PlugTo); a value set "
                                        "here would not hold, and the field keeps its value");
    return R::Ok();
}

// A field's value as a script reads it, to tell whether a set changed it:
// a zero set as "-0" equals the zero it was (no step records it, no file
// writes it otherwise), so the sign of a zero does not count.
std::string ValueText(SgNode *node, const std::string &fieldName)
{
    const std::string text = drevon::SceneAccess::GetFieldStr(node, fieldName.c_str());
    std::string out;
    out.reserve(text.size());
    auto inNumber = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool zeroFollows = i + 1 < text.size() && text[i + 1] == '0' &&
                                 (i + 2 == text.size() || !inNumber(text[i + 2]));
        const bool negativeZero = text[i] == '-' && zeroFollows && (i == 0 || !inNumber(text[i - 1]));
        if (!negativeZero)
            out += text[i];
    }
    return out;
}

std::uint64_t LastRecordSerial(F *f)
{
    SgDocument *document = f->GetDocument();
    return document ? document->History().GetLastRecordSerial() : 0;
}

// What a set that changed nothing recorded (a value the node turned back)
// goes, so that the call is no step of the history.
void TakeBackRecordsAfter(F *f, std::uint64_t serial)
{
    if (SgDocument *document = f->GetDocument())
        document->History().TakeBackRecordsAfter(serial);
}

struct FieldSet {
    bool taken = false;   // the facade took the text
    bool changed = false; // and the value is another now
    std::string before;   // the value as it was
    std::string refused;  // what the node said when it turned the value back
};

// Sets a field from its text. A set that changed nothing (the value it
// holds, or one the node turned back) is no step: a script's count of its
// edits would be one more than the steps it can take back.
FieldSet SetChangingValue(F *f, SgNode *node, const std::string &fieldName, const std::string &text)
{
    FieldSet set;
    set.before = ValueText(node, fieldName);
    const std::uint64_t lastRecord = LastRecordSerial(f);
    {
        // A node that turns the value back says why only as a warning.
        SgDiagWarningsHeard warnings;
        set.taken = f->GetSceneAccess().SetFieldValue(node, fieldName.c_str(), text.c_str());
        set.refused = warnings.Joined();
    }
    set.changed = set.taken && ValueText(node, fieldName) != set.before;
    if (!set.changed)
        TakeBackRecordsAfter(f, lastRecord);
    return set;
}

R SetFieldVal(C &, F *f, const A &a)
{
    const std::string &fieldName = S(a, 1);
    SgNode *node = f->GetSceneAccess().FindNode(S(a, 0).c_str(), static_cast<SgNode *>(nullptr));
    if (!node)
        return R::Error(kErrFailed, "SetFieldVal: no node is named \"" + S(a, 0) + "\"");
    // The name is no field of the node, yet a script sets it as one.
    if (fieldName == "name") {
        if (node == f->GetRoot())
            return R::Error(kErrFailed, "SetFieldVal: the scene's root keeps its name \"" + node->GetName() +
                                            "\", which marks it in files; nothing changed");
        const std::string before = node->GetName();
        f->GetSceneAccess().SetFieldValue(node, fieldName.c_str(), S(a, 2).c_str());
        if (node->GetName() == before)
            return R::Error(kErrFailed, "SetFieldVal: " + NodeWord(node) + " is named \"" + before +
                                            "\" already; nothing changed");
        return R::Ok();
    }
    SgField *field = drevon::SceneAccess::GetField(node, fieldName.c_str());
    if (!field)
        return R::Error(kErrFailed, "SetFieldVal: " + NodeWord(node) + " has no field " + fieldName);
    if (R refused = DrivenRefused("SetFieldVal", node, field, fieldName); !refused.ok)
        return refused;
    if (R refused = NonFiniteRefused("SetFieldVal", field, fieldName, S(a, 2)); !refused.ok)
        return refused;
    if (R refused = NumberRefused("SetFieldVal", field, fieldName, S(a, 2)); !refused.ok)
        return refused;
    // The facade leaves the field as it was; the caller hears why nothing changed.
    const FieldSet set = SetChangingValue(f, node, fieldName, S(a, 2));
    if (!set.taken)
        return R::Error(kErrFailed, "SetFieldVal: \"" + S(a, 2) + "\" is no value of the field " + fieldName + " of " +
                                        NodeWord(node) + "; the field keeps its value");
    if (!set.changed)
        return R::Error(kErrFailed, "SetFieldVal: the field " + fieldName + " of " + NodeWord(node) + " keeps \"" +
                                        set.before + "\"; nothing changed" +
                                        (set.refused.empty() ? std::string() : " (" + set.refused + ")"));
    return R::Ok();
}

R SetVal(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *node = NodeOfVariant(c, f, a[0], "SetVal", error);
    if (!error.ok)
        return error;
    if (!node)
        return R::Ok(DispValue::Int(0));
    SgField *field = drevon::SceneAccess::GetField(node, S(a, 1).c_str());
    if (S(a, 1) != "name") {
        if (R refused = DrivenRefused("SetVal", node, field, S(a, 1)); !refused.ok)
            return refused;
    }
    if (R refused = NonFiniteRefused("SetVal", field, S(a, 1), S(a, 2)); !refused.ok)
        return refused;
    if (R refused = NumberRefused("SetVal", field, S(a, 1), S(a, 2)); !refused.ok)
        return refused;
    // A set that changes nothing (nor the name) answers 0, as for a value
    // the field cannot take.
    return R::Ok(DispValue::Int(SetChangingValue(f, node, S(a, 1), S(a, 2)).changed ? 1 : 0));
}

R GetVal(C &c, F *f, const A &a)
{
    DispResult error;
    SgNode *node = NodeOfVariant(c, f, a[0], "GetVal", error);
    if (!error.ok)
        return error;
    if (!node)
        return R::Ok(DispValue::Str(""));
    return R::Ok(DispValue::Str(drevon::SceneAccess::GetFieldStr(node, S(a, 1).c_str())));
}

R PlugTo(C &c, F *f, const A &a)
{
    DispResult error;
    SgFieldMngr *output = c.ContainerOf(a[0], error);
    SgFieldMngr *input = error.ok ? c.ContainerOf(a[2], error) : nullptr;
    if (!error.ok)
        return error;
    SgField *from = output ? output->GetFieldAddressByName(S(a, 1).c_str()) : nullptr;
    SgField *to = input ? input->GetFieldAddressByName(S(a, 3).c_str()) : nullptr;
    if (from && from == to)
        return R::Error(kErrFailed, "PlugTo: the output and the input are the same field, " + S(a, 1) +
                                        "; a field cannot drive itself, and the link is not made");
    if (from && to && drevon::SceneAccess::WouldCloseCycle(from, to))
        return R::Error(kErrFailed, "PlugTo: " + S(a, 3) + " already drives " + S(a, 1) +
                                        "; the link would close a loop, and is not made");
    if (!f->GetSceneAccess().PlugToInScene(output, S(a, 1).c_str(), input, S(a, 3).c_str()))
        return R::Error(kErrFailed, "PlugTo: " + S(a, 1) + " cannot drive " + S(a, 3));
    return R::Ok();
}

R AddRef(C &c, F *, const A &a)
{
    DispResult error;
    SgFieldMngr *container = c.ContainerOf(a[0], error);
    if (!error.ok)
        return error;
    if (container)
        c.HandleFor(container);  // one more reference, let go when the control goes
    return R::Ok();
}

R SetCurrentLayer(C &, F *f, const A &a)
{
    if (!f->GetSceneAccess().SetLayerValue(I(a, 0), drevon::SceneAccess::kLayerCurrent, nullptr))
        return R::Error(kErrFailed, "SetCurrentLayer: there is no layer " + std::to_string(I(a, 0)));
    return R::Ok();
}

R AddLayer(C &, F *f, const A &a)
{
    return R::Ok(DispValue::Int(f->GetSceneAccess().SetLayerValue(0, drevon::SceneAccess::kLayerAdd, S(a, 0).c_str())));
}

R SetLayerMode(C &, F *f, const A &a)
{
    const int on = I(a, 1) != 0 ? 1 : 0;
    if (!f->GetSceneAccess().SetLayerValue(I(a, 0), drevon::SceneAccess::kLayerFlags, &on))
        return R::Error(kErrFailed, "SetLayerMode: there is no layer " + std::to_string(I(a, 0)));
    return R::Ok();
}

R TestFunc(C &, F *f, const A &a)
{
    // The measure tapes start from their records, whose buttons show them running.
    const int kind = I(a, 0);
    const drevon::CommandRecord *record =
        drevon::FindCommand(kind == drevon::Annotations::kMeasureTape         ? drevon::cmd::kMeasureTape
                            : kind == drevon::Annotations::kSecondMeasureTape ? drevon::cmd::kSecondCompoundTool
                                                                               : drevon::cmd::kNoCommand);
    if (record)
        drevon::RunFacadeRecord(*record, *f);
    else
        f->GetAnnotations().OnCreateCompoundTool(kind, drevon::kNoButton);
    f->Redraw();
    return R::Ok(DispValue::Str(""));
}

R EnableEvent(C &c, const A &a)
{
    if (!c.GetFacade())
        return NoWindow();
    // Kind 3 is the current viewer's frames: the control follows them beside
    // the viewer's other listeners; clicks stay as they were.
    if (I(a, 0) == 3) {
        // As every other method that works in a view answers without one.
        if (!c.GetFacade()->GetCurrentViewer())
            return R::Error(kErrNotAvailable, "EnableEvent(3): there is no view here (this control has none; "
                                              "CreateViewer opens one)");
        if (!c.EnableViewerEvent())
            return R::Error(kErrFailed, "EnableEvent(3): the view's frames could not be followed");
        return R::Ok();
    }
    if (!c.EnableClickEvent())
        return R::Error(kErrFailed, "EnableEvent: the scene has no selection handler");
    return R::Ok();
}

R CreateViewer(C &c, F *f, const A &a)
{
    const std::string &name = S(a, 0);
    // A full-screen window takes the screen's size; any other needs one.
    const bool fullScreen = name.size() == 10 && std::equal(name.begin(), name.end(), "fullscreen", [](char x, char y) {
                                return std::tolower(static_cast<unsigned char>(x)) == y;
                            });
    if (!fullScreen && (I(a, 1) < 1 || I(a, 2) < 1))
        return R::Error(kErrParams, "CreateViewer: width and height must be at least 1");
    int largestWidth = 0;
    int largestHeight = 0;
    if (!fullScreen && GetWindowFactory().GetLargestSize(largestWidth, largestHeight) &&
        (I(a, 1) > largestWidth || I(a, 2) > largestHeight))
        return R::Error(kErrParams, "CreateViewer: " + std::to_string(I(a, 1)) + "x" + std::to_string(I(a, 2)) +
                                        " is larger than a view can be here (" + std::to_string(largestWidth) + "x" +
                                        std::to_string(largestHeight) + ")");
    // Asked before the window opens, so that a refusal leaves nothing behind.
    if (SgHandleTable::GetViewerCount() >= SgHandleTable::kMaxViewers)
        return R::Error(kErrFailed, "CreateViewer: no more than " + std::to_string(SgHandleTable::kMaxViewers) +
                                        " views can be named at a time");
    SgViewer *viewer = f->CreateWinViewer(name.c_str(), I(a, 1), I(a, 2));
    if (!viewer)
        return R::Error(kErrFailed, "CreateViewer: no window could be opened for the view");
    const SgHandleTable::ViewerHandle handle = c.HoldViewer(viewer);
    if (handle == SgHandleTable::kNoViewer)
        return R::Error(kErrFailed, "CreateViewer: the view opened, but no handle is left for it");
    return R::Ok(DispValue::Int(handle));
}

R TogleStyle(C &, F *f, const A &a)
{
    if (!f->GetViewing().ToggleStyle(I(a, 0)))
        return R::Error(kErrFailed, "TogleStyle: " + std::to_string(I(a, 0)) +
                                        " cycles the styles 2, 6 and 4, and the view's style is none of them "
                                        "(0 to 6 set a style)");
    return R::Ok();
}

R ModifyView(C &, F *f, const A &a)
{
    if (!f->GetViewing().ModifyView(I(a, 0), a[1].real, a[2].real))
        return R::Error(kErrFailed, "ModifyView: moved by " + FormatNumber(a[1].real) + ", " + FormatNumber(a[2].real) +
                                        " the camera would stand where no number holds; the view is as it was");
    return R::Ok();
}

R SaveToUrl(C &, F *f, const A &a)
{
    if (!f->GetFiles().SaveToUrl(S(a, 0).c_str(), S(a, 1).c_str()))
        return R::Error(kErrFailed, "SaveToUrl: saving to an address is not supported: " + S(a, 0));
    return R::Ok(DispValue::Int(1));
}

R AboutBox(C &, F *, const A &)
{
    // No box a person must click away: the script gets the text to show as
    // it likes, and the window goes on.
    return R::Ok(DispValue::Str(kAboutText));
}

// A script would take a file or a text for the scene it cannot see whole:
// a boolean that cannot be evaluated refuses the save, naming it and why.
std::optional<R> RefuseFailedBoolean(F *f, const std::string &refusal)
{
    if (SgDocument *document = f->GetDocument()) {
        const auto failed = SgGeomAction::FindFailedBooleans(document->GetRoot());
        if (!failed.empty())
            return R::Error(kErrFailed, refusal + ": the boolean " + failed.front().where +
                                            " could not be evaluated: " + failed.front().why);
    }
    return std::nullopt;
}

R SaveToString(C &, F *f, const A &)
{
    if (auto refused = RefuseFailedBoolean(f, "SaveToString: the scene was not written"))
        return *refused;
    // A scene is never written as no text at all: an empty answer is a writer that failed.
    std::string text = f->GetFiles().SaveToStringFix();
    if (text.empty())
        return R::Error(kErrFailed, "SaveToString: the scene could not be written");
    return R::Ok(DispValue::Str(std::move(text)));
}

R SaveScene(C &, F *f, const A &a)
{
    if (auto refused = RefuseFailedBoolean(f, "Save: the scene was not saved"))
        return *refused;
    if (!f->GetFiles().OnSaveFile(I(a, 0))) {
        // An untitled scene has nowhere to go but a chooser, which a script meets cancelled.
        const std::string name = f->GetCurrentFile();
        if (I(a, 0) == 0 && (name.empty() || name == "Untitled"))
            return R::Error(kErrFailed, "Save: the scene is untitled, and the file chooser a script meets "
                                        "answers cancel: the scene was not saved (give it a file first: "
                                        "the FileName property or LoadFile)");
        return R::Error(kErrFailed, "Save: the scene was not saved");
    }
    return R::Ok();
}

R GetFieldValue(C &, F *f, const A &a)
{
    return R::Ok(DispValue::Str(f->GetSceneAccess().GetFieldValue(S(a, 0).c_str(), S(a, 1).c_str())));
}

R GetCurrentLayer(C &, F *f, const A &)
{
    return R::Ok(DispValue::Int(f->GetSceneAccess().GetLayerValue(-1, drevon::SceneAccess::kLayerCurrent, nullptr)));
}

R Nothing(C &, const A &)
{
    return R::Ok();
}

// The table's rows, in the order of the dispatch map, in parts a reader can
// hold: the properties, the methods to Navigate, the rest.
std::vector<DispEntry> PropertyRows()
{
    return {
        Property(1, "FileName", T::Bstr,
                 "The scene file the control shows; setting it opens that file (an error, and nothing changed, "
                 "when it cannot be read).")
            .Named("value", "a file path")
            .Returns("the path, \"\" when the scene is untitled")
            .Calls(&FileNameProp),
        Property(2, "N1", T::I4, "A number kept for the host.")
            .Named("value", "any 32-bit integer")
            .Returns("the number")
            .Calls(&N1Prop),
        Property(3, "BGColor", T::I4, "The view's background as 0x00BBGGRR.")
            .Named("value", "the colour")
            .Returns("the colour")
            .Calls(&BGColorProp),
        Property(4, "Cookies", T::Bstr, "A text kept for the host.")
            .Named("value", "any text")
            .Returns("the text")
            .Calls(&CookiesProp),
        Property(5, "file", T::Bstr, "A whole scene given as text; it replaces the scene, which becomes untitled.")
            .Named("value", "scene text")
            .Returns("the text last given")
            .Calls(&FileProp),
        Property(6, "texturePath", T::Bstr, "Folders searched for textures, each closed by \";\".")
            .Named("value", "the folders")
            .Returns("the folders")
            .Calls(&TexturePathProp),
        Property(7, "ClientFrame", T::I2, "-1: the view has a sunken edge while panes stand beside it.")
            .Named("value", "-1 or 0")
            .Returns("the value")
            .Calls(&ClientFrameProp)
            .Codes(0, &InRange<-1, 0>),
        Property(8, "ToolBarConfig", T::I4, "Which panes show at start (0: none).")
            .Named("value", "the configuration")
            .Returns("the configuration")
            .Calls(&ToolBarConfigProp),
        Property(9, "CacheLoadedUrl", T::I2, "Whether files fetched from addresses are kept.")
            .Named("value", "0 or 1")
            .Returns("the value")
            .Calls(&CacheLoadedUrlProp)
            .Codes(0, &InRange<0, 1>),
    };
}

std::vector<DispEntry> FirstMethodRows()
{
    using drevon::cmd::kExtrudeOrRevolve;
    return {
        Method(10, "RotateSceneTool", "Turns on the tool that turns the view.")
            .Calls(&InWindow<[](C &, F *f, const A &) { f->GetViewing().OnRotateScene(1); return R::Ok(); }>)
            .InView(),
        CommandRow<drevon::cmd::kFlyView>(11, "Turns on the fly-through tool.").InView(),
        Method(12, "SelectionHandlebox", "The handles new selections get.")
            .Param(T::I4, "kind",
                   "0: the handle box, 1: the trackball (turning), 2: highlight only, 3: the constraint handles, "
                   "4: the bounding box, 5: the move arrows, 6: the scale handles, 7: the parameter handles")
            .Calls(&InWindow<[](C &, F *f, const A &a) {
                f->GetCreation().AddSelectionManip(I(a, 0));
                return R::Ok();
            }>)
            .InView()
            .Codes(0, &InRange<0, 7>),
        ChoiceRow<drevon::cmd::kUnion, nullptr, T::I4, true>(
            13, "A Boolean of the selected objects (an error with fewer than two).")
            .Named("operation", "the operation's button (" + ButtonCodes("BooleanOperation") +
                                    "; 0-3 the same in that order), or its name: \"union\", \"intersection\", "
                                    "\"difference\", \"difference from the last\""),
        CommandRow<drevon::cmd::kDelete>(14, "Deletes the selection (an error when nothing is selected)."),
        ChoiceRow<drevon::cmd::kPolyline, &RunCurveRecord, T::I2, false>(15, "Starts drawing a curve.")
            .Named("kind", "the curve's creation button: " + CurveCodes())
            .InView()
            .Codes(0, &NamesCurve),
        CommandRow<drevon::cmd::kEditCurve>(16, "Edits the selected curve's points.").InView(),
        CommandRow<kExtrudeOrRevolve>(17, "Extrudes the selected curve (an error without one)."),
        CommandRow<drevon::cmd::kCopy>(18, "Copies the selection (an error when nothing is selected)."),
        CommandRow<drevon::cmd::kPaste>(19, "Pastes what Clone copied (an error when nothing was)."),
        Method(20, "LoadFile", "Reads a scene file (an error, and nothing changed, when none is read).")
            .Param(T::Bstr, "name", "a file path; \"\" lets the user pick one (for a script: none, an error)")
            .Param(T::Bool, "replace", "true: it replaces the scene, false: it is added")
            .Param(T::R8, "root", std::string("where it is added: ") + kNodeOrZero)
            .Calls(&InWindow<&LoadFile>),
        Method(21, "OpenTree", "Kept for old callers; does nothing.").Calls(&Nothing),
        Method(22, "Redraw", "Draws the views again.")
            .Calls(&InWindow<[](C &, F *f, const A &) { f->Redraw(); return R::Ok(); }>)
            .InView(),
        ChoiceRow<drevon::cmd::kSphere, nullptr, T::I4, false>(23, "Starts a creation tool.")
            .Named("tool", "the creation command's button: " + ButtonCodes("OnCreateTool"))
            .InView(),
        Method(24, "OnExtrude", "As Extrude.")
            .Calls([](C &c, const A &) { return RunRecord(c, kExtrudeOrRevolve, "OnExtrude"); }),
        Method(25, "GroupSelection",
               "Groups or ungroups the selection (an error when there is nothing to group or ungroup).")
            .Param(T::Bool, "group", "true: group, false: ungroup")
            .Calls([](C &c, const A &a) {
                return RunRecord(c, a[0].boolean ? drevon::cmd::kGroup : drevon::cmd::kUngroup, "GroupSelection");
            }),
        Method(26, "Undo", "Takes back the last step, or does it again (an error when there is none).")
            .Param(T::Bool, "redo", "false: undo, true: redo")
            .Calls([](C &c, const A &a) {
                return RunRecord(c, a[0].boolean ? drevon::cmd::kRedo : drevon::cmd::kUndo, "Undo");
            })
            .OnHistory(),
        CommandRow<drevon::cmd::kSelectByFence>(27, "Starts selecting with a rubber band.").InView(),
        CommandRow<drevon::cmd::kScatter>(
            28, "Places copies of the first selected object at the points of the second (an error without two)."),
        Method(29, "TogleStyle", "Switches a drawing style.")
            .Param(T::I4, "style",
                   "0-6: the view's draw style becomes that value (a DrawStyle node's style field); 7 or more: "
                   "the next of 2, 6 and 4, in that order, refused while the style is none of them")
            .Calls(&InWindow<&TogleStyle>)
            .InView()
            .Codes(0, &AtLeastZero),
        Method(30, "Save",
               "Saves the scene (an error when nothing was written: no name given, or the write failed).")
            .Param(T::I2, "mode",
                   "0: under its name (an untitled scene asks for one), 1: under a new name, 2: the layout")
            .Calls(&InWindow<&SaveScene>)
            .Codes(0, &InRange<0, 2>),
        CommandRow<drevon::cmd::kGrid>(31, "Shows or hides the grid.").InView(),
        CommandRow<drevon::cmd::kPlay>(32, "Starts or stops the animation (an error without a view).").InView(),
        ChoiceRow<drevon::cmd::kNextSibling, nullptr, T::I2, true>(
            33, "Moves the selection through the scene (an error when there is nowhere to go).")
            .Named("direction", "the direction's button (" + ButtonCodes("Navigate") +
                                    "; 0-3 the same in that order), or its name: \"next sibling\", "
                                    "\"previous sibling\", \"first child\", \"parent\""),
    };
}

std::vector<DispEntry> SceneAndViewRows()
{
    const std::string customDialog = std::to_string(drevon::kCustomDialog);
    return {
        Method(34, "SetFieldVal",
               "Sets a field of a named node from its scene text (an error saying which of the node, the field and "
               "the value is wrong, or that another field drives this one, when nothing changed).")
            .Param(T::Bstr, "node", "the node's name")
            .Param(T::Bstr, "field", "the field's name; \"name\" renames the node")
            .Param(T::Bstr, "text", "the value as in a scene file")
            .Calls(&InWindow<&SetFieldVal>),
        Method(35, "GetFieldValue", "A field of a named node as scene text.")
            .Param(T::Bstr, "node", "the node's name")
            .Param(T::Bstr, "field", "the field's name; \"name\" gives the node's name")
            .Returns(T::Bstr, "the text, \"\" when there is no such field")
            .Calls(&InWindow<&GetFieldValue>),
        CommandRow<drevon::cmd::kWrapAlongCurve>(
            36, "Lays the first selected object along the curve selected second (an error without two)."),
        Method(37, "EnableEvent",
               "Turns on ClickEvent (any kind but 3) or follows the frames of the view in use (3): ViewFrame "
               "tells each picture it shows.")
            .Param(T::I2, "kind", "3: the frames of the view in use, any other number: ClickEvent")
            .Calls(&EnableEvent),
        CommandRow<drevon::cmd::kSceneTree>(38, "Opens the scene-tree dialog."),
        Method(39, "CreateViewer",
               "Opens a view of the scene in a window of its own (offscreen without a display); it becomes the "
               "view the view methods work in.")
            .Param(T::Bstr, "name", "the window's title, or \"fullscreen\"")
            .Param(T::I2, "width", "pixels, at most the screen's (without one, what offscreen GL draws: 16384)")
            .Param(T::I2, "height", "pixels, likewise")
            .Returns(T::I4, "the view's handle (at least 1025)")
            .Calls(&InWindow<&CreateViewer>),
        ChoiceRow<drevon::cmd::kViewBottom, nullptr, T::I2, true>(40, "Looks at the scene from a standard direction.")
            .Named("view", "the direction's button (" + ButtonCodes("ChangeView") +
                               "; 0-5 the same in that order), or its name: \"bottom\", \"top\", \"left\", "
                               "\"right\", \"back\", \"front\"")
            .InView(),
        Method(41, "CameraMode", "Perspective or parallel projection.")
            .Param(T::I2, "mode", "0: parallel, 1: perspective, -1 or 72 (its button): the other one")
            .Calls(&InWindow<&CameraMode>)
            .InView()
            .Codes(0, &NamesCameraMode),
        CommandRow<drevon::cmd::kZoomView>(42, "Turns on the zoom tool.").InView(),
        Method(43, "AnimationOp", "Kept for old callers; does nothing.")
            .Param(T::I2, "operation", "ignored")
            .Calls(&Nothing),
        Method(44, "OpenDialog",
               "Opens a dialog (one that does not open is an error reply saying why) or toggles a pane (20-24; "
               "an error in a window without panes).")
            .Param(T::I2, "dialog",
                   "20: the scene tree's pane, 21-23: toolbars 1-3, 24: every pane; " + DialogCodes())
            .Param(T::Bstr, "name", "for " + customDialog + ": the custom dialog's name")
            .Calls(&InWindow<&OpenDialog>)
            .Codes(0, &NamesDialog),
        Method(45, "ActivateViewTool", "Turns on a view tool.")
            .Param(T::I2, "tool", "1 turn, 2 zoom, 3 pan, 4 fly")
            .Calls(&InWindow<&ActivateViewTool>)
            .InView()
            .Codes(0, &InRange<1, 4>),
        Method(46, "GetStateInt", "Kept for old callers.")
            .Param(T::I2, "which", "ignored")
            .Returns(T::I4, "0")
            .Calls([](C &, const A &) { return R::Ok(DispValue::Int(0)); }),
        Method(47, "TestFunc", "Starts the compound-object tool.")
            .Param(T::I4, "kind", "10: the measuring tape, 11: the second measuring tape")
            .Param(T::Bstr, "text", "ignored")
            .Returns(T::Bstr, "\"\"")
            .Calls(&InWindow<&TestFunc>)
            .InView()
            .Codes(0, &OneOf<drevon::Annotations::kMeasureTape, drevon::Annotations::kSecondMeasureTape>),
        Method(48, "SetHtmlDocument", "Kept for old callers; does nothing.")
            .Param(T::Unknown, "document", "ignored")
            .Calls(&Nothing),
        Method(49, "SaveToString", "The whole scene as scene text.")
            .Returns(T::Bstr, "the text")
            .Calls(&InWindow<&SaveToString>),
        CommandRow<drevon::cmd::kTexture>(50, "Opens the texture dialog."),
        Method(51, "GetThumbnail",
               "A picture of the view, drawn a band of rows at a time: the channel answers its other clients, "
               "the window draws and signals are taken between the bands, and the reply comes when the last is "
               "drawn.")
            .Param(T::I2, "width",
                   "pixels, 1 to 16384; width x height at most 16777216 pixels (4096 x 4096, 16384 x 1024), since "
                   "the reply carries the picture in base64 on one line of at most 64 MB: a larger picture is "
                   "refused with error -32602 naming that limit")
            .Param(T::I2, "height", "pixels, 1 to 16384")
            .Returns(T::Bstr, "a BMP file in base64")
            .Calls(&InWindow<&GetThumbnail>)
            .InView()
            .Checked(&PictureSize),
        Method(52, "Select", "Turns on selecting.")
            .Param(T::I2, "mode", "ignored")
            .Calls(&InWindow<[](C &, F *f, const A &) { f->GetCreation().OnSelect(); return R::Ok(); }>)
            .InView(),
        Method(53, "MaterialDialog", "Opens the colour (0) or texture (1) dialog.")
            .Param(T::I2, "which", "0 or 1")
            .Calls(&InWindow<&MaterialDialog>)
            .Codes(0, &InRange<0, 1>),
        Method(54, "UndoOp", "An undo operation.")
            .Param(T::I2, "operation",
                   "0 or 1: a key point (one undo step starts), 2: pause the recording, 3: resume it, 4: empty "
                   "the undo history")
            .Calls(&InWindow<[](C &, F *f, const A &a) {
                f->GetSelectionEditing().UndoOp(I(a, 0));
                return R::Ok();
            }>)
            .OnHistory()
            .Codes(0, &InRange<drevon::SelectionEditing::kStartKeyPoint, drevon::SelectionEditing::kResetUndo>),
    };
}

std::vector<DispEntry> NodeAndLayerRows()
{
    return {
        Method(55, "CreateNode", "Makes a node, outside the scene until inserted.")
            .Param(T::Bstr, "class",
                   "the node's class or a keyword of the scene text (\"Sphere\", \"Cube\", \"Transform\", "
                   "\"Texture2\", \"PerspectiveCamera\", ...)")
            .Returns(T::R8, "its handle, 0 for an unknown class")
            .Calls(&InWindow<&CreateNode>),
        Method(56, "InsertNode", "Puts a node into a group.")
            .Param(T::R8, "parent", std::string("the group: ") + kNodeOrZero + " (the scene)")
            .Param(T::R8, "node", "the node's handle")
            .Param(T::I2, "where", "0: before the reference, 1: after it")
            .Param(T::R8, "reference", kNodeOrZero)
            .Returns(T::I4, "1 when inserted, 0 otherwise")
            .Calls(&InWindow<&InsertNode>)
            .Codes(2, &InRange<0, 1>),
        Method(57, "SetVal",
               "Sets a field from its scene text (an error for a field another field drives, whose value would not "
               "hold).")
            .Param(T::Variant, "node", "a handle (a whole number) or a node's name")
            .Param(T::Bstr, "field", "the field's name; \"name\" renames the node")
            .Param(T::Bstr, "text", "the value as in a scene file")
            .Returns(T::I2, "1 when set, 0 otherwise")
            .Calls(&InWindow<&SetVal>),
        Method(58, "SetAppParam", "Keeps a named value for the host (at most 100 names).")
            .Param(T::Bstr, "name", "compared without case")
            .Param(T::Variant, "value", "any value")
            .Calls(&SetAppParam),
        Method(59, "GetAppParam", "A value SetAppParam kept.")
            .Param(T::Bstr, "name", "compared without case")
            .Returns(T::Variant, "the value, null when none")
            .Calls([](C &c, const A &a) { return R::Ok(c.GetAppParam(S(a, 0))); }),
        Method(60, "FindNode", "Finds a node by name.")
            .Param(T::R8, "below",
                   "0 the scene, 1 the first selected node, 2 the next selected, or a handle to search below (3 "
                   "to 9 are reserved: an error)")
            .Param(T::Bstr, "name", "the node's name")
            .Returns(T::R8, "its handle, 0 when none")
            .Calls(&InWindow<&FindNode>),
        Method(61, "RemoveChild", "Takes a node out of a group.")
            .Param(T::R8, "parent", std::string("the group: ") + kNodeOrZero + " (the scene)")
            .Param(T::R8, "child", "the node's handle")
            .Returns(T::I2, "1 when removed, 0 otherwise")
            .Calls(&InWindow<&RemoveChild>),
        Method(62, "SaveToUrl", "Not supported: an error.")
            .Param(T::Bstr, "url", "an address")
            .Param(T::Bstr, "options", "ignored")
            .Returns(T::I4, "never given (the reply is an error)")
            .Calls(&InWindow<&SaveToUrl>),
        Method(-552, "AboutBox",
               "Answers the about text; no box opens (a script never waits on a person, nor makes one click).")
            .Returns(T::Bstr, "the about text")
            .Calls(&InWindow<&AboutBox>),
        Method(63, "SetCurrentLayer", "The layer new objects join.")
            .Param(T::I4, "layer", "the layer's index")
            .Calls(&InWindow<&SetCurrentLayer>),
        Method(64, "GetCurrentLayer", "The layer new objects join.")
            .Returns(T::I4, "its index")
            .Calls(&InWindow<&GetCurrentLayer>),
        Method(65, "AddLayer", "Adds a layer (or finds one of that name).")
            .Param(T::Bstr, "name", "the layer's name")
            .Param(T::I4, "flags", "ignored")
            .Returns(T::I4, "the layer's index")
            .Calls(&InWindow<&AddLayer>),
        Method(66, "SetLayerMode", "Shows or hides a layer.")
            .Param(T::I4, "layer", "the layer's index")
            .Param(T::I4, "on", "0 or not 0")
            .Calls(&InWindow<&SetLayerMode>),
        Method(67, "Refresh", "Draws the views again.")
            .Param(T::I4, "what",
                   "1: redraw keeping the built shapes, any other value: build every shape again first")
            .Calls(&InWindow<[](C &, F *f, const A &a) { f->Refresh(I(a, 0)); return R::Ok(); }>)
            .InView(),
        Method(68, "ModifyView", "Moves the view.")
            .Param(T::I4, "how",
                   "1: forward by x, 2: right by x, 8: turn the scene by x and y, 16: right by x and up by y")
            .Param(T::R8, "x", "a number")
            .Param(T::R8, "y", "a number")
            .Calls(&InWindow<&ModifyView>)
            .InView()
            .Codes(0, &OneOf<drevon::Viewing::kMoveForward, drevon::Viewing::kMoveRight, drevon::Viewing::kTurnScene,
                             drevon::Viewing::kMoveRightAndUp>),
        Method(69, "PlugTo",
               "Drives one field by another (an error for a field given as its own source, or a link that would "
               "close a loop).")
            .Param(T::I8, "output", "the handle of the driving node")
            .Param(T::Bstr, "outputField", "its field")
            .Param(T::I8, "input", "the handle of the driven node")
            .Param(T::Bstr, "inputField", "its field")
            .Calls(&InWindow<&PlugTo>),
        Method(70, "GetVal", "A field as scene text.")
            .Param(T::Variant, "node", "a handle (a whole number) or a node's name")
            .Param(T::Bstr, "field", "the field's name; \"name\" gives the node's name")
            .Returns(T::Bstr, "the text, \"\" when there is no such node or field")
            .Calls(&InWindow<&GetVal>),
        Method(71, "AddRef", "Holds the node once more (let go with Release).")
            .Param(T::I8, "node", "a handle")
            .Calls(&InWindow<&AddRef>),
        Method(72, "GetToolState", "Whether a dialog is open.")
            .Param(T::I4, "dialog", "the dialog's code (80-97, 300-399)")
            .Returns(T::I4, "1 when open, 0 otherwise")
            .Calls(&GetToolState),
        Method(73, "IsNull", "Whether the value is the integer 0.")
            .Param(T::Variant, "value", "any value")
            .Returns(T::I4, "1 or 0")
            .Calls(&IsNull),
        Method(74, "AttachToGroup",
               "Moves an object into or out of a group object, keeping where it stands in the world (an error, "
               "and nothing changed, for an object attached already or detached from a group it is not in).")
            .Param(T::I8, "group", "the group object's handle")
            .Param(T::I8, "object", "the object's handle")
            .Param(T::I2, "attach", "not 0: attach (linked to the group), 0: detach into the group's own parent")
            .Returns(T::I4, "1 when done")
            .Calls(&InWindow<&AttachToGroup>),
        Method(75, "ModelInfo", "Facts about the scene.")
            .Param(T::Variant, "what", "1: the texture files used")
            .Param(T::Variant, "root", kNodeOrZero)
            .Returns(T::Variant, "the texture files, each closed by \";\"")
            .Calls(&InWindow<&ModelInfo>)
            .Codes(0, &OneOf<drevon::SceneFiles::kTextureFiles>),
    };
}

std::vector<DispEntry> MakeTable()
{
    std::vector<DispEntry> table;
    for (auto part : {&PropertyRows, &FirstMethodRows, &SceneAndViewRows, &NodeAndLayerRows}) {
        std::vector<DispEntry> rows = part();
        table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return table;
}

// The events of the dispatch map and, after them, the modeller window's
// status line, each with its words.
std::vector<EventEntry> MakeEvents()
{
    return {
        Event(1, "ClickEvent", "A click picked an object, once EnableEvent (any kind but 3) asked for clicks.")
            .Param(T::Bstr, "name", "the picked object's name, \"\" when it has none"),
        Event(2, "StartSession",
              "The session started: the first line a client hears, once per window (a client that comes later "
              "hears it first too).")
            .Param(T::Bstr, "text",
                   "\"views=N scene=FILE\": how many views the session has (0: the methods that work in a view "
                   "are refused until CreateViewer opens one) and the scene's file, last since a name may hold "
                   "spaces (\"\" while untitled)"),
        Event(3, "CustomEvent1",
              "The scene or a dialog sent a text of its own: a formula's event, the custom spline dialog's Reset "
              "(\"r\" and the dialog's name).")
            .Param(T::Bstr, "text", "the text sent"),
        Event(4, "ChangeButtonState",
              "A button of the toolbars changed its state: a tool started or ended, a mode was switched (a "
              "script hears changes only).")
            .Param(T::I4, "button",
                   "the button's index, the number the methods that take a button take (OnCreateTool, "
                   "BooleanOperation, ...)")
            .Param(T::I4, "state", "its new state: 0 off, 1 on; for a button of several images, the image's index"),
        Event(5, "CreateToolFinish", "A creation tool made its object.")
            .Param(T::I4, "code", "0 (kept for old callers)")
            .Param(T::I8, "object", "the new object's handle"),
        Event(6, "CreateToolStart", "A creation tool started making an object (its first click).")
            .Param(T::I4, "code", "0 (kept for old callers)")
            .Param(T::I8, "object", "the handle of the object being made"),
        // The modeller window's status line: what a menu command did or why it could not.
        Event(7, "StatusText",
              "What a menu command of the modeller's window did, or why it could not act: the window's status "
              "line.")
            .Param(T::Bstr, "text", "the status line's text, \"Label: what came of it\""),
        // The view in use showed a picture, once EnableEvent(3) follows its frames.
        Event(8, "ViewFrame",
              "The view in use showed a picture (a paint or a refinement pass after it), once EnableEvent(3) "
              "follows its frames (which first tells the picture shown at that moment): a script waits for "
              "the picture of what it changed without guessing a time.")
            .Param(T::I8, "shown", "how many pictures the view has shown since it opened")
            .Param(T::Bool, "final", "true when no further pass follows until something changes"),
    };
}

// Converts one argument to its declared type; false when it does not fit.
bool Convert(const DispValue &v, DispType type, DispValue &out, std::string &why)
{
    using K = DispValue::Kind;
    auto integral = [&](std::int64_t lo, std::int64_t hi) {
        std::int64_t n;
        if (v.kind == K::Integer) {
            n = v.integer;
        } else if (v.kind == K::Real) {
            if (!std::isfinite(v.real) || std::floor(v.real) != v.real || v.real < -9.2e18 || v.real > 9.2e18) {
                why = "is no whole number";
                return false;
            }
            n = static_cast<std::int64_t>(v.real);
        } else if (v.kind == K::Boolean) {
            n = v.boolean ? 1 : 0;
        } else {
            why = "is no number";
            return false;
        }
        if (n < lo || n > hi) {
            why = "is out of range for " + std::string(DispTypeName(type));
            return false;
        }
        out = DispValue::Int(n);
        return true;
    };
    switch (type) {
    case DispType::Bstr:
        if (v.kind != K::String) {
            why = "is no string";
            return false;
        }
        out = v;
        return true;
    case DispType::I2: return integral(INT16_MIN, INT16_MAX);
    case DispType::I4: return integral(INT32_MIN, INT32_MAX);
    case DispType::I8: return integral(INT64_MIN, INT64_MAX);
    case DispType::R8:
        if (v.kind == K::Integer) {
            out = DispValue::Real(static_cast<double>(v.integer));
            return true;
        }
        if (v.kind == K::Real && std::isfinite(v.real)) {
            out = v;
            return true;
        }
        why = "is no finite number";
        return false;
    case DispType::Bool:
        if (v.kind == K::Boolean) {
            out = v;
            return true;
        }
        if (v.kind == K::Integer) {
            out = DispValue::Bool(v.integer != 0);
            return true;
        }
        why = "is no boolean";
        return false;
    case DispType::Variant:
        out = v;
        return true;
    case DispType::Unknown:
    case DispType::Empty:
        out = DispValue();
        return true;
    }
    return false;
}

} // namespace

const std::vector<DispEntry> &DispatchTable()
{
    static const std::vector<DispEntry> table = MakeTable();
    return table;
}

const std::vector<EventEntry> &EventTable()
{
    static const std::vector<EventEntry> events = MakeEvents();
    return events;
}

const DispEntry *FindEntry(const std::string &name)
{
    for (const DispEntry &e : DispatchTable())
        if (name == e.name)
            return &e;
    return nullptr;
}

const DispEntry *FindEntry(int dispid)
{
    for (const DispEntry &e : DispatchTable())
        if (e.dispid == dispid)
            return &e;
    return nullptr;
}

const EventEntry *FindEvent(const std::string &name)
{
    for (const EventEntry &e : EventTable())
        if (name == e.name)
            return &e;
    return nullptr;
}

DispResult CheckArgs(const DispEntry &entry, const DispArgs &args, DispArgs &converted)
{
    converted.clear();
    if (entry.property) {
        if (args.size() > 1)
            return DispResult::Error(kErrParams, std::string(entry.name) + " takes no value (get) or one (set)");
    } else if (args.size() != entry.params.size()) {
        return DispResult::Error(kErrParams, std::string(entry.name) + " takes " +
                                                 std::to_string(entry.params.size()) + " parameters, not " +
                                                 std::to_string(args.size()));
    }
    for (std::size_t k = 0; k < args.size(); ++k) {
        DispValue out;
        std::string why;
        if (!Convert(args[k], entry.params[k], out, why))
            return DispResult::Error(kErrParams, std::string(entry.name) + ": parameter " + std::to_string(k + 1) +
                                                     " " + why);
        converted.push_back(std::move(out));
    }
    if (entry.check) {
        if (DispResult checked = entry.check(converted); !checked.ok)
            return checked;
    }
    // A number that names nothing is the caller's mistake, as a wrong type
    // is: refused before anything runs, with what would have named something.
    const DispCodes &codes = entry.codes;
    if (codes.names && codes.param >= 0 && static_cast<std::size_t>(codes.param) < converted.size()) {
        const DispValue &given = converted[codes.param];
        DispValue code;
        std::string why;
        if (Convert(given, DispType::I8, code, why) && !codes.names(code.integer))
            return NamesNothing(entry, std::to_string(code.integer));
        // The names a script may give instead are checked as the codes are.
        if (given.kind == DispValue::Kind::String && !drevon::FindNamedCommand(entry.name, given.text))
            return NamesNothing(entry, "\"" + given.text + "\"");
    }
    return DispResult::Ok();
}

DispResult NamesNothing(const DispEntry &entry, const std::string &given)
{
    // Which parameter, where the code is not the first.
    const std::string which = entry.codes.param > 0 ? "parameter " + std::to_string(entry.codes.param + 1) + ": " : "";
    return DispResult::Error(kErrParams, std::string(entry.name) + ": " + which + given + " names nothing (" +
                                             DescribeCodes(entry) + ")");
}

std::string DescribeCodes(const DispEntry &entry)
{
    // Every code lies in this window (the largest is a button below 256);
    // a run that reaches its end goes on past it.
    constexpr std::int64_t kLowest = -1;
    constexpr std::int64_t kHighest = 1024;
    std::string text;
    auto add = [&text](const std::string &part) { text += (text.empty() ? "" : ", ") + part; };
    if (entry.codes.names) {
        for (std::int64_t code = kLowest; code <= kHighest; ++code) {
            if (!entry.codes.names(code))
                continue;
            std::int64_t last = code;
            while (last < kHighest && entry.codes.names(last + 1))
                ++last;
            if (last == kHighest)
                add(std::to_string(code) + " or more");
            else if (last == code)
                add(std::to_string(code));
            else if (last == code + 1)
                add(std::to_string(code) + ", " + std::to_string(last));
            else
                add(std::to_string(code) + " to " + std::to_string(last));
            code = last;
        }
    }
    for (const std::string &name : drevon::ScriptArguments(entry.name))
        add("\"" + name + "\"");
    return text;
}

DispResult CheckReady(const DispEntry &entry, const FennixControl &control)
{
    if (entry.view != DispView::Needed)
        return DispResult::Ok();
    const drevon::CDrevon *f = control.GetFacade();
    if (!f)
        return NoWindow();
    if (!f->GetCurrentViewer())
        return DispResult::Error(kErrNotAvailable, std::string(entry.name) +
                                                       ": there is no view here (this control has none; "
                                                       "CreateViewer opens one)");
    return DispResult::Ok();
}

} // namespace fennix
