/*
 * Keeps a spin control's double value and the text its edit box shows, converting between them
 * through the unit factor and either a decimal count or a printf format. SetPos writes m_lastGood,
 * the text (through SetValueForBuddy) and the integer spin position (through SetIntPos), and
 * m_shownText remembers that text so GetPos and Take can tell untouched text from typing. Take
 * parses typed text with ReadNumber, then clamps it into the range or refuses it, and rewrites the
 * text through SetPos. Step adds arrow clicks to GetPos, and for zero clicks it calls Take
 * instead; the callbacks run only from Take and Step.
 */
#include "platform/controls/SgNumSpinModel.h"

#include <algorithm>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Notifier.h"
#include "platform/SgDiagnostics.h"

namespace {

// The text without the blanks around it.
std::string Trimmed(std::string text)
{
    // isspace gets an unsigned char because passing it a negative char other than EOF is undefined
    // behaviour.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    // Trailing blanks go first with pop_back, so the single substr below only has to drop the
    // leading ones; an all-blank text ends empty.
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

// printf's text for one double, whatever its length.
template <typename... Args>
std::string Printed(const char *format, Args... args)
{
    char buffer[64];
    // Most texts fit the stack buffer; snprintf returns the full length even when it truncates,
    // and the second pass uses that length to size the string.
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    // A negative length is an encoding error, and the text is then empty.
    if (length < 0)
        return std::string();
    if (length < int(sizeof buffer))
        return std::string(buffer, length);
    // One byte extra for the terminator snprintf writes, cut off again by the resize.
    std::string text(length + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(length);
    return text;
}

// Whether the number a negative value printed as (the first '-' and the
// digits after it) is all zeros: "-0.000" or "-0 mm", which would read as a
// value below zero.
bool PrintsAsNegativeZero(const std::string &text)
{
    // Only the first '-' is examined, and the scan stops at the first character that is not a
    // digit, point or comma. So "-0 mm" stops at the blank and counts as negative zero, while
    // "-0.01" returns false at the '1'.
    const size_t minus = text.find('-');
    if (minus == std::string::npos)
        return false;
    for (size_t i = minus + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9')
            return false;
        if (c != '0' && c != '.' && c != ',')
            break;
    }
    return true;
}

// Exactly one conversion, of a double (flags, width and precision as
// numbers, no '*' and no length modifier other than 'l'); "%%" is text.
bool TakesOneDouble(const std::string &format)
{
    // Counts conversions in one pass. Each '%' is parsed as flags, width, optional precision,
    // optional 'l' and a conversion letter, and any other shape returns false at once.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        // "%%" prints a percent sign and counts as no conversion.
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos)
            ++i;
        // Widths and precisions of three digits or more only make texts no
        // edit box shows.
        int digits = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i, ++digits;
        if (i < format.size() && format[i] == '.') {
            ++i;
            int precision = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i, ++precision;
            // Width and precision share one limit: "%5.10f" has at most two digits and passes,
            // while "%100f" or "%.123f" fail.
            digits = std::max(digits, precision);
        }
        if (digits > 2)
            return false;
        if (i < format.size() && format[i] == 'l')
            ++i;
        // A '*' width, an 'L' or 'h' modifier, or an integer or string conversion such as 'd' or
        // 's' all land here and refuse the format.
        if (i >= format.size() || std::string("eEfFgGaA").find(format[i]) == std::string::npos)
            return false;
        ++conversions;
    }
    // A format of plain text with no conversion fails here as well.
    return conversions == 1;
}

// Drops trailing zeros and then a bare separator, but only when the text has a separator: "2.500"
// becomes "2.5" and "3.000" becomes "3", while "100" keeps its zeros.
void TrimZeros(std::string &text, char separator)
{
    if (text.find(separator) == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == separator)
        text.pop_back();
}

} // namespace

SgNumSpinModel::SgNumSpinModel()
{
    // The first character of the C locale's decimal point is the one printf writes with, so texts
    // are read and trimmed with that character.
    if (const std::lconv *conventions = std::localeconv())
        if (conventions->decimal_point && conventions->decimal_point[0])
            m_separator = conventions->decimal_point[0];
}

void SgNumSpinModel::SetRangeAndDelta(double minimum, double maximum, double delta)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_delta = delta;
    // With a zero delta the range is stored, but m_steps and the spin position keep their previous
    // values.
    if (delta == 0.0)
        return;
    // For example, range 0..1 with delta 0.01 gives 100 steps. A range too wide for its delta is
    // capped at kMaxSteps, and an infinite or NaN quotient also gives kMaxSteps.
    const double steps = std::fabs((maximum - minimum) / delta);
    m_steps = std::isfinite(steps) ? int(std::min(steps, double(kMaxSteps))) : kMaxSteps;
    // GetPos is read after the range has changed, so the spin position is placed for the present
    // text within the new range.
    SetIntPos(GetPos());
}

void SgNumSpinModel::GetRangeAndDelta(double &minimum, double &maximum, double &delta) const
{
    minimum = m_minimum;
    maximum = m_maximum;
    delta = m_delta;
}

double SgNumSpinModel::GetPos() const
{
    // The text rounds the value to its decimals; untouched, it stands for
    // the value whole.
    if (m_text == m_shownText)
        return m_lastGood;
    // Typed text is in the shown unit, so dividing by the unit factor gives the stored value; text
    // that does not parse falls back to m_lastGood.
    double shown = 0.0;
    return ReadNumber(m_text, shown) ? shown / m_unitFactor : m_lastGood;
}

void SgNumSpinModel::SetPos(double value)
{
    // A NaN or infinite value leaves m_lastGood as it was, and the text and spin position are then
    // rewritten from that last good value.
    if (std::isfinite(value))
        m_lastGood = value;
    SetValueForBuddy(m_lastGood);
    SetIntPos(m_lastGood);
}

void SgNumSpinModel::ShowBlank()
{
    // Both texts are cleared together, so the empty text still equals m_shownText, and Take keeps
    // m_lastGood and returns kKept.
    m_text.clear();
    m_shownText.clear();
}

bool SgNumSpinModel::ReadNumber(const std::string &text, double &shown) const
{
    // The format's words around its one conversion ("%.3f mm": " mm").
    std::string before, after;
    // The words come from the format itself: before is everything up to the first '%', and after
    // is everything past the first conversion letter found from there on.
    if (!m_format.empty()) {
        const size_t percent = m_format.find('%');
        size_t end = percent;
        while (end < m_format.size() && std::string("eEfFgGaA").find(m_format[end]) == std::string::npos)
            ++end;
        before = m_format.substr(0, percent);
        // When no conversion letter is found, there are no words after the number.
        after = end < m_format.size() ? m_format.substr(end + 1) : std::string();
    }
    std::string body = Trimmed(text);
    before = Trimmed(before);
    after = Trimmed(after);
    // The words must match as an exact prefix and suffix once blanks are trimmed. So "%.3f mm"
    // accepts "2.5 mm", "2.5mm" and "2.5", but rejects "2.5 cm".
    if (!before.empty() && body.compare(0, before.size(), before) == 0)
        body = Trimmed(body.substr(before.size()));
    if (!after.empty() && body.size() >= after.size() &&
        body.compare(body.size() - after.size(), after.size(), after) == 0)
        body = Trimmed(body.substr(0, body.size() - after.size()));
    if (body.empty())
        return false;
    // The decimal separator the texts are written with reads as a point.
    if (m_separator != '.')
        for (char &c : body)
            if (c == m_separator)
                c = '.';
    // Only plain numbers: no hexadecimal, no infinities, no NaN.
    for (char c : body)
        if (!std::isdigit(static_cast<unsigned char>(c)) && std::string("+-.eE").find(c) == std::string::npos)
            return false;
    char *end = nullptr;
    const double value = std::strtod(body.c_str(), &end);
    // strtod must consume the whole body, so "1.5x" fails; an overflow such as "1e999" also fails,
    // because strtod turns it into infinity.
    if (end != body.c_str() + body.size() || !std::isfinite(value))
        return false;
    shown = value;
    return true;
}

std::string SgNumSpinModel::RangeMessage() const
{
    // The bounds are scaled into the shown unit. Taking the outer min and max of low and high
    // keeps them in order when the unit factor is negative.
    const double low = std::min(m_minimum, m_maximum) * m_unitFactor;
    const double high = std::max(m_minimum, m_maximum) * m_unitFactor;
    return "Please enter a number from " + FormatValue(std::min(low, high)) + " to " +
           FormatValue(std::max(low, high)) + ".";
}

SgNumSpinModel::Taken SgNumSpinModel::Take()
{
    // Untouched text is no typing: nothing is parsed, no callback runs, and a value SetPos put
    // outside the range stays there.
    if (m_text == m_shownText) {
        m_bRefused = false;
        return Taken::kKept;
    }
    double shown = 0.0;
    // m_takenText records the trimmed typing before SetPos overwrites m_text.
    m_takenText = Trimmed(m_text);
    m_bRefused = !ReadNumber(m_text, shown);
    if (m_bRefused) {
        // SetPos rewrites the text from the last good value before the message is sent, so the box
        // already shows that value when the callback or notifier runs.
        SetPos(m_lastGood);
        const std::string message = RangeMessage();
        if (m_refused)
            m_refused(this, message);
        else
            GetNotifier().Message(message, "Number", Notifier::Buttons::Ok, Notifier::Icon::Warning);
        return Taken::kRefused;
    }
    double value = shown / m_unitFactor;
    Taken taken = Taken::kKept;
    // Clamping needs a minimum below the maximum; with equal or reversed ends, any number is kept
    // as typed.
    if (m_minimum < m_maximum && (value < m_minimum || value > m_maximum)) {
        value = std::clamp(value, m_minimum, m_maximum);
        taken = Taken::kClamped;
    }
    // The typed text is copied before SetPos replaces m_text, because the clamp message names both
    // the typing and the new text.
    const std::string typed = Trimmed(m_text);
    SetPos(value);
    if (taken == Taken::kClamped && m_clamped) {
        std::string range = RangeMessage();
        if (!range.empty() && range.back() == '.')
            range.pop_back();
        m_clamped(this, range + ": " + typed + " was taken as " + m_text + ".");
    }
    return taken;
}

bool SgNumSpinModel::SetFormatString(const char *format)
{
    // Null or empty clears the format, so FormatValue's decimal and trim settings take over again.
    if (!format || !*format) {
        m_format.clear();
        return true;
    }
    // A refused format is only warned about, and m_format stays the earlier one.
    if (!TakesOneDouble(format)) {
        SgDiagWarning("Controls", "the format \"%s\" does not take exactly one number; kept \"%s\"", format,
                      m_format.c_str());
        return false;
    }
    m_format = format;
    return true;
}

void SgNumSpinModel::SetUnitFactor(double factor)
{
    // Zero is refused because the text is divided by the factor when read; NaN and infinity are
    // refused too.
    if (factor == 0.0 || !std::isfinite(factor)) {
        SgDiagWarning("Controls", "a unit factor of %g is refused; kept %g", factor, m_unitFactor);
        return;
    }
    m_unitFactor = factor;
}

void SgNumSpinModel::Step(int clicks)
{
    // Zero clicks stands for Enter or focus loss: Take runs and then the after callback, while the
    // before callback is not called.
    if (clicks == 0) {
        Take();
        if (m_after)
            m_after(this);
        return;
    }
    // A click clears an earlier refusal, since it steps from the value rather than taking typing.
    m_bRefused = false;
    if (m_before)
        m_before(this);
    // The delta is divided by the unit factor so that one click moves the shown value by one
    // delta. With degrees shown and a delta of 1, one click adds about 0.01745 radians. GetPos
    // reads typed text first, so a click after typing steps from the typed number.
    double value = GetPos() + m_delta / m_unitFactor * clicks;
    // The tolerance is relative to the larger of the value and the minimum, and never below 1e-9,
    // so a sum landing a hair past an end still counts as that end.
    const double tolerance = std::max(1e-9, 1e-9 * std::fabs(std::max(value, m_minimum)));
    // Only a step that passes an end by more than the tolerance wraps or stops. For example, with
    // range 0..1, delta 0.3 and position 0.9, one click up gives 1.2, which becomes 1 without wrap
    // and 0 with it.
    if (clicks < 0 && m_minimum - value > tolerance)
        value = m_wrap ? m_maximum : m_minimum;
    else if (clicks > 0 && value - m_maximum > tolerance)
        value = m_wrap ? m_minimum : m_maximum;
    else if (std::fabs(value - m_minimum) <= tolerance)
        value = m_minimum;  // within rounding of an end is the end
    else if (std::fabs(value - m_maximum) <= tolerance)
        value = m_maximum;
    SetPos(value);
    if (m_after)
        m_after(this);
}

std::string SgNumSpinModel::FormatValue(double value) const
{
    // The lambda formats one number; it runs a second time, for 0.0, when the first text prints as
    // negative zero.
    const auto format = [this](double number) {
        if (m_decimals < 0)
            return Printed("%g", number);
        // Whether %g would use an exponent decides between %e and %f. So 1e-20 with 3 decimals
        // shows as "1.000e-20", trimmed to "1e-20", rather than "0.000".
        const bool exponent = Printed("%g", number).find('e') != std::string::npos;
        std::string text = Printed(exponent ? "%.*e" : "%.*f", m_decimals, number);
        if (!m_trim)
            return text;
        // Only the mantissa is trimmed, because trimming the whole text would eat the zeros of an
        // exponent such as "e+10".
        if (exponent) {
            const size_t e = text.find('e');
            std::string mantissa = text.substr(0, e);
            TrimZeros(mantissa, m_separator);
            return mantissa + text.substr(e);
        }
        TrimZeros(text, m_separator);
        return text;
    };
    const std::string text = format(value);
    // A value that rounds to zero shows as zero, whatever its sign.
    return std::signbit(value) && PrintsAsNegativeZero(text) ? format(0.0) : text;
}

void SgNumSpinModel::SetValueForBuddy(double value)
{
    // The text is made in the shown unit, and m_shownText is set to match it so the next GetPos or
    // Take sees the text as untouched.
    const double shown = value * m_unitFactor;
    if (m_format.empty()) {
        m_text = FormatValue(shown);
    } else {
        m_text = Printed(m_format.c_str(), shown);
        // A format string gets the same negative-zero guard as FormatValue.
        if (std::signbit(shown) && PrintsAsNegativeZero(m_text))
            m_text = Printed(m_format.c_str(), 0.0);
    }
    m_shownText = m_text;
}

void SgNumSpinModel::SetIntPos(double value)
{
    // An empty range places no position, so m_intPos keeps its previous value and the division
    // below never divides by zero.
    if (m_maximum == m_minimum)
        return;
    // Values outside the range pin to 0 or m_steps. Inside it, the fraction of the range is
    // rounded to the nearest step: 0.257 in 0..1 with 100 steps gives int(25.7 + 0.5) = 26.
    if (value < m_minimum)
        m_intPos = 0;
    else if (value > m_maximum)
        m_intPos = m_steps;
    else
        m_intPos = int((value - m_minimum) / (m_maximum - m_minimum) * m_steps + 0.5);
}
