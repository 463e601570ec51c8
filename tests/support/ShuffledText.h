#pragma once
// A text of `length` characters drawn from `alphabet` in a fixed shuffle
// (a linear congruential walk from `seed`): long texts of many distinct
// glyphs that are the same on every run.
#include <cstddef>
#include <string>

inline std::string ShuffledText(std::size_t length, const std::string &alphabet, unsigned seed)
{
    std::string text(length, ' ');
    unsigned state = seed;
    for (char &c : text) {
        state = state * 1103515245u + 12345u;
        c = alphabet[(state >> 16) % alphabet.size()];
    }
    return text;
}
