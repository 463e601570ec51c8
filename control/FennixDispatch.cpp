#include "control/FennixDispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "control/FennixBase64.h"
#include "control/FennixControl.h"
#include "control/FennixDispatchDocs.h"
#include "control/FennixPanes.h"
#include "control/FennixThumbnail.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgRef.h"
#include "engine/document/SgDocument.h"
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

constexpr const char *kAboutText = "Fennix 3D control\nAn embeddable modeller for scenes in .kvrx files.";

// OpenDialog's codes of the panes: 20 the scene tree, 21 to 23 the toolbars,
// 24 every pane.
constexpr int kFirstPaneCode = 20;
constexpr int kAllPanesCode = 24;

R NoWindow()
{
    return R::Error(kErrNoWindow, "the control has no window yet");
}

#define FACADE                                  \
    drevon::CDrevon *f = c.GetFacade();         \
    if (!f)                                     \
        return NoWindow();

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
    FACADE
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
DispEntry CommandRow(int dispid, DispView view = DispView::NotNeeded)
{
    return {dispid, drevon::FindCommand(Id)->script, false, {}, T::Empty, &RunCommandRow<Id>, view};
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
R RunChosenRecord(C &c, const A &a)
{
    FACADE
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
    if (Other)
        return Other(c, script, static_cast<int>(number.integer));
    return NamesNothing(*FindEntry(script), std::to_string(number.integer));
}
template <int Id, OtherCode Other, DispType Number, bool Places>
DispEntry ChoiceRow(int dispid, DispView view, bool (*names)(std::int64_t) = &NamesRecord<Id, Places>)
{
    const char *script = drevon::FindCommand(Id)->script;
    const DispType param = drevon::ScriptArguments(script).empty() ? Number : T::Variant;
    return {dispid, script, false, {param}, T::Empty, &RunChosenRecord<Id, Other, Number, Places>, view, {0, names}};
}

// The creation record of a curve's button, run as its button runs it.
R RunCurveRecord(C &c, const char *, int code)
{
    FACADE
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
    if (R refused = OpenedOrWhy(c.GetFacade()->GetFiles().OpenFile(S(a, 0).c_str(), true, nullptr), "FileName", S(a, 0));
        !refused.ok)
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
    FACADE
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
    FACADE
    std::istringstream in(c.Properties().fileText);
    // The text comes from no file: its messages name the property, and the
    // scene that replaces the open one is untitled, so that a save asks for a
    // name instead of writing over the file that was open.
    const int read = f->GetFiles().ReadFileStream(in, true, kInlineSceneName);
    if (read == SgDocumentFiles::kReadDone || read == SgDocumentFiles::kIncomplete) {
        if (SgDocument *document = f->GetDocument())
            document->SetFileName("");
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
    FACADE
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
    FACADE
    f->GetFiles().SetUrlCache(c.Properties().cacheLoadedUrl != 0);
    return R::Ok();
}

// ---- methods ----------------------------------------------------------------------

R LoadFile(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgNode *root = c.NodeOf(a[2], error);
    if (!error.ok)
        return error;
    const bool deleteScene = a[1].boolean;
    if (!S(a, 0).empty()) {
        if (R refused = OpenedOrWhy(f->GetFiles().OpenFile(S(a, 0).c_str(), deleteScene, root), "LoadFile", S(a, 0)); !refused.ok)
            return refused;
    } else {
        // The chooser a script meets always answers "cancel": nothing was read.
        const std::optional<int> read = f->GetFiles().OnOpenFile(deleteScene);
        if (!read)
            return R::Error(kErrFailed, "LoadFile: no file was chosen (a script's file chooser answers cancel: name the file)");
        if (R refused = OpenedOrWhy(*read, "LoadFile", "the chosen file"); !refused.ok)
            return refused;
    }
    if (deleteScene)
        c.Properties().fileName = f->GetCurrentFile();
    return R::Done();
}

R OpenDialog(C &c, const A &a)
{
    FACADE
    const int dialog = I(a, 0);
    if (dialog >= kFirstPaneCode && dialog <= kAllPanesCode) {
        // The tree pane is slot 3, the toolbars 0-2; a window without panes
        // has nothing to show, and the script hears so.
        const int slot = fennix::DockPanes::SlotOfCode(dialog);
        const bool shown = slot == fennix::DockPanes::kAllSlots ? f->GetHostEvents().ShowAllDocable(-1)
                                                                : f->GetHostEvents().ShowDockable(slot, -1);
        if (!shown)
            return R::Error(kErrFailed, "OpenDialog: " + std::to_string(dialog) + " shows a pane, and this window has none");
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

R ActivateViewTool(C &c, const A &a)
{
    FACADE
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
R CameraMode(C &c, const A &a)
{
    FACADE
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
R GetThumbnail(C &c, const A &a)
{
    FACADE
    SgViewer *viewer = f->GetDefaultViewer();
    if (!viewer)
        return R::Error(kErrFailed, "GetThumbnail: the view could not be drawn: there is none");
    return R::Later(std::make_shared<FennixThumbnail>(viewer, I(a, 0), I(a, 1)));
}

R MaterialDialog(C &c, const A &a)
{
    FACADE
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
    FACADE
    return R::Ok(DispValue::Int(f->GetDialogs().IsOpen(tool) ? 1 : 0));
}

R IsNull(C &, const A &a)
{
    // Integers only: a string or a real is never a null pointer.
    const DispValue &v = a[0];
    return R::Ok(DispValue::Int(v.kind == DispValue::Kind::Integer && v.integer == 0 ? 1 : 0));
}

R AttachToGroup(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgNode *group = c.NodeOf(a[0], error);
    if (!error.ok)
        return error;
    SgNode *object = c.NodeOf(a[1], error);
    if (!error.ok)
        return error;
    auto asObject = [](SgNode *n) -> SgObject * {
        return n && n->IsDerivedFrom(SgObject::ClassID()) ? static_cast<SgObject *>(n) : nullptr;
    };
    if (!asObject(group) || !asObject(object))
        return R::Error(kErrBadHandle, "AttachToGroup takes two objects");
    if (asObject(group)->WouldMakeCycle(object))
        return R::Error(kErrFailed, group == object ? "AttachToGroup: an object cannot be placed below itself"
                                                    : "AttachToGroup: the object holds the group; a group cannot be "
                                                      "placed below itself");
    if (!f->GetSelectionEditing().AttachToGroup(asObject(group), asObject(object), a[2].integer != 0))
        return R::Error(kErrFailed, "AttachToGroup: the object could not be placed in the group; it is where it was");
    return R::Ok(DispValue::Int(1));
}

R ModelInfo(C &c, const A &a)
{
    FACADE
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

R CreateNode(C &c, const A &a)
{
    FACADE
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

R InsertNode(C &c, const A &a)
{
    FACADE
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

R RemoveChild(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgNode *parent = c.NodeOf(a[0], error);
    SgNode *child = error.ok ? c.NodeOf(a[1], error) : nullptr;
    if (!error.ok)
        return error;
    if (!child)
        return R::Ok(DispValue::Int(0));
    return R::Ok(DispValue::Int(f->GetSceneAccess().RemoveChild(parent, child)));
}

R FindNode(C &c, const A &a)
{
    FACADE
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

R SetFieldVal(C &c, const A &a)
{
    FACADE
    if (R refused = NonFiniteRefused("SetFieldVal", f->GetSceneAccess().FindField(S(a, 0).c_str(), S(a, 1).c_str()), S(a, 1), S(a, 2));
        !refused.ok)
        return refused;
    // The facade leaves the field as it was; the caller hears why nothing changed.
    if (!f->GetSceneAccess().SetFieldValue(S(a, 0).c_str(), S(a, 1).c_str(), S(a, 2).c_str()))
        return R::Error(kErrFailed, "SetFieldVal: no field " + S(a, 1) + " on a node " + S(a, 0) +
                                        ", or the text is no value of it");
    return R::Ok();
}

R SetVal(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgNode *node = NodeOfVariant(c, f, a[0], "SetVal", error);
    if (!error.ok)
        return error;
    if (!node)
        return R::Ok(DispValue::Int(0));
    if (R refused = NonFiniteRefused("SetVal", drevon::SceneAccess::GetField(node, S(a, 1).c_str()), S(a, 1), S(a, 2));
        !refused.ok)
        return refused;
    return R::Ok(DispValue::Int(f->GetSceneAccess().SetFieldValue(node, S(a, 1).c_str(), S(a, 2).c_str())));
}

R GetVal(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgNode *node = NodeOfVariant(c, f, a[0], "GetVal", error);
    if (!error.ok)
        return error;
    if (!node)
        return R::Ok(DispValue::Str(""));
    return R::Ok(DispValue::Str(drevon::SceneAccess::GetFieldStr(node, S(a, 1).c_str())));
}

R PlugTo(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgFieldMngr *output = c.ContainerOf(a[0], error);
    SgFieldMngr *input = error.ok ? c.ContainerOf(a[2], error) : nullptr;
    if (!error.ok)
        return error;
    SgField *from = output ? output->GetFieldAddressByName(S(a, 1).c_str()) : nullptr;
    SgField *to = input ? input->GetFieldAddressByName(S(a, 3).c_str()) : nullptr;
    if (from && to && drevon::SceneAccess::WouldCloseCycle(from, to))
        return R::Error(kErrFailed, "PlugTo: " + S(a, 3) + " already drives " + S(a, 1) +
                                        "; the link would close a loop, and is not made");
    if (!drevon::SceneAccess::PlugTo(output, S(a, 1).c_str(), input, S(a, 3).c_str()))
        return R::Error(kErrFailed, "PlugTo: " + S(a, 1) + " cannot drive " + S(a, 3));
    return R::Ok();
}

R AddRef(C &c, const A &a)
{
    FACADE
    DispResult error;
    SgFieldMngr *container = c.ContainerOf(a[0], error);
    if (!error.ok)
        return error;
    if (container)
        c.HandleFor(container);  // one more reference, let go when the control goes
    return R::Ok();
}

R SetCurrentLayer(C &c, const A &a)
{
    FACADE
    if (!f->GetSceneAccess().SetLayerValue(I(a, 0), drevon::SceneAccess::kLayerCurrent, nullptr))
        return R::Error(kErrFailed, "SetCurrentLayer: there is no layer " + std::to_string(I(a, 0)));
    return R::Ok();
}

R AddLayer(C &c, const A &a)
{
    FACADE
    return R::Ok(DispValue::Int(f->GetSceneAccess().SetLayerValue(0, drevon::SceneAccess::kLayerAdd, S(a, 0).c_str())));
}

R SetLayerMode(C &c, const A &a)
{
    FACADE
    const int on = I(a, 1) != 0 ? 1 : 0;
    if (!f->GetSceneAccess().SetLayerValue(I(a, 0), drevon::SceneAccess::kLayerFlags, &on))
        return R::Error(kErrFailed, "SetLayerMode: there is no layer " + std::to_string(I(a, 0)));
    return R::Ok();
}

R TestFunc(C &c, const A &a)
{
    FACADE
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

R CreateViewer(C &c, const A &a)
{
    FACADE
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

R TogleStyle(C &c, const A &a)
{
    FACADE
    if (!f->GetViewing().ToggleStyle(I(a, 0)))
        return R::Error(kErrFailed, "TogleStyle: " + std::to_string(I(a, 0)) +
                                        " cycles the styles 2, 6 and 4, and the view's style is none of them "
                                        "(0 to 6 set a style)");
    return R::Ok();
}

R ModifyView(C &c, const A &a)
{
    FACADE
    if (!f->GetViewing().ModifyView(I(a, 0), a[1].real, a[2].real))
        return R::Error(kErrFailed, "ModifyView: moved by " + FormatNumber(a[1].real) + ", " + FormatNumber(a[2].real) +
                                        " the camera would stand where no number holds; the view is as it was");
    return R::Ok();
}

R SaveToUrl(C &c, const A &a)
{
    FACADE
    if (!f->GetFiles().SaveToUrl(S(a, 0).c_str(), S(a, 1).c_str()))
        return R::Error(kErrFailed, "SaveToUrl: saving to an address is not supported: " + S(a, 0));
    return R::Ok(DispValue::Int(1));
}

R AboutBox(C &c, const A &)
{
    FACADE
    // No box a person must click away: the script gets the text to show as
    // it likes, and the window goes on.
    return R::Ok(DispValue::Str(kAboutText));
}

std::vector<DispEntry> MakeTable()
{
    constexpr DispView kView = DispView::Needed;
    constexpr DispView kNoView = DispView::NotNeeded;
    // clang-format off
    return {
        {1, "FileName", true, {T::Bstr}, T::Bstr, &FileNameProp},
        {2, "N1", true, {T::I4}, T::I4, &N1Prop},
        {3, "BGColor", true, {T::I4}, T::I4, &BGColorProp},
        {4, "Cookies", true, {T::Bstr}, T::Bstr, &CookiesProp},
        {5, "file", true, {T::Bstr}, T::Bstr, &FileProp},
        {6, "texturePath", true, {T::Bstr}, T::Bstr, &TexturePathProp},
        {7, "ClientFrame", true, {T::I2}, T::I2, &ClientFrameProp, kNoView, {0, &InRange<-1, 0>}},
        {8, "ToolBarConfig", true, {T::I4}, T::I4, &ToolBarConfigProp},
        {9, "CacheLoadedUrl", true, {T::I2}, T::I2, &CacheLoadedUrlProp, kNoView, {0, &InRange<0, 1>}},
        {10, "RotateSceneTool", false, {}, T::Empty, [](C &c, const A &) -> R { FACADE f->GetViewing().OnRotateScene(1); return R::Ok(); }, kView},
        CommandRow<drevon::cmd::kFlyView>(11, kView),
        {12, "SelectionHandlebox", false, {T::I4}, T::Empty, [](C &c, const A &a) -> R { FACADE f->GetCreation().AddSelectionManip(I(a, 0)); return R::Ok(); }, kView, {0, &InRange<0, 7>}},
        ChoiceRow<drevon::cmd::kUnion, nullptr, T::I4, true>(13, kNoView),
        CommandRow<drevon::cmd::kDelete>(14),
        ChoiceRow<drevon::cmd::kPolyline, &RunCurveRecord, T::I2, false>(15, kView, &NamesCurve),
        CommandRow<drevon::cmd::kEditCurve>(16, kView),
        CommandRow<drevon::cmd::kExtrudeOrRevolve>(17),
        CommandRow<drevon::cmd::kCopy>(18),
        CommandRow<drevon::cmd::kPaste>(19),
        {20, "LoadFile", false, {T::Bstr, T::Bool, T::R8}, T::Empty, &LoadFile},
        {21, "OpenTree", false, {}, T::Empty, [](C &, const A &) -> R { return R::Ok(); }},
        {22, "Redraw", false, {}, T::Empty, [](C &c, const A &) -> R { FACADE f->Redraw(); return R::Ok(); }, kView},
        ChoiceRow<drevon::cmd::kSphere, nullptr, T::I4, false>(23, kView),
        {24, "OnExtrude", false, {}, T::Empty, [](C &c, const A &) -> R { return RunRecord(c, drevon::cmd::kExtrudeOrRevolve, "OnExtrude"); }},
        {25, "GroupSelection", false, {T::Bool}, T::Empty, [](C &c, const A &a) -> R { return RunRecord(c, a[0].boolean ? drevon::cmd::kGroup : drevon::cmd::kUngroup, "GroupSelection"); }},
        {26, "Undo", false, {T::Bool}, T::Empty, [](C &c, const A &a) -> R { return RunRecord(c, a[0].boolean ? drevon::cmd::kRedo : drevon::cmd::kUndo, "Undo"); }},
        CommandRow<drevon::cmd::kSelectByFence>(27, kView),
        CommandRow<drevon::cmd::kScatter>(28),
        {29, "TogleStyle", false, {T::I4}, T::Empty, &TogleStyle, kView, {0, &AtLeastZero}},
        {30, "Save", false, {T::I2}, T::Empty, [](C &c, const A &a) -> R {
             FACADE
             // A script would take the file for the scene it cannot see
             // whole: a boolean that cannot be evaluated refuses the save.
             if (SgDocument *document = f->GetDocument()) {
                 const auto failed = SgGeomAction::FindFailedBooleans(document->GetRoot());
                 if (!failed.empty())
                     return R::Error(kErrFailed, "Save: the scene was not saved: the boolean " + failed.front().where +
                                                     " could not be evaluated: " + failed.front().why);
             }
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
         }, kNoView, {0, &InRange<0, 2>}},
        CommandRow<drevon::cmd::kGrid>(31, kView),
        CommandRow<drevon::cmd::kPlay>(32, kView),
        ChoiceRow<drevon::cmd::kNextSibling, nullptr, T::I2, true>(33, kNoView),
        {34, "SetFieldVal", false, {T::Bstr, T::Bstr, T::Bstr}, T::Empty, &SetFieldVal},
        {35, "GetFieldValue", false, {T::Bstr, T::Bstr}, T::Bstr, [](C &c, const A &a) -> R { FACADE return R::Ok(DispValue::Str(f->GetSceneAccess().GetFieldValue(S(a, 0).c_str(), S(a, 1).c_str()))); }},
        CommandRow<drevon::cmd::kWrapAlongCurve>(36),
        {37, "EnableEvent", false, {T::I2}, T::Empty, &EnableEvent},
        CommandRow<drevon::cmd::kSceneTree>(38),
        {39, "CreateViewer", false, {T::Bstr, T::I2, T::I2}, T::I4, &CreateViewer},
        ChoiceRow<drevon::cmd::kViewBottom, nullptr, T::I2, true>(40, kView),
        {41, "CameraMode", false, {T::I2}, T::Empty, &CameraMode, kView, {0, &NamesCameraMode}},
        CommandRow<drevon::cmd::kZoomView>(42, kView),
        {43, "AnimationOp", false, {T::I2}, T::Empty, [](C &, const A &) -> R { return R::Ok(); }},
        {44, "OpenDialog", false, {T::I2, T::Bstr}, T::Empty, &OpenDialog, kNoView, {0, &NamesDialog}},
        {45, "ActivateViewTool", false, {T::I2}, T::Empty, &ActivateViewTool, kView, {0, &InRange<1, 4>}},
        {46, "GetStateInt", false, {T::I2}, T::I4, [](C &, const A &) -> R { return R::Ok(DispValue::Int(0)); }},
        {47, "TestFunc", false, {T::I4, T::Bstr}, T::Bstr, &TestFunc, kView, {0, &OneOf<drevon::Annotations::kMeasureTape, drevon::Annotations::kSecondMeasureTape>}},
        {48, "SetHtmlDocument", false, {T::Unknown}, T::Empty, [](C &, const A &) -> R { return R::Ok(); }},
        {49, "SaveToString", false, {}, T::Bstr, [](C &c, const A &) -> R { FACADE return R::Ok(DispValue::Str(f->GetFiles().SaveToStringFix())); }},
        CommandRow<drevon::cmd::kTexture>(50),
        {51, "GetThumbnail", false, {T::I2, T::I2}, T::Bstr, &GetThumbnail, kView, {}, &PictureSize},
        {52, "Select", false, {T::I2}, T::Empty, [](C &c, const A &) -> R { FACADE f->GetCreation().OnSelect(); return R::Ok(); }, kView},
        {53, "MaterialDialog", false, {T::I2}, T::Empty, &MaterialDialog, kNoView, {0, &InRange<0, 1>}},
        {54, "UndoOp", false, {T::I2}, T::Empty, [](C &c, const A &a) -> R { FACADE f->GetSelectionEditing().UndoOp(I(a, 0)); return R::Ok(); }, kNoView, {0, &InRange<drevon::SelectionEditing::kStartKeyPoint, drevon::SelectionEditing::kResetUndo>}},
        {55, "CreateNode", false, {T::Bstr}, T::R8, &CreateNode},
        {56, "InsertNode", false, {T::R8, T::R8, T::I2, T::R8}, T::I4, &InsertNode, kNoView, {2, &InRange<0, 1>}},
        {57, "SetVal", false, {T::Variant, T::Bstr, T::Bstr}, T::I2, &SetVal},
        {58, "SetAppParam", false, {T::Bstr, T::Variant}, T::Empty, &SetAppParam},
        {59, "GetAppParam", false, {T::Bstr}, T::Variant, [](C &c, const A &a) -> R { return R::Ok(c.GetAppParam(S(a, 0))); }},
        {60, "FindNode", false, {T::R8, T::Bstr}, T::R8, &FindNode},
        {61, "RemoveChild", false, {T::R8, T::R8}, T::I2, &RemoveChild},
        {62, "SaveToUrl", false, {T::Bstr, T::Bstr}, T::I4, &SaveToUrl},
        {-552, "AboutBox", false, {}, T::Bstr, &AboutBox},
        {63, "SetCurrentLayer", false, {T::I4}, T::Empty, &SetCurrentLayer},
        {64, "GetCurrentLayer", false, {}, T::I4, [](C &c, const A &) -> R { FACADE return R::Ok(DispValue::Int(f->GetSceneAccess().GetLayerValue(-1, drevon::SceneAccess::kLayerCurrent, nullptr))); }},
        {65, "AddLayer", false, {T::Bstr, T::I4}, T::I4, &AddLayer},
        {66, "SetLayerMode", false, {T::I4, T::I4}, T::Empty, &SetLayerMode},
        {67, "Refresh", false, {T::I4}, T::Empty, [](C &c, const A &a) -> R { FACADE f->Refresh(I(a, 0)); return R::Ok(); }, kView},
        {68, "ModifyView", false, {T::I4, T::R8, T::R8}, T::Empty, &ModifyView, kView, {0, &OneOf<drevon::Viewing::kMoveForward, drevon::Viewing::kMoveRight, drevon::Viewing::kTurnScene, drevon::Viewing::kMoveRightAndUp>}},
        {69, "PlugTo", false, {T::I8, T::Bstr, T::I8, T::Bstr}, T::Empty, &PlugTo},
        {70, "GetVal", false, {T::Variant, T::Bstr}, T::Bstr, &GetVal},
        {71, "AddRef", false, {T::I8}, T::Empty, &AddRef},
        {72, "GetToolState", false, {T::I4}, T::I4, &GetToolState},
        {73, "IsNull", false, {T::Variant}, T::I4, &IsNull},
        {74, "AttachToGroup", false, {T::I8, T::I8, T::I2}, T::I4, &AttachToGroup},
        {75, "ModelInfo", false, {T::Variant, T::Variant}, T::Variant, &ModelInfo, kNoView, {0, &OneOf<drevon::SceneFiles::kTextureFiles>}},
    };
    // clang-format on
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
    static const std::vector<EventEntry> events = {
        {1, "ClickEvent", {T::Bstr}},       {2, "StartSession", {T::Bstr}},
        {3, "CustomEvent1", {T::Bstr}},     {4, "ChangeButtonState", {T::I4, T::I4}},
        {5, "CreateToolFinish", {T::I4, T::I8}}, {6, "CreateToolStart", {T::I4, T::I8}},
        // The modeller window's status line: what a menu command did or why it could not.
        {7, "StatusText", {T::Bstr}},
    };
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

std::string DescribeJson()
{
    // What methods and events share: the types, and the words of the docs.
    auto typeNames = [](const std::vector<DispType> &types) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (DispType t : types)
            names.push_back(DispTypeName(t));
        return names;
    };
    auto addWords = [](nlohmann::ordered_json &entry, const DispDoc *doc) {
        if (!doc)
            return;
        entry["about"] = doc->about;
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const auto &[word, meaning] : doc->params)
            names.push_back({{"name", word}, {"meaning", meaning}});
        entry["parameters"] = names;
        if (!doc->result.empty())
            entry["returns"] = doc->result;
    };
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    for (const DispEntry &e : DispatchTable()) {
        nlohmann::ordered_json m = {{"dispid", e.dispid}, {"name", e.name}, {"kind", e.property ? "property" : "method"},
                                    {"params", typeNames(e.params)}, {"result", DispTypeName(e.result)}};
        addWords(m, FindDoc(e.name));
        if (e.view == DispView::Needed)
            m["view"] = true;
        if (e.codes.names) {
            m["codes"] = DescribeCodes(e);
            m["codeParameter"] = e.codes.param + 1;
        }
        methods.push_back(m);
    }
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const EventEntry &e : EventTable()) {
        nlohmann::ordered_json ev = {{"dispid", e.dispid}, {"name", e.name}, {"params", typeNames(e.params)}};
        addWords(ev, FindEventDoc(e.name));
        events.push_back(ev);
    }
    // What an error reply's code means, whichever method gave it.
    const std::pair<int, const char *> errors[] = {
        {kErrParse, "the request line is no JSON"},
        {kErrRequest, "the JSON is no request (an object with a \"method\" text)"},
        {kErrUnknownMethod, "no method of that name"},
        {kErrParams, "wrong count or type of parameters, a number out of its type's range, a code that names "
                     "nothing (the message lists the codes), a text with a NUL"},
        {kErrTooLong, "the request line is longer than 1 MB"},
        {kErrNotAvailable, "the method is not available here: it works in a view, and there is none"},
        {kErrNoWindow, "called before the control's window exists"},
        {kErrBadHandle, "a handle that is stale, made up, not a whole number, or another control's"},
        {kErrFailed, "the operation was refused or failed; the message says why"},
    };
    nlohmann::ordered_json codes = nlohmann::ordered_json::array();
    for (const auto &[code, meaning] : errors)
        codes.push_back({{"code", code}, {"meaning", meaning}});
    // The channel's own verb, outside the dispatch table.
    nlohmann::ordered_json channel = nlohmann::ordered_json::array();
    channel.push_back({{"name", "Release"},
                       {"params", "any number of handles (of nodes, or of views CreateViewer opened)"},
                       {"result", "how many handles were let go; their nodes go when nothing else holds them, and "
                                  "a view's window closes, giving the view's memory back"}});
    nlohmann::ordered_json all;
    all["methods"] = methods;
    all["events"] = events;
    all["errors"] = codes;
    all["channel"] = channel;
    return all.dump(2) + "\n";
}

} // namespace fennix
