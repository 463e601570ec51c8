// A library whose relocated read-only data is a table of pointers, one
// relocation each, for the tests of the run-time linker's audit hook. Built
// twice: with FENNIX_TABLE_BLOCKS blocks of 65,536 entries (512 KB each) for
// a table the hook moves, with none for one it leaves in its file.
#include <cstddef>

#ifndef FENNIX_TABLE_BLOCKS
#error FENNIX_TABLE_BLOCKS gives the size of the table
#endif

constexpr std::size_t kBytes = 4096;
constexpr std::size_t kSmallEntries = 1024;

extern "C" {
[[gnu::visibility("default")]] char g_bytes[kBytes];
// Data from the file that is no pointer: written nowhere by the linker.
[[gnu::visibility("default")]] int g_numbers[4] = {17, -3, 2024, 65536};
// Zero-filled data, past the file's bytes.
[[gnu::visibility("default")]] long g_zeros[64 * 1024];
// Pages of the file's data that neither the linker nor the tests write to:
// a copy takes them from the file, so they show which file was read.
[[gnu::visibility("default")]] int g_untouched[16 * 1024] = {1};
}

// Each entry is one more relocation: entry i points at g_bytes[i % kBytes].
#define FENNIX_E1 &g_bytes[__COUNTER__ % kBytes],
#define FENNIX_E4 FENNIX_E1 FENNIX_E1 FENNIX_E1 FENNIX_E1
#define FENNIX_E16 FENNIX_E4 FENNIX_E4 FENNIX_E4 FENNIX_E4
#define FENNIX_E64 FENNIX_E16 FENNIX_E16 FENNIX_E16 FENNIX_E16
#define FENNIX_E256 FENNIX_E64 FENNIX_E64 FENNIX_E64 FENNIX_E64
#define FENNIX_E1024 FENNIX_E256 FENNIX_E256 FENNIX_E256 FENNIX_E256
#define FENNIX_E4096 FENNIX_E1024 FENNIX_E1024 FENNIX_E1024 FENNIX_E1024
#define FENNIX_E16384 FENNIX_E4096 FENNIX_E4096 FENNIX_E4096 FENNIX_E4096
#define FENNIX_E65536 FENNIX_E16384 FENNIX_E16384 FENNIX_E16384 FENNIX_E16384

extern "C" {
[[gnu::visibility("default")]] extern char *const g_table[];
char *const g_table[] = {
    FENNIX_E1024
#if FENNIX_TABLE_BLOCKS > 0
    FENNIX_E65536
#endif
#if FENNIX_TABLE_BLOCKS > 1
    FENNIX_E65536
#endif
#if FENNIX_TABLE_BLOCKS > 2
    FENNIX_E65536
#endif
#if FENNIX_TABLE_BLOCKS > 3
    FENNIX_E65536
#endif
#if FENNIX_TABLE_BLOCKS > 4
    FENNIX_E65536
#endif
#if FENNIX_TABLE_BLOCKS > 5
    FENNIX_E65536
#endif
};
[[gnu::visibility("default")]] extern const std::size_t g_tableEntries;
const std::size_t g_tableEntries = sizeof(g_table) / sizeof(g_table[0]);
}

static_assert(kSmallEntries == 1024, "the first block is FENNIX_E1024");
