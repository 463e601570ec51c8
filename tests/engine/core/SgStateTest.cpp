/*
 * Tests the state stack behind actions: pushes and pops up to the frame bound, the errors past it,
 * elements shared by pointer across a push and replaced on a deeper write, states nested in a
 * parent state, values set by nodes inside separators, and the lifetime of element values. Each
 * test takes its state from a test action (StateTestAction or NoElementsAction), and the element
 * classes behind those states are registered once by SetUpTestSuite before any test runs. A nested
 * state is started with Init on its parent, and the parent's RestoreDepth follows the nested run
 * in every test here that nests.
 */
#include "engine/core/SgState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "platform/SgError.h"
#include "tests/engine/core/OnOwnStack.h"
#include "tests/engine/core/StateTestSupport.h"

namespace {

// Sets only row 0, column 3 of a default-built matrix; the tests read that entry back as [0][3] to
// see how translations add up level by level.
Mat4 Translation(double x)
{
    Mat4 m;
    m.Set(0, 3, x);
    return m;
}

// The text of the state error that `call` throws; empty when it throws none.
template <class Call>
std::string StateErrorOf(Call call)
{
    // Only SgStateError is caught, so any other exception leaves this helper and fails the test. A
    // call that throws nothing gives the empty string, which never equals an expected message.
    try {
        call();
    } catch (const SgStateError &error) {
        return error.what();
    }
    return {};
}

class SgStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitStateTestClasses(); }

    // Element class IDs are numbered from SgElement::GetBase(), so subtracting the base gives the
    // slot index that GetElement takes; a class whose ID equals the base sits in slot 0.
    static int Slot(int classId) { return classId - SgElement::GetBase(); }
};

struct StackLimitCase {
    const char *name;
    int parentDepth; // -1: a fresh state of its own
    int pushes;      // pushes that must succeed before the next one fails
};

TEST_F(SgStateTest, PushesFillTheFramesThenFailWithTheStateUnchanged)
{
    // The fresh state ends at depth kMaxFrames - 1 (0 + kMaxFrames - 1). The nested state ends at
    // depth kMaxFrames, because its count starts from the parent's 10: 10 + (kMaxFrames - 10).
    const StackLimitCase cases[] = {
        {"fresh state", -1, SgState::kMaxFrames - 1},
        {"nested state started at depth 10", 10, SgState::kMaxFrames - 10},
    };
    for (const StackLimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        StateTestAction outer;
        StateTestAction inner;
        SgState *state = outer.GetState();
        // The depth the state must come back to after its pops; a pop below it is refused.
        const int start = c.parentDepth < 0 ? 0 : c.parentDepth;
        // The outer state is pushed parentDepth times before Init, so the nested state begins at
        // that depth rather than at 0.
        if (c.parentDepth >= 0) {
            for (int i = 0; i < c.parentDepth; ++i)
                outer.GetState()->Push();
            state = inner.GetState();
            state->Init(outer.GetState());
            EXPECT_EQ(state->GetDepth(), c.parentDepth) << "a nested state starts at its parent's depth";
        }
        for (int i = 0; i < c.pushes; ++i)
            ASSERT_NO_THROW(state->Push()) << "push " << i + 1 << " of " << c.pushes;
        // The refused push must throw the state error and leave the depth unchanged, which the
        // next check confirms.
        EXPECT_EQ(StateErrorOf([&] { state->Push(); }), "SgState::Push - Not enought stack storage");
        EXPECT_EQ(state->GetDepth(), start + c.pushes) << "the refused push changed the depth";

        // Popping exactly the pushes made returns the state to its starting depth. One more pop is
        // refused even for a nested state whose parent sits deeper, so a nested state never pops
        // into its parent's frames.
        for (int i = 0; i < c.pushes; ++i)
            ASSERT_NO_THROW(state->Pop()) << "pop " << i + 1 << " of " << c.pushes;
        EXPECT_EQ(StateErrorOf([&] { state->Pop(); }), "SgState::Pop - Already at the top")
            << "a state popped below its starting frame";
        EXPECT_EQ(state->GetDepth(), start);
        // Gives the outer state's shared elements their own depths back before the next case
        // reuses fresh actions.
        if (c.parentDepth >= 0)
            outer.GetState()->RestoreDepth();
    }
}

TEST_F(SgStateTest, PushSharesElementsAndPopBringsBackTheOuterOnes)
{
    StateTestAction action;
    SgState *state = action.GetState();
    SgRef<StateTestNode> node = new StateTestNode;
    const int slot = Slot(DrawStyleElement::ClassID());
    // Taken at depth 0; the checks below compare slot pointers against it to tell a shared element
    // from a new one.
    SgElement *outer = state->GetElement(slot);
    ASSERT_NE(outer, nullptr) << "an enabled element is missing from a fresh state";

    state->Push();
    EXPECT_EQ(state->GetElement(slot), outer) << "Push copied an element instead of its pointer";
    // The first Set after the push must put a new element in the slot. Writing into the shared one
    // would change the value that Pop is expected to bring back.
    DrawStyleElement::Set(state, node, 2);
    EXPECT_NE(state->GetElement(slot), outer) << "a write at a deeper level changed the outer element";
    EXPECT_EQ(*DrawStyleElement::Get(state), 2);

    state->Pop();
    EXPECT_EQ(state->GetElement(slot), outer);
    // 4 is the draw style the fresh test action starts with, which must survive the deeper write.
    EXPECT_EQ(*DrawStyleElement::Get(state), 4) << "the outer value was not restored by Pop";
}

TEST_F(SgStateTest, ActionEnablingNoElementLeavesEverySlotEmpty)
{
    NoElementsAction action;
    SgState *state = action.GetState();
    // A count of at least 60 shows the element classes were registered by SetUpTestSuite before
    // the state was built. Without that the loop below would check no slots at all.
    ASSERT_GE(state->GetSlotCount(), 60) << "the element classes were not registered before the state";
    for (int slot = 0; slot < state->GetSlotCount(); ++slot)
        EXPECT_EQ(state->GetElement(slot), nullptr) << "slot " << slot;
    // Indices outside the slot table, -1 and kMaxSlots + 5, must give null like any slot the
    // action leaves empty.
    EXPECT_EQ(state->GetElement(-1), nullptr);
    EXPECT_EQ(state->GetElement(SgState::kMaxSlots + 5), nullptr);
}

TEST_F(SgStateTest, NestedInitLeavesSlotsThatTheParentLacksEmpty)
{
    NoElementsAction outer;
    StateTestAction owner;
    SgState nested(&owner);
    // The parent enables no elements, so the nested state finds nothing to share. RestoreDepth
    // still follows, as after every nested Init.
    nested.Init(outer.GetState());
    for (int slot = 0; slot < nested.GetSlotCount(); ++slot)
        EXPECT_EQ(nested.GetElement(slot), nullptr) << "slot " << slot << " filled without the parent having it";
    outer.GetState()->RestoreDepth();
}

TEST_F(SgStateTest, NestedRunLeavesTheParentsValuesAndDepthsAlone)
{
    StateTestAction outer;
    SgState *parent = outer.GetState();
    SgRef<StateTestNode> node = new StateTestNode;
    Mat4 one = Translation(1);
    TransformElement::Set(parent, node, one);
    // Saved at depth 0 so the test can check, after the nested run, that this same element went
    // back to depth 0.
    SgElement *rootElement = parent->GetElement(Slot(TransformElement::ClassID()));
    // Two pushes put the parent at depth 2, and the nested state starts there while still sharing
    // the depth-0 transform element.
    parent->Push();
    parent->Push();

    {
        StateTestAction nestedAction;
        SgState *nested = nestedAction.GetState();
        nested->Init(parent);
        EXPECT_EQ(nested->GetElement(Slot(TransformElement::ClassID())), rootElement)
            << "the nested state does not share the parent's element";
        nested->Push();
        Mat4 five = Translation(5);
        TransformElement::Set(nested, node, five);
        // Translations accumulate: the parent's 1 plus the nested 5 gives 6 in entry [0][3].
        EXPECT_DOUBLE_EQ(TransformElement::Get(nested)[0][3], 6.0);
        nested->Pop();
        // Runs after the nested state's pop and while the nested action is still alive, so the
        // shared element's depth is reset before the parent writes again.
        parent->RestoreDepth();
    }
    EXPECT_EQ(rootElement->GetDepth(), 0) << "RestoreDepth did not give the shared element its depth back";
    EXPECT_DOUBLE_EQ(TransformElement::Get(parent)[0][3], 1.0) << "the nested run changed the parent's value";

    // With its depth restored, the element is copied on this deeper write,
    // so the root level keeps its matrix.
    Mat4 two = Translation(2);
    TransformElement::Set(parent, node, two);
    parent->Pop();
    parent->Pop();
    EXPECT_DOUBLE_EQ(TransformElement::Get(parent)[0][3], 1.0) << "a write at depth 2 reached depth 0";
}

// On a thread whose stack takes the deepest state (as the host's commands
// have), the state's own bound is met first.
TEST_F(SgStateTest, OverflowInsideApplyFailsTheActionAndLeavesItUsable)
{
    // The traversal recurses once per nested separator. The thread gets 1 << 30 bytes of stack so
    // that the state's frame bound, not the machine stack, is what stops it.
    RunOnOwnStack(size_t{1} << 30, [] {
        // As many nested separators as there are frames: all pushes but the
        // innermost one's fit.
        SgRef<SgSeparator> root = new SgSeparator;
        SgSeparator *innermost = root;
        int deepestSeen = 0;
        // Builds root plus kMaxFrames - 1 nested separators. The probe sits in the separator made
        // at i = kMaxFrames - 2, where the test expects depth kMaxFrames - 1. The separator made
        // at i = kMaxFrames - 1 then needs one push more than a fresh state allows.
        for (int i = 1; i < SgState::kMaxFrames; ++i) {
            auto *next = new SgSeparator;
            if (i == SgState::kMaxFrames - 2) {
                auto *probe = new StateTestNode;
                probe->m_visit = [&](SgAction *a, StateTestNode *) { deepestSeen = a->GetState()->GetDepth(); };
                next->AddChild(probe);
            }
            innermost->AddChild(next);
            innermost = next;
        }

        StateTestAction action;
        EXPECT_FALSE(action.Apply(root)) << "an overflowing traversal reported success";
        EXPECT_EQ(action.GetError(), "SgState::Push - Not enought stack storage");
        EXPECT_EQ(deepestSeen, SgState::kMaxFrames - 1) << "the traversal did not get as deep as the frames allow";
        // Apply must unwind every push it made before reporting the failure, or the action could
        // not be reused for the shallow graph below.
        EXPECT_EQ(action.GetState()->GetDepth(), 0) << "the failed traversal left the state pushed";

        // The same action runs a graph that fits.
        SgRef<SgSeparator> shallow = new SgSeparator;
        shallow->AddChild(new SgSeparator);
        EXPECT_TRUE(action.Apply(shallow)) << action.GetError();
    });
}

TEST_F(SgStateTest, ValuesAccumulateInsideSeparatorsAndRestoreAfterThem)
{
    // root: [T(1), DrawStyle 1, sep: [T(2), DrawStyle 2, probe], probe]
    SgRef<SgSeparator> root = new SgSeparator;
    // Each helper returns a node whose visit sets one state value when the action reaches it. The
    // node is handed to AddChild as a raw pointer.
    auto transform = [](double x) {
        auto *node = new StateTestNode;
        node->m_visit = [x](SgAction *a, StateTestNode *self) {
            Mat4 m = Translation(x);
            TransformElement::Set(a->GetState(), self, m);
        };
        return node;
    };
    auto drawStyle = [](int style) {
        auto *node = new StateTestNode;
        node->m_visit = [style](SgAction *a, StateTestNode *self) {
            DrawStyleElement::Set(a->GetState(), self, style);
        };
        return node;
    };
    struct Seen {
        double x;
        int style;
    };
    std::vector<Seen> seen;
    // The probe records the transform's x translation and the draw style that the action sees at
    // the probe's place in the graph.
    auto probe = [&seen]() {
        auto *node = new StateTestNode;
        node->m_visit = [&seen](SgAction *a, StateTestNode *) {
            seen.push_back({GetActionTransform(a)[0][3], GetActionDrawStyle(a)});
        };
        return node;
    };
    auto *inner = new SgSeparator;
    inner->AddChild(transform(2));
    inner->AddChild(drawStyle(2));
    inner->AddChild(probe());
    root->AddChild(transform(1));
    root->AddChild(drawStyle(1));
    root->AddChild(inner);
    root->AddChild(probe());

    StateTestAction action;
    ASSERT_TRUE(action.Apply(root)) << action.GetError();
    ASSERT_EQ(seen.size(), 2u);
    // The inner probe sees T(1) then T(2) applied, giving 3, and the inner draw style 2 replacing
    // the outer 1.
    EXPECT_DOUBLE_EQ(seen[0].x, 3.0) << "the inner transform did not accumulate onto the outer one";
    EXPECT_EQ(seen[0].style, 2);
    EXPECT_DOUBLE_EQ(seen[1].x, 1.0) << "the separator did not restore the transform";
    EXPECT_EQ(seen[1].style, 1) << "the separator did not restore the draw style";
    // Apply's writes are all made inside the root separator, so the action's own state must still
    // hold translation 0 afterwards.
    EXPECT_DOUBLE_EQ(GetActionTransform(&action)[0][3], 0.0) << "the action's own state kept a write";
}

TEST_F(SgStateTest, ElementsOwningHeapDataAreDestroyedWithTheirLevel)
{
    // s_live counts CountedValue objects alive. before is read before the action exists and
    // atStart after it, so the final check covers values that the action's own creation brought
    // into being.
    const int before = CountedValue::s_live;
    SgRef<StateTestNode> node = new StateTestNode;
    {
        StateTestAction action;
        SgState *state = action.GetState();
        const int atStart = CountedValue::s_live;
        CountedElement::Set(state, node, CountedValue("root level"));
        state->Push();
        CountedElement::Set(state, node, CountedValue("level 1"));
        state->Push();
        CountedElement::Set(state, node, CountedValue("level 2"));
        // The counts treat the root-level Set as replacing a value already counted at atStart,
        // while levels 1 and 2 each add one copy that their Pop must destroy.
        EXPECT_EQ(CountedValue::s_live, atStart + 2);
        state->Pop();
        EXPECT_EQ(CountedValue::s_live, atStart + 1) << "the level-2 copy survived its Pop";
        state->Pop();
        EXPECT_EQ(CountedValue::s_live, atStart) << "the level-1 copy survived its Pop";
        EXPECT_EQ(CountedElement::Get(state).text, "root level");
        state->Push();
        // This value is left at a pushed level, so destroying the action must free it together
        // with the root-level value; the check after the block counts both.
        CountedElement::Set(state, node, CountedValue("left pushed"));
    }
    EXPECT_EQ(CountedValue::s_live, before) << "the action's end left element values alive";
}

} // namespace
