// A call answers success only for what it did: one that would change
// nothing (a value set on a field another field drives, an object attached
// where it is, detached from a group it is not in) is refused with a code
// and a reason that tells the cases apart, and the scene stays as it was.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgKeyPoint.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "tests/control/ThreeBoxesTestSupport.h"

using namespace fennix;
using controltest::kThreeBoxes;

namespace {

using AnswersTest = controltest::ThreeBoxesTest;

DispValue S(const char *text)
{
    return DispValue::Str(text);
}
DispValue I(std::int64_t value)
{
    return DispValue::Int(value);
}

using Step = std::function<DispResult(AnswersTest &)>;
struct RefusalCase {
    const char *what;
    Step prepare;  // null for nothing
    Step call;
    int code;
    const char *says;
};

DispResult Linked(AnswersTest &t)
{
    return t.Run("PlugTo", {t.Handle("left"), S("hide"), t.Handle("right"), S("hide")});
}
DispResult Attached(AnswersTest &t)
{
    return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), I(1)});
}
DispResult AttachedAndDetached(AnswersTest &t)
{
    if (DispResult r = Attached(t); !r.ok)
        return r;
    return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), I(0)});
}
// A node that is no object, held by a handle.
DispValue Sphere(AnswersTest &t)
{
    return DispValue::Real(static_cast<double>(t.Run("CreateNode", {S("Sphere")}).value.integer));
}

TEST_F(AnswersTest, ACallThatWouldChangeNothingIsRefusedSayingWhy)
{
    using T = AnswersTest;
    const std::vector<RefusalCase> cases = {
        {"SetVal on a driven field", &Linked,
         [](T &t) { return t.Run("SetVal", {t.Handle("right"), S("hide"), S("1")}); }, kErrFailed, "follows"},
        {"SetVal by name on a driven field", &Linked,
         [](T &t) { return t.Run("SetVal", {S("right"), S("hide"), S("1")}); }, kErrFailed, "follows"},
        {"SetFieldVal on a driven field", &Linked,
         [](T &t) { return t.Run("SetFieldVal", {S("right"), S("hide"), S("1")}); }, kErrFailed, "follows"},
        {"detaching an object from a group it is not in", nullptr,
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), I(0)}); }, kErrFailed,
         "no member"},
        {"detaching twice", &AttachedAndDetached,
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), I(0)}); }, kErrFailed,
         "no member"},
        {"attaching twice", &Attached,
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), t.Handle("middle"), I(1)}); }, kErrFailed,
         "already"},
        {"attaching to a node that is no object", nullptr,
         [](T &t) { return t.Run("AttachToGroup", {Sphere(t), t.Handle("middle"), I(1)}); }, kErrFailed,
         "two objects"},
        {"attaching a node that is no object", nullptr,
         [](T &t) { return t.Run("AttachToGroup", {t.Handle("left"), Sphere(t), I(1)}); }, kErrFailed,
         "two objects"},
        {"SetFieldVal on no node", nullptr,
         [](T &t) { return t.Run("SetFieldVal", {S("nobody"), S("hide"), S("1")}); }, kErrFailed, "no node"},
        {"SetFieldVal on no field", nullptr,
         [](T &t) { return t.Run("SetFieldVal", {S("middle"), S("colour"), S("1")}); }, kErrFailed, "no field"},
        {"SetFieldVal with a bad value", nullptr,
         [](T &t) { return t.Run("SetFieldVal", {S("middle"), S("hide"), S("(1,2")}); }, kErrFailed,
         "is no value"},
        {"PlugTo of a field to itself", nullptr,
         [](T &t) { return t.Run("PlugTo", {t.Handle("middle"), S("hide"), t.Handle("middle"), S("hide")}); },
         kErrFailed, "same field"},
        {"LoadFile into a shape", nullptr,
         [](T &t) { return t.Run("LoadFile", {S(kThreeBoxes.c_str()), DispValue::Bool(false), Sphere(t)}); },
         kErrFailed, "cannot hold"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        if (c.prepare) {
            const DispResult prepared = c.prepare(*this);
            ASSERT_TRUE(prepared.ok) << prepared.message;
        }
        const std::string before = SceneText();
        const DispResult r = c.call(*this);
        EXPECT_FALSE(r.ok) << "answered success";
        EXPECT_EQ(r.code, c.code) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << "\"" << r.message << "\" does not say \"" << c.says
                                                              << "\"";
        EXPECT_EQ(SceneText(), before) << "the refused call changed the scene";
    }
}

// The messages of SetFieldVal tell its refusals apart: each names what was
// missing or wrong, and no two of them read the same.
TEST_F(AnswersTest, SetFieldValSaysWhetherTheNodeTheFieldOrTheValueIsWrong)
{
    const DispResult noNode = Run("SetFieldVal", {S("nobody"), S("hide"), S("1")});
    const DispResult noField = Run("SetFieldVal", {S("middle"), S("colour"), S("1")});
    const DispResult badValue = Run("SetFieldVal", {S("middle"), S("hide"), S("(1,2")});
    EXPECT_NE(noNode.message, noField.message);
    EXPECT_NE(noField.message, badValue.message);
    EXPECT_NE(noNode.message, badValue.message);
    EXPECT_NE(noField.message.find("colour"), std::string::npos) << noField.message;
    EXPECT_NE(badValue.message.find("(1,2"), std::string::npos) << badValue.message;
}

// "name" is the node's name for the methods that take a node by name as for
// those that take a handle.
TEST_F(AnswersTest, TheNameIsAFieldForEveryMethodThatReadsOrWritesFields)
{
    struct Case {
        const char *what;
        std::function<DispResult(AnswersTest &)> read;
    } const reads[] = {
        {"GetFieldValue", [](AnswersTest &t) { return t.Run("GetFieldValue", {S("middle"), S("name")}); }},
        {"GetVal by name", [](AnswersTest &t) { return t.Run("GetVal", {S("middle"), S("name")}); }},
        {"GetVal by handle", [](AnswersTest &t) { return t.Run("GetVal", {t.Handle("middle"), S("name")}); }},
    };
    for (const Case &c : reads) {
        const DispResult r = c.read(*this);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        EXPECT_EQ(r.value.text, "middle") << c.what;
    }
    const DispResult renamed = Run("SetFieldVal", {S("middle"), S("name"), S("centre")});
    ASSERT_TRUE(renamed.ok) << renamed.message;
    EXPECT_EQ(Node("middle"), nullptr);
    ASSERT_NE(Node("centre"), nullptr);
    EXPECT_EQ(Run("GetFieldValue", {S("centre"), S("name")}).value.text, "centre");
}

// A detach puts the object back in the group's parent where it stood in
// the world before it was attached: its own placement is what it was (to
// the rounding of the two changes of frame).
TEST_F(AnswersTest, ADetachedObjectStandsWhereItStoodBeforeItWasAttached)
{
    struct Case {
        const char *group;
        const char *object;
    } const cases[] = {{"left", "middle"}, {"right", "left"}, {"left", "right"}, {"middle", "left"}};
    constexpr double kRounding = 1e-12;
    for (const std::string &file : {controltest::kThreeBoxes, controltest::kThreeShapes})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.object) + " in " + c.group + " of " + file);
            Open(file);
            auto *object = dynamic_cast<SgObject *>(Node(c.object));
            ASSERT_NE(object, nullptr);
            const Mat4 placed = object->GetTransform(true)->GetMatrix().GetMatrix();
            const DispResult attached = Run("AttachToGroup", {Handle(c.group), Handle(c.object), I(1)});
            ASSERT_TRUE(attached.ok) << attached.message;
            const DispResult detached = Run("AttachToGroup", {Handle(c.group), Handle(c.object), I(0)});
            ASSERT_TRUE(detached.ok) << detached.message;
            const Mat4 back = object->GetTransform(true)->GetMatrix().GetMatrix();
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    EXPECT_NEAR(back[row][column], placed[row][column], kRounding) << row << ", " << column;
            EXPECT_EQ(object->m_link.Get(false), 0) << "the link to the group goes with the group";
            ASSERT_FALSE(object->GetFatherList().ToVector().empty());
            EXPECT_EQ(object->GetFatherList().ToVector().front(), Facade()->GetRoot());
        }
}

// Grouped and ungrouped again with nothing moved, every object keeps the
// numbers of its placement as they were written, digit for digit.
TEST_F(AnswersTest, GroupThenUngroupLeavesEveryPlacementAsItWas)
{
    const std::vector<std::vector<const char *>> selections = {
        {"left", "right"}, {"middle", "left"}, {"left", "middle", "right"}};
    for (const std::string &file : {controltest::kThreeBoxes, controltest::kThreeShapes})
        for (const std::vector<const char *> &names : selections) {
            SCOPED_TRACE(std::to_string(names.size()) + " objects of " + file);
            Open(file);
            auto fields = [this](const char *name) {
                SgTransform *transform = dynamic_cast<SgObject *>(Node(name))->GetTransform(true);
                std::string text;
                for (const char *field : {"translation", "rotation", "scaleFactor", "center", "scaleOrientation"})
                    text += std::string(field) + " " + drevon::SceneAccess::GetFieldStr(transform, field) + "\n";
                return text;
            };
            std::vector<std::string> before;
            for (const char *name : {"left", "middle", "right"})
                before.push_back(fields(name));
            SgSelectionHandler *selection = Document()->GetSelectionHandler();
            selection->DeselectAll();
            for (const char *name : names) {
                SgPath path;
                path.Append(Facade()->GetRoot());
                path.Append(Node(name));
                selection->Select(path, 0);
            }
            const DispResult grouped = Run("GroupSelection", {DispValue::Bool(true)});
            ASSERT_TRUE(grouped.ok) << grouped.message;
            const DispResult ungrouped = Run("GroupSelection", {DispValue::Bool(false)});
            ASSERT_TRUE(ungrouped.ok) << ungrouped.message;
            int at = 0;
            for (const char *name : {"left", "middle", "right"})
                EXPECT_EQ(fields(name), before[at++]) << name;
        }
}

} // namespace
