/*
 * Tests the Lisp reader and printer. A fixture reads single expressions from a stream without
 * evaluating them. It either prints the result back or checks the failure message and that reading
 * resumes after the spoiled form. Table cases pair input text with its printed form and the
 * messages collected through TakeOutput after each read. Further tests cover case-insensitive
 * interning, long tokens, the nesting limit, error recovery, bounded printing of cyclic lists,
 * print_struct layout, and string round trips.
 */
#include <string>
#include <vector>

#include "tests/engine/engines/lisp/LispTestFixture.h"

namespace {

// Adds helpers over LispTest that drive the reader directly through a stream rather than through
// evaluation.
class LispReaderTest : public LispTest {
protected:
    // Reads one expression without evaluating it; its printed form, "" when
    // the reader failed.
    std::string ReadBack(const std::string &text)
    {
        LispStream *stream = LispOpenStream(text.c_str(), 0);
        value_t v;
        // Only the first expression is read and the rest of the text is ignored. Any status but Ok
        // gives "", so an empty input and a failed read look alike here, and the messages column
        // tells them apart.
        LispReadStatus status = LispReadExpression(stream, &v);
        LispCloseStream(stream);
        return status == LispReadStatus::Ok ? LispPrintToString(v) : "";
    }

    // The text, then "(+ 1 2) 7": the first read fails with the message and
    // the next two give the two forms after the text, nothing of its inside.
    void ExpectFailedReadGoesOnAfter(const std::string &text, const std::string &message)
    {
        // Capping at 40 characters keeps failure output readable when the text runs to thousands
        // of characters.
        const std::string shown = text.substr(0, 40);
        // If the reader resumed inside the failed text, the next read would yield a fragment of it
        // instead of (+ 1 2).
        LispStream *stream = LispOpenStream((text + " (+ 1 2) 7").c_str(), 0);
        value_t v;
        EXPECT_EQ(LispReadExpression(stream, &v), LispReadStatus::Failed) << shown;
        EXPECT_EQ(TakeOutput(), message) << shown;
        // ASSERT stops at the first wrong status, since a stream left at the wrong place makes the
        // later comparisons meaningless.
        for (const char *next : {"(+ 1 2)", "7"}) {
            ASSERT_EQ(LispReadExpression(stream, &v), LispReadStatus::Ok) << shown;
            EXPECT_EQ(LispPrintToString(v), next) << shown;
        }
        LispCloseStream(stream);
    }
};

// An empty printed value means the read fails or finds nothing. The messages text is matched
// exactly, including the leading newline some messages carry and others lack.
struct ReadCase {
    const char *text;
    const char *printed;
    const char *messages;
};

TEST_F(LispReaderTest, ReadsAndPrintsTheDialectsSyntax)
{
    // Integers that fit print as integers, and other numbers print with six decimals. For example,
    // -2147483648 stays an integer while 99999999999 prints as 99999999999.000000. Symbols come
    // back upper-cased, 'a reads as (QUOT A), and an unknown escape such as \q keeps just its
    // character. "(a .)" reports a right parenthesis, not a dot error.
    const std::vector<ReadCase> cases = {
        {" 42 ", "42", ""},
        {"-7", "-7", ""},
        {"+5", "5", ""},
        {"3.0", "3.000000", ""},
        {"1.5", "1.500000", ""},
        {".5", "0.500000", ""},
        {"1.", "1.000000", ""},
        {"1e3", "1000.000000", ""},
        {"-2147483648", "-2147483648", ""},
        {"99999999999", "99999999999.000000", ""},
        {"abc", "ABC", ""},
        {"Abc", "ABC", ""},
        {"()", "NIL", ""},
        {"nil", "NIL", ""},
        {"NiL", "NIL", ""},
        {"'a", "(QUOT A)", ""},
        {"'(1 2)", "(QUOT (1 2))", ""},
        {"\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\"", ""},
        {"\"a\\\\b\"", "\"a\\\\b\"", ""},
        {"\"\\q\"", "\"q\"", ""},
        {"(1 . 2)", "(1 . 2)", ""},
        {"(1 2 . 3)", "(1 2 . 3)", ""},
        {"(a (b c) . d)", "(A (B C) . D)", ""},
        {"\"a b\"", "\"a b\"", ""},
        // Not numbers in this dialect, whatever the C library would accept.
        {"12abc", "12ABC", ""},
        {"inf", "INF", ""},
        {"nan", "NAN", ""},
        {"0x10", "0X10", ""},
        {"1e", "1E", ""},
        {"1.2.3", "1.2.3", ""},
        {"-", "-", ""},
        {"1,2", "", "\nIlegel symbol: 1,2 ."},
        {"a;b", "", "\nIlegel symbol: a;b ."},
        {"\"abc", "", "\nNon terminating string: abc ."},
        {"(a b", "", "\nMissing right parenthesis."},
        {")", "", "Extra right parantesis."},
        {"(. a)", "", "\nIllegal dot expretion."},
        {"(a . b c)", "", "\nIllegal dot expretion."},
        {"(a .)", "", "Extra right parantesis."},
        {"", "", ""},
    };
    // EXPECT lets every case run even after one fails, and output is taken each time so messages
    // stay with their case.
    for (const ReadCase &c : cases) {
        std::string printed = ReadBack(c.text);
        EXPECT_EQ(printed, c.printed) << "reading " << c.text;
        EXPECT_EQ(TakeOutput(), c.messages) << "messages reading " << c.text;
    }
}

TEST_F(LispReaderTest, SymbolNamesAreInternedCaseInsensitively)
{
    // Every spelling maps to the same symbol index, and the stored name is upper-case.
    int a = LispIntern("abc");
    EXPECT_EQ(LispIntern("ABC"), a);
    EXPECT_EQ(LispIntern("Abc"), a);
    EXPECT_STREQ(LispSymbolName(a), "ABC");
    // Looking up a value by name ignores case as well: "nIl" finds NIL.
    EXPECT_EQ(LispSymbolValue("nIl").tag, static_cast<uint32_t>(LispNil));
}

TEST_F(LispReaderTest, TokensOfAnyLengthReadWhole)
{
    // A 5000-character symbol and a 7000-character string must come back whole, the symbol
    // upper-cased and the string unchanged.
    std::string name(5000, 'q');
    std::string text(7000, 'x');
    EXPECT_EQ(ReadBack(name), std::string(5000, 'Q'));
    EXPECT_EQ(ReadBack("\"" + text + "\""), "\"" + text + "\"");
    EXPECT_EQ(TakeOutput(), "");
}

TEST_F(LispReaderTest, DeepNestingFailsWithAMessageInsteadOfOverflowing)
{
    // 200000 unclosed parentheses must end in the depth message rather than unbounded recursion. A
    // run of quotes nests the same way, since each one wraps the form after it.
    std::string text(200000, '(');
    EXPECT_EQ(ReadBack(text), "");
    EXPECT_EQ(TakeOutput(), "\nExpression nested too deeply.");
    std::string quotes(200000, '\'');
    EXPECT_EQ(ReadBack(quotes + "a"), "");
    EXPECT_EQ(TakeOutput(), "\nExpression nested too deeply.");
}

// An expression nested too deeply is one problem: the reader leaves the
// whole of it behind, so the next read starts after it instead of at each
// of its leftover pieces in turn.
TEST_F(LispReaderTest, TooDeepAnExpressionIsSkippedWhole)
{
    // Each case nests 7000 deep. The second hides ")" inside a string, so skipping must respect
    // string syntax when matching parentheses; the fourth does the same with "(" after a run of
    // quotes.
    const std::string cases[] = {
        std::string(7000, '(') + std::string(7000, ')'),
        "(a " + std::string(7000, '(') + "b \")\" c" + std::string(7000, ')') + " d)",
        std::string(7000, '\'') + "x",
        std::string(7000, '\'') + "(a (b) \"(\")",
    };
    for (const std::string &text : cases)
        ExpectFailedReadGoesOnAfter(text, "\nExpression nested too deeply.");
}

// A syntax error anywhere inside a top-level form spoils the whole form:
// reading goes on after its end, never at a piece of its inside, which would
// then run as a form of its own.
TEST_F(LispReaderTest, ASyntaxErrorSkipsTheRestOfItsTopLevelForm)
{
    struct Case {
        const char *text;
        const char *message;
    };
    // In each case a call such as (remove-me) follows the error and must not be read on its own.
    // The quoted case shows that data under a quote spoils its form too.
    const Case cases[] = {
        {"(defun f (x) (progn (a . b c) (file-remove \"v.txt\") (g \")\") 2))", "\nIllegal dot expretion."},
        {"(progn (. a) (remove-me))", "\nIllegal dot expretion."},
        {"(progn (a .) (remove-me))", "Extra right parantesis."},
        {"(progn (a;b) (remove-me))", "\nIlegel symbol: a;b ."},
        {"(progn '(x (y . z w)) (remove-me))", "\nIllegal dot expretion."},
    };
    for (const Case &c : cases)
        ExpectFailedReadGoesOnAfter(c.text, c.message);
    // An error at the top level spoils only its own token.
    LispStream *stream = LispOpenStream(") a;b (+ 1 2)", 0);
    value_t v;
    EXPECT_EQ(LispReadExpression(stream, &v), LispReadStatus::Failed);
    EXPECT_EQ(LispReadExpression(stream, &v), LispReadStatus::Failed);
    TakeOutput();
    ASSERT_EQ(LispReadExpression(stream, &v), LispReadStatus::Ok);
    EXPECT_EQ(LispPrintToString(v), "(+ 1 2)");
    LispCloseStream(stream);
}

TEST_F(LispReaderTest, ReadFromStringGivesNilForNothingRead)
{
    // Blank text reads as NIL, and only the first form of a longer string is used.
    EXPECT_EQ(LispReadFromString("   ").tag, static_cast<uint32_t>(LispNil));
    EXPECT_EQ(LispPrintToString(LispReadFromString("(+ 1 2) (ignored)")), "(+ 1 2)");
}

TEST_F(LispTest, PrinterShowsEachKindOfValue)
{
    // prints returns the printed form as a string, so its value shows escaped quotes. print writes
    // the form to output and also returns it. CAR of nil yields ERROR plus a message.
    ExpectTable({
        {"", "(prints 1.5)", "\"1.500000\"", ""},
        {"", "(prints \"a b\")", "\"\\\"a b\\\"\"", ""},
        {"", "(car nil)", "ERROR", "\nCannot calculate CAR of an atom."},
        {"", "(print '(1 \"s\" 2.5))", "(1 \"s\" 2.500000)", "(1 \"s\" 2.500000)"},
    });
    // The value column above cannot hold a prefix; check the shapes here.
    std::string lambda = Run("(defun add (x y) (+ x y))");
    // The prefix is followed by an identity, so only the prefix and the body text are checked; the
    // parameters x and y print as V2 and V1.
    EXPECT_EQ(lambda.substr(0, 13), "<LEX-CLOSURE-");
    EXPECT_NE(lambda.find(" (2) (+ V2 V1)>"), std::string::npos) << lambda;
    EXPECT_EQ(Run("(prints (make-array 3))").substr(0, 13), "\"<ARRAY-3ELM-");
    std::string closure = Run("(defun k (n) (lambda () n)) (k 1)");
    EXPECT_EQ(closure.substr(0, 9), "<CLOSURE-") << closure;
    // An identity tells values apart and stays with its value.
    Run("(setq a1 (make-array 2)) (setq a2 (make-array 2))");
    // The same array prints identically each time, while a different array of the same size prints
    // differently.
    EXPECT_EQ(Run("a1"), Run("a1"));
    EXPECT_NE(Run("a1"), Run("a2"));
}

TEST_F(LispTest, CyclicAndVeryLongListsPrintBounded)
{
    // replcd points the second cell back at the head, making 1 2 1 2 … endless. The print stops at
    // exactly kLispPrintLimit characters ending in "...", and prints may add its two quote marks
    // on top.
    Run("(setq x (list 1 2)) (replcd (cdr x) x)");
    std::string cyclic = Run("x");
    EXPECT_EQ(cyclic.size(), kLispPrintLimit);
    EXPECT_EQ(cyclic.substr(cyclic.size() - 3), "...");
    std::string printed = Run("(prints x)");
    EXPECT_LE(printed.size(), kLispPrintLimit + 2);

    // replca makes y its own car, so the list nests endlessly instead of growing longer, and
    // printing must still stop.
    Run("(setq y (list 1)) (replca y y)");
    std::string nested = Run("(prints y)");
    EXPECT_LE(nested.size(), kLispPrintLimit + 2);
    EXPECT_NE(nested.find("..."), std::string::npos);

    // The pretty printer is held to the same bound.
    std::string pretty = LispPrettyPrintToString(LispGlobalValue(LispIntern("X")), 0);
    EXPECT_LE(pretty.size(), kLispPrintLimit);
    TakeOutput();
}

TEST_F(LispTest, PrintStructAlignsArgumentsUnderTheFirst)
{
    // Builds (a b1 … b39). B1 stays on the head's line, and each later argument starts a new line
    // indented three spaces, under B1 after "(A ". For i=1 the initial "(A B" is replaced by "(A
    // B1", and i=2 adds "\n   B2".
    std::string list = "(a";
    std::string expected = "(A B";
    for (int i = 1; i < 40; ++i) {
        std::string name = "b" + std::to_string(i);
        list += " " + name;
        if (i > 1)
            expected += "\n   B" + std::to_string(i);
        else
            expected = "(A B1";
    }
    expected += ")";
    // list lacks its closing parenthesis: the first ")" closes it and the second closes the
    // print_struct call.
    Run("(print_struct '" + list + "))");
    EXPECT_EQ(TakeOutput(), expected);
}

TEST_F(LispTest, PrintStructBreaksListsHeadedByAList)
{
    // When the head is itself a list, every element goes on its own line, indented one space under
    // the head.
    Run("(print_struct '((aaaaaaaaaa bbbbbbbbbb) (cccccccccc dddddddddd) eeeeeeeeee))");
    EXPECT_EQ(TakeOutput(), "((AAAAAAAAAA BBBBBBBBBB)\n (CCCCCCCCCC DDDDDDDDDD)\n EEEEEEEEEE)");
}

} // namespace

namespace {

TEST_F(LispReaderTest, PrintedStringsReadBackAsThemselves)
{
    // Quotes, backslashes, a trailing backslash, a newline, list-like and quote-like text, and
    // long runs of quotes and backslashes all test the escaping.
    const std::vector<std::string> texts = {
        "", "plain", "say \"hi\"", "\"", "\\", "a\\b", "ends in \\", "\\\"both\\\"", "line\nbreak", "(not a list)",
        "'quoted", std::string(300, '"'), std::string(301, '\\'),
    };
    for (const std::string &text : texts) {
        // Each printed string must read back as exactly one expression, with End after it, whose
        // text equals the original.
        const std::string printed = LispPrintToString(LispMakeString(text));
        LispStream *stream = LispOpenStream(printed.c_str(), 0);
        value_t back;
        ASSERT_EQ(LispReadExpression(stream, &back), LispReadStatus::Ok) << printed;
        value_t after;
        EXPECT_EQ(LispReadExpression(stream, &after), LispReadStatus::End) << printed << " reads as more than one";
        LispCloseStream(stream);
        // A null text would mean the value read back is not a string.
        ASSERT_NE(LispStringText(back), nullptr) << printed;
        EXPECT_EQ(std::string(LispStringText(back)), text) << printed;
    }
    // Inside a list, and through prints, too.
    EXPECT_EQ(ReadBack("(\"a\\\"b\" c)"), "(\"a\\\"b\" C)");
    EXPECT_EQ(TakeOutput(), "");
}

} // namespace
