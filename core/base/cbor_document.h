#pragma once
// CBOR files as JSON documents. The structured files of the 1280-class core and the manifest of an
// update package are CBOR; the rest of the system works on boost::json values. A CBOR byte string is
// held in a document as a Buffer object {"type": "Buffer", "data": [byte, ...]}. The nlohmann_json
// side of the conversion is in core/base/cbor_json_bridge.h. All functions are stateless.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/base/result.h"

namespace core {

// Documents nest at most this many arrays and maps deep, in both directions. Deeper ones are refused
// rather than converted by unbounded recursion.
inline constexpr unsigned CBOR_MAX_NESTING = 256;

// The whole span as exactly one CBOR data item, converted to a document. Tags, simple values other
// than false/true/null, non-text map keys, trailing bytes, too deep nesting and negative integers
// below -2^63 are refused: "CBOR conversion error!" with the reason as detail. So is a span that ends
// inside its item (an empty one included); only that error is classified, see isCborInputEnded.
ValueResult<boost::json::value> parseCbor(std::span<const std::uint8_t> bytes);
// Whether a failed parseCbor ran out of bytes inside the item, as a file left by a write cut short
// does, as opposed to data the decoder refuses however it ends.
bool isCborInputEnded(const ResultSpecificInfo* info);

// The document as one CBOR data item: shortest heads, definite lengths, map keys in ascending byte
// order, Buffer objects as byte strings. Fails with "CBOR conversion error!".
ValueResult<std::vector<std::uint8_t>> encodeCbor(const boost::json::value& value);

// The Buffer object of the bytes: "type" first, then "data" with one uint64 element per byte.
boost::json::object binaryToJsonBuffer(std::span<const std::uint8_t> bytes);

// The bytes of a value that must be a Buffer object. Every error carries the caller's `message`; the
// details name the member `key`. The caller looks the member up and reports a missing one itself.
ValueResult<std::vector<std::uint8_t>> readJsonBufferKey(const boost::json::value& value, std::string_view message,
                                                         std::string_view key);

} // namespace core
