#pragma once
// A SNUC scale table for Python (class "SnucTable"): the (lower, upper) float pairs of a calibration
// preset. Checks nothing; the property writes check count and values.

#include <utility>
#include <vector>

#include "core/types/snuc_table.h"
#include "python/instance_guard.h"

namespace python {

class SnucMatrix {
public:
    using Pairs = std::vector<std::pair<float, float>>;

    SnucMatrix() = default;
    explicit SnucMatrix(const Pairs& pairs) : table_{pairs} {}
    explicit SnucMatrix(const core::SnucTable& table) : table_(table) {}

    void setData(const Pairs& pairs) { table_.pairs = pairs; }
    const Pairs& getData() const { return table_.pairs; }
    const core::SnucTable& getMatrix() const { return table_; }

    static void registerWrapper(const pybind11::module_& module);

private:
    core::SnucTable table_;
};

} // namespace python
