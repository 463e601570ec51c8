#pragma once
// Counts the allocations that `operator new` makes on this thread, so that
// tests can pin how many a piece of work takes (a node made, an object
// read) rather than how long it runs.

// Allocations made on the calling thread since the program started.
long long AllocationsOnThisThread();

// The allocations made between construction and Count().
class AllocationCount {
public:
    AllocationCount() : m_start(AllocationsOnThisThread()) {}
    long long Count() const { return AllocationsOnThisThread() - m_start; }

private:
    long long m_start;
};
