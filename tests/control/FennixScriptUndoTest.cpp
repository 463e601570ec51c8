// Every call of the channel that changes the scene is one undo step: one
// Undo gives back exactly the scene before the call, one Redo the scene
// after it, whatever the method (a node's field, a node put in or taken out,
// a layer, a link between fields, an object moved into or out of a group, a
// file read into the scene or under a node, a command on the selection).
#include <functional>
#include <string>
#include <vector>

#include "engine/document/SgUndoHistory.h"
#include "tests/control/ThreeBoxesTestSupport.h"

using namespace fennix;
using controltest::kThreeBoxes;

namespace {

using ScriptUndoTest = controltest::ThreeBoxesTest;
using Step = std::function<DispResult(ScriptUndoTest &)>;
struct UndoCase {
    const char *what;
    Step prepare;  // run before the history is emptied; null for nothing
    Step call;
    bool onCurve = false;  // works on the object "curve", which only kThreeShapes holds
};

DispValue S(const char *text)
{
    return DispValue::Str(text);
}
DispValue B(bool value)
{
    return DispValue::Bool(value);
}
DispValue N(double value)
{
    return DispValue::Real(value);
}

const std::vector<UndoCase> &UndoCases()
{
    using T = ScriptUndoTest;
    static const std::vector<UndoCase> cases = {
        {"SetVal by handle", nullptr, [](T &t) { return t.Run("SetVal", {t.Handle("middle"), S("hide"), S("1")}); }},
        {"SetVal by name", nullptr, [](T &t) { return t.Run("SetVal", {S("middle"), S("link"), S("1")}); }},
        {"SetVal renaming", nullptr, [](T &t) { return t.Run("SetVal", {S("middle"), S("name"), S("centre")}); }},
        {"SetFieldVal", nullptr, [](T &t) { return t.Run("SetFieldVal", {S("middle"), S("hide"), S("1")}); }},
        {"SetFieldVal renaming", nullptr,
         [](T &t) { return t.Run("SetFieldVal", {S("middle"), S("name"), S("centre")}); }},
        {"InsertNode", [](T &t) { return t.Run("CreateNode", {S("Sphere")}); },
         [](T &t) {
             const DispResult made = t.Run("CreateNode", {S("Sphere")});
             return t.Run("InsertNode", {N(0), N(static_cast<double>(made.value.integer)), DispValue::Int(1), N(0)});
         }},
        {"RemoveChild", nullptr, [](T &t) { return t.Run("RemoveChild", {N(0), t.Handle("middle")}); }},
        {"AddLayer", nullptr, [](T &t) { return t.Run("AddLayer", {S("walls"), DispValue::Int(0)}); }},
        {"SetLayerMode", [](T &t) { return t.Run("AddLayer", {S("walls"), DispValue::Int(0)}); },
         [](T &t) { return t.Run("SetLayerMode", {DispValue::Int(1), DispValue::Int(1)}); }},
        {"PlugTo", nullptr,
         [](T &t) { return t.Run("PlugTo", {t.Handle("left"), S("hide"), t.Handle("right"), S("hide")}); }},
        {"AttachToGroup attaching", nullptr,
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), DispValue::Int(1)}); }},
        {"AttachToGroup detaching",
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), DispValue::Int(1)}); },
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), DispValue::Int(0)}); }},
        {"LoadFile into the scene", nullptr,
         [](T &t) { return t.Run("LoadFile", {S(kThreeBoxes.c_str()), B(false), N(0)}); }},
        {"LoadFile under a node", nullptr,
         [](T &t) { return t.Run("LoadFile", {S(kThreeBoxes.c_str()), B(false), t.Handle("middle")}); }},
        {"BooleanOperation",
         [](T &t) {
             t.Select({"left", "middle"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("BooleanOperation", {S("union")}); }},
        {"Delete",
         [](T &t) {
             t.Select({"middle"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("DeleteOperation", {}); }},
        {"GroupSelection grouping",
         [](T &t) {
             t.Select({"left", "middle"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("GroupSelection", {B(true)}); }},
        {"GroupSelection ungrouping",
         [](T &t) {
             t.Select({"left", "middle"});
             return t.Run("GroupSelection", {B(true)});
         },
         [](T &t) { return t.Run("GroupSelection", {B(false)}); }},
        {"Paste",
         [](T &t) {
             t.Select({"middle"});
             return t.Run("Clone", {});
         },
         [](T &t) { return t.Run("PasteClone", {}); }},
        {"Scatter",
         [](T &t) {
             t.Select({"left", "right"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("Scatter", {}); }},
        {"Extrude",
         [](T &t) {
             t.Select({"curve"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("Extrude", {}); }, true},
        {"OnExtrude",
         [](T &t) {
             t.Select({"curve"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("OnExtrude", {}); }, true},
        {"WrapAlongSpline",
         [](T &t) {
             t.Select({"middle", "curve"});
             return DispResult::Ok();
         },
         [](T &t) { return t.Run("WrapAlongSpline", {}); }, true},
    };
    return cases;
}

// One case's run: false, with the failure said, where it cannot go on.
bool CallUndoneAndRedone(ScriptUndoTest &t, SgUndoHistory &history, const UndoCase &c,
                         const std::function<std::string()> &sceneText)
{
    if (c.prepare) {
        const DispResult prepared = c.prepare(t);
        EXPECT_TRUE(prepared.ok) << prepared.message;
        if (!prepared.ok)
            return false;
    }
    history.ResetUndo();
    const std::string before = sceneText();
    const DispResult done = c.call(t);
    EXPECT_TRUE(done.ok) << done.message;
    const std::string after = sceneText();
    EXPECT_NE(after, before) << "the call changed nothing";
    if (!done.ok || after == before)
        return false;

    const DispResult undone = t.Run("Undo", {B(false)});
    EXPECT_TRUE(undone.ok) << undone.message;
    EXPECT_EQ(sceneText(), before) << "one Undo gives back the scene before the call";
    EXPECT_FALSE(history.IsUndoStackNonEmpty()) << "the call left more than one undo step";

    const DispResult redone = t.Run("Undo", {B(true)});
    EXPECT_TRUE(redone.ok) << redone.message;
    EXPECT_EQ(sceneText(), after) << "one Redo gives back the scene after the call";
    return true;
}

TEST_F(ScriptUndoTest, EveryCallThatChangesTheSceneIsOneStepUndoneAndRedoneExactly)
{
    for (const std::string &file : {controltest::kThreeBoxes, controltest::kThreeShapes})
        for (const UndoCase &c : UndoCases()) {
            if (c.onCurve && file != controltest::kThreeShapes)
                continue;
            SCOPED_TRACE(std::string(c.what) + " in " + file);
            Open(file);
            CallUndoneAndRedone(*this, Document()->History(), c, [this] { return SceneText(); });
        }
}

} // namespace
