// The process's heap.
#pragma once

namespace platform {

// From now on every thread of the process takes its memory from one heap, rather than each new
// thread from a heap of its own: memory one thread freed is reused by another instead of staying
// beside the heap that thread grows. For a program whose work moves to another thread after a
// phase that freed much (a run reads its project, then copies on a thread of its own). Called
// before any thread starts.
void shareOneHeap();

}  // namespace platform
