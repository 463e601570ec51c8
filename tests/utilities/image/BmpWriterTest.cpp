/*
 * Checks that WriteBmp writes a 24-bit BMP that ReadBmp reads back pixel for pixel, that it
 * returns 0 and writes nothing for an incomplete image or a failed stream, and that BmpInfoHeader
 * sizes its colour table from its fields. Numbered fills a BmpImage directly in the writer's input
 * layout: rows bottom-up, blue, green, red bytes, each row padded to BytesPerRow. Bytes turns the
 * written stream text into bytes so TempDir can store it as a file for the reader, which only
 * reads from a path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/utilities/image/ImageTestFiles.h"
#include "utilities/image/BmpReader.h"
#include "utilities/image/BmpWriter.h"

using namespace imagetest;

namespace {

// Every pixel a colour of its own, so a row written at the wrong stride or
// upside down shows.
BmpImage Numbered(int width, int height)
{
    // The header carries width, height and sizeImage, and the pixel buffer must match them, since
    // the writer refuses a buffer even one byte short.
    BmpImage image;
    image.header.width = width;
    image.header.height = height;
    // For width 2, each row holds 6 pixel bytes padded to 8, so stride is 8 and a 2 x 3 image
    // needs 24 bytes.
    const int stride = image.BytesPerRow();
    image.header.sizeImage = static_cast<std::uint32_t>(stride * height);
    // assign zeroes every byte, so the padding at the end of each row is left as zero.
    image.pixels.assign(image.header.sizeImage, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel starts at its row's offset plus three bytes for each pixel before it, and
            // the padding bytes are never touched.
            std::uint8_t *p = image.pixels.data() + y * stride + x * 3;
            // Blue depends only on x and green only on y, so no two pixels share a colour. At
            // width 5 and height 3 every value stays below 256, so nothing wraps.
            p[0] = static_cast<std::uint8_t>(10 * x + 1); // blue
            p[1] = static_cast<std::uint8_t>(20 * y + 2); // green
            p[2] = static_cast<std::uint8_t>(x + y + 3);  // red
        }
    return image;
}

// Copies the characters of the written stream as unsigned bytes, which is the form TempDir::Write
// takes.
std::vector<unsigned char> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

} // namespace

// Widths 1 to 5 cover each padding of a 24-bit row (3, 2, 1, 0, 3 bytes).
TEST(BmpWriterTest, WhatIsWrittenReadsBackPixelForPixel)
{
    // A single folder serves every size, and each iteration overwrites the same file name.
    TempDir dir;
    for (int width = 1; width <= 5; ++width) {
        for (int height = 1; height <= 3; ++height) {
            // Heights start at 1, and from height 2 on a reader that flipped the rows would fail.
            const BmpImage image = Numbered(width, height);
            std::ostringstream out;
            // WriteBmp returns 1 on success, and the size in the message shows which case failed.
            ASSERT_EQ(WriteBmp(image, out), 1) << width << " x " << height;
            // The reader takes only a path, so the bytes in memory go to a real file first.
            const std::string path = dir.Write("w.bmp", Bytes(out.str()));
            int readWidth = 0, readHeight = 0;
            // The returned buffer is owned by a unique_ptr of array type, which releases it with
            // delete[]. Width and height come back through the pointers.
            std::unique_ptr<unsigned char[]> rgb(ReadBmp(path.c_str(), &readWidth, &readHeight));
            ASSERT_TRUE(rgb) << width << " x " << height;
            ASSERT_EQ(readWidth, width);
            ASSERT_EQ(readHeight, height);
            // The reader gives red, green, blue with the top row first.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Numbered keeps row y counted from the bottom, while the reader puts the top
                    // row first. With height 3, row y = 0 therefore lands at reader row 2, with 3
                    // bytes per pixel and no padding.
                    const unsigned char *got = rgb.get() + ((height - 1 - y) * width + x) * 3;
                    const std::uint8_t *want = image.pixels.data() + y * image.BytesPerRow() + x * 3;
                    // The reader's red is the image's third byte and its blue the first, so this
                    // check also covers the channel swap.
                    EXPECT_EQ(got[0], want[2]) << width << " x " << height << " at " << x << "," << y;
                    EXPECT_EQ(got[1], want[1]) << width << " x " << height << " at " << x << "," << y;
                    EXPECT_EQ(got[2], want[0]) << width << " x " << height << " at " << x << "," << y;
                }
        }
    }
}

// Each refused image must give a return of 0 and an empty stream, so no partial header is ever
// written.
TEST(BmpWriterTest, NothingIsWrittenForABitmapThatIsNotWhole)
{
    // Each case holds its image by value, so changing one copy leaves the others alone.
    struct Case {
        const char *what;
        BmpImage image;
    };
    BmpImage noPixels = Numbered(2, 2);
    // The header still claims 2 x 2 pixels, but the buffer is empty.
    noPixels.pixels.clear();
    BmpImage shortRows = Numbered(3, 2);
    // Numbered(3, 2) has a stride of 12 (9 pixel bytes plus 3 of padding), so the buffer drops
    // from 24 bytes to 23.
    shortRows.pixels.resize(shortRows.pixels.size() - 1);
    BmpImage zeroWidth = Numbered(2, 2);
    // The buffer still fits 2 x 2 pixels, so only the zero width makes the writer refuse.
    zeroWidth.header.width = 0;
    BmpImage negativeHeight = Numbered(2, 2);
    // The pixel bytes match a 2 x 2 image, yet the writer still refuses a negative height.
    negativeHeight.header.height = -2;
    const Case cases[] = {{"no pixels", noPixels},
                          {"a byte short of its rows", shortRows},
                          {"zero width", zeroWidth},
                          {"negative height", negativeHeight}};
    for (const Case &c : cases) {
        std::ostringstream out;
        EXPECT_EQ(WriteBmp(c.image, out), 0) << c.what;
        // The stream must stay untouched, not merely end in a short file.
        EXPECT_TRUE(out.str().empty()) << c.what;
    }

    std::ostringstream failed;
    // The stream is already in a failed state before WriteBmp runs, so a well-formed image must
    // still give 0.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(WriteBmp(Numbered(2, 2), failed), 0) << "a stream that failed";
}

// The pixel offset in the file header counts the colour table the info
// header announces.
TEST(BmpWriterTest, TheColourTableSizeFollowsTheHeader)
{
    // size is the info header's size (40 or 12), and entries and bytes are the expected colour
    // count and table size in bytes.
    struct Case {
        std::uint32_t size;
        std::uint16_t bits;
        std::uint32_t compression;
        std::uint32_t used;
        int entries;
        int bytes;
    };
    // Worked cases: 8 bits with no clrUsed gives 256 entries of 4 bytes, 1024 in all. clrUsed 5
    // gives 5 entries and 20 bytes. The 12-byte header ignores clrUsed and uses 3-byte entries, so
    // 256 entries take 768 bytes. Compression 3 at 16 bits has no entries but 12 bytes of masks.
    // At 32 bits, clrUsed 7 gives 7 entries and 28 bytes.
    const Case cases[] = {
        {40, 24, 0, 0, 0, 0},      {40, 8, 0, 0, 256, 1024}, {40, 4, 0, 0, 16, 64},
        {40, 1, 0, 0, 2, 8},       {40, 8, 0, 5, 5, 20},     {12, 8, 0, 5, 256, 768},
        {40, 16, 3, 0, 0, 12},     {40, 32, 0, 7, 7, 28},
    };
    for (const Case &c : cases) {
        BmpInfoHeader header;
        header.size = c.size;
        header.bitCount = c.bits;
        header.compression = c.compression;
        header.clrUsed = c.used;
        // The message names size, bits and used, though a case can also differ only in
        // compression.
        EXPECT_EQ(header.ColorCount(), c.entries) << c.size << "/" << c.bits << "/" << c.used;
        EXPECT_EQ(header.ColorTableSize(), c.bytes) << c.size << "/" << c.bits << "/" << c.used;
    }
    std::ostringstream out;
    ASSERT_EQ(WriteBmp(Numbered(1, 1), out), 1);
    const std::string file = out.str();
    // Casting to unsigned char stops bytes above 127 from sign-extending when they are combined
    // below.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    // The pixel offset is stored little-endian at byte 10. 54 is 14 bytes of file header plus a
    // 40-byte info header, so a 24-bit file gets no colour table.
    EXPECT_EQ(at(10) | at(11) << 8, 54) << "pixels right after the two headers";
}
