#pragma once
// Counts the allocations that `operator new` makes on this thread, so that
// tests can pin how many a piece of work takes (a node made, an object
// read) rather than how long it runs.

// Allocations made on the calling thread since the program started.
long long AllocationsOnThisThread();
// The heap bytes that blocks made on the calling thread hold now (as the
// heap sizes them), less those of blocks freed on it.
long long LiveBytesOnThisThread();
// The bytes the allocations on the calling thread asked for, all of them
// (freed ones too).
long long BytesAskedOnThisThread();

// The allocations made between construction and Count(), the growth of the
// heap bytes held in that time (Bytes) and the bytes asked for (BytesAsked).
class AllocationCount {
public:
    AllocationCount()
        : m_start(AllocationsOnThisThread()), m_startBytes(LiveBytesOnThisThread()),
          m_startAsked(BytesAskedOnThisThread())
    {
    }
    long long Count() const { return AllocationsOnThisThread() - m_start; }
    long long Bytes() const { return LiveBytesOnThisThread() - m_startBytes; }
    long long BytesAsked() const { return BytesAskedOnThisThread() - m_startAsked; }

private:
    long long m_start;
    long long m_startBytes;
    long long m_startAsked;
};
