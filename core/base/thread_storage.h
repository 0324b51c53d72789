#pragma once
// glibc gives a thread the thread-local storage of a library loaded at run time (this library inside
// the Python module, and the C++ runtime loaded with it) at the thread's first use of it, and ends the
// process when no memory is left for it. The C++ runtime first uses its storage when the thread throws,
// which on exhausted memory is just when a std::bad_alloc is to become Python's MemoryError. A thread
// that will call into the library claims that storage here first, while memory is still to be had.

namespace core {

// Makes the calling thread take its thread-local storage of this library and of the C++ runtime now;
// later calls cost a few instructions.
void claimThreadStorage() noexcept;

} // namespace core
