/*
 * Tests of the control's script interface: the table of methods and events, the JSON description
 * and documentation built from it, how arguments are checked and which error codes come back, the
 * handles given to scripts, the app parameters, and how calls reach a facade's document, buttons
 * and files. Table and documentation tests call the free functions directly. ControlTest tests go
 * through the fixture's m_control, where Create() makes the window and m_events, Count and
 * m_chooser record fired events and file requests. Until Create() runs, methods are expected to
 * answer kErrNoWindow. Scene files go to the temporary directory with the process id in their
 * name, and each test removes its own.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <set>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "control/FennixBase64.h"
#include "control/FennixDispatch.h"
#include "control/FennixDispatchDocs.h"
#include "control/FennixPropertyPage.h"
#include "engine/core/SgHandleTable.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "facade/CDrevon.h"
#include "facade/ButtonTable.h"
#include "facade/HostEvents.h"
#include "facade/SceneFiles.h"
#include "facade/CommandRecord.h"
#include "platform/SgDiagHandler.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;
using controltest::ControlTest;

namespace {

// Plausible arguments of each declared type, for calls that only must not
// crash: a parameter that takes a code gets the first code that names something.
DispArgs ArgsFor(const DispEntry &e)
{
    // One value is pushed per declared parameter, and Variant and any unlisted type get integer 0;
    // for example, params {R8, R8, I2, R8} give Real(0), Real(0), Int(0), Real(0).
    DispArgs args;
    for (DispType t : e.params) {
        switch (t) {
        case DispType::Bstr: args.push_back(DispValue::Str("")); break;
        case DispType::R8: args.push_back(DispValue::Real(0)); break;
        case DispType::Bool: args.push_back(DispValue::Bool(false)); break;
        case DispType::Variant: args.push_back(DispValue::Int(0)); break;
        default: args.push_back(DispValue::Int(0)); break;
        }
    }
    // For an entry whose codes.names predicate is set, codes are tried upward from -1 and the
    // first one it accepts replaces the value at codes.param. This relies on names accepting some
    // code at or above -1, and on codes.param being an index below params.size().
    if (e.codes.names) {
        std::int64_t code = -1;
        while (!e.codes.names(code))
            ++code;
        args[static_cast<std::size_t>(e.codes.param)] = DispValue::Int(code);
    }
    return args;
}

} // namespace

// What holds for every entry, however many the table has: ids count up from 1
// in the order of the map (the stock AboutBox keeps its standard id), names
// and ids are unique and each finds its entry, properties take one value, and
// the description a client reads lists the table as it is.
TEST(FennixDispatchTableTest, EntriesAreNumberedInOrderAndFoundByIdAndName)
{
    // Every check below runs on the whole table, so a new entry is held to these rules without any
    // test changing.
    const auto &table = DispatchTable();
    ASSERT_FALSE(table.empty());
    std::set<int> ids;
    std::set<std::string> names;
    // previous starts at 0, so the first numbered entry must have id 1.
    int previous = 0;
    for (const DispEntry &e : table) {
        EXPECT_TRUE(ids.insert(e.dispid).second) << e.name << ": id " << e.dispid << " taken twice";
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " named twice";
        EXPECT_NE(e.handler, nullptr) << e.name;
        if (e.property) {
            EXPECT_EQ(e.params.size(), 1u) << e.name;
        }
        ASSERT_NE(FindEntry(e.name), nullptr) << e.name;
        EXPECT_EQ(FindEntry(e.name)->dispid, e.dispid) << e.name;
        ASSERT_NE(FindEntry(e.dispid), nullptr) << e.name;
        EXPECT_STREQ(FindEntry(e.dispid)->name, e.name);
        // AboutBox leaves previous unchanged, so the entry after it must carry on from the id
        // before it, not from -552.
        if (std::string(e.name) == "AboutBox") {
            EXPECT_EQ(e.dispid, -552);
            continue;
        }
        EXPECT_EQ(e.dispid, previous + 1) << e.name << " breaks the numbering";
        previous = e.dispid;
    }
    // After the loop previous is the last numbered id, so previous + 1 is the first id no entry
    // holds; an unknown name and an unknown id both give nullptr.
    EXPECT_EQ(FindEntry("NoSuchMethod"), nullptr);
    EXPECT_EQ(FindEntry(previous + 1), nullptr);

    std::set<std::string> events;
    for (const EventEntry &e : EventTable()) {
        EXPECT_TRUE(events.insert(e.name).second) << e.name << " named twice";
        ASSERT_NE(FindEvent(e.name), nullptr) << e.name;
        EXPECT_EQ(FindEvent(e.name)->dispid, e.dispid) << e.name;
    }

    // The described methods are compared by position, so DescribeJson must list them in table
    // order with one params item per declared parameter.
    const auto json = nlohmann::json::parse(DescribeJson());
    ASSERT_EQ(json["methods"].size(), table.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
        EXPECT_EQ(json["methods"][k]["name"], table[k].name);
        EXPECT_EQ(json["methods"][k]["params"].size(), table[k].params.size()) << table[k].name;
    }
    ASSERT_EQ(json["events"].size(), EventTable().size());
    for (std::size_t k = 0; k < EventTable().size(); ++k) {
        EXPECT_EQ(json["events"][k]["name"], EventTable()[k].name);
    }
}

// Scripts written for the control call these by id and signature.
TEST(FennixDispatchTableTest, IdsAndSignaturesScriptsRelyOnStay)
{
    EXPECT_EQ(FindEntry("AboutBox")->dispid, -552);
    ASSERT_NE(FindEntry(75), nullptr);
    EXPECT_STREQ(FindEntry(75)->name, "ModelInfo");
    const auto json = nlohmann::json::parse(DescribeJson());
    // dispid - 1 is InsertNode's position in methods only while no entry that takes no number,
    // such as AboutBox, stands before it in the table.
    const int insertNode = FindEntry("InsertNode")->dispid - 1;
    EXPECT_EQ(json["methods"][insertNode]["name"], "InsertNode");
    // Parameter and result types appear in the description as type names such as R8, I2 and I4.
    EXPECT_EQ(json["methods"][insertNode]["params"], nlohmann::json({"R8", "R8", "I2", "R8"}));
    EXPECT_EQ(json["methods"][insertNode]["result"], "I4");
    for (const char *event : {"ClickEvent", "StartSession", "CustomEvent1", "ChangeButtonState",
                              "CreateToolFinish", "CreateToolStart"}) {
        EXPECT_NE(FindEvent(event), nullptr) << event;
    }
    const nlohmann::json *event = nullptr;
    // The search keeps the last match; event names are unique, as the first test checks.
    for (const auto &e : json["events"]) {
        if (e["name"] == "ChangeButtonState")
            event = &e;
    }
    ASSERT_NE(event, nullptr);
    EXPECT_EQ((*event)["params"], nlohmann::json({"I4", "I4"}));
}

TEST(FennixDispatchTableTest, Base64RoundTripsEveryLengthModuloThree)
{
    // Lengths 0 to 3 cover no padding, two '=' and one '=', plus a four-byte string with a NUL and
    // high bytes, built with an explicit length so the leading NUL does not end it.
    for (const std::string &s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                 std::string("\0\xff\x10\x80", 4)}) {
        std::string back;
        ASSERT_TRUE(Base64Decode(Base64Encode(s), back));
        EXPECT_EQ(back, s);
    }
    // Two input bytes fill three Base64 characters, and one '=' pads the group to four.
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    std::string out;
    // A length that is not a multiple of four is refused.
    EXPECT_FALSE(Base64Decode("Zm8", out));
    // Padding in the middle of a group is refused.
    EXPECT_FALSE(Base64Decode("Z=8=", out));
}

TEST_F(ControlTest, EveryMethodBeforeTheWindowExistsAnswersWithoutTouchingAFacade)
{
    for (const DispEntry &e : DispatchTable()) {
        // The entry itself is passed, so the call does not look it up by name; a call that
        // succeeds is accepted as well.
        const DispResult r = m_control.Call(e, ArgsFor(e));
        if (!r.ok) {
            // An argument the entry's own check refuses (a picture of no
            // size) is refused before a facade is asked for too.
            const bool argumentRefused = e.check && r.code == kErrParams;
            // Only "no window" or the entry's own argument check may refuse a call made before
            // Create().
            EXPECT_TRUE(r.code == kErrNoWindow || argumentRefused) << e.name << ": " << r.message;
        }
    }
    // No call made before the window exists may create a facade as a side effect.
    EXPECT_EQ(m_control.GetFacade(), nullptr);
    EXPECT_EQ(m_control.Call("Redraw", {}).code, kErrNoWindow);
}

TEST_F(ControlTest, EveryMethodWithPlausibleArgumentsAnswersOnAWindow)
{
    Create();
    for (const DispEntry &e : DispatchTable()) {
        // These two are skipped by name, so every other entry is called once with ArgsFor
        // arguments.
        if (std::strcmp(e.name, "SaveToUrl") == 0 || std::strcmp(e.name, "Play") == 0)
            continue;  // a network address; a timer that outlives the sweep
        const DispResult r = m_control.Call(e, ArgsFor(e));
        if (!r.ok) {
            // A window or a picture of no size is refused as a parameter.
            const bool sizeRefused = (std::strcmp(e.name, "CreateViewer") == 0 || std::strcmp(e.name, "GetThumbnail") == 0) &&
                                     r.code == kErrParams;
            // With plausible arguments a method may fail, or refuse a handle of 0, but must never
            // report a parameter error unless it is one of the two sized methods given a size of
            // 0.
            EXPECT_TRUE(r.code == kErrFailed || r.code == kErrBadHandle || sizeRefused)
                << e.name << ": " << r.message;
        }
    }
}

TEST_F(ControlTest, WrongCallsGetAnErrorResult)
{
    Create();
    struct Case {
        const char *what;
        const char *method;
        DispArgs args;
        int code;
    };
    // I2 holds -32768 to 32767, so 70000 is out of range; 2^40 is past 32 bits; 1e308 * 10
    // overflows to infinity. Handles that were never issued, or are negative, or arrive as a
    // string, give kErrBadHandle rather than kErrParams.
    const Case cases[] = {
        {"unknown method", "NoSuchMethod", {}, kErrUnknownMethod},
        {"too few", "Undo", {}, kErrParams},
        {"too many", "Redraw", {DispValue::Int(1)}, kErrParams},
        {"a string for an integer", "ChangeView", {DispValue::Str("1")}, kErrParams},
        {"a fraction for an integer", "ChangeView", {DispValue::Real(1.5)}, kErrParams},
        {"past I2", "ChangeView", {DispValue::Int(70000)}, kErrParams},
        {"past I4", "Refresh", {DispValue::Int(INT64_C(1) << 40)}, kErrParams},
        {"an integer for a string", "SaveToUrl", {DispValue::Int(1), DispValue::Str("")}, kErrParams},
        {"a string for a real", "ModifyView", {DispValue::Int(0), DispValue::Str("x"), DispValue::Real(0)}, kErrParams},
        {"infinity for a real", "ModifyView", {DispValue::Int(0), DispValue::Real(1e308 * 10), DispValue::Real(0)}, kErrParams},
        {"two values for a property", "N1", {DispValue::Int(1), DispValue::Int(2)}, kErrParams},
        {"a forged handle", "ModelInfo", {DispValue::Int(1), DispValue::Int(0x123456789)}, kErrBadHandle},
        {"a negative handle", "ModelInfo", {DispValue::Int(1), DispValue::Int(-5)}, kErrBadHandle},
        {"a string for a handle", "ModelInfo", {DispValue::Int(1), DispValue::Str("box")}, kErrBadHandle},
        {"SetAppParam without a value", "SetAppParam", {DispValue::Str("a")}, kErrParams},
    };
    // Each case is checked for its exact code, and the control keeps going after every failure.
    for (const Case &c : cases) {
        const DispResult r = m_control.Call(c.method, c.args);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.message;
    }
    EXPECT_TRUE(m_control.Call("Redraw", {}).ok) << "the control answers after all of them";
}

TEST_F(ControlTest, AStaleHandleIsRefusedAfterItsNodeWent)
{
    Create();
    SgRef<SgObject> object(new SgObject);
    // HandleFor issues the number a script uses to name this object.
    const auto handle = static_cast<std::int64_t>(m_control.HandleFor(object.get()));
    EXPECT_TRUE(m_control.Call("ModelInfo", {DispValue::Int(1), DispValue::Int(handle)}).ok);
    // A double holding a whole handle value is accepted like the integer.
    EXPECT_TRUE(m_control.Call("ModelInfo", {DispValue::Int(1), DispValue::Real(double(handle))}).ok)
        << "a handle carried in a double";
    DispResult released;
    // Release drops the control's hold on the handle, and the reset below drops the test's
    // reference.
    ASSERT_TRUE(m_control.Release(DispValue::Int(handle), released)) << released.message;
    object.reset();
    // Once the object is gone, the old number must fail the lookup and must not reach some other
    // node.
    const DispResult r = m_control.Call("ModelInfo", {DispValue::Int(1), DispValue::Int(handle)});
    EXPECT_EQ(r.code, kErrBadHandle);
    // A method taking two handles refuses the stale one in either position.
    const DispResult a =
        m_control.Call("AttachToGroup", {DispValue::Int(handle), DispValue::Int(handle), DispValue::Int(0)});
    EXPECT_EQ(a.code, kErrBadHandle);
}

TEST_F(ControlTest, EdgeCasesOfTheMethods)
{
    // Asked before the window: these never reach the facade.
    EXPECT_EQ(m_control.Call("GetToolState", {DispValue::Int(79)}).value, DispValue::Int(0));
    // Before the window, GetToolState answers 0 for any tool number, here 79 and 98.
    EXPECT_EQ(m_control.Call("GetToolState", {DispValue::Int(98)}).value, DispValue::Int(0));
    Create();
    struct IsNullCase {
        const char *what;
        DispValue value;
        int result;
    };
    // Only integer 0 counts as null: real 0, an empty string, the string "0" and an empty value
    // all give 0.
    const IsNullCase isNull[] = {
        {"integer 0", DispValue::Int(0), 1},        {"integer 5", DispValue::Int(5), 0},
        {"real 0", DispValue::Real(0.0), 0},        {"empty string", DispValue::Str(""), 0},
        {"string 0", DispValue::Str("0"), 0},       {"nothing", DispValue(), 0},
    };
    for (const auto &c : isNull)
        EXPECT_EQ(m_control.Call("IsNull", {c.value}).value, DispValue::Int(c.result)) << c.what;
}

TEST_F(ControlTest, AppParamsIgnoreCaseAndStopAtAHundred)
{
    // App parameter names match whatever their case.
    EXPECT_TRUE(m_control.Call("SetAppParam", {DispValue::Str("Speed"), DispValue::Int(1)}).ok);
    // A second set under another case replaces the value, even with a value of another type.
    EXPECT_TRUE(m_control.Call("SetAppParam", {DispValue::Str("SPEED"), DispValue::Str("fast")}).ok);
    EXPECT_EQ(m_control.GetAppParamCount(), 1);
    EXPECT_EQ(m_control.Call("GetAppParam", {DispValue::Str("speed")}).value, DispValue::Str("fast"));
    // An unknown name reads as an empty value, not as an error.
    EXPECT_TRUE(m_control.Call("GetAppParam", {DispValue::Str("none")}).value.IsEmpty());
    // The table already holds one name, so adding kMaxAppParams - 1 new names fills it exactly.
    for (int k = 1; k < FennixControl::kMaxAppParams; ++k)
        ASSERT_TRUE(m_control.Call("SetAppParam", {DispValue::Str("p" + std::to_string(k)), DispValue::Int(k)}).ok);
    // A full table refuses a new name with kErrFailed.
    const DispResult full = m_control.Call("SetAppParam", {DispValue::Str("one more"), DispValue::Int(0)});
    EXPECT_EQ(full.code, kErrFailed);
    // "P7" matches the "p7" set in the loop, so it changes a value without adding a name, and the
    // count stays at 100.
    EXPECT_TRUE(m_control.Call("SetAppParam", {DispValue::Str("P7"), DispValue::Int(70)}).ok) << "a known name still changes";
    EXPECT_EQ(m_control.GetAppParamCount(), 100);
}

TEST_F(ControlTest, TexturePathGainsTheFourFoldersEachClosed)
{
    // CompleteTexturePath appends each default folder followed by ';' unless the path already has
    // it.
    const auto folders = FennixControl::DefaultTextureFolders();
    ASSERT_EQ(folders.size(), 4u);
    std::string four;
    for (const auto &f : folders)
        four += f + ";";
    // For example, "/data/tex" becomes "/data/tex;" followed by the four folders, each closed by
    // ';'.
    EXPECT_EQ(FennixControl::CompleteTexturePath("/data/tex"), "/data/tex;" + four);
    EXPECT_EQ(FennixControl::CompleteTexturePath(""), four);
    EXPECT_EQ(FennixControl::CompleteTexturePath(four), four) << "nothing twice";
    // A path that holds all four folders but lacks the final ';' gains only that ';'.
    EXPECT_EQ(FennixControl::CompleteTexturePath(four.substr(0, four.size() - 1)), four) << "only the closing ;";
    // The property is set before Create(), and Create() completes it.
    m_control.Properties().texturePath = "/data/tex";
    Create();
    EXPECT_EQ(m_control.Properties().texturePath, "/data/tex;" + four);
}

TEST_F(ControlTest, BGColorBytesAreDividedBy255)
{
    float rgb[3];
    // Each byte is divided by 255, so 0xFF gives exactly 1.0f for every channel.
    FennixControl::ColorToRgb(0xFFFFFF, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[2], 1.0f);
    // 0x00FF sets only the low byte, which fills rgb[0], while rgb[1] stays 0.
    FennixControl::ColorToRgb(0x00FF, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    Create();
    // BGColor with one argument sets the colour, with none it reads it back; setting marks the
    // control modified.
    EXPECT_TRUE(m_control.Call("BGColor", {DispValue::Int(0xFFFFFF)}).ok);
    EXPECT_EQ(m_control.Call("BGColor", {}).value, DispValue::Int(0xFFFFFF));
    EXPECT_TRUE(m_control.IsModified());
}

TEST_F(ControlTest, GetThumbnailIsABase64Bmp)
{
    Create();
    // The arguments are a width of 64 and a height of 48.
    const DispResult r = m_control.Call("GetThumbnail", {DispValue::Int(64), DispValue::Int(48)});
    ASSERT_TRUE(r.ok) << r.message;
    std::string bmp;
    ASSERT_TRUE(Base64Decode(r.value.text, bmp));
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes in all, so any
    // pixel data lies past byte 54.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    std::int32_t width, height;
    // Width and height sit at offsets 18 and 22 as 32-bit integers; memcpy avoids an unaligned
    // read.
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 64);
    // The height is compared as an absolute value because a BMP stores rows top-down when the
    // height is negative.
    EXPECT_EQ(std::abs(height), 48);
}

TEST_F(ControlTest, StartSessionFiresOncePerWindow)
{
    // Fired without a window, StartSession sends nothing and does not use up the single firing.
    m_control.FireStartSession();
    EXPECT_EQ(Count("StartSession"), 0) << "no window, no session";
    Create();
    // The second call in the same window adds nothing.
    m_control.FireStartSession();
    m_control.FireStartSession();
    ASSERT_EQ(Count("StartSession"), 1);
    // One view and no scene file give an empty name after "scene=".
    EXPECT_EQ(m_events.back().params[0], DispValue::Str("views=1 scene="));
}

// StartSession tells a script what it joins: whether it has a view to work
// in, and the scene's file, whole however many spaces its name holds.
TEST_F(ControlTest, StartSessionNamesTheViewsAndTheScene)
{
    // The spaces in the file name check that the whole name is reported; the pid keeps parallel
    // runs apart.
    const std::string scene = ::testing::TempDir() + "fennix session " + std::to_string(getpid()) + ".kvrx";
    {
        std::ofstream out(scene);
        out << "#VRML V1.0 ascii\nSeparator { Cube { width 1 } }\n";
    }
    // This control, created with a null window, reports views=0; it is separate from the fixture's
    // m_control.
    FennixControl headless;
    headless.Properties().fileName = scene;
    ASSERT_TRUE(headless.Create(nullptr));
    std::vector<FennixEvent> heard;
    // Events are gathered through the control's own subscription, because m_events records only
    // the fixture's control.
    auto token = headless.Events().Subscribe([&](const FennixEvent &e) { heard.push_back(e); });
    headless.FireStartSession();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].params[0], DispValue::Str("views=0 scene=" + scene));
    headless.Destroy();
    std::remove(scene.c_str());
}

TEST_F(ControlTest, CreationToolsFireWithAHandleOfTheObject)
{
    Create();
    SgRef<SgObject> object(new SgObject);
    // The first argument of NotifyTool picks start (0) or finish (1); the second comes back as the
    // event's first parameter.
    m_control.GetFacade()->GetDocument()->GetEvents().NotifyTool(0, 3, object.get());
    m_control.GetFacade()->GetDocument()->GetEvents().NotifyTool(1, 4, object.get());
    ASSERT_EQ(Count("CreateToolStart"), 1);
    ASSERT_EQ(Count("CreateToolFinish"), 1);
    const fennix::FennixEvent &finish = m_events.back();
    EXPECT_EQ(finish.dispid, 5);
    EXPECT_EQ(finish.params[0], DispValue::Int(4));
    // The event's second parameter is a handle of the object, and the global handle table resolves
    // it.
    const auto handle = static_cast<SgHandleTable::Handle>(finish.params[1].integer);
    EXPECT_EQ(SgHandleTable::Lookup(handle), object.get());
    // The control's handles hold the object until the control goes.
    EXPECT_EQ(object->GetRefCount(), 3);
    // Destroy releases the two references held on the control's side, so only the test's own
    // reference remains.
    m_control.Destroy();
    EXPECT_EQ(object->GetRefCount(), 1);
}

// A script method that does what a menu command does goes the command's
// way: the grid toggled by a script shows on the grid's own button, as the
// menu's toggle does, and no other button changes.
TEST_F(ControlTest, AScriptMethodOfAMenuCommandRunsItsRecord)
{
    Create();
    drevon::CDrevon *facade = m_control.GetFacade();
    ASSERT_NE(facade, nullptr);
    // The grid command's record says which button shows its state.
    const drevon::CommandRecord *grid = drevon::FindCommand(drevon::cmd::kGrid);
    ASSERT_NE(grid, nullptr);
    // Two toggles turn the grid on and then off again, and the button shows 1 and then 0.
    for (int shown : {1, 0}) {
        ASSERT_TRUE(m_control.Call("ToggleGrid", {}).ok);
        EXPECT_EQ(facade->GetButtons().GetButtonState(grid->button), shown) << "the grid's button follows the script";
        EXPECT_EQ(facade->GetButtons().GetButtonState(0), 0) << "the script's toggle set a button of its own";
    }
}

// The script methods that take a button index find that button's record by
// their name: an operation's address differs from library to library.
TEST(ScriptButtonRecords, EveryButtonOfAScriptMethodRunsThroughItsRecord)
{
    // Each of these methods takes a button index, and every record naming it with a button must be
    // what FindButtonCommand returns for that button.
    for (const char *method : {"BooleanOperation", "CreatePolyline", "OnCreateTool", "Navigate", "ChangeView"}) {
        int found = 0, count = 0;
        const drevon::CommandRecord *records = drevon::GetCommands(count);
        for (const drevon::CommandRecord &record : std::span(records, static_cast<std::size_t>(count))) {
            // Records without a script name, records of another method and records with kNoButton
            // are skipped.
            if (!record.script || std::string_view(record.script) != method || record.button == drevon::kNoButton)
                continue;
            EXPECT_EQ(drevon::FindButtonCommand(record.button, method), &record) << method << " " << record.button;
            ++found;
        }
        EXPECT_GT(found, 0) << method << " has no record to run through";
        // A button number that no record holds finds nothing.
        EXPECT_EQ(drevon::FindButtonCommand(-5, method), nullptr);
    }
}

TEST_F(ControlTest, ButtonStatesReachSubscribers)
{
    Create();
    // The list is cleared so that Count sees only the button changes made by these two calls.
    m_events.clear();
    ASSERT_TRUE(m_control.Call("ActivateViewTool", {DispValue::Int(2)}).ok);
    ASSERT_TRUE(m_control.Call("ActivateViewTool", {DispValue::Int(1)}).ok);
    EXPECT_GT(Count("ChangeButtonState"), 0);
}

TEST_F(ControlTest, AnAttachedControlListensBesideTheHostAndLeavesItListening)
{
    // StateLog keeps each (button, state) pair the host's listener is told.
    facadetest::StateLog host;
    drevon::CDrevon facade;
    ASSERT_NE(facade.CreateDocument(), nullptr);
    // The host subscribes on the facade before any control attaches.
    drevon::HostSubscription hostToken = facade.GetHostEvents().SubscribeButtonState(host.Listener());
    {
        FennixControl control;
        std::vector<std::string> heard;
        auto token = control.Events().Subscribe([&](const FennixEvent &e) { heard.push_back(e.name); });
        control.Attach(&facade);
        // The host logs the pair as (10, 1), so the second argument is the button and the first
        // the state.
        facade.GetButtons().SetButtonState(1, 10, true);
        ASSERT_EQ(host.changes.size(), 1u);
        EXPECT_EQ(host.changes[0], std::make_pair(10, 1));
        EXPECT_EQ(heard, std::vector<std::string>{"ChangeButtonState"});
        // Told the same state again: the host hears it, a script does not.
        facade.GetButtons().SetButtonState(1, 10, true);
        // The control filters out repeats, while the host still logs them.
        EXPECT_EQ(heard.size(), 1u) << "ChangeButtonState without a change";
        facade.GetButtons().SetButtonState(0, 10, false);
        EXPECT_EQ(heard.size(), 2u);
        EXPECT_EQ(control.Call("SaveToString", {}).ok, true) << "methods reach the host's facade";
    }
    // The control leaving does not silence the host, which heard every
    // state it was told (repeats included).
    ASSERT_EQ(host.changes.size(), 3u);
    // The control has been destroyed, so the host's count of 3 covers two changes and one repeat,
    // and this call must still reach the host.
    facade.GetButtons().SetButtonState(0, 10, true);
    ASSERT_EQ(host.changes.size(), 4u) << "the control took the host's listener with it";
    EXPECT_EQ(host.changes[3], std::make_pair(10, 0));

    // The host leaving first does not silence the control, and is not called again.
    {
        FennixControl control;
        std::vector<std::string> heard;
        auto token = control.Events().Subscribe([&](const FennixEvent &e) { heard.push_back(e.name); });
        control.Attach(&facade);
        // The host's subscription ends while the control is attached, and the control must still
        // hear the next change.
        hostToken.Reset();
        facade.GetButtons().SetButtonState(1, 11, true);
        EXPECT_EQ(heard, std::vector<std::string>{"ChangeButtonState"});
    }
    // The host's log stays at 4 after its subscription was reset.
    EXPECT_EQ(host.changes.size(), 4u);
}

TEST_F(ControlTest, WithoutAFileNameTheUserPicksTheSceneAtStartAndThroughLoadFile)
{
    // At start-up: one request, cancelled here, and the scene stays empty.
    Create();
    // With no fileName, Create() asks the chooser once; the fixture's chooser cancels unless it
    // was given an answer.
    ASSERT_EQ(m_chooser.Requests().size(), 1u);
    EXPECT_TRUE(m_control.Properties().fileName.empty());

    const std::string scene = ::testing::TempDir() + "fennix_loadfile_" + std::to_string(getpid()) + ".kvrx";
    {
        std::ofstream out(scene);
        // The empty scene saved as text makes a valid file for LoadFile to open.
        out << m_control.Call("SaveToString", {}).value.text;
    }
    // The queued answer is used by the next request.
    m_chooser.Answer(scene);
    // An empty name makes LoadFile ask the chooser again, which makes the second request.
    ASSERT_TRUE(m_control.Call("LoadFile", {DispValue::Str(""), DispValue::Bool(true), DispValue::Real(0)}).ok);
    EXPECT_EQ(m_chooser.Requests().size(), 2u);
    // The property follows the file the facade opened.
    EXPECT_EQ(m_control.Properties().fileName, m_control.GetFacade()->GetCurrentFile());
    EXPECT_NE(m_control.Properties().fileName.find("fennix_loadfile_"), std::string::npos);
    std::remove(scene.c_str());
}

TEST_F(ControlTest, AnInlineSceneLeavesTheDocumentUntitledAndNeverOverwritesTheOpenFile)
{
    const std::string scene = ::testing::TempDir() + "fennix_inline_" + std::to_string(getpid()) + ".kvrx";
    {
        std::ofstream out(scene);
        out << "#VRML V1.0 ascii\nSeparator { Cube { width 1 } }\n";
    }
    m_control.Properties().fileName = scene;
    Create();
    ASSERT_EQ(m_control.GetFacade()->GetCurrentFile(), scene);
    std::ifstream before(scene);
    // The file is read before the inline scene so that a later write to it would show.
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());

    // A scene given as text with an unknown word, so the reader has something to say.
    const std::string text = "#VRML V1.0 ascii\nSeparator { Sphere { radius 3 } Bogus { } }\n";
    // The capture gathers what the reader reports while the scene text is read.
    SgDiagCapture said;
    // The "file" property takes scene text rather than a path.
    ASSERT_TRUE(m_control.Call("file", {DispValue::Str(text)}).ok);
    EXPECT_EQ(m_control.GetFacade()->GetCurrentFile(), "") << "the document still names the file";
    EXPECT_EQ(m_control.Call("FileName", {}).value.text, "");
    // No diagnostic may quote the scene text as if it were a file name.
    for (const SgDiagnostic &d : said.GetDiagnostics())
        EXPECT_EQ(d.text.find("Sphere { radius 3 }"), std::string::npos) << "the scene text named as a file: " << d.text;
    EXPECT_TRUE(said.Contains("(file property)")) << said.GetText();
    // Save(0) of an untitled document asks for a name; cancelled here, it
    // saved nothing, and the script is told so.
    const std::size_t asked = m_chooser.Requests().size();
    // The request count is taken before Save, so it must rise by exactly one.
    const auto saved = m_control.Call("Save", {DispValue::Int(0)});
    EXPECT_FALSE(saved.ok) << "a save that wrote nothing answered success";
    EXPECT_EQ(m_chooser.Requests().size(), asked + 1);
    std::ifstream after(scene);
    // The cancelled save leaves the file that was open before the inline scene byte for byte as it
    // was.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
    std::remove(scene.c_str());
}

TEST_F(ControlTest, AFileThatCannotBeReadIsAnErrorAndLeavesTheNameAndTheScene)
{
    const std::string scene = ::testing::TempDir() + "fennix_kept_" + std::to_string(getpid()) + ".kvrx";
    {
        std::ofstream out(scene);
        out << "#VRML V1.0 ascii\nSeparator { DEF kept Cube { width 1 } }\n";
    }
    m_control.Properties().fileName = scene;
    Create();
    // The scene as text, taken before the failing calls, is compared after each of them.
    const std::string before = m_control.Call("SaveToString", {}).value.text;
    const std::string missing = ::testing::TempDir() + "fennix_no_such_file.kvrx";
    // The capture gathers the messages of the failing reads during this test.
    SgDiagCapture quiet;
    struct Case {
        const char *method;
        DispArgs args;
    } const cases[] = {
        {"FileName", {DispValue::Str(missing)}},
        {"LoadFile", {DispValue::Str(missing), DispValue::Bool(true), DispValue::Real(0)}},
    };
    // Each way of naming a missing file must fail with kErrFailed, name the file in its message,
    // and leave the property, the document's file and the scene unchanged.
    for (const Case &c : cases) {
        const DispResult r = m_control.Call(c.method, c.args);
        EXPECT_EQ(r.code, kErrFailed) << c.method;
        EXPECT_NE(r.message.find("fennix_no_such_file.kvrx"), std::string::npos) << r.message;
        EXPECT_EQ(m_control.Properties().fileName, scene) << c.method;
        EXPECT_EQ(m_control.GetFacade()->GetCurrentFile(), scene) << c.method;
        EXPECT_EQ(m_control.Call("SaveToString", {}).value.text, before) << c.method;
    }
    // The property page's OK hears the refusal (and shows it, staying open).
    for (const PropertyRow &row : PropertyRows(m_control))
        if (std::string(row.name) == "FileName") {
            // The property page sets the row through the same checked path, so the refusal comes
            // back to it.
            const DispResult r = SetPropertyText(m_control, row, missing);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.message.find("fennix_no_such_file.kvrx"), std::string::npos) << r.message;
        }
    // A refused set through the page also leaves the property unchanged.
    EXPECT_EQ(m_control.Properties().fileName, scene);
    std::remove(scene.c_str());
}

TEST_F(ControlTest, FileNameOfAControlServingAHostsFacadeNamesTheHostsScene)
{
    const std::string scene = ::testing::TempDir() + "fennix_hosted_" + std::to_string(getpid()) + ".kvrx";
    {
        std::ofstream out(scene);
        out << "#VRML V1.0 ascii\nSeparator { Cube { width 1 } }\n";
    }
    drevon::CDrevon facade;
    ASSERT_NE(facade.CreateDocument(), nullptr);
    // kReadDone means the host's facade opened and read the scene.
    ASSERT_EQ(facade.GetFiles().OpenFile(scene.c_str(), true), SgDocumentFiles::kReadDone);
    FennixControl control;
    // Attach is used without Create(), so the control serves the host's facade and its document.
    control.Attach(&facade);
    // FileName reads the facade's current file, which the control itself never set.
    EXPECT_EQ(control.Call("FileName", {}).value.text, scene);
    control.Destroy();
    std::remove(scene.c_str());
}

TEST(DispatchDocs, EveryEntryNamesAndExplainsEachParameter)
{
    for (const DispEntry &e : DispatchTable()) {
        const DispDoc *doc = FindDoc(e.name);
        ASSERT_NE(doc, nullptr) << e.name;
        EXPECT_FALSE(doc->about.empty()) << e.name;
        EXPECT_EQ(doc->params.size(), e.params.size()) << e.name;
        for (const auto &[name, meaning] : doc->params) {
            EXPECT_TRUE(!name.empty() && !meaning.empty()) << e.name;
            // A number that stands for something lists what each one means.
            const bool codes = meaning.find("code") != std::string::npos || meaning.find("kind") != std::string::npos;
            EXPECT_TRUE(!codes || meaning.find_first_of("0123456789") != std::string::npos)
                << e.name << "'s " << name << " names codes without their meanings: " << meaning;
        }
        // A result description must be present exactly when the entry returns something other than
        // Empty.
        EXPECT_EQ(doc->result.empty(), e.result == DispType::Empty) << e.name << ": a result and its meaning go together";
    }
    const auto described = nlohmann::json::parse(DescribeJson());
    EXPECT_EQ(described["methods"].size(), DispatchTable().size());
    // The first method's first documented parameter is named "value".
    EXPECT_EQ(described["methods"][0]["parameters"][0]["name"], "value");
    EXPECT_FALSE(described["errors"].empty());
}

// OpenDialog takes every number a dialog record gives its dialog, and its
// documented list names each of them with the command's label: a new dialog
// is a record, and the script and its reference follow.
TEST_F(ControlTest, OpenDialogTakesAndListsEveryDialogRecordsButtons)
{
    const DispDoc *doc = FindDoc("OpenDialog");
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->params.empty());
    // The first parameter's meaning text is where the dialog numbers are listed.
    const std::string &codes = doc->params[0].second;
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int dialogs = 0;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &record = records[k];
        // OpeningButton gives 0 for a record that opens no dialog.
        const int button = drevon::OpeningButton(record);
        if (button == 0)
            continue;
        ++dialogs;
        std::string label;
        // '&' and '.' are dropped, so a label such as "&Options..." is looked for as "Options".
        for (const char *c = record.label; c && *c; ++c)
            if (*c != '&' && *c != '.')
                label += *c;
        // A record with a second button is listed as "first and second: label".
        std::string listed = std::to_string(button);
        if (record.opens.secondButton != 0)
            listed += " and " + std::to_string(record.opens.secondButton);
        EXPECT_NE(codes.find(listed + ": " + label), std::string::npos) << listed << " " << label << " in: " << codes;
        for (int code : {button, record.opens.secondButton}) {
            if (code == 0)
                continue;
            // Before the window exists the call is refused for that, not
            // for its number.
            const DispResult r = m_control.Call("OpenDialog", {DispValue::Int(code), DispValue::Str("")});
            // Every listed number gets past the range check and is refused only for the missing
            // window.
            EXPECT_EQ(r.code, kErrNoWindow) << code << ": " << r.message;
        }
    }
    // At least 13 records open a dialog.
    EXPECT_GE(dialogs, 13);
    EXPECT_NE(codes.find("86: "), std::string::npos) << "the number of the dialog this system lacks";
    // 86 is accepted as a number even with no record behind it, so only the missing window refuses
    // it.
    EXPECT_EQ(m_control.Call("OpenDialog", {DispValue::Int(86), DispValue::Str("")}).code, kErrNoWindow);
    // 98 is refused as a parameter before the window is checked.
    EXPECT_EQ(m_control.Call("OpenDialog", {DispValue::Int(98), DispValue::Str("")}).code, kErrParams);
}

TEST(DispatchDocs, EveryEventSaysWhenItComesAndWhatEachParameterCarries)
{
    // The number of described events must match the event table.
    const auto described = nlohmann::json::parse(DescribeJson());
    ASSERT_EQ(described["events"].size(), EventTable().size());
    for (const EventEntry &e : EventTable()) {
        const DispDoc *doc = FindEventDoc(e.name);
        ASSERT_NE(doc, nullptr) << e.name;
        EXPECT_FALSE(doc->about.empty()) << e.name;
        ASSERT_EQ(doc->params.size(), e.params.size()) << e.name;
        for (const auto &[name, meaning] : doc->params)
            EXPECT_TRUE(!name.empty() && !meaning.empty()) << e.name;
    }
    // Each described event carries "about", and a "parameters" list as long as its "params" types.
    for (const auto &event : described["events"]) {
        EXPECT_TRUE(event.contains("about")) << event.dump();
        EXPECT_EQ(event["parameters"].size(), event["params"].size()) << event.dump();
    }
}
