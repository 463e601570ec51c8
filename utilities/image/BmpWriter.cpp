/*
 * Writes a BMP stream: a 14-byte file header, the info header's fields, then the pixel rows as
 * stored. WriteBmp first checks that the buffer holds height rows of BytesPerRow bytes. Both
 * writers return 1 when the stream is still good, and 0 otherwise.
 */
#include "utilities/image/BmpWriter.h"

#include <ostream>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kBitFields = 3;

// Integers go out least significant byte first, as BMP stores them little-endian.
void Put16(std::ostream &out, std::uint16_t v)
{
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

void Put32(std::ostream &out, std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.write(bytes, 4);
}

} // namespace

int BmpInfoHeader::ColorCount() const
{
    // A 12-byte core header ignores clrUsed. For example, 8 bits per pixel with clrUsed 0 gives
    // 256 colors, while above 8 bits there is no palette.
    if (size != kCoreHeaderSize && clrUsed != 0)
        return static_cast<int>(clrUsed);
    if (bitCount <= 8)
        return 1 << bitCount;
    return 0;
}

// Core-header palette entries take 3 bytes and the others take 4.
int BmpInfoHeader::ColorTableSize() const
{
    if (size == kCoreHeaderSize)
        return ColorCount() * 3;
    // Bit fields add three 4-byte masks, so with 0 colors the table is 12 bytes.
    if (compression == kBitFields)
        return (ColorCount() + 3) * 4;
    return ColorCount() * 4;
}

int WriteBmpHeaders(const BmpInfoHeader &h, std::ostream &out)
{
    if (h.width <= 0 || h.height <= 0)
        return 0;
    // Rows are padded to 4 bytes: a width of 10 at 24 bits gives 240 bits, (240+31)/32 = 8, times
    // 4 = 32 bytes.
    const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(h.width) * h.bitCount + 31) / 32) * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(h.height);
    out.write("BM", 2);
    Put32(out, pixelBytes + kFileHeaderSize + h.size);
    Put16(out, 0);
    Put16(out, 0);
    // The pixel offset is 14 + header size + table size, for example 14+40+1024 = 1078 for 8 bits.
    Put32(out, h.size + kFileHeaderSize + static_cast<std::uint32_t>(h.ColorTableSize()));
    Put32(out, h.size);
    Put32(out, static_cast<std::uint32_t>(h.width));
    Put32(out, static_cast<std::uint32_t>(h.height));
    Put16(out, h.planes);
    Put16(out, h.bitCount);
    Put32(out, h.compression);
    Put32(out, h.sizeImage);
    Put32(out, static_cast<std::uint32_t>(h.xPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(h.yPelsPerMeter));
    Put32(out, h.clrUsed);
    Put32(out, h.clrImportant);
    return out.good() ? 1 : 0;
}

int WriteBmp(const BmpImage &bitmap, std::ostream &out)
{
    const BmpInfoHeader &h = bitmap.header;
    if (h.width <= 0 || h.height <= 0 || bitmap.pixels.empty())
        return 0;
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(bitmap.BytesPerRow());
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(h.height);
    // A buffer shorter than height full rows writes nothing.
    if (bitmap.pixels.size() < pixelBytes)
        return 0;
    WriteBmpHeaders(h, out);
    out.write(reinterpret_cast<const char *>(bitmap.pixels.data()), static_cast<std::streamsize>(pixelBytes));
    out.flush();
    return out.good() ? 1 : 0;
}
