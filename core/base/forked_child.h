#pragma once
// Whether this process is a child made by fork(). A child has only the thread that forked: the other
// threads of the parent, and whatever they held at the fork (a lock, a worker's job), are not there,
// so state that other threads share must not be used in a child.

namespace core {

// True in a child made by fork() (and in its own children), and where that cannot be told because the
// fork handler could not be registered; false otherwise.
bool maybeForkedChild() noexcept;

} // namespace core
