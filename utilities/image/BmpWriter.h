#pragma once
// A 24-bit device-independent bitmap held in memory, as pictures of the
// renderer are handed on, and its writer as a BMP file.
//
//   BmpImage picture;                 // header.width/height set, pixels filled
//   std::ofstream out("view.bmp", std::ios::binary);
//   WriteBmp(picture, out);
#include <cstdint>
#include <iosfwd>
#include <vector>
#include "utilities/BrannicExport.h"

// The bitmap info header as a BMP file stores it (40 bytes).
struct BRANNIC_API BmpInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0; // BI_RGB
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;

    // Entries of the colour table this header announces (none above 8 bits
    // unless clrUsed says so).
    int ColorCount() const;
    // Bytes of that table in the file: 3 per entry under the old 12-byte
    // header, 4 otherwise, plus the three masks of a bit-field bitmap.
    int ColorTableSize() const;
};

// A bottom-up bitmap: rows of blue, green, red bytes padded to 4 bytes.
struct BRANNIC_API BmpImage {
    BmpInfoHeader header;
    std::vector<std::uint8_t> pixels;

    int BytesPerRow() const { return ((header.width * header.bitCount + 31) / 32) * 4; }
};

// The file's two headers for a bitmap of this header (54 bytes), as
// WriteBmp starts a file: for a writer that brings the rows itself.
BRANNIC_API int WriteBmpHeaders(const BmpInfoHeader &header, std::ostream &out);

// Writes one bitmap as a BMP file; 1 when written, 0 for an empty bitmap, one
// whose pixels are fewer than its rows need, or a stream that failed.
BRANNIC_API int WriteBmp(const BmpImage &bitmap, std::ostream &out);
