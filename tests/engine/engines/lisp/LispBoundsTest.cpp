/*
 * Tests the interpreter's bounds through the LispTest fixture. Recursion that never ends, whether
 * through a call, and, apply, mapcar, eval or macro expansion, must stop with "Recursion too
 * deep." and leave both stacks empty, ready for the next evaluation. A wide recursive call fills
 * the value stack first. Deeply nested and circular data are printed, compared, measured and
 * collected without overflow. Stack variables, built by hand because the reader never makes them,
 * are refused when they point outside the stack, both when evaluated directly and inside a
 * lambda's compiled body.
 */
#include <string>
#include <vector>

#include "tests/engine/engines/lisp/LispTestFixture.h"

namespace {

TEST_F(LispTest, EndlessRecursionIsAnErrorAndTheNextEvaluationWorks)
{
    struct Case {
        const char *definition;
        const char *call;
    };
    const Case cases[] = {
        {"(defun inf (n) (+ 1 (inf (+ n 1))))", "(inf 0)"},
        {"(defun inf (n) (and (inf n) (inf n)))", "(inf 0)"},
        {"(defun inf (n) (apply 'inf n))", "(inf 0)"},
        {"(defun inf (n) (mapcar 'inf (list n)))", "(inf 0)"},
        {"(defun inf (n) (eval (list 'inf n)))", "(inf 0)"},
        {"(defmacro inf (n) (list 'inf (list 'inf n)))", "(macroexpand '(inf 0))"},
    };
    for (const Case &c : cases) {
        // Each case starts from a reset, so the last case's INF, a function or a macro, is gone
        // before the next definition.
        LispReset();
        Run(c.definition);
        // Discards what the definition printed, so messages holds only the call's output.
        TakeOutput();
        EXPECT_EQ(Run(c.call), "ERROR") << c.definition;
        std::string messages = TakeOutput();
        // Found rather than compared whole, since other lines may come before the message.
        EXPECT_NE(messages.find("\nRecursion too deep."), std::string::npos) << c.definition << messages;
        // A plain sum after the error shows the interpreter recovered.
        EXPECT_EQ(Run("(+ 1 2)"), "3") << c.definition;
        EXPECT_EQ(LispArgStackDepth(), 0u);
        EXPECT_EQ(LispValueStackDepth(), 0u);
    }
}

TEST_F(LispTest, AFullValueStackIsAnError)
{
    std::string params;
    // Forty parameters, passed on again at every level, fill the value stack before any other
    // bound is reached.
    for (int i = 0; i < 40; ++i)
        params += " p" + std::to_string(i);
    Run("(defun wide (" + params + ") (wide " + params + "))");
    std::string call = "(wide";
    for (int i = 0; i < 40; ++i)
        call += " " + std::to_string(i);
    call += ")";
    TakeOutput();
    EXPECT_EQ(Run(call), "ERROR");
    EXPECT_EQ(TakeOutput(), "\nValue stack is full.");
    EXPECT_EQ(LispValueStackDepth(), 0u);
}

TEST_F(LispTest, DeepDataIsHandledWithoutOverflow)
{
    // Builds 30000 levels of one-element lists, each wrapping the last.
    Run("(setq x nil) (setq i 0) (while (< i 30000) (progn (setq x (list x)) (setq i (+ i 1))))");
    TakeOutput();
    // prints returns a string, and its printed form is cut to kLispPrintLimit characters; the 2
    // allows for the quotes around it.
    EXPECT_LE(Run("(prints x)").size(), kLispPrintLimit + 2);
    EXPECT_EQ(Run("(equal x x)"), "T");
    // The cdr of y's second cell is set back to y, making the list circular; len refuses it.
    EXPECT_EQ(Run("(setq y (list 1 2)) (replcd (cdr y) y) (len y)"), "ERROR");
    EXPECT_EQ(TakeOutput(), "\nCannot calculate LEN of a circular list.");
    // assoc still ends on the circular list, and equal of a circular list with itself ends too.
    EXPECT_EQ(Run("(assoc 5 y)"), "NIL");
    EXPECT_EQ(Run("(equal y y)"), "T");
    EXPECT_EQ(Run("(eval x)"), "ERROR");
    EXPECT_EQ(Run("(gc)"), "T");
}

TEST_F(LispTest, StackVariablesNeverReadOutsideTheStack)
{
    // Offset -5 on an empty stack points below it.
    EXPECT_TRUE(LispEval(value_t::StackVar(-5)).IsError());
    EXPECT_EQ(TakeOutput(), "\nIllegal stack variable.");
    EXPECT_EQ(Run("(+ 1 1)"), "2");
}

// A function's compiled body reads its own parameters from its frame, and a
// stack variable that reaches below them only where the stack holds it: a
// lambda of one parameter X, applied from outside on an empty stack, whose
// body also reads BELOW, the slot under X's.
TEST_F(LispTest, CompiledBodiesReadNothingBelowTheStack)
{
    // Each row is a lambda body and its printed result when X is 7. In the if rows, BELOW is read
    // only when its branch is taken.
    struct Row {
        const char *body;
        const char *value;
    };
    const Row rows[] = {
        {"x", "7"},
        {"below", "ERROR"},
        {"(+ x 1)", "8"},
        {"(+ below 1)", "ERROR"},
        {"(list x x)", "(7 7)"},
        {"(list x below)", "ERROR"},
        {"(if (< x 10) x below)", "7"},
        {"(if (< x 1) x below)", "ERROR"},
        {"(if (< below 1) 1 2)", "ERROR"},
        {"(if (< 0 x) (list x (+ x x)) below)", "(7 14)"},
    };
    for (const Row &row : rows) {
        LispReset();
        value_t params = LispReadFromString("(x)");
        value_t body = LispReadFromString(row.body);
        LispRootNode paramsRoot(&params);
        LispRootNode bodyRoot(&body);
        // The reader never makes a stack variable: put one in place of BELOW,
        // in the cells as they are, wherever it stands.
        const int below = LispIntern("BELOW");
        // Walks the body with an explicit work list and keeps pointers into the cells, so each
        // BELOW symbol is overwritten in place with StackVar(-2).
        std::vector<value_t *> work = {&body};
        while (!work.empty()) {
            value_t *v = work.back();
            work.pop_back();
            if (v->tag == LispSymbol && v->u.i == below) {
                *v = value_t::StackVar(-2);
            } else if (v->IsCons()) {
                work.push_back(&v->Cell()->car);
                work.push_back(&v->Cell()->cdr);
            }
        }
        // The call array holds the function followed by its one argument, 7. Its root keeps the
        // closure alive across collections in both rounds.
        value_t call[2] = {LispMakeLambda(params, body, 0, nullptr), value_t::Int(7)};
        LispRootNode lambdaRoot(&call[0]);
        ASSERT_EQ(call[0].tag, LispLexClosure) << row.body;
        // Twice: the body compiled at the first call serves the second alike.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(LispPrintToString(LispApply(call, 2)), row.value) << row.body << " round " << round;
            // Only rows expected to fail should print the refusal message.
            EXPECT_EQ(TakeOutput(), std::string(row.value) == "ERROR" ? "\nIllegal stack variable." : "")
                << row.body << " round " << round;
            EXPECT_EQ(LispValueStackDepth(), 0u) << row.body;
        }
    }
}

} // namespace
