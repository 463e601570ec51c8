/*
 * Checks Image2, a holder of pixels with size, depth, type, path, bind number, extra ints and
 * colour tables. Copies and holders given the same raw pointer share one buffer, and a DeleteData
 * or destruction on one holder leaves the buffer to the rest. Assignment takes size, depth, type,
 * path and bind but keeps the target's extras and colour tables, while copy construction takes
 * everything. Equality compares pixel addresses, not contents, and GetStringFromStream reads a
 * double-quoted path up to kMaxPathText characters. The 16-byte buffers come from malloc, and the
 * tests rely on AddressSanitizer to report any early or double free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "utilities/image/Image2.h"
#include "platform/SgError.h"

namespace {

// A 2 x 2 image of 4-byte pixels, as the image readers hand them out.
void *NewPixels(unsigned char fill)
{
    // 2 x 2 pixels of 4 bytes make 16 bytes. A single fill value means any byte read later shows
    // whether the buffer is still alive.
    void *pixels = std::malloc(16);
    std::memset(pixels, fill, 16);
    return pixels;
}

} // namespace

TEST(Image2, EmptyHolderHasOneComponentNoPixelsAndBindMinusOne)
{
    // A default-constructed holder has no size and no pixels.
    Image2 image;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetDepth(), 1);
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetPath(), "");
    EXPECT_EQ(image.GetBind(), -1);
    // The tables start filled, so index 9 of table 1 is already valid before anything is set.
    EXPECT_EQ(image.GetColorTable(1)[9], Color()) << "colour tables start as (0, 0, 0, 1)";
}

TEST(Image2, CopiesSharePixelsThatOutliveADeleteDataOnOneCopy)
{
    // The owner lives on the heap so it can be deleted while its copies stay in scope.
    Image2 *owner = new Image2(2, 2, 4, Image2::UNSIGNED_BYTE, NewPixels(0x5a), "brick.bmp");
    Image2 byConstruction(*owner);
    Image2 byAssignment;
    byAssignment = *owner;
    // Both copies hold the owner's address, so the pixels are shared, not duplicated.
    EXPECT_EQ(byConstruction.GetData(), owner->GetData());
    EXPECT_EQ(byAssignment.GetData(), owner->GetData());
    EXPECT_TRUE(byAssignment == *owner);

    // DeleteData clears only this holder's pointer, and the shared buffer stays alive for the
    // copies.
    owner->DeleteData();
    EXPECT_EQ(owner->GetData(), nullptr);
    // Deleting the last original holder must not free the buffer either.
    delete owner;

    // Both copies still read their pixels (AddressSanitizer would catch a
    // freed buffer here).
    const unsigned char *pixels = static_cast<const unsigned char *>(byConstruction.GetData());
    ASSERT_NE(pixels, nullptr);
    // Byte 15 is the last of the 16, so the whole buffer is still there.
    EXPECT_EQ(pixels[15], 0x5a);
    EXPECT_EQ(static_cast<const unsigned char *>(byAssignment.GetData())[0], 0x5a);
}

TEST(Image2, HandingOneHoldersRawPointerToAnotherSharesTheBuffer)
{
    Image2 loaded(2, 2, 4, Image2::UNSIGNED_BYTE, NewPixels(7), "a.bmp");
    Image2 other;
    // A raw pointer taken from another holder joins that holder's sharing. It is not a second
    // owner, so loaded's DeleteData below leaves it valid.
    other.SetData(loaded.GetData());
    loaded.DeleteData();
    ASSERT_NE(other.GetData(), nullptr);
    EXPECT_EQ(static_cast<const unsigned char *>(other.GetData())[3], 7);
    // `other` is now the last holder and frees the buffer once (a double free
    // would abort under AddressSanitizer).
}

TEST(Image2, AssignmentKeepsTheTargetsOwnTablesAndInts)
{
    // No pixels are needed here. Depth 3 and an odd size show which fields assignment carries
    // over.
    Image2 source(4, 8, 3, Image2::UNSIGNED_BYTE, nullptr, "src.jpg");
    source.SetBind(5);
    source.SetExtra(0, 11);
    // GetColorTable returns a writable table, so this sets entry 0 of table 0 in the source.
    source.GetColorTable(0)[0] = Color(1, 0, 0);

    // Copy construction takes the extras and colour tables as well.
    Image2 copied(source);
    EXPECT_EQ(copied.GetExtra(0), 11) << "the copy constructor copies every member";
    EXPECT_EQ(copied.GetColorTable(0)[0], Color(1, 0, 0));

    Image2 assigned;
    // The target's own extra value is set first, so the test can show that assignment leaves it
    // alone.
    assigned.SetExtra(0, 99);
    // Assignment copies size, depth, type, path and bind, but keeps the target's extra ints and
    // colour tables, as the last two checks show.
    assigned = source;
    EXPECT_EQ(assigned.GetWidth(), 4);
    EXPECT_EQ(assigned.GetHeight(), 8);
    EXPECT_EQ(assigned.GetDepth(), 3);
    EXPECT_EQ(assigned.GetPath(), "src.jpg");
    EXPECT_EQ(assigned.GetBind(), 5);
    EXPECT_EQ(assigned.GetExtra(0), 99);
    // The colour table stays at its default, not the source's red entry.
    EXPECT_EQ(assigned.GetColorTable(0)[0], Color());

    // An extra index of 2 and a negative table index are both out of range and throw
    // SgInvalidArgument.
    EXPECT_THROW(assigned.GetExtra(2), SgInvalidArgument);
    EXPECT_THROW(assigned.GetColorTable(-1), SgInvalidArgument);
}

TEST(Image2, EqualityComparesSizeTypePixelAddressAndExactPath)
{
    // Null pixels on both sides compare equal, so only the other fields decide the first cases.
    const Image2 base(2, 2, 4, Image2::UNSIGNED_BYTE, nullptr, "Tex.bmp");
    struct Case {
        const char *change;
        Image2 other;
        bool equal;
    };
    // Each case changes one thing. The path compare is case-sensitive, and a non-null buffer
    // differs from a null one by address alone.
    Case cases[] = {
        {"nothing", Image2(2, 2, 4, Image2::UNSIGNED_BYTE, nullptr, "Tex.bmp"), true},
        {"width", Image2(4, 2, 4, Image2::UNSIGNED_BYTE, nullptr, "Tex.bmp"), false},
        {"height", Image2(2, 4, 4, Image2::UNSIGNED_BYTE, nullptr, "Tex.bmp"), false},
        {"depth", Image2(2, 2, 3, Image2::UNSIGNED_BYTE, nullptr, "Tex.bmp"), false},
        {"type", Image2(2, 2, 4, Image2::FLOAT, nullptr, "Tex.bmp"), false},
        {"path case", Image2(2, 2, 4, Image2::UNSIGNED_BYTE, nullptr, "tex.bmp"), false},
        {"pixels", Image2(2, 2, 4, Image2::UNSIGNED_BYTE, NewPixels(0), "Tex.bmp"), false},
    };
    // base sits on the left of each comparison, so the message names only the field that changed.
    for (const Case &c : cases)
        EXPECT_EQ(base == c.other, c.equal) << "differing in " << c.change;
}

TEST(Image2, PathIsReadFromBetweenItsQuotes)
{
    struct Case {
        const char *input;
        bool ok;
        const char *path;
        const char *rest; // what the stream still holds after the read
    };
    // Whitespace before the opening quote is skipped. Backslashes, spaces and dollar tokens come
    // back verbatim, and an empty pair of quotes is a success. Text with no opening quote fails
    // without consuming anything. An unclosed quote, or whitespace only, fails after reading to
    // the end.
    const Case cases[] = {
        {"  \"brick.bmp\" next", true, "brick.bmp", " next"},
        {"\n\t\"C:\\Textures\\My Wood.jpg\"}", true, "C:\\Textures\\My Wood.jpg", "}"},
        {"\"\"", true, "", ""},
        {"\"$TEXTURE_LIB_PATH$/stone.bmp\"", true, "$TEXTURE_LIB_PATH$/stone.bmp", ""},
        {"brick.bmp", false, "", "brick.bmp"}, // no opening quote: nothing is taken
        {"\"unclosed.bmp", false, "", ""},
        {"   ", false, "", ""},
    };
    for (const Case &c : cases) {
        std::istringstream in(c.input);
        // The path starts as "stale", so every failed case shows that the output is reset to empty
        // rather than left as it was.
        std::string path = "stale";
        EXPECT_EQ(Image2::GetStringFromStream(in, path), c.ok) << "input: " << c.input;
        EXPECT_EQ(path, c.path) << "input: " << c.input;
        // The failbit is set exactly when the read reports failure.
        EXPECT_EQ(in.fail(), !c.ok) << "failbit after input: " << c.input;
        // The failbit is cleared so the remaining characters can be read after a failed case.
        in.clear();
        // Stream buffer iterators read the rest raw, whitespace included, so a leading space left
        // behind is visible.
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rest, c.rest) << "input: " << c.input;
    }
}

TEST(Image2, OverlongPathIsAReadFailureNotAnOverrun)
{
    // A path of exactly kMaxPathText characters is the longest one accepted.
    const std::string longest(Image2::kMaxPathText, 'a');
    std::istringstream fits("\"" + longest + "\"");
    std::string path;
    EXPECT_TRUE(Image2::GetStringFromStream(fits, path));
    EXPECT_EQ(path, longest);

    // One more character turns the read into a failure, with the failbit set and an empty path
    // rather than a truncated one.
    std::istringstream tooLong("\"" + longest + "b\"");
    EXPECT_FALSE(Image2::GetStringFromStream(tooLong, path));
    EXPECT_TRUE(tooLong.fail());
    EXPECT_EQ(path, "");
}
