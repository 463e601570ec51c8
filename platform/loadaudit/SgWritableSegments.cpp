#include "platform/loadaudit/SgWritableSegments.h"

#include <cerrno>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>

namespace sgload {
namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
// Entries of the kernel's page table read at a time (8 bytes each).
constexpr std::size_t kPagemapBatch = 512;

// The kernel, called directly: no C library is set up where this runs.
long Kernel(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
    long result;
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return result;
}

bool Failed(long result)
{
    return result < 0 && result > -4096;
}

long Address(const void *pointer)
{
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Whether the page at `page` is mapped: reading an unmapped one would end
// the process where no signal handler is set up yet.
bool IsMapped(std::uintptr_t page)
{
    unsigned char resident = 0;
    return !Failed(Kernel(SYS_mincore, static_cast<long>(page), kPage, Address(&resident)));
}

// Whole words, by the processor's string move: a plain loop may be turned
// into a call of the C library's memcpy, which does not exist where this
// runs. The pages copied are another object's, guard zones of a sanitizer
// among them, and a sanitizer does not check what assembly reads.
void CopyWords(std::uintptr_t to, std::uintptr_t from, std::size_t bytes)
{
    std::size_t words = bytes / sizeof(std::uint64_t);
    __asm__ volatile("rep movsq" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
}

// Whether the words of [a, a + bytes) and [b, b + bytes) are the same.
bool SameWords(std::uintptr_t a, std::uintptr_t b, std::size_t bytes)
{
    const auto *left = reinterpret_cast<const std::uint64_t *>(a);
    const auto *right = reinterpret_cast<const std::uint64_t *>(b);
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i)
        differing |= left[i] ^ right[i];
    return differing == 0;
}

void ZeroWords(std::uintptr_t to, std::size_t bytes)
{
    std::size_t words = bytes / sizeof(std::uint64_t);
    __asm__ volatile("rep stosq" : "+D"(to), "+c"(words) : "a"(0L) : "memory");
}

// Reads [offset, offset + bytes) of the open file into `to`; what lies past
// its end is left as it was.
bool ReadAt(long file, std::uintptr_t to, std::size_t bytes, long offset)
{
    std::size_t done = 0;
    while (done < bytes) {
        const long got = Kernel(SYS_pread64, file, static_cast<long>(to + done), static_cast<long>(bytes - done),
                                offset + static_cast<long>(done));
        if (got == -EINTR)
            continue;
        if (Failed(got))
            return false;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads [offset, offset + bytes) of the file at `path` into `to` (which is
// zero, and stays so past the file's end, as the mapping shows it), provided
// the file is still the one the object was mapped from: its first page (the
// ELF header, the program headers and mostly the build's id) the same as the
// object's own at `header`. A library replaced on disk since (an upgrade
// renames a new file into its place) would hand in another build's bytes.
bool ReadFile(const char *path, std::uintptr_t header, std::uintptr_t to, std::size_t bytes, long offset)
{
    if (bytes < kPage)
        return false;
    const long file = Kernel(SYS_openat, AT_FDCWD, Address(path), O_RDONLY | O_CLOEXEC);
    if (Failed(file))
        return false;
    // The first page of the copy holds the file's first page meanwhile.
    bool read = ReadAt(file, to, kPage, 0) && SameWords(to, header, kPage);
    ZeroWords(to, kPage);
    read = read && ReadAt(file, to, bytes, offset);
    Kernel(SYS_close, file);
    return read;
}

// Copies from the mapping the pages the file's bytes would not show: those
// the process wrote to (the linker adjusts the dynamic section in place
// before it calls its audit hook, and zeroes the end of the file's last
// page) and any of the zero-filled part it touched. A page the kernel calls
// present and taken from the file, or not present at all, still holds what
// the file (or, past the file's part, nothing) gives. A page table that
// shows no written page at all is not believed (a kernel that hides the
// flags would show that): false, and the caller copies every page.
bool CopyWrittenPages(const SegmentPages &pages, std::uintptr_t to)
{
    const long pagemap = Kernel(SYS_openat, AT_FDCWD, Address("/proc/self/pagemap"), O_RDONLY | O_CLOEXEC);
    if (Failed(pagemap))
        return false;
    std::uint64_t entries[kPagemapBatch];
    bool copied = true;
    std::size_t written = 0;
    for (std::uintptr_t at = pages.start; at < pages.end && copied; at += kPagemapBatch * kPage) {
        std::size_t count = (pages.end - at) / kPage;
        if (count > kPagemapBatch)
            count = kPagemapBatch;
        const long bytes = static_cast<long>(count * sizeof(std::uint64_t));
        if (Kernel(SYS_pread64, pagemap, Address(entries), bytes, static_cast<long>(at / kPage * sizeof(std::uint64_t))) !=
            bytes) {
            copied = false;
            break;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const bool present = (entries[i] >> 63) & 1;
            const bool swapped = (entries[i] >> 62) & 1;
            const bool fromFile = (entries[i] >> 61) & 1;
            const std::uintptr_t page = at + i * kPage;
            const bool untouched = !present && !swapped;
            const bool asTheFileHasIt = page < pages.fileEnd ? untouched || (present && fromFile) : untouched;
            if (!asTheFileHasIt) {
                CopyWords(to + (page - pages.start), page, kPage);
                ++written;
            }
        }
    }
    Kernel(SYS_close, pagemap);
    return copied && written > 0;
}

// Anonymous memory of `bytes` whose offset within a huge page is that of
// `like`, so that its huge pages still line up once it is moved there.
std::uintptr_t MapAlignedLike(std::uintptr_t like, std::size_t bytes)
{
    const std::size_t room = bytes + kHugePage;
    const long mapped = Kernel(SYS_mmap, 0, static_cast<long>(room), PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Failed(mapped))
        return 0;
    const auto first = static_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (first & ~(kHugePage - 1)) + (like & (kHugePage - 1));
    if (aligned < first)
        aligned += kHugePage;
    if (aligned > first)
        Kernel(SYS_munmap, static_cast<long>(first), static_cast<long>(aligned - first));
    const std::uintptr_t last = first + room;
    if (last > aligned + bytes)
        Kernel(SYS_munmap, static_cast<long>(aligned + bytes), static_cast<long>(last - aligned - bytes));
    return aligned;
}

} // namespace

int FindWritableSegments(std::uintptr_t base, const void *dynamic, std::size_t leastRelocated, SegmentPages *out,
                         int capacity)
{
    if (base == 0 || base % kPage != 0 || !IsMapped(base))
        return 0;
    const auto *header = reinterpret_cast<const ElfW(Ehdr) *>(base);
    const unsigned char *ident = header->e_ident;
    if (ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
        ident[EI_MAG3] != ELFMAG3 || ident[EI_CLASS] != ELFCLASS64 || header->e_machine != EM_X86_64 ||
        header->e_phentsize != sizeof(ElfW(Phdr)) ||
        header->e_phoff + std::size_t{header->e_phnum} * sizeof(ElfW(Phdr)) > kPage)
        return 0;
    const auto *programs = reinterpret_cast<const ElfW(Phdr) *>(base + header->e_phoff);
    // The header read belongs to this object only if its dynamic segment is
    // the one the linker found.
    bool ownDynamic = false;
    std::size_t relocated = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (programs[i].p_type == PT_DYNAMIC)
            ownDynamic = base + programs[i].p_vaddr == reinterpret_cast<std::uintptr_t>(dynamic);
        if (programs[i].p_type == PT_GNU_RELRO)
            relocated = programs[i].p_memsz;
    }
    if (!ownDynamic || relocated < leastRelocated)
        return 0;
    int found = 0;
    for (int i = 0; i < header->e_phnum && found < capacity; ++i) {
        const ElfW(Phdr) &segment = programs[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W) || segment.p_filesz > segment.p_memsz)
            continue;
        const std::uintptr_t at = base + segment.p_vaddr;
        SegmentPages pages;
        pages.start = at & ~(kPage - 1);
        pages.fileEnd = (at + segment.p_filesz + kPage - 1) & ~(kPage - 1);
        pages.end = (at + segment.p_memsz + kPage - 1) & ~(kPage - 1);
        pages.fileOffset = static_cast<long>(segment.p_offset) - static_cast<long>(at - pages.start);
        pages.protection = PROT_WRITE | ((segment.p_flags & PF_R) ? PROT_READ : 0) |
                           ((segment.p_flags & PF_X) ? PROT_EXEC : 0);
        if (pages.fileOffset < 0 || pages.end <= pages.start)
            continue;
        out[found++] = pages;
    }
    return found;
}

bool MoveToAnonymousPages(const char *path, std::uintptr_t header, const SegmentPages &pages, PageSource source)
{
    if (pages.end <= pages.start || pages.fileEnd < pages.start || pages.fileEnd > pages.end)
        return false;
    const std::size_t bytes = pages.end - pages.start;
    const std::uintptr_t copy = MapAlignedLike(pages.start, bytes);
    if (copy == 0)
        return false;
    // Advice only: without huge pages the copy still serves, page by page.
    Kernel(SYS_madvise, static_cast<long>(copy), static_cast<long>(bytes), MADV_HUGEPAGE);
    const bool fromFile = source == PageSource::FileAndWrittenPages && path && header != 0 && IsMapped(header) &&
                          ReadFile(path, header, copy, pages.fileEnd - pages.start, pages.fileOffset) &&
                          CopyWrittenPages(pages, copy);
    // Otherwise every page from the mapping, over whatever the attempt left.
    if (!fromFile)
        CopyWords(copy, pages.start, bytes);
    if (pages.protection != (PROT_READ | PROT_WRITE) &&
        Failed(Kernel(SYS_mprotect, static_cast<long>(copy), static_cast<long>(bytes), pages.protection))) {
        Kernel(SYS_munmap, static_cast<long>(copy), static_cast<long>(bytes));
        return false;
    }
    const long moved = Kernel(SYS_mremap, static_cast<long>(copy), static_cast<long>(bytes), static_cast<long>(bytes),
                              MREMAP_MAYMOVE | MREMAP_FIXED, static_cast<long>(pages.start));
    if (moved != static_cast<long>(pages.start)) {
        Kernel(SYS_munmap, static_cast<long>(copy), static_cast<long>(bytes));
        return false;
    }
    return true;
}

} // namespace sgload
