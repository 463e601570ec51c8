// Arithmetic, comparisons and the mathematical functions. Integers are 32-bit
// and wrap around as two's complement; a double anywhere makes the rest of
// the computation double.
#include <climits>
#include <cmath>

#include "engine/engines/lisp/LispBuiltins.h"
#include "engine/engines/lisp/LispState.h"

namespace {


// Wrapping 32-bit operations, computed unsigned so that overflow is defined.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // Adding as uint32_t wraps modulo 2^32, and the cast back gives the two's-complement result:
    // WrapAdd(INT32_MAX, 1) is INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    // Also used for negation, where WrapSub(0, INT32_MIN) stays INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t WrapMul(int32_t a, int32_t b)
{
    // Keeps the low 32 bits of the product, so 65536 * 65536 gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

enum class Op { Add, Sub, Mul };

// The accumulator of +, - and *: an integer until the first double operand.
class Accumulator {
public:
    // Starts as an integer or a double according to the start value, and the field it does not use
    // is zeroed.
    explicit Accumulator(value_t start)
        : m_isInt(start.tag == LispInteger), m_int(m_isInt ? start.u.i : 0), m_double(m_isInt ? 0.0 : start.u.d)
    {
    }

    void Combine(Op op, value_t v)
    {
        // Integer arithmetic holds only while both the running value and the operand are integers.
        if (m_isInt && v.tag == LispInteger) {
            m_int = op == Op::Add   ? WrapAdd(m_int, v.u.i)
                    : op == Op::Sub ? WrapSub(m_int, v.u.i)
                                    : WrapMul(m_int, v.u.i);
            return;
        }
        // The first double operand converts the integer so far to double once, and every later
        // operand, integer or not, is then combined as a double. For (+ 1 2.5 3), 1 stays an
        // integer, 2.5 switches to 3.5, and 3 gives 6.5.
        if (m_isInt) {
            m_double = m_int;
            m_isInt = false;
        }
        double d = LispToDouble(v);
        m_double = op == Op::Add ? m_double + d : op == Op::Sub ? m_double - d : m_double * d;
    }
    value_t Value() const { return m_isInt ? value_t::Int(m_int) : value_t::Double(m_double); }

private:
    bool m_isInt;
    int32_t m_int;
    double m_double;
};

// Applies op left to right from start and stops at the first non-number with message. With argc 0
// the result is start itself, so (+) gives 0 and (*) gives 1.
value_t Fold(Op op, value_t start, value_t *args, int argc, const char *message)
{
    Accumulator accumulator(start);
    for (int i = 0; i < argc; ++i) {
        if (!args[i].IsNumber())
            return Fail(message);
        accumulator.Combine(op, args[i]);
    }
    return accumulator.Value();
}

// Two integers compare as integers; a double makes both doubles.
template <typename Holds> value_t Compare(value_t *args, const char *message, Holds holds)
{
    // Two integers go to the generic predicate as int32_t, so no rounding to double enters. The
    // number check comes after because integers have already passed it.
    if (args[0].tag == LispInteger && args[1].tag == LispInteger)
        return holds(args[0].u.i, args[1].u.i) ? LispT() : value_t::Nil();
    if (!args[0].IsNumber() || !args[1].IsNumber())
        return Fail(message);
    // A mixed pair such as 2 and 2.5 compares as 2.0 against 2.5.
    return holds(LispToDouble(args[0]), LispToDouble(args[1])) ? LispT() : value_t::Nil();
}

// Used by + and - to take a fast path for two integers that builds no Accumulator.
bool MathArgsBothIntegers(const value_t *args)
{
    return args[0].tag == LispInteger && args[1].tag == LispInteger;
}

value_t Math1(value_t *args, double (*function)(double), const char *message)
{
    if (!args[0].IsNumber())
        return Fail(message);
    return value_t::Double(function(LispToDouble(args[0])));
}

} // namespace

value_t BuiltinPlus(value_t *args, int argc)
{
    // The common (+ a b) with two integers wraps exactly as Fold would, but skips the Accumulator.
    if (argc == 2 && MathArgsBothIntegers(args))
        return value_t::Int(WrapAdd(args[0].u.i, args[1].u.i));
    return Fold(Op::Add, value_t::Int(0), args, argc, "\nArgument to '+' is not a number.");
}

value_t BuiltinMinus(value_t *args, int argc)
{
    constexpr const char *kMessage = "\nArgument to '-' is not a number.";
    if (argc == 2 && MathArgsBothIntegers(args))
        return value_t::Int(WrapSub(args[0].u.i, args[1].u.i));
    // Checked before the unary case, because that case reads args[0] directly as an integer or a
    // double.
    if (!args[0].IsNumber())
        return Fail(kMessage);
    if (argc == 1) {
        // Unary minus negates, and INT32_MIN wraps back to INT32_MIN.
        if (args[0].tag == LispInteger)
            return value_t::Int(WrapSub(0, args[0].u.i));
        return value_t::Double(-args[0].u.d);
    }
    // The first argument is the start and the rest are subtracted in order: (- 10 3 2.0) gives 7,
    // then 5.0.
    return Fold(Op::Sub, args[0], args + 1, argc - 1, kMessage);
}

value_t BuiltinTimes(value_t *args, int argc)
{
    // With no arguments the product is 1, and integer products wrap at 32 bits.
    return Fold(Op::Mul, value_t::Int(1), args, argc, "\nArgument to '*' is not a number.");
}

value_t BuiltinDiv(value_t *args, int)
{
    constexpr const char *kMessage = "\nArgument to DIV is not a number.";
    if (!args[0].IsNumber() || !args[1].IsNumber())
        return Fail(kMessage);
    // The integer quotient truncates toward zero as C++ division does, so (div 7 -2) and (div -7
    // 2) both give -3.
    if (args[0].tag == LispInteger && args[1].tag == LispInteger) {
        int32_t a = args[0].u.i;
        int32_t b = args[1].u.i;
        if (b == 0)
            return Fail("\nDivision by zero in DIV.");
        // Integers wrap around at 32 bits: the one quotient past the top,
        // 2147483648, wraps to the bottom as (- -2147483648) does (the
        // machine division would trap).
        if (a == INT32_MIN && b == -1)
            return value_t::Int(INT32_MIN);
        return value_t::Int(a / b);
    }
    // Any double operand makes the quotient a double: (div 7 2.0) gives 3.5.
    return value_t::Double(LispToDouble(args[0]) / LispToDouble(args[1]));
}

value_t BuiltinDivide(value_t *args, int)
{
    if (!args[0].IsNumber() || !args[1].IsNumber())
        return Fail("\nArgument to DIV is not a number.");
    // Always divides as doubles, so 7 and 2 give 3.5.
    return value_t::Double(LispToDouble(args[0]) / LispToDouble(args[1]));
}

value_t BuiltinLess(value_t *args, int)
{
    // Each comparison takes exactly its first two arguments and returns T or NIL.
    return Compare(args, "\nArgument to < is not a number.", [](auto a, auto b) { return a < b; });
}

value_t BuiltinGreater(value_t *args, int)
{
    return Compare(args, "\nArgument to > is not a number.", [](auto a, auto b) { return a > b; });
}

value_t BuiltinLessEqual(value_t *args, int)
{
    return Compare(args, "\nArgument to <= is not a number.", [](auto a, auto b) { return a <= b; });
}

value_t BuiltinGreaterEqual(value_t *args, int)
{
    return Compare(args, "\nArgument to >= is not a number.", [](auto a, auto b) { return a >= b; });
}

value_t BuiltinExp(value_t *args, int)
{
    return Math1(args, [](double x) { return std::exp(x); }, "\nArgument to 'EXP' is not a number.");
}

value_t BuiltinExpt(value_t *args, int)
{
    if (!args[0].IsNumber() || !args[1].IsNumber())
        return Fail("\nArgument to 'expt' is not a number.");
    // The result is a double even for integer operands: (expt 2 3) gives 8.0.
    return value_t::Double(std::pow(LispToDouble(args[0]), LispToDouble(args[1])));
}

value_t BuiltinLog(value_t *args, int)
{
    return Math1(args, [](double x) { return std::log(x); }, "\nArgument to 'LOG' is not a number.");
}

value_t BuiltinLog10(value_t *args, int)
{
    return Math1(args, [](double x) { return std::log10(x); }, "\nArgument to 'LOG10' is not a number.");
}

value_t BuiltinSqrt(value_t *args, int)
{
    return Math1(args, [](double x) { return std::sqrt(x); }, "\nArgument to 'SQRT' is not a number.");
}

value_t BuiltinAbs(value_t *args, int)
{
    return Math1(args, [](double x) { return std::fabs(x); }, "\nArgument to 'ABS' is not a number.");
}

value_t BuiltinSin(value_t *args, int)
{
    return Math1(args, [](double x) { return std::sin(x); }, "\nArgument to 'SIN' is not a number.");
}

value_t BuiltinCos(value_t *args, int)
{
    return Math1(args, [](double x) { return std::cos(x); }, "\nArgument to 'COS' is not a number.");
}

value_t BuiltinTan(value_t *args, int)
{
    return Math1(args, [](double x) { return std::tan(x); }, "\nArgument to 'TAN' is not a number.");
}

value_t BuiltinSinh(value_t *args, int)
{
    return Math1(args, [](double x) { return std::sinh(x); }, "\nArgument to 'SINH' is not a number.");
}

value_t BuiltinCosh(value_t *args, int)
{
    return Math1(args, [](double x) { return std::cosh(x); }, "\nArgument to 'COSH' is not a number.");
}

value_t BuiltinTanh(value_t *args, int)
{
    return Math1(args, [](double x) { return std::tanh(x); }, "\nArgument to 'TANH' is not a number.");
}

value_t BuiltinAtan(value_t *args, int argc)
{
    if (!args[0].IsNumber())
        return Fail("\nArg[1] to 'ARCTAN' is not a number.");
    // With one argument this is atan. With two, the second argument is the y of atan2 and the
    // first the x, so (arctan 0 1) gives about 1.5708.
    if (argc != 2)
        return value_t::Double(std::atan(LispToDouble(args[0])));
    if (!args[1].IsNumber())
        return Fail("\nArg[2] to 'ARCTAN' is not a number.");
    return value_t::Double(std::atan2(LispToDouble(args[1]), LispToDouble(args[0])));
}

value_t BuiltinAcos(value_t *args, int)
{
    return Math1(args, [](double x) { return std::acos(x); }, "\nArgument to 'ARC_COS' is not a number.");
}

value_t BuiltinAsin(value_t *args, int)
{
    return Math1(args, [](double x) { return std::asin(x); }, "\nArgument to 'ARC_SIN' is not a number.");
}
