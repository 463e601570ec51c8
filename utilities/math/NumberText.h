#pragma once
// Number text shared by every value type and field: the writer picks the
// shortest %g form that reads back to the same value, so nothing is lost on a
// save, and the readers work straight on the stream buffer because every field
// of a scene file passes through them.
#include <bit>
#include <climits>
#include <cstring>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <limits>
#include <type_traits>
#include "utilities/BrannicExport.h"

// Room for the longest number text FormatNumber produces, with its terminator.
constexpr int NUMBER_TEXT_SIZE = 32;

// Shortest of %.6g .. %.17g that reads back as the same double.
BRANNIC_API std::string FormatNumber(double value);
// Shortest of %.6g .. %.9g that reads back as the same float.
BRANNIC_API std::string FormatNumber(float value);
// The same into a caller's buffer; returns the text length (no allocation).
BRANNIC_API int FormatNumber(char (&buffer)[NUMBER_TEXT_SIZE], double value);
BRANNIC_API int FormatNumber(char (&buffer)[NUMBER_TEXT_SIZE], float value);

BRANNIC_API void WriteNumber(std::ostream &os, double value);
BRANNIC_API void WriteNumber(std::ostream &os, float value);
BRANNIC_API void WriteNumber(std::ostream &os, int value);

// Extraction with the results of `is >> value`: leading blanks skipped (when
// skipws is set), sign, digits, ".", exponent, or the words "inf" and "nan"
// that the writer gives the non-finite values. The floating forms also take
// a whole number in hexadecimal after "0x" or "0X" (no fraction, no
// exponent), as the whole-number fields do, so "0x10" is 16 in every number
// field; the integer forms take decimal only. On a
// failed conversion the value becomes 0 and failbit is set; out of range gives
// the type's largest value of that sign and failbit; running into the end of
// the stream sets eofbit. Returns whether the stream is still usable.
BRANNIC_API bool ReadNumber(std::istream &is, double &value);
BRANNIC_API bool ReadNumber(std::istream &is, float &value);
BRANNIC_API bool ReadNumber(std::istream &is, int &value);
BRANNIC_API bool ReadNumber(std::istream &is, unsigned short &value);
// A whole number as scene texts write it: decimal, or hexadecimal after
// "0x" or "0X" (a sign may stand before either). Otherwise as ReadNumber:
// out of range or without digits, the stream fails.
BRANNIC_API bool ReadWholeNumber(std::istream &is, int &value);
BRANNIC_API bool ReadWholeNumber(std::istream &is, unsigned short &value);

// In-place forms for readers that walk a stream's buffered characters
// themselves: long number lists are most of a scene file, and the stream form
// pays for its checks once per number. Each reads exactly what the stream form
// reads from a good stream with skipws set standing at `p` (blanks, then the
// number or tuple) and moves `p` past it, but only when that read succeeds
// and its text ends before `end`. Otherwise nothing is taken, false comes
// back and the stream form must decide: a malformed number keeps its one
// message, and a number that may run on past the buffered characters is
// read across the refill.
// Plain numbers ("-12.375", "42") take an inline path, since list readers
// call these once per number; everything else the general one.
inline bool ScanNumber(const char *&p, const char *end, double &value);
inline bool ScanNumber(const char *&p, const char *end, float &value);
inline bool ScanNumber(const char *&p, const char *end, int &value);
inline bool ScanNumber(const char *&p, const char *end, unsigned short &value);
// The tuple grammar of ReadTuple without an optional last number; the values
// change only when the whole tuple was read. Tuples of plain decimals take
// the inline path, as plain numbers do.
inline bool ScanTuple(const char *&p, const char *end, double *values, int count);
inline bool ScanTuple(const char *&p, const char *end, float *values, int count);
// How many numbers and tuples the in-place readers of this thread handed to
// their general routine: the work a list of plain numbers should never cause.
namespace NumberTextDetail {
BRANNIC_API long long GeneralScans();
}

// The characters a stream buffer holds ahead of its read position, and
// taking them up to `to` (which lies in that range).
BRANNIC_API const char *BufferedBegin(std::streambuf *sb);
BRANNIC_API const char *BufferedEnd(std::streambuf *sb);
BRANNIC_API void TakeBuffered(std::streambuf *sb, const char *to);

// Skips blanks and returns the next character without taking it, or EOF
// (setting eofbit) at the end of the stream.
BRANNIC_API int PeekNonBlank(std::istream &is);

// The tuple grammar of every vector type: an optional "(", `count` numbers
// separated by blanks or one ",", and the ")" that an opening "(" requires.
// With lastOptional the final number may be absent (nothing of it is taken and
// the stream stays usable). Numbers read before a failure stay in `values`.
// Returns how many numbers were read, or -1 with failbit set on a failure.
BRANNIC_API int ReadTuple(std::istream &is, double *values, int count, bool lastOptional = false);
BRANNIC_API int ReadTuple(std::istream &is, float *values, int count, bool lastOptional = false);
BRANNIC_API int ReadTuple(std::istream &is, int *values, int count, bool lastOptional = false);

// While a scope lives on this thread, the readers above count the numbers
// they take as "inf" or "nan": a reader that keeps such values (a file holds
// on a save what it held) can still say where they stand. Scopes nest; the
// innermost counts.
class BRANNIC_API NonFiniteNumberScope {
public:
    NonFiniteNumberScope();
    ~NonFiniteNumberScope();
    NonFiniteNumberScope(const NonFiniteNumberScope &) = delete;
    NonFiniteNumberScope &operator=(const NonFiniteNumberScope &) = delete;

    int GetCount() const { return m_count; }
    // The first of them.
    double GetFirst() const { return m_first; }

    // What the readers call for each such number.
    static void Note(double value);

private:
    NonFiniteNumberScope *m_previous;
    int m_count = 0;
    double m_first = 0;
};

// The same texts into a caller's buffer, for writers that gather many
// numbers before handing them to a stream. FormatInteger needs
// NUMBER_TEXT_SIZE characters of room, FormatTuple count + 1 times that.
// Both return the text length and write no terminator.
BRANNIC_API int FormatInteger(char *buffer, int value);
// FormatInteger's text inline, for the writers of long index lists: returns
// where the text ends.
inline char *PutInteger(char *buffer, int value);
BRANNIC_API int FormatTuple(char *buffer, const double *values, int count);
BRANNIC_API int FormatTuple(char *buffer, const float *values, int count);

// "(" the numbers joined by "," ")", without blanks.
BRANNIC_API void WriteTuple(std::ostream &os, const double *values, int count);
BRANNIC_API void WriteTuple(std::ostream &os, const float *values, int count);
BRANNIC_API void WriteTuple(std::ostream &os, const int *values, int count);

// ---- The inline part of the in-place readers ----------------------------------

namespace NumberTextDetail {

// The steps every number of a long list takes: kept inside the list reader's
// loop whatever the compiler would judge of their size, since a call per
// number costs as much as the number.
#define NUMBER_TEXT_INLINE __attribute__((always_inline)) inline

NUMBER_TEXT_INLINE bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
NUMBER_TEXT_INLINE bool IsDigit(char c) { return c >= '0' && c <= '9'; }

NUMBER_TEXT_INLINE const char *SkipBlanks(const char *p, const char *end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// The run of digits that starts at `p`, eight characters at a time: how
// many digits lead the eight characters there (all eight must be readable)
// and, in `value`, the number they spell. Every number of a long list passes
// here, so the eight are tested and converted together rather than one by one.
NUMBER_TEXT_INLINE int LeadingDigits8(const char *p, std::uint64_t &value)
{
    std::uint64_t chunk = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&chunk, p, sizeof chunk);
    } else {
        for (int i = 7; i >= 0; --i)
            chunk = chunk << 8 | static_cast<unsigned char>(p[i]);
    }
    // A digit turns into 0..9 and stays below 16 with 6 added; any other
    // character shows a bit in its high half in one of the two (a carry out
    // of a character only reaches characters after it).
    const std::uint64_t digits = chunk ^ 0x3030303030303030u;
    const std::uint64_t others = ((digits + 0x0606060606060606u) | digits) & 0xF0F0F0F0F0F0F0F0u;
    const int count = std::countr_zero(others) / 8;
    if (count == 0) {
        value = 0;
        return 0;
    }
    // The digits moved up to the high end stand for a number of eight
    // digits with leading zeros; pairs, fours and the eight are combined.
    std::uint64_t v = digits << (8 * (8 - count));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    value = v;
    return count;
}

// The most digits and decimals a plain decimal of the type is taken with,
// the powers of ten it divides by, and the scales of runs of digits
// appended to the digits before them.
template <class F>
inline constexpr long kPlainMostDigits = std::is_same_v<F, float> ? 7 : 15;
template <class F>
inline constexpr long kPlainMostDecimals = std::is_same_v<F, float> ? 10 : 22;
template <class F>
inline constexpr F kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kDigitScale[] = {1u,      10u,      100u,      1000u,     10000u,
                                                100000u, 1000000u, 10000000u, 100000000u};

// A run of digits appended to `digits` (as decimal digits after those it
// holds): returns where the run stops. Runs longer than the callers accept
// wrap around harmlessly, since those callers refuse them by their count.
NUMBER_TEXT_INLINE const char *AppendDigits(const char *p, const char *end, std::uint64_t &digits)
{
    while (end - p >= 8) {
        std::uint64_t run = 0;
        const int count = LeadingDigits8(p, run);
        digits = digits * kDigitScale[count] + run;
        p += count;
        if (count < 8)
            return p;
    }
    while (p < end && IsDigit(*p)) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return p;
}

// The value of a plain decimal from its digits (all of them, as one whole
// number) and how many of them follow the point: with at most 15 digits (7
// for a float) the digits are exactly a value of the type, and so is 10^k
// for k <= 22 (10 for a float), so one division rounds correctly, to what
// from_chars gives.
template <class F>
NUMBER_TEXT_INLINE F PlainDecimalValue(std::uint64_t digits, long decimals, bool negative)
{
    const F result = static_cast<F>(digits) / kPowersOfTen<F>[decimals];
    return negative ? -result : result;
}

// A plain decimal (sign, digits, point, digits; no exponent) converted
// without the general routine, by PlainDecimalValue. Returns where the
// number text stops, or null when it is not of that kind or may go on past
// `end`.
template <class F>
NUMBER_TEXT_INLINE const char *ScanPlainDecimal(const char *p, const char *end, F &value)
{
    constexpr long kMostDigits = kPlainMostDigits<F>;
    constexpr long kMostDecimals = kPlainMostDecimals<F>;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t digits = 0;
    const char *const whole = p;
    // Points and colours mostly have one digit before the point: eight
    // characters converted at once would cost that digit five times over.
    if (end - p >= 2 && IsDigit(p[0]) && !IsDigit(p[1])) {
        digits = static_cast<unsigned>(p[0] - '0');
        ++p;
    } else {
        p = AppendDigits(p, end, digits);
    }
    long count = p - whole;
    long decimals = 0;
    if (p < end && *p == '.') {
        const char *const fraction = ++p;
        p = AppendDigits(p, end, digits);
        decimals = p - fraction;
        count += decimals;
    }
    // An exponent, or the mark of a hexadecimal number after its "0", is
    // the general reader's.
    if (p == end || count == 0 || count > kMostDigits || decimals > kMostDecimals || *p == 'e' || *p == 'E' ||
        *p == 'x' || *p == 'X')
        return nullptr;
    value = PlainDecimalValue<F>(digits, decimals, negative);
    return p;
}

// The coordinates of a point list as a writer of meshes gives them
// ("-1.605000"): an optional "-", one to seven digits, a point and up to
// seven digits, taken with two eight-character conversions and nothing
// else. At least 17 characters must be readable at `p`. Returns where the
// number stops, or null for a number of any other form; what it takes,
// ScanPlainDecimal takes with the same value.
template <class F>
NUMBER_TEXT_INLINE const char *ScanPointCoordinate(const char *p, F &value)
{
    const bool negative = *p == '-';
    p += negative;
    std::uint64_t whole = 0;
    const int wholeDigits = LeadingDigits8(p, whole);
    if (wholeDigits == 0 || wholeDigits == 8 || p[wholeDigits] != '.')
        return nullptr;
    p += wholeDigits + 1;
    std::uint64_t fraction = 0;
    const int decimals = LeadingDigits8(p, fraction);
    if (decimals == 8 || wholeDigits + decimals > kPlainMostDigits<F>)
        return nullptr;
    value = PlainDecimalValue<F>(whole * kDigitScale[decimals] + fraction, decimals, negative);
    return p + decimals;
}

// A sign and at most 9 digits, in range of the type (a negative number only
// for a signed type). Returns where it stops, or null as above.
template <class I>
NUMBER_TEXT_INLINE const char *ScanPlainInteger(const char *p, const char *end, I &value)
{
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t magnitude = 0;
    const char *const first = p;
    if (end - p >= 8) {
        // The common index: fewer than eight digits, and the character
        // after them (not a digit) lies inside the eight.
        const int count = LeadingDigits8(p, magnitude);
        if (count == 0)
            return nullptr;
        p += count;
        // Fewer than eight: the character after them is there and no digit.
        if (count == 8) {
            // A ninth digit still fits the type.
            if (p < end && IsDigit(*p)) {
                magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
            if (p == end || IsDigit(*p))
                return nullptr;
        }
    } else {
        const char *const last = end - p > 9 ? p + 9 : end;
        while (p < last && IsDigit(*p)) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == end || p == first || IsDigit(*p))
            return nullptr;
    }
    // Nine digits and a sign always fit a type of 32 bits: only a smaller
    // one asks for its range.
    constexpr bool kAlwaysFits = std::numeric_limits<I>::is_signed && std::numeric_limits<I>::digits >= 30;
    if (negative) {
        if constexpr (!kAlwaysFits) {
            if (std::is_unsigned_v<I> ||
                -static_cast<long long>(magnitude) < static_cast<long long>(std::numeric_limits<I>::min()))
                return nullptr;
        }
        value = static_cast<I>(-static_cast<long long>(magnitude));
    } else {
        if constexpr (!kAlwaysFits) {
            if (magnitude > static_cast<unsigned long long>(std::numeric_limits<I>::max()))
                return nullptr;
        }
        value = static_cast<I>(magnitude);
    }
    return p;
}

// Two decimal digits of 0..99 at once.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal text of `value` at `p` (what std::to_chars writes): returns
// where it ends. Index lists are most of a large mesh's text, so their
// writer calls this once per number: up to six digits (indices of meshes up
// to a million points) are put as pairs without a loop, longer numbers two
// at a time from the last.
NUMBER_TEXT_INLINE char *PutInteger(char *p, int value)
{
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    const auto putPair = [](char *at, std::uint32_t pair) { std::memcpy(at, kDigitPairs + 2 * pair, 2); };
    // One or two leading digits, then `pairs` pairs of two.
    const auto putLead = [&putPair](char *at, std::uint32_t lead) {
        if (lead >= 10u) {
            putPair(at, lead);
            return at + 2;
        }
        *at = static_cast<char>('0' + lead);
        return at + 1;
    };
    if (magnitude < 100u)
        return putLead(p, magnitude);
    if (magnitude < 10000u) {
        p = putLead(p, magnitude / 100u);
        putPair(p, magnitude % 100u);
        return p + 2;
    }
    if (magnitude < 1000000u) {
        const std::uint32_t low = magnitude % 10000u;
        p = putLead(p, magnitude / 10000u);
        putPair(p, low / 100u);
        putPair(p + 2, low % 100u);
        return p + 4;
    }
    static constexpr std::uint32_t kPowers[] = {1u,      10u,      100u,      1000u,      10000u,
                                                100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
    // log10 from log2 (1233 / 4096 is just above log10(2)), then one
    // comparison puts it right.
    int count = (std::bit_width(magnitude) * 1233) >> 12;
    count += magnitude >= kPowers[count];
    char *const end = p + count;
    char *q = end;
    while (magnitude >= 100u) {
        q -= 2;
        putPair(q, magnitude % 100u);
        magnitude /= 100u;
    }
    putLead(q - (magnitude >= 10u ? 2 : 1), magnitude);
    return end;
}

BRANNIC_API bool ScanNumberGeneral(const char *&p, const char *end, double &value);
BRANNIC_API bool ScanNumberGeneral(const char *&p, const char *end, float &value);
BRANNIC_API bool ScanNumberGeneral(const char *&p, const char *end, int &value);
BRANNIC_API bool ScanNumberGeneral(const char *&p, const char *end, unsigned short &value);
BRANNIC_API bool ScanTupleGeneral(const char *&p, const char *end, double *values, int count);
BRANNIC_API bool ScanTupleGeneral(const char *&p, const char *end, float *values, int count);

// A tuple of plain decimals between blanks or single commas, as a point
// list gives them, is taken here; the first number that is not plain (or a
// parenthesis) sends the whole tuple to the general routine, which reads
// from the start again.
template <class F>
NUMBER_TEXT_INLINE bool ScanTuple(const char *&p, const char *end, F *values, int count)
{
    constexpr int kMost = 4;
    F read[kMost];
    const char *q = count <= kMost ? SkipBlanks(p, end) : nullptr;
    for (int i = 0; q && i < count; ++i) {
        if (i > 0) {
            q = SkipBlanks(q, end);
            if (q < end && *q == ',')
                q = SkipBlanks(q + 1, end);
        }
        q = ScanPlainDecimal(q, end, read[i]);
    }
    if (!q)
        return ScanTupleGeneral(p, end, values, count);
    for (int i = 0; i < count; ++i)
        values[i] = read[i];
    p = q;
    return true;
}

template <class T>
NUMBER_TEXT_INLINE bool ScanNumber(const char *&p, const char *end, T &value)
{
    const char *begin = SkipBlanks(p, end);
    const char *stop = nullptr;
    if constexpr (std::is_floating_point_v<T>)
        stop = ScanPlainDecimal(begin, end, value);
    else
        stop = ScanPlainInteger(begin, end, value);
    if (stop) {
        p = stop;
        return true;
    }
    return ScanNumberGeneral(p, end, value);
}

} // namespace NumberTextDetail

#undef NUMBER_TEXT_INLINE

__attribute__((always_inline)) inline bool ScanNumber(const char *&p, const char *end, double &value)
{
    return NumberTextDetail::ScanNumber(p, end, value);
}

__attribute__((always_inline)) inline bool ScanNumber(const char *&p, const char *end, float &value)
{
    return NumberTextDetail::ScanNumber(p, end, value);
}

__attribute__((always_inline)) inline bool ScanNumber(const char *&p, const char *end, int &value)
{
    return NumberTextDetail::ScanNumber(p, end, value);
}

__attribute__((always_inline)) inline bool ScanNumber(const char *&p, const char *end, unsigned short &value)
{
    return NumberTextDetail::ScanNumber(p, end, value);
}

__attribute__((always_inline)) inline bool ScanTuple(const char *&p, const char *end, double *values, int count)
{
    return NumberTextDetail::ScanTuple(p, end, values, count);
}

__attribute__((always_inline)) inline bool ScanTuple(const char *&p, const char *end, float *values, int count)
{
    return NumberTextDetail::ScanTuple(p, end, values, count);
}

__attribute__((always_inline)) inline char *PutInteger(char *buffer, int value)
{
    return NumberTextDetail::PutInteger(buffer, value);
}
