#pragma once
// An allocator whose containers leave new elements of trivial types uninitialised, for buffers that
// are written in full before anyone reads them (decoded frames, converted pixels): a fresh
// std::vector would zero-fill them first, which for a frame costs about as much as the work itself.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace core {

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    using std::allocator<T>::allocator;

    // Value-less construction default-initialises: trivial types keep whatever the memory held.
    template <typename U>
    void construct(U* where) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(where)) U;
    }

    template <typename U, typename... Args>
    void construct(U* where, Args&&... args)
    {
        ::new (static_cast<void*>(where)) U(std::forward<Args>(args)...);
    }
};

} // namespace core
