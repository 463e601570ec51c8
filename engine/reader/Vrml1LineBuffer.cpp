#include "engine/reader/Vrml1LineBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bits set in each byte value (the machine's baseline has no count instruction).
constexpr std::array<unsigned char, 256> kBitCount = [] {
    std::array<unsigned char, 256> counts{};
    for (int i = 0; i < 256; ++i)
        counts[static_cast<size_t>(i)] = static_cast<unsigned char>((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) +
                                                                 (i >> 4 & 1) + (i >> 5 & 1) + (i >> 6 & 1) + (i >> 7 & 1));
    return counts;
}();

// Words (runs of characters above the blank and other than ",") up to a "]".
class WordCount {
public:
    // Counts [first, last); true when a "]" ended the list there.
    bool Feed(const char *first, const char *last)
    {
        const char *p = first;
#if defined(__SSE2__)
        // Sixteen characters at a time: the list's text is most of a large
        // scene file, and this pass reads it once more.
        const __m128i blankAbove = _mm_set1_epi8(0x20);
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i close = _mm_set1_epi8(']');
        for (; last - p >= 16; p += 16) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(chars, close)) != 0)
                break;
            // Bytes from 0x80 up compare below the blank, as separators: no
            // number has them, and a word split there only counts more.
            const unsigned word =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(chars, blankAbove))) &
                ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, comma)));
            // A word starts where a word character follows a separator.
            const unsigned starts = word & ~((word << 1) | (m_inWord ? 1u : 0u));
            m_words += kBitCount[starts & 0xFFu] + kBitCount[starts >> 8 & 0xFFu];
            m_inWord = (word & 0x8000u) != 0;
        }
#endif
        for (; p < last; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == ']')
                return true;
            const bool word = c > 0x20 && c < 0x80 && c != ',';
            if (word && !m_inWord)
                ++m_words;
            m_inWord = word;
        }
        return false;
    }
    long long GetWords() const { return m_words; }

private:
    long long m_words = 0;
    bool m_inWord = false;
};

} // namespace

long long Vrml1LineBuffer::CountWordsToListClose()
{
    const char *p = gptr();
    const char *const end = egptr();
    while (p < end && static_cast<unsigned char>(*p) <= 0x20)
        ++p;
    if (p == end || *p != '[')
        return -1;
    WordCount count;
    if (count.Feed(p + 1, end))
        return count.GetWords();
    if (!m_pSource)
        return -1;
    using pos_type = std::streambuf::pos_type;
    const pos_type back = m_pSource->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (back == pos_type(-1))
        return -1;
    std::vector<char> block(kBlock);
    bool closed = false;
    for (;;) {
        const std::streamsize got = m_pSource->sgetn(block.data(), static_cast<std::streamsize>(kBlock));
        if (got <= 0)
            break;
        if (count.Feed(block.data(), block.data() + got)) {
            closed = true;
            break;
        }
    }
    // The source must stand where it stood, or the text would lose what
    // was counted: a failed return ends the reading as a failed read does.
    if (m_pSource->pubseekpos(back, std::ios_base::in) != back) {
        m_pSource = nullptr;
        return -1;
    }
    return closed ? count.GetWords() : -1;
}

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
        // Most blocks of a scene of many objects come in here, not through
        // underflow: the progress is told of the bytes read either way.
        if (m_pProgress)
            m_pProgress->Step(static_cast<uint64_t>(m_offsetBefore + (gptr() - eback())));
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
