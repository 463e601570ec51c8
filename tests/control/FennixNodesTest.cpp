// The dispatch entries that reach nodes, fields, layers, modelling and the
// dialog table: handles come from the checked table and are checked coming
// back, the special roots of FindNode are values of their own, a bad field
// text changes nothing, and a boolean is one undo step.
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "dialogs/CCadDlg.h"
#include "dialogs/CDisplayDlg.h"
#include "engine/core/SgHandleTable.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "facade/CDrevon.h"
#include "facade/DialogTable.h"
#include "facade/SceneAccess.h"
#include "facade/Viewing.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/DialogFactory.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;

namespace {

// Turns an integer result into a Real, so a test can check that an entry takes a handle carried in
// a double. The conversion is exact for handles below 2^53.
DispValue Handle(const DispResult &r)
{
    // As a script whose numbers are doubles sends it back.
    return DispValue::Real(static_cast<double>(r.value.integer));
}

// Every test starts with a control already created, and the helpers reach the facade, the document
// and the scene root behind it. Scenes are built directly through the engine, bypassing dispatch,
// so that only the entry under test goes through m_control.Call.
class NodesTest : public controltest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Create comes after the base SetUp, so every Call in a test body reaches a live facade
        // rather than an uncreated control.
        Create();
    }
    drevon::CDrevon *Facade() { return m_control.GetFacade(); }
    SgDocument *Document() { return Facade()->GetDocument(); }
    SgSeparator *Root() { return Facade()->GetRoot(); }
    // Forwards to the control unchanged. The result carries ok, code, message and value, and the
    // tests check whichever of these an entry uses to report failure.
    DispResult Call(const char *name, DispArgs args) { return m_control.Call(name, args); }

    // A new object with a box of size 2 (or a sphere), straight under the root.
    SgObject *AddObject(const char *name, bool sphere, double x = 0)
    {
        auto *object = new SgObject(true, true);
        object->SetName(name);
        // The x offset places objects along one axis. The boolean tests use 0.5 for the ball
        // beside the size-2 box, and FindNode uses 3.
        object->GetTransform(true)->m_translation.Set(Vec3(x, 0, 0));
        if (sphere) {
            auto *ball = new SgSphere;
            ball->m_radius.Set(0.8);
            object->AddChild(ball);
        } else {
            auto *box = new SgBox;
            box->m_width.Set(2.0);
            box->m_depth.Set(2.0);
            box->m_height.Set(2.0);
            object->AddChild(box);
        }
        // Objects always hang directly under the root. Select builds the two-step path root then
        // object, so it only addresses objects added here.
        Root()->AddChild(object);
        return object;
    }
    void Select(std::initializer_list<SgObject *> objects)
    {
        SgSelectionHandler *selection = Document()->GetSelectionHandler();
        // The selection is cleared first, so afterwards it is exactly the listed objects. They are
        // selected in list order, which the selection walk of FindNode follows: box first, then
        // ball.
        selection->DeselectAll();
        for (SgObject *object : objects) {
            SgPath path;
            path.Append(Root());
            path.Append(object);
            selection->Select(path, 0);
        }
    }
    // A click of the user's in the middle of the view, the scene framed in
    // it: what lies there is selected as a click selects it.
    void Click()
    {
        // Framing the scene first puts the object under the view's centre. The point (80, 60) is
        // taken as the middle of the test window, and a button-down with the left bit followed by
        // a button-up at the same point makes one click.
        Facade()->GetViewing().Focus(false);
        m_window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(80, 60));
        m_window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(80, 60));
    }
    // The scene as SaveToString gives it, without the names the writer makes
    // up for nodes an undone step still holds.
    std::string SceneText()
    {
        std::string text = Call("SaveToString", {}).value.text;
        // Each "DEF " and the word after it are erased. For example, "DEF _3 Sphere {" becomes
        // "Sphere {". The search resumes at the same offset because the erased text has closed the
        // gap. If no space follows, the rest of the text goes.
        for (size_t at = text.find("DEF "); at != std::string::npos; at = text.find("DEF ", at)) {
            const size_t end = text.find(' ', at + 4);
            text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        }
        return text;
    }
};

TEST_F(NodesTest, CreateNodeAndInsertNodePutASphereIntoTheScene)
{
    // A created node comes back as an Integer handle from the checked table, not as an address.
    const DispResult made = Call("CreateNode", {DispValue::Str("Sphere")});
    ASSERT_TRUE(made.ok) << made.message;
    ASSERT_EQ(made.value.kind, DispValue::Kind::Integer);
    const auto handle = static_cast<SgHandleTable::Handle>(made.value.integer);
    SgFieldMngr *node = SgHandleTable::Lookup(handle);
    ASSERT_NE(node, nullptr) << "a checked handle, never an address";
    EXPECT_EQ(node->GetClassID(), SgSphere::ClassID());
    // A node that is only created is not yet in the scene: the saved text names no Sphere.
    EXPECT_EQ(SceneText().find("Sphere"), std::string::npos);

    // The parent 0 puts the node under the scene root. On success the value is Int(1), not merely
    // ok.
    const DispResult inserted =
        Call("InsertNode", {DispValue::Real(0), Handle(made), DispValue::Int(0), DispValue::Real(0)});
    ASSERT_TRUE(inserted.ok) << inserted.message;
    EXPECT_EQ(inserted.value, DispValue::Int(1));
    EXPECT_NE(SceneText().find("Sphere"), std::string::npos);

    // Taken out again: the handle still names it, the scene no longer does.
    EXPECT_EQ(Call("RemoveChild", {DispValue::Real(0), Handle(made)}).value, DispValue::Int(1));
    EXPECT_EQ(SceneText().find("Sphere"), std::string::npos);
    EXPECT_EQ(SgHandleTable::Lookup(handle), node);

    // An unknown or empty class name is answered with the value 0, not with an error code.
    EXPECT_EQ(Call("CreateNode", {DispValue::Str("NoSuchKind")}).value, DispValue::Int(0));
    EXPECT_EQ(Call("CreateNode", {DispValue::Str("")}).value, DispValue::Int(0));
}

TEST_F(NodesTest, FieldsRoundTripAndABadTextKeepsTheValue)
{
    const DispResult made = Call("CreateNode", {DispValue::Str("Sphere")});
    ASSERT_TRUE(Call("InsertNode", {DispValue::Real(0), Handle(made), DispValue::Int(0), DispValue::Real(0)}).ok);
    // Here the handle travels as an Integer, and later as a double via Handle, so both forms are
    // exercised.
    const auto handle = DispValue::Int(made.value.integer);

    // SetVal reports its result as Int(1) or Int(0), while SetFieldVal reports it through ok and
    // code. Both forms are checked below on the same node.
    EXPECT_EQ(Call("SetVal", {handle, DispValue::Str("radius"), DispValue::Str("2.5")}).value, DispValue::Int(1));
    EXPECT_EQ(Call("GetVal", {handle, DispValue::Str("radius")}).value, DispValue::Str("2.5"));
    EXPECT_EQ(Call("SetVal", {Handle(made), DispValue::Str("name"), DispValue::Str("ball")}).value, DispValue::Int(1))
        << "a handle carried in a double";
    // Once the name field is set to "ball", the string "ball" finds the node wherever a handle
    // would go.
    EXPECT_EQ(Call("GetVal", {DispValue::Str("ball"), DispValue::Str("radius")}).value, DispValue::Str("2.5"))
        << "a name finds the node";
    EXPECT_EQ(Call("GetFieldValue", {DispValue::Str("ball"), DispValue::Str("radius")}).value, DispValue::Str("2.5"));
    ASSERT_TRUE(Call("SetFieldVal", {DispValue::Str("ball"), DispValue::Str("radius"), DispValue::Str("4")}).ok);
    EXPECT_EQ(Call("GetFieldValue", {DispValue::Str("ball"), DispValue::Str("radius")}).value, DispValue::Str("4"));

    struct Bad {
        const char *what;
        const char *node;
        const char *field;
        const char *text;
    };
    // Each of these must leave radius at 4. The cases cover text that does not parse, trailing
    // text, an empty text, an unknown field and an unknown node.
    const Bad bad[] = {
        {"no number", "ball", "radius", "wide"},
        {"something after the value", "ball", "radius", "3 4"},
        {"an empty text", "ball", "radius", ""},
        {"no such field", "ball", "girth", "3"},
        {"no such node", "nobody", "radius", "3"},
    };
    for (const Bad &b : bad) {
        const DispResult set =
            Call("SetFieldVal", {DispValue::Str(b.node), DispValue::Str(b.field), DispValue::Str(b.text)});
        // SetFieldVal gives kErrFailed for every bad case, while SetVal answers the same input
        // with Int(0). After each case radius is still read back as "4".
        EXPECT_EQ(set.code, kErrFailed) << b.what << ": the caller hears that nothing changed";
        EXPECT_EQ(Call("SetVal", {DispValue::Str(b.node), DispValue::Str(b.field), DispValue::Str(b.text)}).value,
                  DispValue::Int(0))
            << b.what;
        EXPECT_EQ(Call("GetFieldValue", {DispValue::Str("ball"), DispValue::Str("radius")}).value,
                  DispValue::Str("4"))
            << b.what << ": the field keeps its value";
    }

    // A boolean or null where the node goes is no handle and no name: the
    // caller is told, and nothing changes.
    for (const DispValue &notANode : {DispValue::Bool(true), DispValue()}) {
        // A value that is neither a number nor a string is a parameter error, kErrParams, before
        // any lookup happens.
        EXPECT_EQ(Call("SetVal", {notANode, DispValue::Str("radius"), DispValue::Str("1")}).code, kErrParams);
        EXPECT_EQ(Call("GetVal", {notANode, DispValue::Str("radius")}).code, kErrParams);
    }
    EXPECT_EQ(Call("GetVal", {Handle(made), DispValue::Str("radius")}).value, DispValue::Str("4"))
        << "GetVal takes a handle in a double, as SetVal does";
    // A number that is not whole is refused by GetVal as a bad handle, kErrBadHandle. By contrast,
    // PlugTo answers a fraction with kErrParams in the handle test below.
    EXPECT_EQ(Call("GetVal", {DispValue::Real(static_cast<double>(made.value.integer) + 0.5), DispValue::Str("radius")})
                  .code,
              kErrBadHandle)
        << "a fraction is no handle";
    // The name is six characters long with a NUL after "ball". It must not be cut at the NUL and
    // resolve to the node named ball; it is refused as kErrParams.
    EXPECT_EQ(Call("GetVal", {DispValue::Str(std::string("ball\0x", 6)), DispValue::Str("radius")}).code, kErrParams)
        << "a name with a NUL inside addresses no node";
    EXPECT_EQ(Call("SetFieldVal", {DispValue::Str(std::string("ball\0x", 6)), DispValue::Str("radius"),
                                   DispValue::Str("9")}).code,
              kErrParams);
    // Handle 0 gives an empty string as its value rather than an error.
    EXPECT_EQ(Call("GetVal", {DispValue::Int(0), DispValue::Str("radius")}).value, DispValue::Str(""));
}

TEST_F(NodesTest, FindNodeByNameBelowANodeAndThroughTheSpecialRoots)
{
    SgObject *box = AddObject("box", false);
    SgObject *ball = AddObject("ball", true, 3);
    // Root 0 searches the whole scene. Further down, a node's own handle searches below that node.
    const DispResult found = Call("FindNode", {DispValue::Real(0), DispValue::Str("ball")});
    ASSERT_TRUE(found.ok) << found.message;
    EXPECT_EQ(SgHandleTable::Lookup(static_cast<SgHandleTable::Handle>(found.value.integer)), ball);
    // Finding the same node again yields the same handle value, not a second entry in the table.
    EXPECT_EQ(Call("FindNode", {DispValue::Real(0), DispValue::Str("ball")}).value, found.value)
        << "the same handle again, held once";
    EXPECT_EQ(Call("FindNode", {DispValue::Real(0), DispValue::Str("nobody")}).value, DispValue::Int(0));
    // Below a node: the ball is not inside the box.
    const DispResult boxHandle = Call("FindNode", {DispValue::Real(0), DispValue::Str("box")});
    EXPECT_EQ(Call("FindNode", {Handle(boxHandle), DispValue::Str("ball")}).value, DispValue::Int(0));
    // A search below a node includes that node itself: below the ball, "ball" finds the ball.
    EXPECT_EQ(Call("FindNode", {Handle(found), DispValue::Str("ball")}).value, found.value);

    // The selection root gives the first selected node whatever the name;
    // the walk the next one, then none.
    EXPECT_EQ(Call("FindNode", {DispValue::Real(1), DispValue::Str("")}).value, DispValue::Int(0)) << "no selection";
    Select({box, ball});
    // Root 1 ignores the name: "x" still gives the first selected object, the box. Roots 1 and 2
    // depend on the order Select used.
    EXPECT_EQ(Call("FindNode", {DispValue::Real(1), DispValue::Str("x")}).value, boxHandle.value);
    // Root 2 walks on from the previous answer: first the ball, then 0 once the selection is
    // exhausted.
    EXPECT_EQ(Call("FindNode", {DispValue::Real(2), DispValue::Str("")}).value, found.value);
    EXPECT_EQ(Call("FindNode", {DispValue::Real(2), DispValue::Str("")}).value, DispValue::Int(0));
    // The reserved roots name nothing: refused, never a quiet "none found".
    for (int reserved = 3; reserved <= 9; ++reserved)
        EXPECT_EQ(Call("FindNode", {DispValue::Real(reserved), DispValue::Str("ball")}).code, kErrParams) << reserved;
}

TEST_F(NodesTest, StaleForgedAndWrongHandlesAreRefused)
{
    // The handle is issued, dropped and its node released. The number was once valid, but the
    // table now names nothing by it.
    SgRef<SgNode> gone(drevon::SceneAccess::CreateNode("Sphere"));
    const auto stale = static_cast<std::int64_t>(SgHandleTable::Hold(gone.get()));
    SgHandleTable::Drop(static_cast<SgHandleTable::Handle>(stale));
    gone.reset();
    const DispResult made = Call("CreateNode", {DispValue::Str("Transform")});
    const auto good = DispValue::Int(made.value.integer);
    struct Case {
        const char *what;
        const char *method;
        DispArgs args;
    };
    const DispValue staleHandle = DispValue::Int(stale);
    // A large number the table never issued, used to check that a handle is looked up rather than
    // trusted.
    const DispValue forged = DispValue::Int(0x7777700000001);
    const Case cases[] = {
        {"InsertNode of a stale node", "InsertNode", {DispValue::Real(0), staleHandle, DispValue::Int(0), DispValue::Real(0)}},
        {"InsertNode under a forged parent", "InsertNode", {forged, good, DispValue::Int(0), DispValue::Real(0)}},
        {"InsertNode after a stale reference", "InsertNode", {DispValue::Real(0), good, DispValue::Int(1), staleHandle}},
        {"RemoveChild of a forged child", "RemoveChild", {DispValue::Real(0), forged}},
        {"FindNode below a stale node", "FindNode", {staleHandle, DispValue::Str("x")}},
        {"SetVal of a stale node", "SetVal", {staleHandle, DispValue::Str("name"), DispValue::Str("x")}},
        {"GetVal of a forged node", "GetVal", {forged, DispValue::Str("name")}},
        {"PlugTo from a stale container", "PlugTo", {staleHandle, DispValue::Str("translation"), good, DispValue::Str("translation")}},
        {"AddRef of a forged handle", "AddRef", {forged}},
        {"a negative handle", "RemoveChild", {DispValue::Int(-1), good}},
    };
    for (const Case &c : cases) {
        const DispResult r = m_control.Call(c.method, c.args);
        // Every stale, forged or negative handle, in any argument position, gives kErrBadHandle,
        // distinct from kErrParams for values of the wrong type.
        EXPECT_EQ(r.code, kErrBadHandle) << c.what << ": " << r.message;
    }
    const Case wrongTypes[] = {
        {"a string for a handle", "InsertNode", {DispValue::Str("box"), good, DispValue::Int(0), DispValue::Real(0)}},
        {"a fraction for an I8 handle", "PlugTo", {DispValue::Real(1.5), DispValue::Str("a"), good, DispValue::Str("b")}},
        {"a number for a class name", "CreateNode", {DispValue::Int(5)}},
    };
    // Values of the wrong type are kErrParams. This includes a fraction where PlugTo expects an I8
    // handle.
    for (const Case &c : wrongTypes)
        EXPECT_EQ(m_control.Call(c.method, c.args).code, kErrParams) << c.what;
    const DispResult unplugged = Call("PlugTo", {good, DispValue::Str("nothing"), good, DispValue::Str("translation")});
    // A valid handle with a field it lacks is kErrFailed, neither a bad handle nor a parameter
    // error.
    EXPECT_EQ(unplugged.code, kErrFailed) << "a field the node lacks";
    // The handle made at the start is still good after all the refusals, so AddRef on it succeeds.
    EXPECT_TRUE(Call("AddRef", {good}).ok);
}

TEST_F(NodesTest, LayersAreAddedMadeCurrentAndSwitched)
{
    const DispResult added = Call("AddLayer", {DispValue::Str("walls"), DispValue::Int(0)});
    ASSERT_TRUE(added.ok) << added.message;
    // AddLayer returns the new layer's index, which must fall in [0, layer count) and carry the
    // given name.
    const int walls = static_cast<int>(added.value.integer);
    ASSERT_GE(walls, 0);
    ASSERT_LT(walls, Document()->Layers().GetLayerCount());
    EXPECT_EQ(Document()->Layers().GetLayerName(walls), "walls");
    ASSERT_TRUE(Call("SetCurrentLayer", {DispValue::Int(walls)}).ok);
    EXPECT_EQ(Call("GetCurrentLayer", {}).value, DispValue::Int(walls));
    // Setting a layer that does not exist fails with kErrFailed and leaves the current layer
    // unchanged.
    EXPECT_EQ(Call("SetCurrentLayer", {DispValue::Int(999)}).code, kErrFailed) << "no layer 999";
    EXPECT_EQ(Call("GetCurrentLayer", {}).value, DispValue::Int(walls)) << "the current layer stays";

    ASSERT_TRUE(Call("SetLayerMode", {DispValue::Int(walls), DispValue::Int(7)}).ok);
    // Only bit 0 of the layer flags is checked. Mode 7 sets it and mode 0 clears it.
    EXPECT_EQ(Facade()->GetSceneAccess().GetLayerValue(walls, drevon::SceneAccess::kLayerFlags, nullptr) & 1, 1);
    ASSERT_TRUE(Call("SetLayerMode", {DispValue::Int(walls), DispValue::Int(0)}).ok);
    EXPECT_EQ(Facade()->GetSceneAccess().GetLayerValue(walls, drevon::SceneAccess::kLayerFlags, nullptr) & 1, 0);
    // A negative layer index fails with kErrFailed like an index that is too large.
    EXPECT_EQ(Call("SetLayerMode", {DispValue::Int(-3), DispValue::Int(1)}).code, kErrFailed);
}

TEST_F(NodesTest, ABooleanOnTwoSelectedObjectsIsOneUndoStep)
{
    SgObject *box = AddObject("a", false);
    SgObject *ball = AddObject("b", true, 0.5);
    Select({box, ball});
    // The undo stack is emptied, so after one Undo an empty stack proves that the boolean was
    // pushed as a single step.
    Document()->History().ResetUndo();
    const std::string before = SceneText();
    const int children = Root()->GetNumChildren();
    ASSERT_TRUE(Call("BooleanOperation", {DispValue::Int(2)}).ok);
    const std::string after = SceneText();
    ASSERT_NE(after, before);
    EXPECT_NE(after.find("Boolean"), std::string::npos) << after;
    // The two operands are replaced by one compound object, so the root has exactly one child
    // fewer, for example 2 becoming 1.
    EXPECT_EQ(Root()->GetNumChildren(), children - 1) << "the operands went into one compound object";
    Document()->GetSelectionHandler()->DeselectAll();
    ASSERT_TRUE(Call("Undo", {DispValue::Bool(false)}).ok);
    EXPECT_EQ(SceneText(), before) << "one Undo takes it back";
    EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << "more than one step";
    // Undo(true) redoes. The scene text must then match the text after the first boolean.
    ASSERT_TRUE(Call("Undo", {DispValue::Bool(true)}).ok);
    EXPECT_EQ(SceneText(), after) << "one Redo does it again";

    // On one selected object it does nothing, and says what it needs.
    Document()->ClearScene(false);
    Select({AddObject("alone", false)});
    const std::string single = SceneText();
    // With fewer than two objects selected, the boolean fails with kErrFailed and a message saying
    // what is needed, and the scene text is unchanged.
    const DispResult alone = Call("BooleanOperation", {DispValue::Int(0)});
    EXPECT_EQ(alone.code, kErrFailed);
    EXPECT_NE(alone.message.find("select two or more objects first"), std::string::npos) << alone.message;
    EXPECT_EQ(SceneText(), single);
}

// A script may name the Boolean it wants instead of giving its number: the
// name runs the same record as the button, one undo step; a name of nothing
// is refused with the names there are, and the scene stays as it was.
TEST_F(NodesTest, AScriptNamesTheBooleanItsNumberRuns)
{
    struct Case {
        const char *name;
        int button;
        int operation;
    };
    // Each name is paired with its button number and with the SgBoolean operation it must produce.
    // Besides the small operation numbers used above, the button numbers 109 to 112 are accepted
    // too.
    const Case cases[] = {
        {"union", 109, SgBoolean::kUnion},
        {"intersection", 110, SgBoolean::kIntersection},
        {"difference", 111, SgBoolean::kDifferenceFromFirst},
        {"difference from the last", 112, SgBoolean::kDifferenceFromLast},
    };
    // Returns the operation of the first object under the root that holds a boolean, or -1 when
    // none does.
    auto madeOperation = [&]() {
        for (int i = 0; i < Root()->GetNumChildren(); ++i)
            if (auto *object = dynamic_cast<SgObject *>(Root()->GetChild(i)))
                if (auto *boolean = dynamic_cast<SgBoolean *>(object->GetBoolean()))
                    return boolean->m_operation.Get();
        return -1;
    };
    for (const Case &c : cases) {
        // Each operation is run once by name and once by button number, each time on a fresh
        // two-object scene with an empty undo stack.
        for (const DispValue &argument : {DispValue::Str(c.name), DispValue::Int(c.button)}) {
            Document()->ClearScene(false);
            Select({AddObject("a", false), AddObject("b", true, 0.5)});
            Document()->History().ResetUndo();
            ASSERT_TRUE(Call("BooleanOperation", {argument}).ok) << c.name;
            // The message prints both text and integer, since only one of them is set for a given
            // argument.
            EXPECT_EQ(madeOperation(), c.operation) << c.name << " given as " << argument.text << argument.integer;
            Document()->GetSelectionHandler()->DeselectAll();
            ASSERT_TRUE(Call("Undo", {DispValue::Bool(false)}).ok);
            EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << c.name << ": more than one step";
        }
    }

    Document()->ClearScene(false);
    Select({AddObject("a", false), AddObject("b", true, 0.5)});
    const std::string before = SceneText();
    // An unknown name is kErrParams, and the message lists the accepted names, for instance
    // "difference from the last". Nothing is built.
    const DispResult refused = Call("BooleanOperation", {DispValue::Str("xor")});
    EXPECT_EQ(refused.code, kErrParams);
    EXPECT_NE(refused.message.find("\"difference from the last\""), std::string::npos) << refused.message;
    EXPECT_EQ(SceneText(), before) << "a refused name changed the scene";
    // A fraction is no operation number and is refused as kErrParams.
    EXPECT_EQ(Call("BooleanOperation", {DispValue::Real(1.5)}).code, kErrParams) << "no whole number";
}

// The views and the navigation steps are named as their records name them.
TEST_F(NodesTest, AScriptNamesTheViewAndTheStepItsNumberRuns)
{
    for (const char *name : {"bottom", "top", "left", "right", "back", "front"})
        EXPECT_TRUE(Call("ChangeView", {DispValue::Str(name)}).ok) << name;
    // Nothing is selected: each step is taken as a name, and refused only
    // for what it needs.
    for (const char *name : {"next sibling", "previous sibling", "first child", "parent"}) {
        // Every step fails with kErrFailed and a message containing " first", so the name was
        // understood and only the missing selection stopped it.
        const DispResult r = Call("Navigate", {DispValue::Str(name)});
        EXPECT_EQ(r.code, kErrFailed) << name << ": " << r.message;
        EXPECT_NE(r.message.find(" first"), std::string::npos) << name << ": " << r.message;
    }
    // An unknown view name or an empty step is kErrParams, distinct from the kErrFailed of a step
    // that was understood.
    EXPECT_EQ(Call("ChangeView", {DispValue::Str("sideways")}).code, kErrParams);
    EXPECT_EQ(Call("Navigate", {DispValue::Str("")}).code, kErrParams);
    EXPECT_TRUE(Call("ChangeView", {DispValue::Int(55)}).ok) << "the numbered form stays";
}

// Dialogs without windows: what the facade's table is asked for.
class WindowlessDialog : public drevon::DialogInstance {
public:
    WindowlessDialog(SgDocument *document, unsigned id) : m_dialog(document, id) {}
    // The dialog is a member, so it lives and dies with this instance.
    CCadDlg *GetDialog() override { return &m_dialog; }
    bool Create() override { return true; }
    // Showing only marks the dialog opened; no window is involved. The table's tool state follows
    // that mark.
    void Show() override { m_dialog.Opened(); }
    void Raise() override {}
    void DestroyWindow() override {}

private:
    CCadDlg m_dialog;
};

class WindowlessFactory : public drevon::DialogFactory {
public:
    // Every button is accepted, so whether a dialog opens is decided by the facade's table alone.
    bool CanMake(int) const override { return true; }
    std::unique_ptr<drevon::DialogInstance> Make(drevon::CDrevon &facade, const drevon::DialogRequest &request) override
    {
        // Records which button asked and under what name, storing a null name as empty. A repeated
        // button overwrites its entry.
        requests[request.button] = request.name ? request.name : "";
        // The dialog is built from the request's dialog id on the facade's document.
        return std::make_unique<WindowlessDialog>(facade.GetDocument(), request.dialogId);
    }
    std::map<int, std::string> requests;
};

TEST_F(NodesTest, DialogMethodsOpenThroughTheFacadesTableAndToolStatesFollow)
{
    WindowlessFactory factory;
    // The factory is a local, so it is unset at the end of the test, leaving the table no pointer
    // to it once it goes out of scope.
    Facade()->GetDialogs().SetFactory(&factory);
    // Dialogs that need a selection open on one.
    Select({AddObject("box", false)});
    struct Case {
        const char *what;
        const char *method;
        DispArgs args;
        int button;
    };
    const Case cases[] = {
        {"colour through MaterialDialog(0)", "MaterialDialog", {DispValue::Int(0)}, 80},
        {"texture through MaterialDialog(1)", "MaterialDialog", {DispValue::Int(1)}, 81},
        {"light", "OpenDialog", {DispValue::Int(82), DispValue::Str("")}, 82},
        {"scene tree through OnOpenTree", "OnOpenTree", {}, 84},
        {"layers", "OpenDialog", {DispValue::Int(90), DispValue::Str("")}, 90},
        // Every dialog of the table opens by its code, not only the first few.
        {"display", "OpenDialog", {DispValue::Int(87), DispValue::Str("")}, 87},
        {"model builder", "OpenDialog", {DispValue::Int(94), DispValue::Str("")}, 94},
        {"custom with its name", "OpenDialog", {DispValue::Int(95), DispValue::Str("mine")}, 95},
    };
    for (const Case &c : cases) {
        // Each button's tool state is 0 before its dialog opens and 1 after, and the factory must
        // have been asked for that button.
        EXPECT_EQ(Call("GetToolState", {DispValue::Int(c.button)}).value, DispValue::Int(0)) << c.what;
        ASSERT_TRUE(m_control.Call(c.method, c.args).ok) << c.what;
        EXPECT_TRUE(factory.requests.count(c.button)) << c.what;
        EXPECT_EQ(Call("GetToolState", {DispValue::Int(c.button)}).value, DispValue::Int(1)) << c.what;
    }
    EXPECT_EQ(factory.requests[95], "mine");
    const std::size_t asked = factory.requests.size();
    // MaterialDialog takes only 0 or 1, and OpenDialog only the codes in its table. Any other
    // value is kErrParams, and the factory is not asked.
    EXPECT_EQ(Call("MaterialDialog", {DispValue::Int(7)}).code, kErrParams);
    EXPECT_EQ(Call("OpenDialog", {DispValue::Int(77), DispValue::Str("")}).code, kErrParams);
    EXPECT_EQ(factory.requests.size(), asked) << "other values open nothing";
    // The scene configuration dialog lies outside the system: the script is
    // told so, never left with a silent null.
    const auto configuration = Call("OpenDialog", {DispValue::Int(86), DispValue::Str("")});
    EXPECT_FALSE(configuration.ok);
    EXPECT_NE(configuration.message.find("not part of this system"), std::string::npos) << configuration.message;
    EXPECT_EQ(factory.requests.size(), asked);
    EXPECT_EQ(Call("GetToolState", {DispValue::Int(96)}).value, DispValue::Int(0));
    // Closing all dialogs resets their tool states to 0.
    Facade()->GetDialogs().CloseAll();
    EXPECT_EQ(Call("GetToolState", {DispValue::Int(80)}).value, DispValue::Int(0));
    Facade()->GetDialogs().SetFactory(nullptr);
}

} // namespace

namespace {

TEST_F(NodesTest, EnableEventMakesClicksOnObjectsFireClickEventWithTheName)
{
    SgObject *box = AddObject("box", false);
    Click();
    // Clicks before EnableEvent fire no ClickEvent.
    EXPECT_EQ(Count("ClickEvent"), 0) << "not before EnableEvent";
    ASSERT_TRUE(Call("EnableEvent", {DispValue::Int(1)}).ok);
    Document()->GetSelectionHandler()->DeselectAll();
    m_events.clear();
    Click();
    ASSERT_EQ(Count("ClickEvent"), 1);
    // The event carries dispid 1 and the clicked object's name as its first parameter.
    EXPECT_EQ(m_events.back().dispid, 1);
    EXPECT_EQ(m_events.back().params[0], DispValue::Str("box"));
    // A selection a script or a command makes is no click.
    Document()->GetSelectionHandler()->DeselectAll();
    // A selection made in code fires no ClickEvent: the count stays at 1.
    Select({box});
    EXPECT_EQ(Count("ClickEvent"), 1) << "a selection nobody clicked fired ClickEvent";
    // Following the viewer's frames leaves clicks as they are.
    ASSERT_TRUE(Call("EnableEvent", {DispValue::Int(3)}).ok);
    Document()->GetSelectionHandler()->DeselectAll();
    Click();
    EXPECT_EQ(Count("ClickEvent"), 2);
    // The control gone, the selection no longer calls it.
    m_control.Destroy();
}

TEST_F(NodesTest, HideByHitOfAClosedDisplayDialogTakesNoClickFromTheControl)
{
    SgObject *box = AddObject("box", false);
    ASSERT_TRUE(Call("EnableEvent", {DispValue::Int(1)}).ok);
    {
        // The dialog is opened, armed for hide-by-hit and closed, then destroyed at the end of the
        // block.
        CDisplayDlg display(Document());
        display.Opened();
        display.OnHideByHit();
        display.OnClose();
    }
    m_events.clear();
    Document()->GetSelectionHandler()->DeselectAll();
    Click();
    Document()->GetSelectionHandler()->DeselectAll();
    Click();
    // Both clicks reach the control, and the box stays visible, so the closed dialog hides
    // nothing.
    EXPECT_EQ(Count("ClickEvent"), 2);
    EXPECT_EQ(box->m_hide.Get(), 0) << "a closed dialog still hides by hit";

    // Armed, it hides the next object and the control hears that click too.
    CDisplayDlg display(Document());
    display.OnHideByHit();
    Document()->GetSelectionHandler()->DeselectAll();
    Click();
    // The click hides the box and still fires ClickEvent, bringing the count to 3.
    EXPECT_EQ(box->m_hide.Get(), 1);
    EXPECT_EQ(Count("ClickEvent"), 3);
}

} // namespace
