/*
 * Implements the per-type value operations that field templates dispatch to: image equality,
 * interpolation with saturating integer conversion, text output to a stream or into a character
 * buffer, and parsing back. It also stores node pointers in a way that keeps each referenced
 * node's fathers list and document membership in step with the fields that hold it. Strings have
 * one quoted grammar, written by WriteQuotedText and read by ReadQuotedText, and it is used
 * whenever a plain line would not read back unchanged. Store and Detach handle a node-pointer
 * field that refers to its own node separately.
 */
#include "engine/core/SgFieldValue.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <utility>

#include "engine/core/SgNode.h"
#include "utilities/math/NumberText.h"

namespace SgFieldValue {

bool Equal(const Image2 &a, const Image2 &b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetDepth() == b.GetDepth() && a.GetType() == b.GetType() &&
           a.GetData() == b.GetData() && a.GetPath() == b.GetPath();
}

// This is a linear blend, and a t outside 0..1 extrapolates: a=2, b=4, t=1.5 gives 5.
double Interpolate(double a, double b, double t)
{
    return (1.0 - t) * a + t * b;
}

float Interpolate(float a, float b, double t)
{
    return static_cast<float>((1.0 - t) * a + t * b);
}

template <class I>
static I TruncateInto(double value)
{
    // NaN compares false against both bounds below, so it is mapped to zero before it can reach
    // the cast.
    if (std::isnan(value))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    // Clamping happens in double before the cast, because converting an out-of-range double to an
    // integer is undefined. For unsigned short, -3.7 gives 0 and 70000.0 gives 65535.
    if (value <= lo)
        return std::numeric_limits<I>::min();
    if (value >= hi)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value); // truncates toward zero
}

int Interpolate(int a, int b, double t)
{
    return TruncateInto<int>((1.0 - t) * a + t * b);
}

unsigned short Interpolate(unsigned short a, unsigned short b, double t)
{
    return TruncateInto<unsigned short>((1.0 - t) * a + t * b);
}

// Node pointers are not blended: the result is a for every t.
const NodePtr &Interpolate(const NodePtr &a, const NodePtr &, double)
{
    return a;
}

void Write(std::ostream &out, int value)
{
    WriteNumber(out, value);
}

void Write(std::ostream &out, unsigned short value)
{
    // The value is widened to int so that one integer writer serves both types.
    WriteNumber(out, static_cast<int>(value));
}

void Write(std::ostream &out, float value)
{
    WriteNumber(out, value);
}

void Write(std::ostream &out, double value)
{
    WriteNumber(out, value);
}

int Format(char *buffer, int value)
{
    return FormatInteger(buffer, value);
}

int Format(char *buffer, unsigned short value)
{
    return FormatInteger(buffer, static_cast<int>(value));
}

int Format(char *buffer, float value)
{
    // The number is formatted into a local buffer first, and only the returned length of bytes is
    // copied out, so callers go by that length rather than by a terminator.
    char number[NUMBER_TEXT_SIZE];
    const int length = FormatNumber(number, value);
    std::memcpy(buffer, number, static_cast<size_t>(length));
    return length;
}

int Format(char *buffer, double value)
{
    char number[NUMBER_TEXT_SIZE];
    const int length = FormatNumber(number, value);
    std::memcpy(buffer, number, static_cast<size_t>(length));
    return length;
}

int Format(char *buffer, const Vec2 &value)
{
    const double c[2] = {value.x, value.y};
    return FormatTuple(buffer, c, 2);
}

int Format(char *buffer, const Vec2f &value)
{
    const float c[2] = {value.x, value.y};
    return FormatTuple(buffer, c, 2);
}

int Format(char *buffer, const Vec3 &value)
{
    const double c[3] = {value.x, value.y, value.z};
    return FormatTuple(buffer, c, 3);
}

int Format(char *buffer, const Vec3f &value)
{
    const float c[3] = {value.x, value.y, value.z};
    return FormatTuple(buffer, c, 3);
}

void Write(std::ostream &out, const std::string &value)
{
    // Plain text reads back as the rest of its line; a text that would not
    // (empty, over lines, or starting with a blank or a quote) is quoted.
    const bool plain = !value.empty() && value.find_first_of("\r\n") == std::string::npos &&
                       value.front() != '"' && value.front() != ' ' && value.front() != '\t';
    if (plain)
        out << value;
    else
        WriteQuotedText(out, value);
}

void Write(std::ostream &out, const Image2 &value)
{
    // An image is written as its path between quotes. Reading rebuilds a fresh image holding only
    // that path, so size, type and pixels do not round-trip.
    out << '"' << value.GetPath() << '"';
}

// Node pointers and R3Func pointers write no text. Their Read overloads below reset the field or
// return false.
void Write(std::ostream &, const NodePtr &) {}

void Write(std::ostream &, R3Func *) {}

void Write(std::ostream &out, const CountPtr<R1Func> &value)
{
    // An empty function writes nothing; otherwise its class name is written, which ReadFunction
    // maps back to a class id.
    if (value.get())
        out << value->GetClassName();
}

void Write(std::ostream &out, const CountPtr<R2Func> &value)
{
    if (value.get())
        out << value->GetClassName();
}

bool Read(std::istream &in, int &value)
{
    // The read counts only when the number reader accepted it and the stream was left without
    // failbit.
    return ReadWholeNumber(in, value) && !in.fail();
}

bool Read(std::istream &in, unsigned short &value)
{
    return ReadWholeNumber(in, value) && !in.fail();
}

bool Read(std::istream &in, float &value)
{
    return ReadNumber(in, value) && !in.fail();
}

bool Read(std::istream &in, double &value)
{
    return ReadNumber(in, value) && !in.fail();
}

bool Read(std::istream &in, std::string &value)
{
    // PeekNonBlank skips any blanks before the value. At end of input nothing is stored and
    // failbit is set.
    const int first = PeekNonBlank(in);
    if (first == std::char_traits<char>::eof()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    if (first == '"')
        return ReadQuotedText(in, value);
    // An unquoted value is the rest of the line, taken straight from the stream buffer so that
    // blanks inside it are kept. The newline is consumed but not stored, and reaching end of input
    // sets only eofbit, so the text read so far still counts.
    std::streambuf *buffer = in.rdbuf();
    std::string text;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    // A line written on Windows ends in a carriage return that is no part of the text.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    value = std::move(text);
    return true;
}

void WriteQuotedText(std::ostream &out, std::string_view text, bool doubleQuotes)
{
    out.put('"');
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash is doubled only where it would otherwise start an
        // escape (before a quote or a backslash, or before the closing
        // quote), so paths keep their spelling.
        if (c == '"')
            out.put(doubleQuotes ? '"' : '\\');
        else if (c == '\\' && (i + 1 == text.size() || text[i + 1] == '"' || text[i + 1] == '\\'))
            out.put('\\');
        out.put(c);
    }
    out.put('"');
}

bool ReadQuotedText(std::istream &in, std::string &text)
{
    if (PeekNonBlank(in) != '"') {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::streambuf *buffer = in.rdbuf();
    // This consumes the opening quote that PeekNonBlank only looked at.
    buffer->sbumpc();
    std::string result;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // A quote that never closes is no text: nothing is taken for it.
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return false;
        }
        if (c == '"') {
            // The quote just taken is consumed either way. If another quote follows, that second
            // quote is consumed too and a single quote is kept; otherwise the text ends here.
            if (buffer->sgetc() != '"')
                break;
            buffer->sbumpc();
        } else if (c == '\\' && (buffer->sgetc() == '"' || buffer->sgetc() == '\\')) {
            // The escaped quote or backslash is kept in place of the escape. A backslash before
            // any other character falls through and is kept as written, which matches what
            // WriteQuotedText leaves single.
            result.push_back(static_cast<char>(buffer->sbumpc()));
            continue;
        }
        result.push_back(static_cast<char>(c));
    }
    // The output string is assigned only on success, so a failed read leaves it as it was.
    text = std::move(result);
    return true;
}

bool Read(std::istream &in, Image2 &value)
{
    std::string path;
    if (!Image2::GetStringFromStream(in, path))
        return false;
    value = Image2();
    value.SetImagePath(path);
    return true;
}

bool Read(std::istream &, NodePtr &value)
{
    // A node pointer's text reads as nothing: the field is emptied and the read succeeds without
    // consuming input.
    value.reset();
    return true;
}

bool Read(std::istream &, R3Func *&)
{
    return false;
}

template <class F>
static bool ReadFunction(std::istream &in, CountPtr<F> &value)
{
    std::string word;
    if (!(in >> word))
        return false;
    // An unknown name, or a function of the wrong kind, leaves the field empty but still reports
    // success, since a word was read. Only a missing word fails.
    const int id = RxFunc::GetClassIDFromName(word.c_str());
    value = CountPtr<F>();
    if (id > 0) {
        RxFunc *object = RxFunc::Create(id);
        if (auto *typed = dynamic_cast<F *>(object))
            value = CountPtr<F>(typed);
        else
            delete object; // a function of another kind does not fit this field
    }
    return true;
}

bool Read(std::istream &in, CountPtr<R1Func> &value)
{
    return ReadFunction(in, value);
}

bool Read(std::istream &in, CountPtr<R2Func> &value)
{
    return ReadFunction(in, value);
}

// A node-pointer field that points at its own node holds no count on it:
// otherwise the node would keep itself alive after the last outside owner let
// go. Such a slot is let go of without a Release.
void ForgetSelf(NodePtr &slot, SgNode *owner)
{
    owner->DeleteFather(owner);
    slot.handOver();
}

void Store(NodePtr &slot, const NodePtr &value, SgFieldMngr *container)
{
    // Only a container that is a node takes part in father tracking; any other container just
    // assigns at the end.
    if (container && container->IsNode()) {
        auto *owner = static_cast<SgNode *>(container);
        // A slot that held the owner itself is emptied through ForgetSelf before anything else
        // happens, and storing the owner again changes nothing.
        if (slot.get() == owner) {
            if (value.get() == owner)
                return;
            ForgetSelf(slot, owner);
        }
        owner->AddNodeFieldChild(value.get());
        if (value.get() == owner) {
            if (slot)
                slot->DeleteFather(owner);
            // Storing the owner into its own field: the slot takes the owner, and
            // DropSelfReference runs afterwards. A different previous target is then given the
            // chance to leave the document.
            const NodePtr previous = std::exchange(slot, value);
            owner->DropSelfReference();
            if (previous && previous != value)
                previous->LeaveDocumentIfDetached();
            return;
        }
        if (slot && slot != value) {
            // The slot takes the new value before the previous target is removed from the owner's
            // fathers and checked for leaving the document.
            const NodePtr previous = slot;
            slot = value;
            previous->DeleteFather(owner);
            previous->LeaveDocumentIfDetached();
            return;
        }
        if (slot)
            slot->DeleteFather(owner);
    }
    slot = value;
}

void Detach(NodePtr &slot, SgFieldMngr *container)
{
    // The node may outlive this field; it must not keep a father that is gone.
    if (slot && slot.get() == container) {
        ForgetSelf(slot, static_cast<SgNode *>(container));
        return;
    }
    // Store records a father only for node containers, so only then is the father entry removed
    // before the slot is emptied.
    if (slot && container && container->IsNode()) {
        slot->DeleteFather(static_cast<SgNode *>(container));
        slot->LeaveDocumentIfDetached();
    }
    slot.reset();
}

} // namespace SgFieldValue
