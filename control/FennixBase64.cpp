/*
 * Encodes bytes as Base64 text and decodes such text back. Base64Writer takes bytes a piece at a
 * time: Append turns each whole group of three into four characters and carries up to two leftover
 * bytes into the next call, and Finish pads what is left and hands over the text. Decoding refuses
 * text whose length is no multiple of four, any character outside the alphabet, and "=" anywhere
 * but the last one or two places of the last group.
 */
#include "control/FennixBase64.h"

#include <utility>

namespace fennix {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. It gives -1 for any other character, "=" included.
int ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

void Base64Writer::Append(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    auto put = [this](unsigned a, unsigned b, unsigned c) {
        // The 24 bits of three bytes are cut into four six-bit indices: "Man" (0x4D 0x61 0x6E)
        // gives 19, 22, 5, 46, which is "TWFu".
        const unsigned v = (a << 16) | (b << 8) | c;
        m_text += kAlphabet[(v >> 18) & 63];
        m_text += kAlphabet[(v >> 12) & 63];
        m_text += kAlphabet[(v >> 6) & 63];
        m_text += kAlphabet[v & 63];
    };
    std::size_t i = 0;
    // The bytes a piece left over begin the next group.
    while (m_carried > 0 && i < size) {
        // A one-byte piece with one byte already carried only leaves two carried; the group is
        // completed by the next piece.
        if (m_carried == 2) {
            put(m_carry[0], m_carry[1], bytes[i++]);
            m_carried = 0;
        } else {
            m_carry[m_carried++] = bytes[i++];
        }
    }
    for (; i + 3 <= size; i += 3)
        put(bytes[i], bytes[i + 1], bytes[i + 2]);
    // At most two bytes remain here, because m_carried was zero when the whole groups began.
    for (; i < size; ++i)
        m_carry[m_carried++] = bytes[i];
}

std::string Base64Writer::Finish()
{
    if (m_carried > 0) {
        // One byte left gives "M" as "TQ==", and two bytes give "Ma" as "TWE=".
        unsigned v = static_cast<unsigned>(m_carry[0]) << 16;
        if (m_carried == 2)
            v |= static_cast<unsigned>(m_carry[1]) << 8;
        m_text += kAlphabet[(v >> 18) & 63];
        m_text += kAlphabet[(v >> 12) & 63];
        m_text += m_carried == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        m_text += '=';
        m_carried = 0;
    }
    return std::move(m_text);
}

std::string Base64Encode(const std::string &bytes)
{
    Base64Writer writer;
    writer.Reserve(bytes.size());
    writer.Append(bytes.data(), bytes.size());
    return writer.Finish();
}

bool Base64Decode(const std::string &text, std::string &bytes)
{
    // On a false return, bytes keeps what the groups before the bad one decoded.
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Once a pad is seen, the `pad ||` check below refuses any later character that is not
            // "=". So "A=B=" fails, while "AB==" and "ABC=" pass.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = ValueOf(c)) < 0) {
                return false;
            }
        }
        const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        bytes += static_cast<char>((n >> 16) & 0xFF);
        // Each pad drops one byte from the group: one pad keeps two bytes, and two pads keep one.
        if (pad < 2)
            bytes += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1)
            bytes += static_cast<char>(n & 0xFF);
    }
    return true;
}

} // namespace fennix
