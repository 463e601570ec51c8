// An error met inside a form stops the form and is its value, whichever form
// and whichever of its parts erred; body forms are all run or refused, never
// dropped without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/engines/lisp/Lisp.h"
#include "engine/engines/lisp/LispReference.h"
#include "tests/engine/engines/lisp/LispTestFixture.h"

namespace {

// Where a call's erring part goes.
constexpr char kHole = '@';

// Two kinds of failure: a built-in that refuses its argument, and a call of
// a name that means nothing. `message` is what each says.
struct Failure {
    const char *form;
    const char *message;
};

const Failure kFailures[] = {
    {"(car 1)", "Cannot calculate CAR of an atom."},
    {"(no-such-function)", "Function NO-SUCH-FUNCTION is undefined."},
};

// Calls of a special form or a start-up macro, each with one evaluated part
// replaced by the hole. A part after the hole prints LATE if it runs, which
// it must not. Forms whose parts are never evaluated list no call.
const std::map<std::string, std::vector<const char *>> kFormCalls = {
    {"quot", {}},
    {"and", {"(and @ (print 'late))", "(and 1 @ (print 'late))", "(and 1 2 @)"}},
    {"or", {"(or @ (print 'late))", "(or nil @ (print 'late))", "(or nil nil @)"}},
    {"cond",
     {"(cond (@ (print 'late)) (t (print 'late)))", "(cond (nil 1) (@ (print 'late)) (t (print 'late)))",
      "(cond (t @ (print 'late)))", "(cond (t 1 @))", "(cond (nil 1) (t @))"}},
    {"case",
     {"(case @ (1 (print 'late)) (otherwise (print 'late)))", "(case 1 (1 @ (print 'late)))",
      "(case 2 ((1 2) 1 @))", "(case 3 (1 1) (otherwise @))"}},
    {"prog1", {"(prog1 @ (print 'late))", "(prog1 1 @ (print 'late))", "(prog1 1 2 @)"}},
    {"progn", {"(progn @ (print 'late))", "(progn 1 @ (print 'late))", "(progn 1 2 @)"}},
    // The inits run from the last binding to the first.
    {"let",
     {"(let ((a @) (b 1)) (print 'late))", "(let ((a (print 'late)) (b @)) 1)", "(let ((a 1)) @ (print 'late))",
      "(let ((a 1)) a @)"}},
    {"if", {"(if @ (print 'late) (print 'late))", "(if t @)", "(if nil 1 @)"}},
    {"while", {"(while @ (print 'late))", "(while t @ (print 'late))", "(while t 1 @)"}},
    {"setq", {"(setq x @)"}},
    {"lambda", {"(apply (lambda (x) @ (print 'late)) 1)", "(apply (lambda (x) x @) 1)"}},
    {"defun", {"(progn (defun probe-f (x) @ (print 'late)) (probe-f 1))", "(progn (defun probe-f (x) x @) (probe-f 1))"}},
    {"defmacro",
     {"(progn (defmacro probe-m (x) @ (print 'late)) (probe-m 1))", "(progn (defmacro probe-m (x) x @) (probe-m 1))",
      "(progn (defmacro probe-m (x) x) (probe-m @))"}},
    {"vec3", {"(vec3 @ 2 3)", "(vec3 1 @ 3)", "(vec3 1 2 @)"}},
    {"param", {"(param @)"}},
    // The name is taken as it is written, never evaluated.
    {"par", {}},
    {"setp", {"(setp height @)"}},
};

// Built-ins that evaluate what they are given: the erring part is data.
const std::vector<std::string> kDataCalls = {
    "(eval '@)",
    "(apply (lambda () @ (print 'late)))",
    "(mapcar (lambda (x) @) '(1 2))",
    "(map (lambda (x) @) '(1 2))",
    "(progn (defmacro probe-m () @) (macroexpand '(probe-m)))",
};

std::string Filled(const std::string &call, const char *failure)
{
    std::string text = call;
    const size_t hole = text.find(kHole);
    EXPECT_NE(hole, std::string::npos) << call;
    if (hole != std::string::npos)
        text.replace(hole, 1, failure);
    return text;
}

// A built-in's calls: the hole in each place up to one past its fewest
// arguments, the other places holding 1.
std::vector<std::string> BuiltinCalls(const std::string &name, int minArgs)
{
    std::vector<std::string> calls;
    const int places = std::max(minArgs, 1) + 1;
    for (int hole = 0; hole < places; ++hole) {
        std::string call = "(" + name;
        for (int place = 0; place < places; ++place)
            call += place == hole ? std::string(" ") + kHole : std::string(" 1");
        calls.push_back(call + ")");
    }
    return calls;
}

class LispErrorsStopTheFormTest : public LispTest {
protected:
    void SetUp() override
    {
        // The scene's functions and the start-up macros come with the library.
        SgNodara::Init();
        LispTest::SetUp();
    }

    // The call at top level and in a function's body (which runs compiled):
    // both give ERROR, say the failure's own words once and run nothing after.
    void ExpectStops(const std::string &call)
    {
        for (const Failure &failure : kFailures) {
            const std::string text = Filled(call, failure.form);
            for (const std::string &program : {text, "(defun probe () " + text + ") (probe)"}) {
                LispReset();
                const std::string value = Run(program);
                const std::string output = TakeOutput();
                EXPECT_EQ(value, "ERROR") << program << "\n" << output;
                EXPECT_NE(output.find(failure.message), std::string::npos) << program << "\n" << output;
                EXPECT_EQ(output.find(failure.message), output.rfind(failure.message)) << program << "\n" << output;
                EXPECT_EQ(output.find("LATE"), std::string::npos) << program << " ran on\n" << output;
            }
        }
    }
};

// The table is the interpreter's own list of names: a form or built-in added
// later is tried too, and a form without calls here fails the test.
TEST_F(LispErrorsStopTheFormTest, InEveryEvaluatedPartOfEveryFormAndBuiltin)
{
    int calls = 0;
    for (const LispKnownName &known : LispKnownNames()) {
        std::string name = known.name;
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<std::string> forms;
        if (known.kind == LispBuiltin) {
            forms = BuiltinCalls(name, known.minArgs);
        } else {
            const auto found = kFormCalls.find(name);
            if (found == kFormCalls.end()) {
                ADD_FAILURE() << name << " has no calls in this table: give it one per part it evaluates";
                continue;
            }
            forms.assign(found->second.begin(), found->second.end());
        }
        for (const std::string &form : forms) {
            ExpectStops(form);
            ++calls;
        }
    }
    for (const std::string &form : kDataCalls) {
        ExpectStops(form);
        ++calls;
    }
    EXPECT_GT(calls, 200);
}

// A file's expressions run until one fails: load gives ERROR and names the
// file and the line of the expression; what follows is not run.
TEST_F(LispErrorsStopTheFormTest, LoadStopsAtTheFirstFailingExpression)
{
    struct LoadCase {
        const char *text;
        const char *says;
    };
    const LoadCase cases[] = {
        {"(setq loaded 1)\n\n(car 1)\n(setq loaded 2)\n", ":3"},
        {"(setq loaded 1)\n(list 1\n  (car 1))\n(setq loaded 2)\n", ":2"},
        {"(setq loaded 1)\n(a . b c)\n(setq loaded 2)\n", ":2"},
    };
    for (const LoadCase &c : cases) {
        const std::string path = ::testing::TempDir() + "fennix_load_stops_" + std::to_string(getpid()) + ".lsp";
        std::FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(c.text, file);
        std::fclose(file);
        LispReset();
        Run("(setq load_verbose nil)");
        EXPECT_EQ(Run("(load \"" + path + "\")"), "ERROR") << c.text;
        const std::string output = TakeOutput();
        EXPECT_NE(output.find(path + c.says), std::string::npos) << c.text << "\n" << output;
        EXPECT_EQ(Run("loaded"), "1") << c.text;
        std::remove(path.c_str());
    }
}

// Where the dialect takes several body forms, all run and the last is the
// value; where it takes one, more are refused with a message.
TEST_F(LispTest, ExtraBodyFormsRunOrAreRefused)
{
    const std::vector<LispCase> cases = {
        {"", "(let ((a 1)) a (+ a 1))", "2", ""},
        {"", "(let ((a 1)) (print a) (setq a 5) (+ a 1))", "6", "1"},
        {"", "(apply (lambda (x) (print x) (* x 2)) 3)", "6", "3"},
        {"(defun f (x) (print x) (* x 2))", "(f 3)", "6", "3"},
        {"(defmacro m (x) (print x) (list '* x 2))", "(m 3)", "6", "3"},
        {"", "(cond (t 1 2))", "2", ""},
        {"", "(cond (nil 1) (t (print 1) 2))", "2", "1"},
        {"", "(cond (t))", "NIL", ""},
        {"", "(case 1 (1 (print 1) 2))", "2", "1"},
        {"", "(case 5 (1 1) (otherwise (print 2) 3))", "3", "2"},
        {"", "(prog1 1 (print 2) 3)", "1", "2"},
        {"", "(progn 1 (print 2) 3)", "3", "2"},
        {"(setq i 0)", "(while (< i 2) (print i) (setq i (+ i 1)))", "2", "01"},
        {"", "(if 1 2 3 4)", "ERROR", "\nIllegal IF special form: forms after ELSE."},
        {"", "(if nil 2 (print 3) 4)", "ERROR", "\nIllegal IF special form: forms after ELSE."},
        {"", "(setq a 1 b 2)", "ERROR", "\nIllegal SETQ special form: one variable and one form."},
        {"", "(progn (setq a 1 b 2) (list a b))", "ERROR", "\nIllegal SETQ special form: one variable and one form."},
        {"", "(setq a)", "ERROR", "\nCannot calculate CAR of an atom."},
        // A binding holds one variable and at most one init form.
        {"", "(let ((x 1 2)) x)", "ERROR", "\nIllegal LET binding: one variable and one form."},
        {"", "(let ((x 1) (y (print 2) 3)) y)", "ERROR", "\nIllegal LET binding: one variable and one form."},
        // A function's body is compiled when it is defined: the definition is refused.
        {"", "(defun g () (let ((x 1 2)) x))", "ERROR", "\nIllegal LET binding: one variable and one form."},
        {"", "(let ((x . 1)) x)", "ERROR", "\nIllegal LET binding: one variable and one form."},
        // Inside a function's body, which runs compiled.
        {"(defun g () (apply (lambda (x) (print x) (+ x 1)) 1))", "(g)", "2", "1"},
        {"(defun g () (let ((a 1)) (print a) (+ a 1)))", "(g)", "2", "1"},
        {"(defun g (n) (let ((a n)) (apply (lambda (x) (print x) (+ x a)) n)))", "(g 4)", "8", "4"},
        {"(defun g () (if 1 2 3 4))", "(g)", "ERROR", "\nIllegal IF special form: forms after ELSE."},
        {"(defun g () (setq a 1 b 2))", "(g)", "ERROR", "\nIllegal SETQ special form: one variable and one form."},
        {"(defun g (x) (setq x 1 x 2))", "(g 0)", "ERROR", "\nIllegal SETQ special form: one variable and one form."},
        // A body that ends in a dotted tail is no body.
        {"", "(lambda (x) x . 1)", "ERROR", "\nIllegal atom in LAMBDA expresion."},
    };
    ExpectTable(cases);
}

} // namespace
