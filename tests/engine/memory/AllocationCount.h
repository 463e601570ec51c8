#pragma once
// Counts the allocations that `operator new` makes on this thread, so that
// tests can pin how many a piece of work takes (a node made, an object
// read) rather than how long it runs.

// Allocations made on the calling thread since the program started.
long long AllocationsOnThisThread();
// The bytes those allocations asked for, all of them (freed ones too).
long long BytesAllocatedOnThisThread();

// The allocations made between construction and Count().
class AllocationCount {
public:
    AllocationCount() : m_start(AllocationsOnThisThread()) {}
    long long Count() const { return AllocationsOnThisThread() - m_start; }

    // The bytes asked for between construction and now.
    long long Bytes() const { return BytesAllocatedOnThisThread() - m_startBytes; }

private:
    long long m_start;
    long long m_startBytes = BytesAllocatedOnThisThread();
};
