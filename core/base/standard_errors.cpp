/*
 * Each helper throws at once, as its [[noreturn]] declaration requires; what() returns a string
 * literal, so its pointer stays valid for the program's whole life.
 */
#include "core/base/standard_errors.h"

namespace core {

const char* BadOptionalAccess::what() const noexcept
{
    return "Bad optional access";
}

void throwBadOptionalAccess()
{
    throw BadOptionalAccess();
}

void throwInvalidMapKey()
{
    throw std::out_of_range("invalid map<K, T> key");
}

void throwInvalidVectorSubscript()
{
    throw std::out_of_range("invalid vector subscript");
}

void throwInvalidArraySubscript()
{
    throw std::out_of_range("invalid array<T, N> subscript");
}

} // namespace core
