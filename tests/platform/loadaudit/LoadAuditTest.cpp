// The run-time linker's audit hook that moves a large library's relocated
// data out of its file mapping before the linker writes to it. This program
// is linked with the hook as the host program is, so the libraries it opens
// go through it.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/loadaudit/SgWritableSegments.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBytes = 4096;
constexpr int kNumbers[4] = {17, -3, 2024, 65536};
constexpr std::size_t kZeros = 64 * 1024;
constexpr std::size_t kUntouched = 16 * 1024;

// What /proc/self/maps says of the mapping that holds `address`.
struct MappingLine {
    bool found = false;
    std::string permissions;
    std::string path;
};

MappingLine MappingOf(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const std::size_t dash = range.find('-');
        const auto from = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= from && at < to)
            return {true, permissions, path};
    }
    return {};
}

// The bytes of [start, end) as they are, read through the process's own
// memory file: a plain read would be checked by the address sanitizer,
// which guards the zones between a library's variables.
std::vector<char> BytesOf(std::uintptr_t start, std::uintptr_t end)
{
    std::vector<char> bytes(end - start);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return {};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(memory, bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(memory);
    bytes.resize(done);
    return bytes;
}

// One of the test libraries, opened under a name of its own.
class OpenedTable {
public:
    explicit OpenedTable(const std::string &path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~OpenedTable()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    OpenedTable(const OpenedTable &) = delete;
    OpenedTable &operator=(const OpenedTable &) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    template <typename T> T *Symbol(const char *name) const { return static_cast<T *>(dlsym(m_handle, name)); }
    char *const *Table() const { return Symbol<char *const>("g_table"); }
    std::size_t Entries() const { return *Symbol<const std::size_t>("g_tableEntries"); }
    const link_map *Map() const
    {
        link_map *map = nullptr;
        return dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
    }

    // Every byte the library's data should hold: each pointer where the
    // linker put g_bytes, the file's numbers and untouched data, the
    // zero-filled array zero.
    std::string Differences() const
    {
        std::ostringstream out;
        char *const *table = Table();
        const char *bytes = Symbol<const char>("g_bytes");
        const std::size_t entries = Entries();
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < entries; ++i)
            wrong += table[i] != bytes + i % kBytes;
        if (wrong)
            out << wrong << " of " << entries << " table entries point elsewhere; ";
        const int *numbers = Symbol<const int>("g_numbers");
        for (int i = 0; i < 4; ++i)
            if (numbers[i] != kNumbers[i])
                out << "number " << i << " is " << numbers[i] << "; ";
        // Pages of file data nobody writes: a copy read them from the file.
        const int *untouched = Symbol<const int>("g_untouched");
        for (std::size_t i = 0; i < kUntouched; ++i)
            if (untouched[i] != (i == 0 ? 1 : 0)) {
                out << "untouched entry " << i << " is " << untouched[i] << "; ";
                break;
            }
        const long *zeros = Symbol<const long>("g_zeros");
        for (std::size_t i = 0; i < kZeros; ++i)
            if (zeros[i] != 0) {
                out << "zero-filled entry " << i << " is " << zeros[i] << "; ";
                break;
            }
        return out.str();
    }

private:
    void *m_handle;
};

class LoadAuditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.IsMade()); }
    // A copy of a built test library under a new name: the linker loads it
    // afresh, however often the same library was opened before.
    std::string Copy(const char *built, const std::string &name) const
    {
        const fs::path to = m_scratch.Path() / name;
        fs::copy_file(built, to);
        return to.string();
    }
    // A fresh copy of the small library, opened, and its one writable segment.
    void OpenSmall(const std::string &name, std::unique_ptr<OpenedTable> &opened, sgload::SegmentPages &segment) const
    {
        opened = std::make_unique<OpenedTable>(Copy(FENNIX_LOAD_AUDIT_SMALL, name));
        ASSERT_TRUE(opened->IsOpen()) << dlerror();
        const link_map *map = opened->Map();
        ASSERT_NE(map, nullptr);
        sgload::SegmentPages pages[4];
        ASSERT_EQ(sgload::FindWritableSegments(map->l_addr, map->l_ld, 0, pages, 4), 1);
        segment = pages[0];
    }

    ScratchFolder m_scratch{"load-audit-test"};
};

TEST_F(LoadAuditTest, TheLargeTableLeavesItsFileAndKeepsEveryByte)
{
    const std::string path = Copy(FENNIX_LOAD_AUDIT_LARGE, "large.so");
    OpenedTable large(path);
    ASSERT_TRUE(large.IsOpen()) << dlerror();
    ASSERT_GE(large.Entries() * sizeof(void *), sgload::kLeastRelocatedBytes);
    EXPECT_EQ(large.Differences(), "");
    const MappingLine table = MappingOf(large.Table());
    ASSERT_TRUE(table.found);
    EXPECT_EQ(table.path, "") << "the relocated table is still mapped from its file";
    // The linker made its relocated data read-only afterwards, as it does
    // with the file's pages.
    EXPECT_EQ(table.permissions, "r--p");
    const MappingLine numbers = MappingOf(large.Symbol<int>("g_numbers"));
    EXPECT_EQ(numbers.permissions, "rw-p");
    EXPECT_EQ(numbers.path, "");
}

TEST_F(LoadAuditTest, ASmallTableStaysInItsFile)
{
    const std::string path = Copy(FENNIX_LOAD_AUDIT_SMALL, "small.so");
    OpenedTable small(path);
    ASSERT_TRUE(small.IsOpen()) << dlerror();
    EXPECT_EQ(small.Differences(), "");
    EXPECT_EQ(MappingOf(small.Table()).path, fs::canonical(path).string());
}

TEST_F(LoadAuditTest, TheLargeTableOpensAgainAfterItWasClosed)
{
    const std::string path = Copy(FENNIX_LOAD_AUDIT_LARGE, "again.so");
    for (int round = 0; round < 2; ++round) {
        OpenedTable large(path);
        ASSERT_TRUE(large.IsOpen()) << dlerror();
        EXPECT_EQ(large.Differences(), "") << "round " << round;
    }
}

TEST_F(LoadAuditTest, FindingTheSegmentsRefusesWhatIsNoObjectOfThisProcess)
{
    std::unique_ptr<OpenedTable> small;
    sgload::SegmentPages segment;
    ASSERT_NO_FATAL_FAILURE(OpenSmall("refused.so", small, segment));
    const link_map *map = small->Map();
    sgload::SegmentPages pages[4];
    // Below the size that pays, nothing.
    EXPECT_EQ(sgload::FindWritableSegments(map->l_addr, map->l_ld, sgload::kLeastRelocatedBytes, pages, 4), 0);
    // A dynamic section that is not this header's, an address that is not
    // mapped, an unaligned one, a mapped page that holds no ELF header.
    static const char kNotAHeader[8192] = {1};
    const auto notAHeader = (reinterpret_cast<std::uintptr_t>(kNotAHeader) + 4095) & ~std::uintptr_t{4095};
    struct Case {
        const char *what;
        std::uintptr_t base;
        const void *dynamic;
    } cases[] = {
        {"another dynamic section", map->l_addr, kNotAHeader},
        {"no base", 0, map->l_ld},
        {"an unmapped page", 4096, map->l_ld},
        {"an unaligned base", map->l_addr + 8, map->l_ld},
        {"a page of plain data", notAHeader, map->l_ld},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sgload::FindWritableSegments(c.base, c.dynamic, 0, pages, 4), 0) << c.what;
}

// Moving a loaded library's data (written to since, in the file's part and
// in the zero-filled part) keeps every byte, read either way; a path that
// cannot be read, or that leads to another file now (a library replaced on
// disk since it was loaded), falls back to the mapping's own bytes.
TEST_F(LoadAuditTest, MovingKeepsWrittenAndUnwrittenPagesAlike)
{
    Copy(FENNIX_LOAD_AUDIT_LARGE, "another-build.so");
    struct Case {
        const char *name;
        sgload::PageSource source;
        const char *readFrom;  // null: the library's own file
    } cases[] = {
        {"file-and-written", sgload::PageSource::FileAndWrittenPages, nullptr},
        {"mapping", sgload::PageSource::Mapping, nullptr},
        {"unreadable-file", sgload::PageSource::FileAndWrittenPages, "missing.so"},
        {"replaced-file", sgload::PageSource::FileAndWrittenPages, "another-build.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".so";
        std::unique_ptr<OpenedTable> small;
        sgload::SegmentPages segment;
        ASSERT_NO_FATAL_FAILURE(OpenSmall(name, small, segment));
        small->Symbol<int>("g_numbers")[1] = 99;
        small->Symbol<long>("g_zeros")[kZeros - 1] = 7;
        const std::vector<char> before = BytesOf(segment.start, segment.end);
        ASSERT_EQ(before.size(), segment.end - segment.start);
        const std::string readFrom = (m_scratch.Path() / (c.readFrom ? c.readFrom : name.c_str())).string();
        ASSERT_TRUE(sgload::MoveToAnonymousPages(readFrom.c_str(), small->Map()->l_addr, segment, c.source));
        const std::vector<char> after = BytesOf(segment.start, segment.end);
        EXPECT_TRUE(before == after) << "the moved pages differ from the library's";
        EXPECT_EQ(MappingOf(small->Table()).path, "");
        EXPECT_EQ(small->Symbol<int>("g_numbers")[1], 99);
        EXPECT_EQ(small->Symbol<long>("g_zeros")[kZeros - 1], 7);
        // Put back for the library's own state check.
        small->Symbol<int>("g_numbers")[1] = kNumbers[1];
        small->Symbol<long>("g_zeros")[kZeros - 1] = 0;
        EXPECT_EQ(small->Differences(), "");
    }
}

TEST_F(LoadAuditTest, AnEmptyOrInvertedRangeIsNotMoved)
{
    sgload::SegmentPages empty;
    EXPECT_FALSE(sgload::MoveToAnonymousPages("/nonexistent", 0, empty, sgload::PageSource::Mapping));
    sgload::SegmentPages inverted;
    inverted.start = 8192;
    inverted.fileEnd = 16384;
    inverted.end = 12288;
    EXPECT_FALSE(sgload::MoveToAnonymousPages("/nonexistent", 0, inverted, sgload::PageSource::Mapping));
}

TEST(LoadAuditProgram, ThisProgramLoadsTheHook)
{
    // Linked as the host program is: the linker mapped the hook's library.
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("libPlatformLoadAudit.so"), std::string::npos);
}

} // namespace
