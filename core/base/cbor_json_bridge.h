#pragma once
// The mapping between nlohmann_json values (which read and write CBOR) and boost::json documents,
// kind by kind. Used by core/base/cbor_document.cpp; separate so that users of documents need not include
// nlohmann_json.

#include <optional>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <nlohmann/json.hpp>

namespace core {

// Throws std::runtime_error: "Unsupported nlohmann JSON value." for a discarded value, a text naming
// the limit for a value nested deeper than CBOR_MAX_NESTING.
boost::json::value cborToJsonValue(const nlohmann::json& value);

// Buffer objects become byte strings. Throws std::runtime_error: "Unsupported boost JSON value." for a
// kind outside the eight, a text naming the limit for a value nested deeper than CBOR_MAX_NESTING.
nlohmann::json jsonValueToCbor(const boost::json::value& value);

// A byte-string value when the object is a Buffer object: exactly the members "type" (the string
// "Buffer") and "data" (an array of uint64 elements up to 255); otherwise nothing.
std::optional<nlohmann::json> jsonBufferToBinary(const boost::json::object& object);

} // namespace core
