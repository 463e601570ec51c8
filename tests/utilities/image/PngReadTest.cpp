// The PNG reader: every colour type and depth, plain and interlaced, every
// row filter, and files broken in each way the format can break, each refused
// with its reason and nothing returned.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "utilities/image/ImageRead.h"
#include "utilities/image/PngReader.h"
#include "utilities/image/PngWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Expected values are ints, so compared vectors print as numbers rather than characters.
struct Rgb {
    int r, g, b;
};

// A picture every test knows by heart: each pixel's colour from its place.
Rgb Expected(int x, int y) { return {(x * 37 + y * 11) & 0xff, (x * 5 + y * 71) & 0xff, (x * y * 3 + 7) & 0xff}; }
// The alpha of pixels of the colour types that carry alpha.
int ExpectedAlpha(int x, int y) { return (x * 29 + y * 53 + 17) & 0xff; }

// PNG stores chunk lengths and check sums big-endian, high byte first.
void PutBig32(Bytes &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk is its length, a four-letter type, the body, then a CRC-32 over the type and body.
void PutChunk(Bytes &out, const char *type, const Bytes &body)
{
    PutBig32(out, static_cast<std::uint32_t>(body.size()));
    // start marks the type, so the check sum covers the type and body but not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, crc32(0L, out.data() + start, static_cast<uInt>(body.size() + 4)));
}

// A PNG colour type, bits per sample, and whether the rows use Adam7 interlacing.
struct Encoding {
    int colourType;
    int depth;
    bool interlaced;
};

// Printed by its fields (not its bytes, some of which are padding).
void PrintTo(const Encoding &e, std::ostream *out)
{
    *out << "colour type " << e.colourType << ", " << e.depth << " bits" << (e.interlaced ? ", interlaced" : "");
}

// Colour type 2 has three samples and 4 (grey with alpha) has two, type 6 has four, and grey (0)
// and palette (3) have one.
int Channels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The samples of pixel (x, y) at the encoding's depth. Grey and palette
// pictures show the grey (the palette's entry i is grey i * 255 / max).
std::vector<int> Samples(const Encoding &e, int x, int y)
{
    // Grey is red scaled to the depth: at 2 bits, red 200 gives 200 x 3 / 255 = 2.
    const Rgb c = Expected(x, y);
    const int max = (1 << e.depth) - 1;
    const int grey = (c.r * max) / 255;
    // Doubling the byte at 16 bits makes high and low bytes equal: 200 becomes 200 x 257 = 0xC8C8.
    const auto wide = [&](int byte) { return e.depth == 16 ? byte * 257 : byte; };
    switch (e.colourType) {
    case 0: return {grey};
    // A palette sample is an index, and it points at GreyPalette's entry of that same grey.
    case 3: return {grey};
    case 4: return {wide(c.r), wide(ExpectedAlpha(x, y))};
    case 2: return {wide(c.r), wide(c.g), wide(c.b)};
    default: return {wide(c.r), wide(c.g), wide(c.b), wide(ExpectedAlpha(x, y))};
    }
}

// The colour a pixel should decode to at 8 bits per channel.
Rgb ShownAs(const Encoding &e, int x, int y)
{
    if (e.colourType == 2 || e.colourType == 6)
        return Expected(x, y);
    const int max = (1 << e.depth) - 1;
    const int grey = (Expected(x, y).r * max) / 255;
    // At 16 bits, grey is red x 257, so its high byte is red again. Below 16 bits the grey is
    // scaled back: red 200 at 2 bits gives grey 2, shown as 170.
    const int shown = e.depth == 16 ? grey >> 8 : grey * 255 / max;
    return {shown, shown, shown};
}

// One filtered row: the filter byte, then the row's bytes filtered with it.
void FilterRow(Bytes &out, const Bytes &row, const Bytes &up, int filter, int bpp)
{
    // Every row opens with its filter byte.
    out.push_back(static_cast<unsigned char>(filter));
    for (std::size_t i = 0; i < row.size(); ++i) {
        // a is the byte one pixel to the left, or 0 in the first pixel. b is the byte above, or 0
        // on a pass's first row. c is the byte above and to the left.
        const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
        const int b = up.empty() ? 0 : up[i];
        const int c = !up.empty() && i >= std::size_t(bpp) ? up[i - bpp] : 0;
        int predictor = 0;
        if (filter == 1)
            predictor = a;
        else if (filter == 2)
            predictor = b;
        else if (filter == 3)
            predictor = (a + b) / 2;
        else if (filter == 4) {
            // The Paeth predictor: whichever of a, b, c lies nearest to a + b - c, with ties going
            // to a, then b.
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        // The cast wraps the difference modulo 256, which is how the decoder undoes it.
        out.push_back(static_cast<unsigned char>(row[i] - predictor));
    }
}

// The rows of the picture as the encoding packs them, every filter in turn.
Bytes RawRows(const Encoding &e, int width, int height)
{
    // Each Adam7 pass as first column, first row, column step and row step.
    static const int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // A single pass covering every pixel, for a file that is not interlaced.
    const int plain[1][4] = {{0, 0, 1, 1}};
    const int(*passes)[4] = e.interlaced ? kAdam7 : plain;
    const int passCount = e.interlaced ? 7 : 1;
    const int bitsPerPixel = Channels(e.colourType) * e.depth;
    // Below 8 bits a pixel counts as one byte for the filters.
    const int bpp = std::max(1, bitsPerPixel / 8);
    Bytes raw;
    // The filter type cycles 0 to 4 across all rows of all passes, so a picture of five or more
    // rows uses every filter.
    int filter = 0;
    for (int p = 0; p < passCount; ++p) {
        const auto [x0, y0, dx, dy] = passes[p];
        // A pass's width is ceil((width - x0) / dx), and 0 when the pass starts past the picture.
        // Width 13 at x0 0 and step 8 gives 2, while width 3 at x0 4 gives 0 and the pass is
        // skipped.
        const int w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const int h = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        if (w == 0 || h == 0)
            continue;
        // up is reset for each pass, so every pass's first row filters against zeros.
        Bytes up;
        for (int y = 0; y < h; ++y) {
            // Bits are rounded up to whole bytes, with the unused low bits of the last byte left
            // zero.
            Bytes row((std::size_t(w) * bitsPerPixel + 7) / 8, 0);
            std::size_t bit = 0;
            for (int x = 0; x < w; ++x)
                for (int sample : Samples(e, x0 + x * dx, y0 + y * dy)) {
                    if (e.depth == 16) {
                        // A 16-bit sample is written high byte first.
                        row[bit / 8] = static_cast<unsigned char>(sample >> 8);
                        row[bit / 8 + 1] = static_cast<unsigned char>(sample);
                    } else {
                        // Samples narrower than a byte fill it from the high bit down: at 2 bits
                        // and bit 2, the shift is 8 - 2 - 2 = 4.
                        row[bit / 8] |= static_cast<unsigned char>(sample << (8 - e.depth - bit % 8));
                    }
                    bit += e.depth;
                }
            FilterRow(raw, row, up, filter, bpp);
            filter = (filter + 1) % 5;
            up = row;
        }
    }
    return raw;
}

Bytes Deflate(const Bytes &raw)
{
    // compressBound gives room for the worst case, and the buffer is then cut to the size compress
    // reports.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    // EXPECT, not ASSERT, because this helper returns a value.
    EXPECT_EQ(compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(size);
    return packed;
}

// The header body is width, height, depth, colour type, compression 0, filter 0 and the interlace
// method.
Bytes Header(std::uint32_t width, std::uint32_t height, int depth, int colourType, int interlace)
{
    Bytes body;
    PutBig32(body, width);
    PutBig32(body, height);
    body.insert(body.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0,
                             static_cast<unsigned char>(interlace)});
    return body;
}

// A file of chunks in the order given.
Bytes File(const std::vector<std::pair<const char *, Bytes>> &chunks)
{
    // The eight signature bytes that open every PNG file.
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const auto &[type, body] : chunks)
        PutChunk(file, type, body);
    return file;
}

// 2^depth entries, where entry i is grey i x 255 / max in all three bytes. At 1 bit that is 0 and
// 255, 6 bytes in all.
Bytes GreyPalette(int depth)
{
    Bytes palette;
    const int max = (1 << depth) - 1;
    for (int i = 0; i <= max; ++i)
        for (int c = 0; c < 3; ++c)
            palette.push_back(static_cast<unsigned char>(i * 255 / max));
    return palette;
}

Bytes Encode(const Encoding &e, int width, int height)
{
    std::vector<std::pair<const char *, Bytes>> chunks = {
        {"IHDR", Header(width, height, e.depth, e.colourType, e.interlaced ? 1 : 0)}};
    // Only palette pictures get a palette chunk.
    if (e.colourType == 3)
        chunks.push_back({"PLTE", GreyPalette(e.depth)});
    chunks.push_back({"tEXt", Bytes{'a', 0, 'b'}}); // an ancillary chunk is passed over
    const Bytes packed = Deflate(RawRows(e, width, height));
    // The image data split over two chunks.
    chunks.push_back({"IDAT", Bytes(packed.begin(), packed.begin() + packed.size() / 2)});
    chunks.push_back({"IDAT", Bytes(packed.begin() + packed.size() / 2, packed.end())});
    chunks.push_back({"IEND", {}});
    return File(chunks);
}

// Sizes start at -1, so a decoder that leaves them alone on failure can be told from one that
// writes them.
struct PngResult {
    std::unique_ptr<unsigned char[]> pixels;
    int width = -1;
    int height = -1;
    std::string error;
};

PngResult Decode(const Bytes &file)
{
    PngResult out;
    // DecodePng fills the sizes and error text through the pointers, and the returned buffer is
    // owned by a unique_ptr of array type.
    out.pixels.reset(DecodePng(file.data(), file.size(), &out.width, &out.height, &out.error));
    return out;
}

// Each Encoding listed below runs both tests of this suite.
class PngEncodingTest : public testing::TestWithParam<Encoding> {};

} // namespace

TEST_P(PngEncodingTest, EveryPixelComesOutAsItWentIn)
{
    const Encoding e = GetParam();
    // Sizes that leave some interlace passes empty or short.
    for (const auto &[width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{13, 9}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const PngResult d = Decode(Encode(e, width, height));
        ASSERT_NE(d.pixels, nullptr) << d.error;
        ASSERT_EQ(d.width, width);
        ASSERT_EQ(d.height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Output is 3 bytes per pixel, red, green, blue, with the top row first.
                const unsigned char *p = d.pixels.get() + (std::size_t(y) * width + x) * 3;
                const Rgb want = ShownAs(e, x, y);
                // Comparing vectors prints all three channels when one differs.
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{want.r, want.g, want.b}))
                    << "pixel " << x << "," << y;
            }
    }
}

// Four bytes a pixel keep the colours and add the file's alpha, full for
// the colour types without it.
TEST_P(PngEncodingTest, AlphaComesOutAsItWentIn)
{
    const Encoding e = GetParam();
    const bool alphaChannel = e.colourType == 4 || e.colourType == 6;
    for (const auto &[width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{13, 9}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Bytes file = Encode(e, width, height);
        int w = -1, h = -1;
        // hasAlpha starts as the opposite of the answer, so the decoder must set it either way.
        bool hasAlpha = !alphaChannel;
        std::string error;
        std::unique_ptr<unsigned char[]> pixels(DecodePngRgba(file.data(), file.size(), &w, &h, &hasAlpha, &error));
        ASSERT_NE(pixels, nullptr) << error;
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        EXPECT_EQ(hasAlpha, alphaChannel);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Output is 4 bytes per pixel, with alpha last.
                const unsigned char *p = pixels.get() + (std::size_t(y) * width + x) * 4;
                const Rgb want = ShownAs(e, x, y);
                // Encode writes no transparency chunk, so pictures without an alpha channel come
                // out fully opaque.
                const int alpha = alphaChannel ? ExpectedAlpha(x, y) : 255;
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                          (std::vector<int>{want.r, want.g, want.b, alpha}))
                    << "pixel " << x << "," << y;
            }
    }
}

// Grey at 1, 2, 4, 8 and 16 bits, palette at 1 to 8, and the other colour types at 8 and 16, each
// depth PNG allows for its type, with interlacing mixed in.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, PngEncodingTest,
    testing::Values(Encoding{0, 1, false}, Encoding{0, 2, true}, Encoding{0, 4, false}, Encoding{0, 8, true},
                    Encoding{0, 16, false}, Encoding{2, 8, false}, Encoding{2, 8, true}, Encoding{2, 16, true},
                    Encoding{3, 1, true}, Encoding{3, 2, false}, Encoding{3, 4, true}, Encoding{3, 8, false},
                    Encoding{4, 8, true}, Encoding{4, 16, false}, Encoding{6, 8, false}, Encoding{6, 16, true}),
    [](const testing::TestParamInfo<Encoding> &info) {
        // The test name shows type, depth and interlacing, for example Type3Depth4Interlaced.
        return "Type" + std::to_string(info.param.colourType) + "Depth" + std::to_string(info.param.depth) +
               (info.param.interlaced ? "Interlaced" : "");
    });

// What the project's own writer writes, the reader reads back (through
// ImageRead, which turns it into bottom-up blue, green, red).
TEST(PngReadTest, WhatTheWriterWritesImageReadReadsBack)
{
    // Five pixels make a 15-byte row, so the row size is passed to the writer explicitly.
    const int width = 5, height = 3;
    std::vector<std::uint8_t> bgr(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const Rgb c = Expected(x, row);
            std::uint8_t *p = bgr.data() + (std::size_t(row) * width + x) * 3;
            // The writer takes bottom-up blue, green, red, so row 0 here is the picture's bottom
            // row.
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
        }
    const std::string path = testing::TempDir() + "png_read_back.PNG";
    {
        // The stream lives only inside this block, so the file is closed before ImageRead opens
        // it.
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(WritePngFromBgrBottomUp(out, width, height, bgr.data(), std::size_t(width) * 3));
    }
    int w = 0, h = 0;
    // ImageRead's buffer is released through ImageFree.
    std::unique_ptr<unsigned char[], void (*)(unsigned char *)> pixels(ImageRead(path.c_str(), &w, &h, 0),
                                                                       &ImageFree);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    // Only the first bgr.size() bytes are compared: ImageRead hands back the bottom-up blue,
    // green, red rows the writer took.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.get(), pixels.get() + bgr.size()), bgr);
    // The file sits in gtest's shared temporary folder, so it is removed here.
    std::remove(path.c_str());
}

// Each way of breaking a file: refused, nothing returned, the sizes left
// alone, and the reason named.
TEST(PngReadTest, BrokenFilesAreRefusedWithTheirReason)
{
    const Encoding rgb{2, 8, false};
    // A valid 4 x 4 true-colour file that the cases below break one way at a time.
    const Bytes good = Encode(rgb, 4, 4);
    // The filtered rows before compression, used to build files with bad image data.
    const Bytes rows = RawRows(rgb, 4, 4);
    // Builds a minimal file around rows given as they would be before compression.
    const auto withRows = [&](const Bytes &raw) {
        return File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"IDAT", Deflate(raw)}, {"IEND", {}}});
    };
    Bytes badFilter = rows;
    // Filter types run from 0 to 4, so 5 on the first row is unknown.
    badFilter[0] = 5;
    Bytes badCrc = good;
    // 8 signature bytes, 4 of length and 4 of type put the header body at byte 16. This flips a
    // bit in its width, so the stored check sum no longer matches.
    badCrc[8 + 8 + 2] ^= 1; // inside the header chunk's body
    // A chunk type may hold only letters, and the digit makes this one invalid.
    Bytes badName = File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"I1AT", {}}, {"IEND", {}}});
    Bytes tooLong = good;
    // Byte 8 is the high byte of the header's length, so the length becomes at least 0x7f000000,
    // far past the file's end.
    tooLong[8] = 0x7f; // the header chunk's length
    // Four unfiltered rows of index 9, where the palette has two entries.
    Bytes pastPalette;
    // Each row is filter byte 0 and then index 9 four times.
    for (int row = 0; row < 4; ++row)
        pastPalette.insert(pastPalette.end(), {0, 9, 9, 9, 9});
    Bytes corrupt = Deflate(rows);
    corrupt[corrupt.size() / 2] ^= 0xff;
    // Byte 2 is the first byte after the two-byte zlib header, and together with the flip in the
    // middle it corrupts the deflated stream.
    corrupt[2] ^= 0x55;

    // An empty reason matches any message, for the two cases whose failure depends on where the
    // bytes break.
    const struct {
        const char *name;
        Bytes file;
        // The end chunk takes 12 bytes (length, type, check sum, no body), so dropping them leaves
        // a file without one. ZZZZ opens with a capital letter, which marks an unknown chunk as
        // needed. 65536 x 65536 is 2^32 pixels. Bytes(20, 0) is four rows of a filter byte and
        // four zero indices.
        const char *reason;
    } cases[] = {
        {"empty", {}, "not a PNG file"},
        {"another format", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"cut after the signature", Bytes(good.begin(), good.begin() + 8), "ends before its end chunk"},
        {"cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2), ""},
        {"no end chunk", Bytes(good.begin(), good.end() - 12), "ends before its end chunk"},
        {"check sum", badCrc, "check sum"},
        {"chunk name", badName, "invalid name"},
        {"chunk length", tooLong, "longer than the file"},
        {"header not first", File({{"IDAT", Deflate(rows)}, {"IHDR", Header(4, 4, 8, 2, 0)}, {"IEND", {}}}),
         "header chunk is not first"},
        {"short header", File({{"IHDR", Bytes(12, 0)}, {"IEND", {}}}), "wrong length"},
        {"no width", File({{"IHDR", Header(0, 4, 8, 2, 0)}, {"IEND", {}}}), "no size"},
        {"width past 31 bits", File({{"IHDR", Header(0x80000000u, 1, 8, 2, 0)}, {"IEND", {}}}), "impossible"},
        {"too many pixels", File({{"IHDR", Header(65536, 65536, 8, 2, 0)}, {"IEND", {}}}), "more pixels"},
        {"colour type 5", File({{"IHDR", Header(4, 4, 8, 5, 0)}, {"IEND", {}}}), "unknown colour type"},
        {"true colour at 4 bits", File({{"IHDR", Header(4, 4, 4, 2, 0)}, {"IEND", {}}}), "bit depth"},
        {"palette at 16 bits", File({{"IHDR", Header(4, 4, 16, 3, 0)}, {"IEND", {}}}), "bit depth"},
        {"interlace 2", File({{"IHDR", Header(4, 4, 8, 2, 2)}, {"IEND", {}}}), "interlace"},
        {"second header", File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"IHDR", Header(4, 4, 8, 2, 0)}, {"IEND", {}}}),
         "second header"},
        {"needed unknown chunk", File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"ZZZZ", {}}, {"IEND", {}}}),
         "marked as needed"},
        {"no image data", File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"IEND", {}}}), "no image data"},
        {"palette without palette",
         File({{"IHDR", Header(4, 4, 8, 3, 0)}, {"IDAT", Deflate(Bytes(20, 0))}, {"IEND", {}}}), "without a palette"},
        {"palette of grey",
         File({{"IHDR", Header(4, 4, 8, 0, 0)}, {"PLTE", GreyPalette(1)}, {"IDAT", Deflate(Bytes(20, 0))},
               {"IEND", {}}}),
         "palette chunk"},
        {"palette of 4 bytes", File({{"IHDR", Header(4, 4, 8, 3, 0)}, {"PLTE", Bytes(4, 0)}, {"IEND", {}}}),
         "palette chunk"},
        {"index past the palette",
         File({{"IHDR", Header(4, 4, 8, 3, 0)}, {"PLTE", GreyPalette(1)}, {"IDAT", Deflate(pastPalette)},
               {"IEND", {}}}),
         "palette lacks"},
        {"unknown row filter", withRows(badFilter), "unknown filter"},
        {"rows missing", withRows(Bytes(rows.begin(), rows.begin() + rows.size() - 3)), "shorter than the picture"},
        {"corrupt data", File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"IDAT", corrupt}, {"IEND", {}}}), ""},
        {"data not deflated", File({{"IHDR", Header(4, 4, 8, 2, 0)}, {"IDAT", rows}, {"IEND", {}}}), "corrupt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PngResult d = Decode(c.file);
        EXPECT_EQ(d.pixels, nullptr);
        // A refused file leaves the sizes at their -1 start.
        EXPECT_EQ(d.width, -1);
        EXPECT_EQ(d.height, -1);
        EXPECT_FALSE(d.error.empty());
        // Finding the reason in the message checks that the refusal names its cause, not just that
        // it failed.
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << d.error;
    }
}

// A missing or broken file read through ImageRead gives null; the broken
// one is reported.
TEST(PngReadTest, ImageReadRefusesAMissingOrBrokenFile)
{
    // The sizes start at 7 and 9 to show that a failed ImageRead leaves them alone.
    int w = 7, h = 9;
    EXPECT_EQ(ImageRead("/nonexistent/picture.png", &w, &h, 1), nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    std::string error;
    // ReadPng, unlike ImageRead, reports why it failed.
    EXPECT_EQ(ReadPng("/nonexistent/picture.png", &w, &h, &error), nullptr);
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

namespace {

// A one-row picture of unfiltered samples, with the chunks given between the
// header (and palette) and the image data.
Bytes RowFile(int colourType, int depth, const Bytes &samples, int width, const Bytes &palette,
              const std::vector<std::pair<const char *, Bytes>> &before, const std::vector<std::pair<const char *, Bytes>> &after = {})
{
    // A single row, so pixel x of the output is sample x.
    std::vector<std::pair<const char *, Bytes>> chunks = {{"IHDR", Header(width, 1, depth, colourType, 0)}};
    // An empty palette argument means no palette chunk is written.
    if (!palette.empty())
        chunks.push_back({"PLTE", palette});
    // before goes ahead of the image data and after behind it, which is how a transparency chunk
    // arriving too late is tested.
    chunks.insert(chunks.end(), before.begin(), before.end());
    // Filter byte 0 leaves the samples as given.
    Bytes raw = {0};
    raw.insert(raw.end(), samples.begin(), samples.end());
    chunks.push_back({"IDAT", Deflate(raw)});
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back({"IEND", {}});
    return File(chunks);
}

} // namespace

// A transparency chunk gives palette entries their alpha, or makes one grey
// or one colour see-through; one that does not fit its picture, or comes
// after the image data, is passed over as the ancillary chunk it is.
TEST(PngReadTest, TransparencyChunkGivesAlpha)
{
    // A three-entry palette of red, green and blue. Palette cases: alpha 0 and 128 cover entries 0
    // and 1, and entry 2, past the list, stays 255. At 2 bits, 0b00011000 holds the indices 0, 1,
    // 2, 0, giving 10, 20, 30, 10.
    const Bytes threeColours = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Key cases compare whole 16-bit samples. Grey key 7 hides 7 but not 8. At 1 bit, 0b010 gives
    // greys 0, 1, 0, and key 1 hides the middle pixel. Grey key 0x0102 misses 0x0103, and colour
    // key (1, 2, 3) misses a pixel whose blue is 0x0103.
    const struct {
        const char *name;
        Bytes file;
        std::vector<int> alphas; // per pixel
        // False where the chunk is passed over: a palette alpha list of four entries for three
        // colours, a grey key of three bytes, or a chunk after the image data.
        bool hasAlpha;
    } cases[] = {
        {"palette, alpha for the first two entries",
         RowFile(3, 8, {0, 1, 2, 1}, 4, threeColours, {{"tRNS", Bytes{0, 128}}}), {0, 128, 255, 128}, true},
        {"palette at 2 bits", RowFile(3, 2, {0b00011000}, 4, threeColours, {{"tRNS", Bytes{10, 20, 30}}}),
         {10, 20, 30, 10}, true},
        {"grey key at 8 bits", RowFile(0, 8, {7, 8, 7}, 3, {}, {{"tRNS", Bytes{0, 7}}}), {0, 255, 0}, true},
        {"grey key at 1 bit", RowFile(0, 1, {0b01000000}, 3, {}, {{"tRNS", Bytes{0, 1}}}), {255, 0, 255}, true},
        {"grey key at 16 bits, low byte differs",
         RowFile(0, 16, {1, 2, 1, 3}, 2, {}, {{"tRNS", Bytes{1, 2}}}), {0, 255}, true},
        {"colour key", RowFile(2, 8, {1, 2, 3, 1, 2, 4}, 2, {}, {{"tRNS", Bytes{0, 1, 0, 2, 0, 3}}}), {0, 255}, true},
        {"colour key at 16 bits",
         RowFile(2, 16, {0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 1, 3}, 2, {}, {{"tRNS", Bytes{0, 1, 0, 2, 0, 3}}}), {0, 255},
         true},
        {"no chunk", RowFile(3, 8, {0, 1}, 2, threeColours, {}), {255, 255}, false},
        {"palette alpha longer than the palette",
         RowFile(3, 8, {0, 1}, 2, threeColours, {{"tRNS", Bytes{1, 2, 3, 4}}}), {255, 255}, false},
        {"grey key of three bytes", RowFile(0, 8, {7, 8}, 2, {}, {{"tRNS", Bytes{0, 7, 0}}}), {255, 255}, false},
        {"after the image data", RowFile(0, 8, {7, 8}, 2, {}, {}, {{"tRNS", Bytes{0, 7}}}), {255, 255}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int w = -1, h = -1;
        // hasAlpha starts as the opposite of the answer, so the decoder must set it either way.
        bool hasAlpha = !c.hasAlpha;
        std::string error;
        std::unique_ptr<unsigned char[]> pixels(
            DecodePngRgba(c.file.data(), c.file.size(), &w, &h, &hasAlpha, &error));
        ASSERT_NE(pixels, nullptr) << error;
        // Each case's picture is as wide as its list of alphas.
        ASSERT_EQ(w, static_cast<int>(c.alphas.size()));
        EXPECT_EQ(hasAlpha, c.hasAlpha);
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(pixels[std::size_t(x) * 4 + 3], c.alphas[std::size_t(x)]) << "pixel " << x;
        // Three bytes a pixel are the same colours without the alpha.
        std::unique_ptr<unsigned char[]> rgb(DecodePng(c.file.data(), c.file.size(), &w, &h, &error));
        // The 3-byte decode must match the 4-byte one, apart from the alpha.
        ASSERT_NE(rgb, nullptr) << error;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(rgb[std::size_t(x) * 3 + k], pixels[std::size_t(x) * 4 + k]) << "pixel " << x;
    }
}
