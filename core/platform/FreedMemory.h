#pragma once

namespace zk {

// Gives the memory freed so far back to the system. The allocator keeps
// what a second thread frees for that thread's own later use: a thread that
// is done calls this so that its leftovers do not stay beside what the
// others take afterwards.
void ReleaseFreedMemory();

}  // namespace zk
