/*
 * Keeps a fixed, ordered table describing the dialect's names, each entry giving the name, a usage
 * pattern, a sentence on what it does, an example and the text the example prints, or, where that
 * text is null, a note saying why no result is shown. LispReferenceEntries hands out the whole
 * table and FindLispReference picks one entry by name; both read only the static array.
 * LispKnownNames instead walks the live interpreter's symbol slots and reports the names bound to
 * special forms, builtins and macros, so the written reference and the names actually installed
 * can be set side by side.
 */
#include "engine/engines/lisp/LispReference.h"

#include <strings.h>

#include "engine/engines/lisp/LispCore.h"
#include "engine/engines/lisp/LispState.h"

namespace {

// Examples are written so that a reader can type them into `fennix --lisp`
// and see the result shown; the tests of this table evaluate every one that
// has a result there, and every one marked kLispInFormula in a formula.
const LispReferenceEntry kEntries[] = {
    // Special forms: their arguments are not evaluated before the call.
    {"quot", "'X or (quot X)", "X itself, unevaluated; the reader turns 'X into a quot form.", "'(a b)", "(A B)"},
    {"and", "(and FORM...)", "Evaluates left to right; NIL at the first NIL, otherwise the last value.", "(and 1 2 3)", "3"},
    {"or", "(or FORM...)", "The first value that is not NIL; NIL when there is none.", "(or nil 2 3)", "2"},
    {"cond", "(cond (TEST FORM...)...)", "Runs the forms of the first clause whose TEST is not NIL; the last one's value (NIL when the clause has none, or when no clause holds).",
     "(cond ((> 1 2) 'a) ((< 1 2) 'b 'c))", "C"},
    {"case", "(case KEY (KEYS FORM...)...)", "Runs the forms of the first clause whose key, or one of whose keys, equals KEY (OTHERWISE matches any key); the last one's value, NIL when none matches.",
     "(case 2 (1 'one) ((2 3) 'few) (otherwise 'many))", "FEW"},
    {"prog1", "(prog1 FORM...)", "Evaluates every form in order; the first one's value.", "(prog1 1 2 3)", "1"},
    {"progn", "(progn FORM...)", "Evaluates every form in order; the last one's value.", "(progn 1 2 3)", "3"},
    {"let", "(let ((VAR INIT) VAR...) BODY...)", "Binds local variables (NIL without INIT) around the body forms, which run in order; the last one's value. The inits are evaluated last first.",
     "(let ((a 1) (b 2)) (setq a 10) (+ a b))", "12"},
    {"if", "(if TEST THEN [ELSE])", "THEN when TEST is not NIL, otherwise ELSE (NIL when absent); a form after ELSE is refused.", "(if (> 2 1) 'yes 'no)", "YES"},
    {"while", "(while TEST BODY...)", "Repeats the body while TEST is not NIL (at most 30 body forms); the last body value.",
     "(progn (setq i 0) (while (< i 3) (setq i (+ i 1))))", "3"},
    {"setq", "(setq VAR FORM)", "Stores FORM's value in the variable (global, or the local of that name) and returns it; one variable a form.",
     "(setq x 5)", "5"},
    {"lambda", "(lambda (PARAM...) BODY...)", "An anonymous function whose body forms run in order, the last one's value its value; apply or mapcar calls it.",
     "(apply (lambda (x) (setq x (+ x 1)) (* x x)) 3)", "16"},
    {"defun", "(defun NAME (PARAM...) BODY...)", "Defines a function under NAME; its body forms run in order, the last one's value its value.",
     "(progn (defun sq (x) (* x x)) (sq 5))", "25"},
    {"defmacro", "(defmacro NAME (PARAM...) BODY...)", "Defines a macro: its body forms run in order, and the last one's value is the form that stands for the call.",
     "(progn (defmacro twice (f) (list 'progn f f)) (macroexpand '(twice (print 1))))", "(PROGN (PRINT 1) (PRINT 1))"},

    // Lists and symbols.
    {"car", "(car LIST)", "The first element of a cons; an error for anything else.", "(car '(1 2 3))", "1"},
    {"cdr", "(cdr LIST)", "The rest of a cons after its first element.", "(cdr '(1 2 3))", "(2 3)"},
    {"cadr", "(cadr LIST)", "The second element of a list.", "(cadr '(1 2 3))", "2"},
    {"cons", "(cons A B)", "A new cell whose first element is A and whose rest is B.", "(cons 1 '(2))", "(1 2)"},
    {"replca", "(replca CONS A)", "Replaces the first element of CONS by A; the cons.", "(replca (list 1 2) 9)", "(9 2)"},
    {"replcd", "(replcd CONS B)", "Replaces the rest of CONS by B; the cons.", "(replcd (list 1 2) 9)", "(1 . 9)"},
    {"consp", "(consp X)", "T when X is a cons.", "(consp '(1))", "T"},
    {"integerp", "(integerp X)", "T when X is an integer.", "(integerp 3)", "T"},
    {"floatp", "(floatp X)", "T when X is a real number.", "(floatp 3.5)", "T"},
    {"symbolp", "(symbolp X)", "T when X is a symbol or NIL.", "(symbolp 'a)", "T"},
    {"atom", "(atom X)", "T for anything but a cons.", "(atom 'a)", "T"},
    {"stringp", "(stringp X)", "T when X is a string.", "(stringp \"a\")", "T"},
    {"symbol-name", "(symbol-name SYMBOL)", "The symbol's name as a new string (upper case).", "(symbol-name 'radius)", "\"RADIUS\""},
    {"null", "(null X)", "T when X is NIL.", "(null nil)", "T"},
    {"nth", "(nth N LIST)", "The element at N, counted from 0.", "(nth 1 '(a b c))", "B"},
    {"len", "(len X)", "The length of a list or an array; 0 for anything else.", "(len '(a b c))", "3"},
    {"set", "(set SYMBOL VALUE)", "Gives the symbol (evaluated) the global VALUE and returns it.", "(set 'y 7)", "7"},
    {"list", "(list X...)", "A new list of the arguments.", "(list 1 2 3)", "(1 2 3)"},
    {"assoc", "(assoc KEY ALIST)", "The first pair of ALIST whose first element is eq to KEY; NIL when none.",
     "(assoc 'b '((a . 1) (b . 2)))", "(B . 2)"},

    // Numbers.
    {"+", "(+ X Y...)", "The sum; integers stay integers until a real number joins.", "(+ 1 2 3)", "6"},
    {"-", "(- X [Y...])", "The negation of one argument, or the first minus the others.", "(- 10 3 2)", "5"},
    {"*", "(* X Y...)", "The product.", "(* 2 3 4)", "24"},
    {"div", "(div X Y)", "Two integers: the quotient truncated toward zero; otherwise the real quotient.", "(div 7 2)", "3"},
    {"/", "(/ X Y)", "The real quotient.", "(/ 7 2)", "3.500000"},
    {"<", "(< X Y)", "T when X is less than Y.", "(< 1 2.5)", "T"},
    {">", "(> X Y)", "T when X is greater than Y.", "(> 1 2)", "NIL"},
    {"<=", "(<= X Y)", "T when X is less than or equal to Y.", "(<= 2 2)", "T"},
    {">=", "(>= X Y)", "T when X is greater than or equal to Y.", "(>= 1 2)", "NIL"},
    {"eq", "(eq X Y)", "T for the same symbol, equal numbers of one kind, or the very same cell or string.", "(eq 'a 'a)", "T"},
    {"equal", "(equal X Y)", "T when eq, or when both are lists of equal elements.", "(equal '(1 2) '(1 2))", "T"},
    {"!=", "(!= X Y)", "T when X and Y are not equal.", "(!= 1 2)", "T"},
    {"exp", "(exp X)", "e to the power X.", "(exp 0)", "1.000000"},
    {"expt", "(expt X Y)", "X to the power Y.", "(expt 2 10)", "1024.000000"},
    {"log", "(log X)", "The natural logarithm.", "(log 1)", "0.000000"},
    {"log10", "(log10 X)", "The decimal logarithm.", "(log10 100)", "2.000000"},
    {"sqrt", "(sqrt X)", "The square root.", "(sqrt 16)", "4.000000"},
    {"abs", "(abs X)", "The absolute value, as a real number.", "(abs -3)", "3.000000"},
    {"sin", "(sin X)", "The sine of X radians.", "(sin 0)", "0.000000"},
    {"cos", "(cos X)", "The cosine of X radians.", "(cos 0)", "1.000000"},
    {"tan", "(tan X)", "The tangent of X radians.", "(tan 0)", "0.000000"},
    {"sinh", "(sinh X)", "The hyperbolic sine.", "(sinh 0)", "0.000000"},
    {"cosh", "(cosh X)", "The hyperbolic cosine.", "(cosh 0)", "1.000000"},
    {"tanh", "(tanh X)", "The hyperbolic tangent.", "(tanh 0)", "0.000000"},
    {"atan", "(atan X [Y])", "The arc tangent of X; with two arguments the angle of the point (X, Y) from the x axis, -pi to pi: atan2 of Y and X.",
     "(list (atan 1) (atan 0 1) (atan -1 0))", "(0.785398 1.570796 3.141593)"},
    {"acos", "(acos X)", "The arc cosine, in radians.", "(acos 1)", "0.000000"},
    {"asin", "(asin X)", "The arc sine, in radians.", "(asin 0)", "0.000000"},

    // Properties of symbols.
    {"put", "(put SYMBOL PROPERTY VALUE)", "Sets a property of the symbol; VALUE.", "(put 'box 'colour 'red)", "RED"},
    {"get", "(get SYMBOL PROPERTY)", "A property of the symbol; NIL when it has none.", "(progn (put 'box 'size 3) (get 'box 'size))", "3"},
    {"plist", "(plist SYMBOL)", "The symbol's properties as (PROPERTY . VALUE) pairs, the last set first.",
     "(progn (put 'cup 'size 3) (plist 'cup))", "((SIZE . 3))"},

    // Functions as values.
    {"mapcar", "(mapcar FUNCTION LIST)", "The list of FUNCTION applied to each element.",
     "(mapcar (lambda (x) (* x 2)) '(1 2 3))", "(2 4 6)"},
    {"map", "(map FUNCTION LIST...)", "FUNCTION applied to the elements of the lists side by side, until the shortest ends.",
     "(map '+ '(1 2) '(10 20))", "(11 22)"},
    {"eval", "(eval X)", "The value of X evaluated once more.", "(eval '(+ 1 2))", "3"},
    {"apply", "(apply FUNCTION ARG...)", "FUNCTION (a lambda, or a quoted name) called with the arguments.", "(apply '+ 1 2)", "3"},
    {"macroexpand", "(macroexpand FORM)", "FORM with every macro call expanded.", "(macroexpand '(vec3 1 2 3))",
     "(LET ((A (MAKE-ARRAY 3))) (PROGN (ASET A 0 1) (ASET A 1 2) (ASET A 2 3) A))"},

    // Arrays.
    {"make-array", "(make-array N)", "A new array of N elements, each NIL.", "(len (make-array 4))", "4"},
    {"aset", "(aset ARRAY INDEX VALUE)", "Stores VALUE at INDEX (from 0); VALUE.", "(aset (make-array 2) 0 'x)", "X"},
    {"aref", "(aref ARRAY INDEX)", "The element at INDEX (from 0).", "(let ((a (make-array 2))) (progn (aset a 1 5) (aref a 1)))", "5"},

    // Printing and the system.
    {"print", "(print X)", "Writes X's printed form on the output, without a line break; X.", "(print 42)", "42"},
    {"prints", "(prints X)", "X's printed form as a new string.", "(prints '(a 1))", "\"(A 1)\""},
    {"print_struct", "(print_struct X)", "Writes X indented, one element of a nested list per line; X.", "(print_struct 'a)", "A"},
    {"load", "(load FILE)", "Reads and evaluates the file's expressions in order, the last one's value; the first that fails to read or to run ends the load with ERROR, naming its line (not in a scene's formulas).",
     "(load \"shapes.lsp\")", nullptr, "with the file it names"},
    {"open", "(open FILE)", "FILE opened for reading as a stream; NIL when it cannot be (not in a scene's formulas).",
     "(setq in (open \"data.lsp\"))", nullptr, "with the file it names"},
    {"close", "(close STREAM)", "Closes a stream that open gave; T.", "(close in)", nullptr, "after open"},
    {"read", "(read STREAM)", "The next expression of the stream; NIL at its end.", "(read in)", nullptr, "after open"},
    {"file-remove", "(file-remove FILE)", "Deletes the file; T, or NIL with a message (not in a scene's formulas).",
     "(file-remove \"old.lsp\")", nullptr, "with the file it names"},
    {"gc", "(gc)", "Collects unused cells now; T when the collector's counts agree.", "(gc)", "T"},
    {"btrace", "(btrace [X])", "Writes the interpreter's value stack, top first; NIL, or X when given.", "(btrace 1)", "1"},
    {"quit", "(quit)", "Ends fennix --lisp (in the host's formulas it does nothing).", "(quit)", nullptr, "ends the program"},
    {"cpu-time", "(cpu-time [X])", "Processor seconds since the previous call; with an argument it also prints them.", "(cpu-time)",
     nullptr, "differs from run to run"},

    // Argument selectors: a formula engine passes one of its inputs through.
    {"arg0", "(arg0 A0 ...)", "Its argument number 0 (the first).", "(arg0 'a 'b 'c)", "A"},
    {"arg1", "(arg1 A0 A1 ...)", "Its argument number 1.", "(arg1 'a 'b 'c)", "B"},
    {"arg2", "(arg2 A0 A1 A2 ...)", "Its argument number 2.", "(arg2 'a 'b 'c)", "C"},
    {"arg3", "(arg3 A0 ... A3 ...)", "Its argument number 3.", "(arg3 0 1 2 3)", "3"},
    {"arg4", "(arg4 A0 ... A4 ...)", "Its argument number 4.", "(arg4 0 1 2 3 4)", "4"},
    {"arg5", "(arg5 A0 ... A5 ...)", "Its argument number 5.", "(arg5 0 1 2 3 4 5)", "5"},
    {"arg6", "(arg6 A0 ... A6 ...)", "Its argument number 6.", "(arg6 0 1 2 3 4 5 6)", "6"},
    {"arg7", "(arg7 A0 ... A7 ...)", "Its argument number 7.", "(arg7 0 1 2 3 4 5 6 7)", "7"},
    {"arg8", "(arg8 A0 ... A8 ...)", "Its argument number 8.", "(arg8 0 1 2 3 4 5 6 7 8)", "8"},
    {"arg9", "(arg9 A0 ... A9 ...)", "Its argument number 9.", "(arg9 0 1 2 3 4 5 6 7 8 9)", "9"},
    {"arg10", "(arg10 A0 ... A10 ...)", "Its argument number 10.", "(arg10 0 1 2 3 4 5 6 7 8 9 10)", "10"},
    {"arg11", "(arg11 A0 ... A11 ...)", "Its argument number 11.", "(arg11 0 1 2 3 4 5 6 7 8 9 10 11)", "11"},
    {"arg12", "(arg12 A0 ... A12 ...)", "Its argument number 12.", "(arg12 0 1 2 3 4 5 6 7 8 9 10 11 12)", "12"},

    // The scene: what formulas read and write. In a formula `node` is the
    // node the formula belongs to, and a script engine is `self`.
    {"getfield", "(getfield NODE FIELD)", "The value of the node's field named FIELD (any case): a number, a list of a vector's components, or the field's text read as an expression.",
     "(getfield node \"radius\")", nullptr, kLispInFormula},
    {"setfield", "(setfield NODE FIELD VALUE)", "Sets the node's field named FIELD to VALUE; T, or NIL when the field does not take it.",
     "(setfield node \"radius\" 2.5)", nullptr, kLispInFormula},
    {"setout", "(setout SCRIPT OUTPUT VALUE)", "Sets an output of a script engine: 'outv0 to 'outv2 take a vector, 'outs a text; T.",
     "(setout self 'outv0 (vec3 1 0 0))", nullptr, kLispInFormula},
    {"vec3", "(vec3 X Y Z)", "A three-element array, the form vector fields take.", "(aref (vec3 1 2 3) 2)", "3"},
    {"param", "(param NAME)", "The field of the formula's node named by the string NAME: (getfield node NAME).",
     "(param \"height\")", nullptr, kLispInFormula},
    {"par", "(par NAME)", "The field of the formula's node named by the symbol NAME.", "(* 2 (par height))", nullptr,
     kLispInFormula},
    {"setp", "(setp NAME VALUE)", "Sets the field of the formula's node named by the symbol NAME.", "(setp height 4)", nullptr,
     kLispInFormula},
};

} // namespace

// The span covers the whole static array in its written order, grouped as special forms, lists and
// symbols, numbers and so on, and stays valid for the life of the program because the array has
// static storage. No ordering by name is kept, so a caller wanting alphabetical output sorts it
// itself.
std::span<const LispReferenceEntry> LispReferenceEntries()
{
    return kEntries;
}

// Scans the table front to back and compares with strcasecmp, so "CAR", "Car" and "car" all find
// the car entry; the first match wins. The cost is linear in the table's length. The name goes
// straight to strcasecmp, so it must be a valid NUL-terminated string.
const LispReferenceEntry *FindLispReference(const char *name)
{
    for (const LispReferenceEntry &entry : kEntries)
        if (strcasecmp(entry.name, name) == 0)
            return &entry;
    // Null means only that the table has no entry under that name; a name the interpreter knows,
    // such as a function defined with defun, can still come back null here.
    return nullptr;
}

// Builds a new vector on each call from the interpreter's state at that moment, so a symbol given
// a function since the last call shows up. Items come in the order of the symbol slots, not of the
// names, and each carries the symbol's stored name, the function's kind and its minimum argument
// count.
std::vector<LispKnownName> LispKnownNames()
{
    std::vector<LispKnownName> names;
    const LispState &state = Lisp();
    // Every slot up to kLispSymbolCapacity is visited: the loop does not stop at the first free
    // slot, since each slot's m_used is checked on its own.
    for (int index = 0; index < kLispSymbolCapacity; ++index) {
        const LispSymbolEntry &symbol = state.m_symbols[index];
        // Free slots, symbols with no function, and the symbol whose name matches
        // kLispSandboxedFormName in any case are passed over, so that form never appears in the
        // list. The null test on m_function has to come before the kind is read below.
        if (!symbol.m_used || !symbol.m_function || strcasecmp(symbol.m_name.c_str(), kLispSandboxedFormName) == 0)
            continue;
        const unsigned kind = symbol.m_function->kind;
        // Only special forms, builtins and macros are reported; a symbol bound to a function of
        // any other kind is left out, so the result is not every callable name.
        if (kind == LispSpecialForm || kind == LispBuiltin || kind == LispMacro)
            names.push_back({symbol.m_name, kind, symbol.m_function->minArgs});
    }
    // Empty when no slot passes the tests above.
    return names;
}
