#pragma once
// The process-wide thread pool behind the standard parallel algorithms (std::execution::par), which
// also runs the core's background conversions. A child made by fork() inherits the pool's state but
// none of its threads, so work handed to the pool there may never run. Every parallel loop and every
// pool task of the core asks here first; in such a child the work runs on the calling thread instead.

#include <algorithm>
#include <execution>

namespace core {

// False in a child made by fork() (and in its own children), true otherwise. The pool may have run
// before the fork for this library or for any other user of the same pool, which a child cannot tell,
// so no child uses it.
bool sharedPoolUsable();

// std::for_each over first..last: in parallel on the shared pool where it is usable, otherwise in order
// on the calling thread. The iterators must be random access, or the parallel form runs serially.
template <typename Iterator, typename Function>
void parallelForEach(Iterator first, Iterator last, Function function)
{
    if (sharedPoolUsable()) {
        std::for_each(std::execution::par, first, last, function);
    } else {
        std::for_each(first, last, function);
    }
}

} // namespace core
