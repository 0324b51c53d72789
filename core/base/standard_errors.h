#pragma once
// Some failures of the system carry the wording of a standard-library exception of another platform.
// These helpers throw the standard exception type with exactly that text, so callers (and Python)
// see the same words on every platform.

#include <optional>
#include <stdexcept>

namespace core {

// std::bad_optional_access whose what() is "Bad optional access".
class BadOptionalAccess : public std::bad_optional_access {
public:
    const char* what() const noexcept override;
};

[[noreturn]] void throwBadOptionalAccess();
// std::out_of_range("invalid map<K, T> key")
[[noreturn]] void throwInvalidMapKey();
// std::out_of_range("invalid vector subscript")
[[noreturn]] void throwInvalidVectorSubscript();
// std::out_of_range("invalid array<T, N> subscript")
[[noreturn]] void throwInvalidArraySubscript();

} // namespace core
