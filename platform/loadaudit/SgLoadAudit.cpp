// The run-time linker's audit hook of the host program (its DT_AUDIT entry):
// each object the linker loads into the process's own namespace is shown to
// la_objopen after it is mapped and before it is relocated, which is when
// its writable segments can still be moved without a fault per page
// (SgWritableSegments.h). Nothing else of the linker is audited, so symbol
// binding runs as it would without the hook.
#include <link.h>

#include "platform/loadaudit/SgWritableSegments.h"

namespace {
// Objects of this machine have one writable segment; room for a few more.
constexpr int kMostSegments = 4;
} // namespace

extern "C" [[gnu::visibility("default")]] unsigned int la_version(unsigned int version)
{
    // The first version of the interface has all this hook uses.
    return version >= 1 ? 1 : 0;
}

extern "C" [[gnu::visibility("default")]] unsigned int la_objopen(struct link_map *map, Lmid_t namespaceId,
                                                                  uintptr_t * /*cookie*/)
{
    // The program itself (no name) was mapped by the kernel, not the linker.
    if (namespaceId != LM_ID_BASE || !map || !map->l_name || !map->l_name[0])
        return 0;
    sgload::SegmentPages segments[kMostSegments];
    const int count = sgload::FindWritableSegments(map->l_addr, map->l_ld, sgload::kLeastRelocatedBytes, segments,
                                                   kMostSegments);
    for (int i = 0; i < count; ++i)
        sgload::MoveToAnonymousPages(map->l_name, map->l_addr, segments[i], sgload::PageSource::FileAndWrittenPages);
    // No symbol bindings to or from the object are audited.
    return 0;
}
