/*
 * Decodes PNG data with its own chunk parser, using zlib's inflate and crc32, into top-down
 * buffers of 3-byte red, green, blue or 4-byte red, green, blue, alpha pixels. DecodePngPixels
 * walks the chunks, checking each check sum and the ordering rules. It collects the header, the
 * palette, the first usable transparency chunk and all image data. It then inflates the data to
 * exactly the bytes its passes need, undoes the row filters pass by pass and spreads each pass
 * onto the full picture. Each failure returns null, with a reason in `error` when given. ReadPng
 * and ReadPngRgba first load the whole file into memory.
 */
#include "utilities/image/PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "utilities/image/ImageRead.h"

namespace {

// The eight bytes every PNG file must begin with, compared byte for byte against the start of the
// data.
constexpr unsigned char kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// A file larger than this is not read at all (its picture could not be kept).
constexpr std::size_t kPngMaxFileBytes = std::size_t(1) << 30;

// PNG stores lengths, sizes and check sums big-endian. Each byte is widened to 32 bits before it
// is shifted.
std::uint32_t PngBigEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// `channels` is the number of samples per pixel, which follows from the colour type; a palette
// picture has one, its index.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    int channels = 0;
};

// One pass of the picture: all of it, or one of the seven of an interlaced one.
struct PngPass {
    // x0 and y0 are the first pixel of the pass in the full picture; dx and dy are the steps
    // between its pixels.
    std::uint32_t x0, y0, dx, dy;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0; // without the filter byte
};

bool PngFail(std::string *error, const char *why)
{
    if (error)
        *error = why;
    return false;
}

// The header body holds width, height, bit depth, colour type, compression, filter and interlace,
// in 13 bytes.
bool PngReadHeader(const unsigned char *data, std::uint32_t length, PngHeader &header, std::string *error)
{
    if (length != 13)
        return PngFail(error, "the header chunk has the wrong length");
    header.width = PngBigEndian32(data);
    header.height = PngBigEndian32(data + 4);
    header.bitDepth = data[8];
    header.colourType = data[9];
    header.interlace = data[12];
    // Each side is capped at 0x7fffffff as PNG requires. The pixel count is checked before
    // anything is allocated for the picture.
    if (header.width == 0 || header.height == 0 || header.width > 0x7fffffffu || header.height > 0x7fffffffu)
        return PngFail(error, "the picture has no size or an impossible one");
    if (static_cast<long long>(header.width) * header.height > IMAGE_MAX_PIXELS)
        return PngFail(error, "the picture has more pixels than can be read");
    if (data[10] != 0 || data[11] != 0 || header.interlace > 1)
        return PngFail(error, "unknown compression, filter or interlace method");
    const int depth = header.bitDepth;
    const bool byteDepth = depth == 8 || depth == 16;
    const bool smallDepth = depth == 1 || depth == 2 || depth == 4;
    switch (header.colourType) {
    case 0: header.channels = 1; break;
    case 2: header.channels = 3; break;
    case 3: header.channels = 1; break;
    case 4: header.channels = 2; break;
    case 6: header.channels = 4; break;
    default: return PngFail(error, "unknown colour type");
    }
    // Grey allows depths 1, 2, 4, 8 and 16, and palette allows 1, 2, 4 and 8; grey with alpha,
    // colour and colour with alpha allow only 8 and 16.
    const bool depthAllowed = header.colourType == 0   ? (byteDepth || smallDepth)
                              : header.colourType == 3 ? (smallDepth || depth == 8)
                                                       : byteDepth;
    if (!depthAllowed)
        return PngFail(error, "a bit depth the colour type does not allow");
    return true;
}

std::vector<PngPass> PngPasses(const PngHeader &header)
{
    static const std::uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<PngPass> passes;
    const auto add = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
        PngPass pass{x0, y0, dx, dy};
        // Example: a picture 10 wide in the second Adam7 pass (x0 4, dx 8) has (10-4+7)/8 = 1
        // column. Passes with no pixels are left out, since they take no bytes in the data.
        pass.width = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
        pass.height = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
        // Rounds bits up to whole bytes. Example: 10 pixels of 1-bit grey take (10+7)/8 = 2 bytes.
        pass.rowBytes = (std::size_t(pass.width) * header.channels * header.bitDepth + 7) / 8;
        if (pass.width > 0 && pass.height > 0)
            passes.push_back(pass);
    };
    if (header.interlace == 0)
        add(0, 0, 1, 1);
    else
        for (const auto &p : kAdam7)
            add(p[0], p[1], p[2], p[3]);
    return passes;
}

// Inflates the image data, growing the buffer only as the data really
// expands, up to the `expected` bytes the picture's rows take.
bool PngInflate(const std::vector<unsigned char> &packed, std::size_t expected, std::vector<unsigned char> &raw,
                std::string *error)
{
    // Zero-initialising the stream makes inflateInit use zlib's default allocators.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return PngFail(error, "the decompressor could not start");
    stream.next_in = const_cast<Bytef *>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    raw.clear();
    std::size_t produced = 0;
    int status = Z_OK;
    // Stops once the expected bytes are produced even if the stream has not ended, so data beyond
    // the picture is never inflated.
    while (produced < expected && status != Z_STREAM_END) {
        if (produced == raw.size()) {
            // The buffer grows to 65536 bytes, then doubles, and never exceeds `expected`. Data
            // that claims a large picture but inflates to little therefore gets little memory.
            const std::size_t grown = std::min(expected, std::max<std::size_t>(65536, raw.size() * 2));
            try {
                raw.resize(grown);
            } catch (const std::bad_alloc &) {
                inflateEnd(&stream);
                return PngFail(error, "not enough memory for the picture");
            }
        }
        // avail_out is a uInt, so each call gets at most 2^30 bytes of room.
        const std::size_t room = std::min<std::size_t>(raw.size() - produced, 1u << 30);
        stream.next_out = raw.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Z_BUF_ERROR means no progress is possible. Z_OK with the input used up and room left
        // means the input ran out. Both leave `produced` short, which is reported below.
        if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            break; // no more input: the data stops short
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return PngFail(error, "the image data is corrupt");
        }
    }
    inflateEnd(&stream);
    if (produced < expected)
        return PngFail(error, "the image data is shorter than the picture");
    raw.resize(expected);
    return true;
}

// Predicts from the left, upper and upper-left bytes, choosing the one nearest a+b-c, with ties
// going to a, then b. Example: a 10, b 20, c 15 gives p 15, distances 5, 5 and 0, and so c.
int PngPaeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes the row filters of one pass in place; `at` is where its rows start.
bool PngUnfilter(unsigned char *at, const PngPass &pass, int bytesPerPixel, std::string *error)
{
    // Each row starts with its filter byte, so `row` points past it and row[-1] is the filter. a
    // is the byte one pixel to the left, b the byte above and c the one above-left; each is 0
    // outside the picture or on the first row.
    const std::size_t stride = pass.rowBytes + 1;
    for (std::uint32_t y = 0; y < pass.height; ++y) {
        unsigned char *row = at + y * stride + 1;
        const unsigned char *up = y > 0 ? at + (y - 1) * stride + 1 : nullptr;
        const int filter = row[-1];
        for (std::size_t i = 0; i < pass.rowBytes; ++i) {
            // bytesPerPixel is at least 1, so at depths below 8 the previous byte stands in for
            // the left pixel.
            const int a = i >= std::size_t(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= std::size_t(bytesPerPixel) ? up[i - bytesPerPixel] : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = a; break;
            case 2: add = b; break;
            // The sum is non-negative, so integer division rounds it down.
            case 3: add = (a + b) / 2; break;
            case 4: add = PngPaeth(a, b, c); break;
            default: return PngFail(error, "a row has an unknown filter");
            }
            // The cast wraps the sum modulo 256.
            row[i] = static_cast<unsigned char>(row[i] + add);
        }
    }
    return true;
}

// Sample `index` of a row at the header's depth, as a byte (16-bit samples
// keep their high byte; smaller ones are widened to 0..255 unless `raw`,
// which leaves palette indices as they are).
int PngSample(const unsigned char *row, std::size_t index, int depth, bool raw)
{
    if (depth == 8)
        return row[index];
    if (depth == 16)
        return row[2 * index];
    // Samples below 8 bits are packed from the high bit of each byte. Example: depth 2, index 5 is
    // bit 10, so byte 1 is shifted right by 8-2-2 = 4 and masked with 3; a value of 2 widens to
    // 2*255/3 = 170.
    const std::size_t bit = index * depth;
    const int value = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
    return raw ? value : value * 255 / ((1 << depth) - 1);
}

// Sample `index` of a row at its full depth, as a transparency chunk names
// the colour it makes see-through.
int PngRawSample(const unsigned char *row, std::size_t index, int depth)
{
    // A 16-bit sample is compared whole, since the transparency key names the full value and the
    // high byte alone could match other colours.
    if (depth == 16)
        return (row[2 * index] << 8) | row[2 * index + 1];
    return PngSample(row, index, depth, true);
}

// What a transparency chunk says: the alpha of each palette entry, or the
// one grey or colour (at the picture's depth) that is wholly see-through.
struct PngTransparency {
    bool given = false;
    std::vector<unsigned char> paletteAlpha;
    // -1 marks unused entries; no sample read from a row is negative.
    int key[3] = {-1, -1, -1};
};

// Reads a transparency chunk. The chunk only adds to the picture, so one
// that does not fit its colour type is passed over as a reader that does not
// know it would.
void PngReadTransparency(const unsigned char *body, std::uint32_t length, const PngHeader &header,
                         std::size_t paletteEntries, PngTransparency &out)
{
    // A palette picture takes one alpha per entry and may give fewer than the palette has; entries
    // without one stay opaque in the decoder. Grey takes one 2-byte key, colour three 2-byte keys.
    switch (header.colourType) {
    case 3:
        // An empty chunk, or one with more entries than the palette, is passed over.
        if (length == 0 || length > paletteEntries)
            return;
        out.paletteAlpha.assign(body, body + length);
        break;
    case 0:
        if (length != 2)
            return;
        out.key[0] = (body[0] << 8) | body[1];
        break;
    case 2:
        if (length != 6)
            return;
        for (int c = 0; c < 3; ++c)
            out.key[c] = (body[2 * c] << 8) | body[2 * c + 1];
        break;
    default:
        return; // the picture has an alpha channel of its own
    }
    out.given = true;
}

// The pixels of a PNG file in `channels` bytes a pixel: red, green, blue and,
// for 4, alpha (full where the file gives none).
unsigned char *DecodePngPixels(const unsigned char *data, std::size_t size, int channels, int *width, int *height,
                               bool *hasAlpha, std::string *error);

} // namespace

unsigned char *DecodePng(const unsigned char *data, std::size_t size, int *width, int *height, std::string *error)
{
    return DecodePngPixels(data, size, 3, width, height, nullptr, error);
}

unsigned char *DecodePngRgba(const unsigned char *data, std::size_t size, int *width, int *height, bool *hasAlpha,
                             std::string *error)
{
    return DecodePngPixels(data, size, 4, width, height, hasAlpha, error);
}

namespace {

unsigned char *DecodePngPixels(const unsigned char *data, std::size_t size, int channels, int *width, int *height,
                               bool *hasAlpha, std::string *error)
{
    // Null data, data shorter than the signature, or a wrong signature fail before any chunk is
    // read.
    if (!data || size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) {
        PngFail(error, "not a PNG file");
        return nullptr;
    }
    PngHeader header;
    bool haveHeader = false;
    bool ended = false;
    std::vector<unsigned char> palette;
    PngTransparency transparency;
    std::vector<unsigned char> packed;
    std::size_t at = sizeof kPngSignature;
    while (!ended) {
        // A chunk needs at least 12 bytes: length, name and check sum. `at` never passes `size`,
        // because each chunk below is checked to fit.
        if (size - at < 12) {
            PngFail(error, "the file ends before its end chunk");
            return nullptr;
        }
        const std::uint32_t length = PngBigEndian32(data + at);
        const unsigned char *type = data + at + 4;
        const unsigned char *body = data + at + 8;
        // Comparing against size - at - 12 avoids computing at + 12 + length, which could
        // overflow.
        if (length > 0x7fffffffu || length > size - at - 12) {
            PngFail(error, "a chunk is longer than the file");
            return nullptr;
        }
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) {
                PngFail(error, "a chunk has an invalid name");
                return nullptr;
            }
        // The check sum covers the chunk's name and body, not its length.
        const uLong crc = crc32(crc32(0L, type, 4), body, length);
        if (crc != PngBigEndian32(body + length)) {
            PngFail(error, "a chunk's check sum is wrong");
            return nullptr;
        }
        at += 12 + std::size_t(length);
        const auto is = [type](const char *name) { return std::memcmp(type, name, 4) == 0; };
        if (!haveHeader && !is("IHDR")) {
            PngFail(error, "the header chunk is not first");
            return nullptr;
        }
        if (is("IHDR")) {
            if (haveHeader) {
                PngFail(error, "a second header chunk");
                return nullptr;
            }
            if (!PngReadHeader(body, length, header, error))
                return nullptr;
            haveHeader = true;
        } else if (is("PLTE")) {
            // A palette must be a whole number of 3-byte entries, at most 256, come before the
            // image data, appear once, and not belong to a grey picture.
            if (length == 0 || length % 3 != 0 || length > 256 * 3 || !packed.empty() || !palette.empty() ||
                header.colourType == 0 || header.colourType == 4) {
                PngFail(error, "a palette chunk that breaks the format");
                return nullptr;
            }
            palette.assign(body, body + length);
        } else if (is("tRNS")) {
            // Only the first transparency chunk before the image data is used; later ones are
            // ignored.
            if (packed.empty() && !transparency.given)
                PngReadTransparency(body, length, header, palette.size() / 3, transparency);
        } else if (is("IDAT")) {
            // The image data chunks are appended in order, because together they form one zlib
            // stream.
            packed.insert(packed.end(), body, body + length);
        } else if (is("IEND")) {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            PngFail(error, "a chunk this reader does not know is marked as needed");
            return nullptr;
        }
    }
    if (packed.empty()) {
        PngFail(error, "the file has no image data");
        return nullptr;
    }
    // Palette order is checked while walking, but a palette picture with no palette at all is only
    // caught here.
    if (header.colourType == 3 && palette.empty()) {
        PngFail(error, "a palette picture without a palette");
        return nullptr;
    }

    const std::vector<PngPass> passes = PngPasses(header);
    // Each pass row is its bytes plus the filter byte. Example: 10x10 8-bit colour, not
    // interlaced, takes 10*(30+1) = 310 bytes.
    std::size_t expected = 0;
    for (const PngPass &pass : passes)
        expected += std::size_t(pass.height) * (pass.rowBytes + 1);
    std::vector<unsigned char> raw;
    if (!PngInflate(packed, expected, raw, error))
        return nullptr;
    // The packed data is released before the pixel buffer is allocated, lowering the peak memory.
    packed = {};

    const std::size_t pixelCount = std::size_t(header.width) * header.height;
    // pixelCount is at most IMAGE_MAX_PIXELS, because PngReadHeader refused anything larger.
    unsigned char *pixels = new (std::nothrow) unsigned char[pixelCount * channels];
    if (!pixels) {
        PngFail(error, "not enough memory for the picture");
        return nullptr;
    }
    // Example: 16-bit colour with alpha gives 8 bytes per pixel; 1-bit grey gives 0 and is raised
    // to 1.
    const int bytesPerPixel = std::max(1, header.channels * header.bitDepth / 8);
    const std::size_t paletteEntries = palette.size() / 3;
    std::size_t offset = 0;
    for (const PngPass &pass : passes) {
        unsigned char *rows = raw.data() + offset;
        offset += std::size_t(pass.height) * (pass.rowBytes + 1);
        if (!PngUnfilter(rows, pass, bytesPerPixel, error)) {
            delete[] pixels;
            return nullptr;
        }
        for (std::uint32_t y = 0; y < pass.height; ++y) {
            const unsigned char *row = rows + std::size_t(y) * (pass.rowBytes + 1) + 1;
            // Pass row y lands on picture row y0 + y*dy and pass column x on x0 + x*dx; without
            // interlace, with 0, 0, 1, 1, they map one to one. Example: in the second Adam7 pass,
            // pixel (1, 1) lands at (12, 8).
            unsigned char *line =
                pixels + (std::size_t(pass.y0) + std::size_t(y) * pass.dy) * header.width * channels;
            for (std::uint32_t x = 0; x < pass.width; ++x) {
                unsigned char *to = line + (std::size_t(pass.x0) + std::size_t(x) * pass.dx) * channels;
                const std::size_t first = std::size_t(x) * header.channels;
                int alpha = 255;
                if (header.colourType == 3) {
                    // Palette indices are read raw, not widened, and each must name an existing
                    // entry.
                    const std::size_t index = PngSample(row, first, header.bitDepth, true);
                    if (index >= paletteEntries) {
                        delete[] pixels;
                        PngFail(error, "a pixel names a colour the palette lacks");
                        return nullptr;
                    }
                    std::memcpy(to, palette.data() + 3 * index, 3);
                    if (index < transparency.paletteAlpha.size())
                        alpha = transparency.paletteAlpha[index];
                } else if (header.colourType == 2 || header.colourType == 6) {
                    for (int c = 0; c < 3; ++c)
                        to[c] = static_cast<unsigned char>(PngSample(row, first + c, header.bitDepth, false));
                    // Colour with alpha takes the fourth sample. Plain colour becomes fully
                    // transparent only when all three full-depth samples equal the key.
                    if (header.colourType == 6)
                        alpha = PngSample(row, first + 3, header.bitDepth, false);
                    else if (transparency.given && PngRawSample(row, first, header.bitDepth) == transparency.key[0] &&
                             PngRawSample(row, first + 1, header.bitDepth) == transparency.key[1] &&
                             PngRawSample(row, first + 2, header.bitDepth) == transparency.key[2])
                        alpha = 0;
                } else {
                    // Grey, with or without alpha.
                    to[0] = to[1] = to[2] = static_cast<unsigned char>(PngSample(row, first, header.bitDepth, false));
                    if (header.colourType == 4)
                        alpha = PngSample(row, first + 1, header.bitDepth, false);
                    else if (transparency.given && PngRawSample(row, first, header.bitDepth) == transparency.key[0])
                        alpha = 0;
                }
                // With 3 channels the alpha is worked out but not stored.
                if (channels == 4)
                    to[3] = static_cast<unsigned char>(alpha);
            }
        }
    }
    // hasAlpha is true for the alpha colour types or any used transparency chunk, even if every
    // alpha is 255.
    if (hasAlpha)
        *hasAlpha = header.colourType == 4 || header.colourType == 6 || transparency.given;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    return pixels;
}

// The whole file in memory; false with `error` set when it cannot be read.
bool PngReadFile(const char *path, std::vector<unsigned char> &bytes, std::string *error)
{
    // A null path opens an empty name, which fails like a missing file.
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        return PngFail(error, "the file cannot be opened");
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg gives -1 when the size cannot be told. A file above kPngMaxFileBytes is refused before
    // any buffer is sized for it.
    if (length < 0 || static_cast<unsigned long long>(length) > kPngMaxFileBytes)
        return PngFail(error, "the file cannot be read whole");
    bytes.resize(static_cast<std::size_t>(length));
    in.seekg(0);
    // An empty file skips the read; DecodePng then reports it as not a PNG file.
    if (!bytes.empty() && !in.read(reinterpret_cast<char *>(bytes.data()), length))
        return PngFail(error, "the file cannot be read whole");
    return true;
}

} // namespace

unsigned char *ReadPng(const char *path, int *width, int *height, std::string *error)
{
    std::vector<unsigned char> bytes;
    // The file's bytes are freed on return; the decoded pixels are a separate array-new'd buffer.
    return PngReadFile(path, bytes, error) ? DecodePng(bytes.data(), bytes.size(), width, height, error) : nullptr;
}

unsigned char *ReadPngRgba(const char *path, int *width, int *height, bool *hasAlpha, std::string *error)
{
    std::vector<unsigned char> bytes;
    return PngReadFile(path, bytes, error) ? DecodePngRgba(bytes.data(), bytes.size(), width, height, hasAlpha, error)
                                           : nullptr;
}
