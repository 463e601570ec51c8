/*
 * Tests the built-in functions. Most tests are ExpectTable rows, each giving a setup run first,
 * the expression, its printed value and the output expected. They cover mixed integer and double
 * arithmetic with 32-bit wrap, list, symbol, property and mapping built-ins, and calls the dialect
 * cannot mean, which are errors. They also check the limit on while bodies, array index checks, a
 * sandbox that refuses file, load and quit operations, quit ending only the evaluation, file
 * loading, reading and removal, cpu-time, and converting a three-element array to a Vec3.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/engine/engines/lisp/LispTestFixture.h"
#include "utilities/math/Vec3.h"

namespace {

TEST_F(LispTest, ArithmeticMixesIntegersAndDoublesAndWraps)
{
    // Integer operations stay integer, and any double makes the result a double printed with six
    // decimals. "/" always gives a double (7 / 2 is 3.5), while div truncates toward zero (-7 div
    // 2 is -3). 2147483647 + 1 wraps to -2147483648, and 65536 * 65536 = 2^32 wraps to 0. abs
    // gives a double. (atan 0 1) is pi/2, so the second argument is the one on the y side.
    ExpectTable({
        {"", "(+ 1 2)", "3", ""},
        {"", "(+ 1 2.5)", "3.500000", ""},
        {"", "(+ 2147483647 1)", "-2147483648", ""},
        {"", "(* 65536 65536)", "0", ""},
        {"", "(- 5)", "-5", ""},
        {"", "(- -2147483648)", "-2147483648", ""},
        {"", "(- -2147483648 1)", "2147483647", ""},
        {"", "(- 10 3 2)", "5", ""},
        {"", "(* 2 3.0)", "6.000000", ""},
        {"", "(div 7 2)", "3", ""},
        {"", "(div -7 2)", "-3", ""},
        {"", "(div 7.0 2)", "3.500000", ""},
        {"", "(/ 7 2)", "3.500000", ""},
        {"", "(div 1 0)", "ERROR", "\nDivision by zero in DIV."},
        // Integers wrap around at 32 bits, this quotient too.
        {"", "(div -2147483648 -1)", "-2147483648", ""},
        {"", "(+ 1 'a)", "ERROR", "\nArgument to '+' is not a number."},
        {"", "(+ 1)", "ERROR", "\nMore parameters required to +."},
        {"", "(- 'a)", "ERROR", "\nArgument to '-' is not a number."},
        {"", "(* 2 \"x\")", "ERROR", "\nArgument to '*' is not a number."},
        {"", "(/ 1 'x)", "ERROR", "\nArgument to DIV is not a number."},
        {"", "(< 1 2.5)", "T", ""},
        {"", "(>= 2 2)", "T", ""},
        {"", "(> 1 2)", "NIL", ""},
        {"", "(<= 3 2)", "NIL", ""},
        {"", "(< 'a 1)", "ERROR", "\nArgument to < is not a number."},
        {"", "(>= 1 nil)", "ERROR", "\nArgument to >= is not a number."},
        {"", "(abs -3)", "3.000000", ""},
        {"", "(atan 0 1)", "1.570796", ""},
        {"", "(atan 1)", "0.785398", ""},
        {"", "(atan 1 'x)", "ERROR", "\nArg[2] to 'ARCTAN' is not a number."},
        {"", "(expt 2 10)", "1024.000000", ""},
        {"", "(sqrt 'x)", "ERROR", "\nArgument to 'SQRT' is not a number."},
        {"", "(acos 'x)", "ERROR", "\nArgument to 'ARC_COS' is not a number."},
        {"", "(expt 'x 1)", "ERROR", "\nArgument to 'expt' is not a number."},
        {"", "(exp 0)", "1.000000", ""},
        {"", "(log10 100)", "2.000000", ""},
    });
}

TEST_F(LispTest, ListAndSymbolBuiltinsFollowTheDialect)
{
    // eq compares numbers by value, doubles included, but an integer never equals a double, and
    // equal strings are not eq. len counts conses up to a non-list tail, gives 0 for any atom and
    // gives an array's size. For properties, a NIL value leaves no entry, and putting A again
    // lists it after B. map stops at the shorter list. argN returns argument N counting from 0, so
    // arg3 needs four arguments.
    ExpectTable({
        {"", "(eq 'a 'a)", "T", ""},
        {"", "(eq 1 1.0)", "NIL", ""},
        {"", "(eq 1.5 1.5)", "T", ""},
        {"", "(eq \"a\" \"a\")", "NIL", ""},
        {"", "(equal '(1 (2)) '(1 (2)))", "T", ""},
        {"", "(equal '(1 (2)) '(1 (3)))", "NIL", ""},
        {"", "(!= '(1) '(2))", "T", ""},
        {"", "(car nil)", "ERROR", "\nCannot calculate CAR of an atom."},
        {"", "(cdr 5)", "ERROR", "\nCannot calculate CDR of an atom."},
        {"", "(cadr '(1))", "ERROR", "\nCannot calculate CADR of exp."},
        {"", "(cadr '(1 2))", "2", ""},
        {"", "(replca 1 2)", "ERROR", "\nCannot calculate REPLCA of an atom."},
        {"", "(replcd '(1 2) 3)", "(1 . 3)", ""},
        {"", "(nth 1 '(a b c))", "B", ""},
        {"", "(nth -3 '(a b))", "ERROR", "Arg 1 to NTH is negative."},
        {"", "(nth 5 '(a b))", "ERROR", "Nth element does not exist."},
        {"", "(nth 'x '(a))", "ERROR", "Arg 1 to NTH is not integer."},
        {"", "(len '(1 2 . 3))", "2", ""},
        {"", "(len nil)", "0", ""},
        {"", "(len 5)", "0", ""},
        {"", "(len (make-array 4))", "4", ""},
        {"", "(list)", "NIL", ""},
        {"", "(list 1 'a \"s\")", "(1 A \"s\")", ""},
        {"", "(assoc 'b '((a . 1) (b . 2)))", "(B . 2)", ""},
        {"", "(assoc 'c '((a . 1) 5))", "NIL", ""},
        {"(set 'x 5)", "x", "5", ""},
        {"", "(set 1 2)", "ERROR", "Arg No 1 to SET is not a symbol."},
        {"", "(symbol-name 'abc)", "\"ABC\"", ""},
        {"", "(symbol-name nil)", "\"NIL\"", ""},
        {"", "(symbol-name 5)", "ERROR", "\nArg 1 to SYMBOL-NAME is not a symbol."},
        {"", "(list (consp '(1)) (integerp 1) (floatp 1.0) (stringp \"s\") (symbolp nil) (atom 1) (null nil))",
         "(T T T T T T T)", ""},
        {"", "(list (consp 1) (integerp 1.0) (floatp 1) (stringp 's) (symbolp 1) (atom '(1)) (null 0))",
         "(NIL NIL NIL NIL NIL NIL NIL)", ""},
        {"(put 'p 'k 1)", "(get 'p 'k)", "1", ""},
        {"(put 'p 'k 1)", "(plist 'p)", "((K . 1))", ""},
        {"(put 'p 'a 1) (put 'p 'b 2) (put 'p 'c nil) (put 'p 'a 3)", "(plist 'p)", "((B . 2) (A . 3))", ""},
        {"", "(get 'p 'missing)", "NIL", ""},
        {"", "(put 1 'k 1)", "ERROR", "Arg 1 to PUT is not a symbol."},
        {"", "(put 'p 2 1)", "ERROR", "Arg 2 to PUT is not a symbol."},
        {"", "(get 'p 2)", "ERROR", "Arg 2 to GET is not asymbol."},
        {"", "(plist 1)", "ERROR", "Arg 1 to PLIST is not asymbol."},
        {"", "(map '+ '(1 2 3) '(10 20))", "(11 22)", ""},
        {"", "(map 'car '(1))", "ERROR", "\nCannot calculate CAR of an atom.\nMAP failed."},
        {"", "(map '+)", "ERROR", "\nMAP needs at least one list."},
        {"", "(mapcar 'car '((1) (2)))", "(1 2)", ""},
        {"", "(mapcar 'car nil)", "NIL", ""},
        {"", "(mapcar 'car '(1))", "ERROR", "\nCannot calculate CAR of an atom.\nMAPCAR failed."},
        {"", "(eval '(+ 1 2))", "3", ""},
        {"", "(apply '+ 1 2)", "3", ""},
        {"", "(apply 'nofunction 1)", "ERROR", "\nFunction NOFUNCTION is undefined."},
        {"", "(apply 5 1)", "ERROR", "\nCannot apply 5: it is not a function."},
        {"", "(arg1 'x 'y 'z)", "Y", ""},
        {"", "(arg12 0 1 2 3 4 5 6 7 8 9 10 11 12)", "12", ""},
        {"", "(arg3 1 2)", "ERROR", "\nARG3 needs at least 4 arguments."},
    });
}

// Each of these once gave a value (the extra arguments dropped, a wrong
// element, NIL) where the call could not mean anything.
TEST_F(LispTest, CallsTheDialectCannotMeanAreErrors)
{
    // Extra arguments are refused for every kind of callee, called directly or through apply and
    // mapcar. Variadic built-ins still take any count. quot takes exactly one form. Non-functions
    // cannot be applied. A while with 31 body forms is refused. Wrapping, division by zero and
    // unbound names behave as the dialect defines them.
    ExpectTable({
        // Extra arguments, to a function, a lambda, a closure, a macro and
        // each kind of built-in, called directly or through apply and mapcar.
        {"(defun f (p) p)", "(f 1 2)", "ERROR", "\nToo many parameters to F."},
        {"(defun f () 1)", "(f 1)", "ERROR", "\nToo many parameters to F."},
        {"(defun f (p) p)", "(apply 'f 1 2)", "ERROR", "\nToo many parameters to F."},
        {"", "(cons 1 2 3)", "ERROR", "\nToo many parameters to CONS."},
        {"", "(car '(1) '(2))", "ERROR", "\nToo many parameters to CAR."},
        {"", "(apply 'car '(1) '(2))", "ERROR", "\nToo many parameters to CAR."},
        {"", "(div 6 3 1)", "ERROR", "\nToo many parameters to DIV."},
        {"", "(< 1 2 3)", "ERROR", "\nToo many parameters to <."},
        {"", "(sqrt 4 9)", "ERROR", "\nToo many parameters to SQRT."},
        {"", "(atan 1 2 3)", "ERROR", "\nToo many parameters to ATAN."},
        {"", "(gc 1)", "ERROR", "\nToo many parameters to GC."},
        {"", "(aset (make-array 1) 0 1 2)", "ERROR", "\nToo many parameters to ASET."},
        {"(setq f (lambda (x) x))", "(apply f 1 2)", "ERROR", "\nToo many parameters to <LEX-CLOSURE*"},
        {"(defun k (n) (lambda (x) (+ x n)))", "(apply (k 1) 1 2)", "ERROR", "\nToo many parameters to <CLOSURE*"},
        {"", "(mapcar (lambda () 1) '(1))", "ERROR", "\nToo many parameters to <LEX-CLOSURE*"},
        {"(defmacro m (x) x)", "(m 1 2)", "ERROR", "\nToo many arguments for macro M."},
        // Variadic ones still take any number.
        {"", "(list (+ 1 2 3 4) (- 10 1 1 1) (* 1 2 3 4) (arg0 1 2 3) (btrace 7))", "(10 7 24 1 7)", "*"},
        // quot gives the one form it quotes, as 'X does.
        {"", "(quot x)", "X", ""},
        {"", "(quot (a b))", "(A B)", ""},
        {"", "(equal (quot (a 1)) '(a 1))", "T", ""},
        {"", "''a", "(QUOT A)", ""},
        {"", "(quot a b)", "ERROR", "\nIllegal QUOT special form: one form is quoted."},
        {"", "(quot)", "ERROR", "\nIllegal QUOT special form: one form is quoted."},
        // Values no call can mean.
        {"", "(apply 5 1)", "ERROR", "\nCannot apply 5: it is not a function."},
        {"", "(apply \"car\" '(1))", "ERROR", "\nCannot apply \"car\": it is not a function."},
        {"", "(apply 'if t 1)", "ERROR", "\nCannot apply IF: it is not a function."},
        {"(defmacro m (x) x)", "(apply 'm 1)", "ERROR", "\nCannot apply M: it is not a function."},
        {"", "(mapcar 5 '(1))", "ERROR", "\nCannot apply 5: it is not a function.\nMAPCAR failed."},
        {"", "(nth -1 '(a b c))", "ERROR", "Arg 1 to NTH is negative."},
        {"", "(symbol-name 5)", "ERROR", "\nArg 1 to SYMBOL-NAME is not a symbol."},
        {"", "(symbol-name \"a\")", "ERROR", "\nArg 1 to SYMBOL-NAME is not a symbol."},
        {"", "(mapcar 'car 5)", "ERROR", "\nArg 2 to MAPCAR is not a list."},
        {"", "(mapcar 'car \"ab\")", "ERROR", "\nArg 2 to MAPCAR is not a list."},
        {"", "(map '+ '(1) 5)", "ERROR", "\nArg 3 to MAP is not a list."},
        // A while of more body forms than it may run is refused before its
        // test or any body form runs.
        {"(setq n 0)", "(list (while (setq n (+ n 1)) 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 "
                       "24 25 26 27 28 29 30 31) n)",
         "ERROR", "Too many bodies"},
        // Integers wrap around at 32 bits, as the dialect defines them.
        {"", "(* 65536 65536)", "0", ""},
        {"", "(+ 2147483647 1)", "-2147483648", ""},
        {"", "(div -2147483648 -1)", "-2147483648", ""},
        {"", "(div 1 0)", "ERROR", "\nDivision by zero in DIV."},
        // Unbound names read as NIL, as the dialect defines them.
        {"", "never-set", "NIL", ""},
    });
}

TEST_F(LispTest, AWhileTooLongRunsNothing)
{
    // The test form plus (setq n (+ n 100)) and the numbers 1 to 30 make 31 body forms, over the
    // limit.
    std::string loop = "(while (setq n (+ n 1)) (setq n (+ n 100))";
    for (int i = 1; i < 31; ++i)
        loop += " " + std::to_string(i);
    loop += ")";
    Run("(setq n 0)");
    EXPECT_EQ(Run(loop), "ERROR");
    EXPECT_EQ(TakeOutput(), "Too many bodies");
    // Had the test run, n would be 1; had the first body run, it would be over 100.
    EXPECT_EQ(Run("n"), "0") << "the test or a body form ran before the refusal";
}

TEST_F(LispTest, ArraysCheckTheirIndexes)
{
    // aref truncates a double index, so 2.9 reads element 2, which was never set and is NIL. aset
    // refuses a non-integer index such as 2.5. make-array truncates a size of 2.7 to 2.
    ExpectTable({
        {"(setq a (make-array 3))", "(progn (aset a 1 'x) (aref a 1))", "X", ""},
        {"(setq a (make-array 3))", "(aref a 2.9)", "NIL", ""},
        {"", "(aref (make-array 2) 2)", "ERROR", "\nArg 2 to AREF is not an index of the array."},
        {"", "(aref (make-array 2) -1)", "ERROR", "\nArg 2 to AREF is not an index of the array."},
        {"", "(aset (make-array 2) 2.5 1)", "ERROR", "\nArg 2 to SET_ARRAY is not an index of the array."},
        {"", "(aset (make-array 2) 'i 1)", "ERROR", "\nArg 2 to SET_ARRAY is not an index of the array."},
        {"", "(aset 1 0 0)", "ERROR", "\nArg 1 to SET_ARRAY is not array."},
        {"", "(aref '(1) 0)", "ERROR", "\nArg 1 to AREF is not array."},
        {"", "(make-array -1)", "ERROR", "\nCannot make an array of -1 elements."},
        {"", "(len (make-array 2.7))", "2", ""},
    });
}

TEST_F(LispTest, SandboxRefusesFilesLoadAndQuit)
{
    // The file exists before the refusals, so its survival shows file-remove never ran.
    std::string path = testing::TempDir() + "lisp_sandbox_victim.lsp";
    std::ofstream(path) << "(+ 1 2)";
    struct Refusal {
        std::string input;
        const char *operation;
    };
    const Refusal refusals[] = {
        {"(open \"" + path + "\")", "OPEN"},
        {"(load \"" + path + "\")", "LOAD"},
        {"(file-remove \"" + path + "\")", "FILE-REMOVE"},
        {"(quit)", "QUIT"},
    };
    for (const Refusal &r : refusals) {
        // The sandbox is scoped to each iteration, so every refusal is checked from a fresh
        // sandbox.
        LispSandboxScope sandbox;
        EXPECT_EQ(Run(r.input), "ERROR") << r.input;
        EXPECT_EQ(TakeOutput(), std::string("\nLISP ERROR: ") + r.operation + " is not allowed in this script.");
    }
    // After the last scope ends, neither sandboxing nor a quit request may remain.
    EXPECT_FALSE(LispIsSandboxed());
    EXPECT_FALSE(LispQuitRequested());
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the sandboxed script removed a file";
    std::remove(path.c_str());
}

TEST_F(LispTest, QuitStopsTheEvaluationButNotTheProcess)
{
    // The print after quit never runs, as the empty output shows. The request is reported through
    // LispQuitRequested rather than by ending the process, and the next evaluation clears it.
    EXPECT_EQ(Run("(progn (quit) (print 1))"), "ERROR");
    EXPECT_TRUE(LispQuitRequested());
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(Run("(+ 1 2)"), "3");
    EXPECT_FALSE(LispQuitRequested());
}

TEST_F(LispTest, FilesLoadReadAndGo)
{
    // Longer than one 16,384-byte buffer of the file stream.
    std::string path = testing::TempDir() + "lisp_load_test.lsp";
    {
        std::ofstream file(path);
        file << "(setq counter 0)\n";
        // 3001 lines in all; load returns the last value, so counter ends at 3000.
        for (int i = 0; i < 3000; ++i)
            file << "(setq counter (+ counter 1))\n";
    }
    EXPECT_EQ(Run("(setq load_verbose nil) (load \"" + path + "\")"), "3000");
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(Run("(setq load_verbose t) (load \"" + path + "\")"), "3000");
    std::string echoed = TakeOutput();
    // With load_verbose set, each expression read is echoed on its own line after a newline.
    EXPECT_EQ(echoed.substr(0, 34), "\n(SETQ COUNTER 0)\n(SETQ COUNTER (+");

    Run("(setq s (open \"" + path + "\"))");
    EXPECT_EQ(Run("(read s)"), "(SETQ COUNTER 0)");
    // The first close returns T, and a second close of the same stream returns NIL. Reading a
    // closed stream gives NIL, while reading a non-stream is an error.
    EXPECT_EQ(Run("(close s)"), "T");
    EXPECT_EQ(Run("(close s)"), "NIL");
    EXPECT_EQ(Run("(read s)"), "NIL");
    EXPECT_EQ(Run("(read 5)"), "ERROR");
    // A missing file makes open and load return NIL rather than fail.
    EXPECT_EQ(Run("(open \"/nonexistent/file\")"), "NIL");
    EXPECT_EQ(Run("(load \"/nonexistent/file\")"), "NIL");
    EXPECT_EQ(Run("(load 5)"), "ERROR");
    TakeOutput();

    EXPECT_EQ(Run("(file-remove \"" + path + "\")"), "T");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // Removing the same file again returns NIL and prints the message checked next.
    EXPECT_EQ(Run("(file-remove \"" + path + "\")"), "NIL");
    EXPECT_EQ(TakeOutput(), "\nLISP ERROR: Cannot delete file " + path + " .");
}

TEST_F(LispTest, CpuTimeIsASingleFloatInSeconds)
{
    // One float, not a list of ticks; with an argument the same value is
    // also printed, so a caller reading either sees one number.
    EXPECT_EQ(Run("(floatp (cpu-time))"), "T");
    const std::string seconds = Run("(cpu-time 1)");
    const std::string printed = TakeOutput();
    // "\nCPU time = " is 12 characters long; the number after it must equal the returned value.
    ASSERT_EQ(printed.substr(0, 12), "\nCPU time = ");
    EXPECT_GE(std::stod(seconds), 0.0);
    EXPECT_DOUBLE_EQ(std::stod(printed.substr(12)), std::stod(seconds)) << printed;
}

TEST_F(LispTest, ArraysOfThreeNumbersConvertToVectors)
{
    // The elements are an integer, a double and a negative integer, all converted.
    Run("(setq v (make-array 3)) (aset v 0 1) (aset v 1 2.5) (aset v 2 -3)");
    Vec3 out(9, 9, 9);
    ASSERT_TRUE(LispValueToVec3(LispGlobalValue(LispIntern("V")), out));
    EXPECT_EQ(out, Vec3(1, 2.5, -3));
    // With a symbol as the third element, conversion fails.
    Run("(aset v 2 'z)");
    EXPECT_FALSE(LispValueToVec3(LispGlobalValue(LispIntern("V")), out));
    // A list of three numbers is not an array and is not converted.
    EXPECT_FALSE(LispValueToVec3(LispReadFromString("(1 2 3)"), out));
    EXPECT_EQ(out, Vec3(1, 2.5, -3)) << "a failed conversion changed its output";
}

} // namespace
