#pragma once
// Runs part of a test in a child process, where limits that would disturb the test program itself
// may be set: no administrator rights, a file size limit, a cap on memory.

#include <cstdint>
#include <functional>

namespace testing_support {

// Runs `body` in a forked child and answers the code (0..124) it returned, or -1 when the child did
// not end normally (killed, or an exception left `body`). The child ends without running the test
// program's exit handlers.
int runInChildProcess(const std::function<int()>& body);

// Calls made inside a child of runInChildProcess; each answers false when it could not be applied.
// Gives up administrator rights (root ignores file permissions): becomes the user "nobody".
bool dropAdministratorRights();
// Files written from now on end at this size (a write past it fails, as on a full disk).
bool limitFileSize(std::uint64_t bytes);
// Allows this many more bytes of address space than the process uses now. Not available under a
// sanitizer, which reserves far more address space than it uses.
bool limitMemoryGrowth(std::uint64_t bytes);
// Ends the child after this many seconds, so a call that would wait for ever fails the test instead of
// hanging it.
bool limitRunTime(unsigned seconds);

// Waits, for two seconds at most, until every other thread of the process sleeps at once, and answers
// whether they did. For a test that forks after threads of its own ran (the thread pool's workers): a
// thread inside the allocator when the process forks leaves the allocator's lock held in the child for
// good. glibc takes its allocator's locks around a fork; the sanitizers' allocators do not, so a child
// of an instrumented test could otherwise wait for ever at its first allocation.
bool waitForOtherThreadsToSleep();

// Runs `body` in a child that ends after ten seconds and may grow by at most 64 MiB where that limit is
// available: a reader that waits on a pipe or reads a device without end fails the test (-1) instead
// of hanging it or filling the machine's memory.
int runInLimitedChildProcess(const std::function<int()>& body);

} // namespace testing_support
