#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "utilities/math/NumberText.h"
#include "tests/support/ChunkedText.h"

namespace {

// The rule spelled out the slow way: the first precision from 6 up whose %g
// text reads back (through the C library) as the same value.
std::string ReferenceText(double value)
{
    char text[64];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string ReferenceText(float value)
{
    char text[64];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, double(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string Rest(std::istream &is)
{
    is.clear();
    return std::string(std::istreambuf_iterator<char>(is), {});
}

template <class T>
bool SameValue(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    } else {
        return a == b;
    }
}

} // namespace

TEST(NumberText, WritesShortestGeneralFormThatReadsBack)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {2500000.0, "2.5e+06"},
        {1.5708, "1.5708"},
        {std::numbers::pi / 2, "1.5707963267948966"},
        {std::numbers::pi, "3.141592653589793"},
        {1234.5678, "1234.5678"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-3.0, "-3"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {100000.0, "100000"},
        {1e6, "1e+06"},
        {1234567.0, "1234567"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text) << "for " << ReferenceText(c.value);
    }
}

TEST(NumberText, FloatsUseAtMostNineDigits)
{
    struct Case {
        float value;
        const char *text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.5708f, "1.5708"},
        {2500000.0f, "2.5e+06"},
        {float(std::numbers::pi), "3.1415927"},
        {16777217.0f, "16777216"},
        {0.3f, "0.3"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text);
    }
}

TEST(NumberText, AgreesWithThePrintfRuleOnRandomValues)
{
    std::mt19937_64 random(12345);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) {
            continue;
        }
        ASSERT_EQ(FormatNumber(d), ReferenceText(d)) << "bits " << std::bit_cast<std::uint64_t>(d);
        float f = std::bit_cast<float>(std::uint32_t(random()));
        if (std::isfinite(f)) {
            ASSERT_EQ(FormatNumber(f), ReferenceText(f)) << "bits " << std::bit_cast<std::uint32_t>(f);
        }
        // Values of everyday size, where 6 digits often do.
        double everyday = std::round(std::ldexp(double(random() % 2000000), -int(random() % 20))) / 1000.0;
        ASSERT_EQ(FormatNumber(everyday), ReferenceText(everyday));
        ++checked;
    }
    EXPECT_GT(checked, 10000);
}

// The values where a shortcut to the shortest digits could part from the
// printf rule: powers of two (whose neighbours below lie closer than those
// above), exact decimals that sit halfway between two shorter ones, integers
// of many digits, neighbours of decimals, the ends of each range, subnormals.
TEST(NumberText, AgreesWithThePrintfRuleOnEdgeValues)
{
    std::vector<double> doubles;
    std::vector<float> floats;
    for (int e = -1074; e <= 1023; ++e) {
        const double power = std::ldexp(1.0, e);
        for (double d : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), 3 * power, 5 * power}) {
            doubles.push_back(d);
        }
    }
    for (int e = -149; e <= 127; ++e) {
        const float power = std::ldexp(1.0f, e);
        for (float f : {power, std::nextafter(power, 0.0f), std::nextafter(power, HUGE_VALF), 3 * power, 5 * power}) {
            floats.push_back(f);
        }
    }
    std::mt19937_64 random(777);
    for (int i = 0; i < 100000; ++i) {
        // Decimals of 1 to 19 digits at any scale, their neighbours and halves.
        const int digits = 1 + int(random() % 19);
        const std::uint64_t mantissa = random() % std::uint64_t(std::pow(10.0, digits));
        const int scale = int(random() % 80) - 40;
        const double d = double(mantissa) * std::pow(10.0, scale);
        for (double v : {d, std::nextafter(d, 0.0), std::nextafter(d, HUGE_VAL), d + 0.5, -d / 2}) {
            doubles.push_back(v);
        }
        const float f = float(d);
        for (float v : {f, std::nextafter(f, 0.0f), std::nextafter(f, HUGE_VALF), -f}) {
            floats.push_back(v);
        }
        // Any bit pattern of float, half a million of them.
        floats.push_back(std::bit_cast<float>(std::uint32_t(random())));
        floats.push_back(std::bit_cast<float>(std::uint32_t(random())));
        floats.push_back(std::bit_cast<float>(std::uint32_t(random())));
        floats.push_back(std::bit_cast<float>(std::uint32_t(random())));
        floats.push_back(std::bit_cast<float>(std::uint32_t(random())));
        doubles.push_back(std::bit_cast<double>(random()));
    }
    for (double d : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(), 0.0, -0.0,
                     9007199254740993.0, 1e23, 5e-324, 0.3, 2.0 / 3.0, 1e21, 1e22, 123456.5, 1234567.5}) {
        doubles.push_back(d);
    }
    for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), 16777217.0f, 0.0f, -0.0f, 123456.5f, 8388609.0f}) {
        floats.push_back(f);
    }
    for (double d : doubles) {
        if (std::isfinite(d)) {
            ASSERT_EQ(FormatNumber(d), ReferenceText(d)) << "bits " << std::bit_cast<std::uint64_t>(d);
        }
    }
    for (float f : floats) {
        if (std::isfinite(f)) {
            ASSERT_EQ(FormatNumber(f), ReferenceText(f)) << "bits " << std::bit_cast<std::uint32_t>(f);
        }
    }
}

// Values as modelling tools and height fields write them (a few decimals,
// everyday sizes) take a short way to their text; it must be the printf
// rule's text to the byte, or saved files would change. Every place count
// from none to eight, at every scale from 10^-7 to 10^10, both signs, with
// the values' neighbours and the ends of the short way's range.
TEST(NumberText, DecimalsOfFewPlacesAgreeWithThePrintfRule)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {-2.185, "-2.185"},
        {0.04595, "0.04595"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1e-05"},
        {0.000099, "9.9e-05"},
        {-0.000123, "-0.000123"},
        {999999.5, "999999.5"},
        {999999.999999, "999999.999999"},
        {1000000.0, "1e+06"},
        {1000000.5, "1000000.5"},
        {123456.0, "123456"},
        {-7.0, "-7"},
        {0.123456789, "0.123456789"},
        {123.456789012, "123.456789012"},
        {1e300, "1e+300"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {4.9406564584124654e-324, "4.94066e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {100.0, "100"},
        {10.5, "10.5"},
        {0.5, "0.5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text) << "printf gives " << ReferenceText(c.value);
        EXPECT_EQ(FormatNumber(c.value), ReferenceText(c.value));
    }
    std::mt19937_64 random(2026);
    int checked = 0;
    for (int places = 0; places <= 8; ++places) {
        const double scale = std::pow(10.0, places);
        for (int digits = 1; digits <= 16; ++digits) {
            const std::uint64_t limit = std::uint64_t(std::pow(10.0, digits));
            for (int i = 0; i < 300; ++i) {
                const std::uint64_t mantissa = random() % limit;
                const double value = double(mantissa) / scale;
                for (double v : {value, -value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL)}) {
                    ASSERT_EQ(FormatNumber(v), ReferenceText(v))
                        << "bits " << std::bit_cast<std::uint64_t>(v) << " (" << mantissa << " / 10^" << places << ")";
                    ++checked;
                }
            }
        }
    }
    // Every value k / 10^6 near the short way's ends: 10^-4 and 10^6.
    for (std::uint64_t k : {std::uint64_t(1), std::uint64_t(99), std::uint64_t(1000000000000)}) {
        for (std::uint64_t d = 0; d < 2000; ++d) {
            const double v = double(k + d) / 1e6;
            ASSERT_EQ(FormatNumber(v), ReferenceText(v)) << (k + d) << " / 10^6";
            ASSERT_EQ(FormatNumber(-v), ReferenceText(-v)) << "-" << (k + d) << " / 10^6";
        }
    }
    for (std::uint64_t k = 999000000000; k < 1001000000000; k += 997) {
        const double v = double(k) / 1e6;
        ASSERT_EQ(FormatNumber(v), ReferenceText(v)) << k << " / 10^6";
    }
    EXPECT_GT(checked, 150000);
}

// Integers as the index lists write them: std::to_chars's text, for every
// digit count and both ends of the type.
TEST(NumberText, IntegersAreWrittenAsToCharsWritesThem)
{
    std::vector<int> values = {0, -1, 1, 9, 10, 99, 100, -10, -100, std::numeric_limits<int>::max(),
                               std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1};
    for (int p = 1; p <= 9; ++p) {
        const int power = int(std::pow(10.0, p));
        for (int v : {power - 1, power, power + 1, -power + 1, -power, -power - 1})
            values.push_back(v);
    }
    std::mt19937 random(88);
    for (int i = 0; i < 100000; ++i)
        values.push_back(int(random()) >> int(random() % 31));
    for (int v : values) {
        char expected[NUMBER_TEXT_SIZE];
        const int expectedLength = int(std::to_chars(expected, expected + sizeof(expected), v).ptr - expected);
        char text[NUMBER_TEXT_SIZE];
        const int length = FormatInteger(text, v);
        ASSERT_EQ(std::string(text, size_t(length)), std::string(expected, size_t(expectedLength))) << v;
        char inline_[NUMBER_TEXT_SIZE];
        ASSERT_EQ(std::string(inline_, PutInteger(inline_, v)), std::string(expected, size_t(expectedLength))) << v;
    }
}

TEST(NumberText, WriteThenReadGivesTheSameValue)
{
    const double values[] = {1234.5678, std::numbers::pi, std::numbers::pi / 2, 0.1, 1e-300,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                             -2.5e6, 1.0 / 3.0};
    for (double v : values) {
        std::stringstream text;
        WriteNumber(text, v);
        double back = 0.0;
        EXPECT_TRUE(ReadNumber(text, back)) << text.str();
        EXPECT_EQ(back, v) << "written as " << text.str();
    }
    const float floats[] = {1234.5678f, float(std::numbers::pi), 0.1f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
    for (float v : floats) {
        std::stringstream text;
        WriteNumber(text, v);
        float back = 0.0f;
        EXPECT_TRUE(ReadNumber(text, back)) << text.str();
        EXPECT_EQ(back, v) << "written as " << text.str();
    }
}

// The words written for the non-finite values read back, alone, in a tuple,
// and with whatever follows them left in the stream; a word cut short fails.
TEST(NumberText, NonFiniteValuesReadBack)
{
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        std::stringstream text;
        WriteNumber(text, v);
        text << " 5";
        double back = 0.0;
        ASSERT_TRUE(ReadNumber(text, back)) << text.str();
        EXPECT_TRUE(std::isnan(v) ? std::isnan(back) : back == v) << text.str();
        float narrow = 0.0f;
        std::stringstream again(text.str());
        ASSERT_TRUE(ReadNumber(again, narrow)) << text.str();
        EXPECT_TRUE(std::isnan(v) ? std::isnan(narrow) : narrow == float(v)) << text.str();
        double next = 0.0;
        EXPECT_TRUE(ReadNumber(text, next));
        EXPECT_EQ(next, 5.0);
    }
    std::istringstream tuple("(1,inf,-inf)");
    double three[3] = {};
    EXPECT_EQ(ReadTuple(tuple, three, 3), 3);
    EXPECT_EQ(three[1], std::numeric_limits<double>::infinity());
    EXPECT_EQ(three[2], -std::numeric_limits<double>::infinity());

    for (const char *broken : {"in", "na", "-i", "infx"}) {
        std::istringstream text(broken);
        double value = 1.0;
        const bool ok = ReadNumber(text, value);
        if (std::string(broken) == "infx") {
            EXPECT_TRUE(ok) << "the word ends where the letters stop matching";
            EXPECT_EQ(Rest(text), "x");
        } else {
            EXPECT_FALSE(ok) << broken;
        }
    }
    int integer = 3;
    std::istringstream word("inf");
    EXPECT_FALSE(ReadNumber(word, integer)) << "integers have no infinity";
}

// A scope counts the non-finite numbers its thread reads, by any of the
// readers, and only those; an inner scope counts for itself.
TEST(NumberText, ANonFiniteScopeCountsTheWordsReadWhileItLives)
{
    struct Case {
        const char *text;
        int count;
        const char *first;  // the first one's text, "" for none
    } cases[] = {
        {"1 2.5 -3e4 1e308", 0, ""},
        {"inf", 1, "inf"},
        {"1 -inf nan 4", 2, "-inf"},
        {"1e39", 0, ""},  // too large for a float: a failed read, not a value
    };
    for (const Case &c : cases) {
        for (int form = 0; form < 3; ++form) {
            NonFiniteNumberScope scope;
            std::istringstream text(c.text);
            if (form == 0) {
                double value = 0;
                while (ReadNumber(text, value)) {
                }
            } else if (form == 1) {
                float value = 0;
                while (ReadNumber(text, value)) {
                }
            } else {
                const std::string all = c.text;
                const char *p = all.data();
                const char *end = all.data() + all.size() + 1;  // past the terminator: every number ends
                double value = 0;
                while (p < end - 1 && ScanNumber(p, end, value)) {
                }
            }
            EXPECT_EQ(scope.GetCount(), c.count) << c.text << " read by form " << form;
            if (c.count > 0) {
                EXPECT_EQ(FormatNumber(scope.GetFirst()), c.first) << c.text << " read by form " << form;
            }
        }
    }
    std::istringstream tuples("(1,nan,2) (inf,1,1)");
    NonFiniteNumberScope outer;
    double three[3];
    ReadTuple(tuples, three, 3);
    {
        NonFiniteNumberScope inner;
        ReadTuple(tuples, three, 3);
        EXPECT_EQ(inner.GetCount(), 1);
    }
    EXPECT_EQ(outer.GetCount(), 1) << "the inner scope's number counted outside it";
    double value = 0;
    std::istringstream after("nan");
    ReadNumber(after, value);
    EXPECT_EQ(outer.GetCount(), 2);
}

// The reader must leave value, state and position exactly as the stream's
// own extraction does, since field readers rely on both.
class ReadNumberMatchesExtraction : public ::testing::TestWithParam<const char *> {
protected:
    template <class T>
    void Compare(bool skipws)
    {
        std::istringstream expected(GetParam());
        std::istringstream actual(GetParam());
        if (!skipws) {
            expected.unsetf(std::ios_base::skipws);
            actual.unsetf(std::ios_base::skipws);
        }
        T expectedValue = T(77);
        T actualValue = T(77);
        expected >> expectedValue;
        bool ok = ReadNumber(actual, actualValue);
        const char *type = std::is_same_v<T, double> ? "double"
                         : std::is_same_v<T, float>  ? "float"
                         : std::is_same_v<T, int>    ? "int"
                                                     : "unsigned short";
        EXPECT_TRUE(SameValue(expectedValue, actualValue))
            << type << ": stream gave " << +expectedValue << ", reader " << +actualValue;
        EXPECT_EQ(expected.rdstate(), actual.rdstate()) << type;
        EXPECT_EQ(ok, !actual.fail()) << type;
        EXPECT_EQ(Rest(expected), Rest(actual)) << type << ": left in the stream";
    }
};

TEST_P(ReadNumberMatchesExtraction, ForEveryNumberType)
{
    for (bool skipws : {true, false}) {
        SCOPED_TRACE(skipws ? "skipws" : "noskipws");
        Compare<double>(skipws);
        Compare<float>(skipws);
        Compare<int>(skipws);
        Compare<unsigned short>(skipws);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberMatchesExtraction,
    ::testing::Values("1.5", "  -2.25e3x", "+.5", "5.", "5.e2", ".", "-", "+", "e5", "1e", "1e+", "1e-",
                      "1E5,2", "1e400", "-1e400", "1e-400", "-1e-400", "1e-320", "3.5e38", "1e39", "1e-46",
                      "abc", "", "   ", "\t\n 7", "1.2.3", "--1", "00012", "-0",
                      "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999999",
                      "65535", "65536", "-1", "-65535", "-65536", "12)", "3,4", "0.000000000000000000000000000000000"
                      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001234",
                      "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901"
                      "234567890e-80"));

// Numbers cut by a buffer boundary take the character-by-character path;
// it must agree with the in-place one.
TEST(NumberText, ResultsDoNotDependOnTheBufferSize)
{
    const std::string text = "  12.5e-3 -7 ( 1 , 2.25 , -3e+2 ) 65535 +.5e1 1e 42 (4 5 6 -) x";
    auto readAll = [](std::istream &in) {
        std::ostringstream log;
        double d = 0;
        int i = 0;
        unsigned short u = 0;
        double tuple[4] = {};
        ReadNumber(in, d);
        log << d << ';';
        ReadNumber(in, i);
        log << i << ';';
        log << ReadTuple(in, tuple, 3) << ':' << tuple[0] << ',' << tuple[1] << ',' << tuple[2] << ';';
        ReadNumber(in, u);
        log << u << ';';
        ReadNumber(in, d);
        log << d << ';';
        log << ReadNumber(in, d) << d << ';';
        in.clear();
        ReadNumber(in, i);
        log << i << ';';
        log << ReadTuple(in, tuple, 4, true) << ';' << in.rdstate() << ';';
        in.clear();
        log << Rest(in);
        return log.str();
    };
    std::istringstream whole(text);
    const std::string expected = readAll(whole);
    EXPECT_EQ(expected, "0.0125;-7;3:1,2.25,-300;65535;5;00;42;-1;4;-) x");
    for (int chunk : {1, 2, 3, 5, 8}) {
        ChunkedText buffer(text, static_cast<size_t>(chunk));
        std::istream in(&buffer);
        EXPECT_EQ(readAll(in), expected) << "chunks of " << chunk;
    }
}

TEST(NumberText, ReaderSkipsNothingOnAStreamInError)
{
    std::istringstream in("5");
    in.setstate(std::ios_base::failbit);
    double value = 3.0;
    EXPECT_FALSE(ReadNumber(in, value));
    EXPECT_EQ(value, 3.0);
    in.clear();
    EXPECT_TRUE(ReadNumber(in, value));
    EXPECT_EQ(value, 5.0);
}

TEST(NumberText, TupleReaderRequiresTheClosingParenthesis)
{
    struct Case {
        const char *text;
        int count;
        bool lastOptional;
        int result;
        const char *rest;
    };
    const Case cases[] = {
        {"(1, 2.5, -3)", 3, false, 3, ""},
        {"1 2 3 x", 3, false, 3, " x"},
        {"( 1 , 2 , 3 ) ,", 3, false, 3, " ,"},
        {"(1,2,3", 3, false, -1, ""},
        {"(1,2,3 x)", 3, false, -1, "x)"},
        {"(1,,2,3)", 3, false, -1, ",2,3)"},
        {"(1,2)", 3, false, -1, ")"},
        {"", 3, false, -1, ""},
        {"(1,2,3)", 4, true, 3, ""},
        {"(1,2,3,)", 4, true, 3, ""},
        {"1 2 3 ]", 4, true, 3, "]"},
        {"1 2 3", 4, true, 3, ""},
        {"1 2 3 -)", 4, true, 3, "-)"},
        {"1 2 3 4", 4, true, 4, ""},
        {"(1,2,3", 4, true, -1, ""},
        // In a list of blank-separated colours a comma after the third
        // number ends the colour: it is the list's separator, not alpha's.
        {"1 0 0, 0 1 0", 4, true, 3, ", 0 1 0"},
        {"1 0 0 , 0 1 0", 4, true, 3, ", 0 1 0"},
        {"1 0 0 0.5, 0 1 0", 4, true, 4, ", 0 1 0"},
        {"1,0,0,0.5", 4, true, 4, ""},
        {"(1 0 0, 0.5)", 4, true, 4, ""},
    };
    for (const Case &c : cases) {
        std::istringstream in(c.text);
        double values[4] = {};
        EXPECT_EQ(ReadTuple(in, values, c.count, c.lastOptional), c.result) << '"' << c.text << '"';
        EXPECT_EQ(in.fail(), c.result < 0) << '"' << c.text << '"';
        EXPECT_EQ(Rest(in), c.rest) << '"' << c.text << '"';
    }
}

TEST(NumberText, AMillionNumbersReadBackExactly)
{
    std::string text;
    text.reserve(12000000);
    double expectedSum = 0.0;
    for (int i = 0; i < 1000000; ++i) {
        double v = i * 0.37 - 1000.0;
        expectedSum += v;
        text += FormatNumber(v);
        text += (i % 10 == 9) ? '\n' : ' ';
    }
    std::istringstream in(text);
    double sum = 0.0;
    double value = 0.0;
    int n = 0;
    while (ReadNumber(in, value)) {
        sum += value;
        ++n;
    }
    EXPECT_EQ(n, 1000000);
    EXPECT_EQ(sum, expectedSum);
    EXPECT_TRUE(in.eof());
}

// The in-place readers convert plain decimals and short integers on a path
// of their own; on every text they must give the stream form's value bit for
// bit and stop where it stops. Random texts around the limits of that path
// (digit counts, decimals, ranges) and the forms next to them.
TEST(NumberText, InPlaceReadingAgreesWithTheStreamForm)
{
    std::mt19937_64 random(17);
    std::vector<std::string> texts = {"0", "-0", "+0", "-0.0", "5.", ".5", "+.5", "-.5", ".", "-.", "-", "+",
                                      "999999999", "1000000000", "-999999999", "2147483647", "-2147483648",
                                      "65535", "65536", "-1", "0000000001", "1e5", "1.5E-3", "123456789012345",
                                      "1234567890123456", "9007199254740993", "0.1234567", "0.12345678",
                                      "16777217", "1677721.7", "0.0000000000000000000001",
                                      "0.00000000000000000000001", "4.35", "0.3", "inf", "-nan"};
    auto digitRun = [&random](int count) {
        std::string digits;
        for (int i = 0; i < count; ++i)
            digits += char('0' + random() % 10);
        return digits;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int whole = int(random() % 12);
        const int decimals = int(random() % 26);
        text += digitRun(whole);
        if (random() % 5 != 0)
            text += "." + digitRun(decimals);
        texts.push_back(text);
    }
    int mismatches = 0;
    for (const std::string &number : texts) {
        const std::string text = "  " + number + " ,";
        auto compare = [&](auto value) {
            using T = decltype(value);
            std::istringstream stream(text);
            T expected = T(77);
            const bool streamOk = ReadNumber(stream, expected);
            const std::string streamRest = Rest(stream);
            T actual = T(77);
            const char *p = text.data();
            const bool scanned = ScanNumber(p, text.data() + text.size(), actual);
            // In place either agrees or declines and leaves the stream form to decide.
            if (scanned && (!streamOk || !SameValue(expected, actual) || streamRest != std::string(p)) &&
                ++mismatches <= 10) {
                ADD_FAILURE() << '"' << number << "\" as " << typeid(T).name() << ": stream " << +expected
                              << ", in place " << +actual;
            }
            if (!scanned) {
                EXPECT_EQ(p, text.data()) << '"' << number << "\": declined but took characters";
            }
        };
        compare(double());
        compare(float());
        compare(int());
        compare((unsigned short)0);
    }
    EXPECT_EQ(mismatches, 0);
}

// Inside a long list the in-place readers take the digits eight characters at
// a time: whatever character follows a number (every byte value), at every
// distance from the end of the text, and runs of 1 to 12 digits on both
// sides of the point, they must still agree with the stream form.
TEST(NumberText, InPlaceReadingAgreesWithTheStreamFormWhateverFollows)
{
    std::vector<std::string> numbers = {"7", "-7", "+7", "12345678", "123456789", "1234567890", "-99999999",
                                        "-999999999", "0.5", "-2.185000", "0.0459500", "12345678.1234567",
                                        "1.12345678", "123.", "-.12345678", "00000000001", "65535", "65536"};
    std::mt19937_64 random(88);
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 3 == 0 ? "-" : "";
        for (int k = int(random() % 13); k > 0; --k)
            text += char('0' + random() % 10);
        if (random() % 2 == 0) {
            text += '.';
            for (int k = int(random() % 13); k > 0; --k)
                text += char('0' + random() % 10);
        }
        numbers.push_back(text);
    }
    int mismatches = 0;
    int scannedCount = 0;
    auto compare = [&](const std::string &text, auto value) {
        using T = decltype(value);
        std::istringstream stream(text);
        T expected = T(77);
        const bool streamOk = ReadNumber(stream, expected);
        const std::string streamRest = Rest(stream);
        T actual = T(77);
        const char *p = text.data();
        const bool scanned = ScanNumber(p, text.data() + text.size(), actual);
        scannedCount += scanned;
        const std::string rest(p, size_t(text.data() + text.size() - p));
        if (scanned && (!streamOk || !SameValue(expected, actual) || streamRest != rest) &&
            ++mismatches <= 10) {
            ADD_FAILURE() << '"' << text << "\" as " << typeid(T).name() << ": stream " << +expected
                          << ", in place " << +actual << " leaving \"" << rest << '"';
        }
        if (!scanned) {
            EXPECT_EQ(p, text.data()) << '"' << text << "\": declined but took characters";
        }
    };
    for (size_t n = 0; n < numbers.size(); ++n) {
        // Every byte after the small set of numbers, a few chosen ones after the random ones.
        const int follows = n < 18 ? 256 : 4;
        for (int b = 0; b < follows; ++b) {
            const char after = n < 18 ? char(b) : " ,]x"[b];
            for (int tail = 0; tail <= 9; ++tail) {
                const std::string text = numbers[n] + std::string(1, after) + std::string(size_t(tail), '5');
                compare(text, double());
                compare(text, float());
                compare(text, int());
                compare(text, (unsigned short)0);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Most of them are of the plain kinds that the in-place path reads itself.
    EXPECT_GT(scannedCount, 100000);
}

// A long list of plain decimals, as meshes are written (coordinates with a
// fixed number of places, indices), is read by the inline path alone: the
// general routine, which costs several calls a number, is left to the forms
// that need it. Each case is a generated list of elements of its kind; the
// in-place reading must also give what the stream form gives.
TEST(NumberText, PlainListsNeverTakeTheGeneralPath)
{
    struct Case {
        const char *name;
        int count;        // numbers an element (1: a plain number)
        bool asFloat;     // read as float (else double; ints in `integer`)
        bool integer;
        const char *format;  // printf form of one number
        const char *between; // between two numbers of an element
        double range;     // the numbers lie within +-range
        bool general;     // whether the general path is expected
    };
    const Case cases[] = {
        {"points", 3, false, false, "%.6f", " ", 1000.0, false},
        // A float takes seven digits exactly.
        {"points as float", 3, true, false, "%.6f", " ", 9.0, false},
        {"points with commas inside", 3, false, false, "%.4f", ", ", 1000.0, false},
        {"texture pairs", 2, true, false, "%.5f", " ", 1.0, false},
        {"pairs of short decimals", 2, false, false, "%.1f", " ", 1000.0, false},
        {"plain numbers", 1, false, false, "%.3f", " ", 1000.0, false},
        {"indices", 1, false, true, "%.0f", " ", 0.0, false},
        // Exponents are no plain decimals: the counter is not blind.
        {"points with exponents", 3, false, false, "%.3e", " ", 1000.0, true},
    };
    std::mt19937_64 random(2026);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        const int elements = 2000 + int(random() % 1000);
        for (int e = 0; e < elements; ++e) {
            for (int k = 0; k < c.count; ++k) {
                double value = (double(random() % 2000001) - 1000000.0) / 1000000.0 * c.range;
                // Indices, every fourth the -1 that ends a face.
                if (c.integer)
                    value = e % 4 == 3 ? -1.0 : double(random() % 500000);
                char number[64];
                std::snprintf(number, sizeof number, c.format, value);
                text += number;
                if (k + 1 < c.count)
                    text += c.between;
            }
            text += e % 8 == 7 ? ",\n      " : ", ";
        }
        text += "]";
        const char *p = text.data();
        const char *const end = text.data() + text.size();
        std::istringstream stream(text);
        const long long before = NumberTextDetail::GeneralScans();
        int read = 0;
        int mismatches = 0;
        for (;;) {
            p = std::find_if(p, end, [](char ch) { return ch != ' ' && ch != ',' && ch != '\n'; });
            if (p == end || *p == ']')
                break;
            bool scanned = false;
            bool same = true;
            if (c.integer) {
                int value = 0, expected = 0;
                scanned = ScanNumber(p, end, value);
                ReadNumber(stream, expected);
                same = value == expected;
            } else if (c.count == 1) {
                double value = 0, expected = 0;
                scanned = ScanNumber(p, end, value);
                ReadNumber(stream, expected);
                same = SameValue(value, expected);
            } else if (c.asFloat) {
                float values[3] = {}, expected[3] = {};
                scanned = ScanTuple(p, end, values, c.count);
                ReadTuple(stream, expected, c.count);
                for (int k = 0; k < c.count; ++k)
                    same = same && SameValue(values[k], expected[k]);
            } else {
                double values[3] = {}, expected[3] = {};
                scanned = ScanTuple(p, end, values, c.count);
                ReadTuple(stream, expected, c.count);
                for (int k = 0; k < c.count; ++k)
                    same = same && SameValue(values[k], expected[k]);
            }
            ASSERT_TRUE(scanned) << "element " << read;
            // The stream passes the separators as the list reader does.
            while (stream.peek() == ',' || stream.peek() == ' ' || stream.peek() == '\n')
                stream.get();
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "element " << read << " differs from the stream form's";
            ++read;
        }
        EXPECT_EQ(read, elements);
        const long long general = NumberTextDetail::GeneralScans() - before;
        if (c.general)
            EXPECT_GT(general, 0);
        else
            EXPECT_EQ(general, 0) << "of " << read << " elements";
    }
}

// Whole numbers as scene texts write them: decimal, or hexadecimal after a
// "0x" mark; the same however the stream's buffer cuts the text.
TEST(NumberText, WholeNumbersAreReadInDecimalOrHexadecimal)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
        const char *rest; // what is left in the stream
    };
    const Case ints[] = {
        {"0x1A", true, 26, ""},          {"0X1a", true, 26, ""},
        {"-0x10", true, -16, ""},        {"+0x10 7", true, 16, " 7"},
        {"0x7fffffff", true, INT_MAX, ""}, {"-0x80000000", true, INT_MIN, ""},
        {"0x80000000", false, INT_MAX, ""}, {"0x100000000000000000", false, INT_MAX, ""},
        {"010", true, 10, ""},           {"0", true, 0, ""},
        {"0 x", true, 0, " x"},          {"0,1", true, 0, ",1"},
        {"0x", false, 0, ""},            {"0xg", false, 0, "g"},
        {"0x1g", true, 1, "g"},          {"12x", true, 12, "x"},
        {"x10", false, 0, "x10"},        {"-", false, 0, ""},
        {"0x0", true, 0, ""},            {"0xFFFFFFFF", false, INT_MAX, ""},
    };
    for (const Case &c : ints) {
        for (int chunk : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.text) + " in chunks of " + std::to_string(chunk));
            std::istringstream whole(c.text);
            ChunkedText pieces(c.text, static_cast<size_t>(chunk > 0 ? chunk : 1));
            std::istream cut(&pieces);
            std::istream &in = chunk > 0 ? cut : static_cast<std::istream &>(whole);
            int value = -99;
            EXPECT_EQ(ReadWholeNumber(in, value), c.ok);
            EXPECT_EQ(value, c.value);
            in.clear();
            EXPECT_EQ(Rest(in), c.rest);
        }
    }
    const Case shorts[] = {
        {"0xffff", true, 65535, ""}, {"0x10000", false, 65535, ""}, {"0x1F", true, 31, ""}, {"65535", true, 65535, ""},
    };
    for (const Case &c : shorts) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        unsigned short value = 7;
        EXPECT_EQ(ReadWholeNumber(in, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // The extraction's mirror keeps reading no hexadecimal.
    std::istringstream in("0x1A");
    int value = -1;
    EXPECT_TRUE(ReadNumber(in, value));
    EXPECT_EQ(value, 0);
}

// A number field of floating values takes a whole number in hexadecimal as
// the whole-number fields do ("0x10" is 16, not 0 and a word "x10" after
// it); no fraction or exponent follows the hexadecimal digits. The same in
// both widths, however the stream's buffer cuts the text, and in place.
TEST(NumberText, FloatingNumbersTakeAWholeNumberInHexadecimal)
{
    struct Case {
        const char *text;
        bool ok;
        double value; // for a failed read: what the reader leaves, in double
        const char *rest;
    };
    const std::string huge = "0x" + std::string(300, 'f');
    const Case cases[] = {
        {"0x10", true, 16, ""},       {"0X1f", true, 31, ""},        {"-0x10", true, -16, ""},
        {"+0xA 7", true, 10, " 7"},   {"0x0", true, 0, ""},          {"-0x0", true, -0.0, ""},
        {"0xffffff", true, 16777215, ""}, {"0x7fffffff", true, 2147483647.0, ""},
        {"0x1p4", true, 1, "p4"},     {"0x1.8", true, 1, ".8"},      {"0x10,2", true, 16, ",2"},
        {"0x", false, 0, ""},         {"0xg", false, 0, "g"},        {"-0x", false, 0, ""},
        {"00x1", true, 0, "x1"},      {"10x1", true, 10, "x1"},      {"0.5", true, 0.5, ""},
        {"0", true, 0, ""},           {"0e1", true, 0, ""},
    };
    for (const Case &c : cases) {
        for (int chunk : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.text) + " in chunks of " + std::to_string(chunk));
            auto check = [&](auto value) {
                using T = decltype(value);
                std::istringstream whole(c.text);
                ChunkedText pieces(c.text, static_cast<size_t>(chunk > 0 ? chunk : 1));
                std::istream cut(&pieces);
                std::istream &in = chunk > 0 ? cut : static_cast<std::istream &>(whole);
                T read = T(77);
                EXPECT_EQ(ReadNumber(in, read), c.ok) << typeid(T).name();
                EXPECT_TRUE(SameValue(read, T(c.value))) << typeid(T).name() << ": " << read;
                in.clear();
                EXPECT_EQ(Rest(in), c.rest) << typeid(T).name();
                // In place, with something after the number: the same or declined.
                const std::string text = std::string(c.text) + " ;";
                const char *p = text.data();
                T scanned = T(77);
                if (ScanNumber(p, text.data() + text.size(), scanned)) {
                    EXPECT_TRUE(c.ok) << typeid(T).name() << " in place took a text the stream refuses";
                    EXPECT_TRUE(SameValue(scanned, T(c.value))) << typeid(T).name() << " in place: " << scanned;
                    EXPECT_EQ(std::string(p), std::string(c.rest) + " ;") << typeid(T).name() << " in place";
                } else {
                    EXPECT_EQ(p, text.data()) << typeid(T).name() << ": declined but took characters";
                }
            };
            check(double());
            check(float());
        }
    }
    // Too large for the type: its largest value of that sign, and a failed read.
    for (const std::string &text : {huge, "-" + huge}) {
        std::istringstream in(text);
        double value = 0;
        EXPECT_FALSE(ReadNumber(in, value));
        EXPECT_EQ(value, text[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
    }
    std::istringstream in("0x1" + std::string(32, '0'));
    float single = 0;
    EXPECT_FALSE(ReadNumber(in, single)) << "2^128 is past every float";
    EXPECT_EQ(single, std::numeric_limits<float>::max());
    // A tuple of hexadecimal numbers, as a vector field reads it.
    std::istringstream tuple("(0x10, -0x2, 0x0)");
    double values[3] = {};
    EXPECT_EQ(ReadTuple(tuple, values, 3), 3);
    EXPECT_EQ(values[0], 16);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 0);
}
