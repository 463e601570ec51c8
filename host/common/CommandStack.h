#pragma once
// The headless commands run on a thread of a large stack: reading, drawing,
// evaluating and writing a scene recurse once per level of its nesting, and
// the engine bounds each by the room left on the thread's stack. The main
// thread's stack (8 MiB by default) would refuse scenes that the writer
// writes (a chain of a few thousand booleans); this one takes every depth
// the reader accepts. Only the pages a command touches cost memory.
#include <cstddef>
#include <functional>

constexpr size_t kCommandStackBytes = size_t{1} << 30;

// Runs `command` on a thread of kCommandStackBytes and returns its result;
// on the calling thread when no such thread can be made.
int RunOnCommandStack(const std::function<int()> &command);
