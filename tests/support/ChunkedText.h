#pragma once
// A stream buffer that hands its text out `chunk` characters at a time, as a
// file buffer does at its block boundaries, so that a reader's elements,
// separators and comments fall across refills anywhere.
#include <algorithm>
#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>

class ChunkedText : public std::streambuf {
public:
    ChunkedText(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}

protected:
    int_type underflow() override
    {
        const std::size_t at = gptr() == nullptr ? 0 : static_cast<std::size_t>(gptr() - m_text.data());
        if (at >= m_text.size())
            return traits_type::eof();
        char *base = m_text.data();
        setg(base, base + at, base + std::min(m_text.size(), at + m_chunk));
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string m_text;
    std::size_t m_chunk;
};
