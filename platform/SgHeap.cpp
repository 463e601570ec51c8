#include "platform/SgHeap.h"

#include <malloc.h>

void KeepFreedHeapForReuse()
{
    static const bool kept = [] {
        return mallopt(M_MMAP_THRESHOLD, kSgHeapLargestBlockBytes) == 1 &&
               mallopt(M_TRIM_THRESHOLD, kSgHeapKeptFreeBytes) == 1;
    }();
    (void)kept;
}
