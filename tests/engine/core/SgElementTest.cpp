/*
 * Tests how state elements behave as an SgState pushes and pops levels, covering the atom,
 * replaced and accumulated kinds. The fixture drives one StateTestAction and two nodes. It writes
 * through each element class's static Set or Reset and reads back through Get or the element held
 * in the class's slot. The signature tests check SgAccumulatedContext word by word. The last test
 * checks that a copy made by CreateMatchedInfo matches again only while the data its kind compares
 * is unchanged.
 */
#include "engine/core/SgElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgRef.h"
#include "tests/engine/core/StateTestSupport.h"

namespace {

// Builds a matrix whose only move is x along the first axis, in row 0, column 3; every other entry
// is that of a default Mat4, which the product test below uses as its identity case.
Mat4 Translation(double x)
{
    Mat4 m;
    m.Set(0, 3, x);
    return m;
}

class SgElementTest : public ::testing::Test {
protected:
    // The element classes are registered once for the whole suite, before any fixture builds its
    // action and state.
    static void SetUpTestSuite() { InitStateTestClasses(); }

    SgState *State() { return m_action.GetState(); }
    // Reads the element now in Element's slot directly, so a test can compare element identity and
    // depth and not only the value.
    template <class Element>
    SgElement *Current()
    {
        return State()->GetElement(Element::ClassOffset());
    }

    StateTestAction m_action;
    // Two distinct nodes carry two distinct node ids, so a test can tell which node wrote an
    // element last.
    SgRef<StateTestNode> m_a = new StateTestNode;
    SgRef<StateTestNode> m_b = new StateTestNode;
};

TEST_F(SgElementTest, SignatureFoldsEachIdIntoTheNextWord)
{
    // Each id is folded into the next word, and word w is xor-ed with (w + 23) * id: the first 7
    // gives (0 + 23) * 7 = 161 in word 0, and the second gives (1 + 23) * 7 = 168 in word 1.
    SgAccumulatedContext context;
    context.AddId(7);
    EXPECT_EQ(context.GetWord(0), 161u);
    EXPECT_EQ(context.GetCounter(), 1);
    context.AddId(7);
    EXPECT_EQ(context.GetWord(1), 168u);
    EXPECT_EQ(context.GetCounter(), 2);

    // The sixth id goes back into word 0 and cancels the first one there.
    for (int i = 0; i < 3; ++i)
        context.AddId(0);
    // Two 7s and three 0s have filled words 0 to 4, so the counter restarts at 1 here; 161 xor 161
    // leaves 0 in word 0.
    context.AddId(7);
    EXPECT_EQ(context.GetCounter(), 1);
    EXPECT_EQ(context.GetWord(0), 0u) << "the word was not xor-ed with (0 + 23) * id";

    // A large id wraps modulo 2^32 instead of overflowing.
    SgAccumulatedContext wide;
    wide.AddId(0xFFFFFFFFu);
    // The expected value is worked out in 64 bits and cut to 32, giving the wrapped product the
    // context must store.
    EXPECT_EQ(wide.GetWord(0), static_cast<uint32_t>(23u * 0xFFFFFFFFull));

    SgAccumulatedContext sameWords;
    sameWords.AddId(0);
    sameWords.AddId(7);
    // The third id xors (2 + 23) * 0 = 0 into word 2, so both contexts hold equal words while
    // their counters are 3 and 2; Compare must therefore look at the words only.
    sameWords.AddId(0);
    SgAccumulatedContext other;
    other.AddId(0);
    other.AddId(7);
    EXPECT_TRUE(sameWords.Compare(other)) << "counters took part in the comparison";
}

TEST_F(SgElementTest, SecondWriteAtOneLevelReplacesInTheSameElement)
{
    DiffuseColorElement::Set(State(), m_a, nullptr);
    SgElement *first = Current<DiffuseColorElement>();
    // Both writes happen at depth 0, so the second reuses the element already in the slot and only
    // records m_b as its setter.
    DiffuseColorElement::Set(State(), m_b, nullptr);
    EXPECT_EQ(Current<DiffuseColorElement>(), first) << "a write at the same level made a copy";
    EXPECT_EQ(static_cast<SgReplacedElement *>(first)->GetSetterId(), static_cast<uint32_t>(m_b->GetNodeID()))
        << "the element does not name the node that wrote it last";
}

TEST_F(SgElementTest, OverrideLocksTheValueUntilItsLevelIsLeft)
{
    // m_a is marked as overriding, so its write locks the element against nodes that come after it
    // at its level and below.
    m_a->SetOveride(true);
    State()->Push();
    DrawStyleElement::Set(State(), m_a, 2);
    DrawStyleElement::Set(State(), m_b, 5);
    EXPECT_EQ(*DrawStyleElement::Get(State()), 2) << "a later node overwrote a locked element";
    State()->Push();
    DrawStyleElement::Set(State(), m_b, 6);
    EXPECT_EQ(*DrawStyleElement::Get(State()), 2) << "a deeper level overwrote a locked element";
    State()->Pop();
    State()->Pop();
    // Popping both levels drops the locked level-1 element, and the value seen is 4, the depth-0
    // value in place before any write in this test.
    EXPECT_EQ(*DrawStyleElement::Get(State()), 4);
    DrawStyleElement::Set(State(), m_b, 5);
    EXPECT_EQ(*DrawStyleElement::Get(State()), 5) << "the lock outlived the level that set it";
}

TEST_F(SgElementTest, TransformWrittenDeeperIsAProductInACopy)
{
    Mat4 one = Translation(1);
    // This first write goes at depth 0 into the element already there.
    TransformElement::Set(State(), m_a, one);
    SgElement *outer = Current<TransformElement>();
    State()->Push();
    State()->Push();
    Mat4 two = Translation(2);
    // At depth 2 the element is copied to that depth and the new matrix multiplies the inherited
    // one, so the moves add up: 1 + 2 = 3 in row 0, column 3.
    TransformElement::Set(State(), m_b, two);
    SgElement *inner = Current<TransformElement>();
    ASSERT_NE(inner, outer) << "the deeper write did not copy the element";
    EXPECT_EQ(inner->GetDepth(), 2);
    EXPECT_DOUBLE_EQ(TransformElement::Get(State())[0][3], 3.0);
    State()->Pop();
    State()->Pop();
    // After popping, the original depth-0 element is back in the slot, which is why the deeper
    // write had to go into a copy.
    EXPECT_EQ(Current<TransformElement>(), outer);
    EXPECT_DOUBLE_EQ(TransformElement::Get(State())[0][3], 1.0) << "the depth-0 matrix changed";
}

// Whether two matrices hold the same values, a NaN where the other has one.
bool SameValues(const Mat4 &a, const Mat4 &b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(a.Get(i, j) == b.Get(i, j) || (std::isnan(a.Get(i, j)) && std::isnan(b.Get(i, j)))))
                return false;
    return true;
}

Mat4 Rows(std::initializer_list<double> values)
{
    // Values fill the matrix row by row, four per row, and entries not given stay zero.
    double rows[4][4] = {};
    int k = 0;
    for (double v : values) {
        rows[k / 4][k % 4] = v;
        ++k;
    }
    return Mat4(rows);
}

// Accumulating is the matrix product, whichever way it is worked out: a
// product with a plain move is worked out apart from the others, on every
// kind of matrix it meets.
TEST_F(SgElementTest, AccumulatedTransformIsTheProductForEveryKindOfFactor)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The starting matrices cover degenerate, overflowing, infinite and NaN entries; the factors
    // cover pure moves of every size as well as non-move matrices, so both ways of working out the
    // product are met.
    const struct {
        const char *name;
        Mat4 matrix;
    } accumulated[] = {
        {"identity", Mat4()},
        {"turned, scaled and moved", Rows({0, -2, 0, 5, 3, 0, 0, -7, 0, 0, 0.5, 1e-3, 0, 0, 0, 1})},
        {"leaning, of distinct sizes", Rows({1.5, 0.25, -3e5, 1e-9, -0.75, 2e-7, 4, 8, 0.1, 0.2, 0.3, -0.4, 0, 0, 0, 1})},
        {"projective", Rows({1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0.5, -0.25, 0.125, 2})},
        {"flat (scaled to zero)", Rows({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1})},
        {"huge", Rows({1e300, 0, 0, 1e300, 0, 1e300, 0, -1e300, 0, 0, 1e300, 1, 0, 0, 0, 1})},
        {"infinite", Rows({inf, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})},
        {"not a number", Rows({1, nan, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})},
    };
    const struct {
        const char *name;
        Mat4 matrix;
    } factors[] = {
        {"no move", Mat4()},
        {"a move", Rows({1, 0, 0, -36.5636, 0, 1, 0, 34.7434, 0, 0, 1, 26.3775, 0, 0, 0, 1})},
        {"a tiny move", Rows({1, 0, 0, 1e-300, 0, 1, 0, -1e-300, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"a huge move", Rows({1, 0, 0, 1e300, 0, 1, 0, -1e300, 0, 0, 1, 1e300, 0, 0, 0, 1})},
        {"an infinite move", Rows({1, 0, 0, inf, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"a move by NaN", Rows({1, 0, 0, 0, 0, 1, 0, nan, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"a turn", Rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"a scale and a move", Rows({2, 0, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1, 0, 0, 0, 1})},
        {"projective", Rows({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5, 1})},
    };
    for (const auto &a : accumulated) {
        for (const auto &f : factors) {
            // Each pair gets its own level, pushed here and popped at the end, so one pair's write
            // never carries into the next.
            State()->Push();
            Mat4 start = a.matrix;
            // Reset replaces instead of multiplying, so the element starts from exactly a.matrix.
            TransformElement::Reset(State(), m_a, start);
            // Asked once, so that a stale cached determinant would show.
            (void)TransformElement::Get(State()).Determinant();
            Mat4 factor = f.matrix;
            TransformElement::Set(State(), m_b, factor);
            const Mat4 &result = TransformElement::Get(State());
            // The reference product comes straight from Mat4's operator*, apart from however the
            // element computes it.
            const Mat4 expected = a.matrix * f.matrix;
            EXPECT_TRUE(SameValues(result, expected)) << a.name << " times " << f.name << ": " << result
                                                      << " where the product is " << expected;
            // The cached determinant belonged to the start matrix, so after the multiply the
            // result must not report one as known.
            EXPECT_FALSE(result.IsDeterminantKnown())
                << a.name << " times " << f.name << ": the determinant of the matrix before was kept";
            State()->Pop();
        }
    }
}

TEST_F(SgElementTest, ResetKeepsOnlyTheResettingNodeInTheSignature)
{
    Mat4 one = Translation(1);
    TransformElement::Set(State(), m_a, one);
    TransformElement::Set(State(), m_b, one);
    Mat4 identity;
    // The two Sets folded both ids into the signature; Reset must drop them, fold in only m_a's id
    // and install the given identity matrix.
    TransformElement::Reset(State(), m_a, identity);

    auto *e = static_cast<TransformElement *>(Current<TransformElement>());
    SgAccumulatedContext expected;
    expected.AddId(static_cast<unsigned>(m_a->GetNodeID()));
    EXPECT_TRUE(e->GetContext().Compare(expected)) << "the signature still holds earlier contributors";
    EXPECT_TRUE(e->GetData().IsIdentity());
}

TEST_F(SgElementTest, AtomOfAnActionThatDoesNotEnableItIgnoresWrites)
{
    NoElementsAction action;
    // NoElementsAction does not enable DrawStyleElement, so the Set is dropped and Get finds no
    // value and returns nullptr.
    DrawStyleElement::Set(action.GetState(), m_a, 3);
    EXPECT_EQ(DrawStyleElement::Get(action.GetState()), nullptr);
}

TEST_F(SgElementTest, GetMarksTheElementReadAtTheStateDepth)
{
    // One push puts the state at depth 1, and Get records that depth as the read depth of the
    // element it returns.
    State()->Push();
    DrawStyleElement::Get(State());
    SgElement *e = Current<DrawStyleElement>();
    EXPECT_TRUE(e->IsRead());
    EXPECT_EQ(e->GetReadDepth(), 1);
}

// A cache keeps CreateMatchedInfo copies and later asks them whether the
// state still matches; each case changes the state between the two.
struct MatchCase {
    using Step = std::function<void(SgState *, SgNode *a, SgNode *b)>;
    const char *name;
    // classId picks the slot; before runs ahead of CreateMatchedInfo and change runs between it
    // and Matches, and a null step is skipped; matches is the answer Matches must give.
    int classId;
    Step before;
    Step change;
    bool matches;
};

TEST_F(SgElementTest, CopiesMatchWhatTheirKindCompares)
{
    // NaN is unequal to itself, so a copy of a float element holding it fails to match even with
    // no change at all.
    const float nan = std::nanf("");
    const MatchCase cases[] = {
        {"atom unchanged", DrawStyleElement::ClassID(), nullptr, nullptr, true},
        {"atom set to another value", DrawStyleElement::ClassID(), nullptr,
         [](SgState *s, SgNode *, SgNode *) { DrawStyleElement::Set(s, nullptr, 7); }, false},
        {"atom set to the same value by another node", DrawStyleElement::ClassID(), nullptr,
         [](SgState *s, SgNode *, SgNode *b) { DrawStyleElement::Set(s, b, 4); }, true},
        {"float holding NaN", CreaseAngleElement::ClassID(),
         [nan](SgState *s, SgNode *, SgNode *) { CreaseAngleElement::Set(s, nullptr, nan); }, nullptr, false},
        {"vector changed in one component", TextureCenterElement::ClassID(), nullptr,
         [](SgState *s, SgNode *, SgNode *) { TextureCenterElement::Set(s, nullptr, Vec3(0, 0, 1)); }, false},
        {"replaced, unchanged", DiffuseColorElement::ClassID(),
         [](SgState *s, SgNode *a, SgNode *) { DiffuseColorElement::Set(s, a, nullptr); }, nullptr, true},
        {"replaced, its node edited since", DiffuseColorElement::ClassID(),
         [](SgState *s, SgNode *a, SgNode *) { DiffuseColorElement::Set(s, a, nullptr); },
         [](SgState *s, SgNode *a, SgNode *) {
             // A fresh node id makes m_a count as edited, so the setter id written now differs
             // from the one in the copy, though the same node writes.
             a->AssignNodeID();
             DiffuseColorElement::Set(s, a, nullptr);
         },
         false},
        {"replaced, an unrelated element changed", DiffuseColorElement::ClassID(),
         [](SgState *s, SgNode *a, SgNode *) { DiffuseColorElement::Set(s, a, nullptr); },
         [](SgState *s, SgNode *, SgNode *b) { DrawStyleElement::Set(s, b, 1); }, true},
        {"accumulated, same matrix from another node", TransformElement::ClassID(),
         [](SgState *s, SgNode *a, SgNode *) {
             Mat4 m = Translation(1);
             // Accumulated elements compare their signature and not the matrix: the same move
             // reset by m_b leaves a signature holding m_b's id, so the copy no longer matches.
             TransformElement::Reset(s, a, m);
         },
         [](SgState *s, SgNode *, SgNode *b) {
             Mat4 m = Translation(1);
             TransformElement::Reset(s, b, m);
         },
         false},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own action, so its state starts from the defaults and no case sees
        // another's writes.
        StateTestAction action;
        SgState *state = action.GetState();
        // Class id minus the family base gives the slot index that GetElement takes.
        const int slot = c.classId - SgElement::GetBase();
        if (c.before)
            c.before(state, m_a, m_b);
        // The copy is owned here and freed at the end of each case.
        std::unique_ptr<SgElement> copy(state->GetElement(slot)->CreateMatchedInfo());
        ASSERT_NE(copy, nullptr);
        if (c.change)
            c.change(state, m_a, m_b);
        EXPECT_EQ(copy->Matches(state->GetElement(slot)), c.matches) << c.name;
    }
}

} // namespace
