#pragma once
// What the process holds, for the benchmarks that count memory over many
// cycles: its resident size and the heap glibc has handed out.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

inline double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Allocated bytes, which a freed block stops counting in at once (unlike the
// resident size, which keeps what the heap has not handed back).
inline double HeapInUseMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}
