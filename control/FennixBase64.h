#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.
#include <cstddef>
#include <string>
#include "control/FennixExport.h"

namespace fennix {

// The same encoding made from bytes that come in pieces (a picture a band
// at a time): the text holds what the pieces so far encode, and Finish
// closes it.
class FENNIX_API Base64Writer {
public:
    // Room for the text of this many bytes in all.
    void Reserve(std::size_t bytes) { m_text.reserve((bytes + 2) / 3 * 4); }
    void Append(const void *data, std::size_t size);
    // The whole text; the writer is empty afterwards.
    std::string Finish();

private:
    std::string m_text;
    unsigned char m_carry[2] = {0, 0};
    int m_carried = 0;
};

FENNIX_API std::string Base64Encode(const std::string &bytes);
// False for text that is no Base64.
FENNIX_API bool Base64Decode(const std::string &text, std::string &bytes);

} // namespace fennix
