// Every method of the dispatch table answers true: a call that cannot do
// what it asks (its preconditions unmet, no view to work in, a code that
// names nothing) is an error reply that says why, never ok for nothing.
// Each method has its row here, so a method added without saying how it
// answers fails the sweep.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/FennixDispatch.h"
#include "facade/CommandRecord.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "facade/CDrevon.h"
#include "platform/SgDiagHandler.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;
using controltest::ControlTest;

namespace {

DispValue N(std::int64_t v)
{
    return DispValue::Int(v);
}
DispValue S(const char *v)
{
    return DispValue::Str(v);
}

struct Row {
    const char *method;
    // A plausible call (no arguments when empty and the method takes none).
    DispArgs args = {};
    // It works in a view: without one it is refused.
    bool view = false;
    // A call that cannot act on an empty scene with a view, nothing selected,
    // nothing copied and nothing to undo, and the words its refusal says.
    std::optional<DispArgs> unmet = std::nullopt;
    const char *needs = nullptr;
    // A number outside the method's codes, and codes its refusal lists.
    std::optional<DispArgs> badCode = std::nullopt;
    const char *valid = nullptr;
};

// The codes OpenDialog lists: the panes', and the dialog buttons from the
// first to the last one a record gives (one run while they stay together).
const std::string kDialogCodes = [] {
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int first = drevon::kColorDialog;
    int last = first;
    for (int k = 0; k < count; ++k)
        for (int button : {drevon::OpeningButton(records[k]), records[k].opens.secondButton})
            if (button != 0) {
                first = std::min(first, button);
                last = std::max(last, button);
            }
    return "20 to 24, " + std::to_string(first) + " to " + std::to_string(last);
}();

// clang-format off
const Row kRows[] = {
    {.method = "FileName"},
    {.method = "FileName", .unmet = DispArgs{S("/nonexistent/nothing.kvrx")}, .needs = "nothing.kvrx"},
    {.method = "N1"},
    {.method = "BGColor"},
    {.method = "Cookies"},
    {.method = "file"},
    {.method = "file", .unmet = DispArgs{S("no scene at all")}, .needs = "file: (file property)"},
    {.method = "texturePath"},
    {.method = "ClientFrame"},
    {.method = "ToolBarConfig"},
    {.method = "CacheLoadedUrl"},
    {.method = "RotateSceneTool", .view = true},
    {.method = "FlyThroughTool", .view = true},
    {.method = "SelectionHandlebox", .args = {N(0)}, .view = true, .badCode = DispArgs{N(8)}, .valid = "0 to 7"},
    {.method = "BooleanOperation", .args = {N(109)}, .unmet = DispArgs{N(109)}, .needs = "BooleanOperation: select two or more objects first",
     .badCode = DispArgs{N(5)}, .valid = "0 to 3, 109 to 112, \"union\""},
    {.method = "BooleanOperation", .unmet = DispArgs{S("difference")}, .needs = "BooleanOperation: select two or more objects first"},
    {.method = "BooleanOperation", .unmet = DispArgs{N(2)}, .needs = "BooleanOperation: select two or more objects first"},
    {.method = "DeleteOperation", .unmet = DispArgs{}, .needs = "DeleteOperation: select an object first"},
    {.method = "CreatePolyline", .args = {N(12)}, .view = true, .badCode = DispArgs{N(3)}, .valid = "12 to 14, 16 to 19"},
    {.method = "EditPolyline", .view = true},
    {.method = "Extrude", .unmet = DispArgs{}, .needs = "Extrude: select a profile curve first"},
    {.method = "Clone", .unmet = DispArgs{}, .needs = "Clone: select an object first"},
    {.method = "PasteClone", .unmet = DispArgs{}, .needs = "PasteClone: copy an object first"},
    {.method = "LoadFile", .args = {S(""), DispValue::Bool(true), N(0)}, .unmet = DispArgs{S(""), DispValue::Bool(true), N(0)},
     .needs = "LoadFile: no file was chosen"},
    {.method = "LoadFile", .unmet = DispArgs{S(""), DispValue::Bool(false), N(0)}, .needs = "LoadFile: no file was chosen"},
    {.method = "OpenTree"},
    {.method = "Redraw", .view = true},
    {.method = "OnCreateTool", .args = {N(1)}, .view = true, .badCode = DispArgs{N(99)}, .valid = "1 to 11, 13 to 15"},
    {.method = "OnExtrude", .unmet = DispArgs{}, .needs = "OnExtrude: select a profile curve first"},
    {.method = "GroupSelection", .args = {DispValue::Bool(true)}, .unmet = DispArgs{DispValue::Bool(true)},
     .needs = "GroupSelection: select two or more objects first"},
    {.method = "GroupSelection", .unmet = DispArgs{DispValue::Bool(false)}, .needs = "GroupSelection: select a group first"},
    {.method = "Undo", .args = {DispValue::Bool(false)}, .unmet = DispArgs{DispValue::Bool(false)}, .needs = "Undo: there is nothing to undo"},
    {.method = "Undo", .unmet = DispArgs{DispValue::Bool(true)}, .needs = "Undo: there is nothing to redo"},
    {.method = "SelectByFence", .view = true},
    {.method = "Scatter", .unmet = DispArgs{}, .needs = "Scatter: select the object to copy, then the object whose points it goes to"},
    {.method = "TogleStyle", .args = {N(2)}, .view = true, .badCode = DispArgs{N(-5)}, .valid = "0 or more"},
    {.method = "Save", .args = {N(0)}, .unmet = DispArgs{N(0)}, .needs = "not saved", .badCode = DispArgs{N(3)}, .valid = "0 to 2"},
    {.method = "ToggleGrid", .view = true},
    {.method = "Play", .view = true},
    {.method = "Navigate", .args = {N(42)}, .unmet = DispArgs{S("parent")}, .needs = "Navigate: select an object inside a group first",
     .badCode = DispArgs{N(7)}, .valid = "0 to 3, 42 to 45, \"next sibling\""},
    {.method = "Navigate", .unmet = DispArgs{N(0)}, .needs = "Navigate: select objects that each have a next sibling first"},
    {.method = "SetFieldVal", .args = {S("x"), S("y"), S("1")}, .unmet = DispArgs{S("nobody"), S("radius"), S("1")}, .needs = "no node is named \"nobody\""},
    {.method = "GetFieldValue", .args = {S("x"), S("y")}},
    {.method = "WrapAlongSpline", .unmet = DispArgs{}, .needs = "WrapAlongSpline: select an object, then the curve to lay it along"},
    {.method = "EnableEvent", .args = {N(1)}},
    {.method = "OnOpenTree", .unmet = DispArgs{}, .needs = "did not open"},
    {.method = "CreateViewer", .args = {S("x"), N(64), N(48)}, .unmet = DispArgs{S("x"), N(32000), N(32000)},
     .needs = "32000x32000 is larger than a view can be"},
    {.method = "ChangeView", .args = {N(55)}, .view = true, .badCode = DispArgs{N(999)}, .valid = "0 to 5, 54 to 59, \"bottom\""},
    {.method = "CameraMode", .args = {N(1)}, .view = true, .badCode = DispArgs{N(99)}, .valid = "-1 to 1, 72"},
    {.method = "ZoomTool", .view = true},
    {.method = "AnimationOp", .args = {N(0)}},
    {.method = "OpenDialog", .args = {N(80), S("")}, .unmet = DispArgs{N(20), S("")}, .needs = "this window has none",
     .badCode = DispArgs{N(50), S("")}, .valid = kDialogCodes.c_str()},
    {.method = "ActivateViewTool", .args = {N(2)}, .view = true, .badCode = DispArgs{N(9)}, .valid = "1 to 4"},
    {.method = "GetStateInt", .args = {N(0)}},
    {.method = "TestFunc", .args = {N(10), S("")}, .view = true, .badCode = DispArgs{N(12), S("")}, .valid = "10, 11"},
    {.method = "SetHtmlDocument", .args = {N(0)}},
    {.method = "SaveToString"},
    {.method = "TextureDialog", .unmet = DispArgs{}, .needs = "TextureDialog: dialog 81 works on the selection: select an object first"},
    {.method = "GetThumbnail", .args = {N(64), N(48)}, .view = true, .unmet = DispArgs{N(32767), N(32767)},
     .needs = "32767 x 32767 is no size for a picture"},
    {.method = "GetThumbnail", .unmet = DispArgs{N(0), N(48)}, .needs = "0 x 48 is no size for a picture"},
    {.method = "GetThumbnail", .unmet = DispArgs{N(16384), N(16384)}, .needs = "at most 16777216 pixels"},
    {.method = "GetThumbnail", .unmet = DispArgs{N(4097), N(4096)}, .needs = "at most 16777216 pixels"},
    {.method = "Select", .args = {N(0)}, .view = true},
    {.method = "MaterialDialog", .args = {N(0)}, .badCode = DispArgs{N(4)}, .valid = "0, 1"},
    {.method = "UndoOp", .args = {N(0)}, .badCode = DispArgs{N(5)}, .valid = "0 to 4"},
    {.method = "CreateNode", .args = {S("Sphere")}},
    {.method = "InsertNode", .args = {N(0), N(0), N(0), N(0)}, .badCode = DispArgs{N(0), N(0), N(2), N(0)}, .valid = "0, 1"},
    {.method = "SetVal", .args = {N(0), S("x"), S("1")}},
    {.method = "SetAppParam", .args = {S("a"), N(1)}},
    {.method = "GetAppParam", .args = {S("a")}},
    {.method = "FindNode", .args = {N(0), S("x")}, .badCode = DispArgs{N(5), S("x")}, .valid = "0 the scene"},
    {.method = "RemoveChild", .args = {N(0), N(0)}},
    {.method = "SaveToUrl", .args = {S("http://example.invalid/"), S("")}, .unmet = DispArgs{S("http://example.invalid/"), S("")},
     .needs = "SaveToUrl: saving to an address is not supported"},
    {.method = "AboutBox"},
    {.method = "SetCurrentLayer", .args = {N(0)}, .unmet = DispArgs{N(99)}, .needs = "there is no layer 99"},
    {.method = "GetCurrentLayer"},
    {.method = "AddLayer", .args = {S("one"), N(0)}},
    {.method = "SetLayerMode", .args = {N(0), N(1)}, .unmet = DispArgs{N(99), N(1)}, .needs = "there is no layer 99"},
    {.method = "Refresh", .args = {N(1)}, .view = true},
    {.method = "ModifyView", .args = {N(1), DispValue::Real(0), DispValue::Real(0)}, .view = true,
     .badCode = DispArgs{N(3), DispValue::Real(0), DispValue::Real(0)}, .valid = "1, 2, 8, 16"},
    {.method = "PlugTo", .args = {N(0), S("a"), N(0), S("b")}, .unmet = DispArgs{N(0), S("a"), N(0), S("b")}, .needs = "cannot drive"},
    {.method = "GetVal", .args = {N(0), S("x")}},
    {.method = "AddRef", .args = {N(0)}},
    {.method = "GetToolState", .args = {N(80)}},
    {.method = "IsNull", .args = {N(0)}},
    {.method = "AttachToGroup", .args = {N(0), N(0), N(1)}},
    {.method = "ModelInfo", .args = {N(1), N(0)}, .badCode = DispArgs{N(2), N(0)}, .valid = "1"},
};
// clang-format on

bool Says(const DispResult &r, const char *words)
{
    return r.message.find(words) != std::string::npos;
}

class RefusalsTest : public ControlTest {
protected:
    // On an empty scene with a view (nothing selected, nothing copied,
    // nothing to undo, a chooser that answers "cancel"), the call of each
    // row that has one is refused (with `code`, or any code for 0), its
    // message says the row's words, and the scene is as it was.
    void ExpectEachRefused(std::optional<DispArgs> Row::*call, const char *Row::*words, int code)
    {
        Create();
        SgDiagCapture quiet;
        const std::string scene = m_control.Call("SaveToString", {}).value.text;
        for (const Row &row : kRows) {
            if (!(row.*call))
                continue;
            const DispResult r = m_control.Call(row.method, *(row.*call));
            EXPECT_FALSE(r.ok) << row.method << " answered ok for a call that could not act";
            if (code != 0) {
                EXPECT_EQ(r.code, code) << row.method << ": " << r.message;
            }
            EXPECT_TRUE(Says(r, row.*words)) << row.method << ": \"" << r.message << "\" does not say \"" << row.*words << "\"";
            EXPECT_EQ(m_control.Call("SaveToString", {}).value.text, scene) << row.method << " changed the scene";
        }
    }
};

} // namespace

TEST(FennixRefusals, EveryMethodOfTheTableHasARow)
{
    std::set<std::string> rows;
    for (const Row &row : kRows) {
        rows.insert(row.method);
        EXPECT_NE(FindEntry(row.method), nullptr) << row.method << " is no method of the table";
    }
    for (const DispEntry &entry : DispatchTable())
        EXPECT_TRUE(rows.count(entry.name)) << entry.name << " has no row: say how it answers when it cannot act";
}

// A call that cannot act says what it needs and leaves the scene as it was.
TEST_F(RefusalsTest, ACallWhosePreconditionsFailIsRefusedWithWhatItNeeds)
{
    ExpectEachRefused(&Row::unmet, &Row::needs, 0);
}

// As `fennix --stdio` has it: no view. Every method that works in one is
// refused, naming what is missing; every other one answers as it would
// with a view (whatever its answer, never for want of a view).
TEST_F(RefusalsTest, WithoutAViewEveryViewMethodIsRefused)
{
    ASSERT_TRUE(m_control.Create(nullptr));
    ASSERT_EQ(m_control.GetFacade()->GetCurrentViewer(), nullptr);
    SgDiagCapture quiet;
    std::set<std::string> swept;
    for (const Row &row : kRows) {
        // A view of its own would serve the rest: it is opened below.
        if (!swept.insert(row.method).second || std::string(row.method) == "CreateViewer")
            continue;
        const DispResult r = m_control.Call(row.method, row.args);
        if (row.view) {
            EXPECT_FALSE(r.ok) << row.method << " answered ok without a view";
            EXPECT_EQ(r.code, kErrNotAvailable) << row.method << ": " << r.message;
            EXPECT_TRUE(Says(r, "no view")) << row.method << ": " << r.message;
        } else {
            EXPECT_NE(r.code, kErrNotAvailable) << row.method << " needs no view: " << r.message;
        }
    }
    // A size no picture can have is the reason given, view or none.
    const DispResult huge = m_control.Call("GetThumbnail", {N(32767), N(32767)});
    EXPECT_EQ(huge.code, kErrParams);
    EXPECT_TRUE(Says(huge, "32767 x 32767 is no size for a picture")) << huge.message;
    // With a view of its own, a view method works.
    const DispResult opened = m_control.Call("CreateViewer", {S("second"), N(64), N(48)});
    ASSERT_TRUE(opened.ok) << opened.message;
    EXPECT_TRUE(m_control.Call("ChangeView", {N(55)}).ok);
    EXPECT_TRUE(m_control.Call("Redraw", {}).ok);
}

// A number outside a method's codes is the caller's mistake, as a wrong
// type is: refused before anything runs, naming the codes that would do.
TEST_F(RefusalsTest, ACodeThatNamesNothingIsRefusedNamingTheValidOnes)
{
    ExpectEachRefused(&Row::badCode, &Row::valid, kErrParams);
    // The names a method takes instead are refused the same way.
    const DispResult sideways = m_control.Call("ChangeView", {S("sideways")});
    EXPECT_EQ(sideways.code, kErrParams);
    EXPECT_TRUE(Says(sideways, "54 to 59")) << sideways.message;
}

namespace {

// What a call may change: the scene text and the properties a script reads.
std::string StateOf(FennixControl &control)
{
    std::string state = control.Call("SaveToString", {}).value.text;
    for (const char *property : {"FileName", "N1", "BGColor", "Cookies", "file", "texturePath", "ClientFrame",
                                 "ToolBarConfig", "CacheLoadedUrl"}) {
        const DispResult r = control.Call(property, {});
        state += std::string("\n") + property + "=" + r.value.text + std::to_string(r.value.integer);
    }
    return state;
}

// Whether a scene text holds a number no reader keeps ("nan", "inf"),
// outside the quoted texts (names may be any words).
bool HoldsNonFinite(const std::string &text)
{
    std::string numbers;
    bool quoted = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && quoted) {
            ++k;
            continue;
        }
        if (text[k] == '"')
            quoted = !quoted;
        else if (!quoted)
            numbers += text[k];
    }
    for (const char *word : {" nan", " inf", " -inf", " -nan", "(nan", "(inf", "(-inf", ",nan", ",inf", ",-inf", "\tnan",
                             "\tinf", "\t-inf"})
        if (numbers.find(word) != std::string::npos)
            return true;
    return false;
}

int Occurrences(const std::string &text, const std::string &word)
{
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

class BadValuesTest : public RefusalsTest {
protected:
    void SetUp() override
    {
        RefusalsTest::SetUp();
        Create();
        m_box = Make("Object", "box");
        m_ball = Make("Sphere", "ball");
        m_place = Make("Transform", "place");
        m_stale = Make("Cube", "gone");
        DispResult error;
        ASSERT_TRUE(m_control.Release(DispValue::Int(m_stale), error)) << error.message;
    }
    // A node of the scene named `name`, held by a handle.
    std::int64_t Make(const char *keyword, const char *name)
    {
        const DispResult made = m_control.Call("CreateNode", {S(keyword)});
        EXPECT_TRUE(made.ok && made.value.integer != 0) << keyword << ": " << made.message;
        const std::int64_t handle = made.value.kind == DispValue::Kind::Real ? static_cast<std::int64_t>(made.value.real)
                                                                             : made.value.integer;
        EXPECT_TRUE(m_control.Call("InsertNode", {N(0), N(handle), N(1), N(0)}).ok) << keyword;
        EXPECT_TRUE(m_control.Call("SetVal", {N(handle), S("name"), S(name)}).ok) << keyword;
        return handle;
    }
    std::int64_t m_box = 0;
    std::int64_t m_ball = 0;
    std::int64_t m_place = 0;
    std::int64_t m_stale = 0;
};

} // namespace

// Every method, each of its parameters given each kind of bad value in turn
// (the others plausible): an error leaves the scene and the properties as
// they were, and a success never leaves a number in the scene that its
// reader would refuse.
TEST_F(BadValuesTest, EveryParameterOfEveryMethodTakesEachBadValueKindTruly)
{
    SgDiagCapture quiet;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Kind {
        const char *name;
        DispValue value;
    } kinds[] = {
        {"nan", DispValue::Real(nan)},          {"inf", DispValue::Real(inf)},
        {"-inf", DispValue::Real(-inf)},        {"huge real", DispValue::Real(1e308)},
        {"huge integer", N(INT64_MAX)},         {"negative", N(-1)},
        {"large negative", N(-100000)},         {"fraction", DispValue::Real(1.5)},
        {"empty string", S("")},                {"text nan", S("nan")},
        {"text inf", S("inf")},                 {"vector with nan", S("(nan,1,2)")},
        {"text 1e999", S("1e999")},             {"stale handle", N(m_stale)},
        {"wrong type", DispValue::Bool(true)},  {"nothing", DispValue()},
    };
    std::set<std::string> swept;
    for (const Row &row : kRows) {
        if (!swept.insert(row.method).second)
            continue;
        for (std::size_t k = 0; k < row.args.size(); ++k)
            for (const Kind &kind : kinds) {
                DispArgs args = row.args;
                args[k] = kind.value;
                const std::string before = StateOf(m_control);
                const DispResult r = m_control.Call(row.method, args);
                const std::string after = StateOf(m_control);
                const std::string call = std::string(row.method) + " with parameter " + std::to_string(k + 1) + " " +
                                         kind.name;
                if (!r.ok) {
                    EXPECT_EQ(after, before) << call << " was refused (" << r.message << ") but changed something";
                    EXPECT_FALSE(r.message.empty()) << call << " was refused without a word";
                } else {
                    EXPECT_FALSE(HoldsNonFinite(after)) << call << " left a number no reader keeps:\n" << after;
                }
            }
    }
}

// The calls that answered ok for what they did not do, or kept what the
// reference does not offer: each is refused, naming why, and changes nothing.
TEST_F(BadValuesTest, ACallThatCannotDoItsWorkIsRefusedAndChangesNothing)
{
    SgDiagCapture quiet;
    const std::int64_t cone = Make("Object", "cone");
    Make("Boolean", "cut");
    struct Case {
        const char *method;
        DispArgs args;
        const char *says;
    } const cases[] = {
        {"SetVal", {N(m_ball), S("radius"), S("nan")}, "nan"},
        {"SetVal", {N(m_ball), S("radius"), S("inf")}, "inf"},
        {"SetVal", {N(m_ball), S("radius"), S("-inf")}, "inf"},
        {"SetVal", {S("ball"), S("radius"), S("nan")}, "nan"},
        {"SetVal", {N(m_place), S("translation"), S("(nan,1,2)")}, "nan"},
        {"SetVal", {N(m_place), S("translation"), S("(1,inf,2)")}, "inf"},
        {"SetFieldVal", {S("ball"), S("radius"), S("nan")}, "nan"},
        {"SetFieldVal", {S("place"), S("translation"), S("(1,2,nan)")}, "nan"},
        {"SetFieldVal", {S("ball"), S("complexity"), S("0x80000000")}, "out of range"},
        {"SetFieldVal", {S("ball"), S("complexity"), S("-0x80000001")}, "out of range"},
        {"SetFieldVal", {S("place"), S("reset"), S("0x10000")}, "out of range"},
        {"SetFieldVal", {S("ball"), S("radius"), S("0x10000000000000000000000000000000000000000")}, "out of range"},
        // The node turns the value back: the caller hears the node's reason.
        {"SetFieldVal", {S("cut"), S("operation"), S("7")}, "0 union, 1 intersection"},
        {"SetFieldVal", {S("cut"), S("operation"), S("-1")}, "0 union, 1 intersection"},
        {"SetFieldVal", {S("cut"), S("operation"), S("2147483647")}, "0 union, 1 intersection"},
        {"SetVal", {N(m_ball), S("complexity"), S("0xffffffffff")}, "out of range"},
        {"SetVal", {N(m_ball), S("complexity"), S("0x1p4")}, "is no number"},
        {"AttachToGroup", {N(m_box), N(m_box), N(1)}, "below itself"},
        {"AttachToGroup", {N(m_box), N(m_box), N(0)}, "below itself"},
        {"TogleStyle", {N(9)}, "cycles"},
        {"TogleStyle", {N(7)}, "cycles"},
        {"ClientFrame", {N(5)}, "-1, 0"},
        {"ClientFrame", {N(1)}, "-1, 0"},
        {"CacheLoadedUrl", {N(7)}, "0, 1"},
        {"CacheLoadedUrl", {N(-1)}, "0, 1"},
        {"ModelInfo", {DispValue::Real(1.5), N(0)}, "integer"},
        {"ModelInfo", {DispValue::Real(1e300), N(0)}, "integer"},
    };
    // A style outside the cycle of 2, 6 and 4, which a cycling value cannot leave.
    ASSERT_TRUE(m_control.Call("TogleStyle", {N(3)}).ok);
    for (const Case &c : cases) {
        const std::string before = StateOf(m_control);
        const DispResult r = m_control.Call(c.method, c.args);
        EXPECT_FALSE(r.ok) << c.method << " answered ok";
        EXPECT_TRUE(Says(r, c.says)) << c.method << ": \"" << r.message << "\" does not say \"" << c.says << "\"";
        EXPECT_EQ(StateOf(m_control), before) << c.method << " changed something";
    }
    // An object placed below another that it holds: refused as well.
    ASSERT_TRUE(m_control.Call("AttachToGroup", {N(m_box), N(cone), N(1)}).ok);
    const std::string before = StateOf(m_control);
    const DispResult loop = m_control.Call("AttachToGroup", {N(cone), N(m_box), N(1)});
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(Says(loop, "below itself")) << loop.message;
    EXPECT_EQ(StateOf(m_control), before);
}

// A camera moved until no number holds its place is put back, and the
// move refused: the scene never holds a camera its reader refuses.
TEST_F(BadValuesTest, AViewMoveThatLeavesNoFiniteCameraIsRefused)
{
    SgDiagCapture quiet;
    for (int how : {1, 2, 8, 16}) {
        bool refused = false;
        for (int step = 0; step < 4 && !refused; ++step) {
            const DispResult r = m_control.Call("ModifyView", {N(how), DispValue::Real(1e308), DispValue::Real(1e308)});
            refused = !r.ok;
            if (refused) {
                EXPECT_TRUE(Says(r, "no number holds")) << r.message;
            }
            EXPECT_FALSE(HoldsNonFinite(m_control.Call("SaveToString", {}).value.text)) << "ModifyView " << how;
        }
    }
}

// A driven field that drives its own source closes a loop: refused, and
// the field keeps what a script sets.
TEST_F(BadValuesTest, ALinkThatClosesALoopIsRefusedAndTheDrivenFieldKeepsItsValue)
{
    SgDiagCapture quiet;
    const std::int64_t other = Make("Sphere", "other");
    ASSERT_TRUE(m_control.Call("PlugTo", {N(m_ball), S("radius"), N(other), S("radius")}).ok);
    const std::string before = StateOf(m_control);
    const DispResult loop = m_control.Call("PlugTo", {N(other), S("radius"), N(m_ball), S("radius")});
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(Says(loop, "loop")) << loop.message;
    EXPECT_EQ(StateOf(m_control), before);
    const DispResult self = m_control.Call("PlugTo", {N(m_ball), S("radius"), N(m_ball), S("radius")});
    EXPECT_FALSE(self.ok);
    ASSERT_TRUE(m_control.Call("SetVal", {N(m_ball), S("radius"), S("3")}).ok);
    EXPECT_EQ(m_control.Call("GetVal", {N(m_ball), S("radius")}).value.text, "3");
    EXPECT_EQ(m_control.Call("GetVal", {N(other), S("radius")}).value.text, "3");
}

// The small refusals say what is wrong: which layer method, why an
// untitled scene was not saved, what two selected objects lack, and a view
// method without a view answers as every view method does.
TEST_F(BadValuesTest, EachRefusalSaysWhatIsWrongInItsOwnWords)
{
    SgDiagCapture quiet;
    const std::int64_t second = Make("Object", "second");
    SgSelectionHandler *selection = m_control.GetFacade()->GetDocument()->GetSelectionHandler();
    DispResult error;
    for (std::int64_t handle : {m_box, second}) {
        SgPath path;
        path.Append(m_control.GetFacade()->GetRoot());
        path.Append(m_control.NodeOf(DispValue::Int(handle), error));
        selection->Select(path, 0);
    }
    ASSERT_EQ(selection->GetSelCount(), 2);
    struct Case {
        const char *method;
        DispArgs args;
        int code;
        const char *says;
    } const cases[] = {
        {"SetCurrentLayer", {N(99)}, kErrFailed, "SetCurrentLayer: there is no layer 99"},
        {"SetLayerMode", {N(99), N(1)}, kErrFailed, "SetLayerMode: there is no layer 99"},
        {"Save", {N(0)}, kErrFailed, "untitled"},
        {"Navigate", {S("next sibling")}, kErrFailed, "each have a next sibling"},
        {"Navigate", {S("previous sibling")}, kErrFailed, "each have a previous sibling"},
    };
    for (const Case &c : cases) {
        const std::string before = StateOf(m_control);
        const DispResult r = m_control.Call(c.method, c.args);
        EXPECT_FALSE(r.ok) << c.method;
        EXPECT_EQ(r.code, c.code) << c.method << ": " << r.message;
        EXPECT_TRUE(Says(r, c.says)) << c.method << ": \"" << r.message << "\" does not say \"" << c.says << "\"";
        EXPECT_EQ(StateOf(m_control), before) << c.method << " changed something";
    }
}

TEST_F(RefusalsTest, EnableEventOfTheViewsFramesWithoutAViewAnswersAsViewMethodsDo)
{
    ASSERT_TRUE(m_control.Create(nullptr));
    SgDiagCapture quiet;
    const DispResult frames = m_control.Call("EnableEvent", {N(3)});
    EXPECT_FALSE(frames.ok);
    EXPECT_EQ(frames.code, kErrNotAvailable) << frames.message;
    EXPECT_TRUE(Says(frames, "no view")) << frames.message;
    EXPECT_EQ(frames.code, m_control.Call("Redraw", {}).code);
}

// A picture of the largest size taken, whichever shape, is drawn and
// encoded whole: its base64 text holds the BMP's bytes, 54 of header and
// rows of 3 bytes a pixel padded to 4.
TEST_F(BadValuesTest, APictureUpToItsPixelBoundIsDrawnWhole)
{
    SgDiagCapture quiet;
    for (const auto &[width, height] : {std::pair{1024, 1024}, std::pair{16384, 64}, std::pair{64, 16384}}) {
        const DispResult r = m_control.Call("GetThumbnail", {N(width), N(height)});
        ASSERT_TRUE(r.ok) << width << " x " << height << ": " << r.message;
        const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        const std::size_t bytes = 54 + row * height;
        EXPECT_EQ(r.value.text.size(), (bytes + 2) / 3 * 4) << width << " x " << height;
    }
}

// Every keyword the scene text and the reference offer makes its node,
// those whose class has another name too; words that are no node do not.
TEST_F(BadValuesTest, CreateNodeTakesTheKeywordsOfTheSceneText)
{
    SgDiagCapture quiet;
    const struct Case {
        const char *keyword;
        const char *written;  // the block the saved scene holds; null: no node
    } cases[] = {
        {"AsciiText", "AsciiText"},           {"DirectionalLight", "DirectionalLight"},
        {"PerspectiveCamera", "PerspectiveCamera"}, {"OrthographicCamera", "OrthographicCamera"},
        {"Texture2", "Texture2"},             {"Sphere", "Sphere"},
        {"Scenario", nullptr},                {"NoSuchNode", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const DispResult made = m_control.Call("CreateNode", {S(c.keyword)});
        ASSERT_TRUE(made.ok) << c.keyword << ": " << made.message;
        const std::int64_t handle = made.value.kind == DispValue::Kind::Real ? static_cast<std::int64_t>(made.value.real)
                                                                             : made.value.integer;
        if (!c.written) {
            EXPECT_EQ(handle, 0) << c.keyword << " made a node";
            continue;
        }
        ASSERT_NE(handle, 0) << c.keyword << " made no node";
        const std::string before = m_control.Call("SaveToString", {}).value.text;
        ASSERT_TRUE(m_control.Call("InsertNode", {N(0), N(handle), N(1), N(0)}).ok) << c.keyword;
        const std::string after = m_control.Call("SaveToString", {}).value.text;
        const std::string block = std::string("\n") + c.written;
        EXPECT_GT(Occurrences(after, block), Occurrences(before, block)) << c.keyword << " was not written as such";
    }
}

// What SetVal and SetFieldVal take, a saved scene keeps: a shape's size that
// the reader would refuse on reopening (no float holds it) is refused by the
// call too, and every size the call takes reads back as it was set.
TEST_F(BadValuesTest, ASizeTheCallTakesIsKeptBySavingAndReopening)
{
    SgDiagCapture quiet;
    const struct Shape {
        const char *keyword;
        const char *name;
        std::vector<const char *> sizes;
    } shapes[] = {
        {"Sphere", "s1", {"radius"}},
        {"Cube", "c1", {"width", "height", "depth"}},
        {"Cone", "k1", {"bottomRadius", "height"}},
        {"Cylinder", "y1", {"radius", "height"}},
    };
    const double big = std::numeric_limits<float>::max();
    const std::vector<std::string> values = {
        "1e39", "-1e39", "3.5e38", "-3.5e38", "1e300", "1.7976931348623157e308", "4e38",
        // Sizes a float holds, the largest among them.
        "3.4e38", "1e30", "0.25", "7", std::to_string(big)};
    for (const Shape &shape : shapes)
        Make(shape.keyword, shape.name);
    for (const char *method : {"SetVal", "SetFieldVal"}) {
        for (const Shape &shape : shapes) {
            for (const char *size : shape.sizes) {
                for (const std::string &value : values) {
                    const std::string call = std::string(method) + " " + shape.keyword + "." + size + " " + value;
                    const std::string before = m_control.Call("GetVal", {S(shape.name), S(size)}).value.text;
                    const DispResult r = m_control.Call(method, {S(shape.name), S(size), S(value.c_str())});
                    const bool taken = r.ok && (r.value.kind != DispValue::Kind::Integer || r.value.integer == 1);
                    const std::string now = m_control.Call("GetVal", {S(shape.name), S(size)}).value.text;
                    if (!taken) {
                        EXPECT_EQ(now, before) << call << " was refused but changed the field";
                        continue;
                    }
                    // Saved and read again through the file property.
                    const std::string text = m_control.Call("SaveToString", {}).value.text;
                    ASSERT_TRUE(m_control.Call("file", {S(text.c_str())}).ok) << call;
                    const std::string reopened = m_control.Call("GetVal", {S(shape.name), S(size)}).value.text;
                    EXPECT_EQ(reopened, now) << call << " was taken but the saved scene lost it";
                }
            }
        }
    }
}
