#include "engine/reader/Vrml1LineBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/SgProgress.h"

Vrml1LineBuffer::Vrml1LineBuffer(std::streambuf *source) : m_pSource(source), m_buffer(kPutBack + kBlock)
{
    char *start = m_buffer.data() + kPutBack;
    setg(start, start, start);
}

namespace {

long long CountLineEnds(const char *first, const char *last)
{
    long long count = 0;
    while (first < last) {
        const void *end = std::memchr(first, '\n', static_cast<size_t>(last - first));
        if (!end)
            break;
        ++count;
        first = static_cast<const char *>(end) + 1;
    }
    return count;
}

} // namespace

long long Vrml1LineBuffer::GetLine() const
{
    // Counting goes on from where the last question left it, and the block
    // refill takes over what was counted, so the text is counted once.
    if (!m_pCounted || m_pCounted > gptr()) {
        m_pCounted = eback();
        m_linesCounted = 0;
    }
    m_linesCounted += CountLineEnds(m_pCounted, gptr());
    m_pCounted = gptr();
    return m_linesBefore + m_linesCounted + 1;
}

long long Vrml1LineBuffer::GetOffset() const
{
    return m_offsetBefore + (gptr() - eback());
}

size_t Vrml1LineBuffer::DropRead()
{
    // Keep the last few characters in front of the new block for put-back;
    // the line ends of everything else leave the buffer now.
    const size_t keep = std::min(kPutBack, static_cast<size_t>(gptr() - eback()));
    const size_t unread = static_cast<size_t>(egptr() - gptr());
    const char *dropEnd = gptr() - keep;
    if (m_pCounted && m_pCounted <= dropEnd)
        m_linesBefore += m_linesCounted + CountLineEnds(m_pCounted, dropEnd);
    else
        m_linesBefore += CountLineEnds(eback(), dropEnd);
    m_offsetBefore += dropEnd - eback();
    std::memmove(m_buffer.data() + kPutBack - keep, dropEnd, keep + unread);
    m_pCounted = nullptr;
    char *start = m_buffer.data() + kPutBack;
    setg(start - keep, start, start + unread);
    return unread;
}

Vrml1LineBuffer::int_type Vrml1LineBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_pSource)
        return traits_type::eof();
    DropRead();
    if (m_pProgress)
        m_pProgress->Step(static_cast<uint64_t>(m_offsetBefore + (gptr() - eback())));
    char *start = gptr();
    const std::streamsize got = m_pSource->sgetn(start, static_cast<std::streamsize>(kBlock));
    setg(eback(), start, start + std::max<std::streamsize>(got, 0));
    if (got <= 0)
        return traits_type::eof();
    TranslateLoneReturns(start, start + got);
    return traits_type::to_int_type(*gptr());
}

std::string_view Vrml1LineBuffer::PeekAhead(size_t count)
{
    count = std::min(count, kMaxPeek);
    if (static_cast<size_t>(egptr() - gptr()) < count && m_pSource) {
        const size_t unread = DropRead();
        char *end = gptr() + unread;
        const std::streamsize got = m_pSource->sgetn(end, static_cast<std::streamsize>(kBlock - unread));
        if (got > 0) {
            setg(eback(), gptr(), end + got);
            TranslateLoneReturns(end, end + got);
        }
    }
    return std::string_view(gptr(), static_cast<size_t>(egptr() - gptr()));
}

void Vrml1LineBuffer::TranslateLoneReturns(char *first, char *last)
{
    // Files from old systems end their lines with a carriage return alone;
    // every reader of the text (comments, values, line numbers) knows one
    // line end, so such a return becomes that one. A return before a line
    // feed stays, as a blank.
    for (char *p = static_cast<char *>(std::memchr(first, '\r', static_cast<size_t>(last - first))); p;
         p = static_cast<char *>(std::memchr(p + 1, '\r', static_cast<size_t>(last - p - 1)))) {
        const int next = p + 1 < last ? static_cast<unsigned char>(p[1]) : m_pSource->sgetc();
        if (next != '\n')
            *p = '\n';
        if (p + 1 >= last)
            break;
    }
}
