// libFuzzer's door to one entry of FuzzEntries.h; FENNIX_FUZZ_ENTRY names it.
// An entry that reports a wrong result crashes here, so that libFuzzer keeps
// the input as it keeps one that crashed.
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fuzzentry::FENNIX_FUZZ_ENTRY(data, size) != 0)
        std::abort();
    return 0;
}
