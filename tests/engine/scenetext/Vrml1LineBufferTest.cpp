// The reader's buffer counts a list's words ahead without taking any text,
// and a long array read from a file is stored where it was first sized.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/scenetext/Vrml1LineBuffer.h"
#include "platform/SgHeap.h"
#include "tests/engine/document/DocumentFileTestSupport.h"

#include <unistd.h>

namespace {

// A source that cannot go back: nothing ahead of the block can be counted.
class ForwardOnlyBuffer : public std::streambuf {
public:
    explicit ForwardOnlyBuffer(std::string text) : m_text(std::move(text))
    {
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

private:
    std::string m_text;
};

std::string LongList(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += std::to_string(i * 7 % 100003) + (i % 10 == 9 ? ",\n  " : ", ");
    return text + "]";
}

std::string Rest(std::streambuf &buffer)
{
    std::istream in(&buffer);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class Node>
Node *FindFirst(SgNode *node)
{
    if (auto *found = dynamic_cast<Node *>(node))
        return found;
    if (auto *group = dynamic_cast<SgGroup *>(node))
        for (int i = 0; i < group->GetNumChildren(); ++i)
            if (Node *found = FindFirst<Node>(group->GetChild(i)))
                return found;
    return nullptr;
}

} // namespace

TEST(Vrml1LineBuffer, CountsTheWordsOfTheListAheadAndTakesNothing)
{
    struct Case {
        std::string text;
        long long words;  // -1: cannot tell
    };
    const std::vector<Case> cases = {
        {"[1, 2, 3] tail", 3},
        {"  \n [ 1 2 3 ]", 3},
        {"[(1,2,3) , (4,5,6)]", 6},
        {"[1.5 -2 3e4,\n\t4 5 6,\r\n7 8 9]", 9},
        {"[]", 0},
        {"[ , , ]", 0},
        {"1 2 3 ]", -1},
        {"[1, 2", -1},
        {LongList(5), 5},
        // Past the buffer's first block, and ending inside a later one.
        {LongList(200000) + " more", 200000},
        {LongList(12345) + "]", 12345},
    };
    for (const Case &c : cases) {
        std::stringbuf source(c.text);
        Vrml1LineBuffer buffer(&source);
        // The buffer holds its first block, as when a reader stands at a field.
        ASSERT_NE(buffer.sgetc(), std::char_traits<char>::eof());
        EXPECT_EQ(buffer.CountWordsToListClose(), c.words) << c.text.substr(0, 60);
        EXPECT_EQ(buffer.CountWordsToListClose(), c.words) << "asked again: " << c.text.substr(0, 60);
        EXPECT_TRUE(Rest(buffer) == c.text) << "the text after counting differs: " << c.text.substr(0, 60);
    }
}

TEST(Vrml1LineBuffer, ASourceThatCannotGoBackTellsOnlyWhatIsBuffered)
{
    for (int count : {3, 100000}) {
        const std::string text = LongList(count);
        ForwardOnlyBuffer source(text);
        Vrml1LineBuffer buffer(&source);
        ASSERT_NE(buffer.sgetc(), std::char_traits<char>::eof());
        EXPECT_EQ(buffer.CountWordsToListClose(), count < 1000 ? count : -1) << count;
        EXPECT_TRUE(Rest(buffer) == text) << count;
    }
}

namespace {

// The text of a height field of side x side points, two triangles a cell
// written as one face of four corners.
std::string GridText(int side, int &indices)
{
    std::ostringstream text;
    text << "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 { point [\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            text << "    " << i * 0.25 << ' ' << j * 0.5 << ' ' << (i * 31 + j * 17) % 97 / 1000.0 << ",\n";
    text << "  ] }\n  IndexedFaceSet { coordIndex [\n";
    indices = 0;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i;
            text << a << ", " << a + 1 << ", " << a + side + 1 << ", -1,\n";
            indices += 4;
        }
    text << "  ] }\n}\n";
    return text.str();
}

} // namespace

// A long point list and index list of a file are each stored in one block
// sized from the list's text: no doubling's slack kept, and no copy made to
// shed it (which left the old and the new block side by side at the peak of a
// large scene). One element of room stays for the count's rounding.
TEST(Vrml1LineBuffer, LongArraysOfAFileAreStoredWhereTheyWereFirstSized)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("fennix-long-arrays-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int side : {2, 40, 300}) {
        int indices = 0;
        const std::string text = GridText(side, indices);
        const fs::path file = folder / ("grid" + std::to_string(side) + ".wrl");
        DocumentFileTest::WriteAll(file, text);
        DocumentFileTest::DocumentPtr document = DocumentFileTest::NewDocument();
        ASSERT_EQ(document->Files().OpenFile(file.string().c_str(), true), SgDocumentFiles::kReadDone) << side;
        auto *coordinates = FindFirst<SgCoordinate3>(document->GetRoot());
        auto *faces = FindFirst<SgIndexedFaceSet>(document->GetRoot());
        ASSERT_TRUE(coordinates && faces) << side;
        const auto &points = coordinates->m_point.GetValues();
        const auto &index = faces->m_coordIndex.GetValues();
        ASSERT_EQ(points.size(), size_t(side * side)) << side;
        ASSERT_EQ(index.size(), size_t(indices)) << side;
        EXPECT_EQ(points.back().x, (side - 1) * 0.25) << side;
        EXPECT_EQ(index[index.size() - 2], (side - 1) * side - 1 + side) << side;
        EXPECT_EQ(points.capacity(), points.size() + 1) << "points of a grid of side " << side;
        EXPECT_EQ(index.capacity(), index.size() + 1) << "indices of a grid of side " << side;
    }
    fs::remove_all(folder);
}

// The storage of a long list is mapped in when it is sized, not page by page
// as the numbers fill it (on a virtual machine each fault costs tens of
// microseconds, and a 15 MB scene's two arrays took some 2,600 of them):
// each array of a file's grid at or above the block size is handed over
// whole, those below it (a small grid) are left alone.
TEST(Vrml1LineBuffer, LongArraysOfAFileAreMappedInAtOnce)
{
    namespace fs = std::filesystem;
    // A system that cannot map pages in on request (Linux before 5.14)
    // faults as before: nothing to pin there.
    {
        std::vector<char> probe(2 * kSgHeapFilledBlockBytes);
        if (!MapInBlockToFill(probe.data(), probe.size()))
            GTEST_SKIP() << "pages cannot be mapped in on request here";
    }
    const fs::path folder = fs::temp_directory_path() / ("fennix-mapped-arrays-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const size_t pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int side : {40, 200, 260, 420}) {
        int indices = 0;
        const fs::path file = folder / ("grid" + std::to_string(side) + ".wrl");
        DocumentFileTest::WriteAll(file, GridText(side, indices));
        DocumentFileTest::DocumentPtr document = DocumentFileTest::NewDocument();
        const size_t mappedBefore = MappedInBlockBytes();
        ASSERT_EQ(document->Files().OpenFile(file.string().c_str(), true), SgDocumentFiles::kReadDone) << side;
        const size_t mapped = MappedInBlockBytes() - mappedBefore;
        auto *coordinates = FindFirst<SgCoordinate3>(document->GetRoot());
        auto *faces = FindFirst<SgIndexedFaceSet>(document->GetRoot());
        ASSERT_TRUE(coordinates && faces) << side;
        size_t least = 0;
        size_t most = 0;
        for (size_t bytes : {coordinates->m_point.GetValues().capacity() * sizeof(Vec3),
                             faces->m_coordIndex.GetValues().capacity() * sizeof(int)})
            if (bytes >= kSgHeapFilledBlockBytes) {
                least += bytes - 2 * pageBytes;
                most += bytes;
            }
        EXPECT_GE(mapped, least) << "grid of side " << side;
        EXPECT_LE(mapped, most) << "grid of side " << side;
    }
    fs::remove_all(folder);
}
