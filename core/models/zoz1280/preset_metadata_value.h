#pragma once
// Typed reading of one member of a decoded CBOR document of the 1280-class core (preset metadata,
// dead-pixel lists, palettes). A number converts only when its value is exactly representable in the
// target type; a text only from a string.

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "core/base/result.h"

namespace core {

// "Invalid preset metadata!" with "missing key: {key}", or with the conversion's own text ("not
// exact", "not a number", "value is not a string").
// T: unsigned int, std::uint64_t or std::string.
template <typename T>
ValueResult<T> readPresetMetadataValue(const boost::json::object& document, std::string_view key);

extern template ValueResult<unsigned int> readPresetMetadataValue<unsigned int>(const boost::json::object&,
                                                                                std::string_view);
extern template ValueResult<std::uint64_t> readPresetMetadataValue<std::uint64_t>(const boost::json::object&,
                                                                                  std::string_view);
extern template ValueResult<std::string> readPresetMetadataValue<std::string>(const boost::json::object&,
                                                                              std::string_view);

} // namespace core
