/*
 * Implements the out-of-line parts of the list reader and writer declared in the header: comment
 * skipping, the stream-only list loop, the choice between that loop and the in-place scanner, the
 * per-thread scope that lets bad elements be skipped, and the punctuation writers. ReadList opens
 * the list with Detail::OpenList, then repeats Detail::StreamStep until a step reports Closed or
 * Failed, or hands the rest to ReadListScanning. SkipBadElement acts only while a BadElementScope
 * lives on the calling thread.
 */
#include "engine/core/SgSceneText.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "utilities/math/NumberText.h"

namespace SgSceneText {

namespace {
constexpr int kEnd = std::char_traits<char>::eof();
} // namespace

// Reads straight from the buffer, so no stream state is touched; reaching the end just returns.
void SkipComment(std::streambuf &buffer)
{
    for (;;) {
        const int c = buffer.sbumpc();
        if (c == kEnd || c == '\n')
            return;
    }
}

// Going through rdbuf bypasses the istream's own reads, so eofbit has to be set here by hand.
void SkipComment(std::istream &in)
{
    std::streambuf *buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == kEnd) {
            in.setstate(std::ios::eofbit);
            return;
        }
        if (c == '\n')
            return;
    }
}

bool ReadList(std::istream &in, ReadElementFunc readElement, void *data, bool nestedOpenSkipped)
{
    return ReadList(in, readElement, nullptr, data, nestedOpenSkipped);
}

// Without a scanner the list is read through the stream alone: for "[1, 2]" OpenList takes "[",
// and StreamStep then reads 1, skips ",", reads 2 and takes "]" to return Closed.
bool ReadList(std::istream &in, ReadElementFunc readElement, ScanElementFunc scanElement, void *data,
              bool nestedOpenSkipped)
{
    if (!scanElement) {
        // No element is read in place: each step goes through the stream.
        Detail::Step step = Detail::OpenList(in, readElement, data);
        while (step == Detail::Step::Element)
            step = Detail::StreamStep(in, readElement, data, nestedOpenSkipped);
        return step == Detail::Step::Closed;
    }
    return ReadListScanning(
        in, readElement, [scanElement, data](const char *&p, const char *end) { return scanElement(p, end, data); },
        data, nestedOpenSkipped);
}

namespace Detail {

// The in-place reader reads as the element readers do on a good stream that
// skips blanks; any other stream goes the stream's way throughout.
bool CanReadInPlace(std::istream &in)
{
    return (in.flags() & std::ios::skipws) && in.rdbuf();
}

// Text with no "[" is read as one bare element, so "5" gives a list of one and returns Closed;
// empty text fails.
Step OpenList(std::istream &in, ReadElementFunc readElement, void *data)
{
    const int c = PeekNonBlank(in);
    if (c == kEnd) {
        in.setstate(std::ios::failbit);
        return Step::Failed;
    }
    if (c != kListOpen)
        return readElement(in, data) ? Step::Closed : Step::Failed;
    in.rdbuf()->sbumpc();
    return Step::Element;
}

Step StreamStep(std::istream &in, ReadElementFunc readElement, void *data, bool nestedOpenSkipped)
{
    const int c = PeekNonBlank(in);
    if (c == kEnd) {
        in.setstate(std::ios::failbit);
        return Step::Failed;
    }
    if (c == kComment) {
        SkipComment(in);
    } else if (c == kListSeparator || (c == kListOpen && nestedOpenSkipped)) {
        in.rdbuf()->sbumpc();
    } else if (c == kListClose) {
        in.rdbuf()->sbumpc();
        return Step::Closed;
    } else if (!readElement(in, data)) {
        in.setstate(std::ios::failbit);
        return Step::Failed;
    }
    return Step::Element;
}

} // namespace Detail

namespace {

// The innermost live scope on this thread; each scope keeps the one it hid in m_previous and
// restores it on destruction, so scopes must end in reverse order of creation.
thread_local BadElementScope *t_badElements = nullptr;

// The same set of characters as Detail::kEndsElement, tested one by one.
bool IsElementEnd(int c)
{
    return c == kEnd || c == ' ' || (c >= '\t' && c <= '\r') || c == kListSeparator || c == kListClose ||
           c == kListOpen || c == kComment || c == '}';
}

} // namespace

bool AtElementEnd(std::istream &in)
{
    std::streambuf *buffer = in.rdbuf();
    return !buffer || IsElementEnd(buffer->sgetc());
}

BadElementScope::BadElementScope() : m_previous(t_badElements)
{
    t_badElements = this;
}

BadElementScope::~BadElementScope()
{
    t_badElements = m_previous;
}

bool SkipBadElement(std::istream &in, bool parenthesised, bool tuple)
{
    BadElementScope *scope = t_badElements;
    std::streambuf *buffer = in.rdbuf();
    if (!scope || !buffer)
        return false;
    // The failed read left failbit set, and the rest of the element can only be taken once it is
    // cleared.
    in.clear();
    // Only the first 40 characters are kept, for GetFirst.
    constexpr size_t kShown = 40;
    std::string text;
    auto take = [&] {
        const int c = buffer->sbumpc();
        if (text.size() < kShown)
            text.push_back(static_cast<char>(c));
    };
    int c = buffer->sgetc();
    // A bare number the read took whole (one no float holds) ends where it
    // stands: the word after it is the next element, not the rest of this.
    if (!parenthesised && !tuple && (c == ' ' || (c >= '\t' && c <= '\r') || c == kListSeparator || c == kListClose)) {
        ++scope->m_count;
        return true;
    }
    // Leading blanks are skipped first; a "}" or the end of the text leaves nothing to skip, so
    // the caller's failure stands.
    while (c == ' ' || (c >= '\t' && c <= '\r'))
        c = buffer->snextc();
    if (c == '}' || c == kEnd)
        return false;
    // An element that opened with "(" is taken through its ")" (so "(1, x)" is kept whole); a
    // tuple stops at the next ","; "]" and "}" stop every kind.
    for (c = buffer->sgetc(); c != kEnd && c != '}' && c != kListClose; c = buffer->sgetc()) {
        if (parenthesised) {
            take();
            if (c == ')')
                break;
        } else if (tuple ? c == kListSeparator : IsElementEnd(c)) {
            break;
        } else {
            take();
        }
    }
    // Only the first skipped element is recorded: its taken text, or the single character it
    // stopped at when it took nothing.
    if (scope->m_count++ == 0)
        scope->m_first = text.empty() ? std::string(1, static_cast<char>(c)) : text;
    // A bad element that took nothing must not stop the list where it is.
    if (text.empty() && c != kEnd && c != kListClose && c != '}' && c != kListSeparator)
        buffer->sbumpc();
    return true;
}

void WriteListOpen(std::ostream &out)
{
    out.put(kListOpen);
}

void WriteListSeparator(std::ostream &out)
{
    out.write(kListSeparatorText, kListSeparatorLength);
}

void WriteListClose(std::ostream &out)
{
    out.put(kListClose);
}

} // namespace SgSceneText
