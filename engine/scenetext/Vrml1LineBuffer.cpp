#include "engine/scenetext/Vrml1LineBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/SgProgress.h"

Vrml1LineBuffer::Vrml1LineBuffer(std::streambuf *source) : m_pSource(source), m_buffer(new char[kPutBack + kBlock])
{
    char *start = m_buffer.get() + kPutBack;
    setg(start, start, start);
}

namespace {

long long CountLineEnds(const char *first, const char *last)
{
    long long count = 0;
#if defined(__SSE2__)
    // A list of numbers has a line end every few dozen characters: sixteen
    // at a time, summed in byte lanes, rather than a search per line.
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (last - first >= 16) {
        const char *const runEnd = first + 16 * std::min<std::ptrdiff_t>((last - first) / 16, 255);
        __m128i ends = zero;
        for (; first < runEnd; first += 16)
            ends = _mm_sub_epi8(ends, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first)), lineEnd));
        const __m128i sums = _mm_sad_epu8(ends, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    while (first < last) {
        const void *end = std::memchr(first, '\n', static_cast<size_t>(last - first));
        if (!end)
            break;
        ++count;
        first = static_cast<const char *>(end) + 1;
    }
    return count;
}

// Words (runs of characters above the blank and other than ",") up to a "]".
class WordCount {
public:
    // Counts [first, last); true when a "]" ended the list there.
    bool Feed(const char *first, const char *last)
    {
        const auto *close = static_cast<const char *>(std::memchr(first, ']', static_cast<size_t>(last - first)));
        const char *const stop = close ? close : last;
        const char *p = first;
#if defined(__SSE2__)
        // Sixteen characters at a time, the starts of words summed in byte
        // lanes and gathered every 255 rounds: the list's text is most of a
        // large scene file, and this pass reads it once more.
        if (stop - p >= 16) {
            const __m128i blankAbove = _mm_set1_epi8(0x20);
            const __m128i comma = _mm_set1_epi8(',');
            const __m128i zero = _mm_setzero_si128();
            // Word characters of the chunk before, in its last byte lane.
            __m128i before = _mm_set_epi8(m_inWord ? -1 : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            while (stop - p >= 16) {
                const char *const runEnd = p + 16 * std::min<std::ptrdiff_t>((stop - p) / 16, 255);
                __m128i starts = zero;
                for (; p < runEnd; p += 16) {
                    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    // Bytes from 0x80 up compare below the blank, as
                    // separators: no number has them, and a word split
                    // there only counts more.
                    const __m128i word =
                        _mm_andnot_si128(_mm_cmpeq_epi8(chars, comma), _mm_cmpgt_epi8(chars, blankAbove));
                    const __m128i wordBefore = _mm_or_si128(_mm_slli_si128(word, 1), _mm_srli_si128(before, 15));
                    // A start is all ones: taking it away adds one.
                    starts = _mm_sub_epi8(starts, _mm_andnot_si128(wordBefore, word));
                    before = word;
                }
                const __m128i sums = _mm_sad_epu8(starts, zero);
                m_words += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
            }
            m_inWord = (_mm_movemask_epi8(before) & 0x8000) != 0;
        }
#endif
        for (; p < stop; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            const bool word = c > 0x20 && c < 0x80 && c != ',';
            if (word && !m_inWord)
                ++m_words;
            m_inWord = word;
        }
        return close != nullptr;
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
    const std::unique_ptr<char[]> block(new char[kBlock]);
    bool closed = false;
    for (;;) {
        const std::streamsize got = m_pSource->sgetn(block.get(), static_cast<std::streamsize>(kBlock));
        if (got <= 0)
            break;
        if (count.Feed(block.get(), block.get() + got)) {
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
    std::memmove(m_buffer.get() + kPutBack - keep, dropEnd, keep + unread);
    m_pCounted = nullptr;
    char *start = m_buffer.get() + kPutBack;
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
