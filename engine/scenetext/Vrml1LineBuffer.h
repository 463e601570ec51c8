#pragma once
#include <cstddef>
#include <memory>
#include <streambuf>
#include <string_view>

#include "engine/core/NodaraExport.h"
#include "engine/core/SgSceneText.h"

class SgWorkProgress;

// Reads the caller's buffer in large blocks and counts the line ends of each
// block it leaves behind, so the current line is known without a pass from
// the start. Keeps a few characters before the read position for put-back.
class NODARA_API Vrml1LineBuffer : public std::streambuf, public SgSceneText::ListWordCounter {
public:
    explicit Vrml1LineBuffer(std::streambuf *source);

    // 1 for the first line.
    long long GetLine() const;
    // Characters taken so far.
    long long GetOffset() const;
    // Told the characters taken before each block is read; null: nobody.
    void SetProgress(SgWorkProgress *progress) { m_pProgress = progress; }
    // The next characters without taking them: at least `count` of them
    // (at most kMaxPeek) unless the text ends first.
    static constexpr size_t kMaxPeek = 16 * 1024;
    std::string_view PeekAhead(size_t count);

    // Counts on through the source and goes back to where it stood, so a
    // source that cannot seek (a pipe) tells nothing.
    long long CountWordsToListClose() override;

protected:
    int_type underflow() override;

private:
    void TranslateLoneReturns(char *first, char *last);
    // Lets go of what was read up to the put-back room, counting its line
    // ends, and moves the rest to the front; the count of characters kept
    // after the read position.
    size_t DropRead();

    static constexpr size_t kBlock = 64 * 1024;
    static constexpr size_t kPutBack = 16;

    std::streambuf *m_pSource;
    SgWorkProgress *m_pProgress = nullptr;
    // Left uninitialised: only what the source wrote is read, and a reader
    // that looks at a file's first line touches no more of the block.
    std::unique_ptr<char[]> m_buffer;
    long long m_linesBefore = 0;  // line ends before eback()
    long long m_offsetBefore = 0; // characters before eback()
    // Line ends counted in [eback(), m_pCounted).
    mutable const char *m_pCounted = nullptr;
    mutable long long m_linesCounted = 0;
};
