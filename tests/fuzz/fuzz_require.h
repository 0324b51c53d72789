#pragma once
// The checks a fuzz target makes of what a reader gave it. A broken expectation throws, which ends the
// run as a finding with the text of the fault.

#include <stdexcept>

namespace fuzzing {

inline void require(bool condition, const char* fault)
{
    if (!condition) {
        throw std::logic_error(fault);
    }
}

// Every refusal the product hands out carries a message a user can read.
template <typename Result>
void requireMessage(const Result& result)
{
    require(result.isOk() || !result.getMessage().empty(), "an error without message");
}

} // namespace fuzzing
