#include "python/pickle_state.h"

#include <algorithm>
#include <stdexcept>

namespace python {

void checkStateSize(const pybind11::tuple& state, std::initializer_list<std::size_t> sizes)
{
    if (std::find(sizes.begin(), sizes.end(), state.size()) == sizes.end()) {
        throw std::runtime_error("Invalid state!");
    }
}

} // namespace python
