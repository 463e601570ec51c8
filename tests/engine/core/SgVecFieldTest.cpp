// Array fields: their text form, the edit bracket (one undo record and one
// notice per operation), index checks, node-pointer elements and the module
// hooks through which a dataflow source drives an array.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/EngineTestClasses.h"
#include "tests/engine/core/TestNodes.h"
#include "engine/core/DxInput.h"
#include "engine/core/DxOutput.h"
#include "engine/core/SgVecField.h"
#include "platform/SgDiagHandler.h"
#include "tests/support/ChunkedText.h"

namespace {

// A node with one array field of each kind the tests touch; counts its notices.
class VecFieldTestNode : public SgNode {
    // Declares the class to the type system. RegisterVecFieldTestClasses calls InitClass, which
    // must run before a node of this class is built.
    SG_CLASS_HEADER(VecFieldTestNode, SgFieldMngr)
    VecFieldTestNode()
    {
        // Each array field is added under a name, so the node's field list holds int, vector,
        // colour, string, node-pointer and function-reference arrays.
        AddField(m_indices, "indices");
        AddField(m_points, "points");
        AddField(m_colors, "colors");
        AddField(m_names, "names");
        AddField(m_refs, "refs");
        AddField(m_curves, "curves");
    }

    // Counts each change notice before passing it on, so a test can check that one edit sends
    // exactly one notice.
    void OnChange(SgField *field) override
    {
        ++m_changes;
        SgNode::OnChange(field);
    }

    SgVFInt m_indices;
    SgVFVec3 m_points;
    SgVFColor m_colors;
    SgVFStr m_names;
    SgVFNodePtr m_refs;
    SgVFR1FuncRef m_curves;
    // RecordedNode::Forget resets this between a test's setup and the step it checks.
    int m_changes = 0;

protected:
    // Protected, so the node cannot be deleted directly; the tests hold it through SgRef.
    ~VecFieldTestNode() override = default;
};
SG_CLASS_SOURCE(VecFieldTestNode, SgNode, SgFieldMngr, "VecFieldTestNode")

// A node in a document that records undo.
struct RecordedNode {
    // Attaching the node to a recording document is what makes its field edits leave undo records
    // in doc.m_records.
    RecordedNode() { node->SetDocument(&doc); }
    // Drops the records and notices made during setup, so the checks count only the step under
    // test.
    void Forget()
    {
        doc.m_records.clear();
        node->m_changes = 0;
    }
    RecordingDocument doc;
    SgRef<VecFieldTestNode> node = new VecFieldTestNode;
};

// An upstream module exposing an int array of its own.
class ArraySource : public DxModule {
public:
    // The output hands out m_values as its array and Evaluate only marks it valid. A test changes
    // what downstream pulls by changing m_values and calling Invalidate.
    ArraySource() { m_output.SetValuesArray(&m_values); }
    void Evaluate() override { m_output.Validate(); }
    DxOutput<int> m_output{this};
    std::vector<int> m_values;
};

// Downstream of a field: counts the invalidations that reach it.
class Probe : public DxModule {
public:
    // Called once for each invalidation that reaches the input; the edit tests expect exactly one
    // per edit.
    void OnInputChange(DxInBase *input) override
    {
        ++m_pushes;
        DxModule::OnInputChange(input);
    }
    DxInput<int> m_input{this};
    int m_pushes = 0;
};

// first and last pick the elements written. With last = -1 the write runs to the array's end, and
// the range test shows that only a whole-array write gets the brackets.
template <class F>
std::string Written(F &field, int first = 0, int last = -1)
{
    std::ostringstream out;
    field.WriteToStream(out, first, last);
    return out.str();
}

std::string Rest(std::istream &in)
{
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What reading a list into a field gives, read from `text` in blocks of
// `chunk` characters: the values, whether the stream failed, the elements
// passed over (with a scope that passes bad ones over) and the text left.
template <class Value>
struct ListReading {
    std::vector<Value> values;
    bool failed = false;
    int passedOver = 0;
    std::string firstPassedOver;
    std::string rest;
    // The defaulted equality compares every member, so two readings match only when they agree on
    // values, failure, passed-over elements and leftover text.
    bool operator==(const ListReading &) const = default;
};

template <class Field, class Value>
ListReading<Value> ReadListInBlocks(const std::string &text, size_t chunk, bool passOver, const Value &initial)
{
    // The scope exists only for passOver reads. While it lives, GetCount and GetFirst report the
    // elements that were passed over, and the field reads the list through it.
    std::optional<SgSceneText::BadElementScope> scope;
    if (passOver)
        scope.emplace();
    // The field starts holding the single initial value, so a failed read that keeps the field
    // shows up as that one value, for example {99} in the int tests.
    Field field(initial, nullptr);
    ChunkedText buffer(text, chunk);
    std::istream in(&buffer);
    // false: the read makes no undo record, and the field has no node, so nothing is notified.
    field.ReadFromStream(in, false);
    return {field.GetValues(), in.fail(), scope ? scope->GetCount() : 0, scope ? scope->GetFirst() : std::string(),
            Rest(in)};
}

} // namespace

// Registers the shared test classes and then this file's node class. It runs before every test, so
// it must tolerate being called again.
void RegisterVecFieldTestClasses()
{
    InitTestClasses();
    VecFieldTestNode::InitClass();
}

class SgVecFieldTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterVecFieldTestClasses(); }
};

TEST_F(SgVecFieldTest, IntArrayTextsReadAsTheirElements)
{
    struct Case {
        const char *text;
        std::vector<int> values;
        const char *written;
    } cases[] = {
        {"[1,,2,3,]", {1, 2, 3}, "[1 , 2 , 3]"},
        {"[1 2 3]", {1, 2, 3}, "[1 , 2 , 3]"},
        {"[ 1 , 2 , 3 , ]", {1, 2, 3}, "[1 , 2 , 3]"},
        {"[1,\n# a comment ] with a bracket\n2\n,3]", {1, 2, 3}, "[1 , 2 , 3]"},
        {"[1 [2] 3]", {1, 2}, "[1 , 2]"},
        {"  7", {7}, "[7]"},
        {"[]", {}, "[]"},
    };
    // Doubled and trailing commas are passed over, and a ] inside a comment does not close the
    // list. A nested [ is skipped, so in "[1 [2] 3]" the first ] ends the list at {1, 2}. A bare
    // number reads as a one-element array.
    for (const Case &c : cases) {
        // Every case replaces the starting 99, including "[]", which empties the field.
        SgVFInt field(99, nullptr);
        std::istringstream in(c.text);
        field.ReadFromStream(in, false);
        EXPECT_FALSE(in.fail()) << "reading " << c.text;
        EXPECT_EQ(field.GetValues(), c.values) << "reading " << c.text;
        EXPECT_EQ(Written(field), c.written) << "writing what " << c.text << " gave";
    }
}

// Index lists of every shape an element or what stands between two can
// take, long enough that the in-place reader takes most of them: read from
// one buffer, in blocks of many sizes, and a character at a time (which
// leaves every element to the stream), they give the same array, the same
// failure, the same passed-over elements and leave the same text.
TEST_F(SgVecFieldTest, IntArraysReadTheSameInPlaceAndThroughTheStream)
{
    // Every plain element fits an int, so std::stoi gives its expected value; leading zeros and a
    // leading + are included.
    const std::vector<std::string> plain = {"0",        "7",         "-1",         "42",         "-0",
                                            "322",      "-4096",     "103040",     "1234567",    "-7654321",
                                            "12345678", "-87654321", "123456789",  "2147483647", "-2147483648",
                                            "0000007",  "+5",        "00000000012"};
    // Elements that overflow int, carry a hex prefix, a fraction or an exponent, or are no number
    // at all. They are not added to the expected array.
    const std::vector<std::string> odd = {"2147483648", "-2147483649", "9999999999", "0x1A", "1.5",   "3e2",
                                          "12x",        "-",           "--1",        "1-2", "7.",    "+-3",
                                          "1,2.5",      "1.2.3"};
    // The comment gap holds a ] that must not close the list. The empty gap is turned into a space
    // below, because two elements with nothing between them would read as one number.
    const std::vector<std::string> between = {", ", ",\n      ", " ", "\t", ",,", " ,\r\n", "\n# a ] comment\n", ""};
    using Result = ListReading<int>;
    auto read = [](const std::string &text, size_t chunk, bool passOver) {
        return ReadListInBlocks<SgVFInt>(text, chunk, passOver, 99);
    };
    // A fixed seed makes every round's text the same on each run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    for (int round = 0; round < 60; ++round) {
        // Plain lists first; later rounds mix in elements the in-place
        // readers leave to the stream.
        const bool mixed = round >= 20;
        std::string text = "[";
        std::vector<int> expected;
        for (int i = 0; i < 40; ++i) {
            // In mixed rounds about one element in eight is taken from the odd list.
            const bool isOdd = mixed && random() % 8 == 0;
            const std::string &element = isOdd ? odd[random() % odd.size()] : plain[random() % plain.size()];
            if (!isOdd)
                expected.push_back(std::stoi(element));
            std::string gap = between[random() % between.size()];
            if (gap.empty())
                gap = " ";
            text += element + gap;
        }
        // A list the text cuts short fails and leaves the field as it was.
        const bool closes = random() % 4 != 0;
        // Three lists in four are closed and followed by " 5 rest", which checks that reading
        // stops at the ]. An unclosed list runs into the end of the text.
        text += closes ? "] 5 rest" : "";
        for (bool passOver : {false, true}) {
            // One character per block leaves every element to the stream reader, so this reading
            // is the reference that every other block size must match.
            const Result oneAtATime = read(text, 1, passOver);
            // Only plain rounds have a known result: a closed list gives the 40 values, and an
            // unclosed one fails and keeps {99}.
            if (!mixed) {
                EXPECT_EQ(oneAtATime.values, closes ? expected : std::vector<int>{99}) << text;
                EXPECT_EQ(oneAtATime.failed, !closes) << text;
            }
            // The last size, text.size(), puts the whole list in one block.
            for (size_t chunk : {size_t(7), size_t(16), size_t(17), size_t(31), size_t(64), size_t(100), size_t(257),
                                 text.size()}) {
                SCOPED_TRACE(text + "\n in blocks of " + std::to_string(chunk) + (passOver ? ", passing over" : ""));
                EXPECT_TRUE(read(text, chunk, passOver) == oneAtATime);
            }
        }
    }
}

// Point lists as mesh writers give them ("-1.605000 -1.605000 0.045950,"),
// with coordinates and gaps of every other kind mixed in: read from one
// buffer, in blocks of many sizes (the tight point loop needs 64 characters
// ahead) and a character at a time, they give the same points to the bit,
// the same failure, the same passed-over elements and leave the same text.
TEST_F(SgVecFieldTest, PointArraysReadTheSameInPlaceAndThroughTheStream)
{
    // Coordinates in fixed-point form, including -0.000000 and "7." with no digits after the
    // point.
    const std::vector<std::string> plain = {"-1.605000", "0.045950", "1.5",       "-0.000000", "7.",
                                            "1234567.1234567", "-9.9999999", "0.0000001", "12.25", "-3.0"};
    // Coordinates in other forms: signs, a missing leading digit, exponents, a hex prefix, values
    // outside double's range, infinities and NaN.
    const std::vector<std::string> other = {"0",     "+1.5",  ".5",      "1e3",        "-2.5E-2",  "0x1F",
                                            "12345678.5", "1.12345678", "123456789012.5", "1e400", "-1e400",
                                            "inf",   "nan",   "-inf",    "00000001.000001"};
    // Elements that do not read as a number, for the rounds that test failures and passing over.
    const std::vector<std::string> odd = {"1.2.3", "abc", "1.5x", "--1", "1e", "(1"};
    // Gaps between the three coordinates of one point; the spaces are repeated so they come up
    // more often.
    const std::vector<std::string> inner = {" ", " ", " ", "  ", ", ", "\t", ",", "\n"};
    const std::vector<std::string> between = {",\n      ", ",\n      ", ", ", " ", ",,", " ,\r\n", "\n# a ] comment\n"};
    struct Result {
        std::vector<std::uint64_t> bits;
        bool failed;
        int passedOver;
        std::string firstPassedOver;
        std::string rest;
        bool operator==(const Result &) const = default;
    };
    auto read = [](const std::string &text, size_t chunk, bool passOver) {
        // Each field starts holding (9, 9, 9), so a read that keeps the field gives three values.
        ListReading<Vec3> r = ReadListInBlocks<SgVFVec3>(text, chunk, passOver, Vec3(9, 9, 9));
        // Compared to the bit: -0 and the NaNs would pass an equality.
        Result result{{}, r.failed, r.passedOver, std::move(r.firstPassedOver), std::move(r.rest)};
        // Each coordinate is stored as its 64-bit pattern, so -0 differs from 0 and NaNs are
        // compared by their bits.
        for (const Vec3 &point : r.values)
            for (double c : {point.x, point.y, point.z})
                result.bits.push_back(std::bit_cast<std::uint64_t>(c));
        return result;
    };
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        // Plain points first; later rounds mix in other numbers, gaps and
        // elements that do not read.
        const int kind = round < 20 ? 0 : round < 40 ? 1 : 2;
        std::string text = "[";
        for (int i = 0; i < 30; ++i) {
            for (int c = 0; c < 3; ++c) {
                // pick ranges over 0 to 15, so in kinds 1 and 2 a coordinate is taken from other
                // with chance 1/16, and in kind 2 from odd with another 1/16.
                const unsigned pick = static_cast<unsigned>(random() % 16);
                const std::string &number = kind >= 1 && pick == 0   ? other[random() % other.size()]
                                            : kind == 2 && pick == 1 ? odd[random() % odd.size()]
                                                                     : plain[random() % plain.size()];
                text += number + (c < 2 ? (kind >= 1 ? inner[random() % inner.size()] : " ") : "");
            }
            // Kind 0 always uses the comma and line-end gap that the mesh-writer form has.
            text += kind >= 1 ? between[random() % between.size()] : between[0];
        }
        const bool closes = random() % 4 != 0;
        text += closes ? "] 5 rest" : "";
        for (bool passOver : {false, true}) {
            const Result oneAtATime = read(text, 1, passOver);
            if (kind == 0) {
                // A closed list of 30 points gives 90 coordinates. An unclosed one fails and keeps
                // the single initial point, 3 coordinates.
                EXPECT_EQ(oneAtATime.bits.size(), closes ? 90u : 3u) << text;
            }
            // Sizes 64 and 65 sit at the look-ahead the point loop needs and just past it; 128 is
            // twice that look-ahead.
            for (size_t chunk : {size_t(7), size_t(17), size_t(64), size_t(65), size_t(100), size_t(128), size_t(257),
                                 text.size()}) {
                SCOPED_TRACE(text + "\n in blocks of " + std::to_string(chunk) + (passOver ? ", passing over" : ""));
                EXPECT_TRUE(read(text, chunk, passOver) == oneAtATime);
            }
        }
    }
}

TEST_F(SgVecFieldTest, ReadStopsAtTheClosingBracket)
{
    SgVFInt field;
    std::istringstream in("[1,2] 5");
    field.ReadFromStream(in, false);
    EXPECT_EQ(field.GetValues(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Rest(in), " 5");
}

TEST_F(SgVecFieldTest, MalformedTextFailsAndKeepsTheField)
{
    struct Case {
        const char *text;
        const char *why;
    } cases[] = {
        {"[1, 2", "stream ends before ]"},
        {"[1, 2 # the bracket is in a comment ]", "comment hides the ]"},
        {"[1, x, 2]", "an element that is no number"},
        {"", "nothing at all"},
        {"   \n ", "only blanks"},
        {"[1 [2", "nested opening without a close"},
    };
    for (const Case &c : cases) {
        RecordedNode r;
        // Each case starts from {4, 5}, so a kept field is told apart from one that a bad read
        // emptied or changed.
        const int start[] = {4, 5};
        r.node->m_indices.SetVals(2, start);
        r.Forget();
        std::istringstream in(c.text);
        // Read with undo requested. A refused text must still leave no record and send no notice.
        r.node->m_indices.ReadFromStream(in, true);
        EXPECT_TRUE(in.fail()) << c.why << ": the failure shows in the stream";
        EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{4, 5})) << c.why;
        EXPECT_EQ(r.doc.m_records.size(), 0u) << c.why;
        EXPECT_EQ(r.node->m_changes, 0) << c.why;
    }
}

TEST_F(SgVecFieldTest, MalformedVectorAndStringTextsFail)
{
    // The fields start holding one element each, and after all the refused reads those elements
    // must still be there.
    SgVFVec3 points(Vec3(1, 1, 1), nullptr);
    SgVFStr names(std::string("kept"), nullptr);
    struct Case {
        SgField *field;
        const char *text;
        const char *why;
    } cases[] = {
        {&points, "[(1,2,3) (4,5]", "tuple without its )"},
        {&points, "[(1,2,3)", "list without its ]"},
        {&names, "[\"abc , \"def\"]", "quote closed by the next element's quote, then def is no element end"},
        {&names, "[\"abc", "quote that never closes"},
    };
    for (const Case &c : cases) {
        std::istringstream in(c.text);
        c.field->ReadFromStream(in, false);
        EXPECT_TRUE(in.fail()) << c.why;
    }
    EXPECT_EQ(points.GetValues(), std::vector<Vec3>{Vec3(1, 1, 1)});
    EXPECT_EQ(names.GetValues(), std::vector<std::string>{"kept"});
}

TEST_F(SgVecFieldTest, VectorAndColourArraysReadTheirTuples)
{
    SgVFVec3 points;
    std::istringstream vin("[(0,0,0) (1,2.5,-3)]");
    points.ReadFromStream(vin, false);
    EXPECT_EQ(points.GetValues(), (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1, 2.5, -3)}));
    EXPECT_EQ(Written(points), "[(0,0,0) , (1,2.5,-3)]");

    SgVFColor colors;
    std::istringstream cin("[(1,0,0,0.5) (0,1,0)]");
    colors.ReadFromStream(cin, false);
    ASSERT_EQ(colors.GetCount(), 2);
    EXPECT_EQ(colors.GetValue(0), Color(1, 0, 0, 0.5));
    // The second tuple gives three components, and its alpha is taken from the element before it,
    // 0.5.
    EXPECT_EQ(colors.GetValue(1), Color(0, 1, 0, 0.5)) << "a colour without alpha takes the alpha before it";
    EXPECT_EQ(Written(colors), "[(1,0,0,0.5) , (0,1,0,0.5)]");
}

TEST_F(SgVecFieldTest, StringArraysRoundTripQuoted)
{
    struct Case {
        std::vector<std::string> values;
        const char *written;
    } cases[] = {
        {{"a", "b c", ""}, "[\"a\" , \"b c\" , \"\"]"},
        {{"comma, and ]"}, "[\"comma, and ]\"]"},
        {{}, "[]"},
    };
    for (const Case &c : cases) {
        // back starts holding "old", so reading "[]" must empty it and reading any other list must
        // replace the old value.
        SgVFStr field, back(std::string("old"), nullptr);
        field.SetVals(static_cast<int>(c.values.size()), c.values.data());
        const std::string text = Written(field);
        EXPECT_EQ(text, c.written);
        std::istringstream in(text);
        back.ReadFromStream(in, false);
        EXPECT_EQ(back.GetValues(), c.values) << "read back from " << text;
    }
}

TEST_F(SgVecFieldTest, TextThatCannotReadBackIsRefusedBeforeAnythingIsWritten)
{
    // The second string holds quotes, and writing it is refused with SgError before any character
    // reaches the stream, including the "fine" element before it.
    SgVFStr names;
    names.AddVal1("fine");
    names.AddVal1("say \"hi\"");
    std::ostringstream out;
    EXPECT_THROW(names.WriteToStream(out, 0, -1), SgError);
    EXPECT_EQ(out.str(), "");

    SgRef<TestShape> shape = new TestShape;
    SgVFNodePtr refs;
    // A node-pointer element has no text form, so a non-empty array is refused. Once it is
    // emptied, it writes as "[]".
    refs.AddVal1(NodePtr(shape.get()));
    EXPECT_THROW(refs.WriteToStream(out, 0, -1), SgError) << "node elements have no text";
    EXPECT_EQ(out.str(), "");
    refs.RemoveAll();
    EXPECT_EQ(Written(refs), "[]");
}

TEST_F(SgVecFieldTest, NodePointerArraysReadOnlyEmptyLists)
{
    SgRef<TestShape> shape = new TestShape;
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"[]", true},
        {"[ , # nothing\n ]", true},
        {"[Shape]", false},
        {"Shape", false},
        {"[", false},
    };
    for (const Case &c : cases) {
        // Each field starts holding one pointer to shape, so a refused text shows as a count of 1
        // and an accepted one as 0.
        SgVFNodePtr refs(NodePtr(shape.get()), nullptr);
        std::istringstream in(c.text);
        refs.ReadFromStream(in, false);
        EXPECT_EQ(!in.fail(), c.ok) << c.text;
        EXPECT_EQ(refs.GetCount(), c.ok ? 0 : 1) << c.text << ": a refused text keeps the node";
    }
}

TEST_F(SgVecFieldTest, FunctionArraysRoundTripByClassName)
{
    // Elements read and write as class names. An unknown name reads as a null element, written
    // NULL, and the text NULL also reads as null.
    struct Case {
        const char *text;
        std::vector<bool> present;
        const char *written;
    } cases[] = {
        {"[SinFunc , SinFunc]", {true, true}, "[SinFunc , SinFunc]"},
        {"[SinFunc,SinFunc]", {true, true}, "[SinFunc , SinFunc]"},
        {"[SinFunc , NoSuchFunc , SinFunc]", {true, false, true}, "[SinFunc , NULL , SinFunc]"},
        {"[NULL SinFunc]", {false, true}, "[NULL , SinFunc]"},
    };
    for (const Case &c : cases) {
        SgVFR1FuncRef curves;
        std::istringstream in(c.text);
        curves.ReadFromStream(in, false);
        ASSERT_FALSE(in.fail()) << c.text;
        ASSERT_EQ(curves.GetCount(), static_cast<int>(c.present.size())) << c.text;
        for (int i = 0; i < curves.GetCount(); ++i) {
            const R1Func *f = curves.GetValue(i).get();
            EXPECT_EQ(f != nullptr, c.present[i]) << c.text << " element " << i;
            if (f) {
                EXPECT_STREQ(f->GetClassName(), "SinFunc");
            }
        }
        // The two SinFunc elements must be distinct objects, so changing one leaves the other
        // alone.
        if (curves.GetCount() == 2 && c.present[0] && c.present[1]) {
            EXPECT_NE(curves.GetValue(0).get(), curves.GetValue(1).get()) << "each element is a new object";
        }
        EXPECT_EQ(Written(curves), c.written);
    }
}

// Writes with a range always start at first. In these cases a whole-array range (0..-1 or 0..2)
// gets brackets, a range that stops before the last element ends with " , " ("2 , " for 1..1), a
// range that reaches the last element ends with it, and 2..1 writes nothing.
TEST_F(SgVecFieldTest, RangeWritesFollowTheArraysLastIndex)
{
    const int values[] = {1, 2, 3};
    SgVFInt field;
    field.SetVals(3, values);
    struct Case {
        int first, last;
        const char *written;
    } cases[] = {
        {0, -1, "[1 , 2 , 3]"}, {0, 2, "[1 , 2 , 3]"}, {1, 1, "2 , "},
        {2, 2, "3"},           {1, 2, "2 , 3"},       {2, 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Written(field, c.first, c.last), c.written) << c.first << ".." << c.last;

    // last = 3 is past the last index 2 and first = -1 is before the first, so both throw
    // SgInvalidArgument before anything is written.
    for (auto [first, last] : {std::pair{0, 3}, std::pair{-1, 1}}) {
        std::ostringstream out;
        EXPECT_THROW(field.WriteToStream(out, first, last), SgInvalidArgument) << first << ".." << last;
        EXPECT_EQ(out.str(), "") << "nothing of a refused range is written";
    }
}

TEST_F(SgVecFieldTest, UndoOfAReadRestoresTheOldArray)
{
    RecordedNode r;
    const int old[] = {9, 8};
    r.node->m_indices.SetVals(2, old);
    r.Forget();

    std::istringstream in("[1,2,3]");
    r.node->m_indices.ReadFromStream(in, true);
    EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{1, 2, 3}));
    // The whole three-element read is one record and one notice, not one per element.
    ASSERT_EQ(r.doc.m_records.size(), 1u) << "one record for the whole read";
    EXPECT_EQ(r.node->m_changes, 1) << "one notice for the whole read";

    r.doc.m_records[0]->Undo();
    EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{9, 8}));
    r.doc.m_records[0]->Redo();
    EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{1, 2, 3}));

    r.Forget();
    std::istringstream quiet("[4]");
    // A read without undo still notifies once but records nothing.
    r.node->m_indices.ReadFromStream(quiet, false);
    EXPECT_EQ(r.doc.m_records.size(), 0u) << "a read without undo records nothing";
    EXPECT_EQ(r.node->m_changes, 1);
}

TEST_F(SgVecFieldTest, EachEditIsOneRecordOneNoticeAndOneInvalidation)
{
    // 1000 values are enough to check that bulk edits are one record, one notice and one
    // invalidation, whatever their element count.
    std::vector<int> thousand(1000);
    for (int i = 0; i < 1000; ++i)
        thousand[i] = i;
    struct Case {
        const char *name;
        std::function<void(SgVFInt &)> edit;
        std::vector<int> after; // empty with `count` for the long results
        int count;
    } cases[] = {
        {"AddVals", [&](SgVFInt &f) { f.AddVals(1000, thousand.data()); }, {}, 1005},
        {"SetVals", [&](SgVFInt &f) { f.SetVals(1000, thousand.data()); }, {}, 1000},
        {"RemoveAll", [](SgVFInt &f) { f.RemoveAll(); }, {}, 0},
        {"DeleteValues", [](SgVFInt &f) { f.DeleteValues(2, 3); }, {0, 1}, 2},
        {"AddVal", [](SgVFInt &f) { f.AddVal(7); }, {0, 1, 2, 3, 4, 7}, 6},
        {"SetValue", [](SgVFInt &f) { f.SetValue(1, 7); }, {0, 7, 2, 3, 4}, 5},
        {"InsertVal", [](SgVFInt &f) { f.InsertVal(1, 7); }, {0, 7, 1, 2, 3, 4}, 6},
        {"Delete", [](SgVFInt &f) { f.Delete(0); }, {1, 2, 3, 4}, 4},
        {"operator=", [](SgVFInt &f) { f = SgVFInt(3, nullptr); }, {3}, 1},
        {"SetValuePtr whole", [](SgVFInt &f) {
             // Index -1 stands for the whole array, and the pointer is read as a vector of values.
             const std::vector<int> v{5, 6};
             f.SetValuePtr(&v, -1, true, false);
         }, {5, 6}, 2},
        {"SetValuePtr element", [](SgVFInt &f) {
             // Index 6 is past the last index 4, so the array grows: element 5 gets the default 0
             // and element 6 gets 8.
             const int v = 8;
             f.SetValuePtr(&v, 6, true, false);
         }, {0, 1, 2, 3, 4, 0, 8}, 7},
        {"Interpolate", [](SgVFInt &f) {
             SgVFInt a, b;
             const int av[] = {0, 0, 0, 0, 0}, bv[] = {2, 4, 6, 8, 10};
             a.SetVals(5, av);
             b.SetVals(5, bv);
             // Halfway between all zeros and {2, 4, 6, 8, 10} gives {1, 2, 3, 4, 5}.
             f.Interpolate(&a, &b, 0.5, &f);
         }, {1, 2, 3, 4, 5}, 5},
    };
    for (const Case &c : cases) {
        RecordedNode r;
        const int start[] = {0, 1, 2, 3, 4};
        r.node->m_indices.SetVals(5, start);
        Probe probe;
        // The probe is connected through the field's output side, so every edit of the field
        // invalidates the probe's input.
        static_cast<DxOutBase &>(r.node->m_indices).Connect(probe.m_input);
        probe.m_input.GetData(); // a read validates the field's output
        const std::vector<int> before = r.node->m_indices.GetValues();
        r.Forget();

        c.edit(r.node->m_indices);

        EXPECT_EQ(r.node->m_indices.GetCount(), c.count) << c.name;
        if (!c.after.empty()) {
            EXPECT_EQ(r.node->m_indices.GetValues(), c.after) << c.name;
        }
        ASSERT_EQ(r.doc.m_records.size(), 1u) << c.name << " makes one undo record";
        EXPECT_EQ(r.node->m_changes, 1) << c.name << " sends one notice";
        EXPECT_EQ(probe.m_pushes, 1) << c.name << " invalidates downstream once";
        r.doc.m_records[0]->Undo();
        // Undo of the single record must bring back the five starting values, whatever the edit
        // did.
        EXPECT_EQ(r.node->m_indices.GetValues(), before) << "undo of " << c.name;
    }
}

// An edit that leaves every element as it was is no change to undo: it makes
// no record (a dialog that writes back what it read adds no step and leaves
// the document unmodified), as a single-value field set to its value makes none.
TEST_F(SgVecFieldTest, AnEditThatChangesNothingRecordsNothing)
{
    const int start[] = {0, 1, 2, 3, 4};
    const struct {
        const char *name;
        std::function<void(SgVFInt &)> edit;
    } cases[] = {
        {"SetValue", [](SgVFInt &f) { f.SetValue(1, 1); }},
        {"SetVals", [&](SgVFInt &f) { f.SetVals(5, start); }},
        {"operator=", [&](SgVFInt &f) {
             // Assigning an array with equal elements is no change, though the source is another
             // object.
             SgVFInt same;
             same.SetVals(5, start);
             f = same;
         }},
        {"SetValuePtr whole", [](SgVFInt &f) {
             const std::vector<int> v{0, 1, 2, 3, 4};
             f.SetValuePtr(&v, -1, true, false);
         }},
        {"SetValuePtr element", [](SgVFInt &f) {
             const int v = 4;
             // Index 4 already holds 4, so the write replaces nothing.
             f.SetValuePtr(&v, 4, true, false);
         }},
        {"edit bracket", [](SgVFInt &f) {
             // Inside the bracket the element changes and then returns to its old value, so
             // EndEdit finds no change to record.
             f.StartEdit();
             f.SetValue(0, 9);
             f.SetValue(0, 0);
             f.EndEdit();
         }},
    };
    for (const auto &c : cases) {
        RecordedNode r;
        r.node->m_indices.SetVals(5, start);
        r.Forget();
        c.edit(r.node->m_indices);
        EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{0, 1, 2, 3, 4})) << c.name;
        EXPECT_EQ(r.doc.m_records.size(), 0u) << c.name << " recorded a change of nothing";
    }
    // Colours, as a material dialog writes them back.
    RecordedNode r;
    const Color grey(0.5, 0.5, 0.5, 1.0);
    // Index 0 of the empty colour array grows it to one element, so the second Set of grey writes
    // an equal value.
    r.node->m_colors.SetValue(0, grey);
    r.Forget();
    r.node->m_colors.SetValue(0, grey);
    EXPECT_EQ(r.doc.m_records.size(), 0u);
    r.node->m_colors.SetValue(0, Color(0.5, 0.5, 0.5, 0.9));
    EXPECT_EQ(r.doc.m_records.size(), 1u) << "a change of alpha alone is a change";
}

// An edit of a few elements of a long array is recorded as those elements:
// undo and redo give back exactly the arrays before and after, and what the
// record holds grows with the edit, not with the array.
TEST_F(SgVecFieldTest, ElementEditsOfALongArrayRecordOnlyWhatChanged)
{
    constexpr int kLong = 10000;
    const Vec3 v(-1, -2, -3);
    // Three copies of the same point, for the AddVals case.
    const Vec3 three[] = {v, v, v};
    struct Case {
        const char *name;
        std::function<void(SgVFVec3 &)> edit;
        // With 10000 elements, a record holding whole arrays would be far above the bound checked
        // below.
        int changed; // elements added, removed or replaced
    } cases[] = {
        {"SetValue", [&](SgVFVec3 &f) { f.SetValue(5000, v); }, 1},
        {"SetValue of the last", [&](SgVFVec3 &f) { f.SetValue(kLong - 1, v); }, 1},
        {"SetValue past the end", [&](SgVFVec3 &f) { f.SetValue(kLong + 4, v); }, 5},
        {"SetValuePtr element", [&](SgVFVec3 &f) { f.SetValuePtr(&v, 42, true, false); }, 1},
        {"SetValuePtr element 0", [&](SgVFVec3 &f) { f.SetValuePtr(&v, -2, true, false); }, 1},
        {"AddVal", [&](SgVFVec3 &f) { f.AddVal(v); }, 1},
        {"AddVals", [&](SgVFVec3 &f) { f.AddVals(3, three); }, 3},
        {"InsertVal at the front", [&](SgVFVec3 &f) { f.InsertVal(0, v); }, 1},
        {"InsertVal in the middle", [&](SgVFVec3 &f) { f.InsertVal(777, v); }, 1},
        {"InsertVal at the end", [&](SgVFVec3 &f) { f.InsertVal(kLong, v); }, 1},
        {"InsertVal past the end", [&](SgVFVec3 &f) { f.InsertVal(kLong + 2, v); }, 3},
        {"Delete the first", [](SgVFVec3 &f) { f.Delete(0); }, 1},
        {"DeleteElement the last", [](SgVFVec3 &f) { f.DeleteElement(kLong - 1); }, 1},
        {"DeleteValues", [](SgVFVec3 &f) { f.DeleteValues(100, 3); }, 3},
        {"ReadElementFromStream", [](SgVFVec3 &f) {
             std::istringstream in("(4, 5, 6)");
             // Replaces element 10 with the tuple read from the stream and records the change; the
             // next case inserts it instead.
             f.ReadElementFromStream(in, 10, true, false);
         }, 1},
        {"ReadElementFromStream inserting", [](SgVFVec3 &f) {
             std::istringstream in("(4, 5, 6)");
             f.ReadElementFromStream(in, 10, true, true);
         }, 1},
    };
    std::vector<Vec3> start(kLong);
    for (int i = 0; i < kLong; ++i)
        start[i] = Vec3(i, i + 0.5, -i);
    for (const Case &c : cases) {
        RecordedNode r;
        SgVFVec3 &f = r.node->m_points;
        f.SetVals(kLong, start.data());
        r.Forget();

        c.edit(f);
        const std::vector<Vec3> after = f.GetValues();
        ASSERT_EQ(r.doc.m_records.size(), 1u) << c.name << " makes one undo record";
        SgUndoInfo &record = *r.doc.m_records[0];
        // Before and after of each changed element, and a little for the record's own bookkeeping.
        EXPECT_LE(record.GetHeldBytes(), 2 * c.changed * sizeof(Vec3) + 256)
            << c.name << " recorded more than what changed";

        // Undo, redo and undo again must each give the exact array and must not add a record while
        // replaying.
        record.Undo();
        EXPECT_TRUE(f.GetValues() == start) << "undo of " << c.name;
        record.Redo();
        EXPECT_TRUE(f.GetValues() == after) << "redo of " << c.name;
        record.Undo();
        EXPECT_TRUE(f.GetValues() == start) << "second undo of " << c.name;
        EXPECT_EQ(r.doc.m_records.size(), 1u) << "replaying " << c.name << " recorded again";
    }
}

// A recorded element change replayed on an array that quiet edits have cut
// below the changed place is refused with a report; nothing is touched.
TEST_F(SgVecFieldTest, ElementChangeReplayedOnAShorterArrayIsRefused)
{
    RecordedNode r;
    SgVFInt &f = r.node->m_indices;
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7};
    f.SetVals(8, values);
    r.Forget();
    // Record 0 changes index 6 and record 1 deletes index 7; the quiet SetCount(3) then cuts the
    // array below both places.
    f.SetValue(6, 60);
    f.Delete(7);
    ASSERT_EQ(r.doc.m_records.size(), 2u);
    f.SetCount(3); // quiet: recorded nowhere

    SgDiagCapture diagnostics;
    // Undoing the delete, undoing the change and redoing the change each touch an index past the
    // three elements left, so each is refused with its own diagnostic, three in all.
    r.doc.m_records[1]->Undo();
    r.doc.m_records[0]->Undo();
    r.doc.m_records[0]->Redo();
    EXPECT_EQ(f.GetValues(), (std::vector<int>{0, 1, 2})) << "no replay reached past the array";
    EXPECT_EQ(diagnostics.Count(), 3) << diagnostics.GetText();
    EXPECT_TRUE(diagnostics.Contains("undo")) << diagnostics.GetText();
}

// Whole-array changes still record the whole array before and after.
TEST_F(SgVecFieldTest, WholeArrayChangesRecordBothArrays)
{
    RecordedNode r;
    const int old[] = {1, 2, 3, 4};
    r.node->m_indices.SetVals(4, old);
    r.Forget();
    const int fresh[] = {5, 6};
    r.node->m_indices.SetVals(2, fresh);
    ASSERT_EQ(r.doc.m_records.size(), 1u);
    // The old four and the new two elements make at least 6 ints held.
    EXPECT_GE(r.doc.m_records[0]->GetHeldBytes(), 6 * sizeof(int)) << "both arrays are held";
    r.doc.m_records[0]->Undo();
    EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SgVecFieldTest, QuietEditsNeitherRecordNorNotify)
{
    RecordedNode r;
    SgVFInt &f = r.node->m_indices;
    // AddVal1 gives {1}; SetSize(4) and then SetCount(2) leave {1, 0}. SetValuePtr at -2 writes
    // element 0, giving {5, 0}, and at index 3 grows the array to {5, 0, 0, 5}.
    f.AddVal1(1);
    f.SetSize(4);
    f.SetCount(2);
    const int v = 5;
    // The last two arguments are reversed from the recorded calls in the other tests, and with
    // them the writes neither record nor notify.
    f.SetValuePtr(&v, -2, false, true);
    f.SetValuePtr(&v, 3, false, true);
    EXPECT_EQ(f.GetValues(), (std::vector<int>{5, 0, 0, 5}));
    EXPECT_EQ(r.doc.m_records.size(), 0u);
    EXPECT_EQ(r.node->m_changes, 0);
}

TEST_F(SgVecFieldTest, BadIndicesAreRefusedWithoutAnyChange)
{
    struct Case {
        const char *name;
        std::function<void(SgVFInt &)> edit;
    } cases[] = {
        {"GetValue past the end", [](SgVFInt &f) { f.GetValue(3); }},
        {"GetValue negative", [](SgVFInt &f) { f.GetValue(-1); }},
        {"operator[] past the end", [](SgVFInt &f) { f[3]; }},
        {"GetValuePtr past the end", [](SgVFInt &f) { f.GetValuePtr(3, false); }},
        {"Delete past the end", [](SgVFInt &f) { f.Delete(3); }},
        {"DeleteElement negative", [](SgVFInt &f) { f.DeleteElement(-1); }},
        {"SetValue negative", [](SgVFInt &f) { f.SetValue(-1, 1); }},
        {"InsertVal negative", [](SgVFInt &f) { f.InsertVal(-1, 1); }},
        {"SetValuePtr below -2", [](SgVFInt &f) {
             // -2 is the lowest accepted index, standing for element 0; -3 is below it and
             // refused.
             const int v = 1;
             f.SetValuePtr(&v, -3, true, false);
         }},
        {"DeleteValues negative", [](SgVFInt &f) { f.DeleteValues(-1, 2); }},
        {"AddVals negative count", [](SgVFInt &f) { f.AddVals(-1, nullptr); }},
        {"SetVals without values", [](SgVFInt &f) { f.SetVals(2, nullptr); }},
        {"SetSize negative", [](SgVFInt &f) { f.SetSize(-1); }},
        {"SetValue two billion", [](SgVFInt &f) { f.SetValue(2000000000, 1); }},
        {"SetValue INT_MAX", [](SgVFInt &f) { f.SetValue(std::numeric_limits<int>::max(), 1); }},
        {"InsertVal INT_MAX", [](SgVFInt &f) { f.InsertVal(std::numeric_limits<int>::max(), 1); }},
        {"SetValuePtr INT_MAX", [](SgVFInt &f) {
             const int v = 1;
             // Growing to INT_MAX, or to SgVFInt::kMaxCount + 1 in the next case, is refused
             // before any element is stored.
             f.SetValuePtr(&v, std::numeric_limits<int>::max(), true, false);
         }},
        {"SetSize past the limit", [](SgVFInt &f) { f.SetSize(SgVFInt::kMaxCount + 1); }},
        {"ReadElementFromStream at -1", [](SgVFInt &f) {
             std::istringstream in("4");
             f.ReadElementFromStream(in, -1, true, false);
         }},
        {"Interpolate mismatched", [](SgVFInt &f) {
             // a holds one element and b none, so the two ends of the interpolation have different
             // counts.
             SgVFInt a(1, nullptr), b;
             f.Interpolate(&a, &b, 0.5, &f);
         }},
    };
    for (const Case &c : cases) {
        RecordedNode r;
        const int start[] = {1, 2, 3};
        r.node->m_indices.SetVals(3, start);
        r.Forget();
        // Each bad call must throw SgInvalidArgument and leave the values, the records and the
        // notices as they were.
        EXPECT_THROW(c.edit(r.node->m_indices), SgInvalidArgument) << c.name;
        EXPECT_EQ(r.node->m_indices.GetValues(), (std::vector<int>{1, 2, 3})) << c.name;
        EXPECT_EQ(r.doc.m_records.size(), 0u) << c.name;
        EXPECT_EQ(r.node->m_changes, 0) << c.name;
    }

    SgVFInt four;
    const int values[] = {1, 2, 3, 4};
    four.SetVals(4, values);
    // Three elements from index 2 reach past the end of a four-element array. Unlike a negative
    // start, this throws nothing and removes nothing.
    four.DeleteValues(2, 3);
    EXPECT_EQ(four.GetCount(), 4) << "a range past the end removes nothing";
}

TEST_F(SgVecFieldTest, StoresPastTheEndGrowWithDefaults)
{
    SgVFInt f;
    // Storing at index 5 of an empty array fills indices 0 to 4 with the default 0.
    f.SetValue(5, 9);
    EXPECT_EQ(f.GetValues(), (std::vector<int>{0, 0, 0, 0, 0, 9}));

    SgVFInt g;
    g.InsertVal(2, 9);
    EXPECT_EQ(g.GetValues(), (std::vector<int>{0, 0, 9}));

    struct Case {
        bool insert;
        std::vector<int> after;
    } cases[] = {{true, {1, 9, 2}}, {false, {1, 9}}};
    for (const Case &c : cases) {
        SgVFInt h;
        const int v[] = {1, 2};
        h.SetVals(2, v);
        std::istringstream in("9");
        // Read at index 1 without undo: inserting shifts 2 along, giving {1, 9, 2}, and replacing
        // overwrites it, giving {1, 9}.
        h.ReadElementFromStream(in, 1, false, c.insert);
        EXPECT_EQ(h.GetValues(), c.after) << (c.insert ? "insert" : "replace");
    }
}

TEST_F(SgVecFieldTest, NodeElementsHoldReferencesAndFathers)
{
    SgRef<TestShape> shape = new TestShape;
    // Counts the entries for holder in the shape's father list, one for each element that points
    // at the shape.
    auto fathersFrom = [&](const SgNode *holder) {
        const auto &fathers = shape->GetFatherList();
        return std::count(fathers.begin(), fathers.end(), holder);
    };
    {
        SgRef<VecFieldTestNode> holder = new VecFieldTestNode;
        holder->m_refs.AddVal(NodePtr(shape.get()));
        holder->m_refs.AddVal(NodePtr(shape.get()));
        // The test's own SgRef plus one reference for each of the two elements gives 3.
        EXPECT_EQ(shape->GetRefCount(), 3) << "one reference per element";
        EXPECT_EQ(fathersFrom(holder.get()), 2);

        holder->m_refs.Delete(0);
        EXPECT_EQ(shape->GetRefCount(), 2);
        EXPECT_EQ(fathersFrom(holder.get()), 1);

        holder->m_refs.AddVal(NodePtr(shape.get()));
        holder->m_refs.RemoveAll();
        EXPECT_EQ(shape->GetRefCount(), 1) << "emptying releases every element";
        EXPECT_TRUE(shape->GetFatherList().empty());

        // An element left in the field when the holder is destroyed must release its reference and
        // its father entry.
        holder->m_refs.AddVal(NodePtr(shape.get()));
    }
    EXPECT_EQ(shape->GetRefCount(), 1) << "a destroyed field releases its elements";
    EXPECT_TRUE(shape->GetFatherList().empty()) << "and leaves no father behind";
}

TEST_F(SgVecFieldTest, UndoOfANodeArrayRestoresFathers)
{
    SgRef<TestShape> shape = new TestShape;
    {
        RecordedNode r;
        r.node->m_refs.AddVal(NodePtr(shape.get()));
        r.Forget();
        // RemoveAll with undo must drop the father entry; Undo must add it back along with the
        // element.
        r.node->m_refs.RemoveAll();
        EXPECT_TRUE(shape->GetFatherList().empty());
        ASSERT_EQ(r.doc.m_records.size(), 1u);
        r.doc.m_records[0]->Undo();
        ASSERT_EQ(r.node->m_refs.GetCount(), 1);
        EXPECT_EQ(r.node->m_refs.GetValue(0).get(), shape.get());
        EXPECT_EQ(shape->GetFatherList(), std::vector<SgNode *>{r.node.get()});
    }
    // Once the node and the document with its records are gone, only the test's SgRef is left.
    EXPECT_EQ(shape->GetRefCount(), 1) << "neither the field nor the records keep a reference";
    EXPECT_TRUE(shape->GetFatherList().empty());
}

TEST_F(SgVecFieldTest, CompareNeedsEqualCountsAndElements)
{
    SgVFInt empty1, empty2, prefix(1, nullptr), longer;
    const int v[] = {1, 2};
    longer.SetVals(2, v);
    // Compare checks its two arguments, not the field it is called on. A one-element {1} against
    // {1, 2} is unequal though it is a prefix.
    EXPECT_TRUE(empty1.Compare(&empty1, &empty2));
    EXPECT_FALSE(empty1.Compare(&prefix, &longer)) << "a prefix is not equal";
    SgVFInt same;
    same.SetVals(2, v);
    EXPECT_TRUE(empty1.Compare(&same, &longer));
    SgVFFloat other;
    EXPECT_FALSE(empty1.Compare(&empty1, &other)) << "arrays of another type are never equal";
}

TEST_F(SgVecFieldTest, ArrayClassesRegisterAfterTheirSingleValueClass)
{
    // Classes are numbered from SgField::ClassOffset(), and each array class comes right after its
    // single-value class.
    const char *const order[] = {
        "SgField",       "SgFInt",        "SgVFInt",       "SgFFloat",     "SgVFFloat",
        "SgFDouble",     "SgVFDouble",    "SgFVec2",       "SgVFVec2",     "SgFVec3",
        "SgVFVec3",      "SgFVec2f",      "SgVFVec2f",     "SgFVec4",      "SgVFVec4",
        "SgFColor",      "SgVFColor",     "SgFRotation",   "SgVFRotation", "SgFImage",
        "SgVFImage",     "SgFStr",        "SgVFStr",       "SgFUShort",    "SgVFUShort",
        "SgFVec3f",      "SgVFVec3f",     "SgFNodePtr",    "SgVFNodePtr",  "SgFR1FuncRef",
        "SgVFR1FuncRef", "SgFR2FuncRef",  "SgVFR2FuncRef", "SgFR3FuncRef", "SgVFR3FuncRef",
    };
    const int base = SgField::ClassOffset();
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) {
        const char *name = SgField::ClassName(base + i);
        ASSERT_NE(name, nullptr) << "slot " << i;
        EXPECT_STREQ(name, order[i]) << "slot " << i;
    }
    EXPECT_EQ(SgField::GetClassIDFromName("SgVFVec3"), SgVFVec3::ClassID());
    // A field created by class ID belongs to no container, and SgField::Destroy releases it.
    SgField *created = SgField::Create(SgVFColor::ClassID());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsVector());
    EXPECT_STREQ(created->GetClassName(), "SgVFColor");
    EXPECT_EQ(created->GetContainer(), nullptr);
    SgField::Destroy(created);
}

TEST_F(SgVecFieldTest, ADrivenArrayTakesTheSourceValuesQuietly)
{
    RecordedNode r;
    ArraySource source;
    source.m_values = {5, 6, 7, 8, 9};
    // Converting the same field to its output base twice gives one address, so the field has one
    // module.
    DxOutBase &first = r.node->m_indices;
    DxOutBase &second = r.node->m_indices;
    EXPECT_EQ(&first, &second) << "one module per field";
    EXPECT_FALSE(r.node->DrivesAnInput()) << "a port that nothing reads from drives nothing";

    // The source drives the field's input side. The following reads pull the five values without
    // recording or notifying.
    source.m_output.Connect(static_cast<DxInBase &>(r.node->m_indices));
    EXPECT_EQ(r.node->m_indices.GetModuleSource(), &source.m_output);
    r.Forget();
    EXPECT_EQ(r.node->m_indices[4], 9);
    EXPECT_EQ(r.node->m_indices.GetCount(), 5);
    EXPECT_EQ(Written(r.node->m_indices), "[5 , 6 , 7 , 8 , 9]");
    EXPECT_EQ(r.doc.m_records.size(), 0u) << "evaluation records nothing";
    EXPECT_EQ(r.node->m_changes, 0) << "and sends no notice";

    source.m_values = {1};
    source.m_output.Invalidate();
    // With false no evaluation runs, so the value pulled before, 5, is still returned; GetValues
    // then pulls {1}.
    EXPECT_EQ(r.node->m_indices.GetValue(0, false), 5) << "without evaluation nothing is pulled";
    EXPECT_EQ(r.node->m_indices.GetValues(), std::vector<int>{1});
}

// Reading a driven array element by element copies the source once per
// change of the source, not once per element.
TEST_F(SgVecFieldTest, ADrivenArrayIsCopiedOnlyWhenTheSourceChanged)
{
    // Every copy into the field reads the source's data once: the reads
    // count the copies.
    struct CountingOutput : DxOutput<int> {
        using DxOutput<int>::DxOutput;
        // Each copy of the source's array into the field calls GetData once, so m_reads counts the
        // copies.
        void *GetData() override
        {
            ++m_reads;
            return DxOutput<int>::GetData();
        }
        int m_reads = 0;
    };
    struct CountingSource : DxModule {
        CountingSource() { m_output.SetValuesArray(&m_values); }
        void Evaluate() override
        {
            ++m_evaluations;
            m_output.Validate();
        }
        CountingOutput m_output{this};
        std::vector<int> m_values;
        int m_evaluations = 0;
    } source;
    source.m_values.assign(30000, 4);
    SgVFInt driven;
    source.m_output.Connect(static_cast<DxInBase &>(driven));
    long long sum = 0;
    // Before the first pull GetCount can be 0, so i == 0 forces the first GetValue, which pulls
    // the 30000 values; after that GetCount returns 30000.
    for (int i = 0; i < driven.GetCount() || i == 0; ++i)
        sum += driven.GetValue(i);
    EXPECT_EQ(sum, 4 * 30000LL);
    EXPECT_EQ(source.m_evaluations, 1);
    EXPECT_LE(source.m_output.m_reads, 2) << "30,000 reads of elements copy the array once, not each time";

    // Three values of 5 replace the 30000; after Invalidate, the next read must evaluate once more
    // and copy once.
    source.m_values.assign(3, 5);
    source.m_output.Invalidate();
    const int readsBefore = source.m_output.m_reads;
    EXPECT_EQ(driven.GetValue(2), 5) << "a change of the source is pulled";
    EXPECT_EQ(driven.GetCount(), 3);
    EXPECT_EQ(driven.GetValue(0), 5);
    EXPECT_EQ(source.m_evaluations, 2);
    EXPECT_LE(source.m_output.m_reads - readsBefore, 2) << "one copy for the change";
}

TEST_F(SgVecFieldTest, ArrayDrivenByASingleValueBecomesOneElement)
{
    SgRef<VecFieldTestNode> node = new VecFieldTestNode;
    const int start[] = {1, 2, 3};
    node->m_indices.SetVals(3, start);
    SgFInt source;
    source = 42;
    // A single-value source drives the array as one element: {1, 2, 3} becomes {42}, and after the
    // change upstream {43}.
    static_cast<DxOutBase &>(source).Connect(static_cast<DxInBase &>(node->m_indices));
    EXPECT_EQ(node->m_indices.GetValues(), std::vector<int>{42});
    source = 43;
    EXPECT_EQ(node->m_indices.GetValues(), std::vector<int>{43}) << "a change upstream is pulled again";
}

TEST_F(SgVecFieldTest, CopyTakesWholeArraysWhateverTheirLength)
{
    SgRef<VecFieldTestNode> node = new VecFieldTestNode;
    const int one[] = {7};
    node->m_indices.SetVals(1, one);
    const Vec3 three[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    node->m_points.SetVals(3, three);
    // The copy must carry both arrays at their own lengths, 1 and 3, and leave the empty colour
    // array empty.
    SgRef<SgNode> copy = node->Copy();
    auto *typed = dynamic_cast<VecFieldTestNode *>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_indices.GetValues(), std::vector<int>{7});
    EXPECT_EQ(typed->m_points.GetValues(), node->m_points.GetValues());
    EXPECT_EQ(typed->m_colors.GetCount(), 0);
}

// Long lists are read a run of elements at a time where the buffered text
// allows: index and point lists of every digit count, sign and separator
// (blanks, commas, line ends, comments, nested brackets) give the same values
// and the same written text whether the buffer holds the whole list or
// breaks it anywhere.
TEST_F(SgVecFieldTest, LongListsReadAlikeWhereverTheBufferBreaks)
{
    std::mt19937 random(880);
    // A sign comes with chance 1/3 for - and 2/27 for +, followed by 1 to 10 digits. Decimals add
    // a point half the time, with 0 to 11 digits after it, so "12." can occur.
    auto number = [&](bool decimals) {
        std::string text = random() % 3 == 0 ? "-" : (random() % 9 == 0 ? "+" : "");
        const int digits = 1 + int(random() % 10);
        for (int k = 0; k < digits; ++k)
            text += char('0' + random() % 10);
        // An index of 10 or more characters is cut to 9: "-123456789" becomes "-12345678", so
        // std::stoi never overflows an int.
        if (!decimals && text.size() >= 10)
            text = text.substr(0, 9);
        if (decimals && random() % 2 == 0) {
            text += '.';
            for (int k = int(random() % 12); k > 0; --k)
                text += char('0' + random() % 10);
        }
        return text;
    };
    // The comment gap carries ", 9 ]", which must be ignored up to its line end.
    const char *between[] = {" ", ", ", ",", "\n", " ,\n  ", ",,", "\t", " # a comment , 9 ]\n", "\r\n"};
    std::string indices = "[", points = "[";
    std::vector<int> expectedIndices;
    std::vector<Vec3> expectedPoints;
    for (int i = 0; i < 4000; ++i) {
        const std::string index = number(false);
        expectedIndices.push_back(std::stoi(index));
        indices += index + between[random() % std::size(between)];
        // After element 2000 an extra [ is put into the index list. The reader skips it, so the
        // expected values are unchanged.
        if (i == 2000)
            indices += "[";
        Vec3 p;
        for (int axis = 0; axis < 3; ++axis) {
            const std::string c = number(true);
            // strtod's value for each coordinate is the reference the field's reader must match
            // exactly.
            p[axis] = std::strtod(c.c_str(), nullptr);
            points += c + (axis < 2 ? " " : between[random() % std::size(between)]);
        }
        expectedPoints.push_back(p);
    }
    indices += "]";
    points += "]";
    std::string writtenIndices, writtenPoints;
    // One character at a time, small odd blocks, 4096, and a block larger than either text.
    for (size_t chunk : {size_t(1), size_t(7), size_t(13), size_t(4096), indices.size() + points.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        ChunkedText indexText(indices, chunk), pointText(points, chunk);
        std::istream indexIn(&indexText), pointIn(&pointText);
        SgVFInt readIndices;
        SgVFVec3 readPoints;
        readIndices.ReadFromStream(indexIn, false);
        readPoints.ReadFromStream(pointIn, false);
        EXPECT_FALSE(indexIn.fail());
        EXPECT_FALSE(pointIn.fail());
        EXPECT_EQ(readIndices.GetValues(), expectedIndices);
        EXPECT_TRUE(readPoints.GetValues() == expectedPoints);
        // The first pass's written text becomes the reference that every other block size must
        // write as well.
        if (writtenIndices.empty()) {
            writtenIndices = Written(readIndices);
            writtenPoints = Written(readPoints);
        }
        EXPECT_EQ(Written(readIndices), writtenIndices);
        EXPECT_EQ(Written(readPoints), writtenPoints);
    }
}
