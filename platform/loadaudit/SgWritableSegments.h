#pragma once
// The writable segments of a shared library, moved out of its file mapping
// into anonymous memory before the run-time linker relocates them.
//
// The offscreen GL library's shader compiler carries some 8 MB of tables of
// pointers that the linker rewrites at every start (its relocated read-only
// data). Each page of them is a copy of a page of the file, taken by a
// write fault when the linker first writes to it: some 2,100 faults, and on
// a virtual machine each costs over 10 microseconds, so that loading the GL
// stack took longer than everything a picture of a large mesh does. The same
// bytes read into anonymous memory that is given huge pages cost a few
// milliseconds, and the linker's writes then fault on a handful of pages.
//
// This code runs inside the run-time linker's audit hook, before the C
// library of the process is set up: it calls the kernel directly and no
// function of any library. A test calls the same functions on a library
// it has loaded.
#include <cstddef>
#include <cstdint>

namespace sgload {

// A writable segment's pages: [start, end), of which [start, fileEnd) come
// from the file at fileOffset and the rest (its zero-filled data) from no file.
struct SegmentPages {
    std::uintptr_t start = 0;
    std::uintptr_t fileEnd = 0;
    std::uintptr_t end = 0;
    long fileOffset = 0;
    // The protection the segment is mapped with (PROT_* bits).
    int protection = 0;
};

// A segment is moved only where the linker rewrites this much or more
// (its relocated read-only data): below that the faults cost little, and the
// copy would cost more than the pages the linker never writes.
constexpr std::size_t kLeastRelocatedBytes = 2 * 1024 * 1024;

// Up to `capacity` writable segments of the object loaded at `base` (its
// load bias, where its ELF header lies) whose dynamic section is at
// `dynamic`, provided its relocated read-only data spans `leastRelocated`
// bytes or more. Answers how many were put into `out`; 0 for anything that
// is not a plainly laid-out ELF object of this machine (the header not
// mapped at `base`, the dynamic section elsewhere, odd program headers).
int FindWritableSegments(std::uintptr_t base, const void *dynamic, std::size_t leastRelocated, SegmentPages *out,
                         int capacity);

// Where the bytes of the moved pages are read from.
enum class PageSource {
    // The file's bytes for the pages the process has not written to (the
    // kernel's page table says which: /proc/self/pagemap), the mapping's own
    // for the others. Falls back to Mapping where the file or the page table
    // cannot be read, the file is no longer the one mapped, or the page
    // table shows no page written at all.
    FileAndWrittenPages,
    // Every page copied from the mapping: each read faults it in from the
    // file first, slower, but nothing but the mapping is asked.
    Mapping,
};

// Puts anonymous memory, given huge pages where the system has them, with
// the same bytes and protection in place of `pages`, in one step: the old
// mapping stays as it was whenever something fails. `path` names the file
// the segment was mapped from and `header` the object's first page (its
// ELF header, where FindWritableSegments found it): the file's bytes are
// used only while the file's first page is the same. True when the pages
// were moved.
bool MoveToAnonymousPages(const char *path, std::uintptr_t header, const SegmentPages &pages, PageSource source);

} // namespace sgload
