#include "core/base/cbor_document.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "core/base/cbor_json_bridge.h"
#include "core/base/format.h"

namespace core {

namespace {

// The main message of each error that parseCbor and encodeCbor return; the reason goes into the
// detail.
constexpr const char* CBOR_ERROR = "CBOR conversion error!";

// What parseCbor's error is classified as when the bytes ended inside the item.
class CborInputEnded final : public ResultSpecificInfo {};
// Only its address matters: isCborInputEnded compares the info pointer against it.
const CborInputEnded INPUT_ENDED;

// Shared by the reader's guard and both converters, so a document that is too deep fails with the
// same text in either direction.
[[noreturn]] void throwTooDeep()
{
    throw std::runtime_error(core::format("document nested deeper than {} levels", CBOR_MAX_NESTING));
}

// nlohmann_json's DOM builder behind a guard. The CBOR reader recurses once per nesting level, so
// depth must be refused while reading, before the stack is spent; and a negative integer below -2^63
// reaches the builder wrapped into a value >= 0, which no other negative item can produce.
class GuardedDomBuilder {
public:
    using Json = nlohmann::json;

    // The true asks nlohmann's builder to throw on a parse error, so a refusal reaches parseCbor
    // as an exception.
    explicit GuardedDomBuilder(Json& result) : builder_(result, true) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value)
    {
        // Unsigned items go to number_unsigned, so only negative items come here; a head value of
        // 2^63 (the item -2^63-1) gives -1 - INT64_MIN, which is INT64_MAX and is refused.
        if (value >= 0) {
            throw std::runtime_error("negative integer below -9223372036854775808");
        }
        return builder_.number_integer(value);
    }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t elements)
    {
        enter();
        return builder_.start_object(elements);
    }
    bool key(Json::string_t& value) { return builder_.key(value); }
    bool end_object()
    {
        // Each end matches an earlier start that passed enter, so depth_ stays the count of
        // containers still open.
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t elements)
    {
        enter();
        return builder_.start_array(elements);
    }
    bool end_array()
    {
        --depth_;
        return builder_.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& lastToken, const Exception& error)
    {
        return builder_.parse_error(position, lastToken, error);
    }

private:
    void enter()
    {
        // The count includes the container being opened: 256 nested arrays pass, and the 257th
        // throws before the reader recurses into it.
        if (++depth_ > CBOR_MAX_NESTING) {
            throwTooDeep();
        }
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    unsigned depth_ = 0;
};

// depth counts the containers around value, starting at 0 for the root. Scalars return before the
// depth check, so only a container at depth 256 (the 257th level) is refused, matching the
// reader's limit.
boost::json::value toDocument(const nlohmann::json& value, unsigned depth)
{
    using Kind = nlohmann::json::value_t;
    switch (value.type()) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return value.get<bool>();
    case Kind::number_integer:
        return value.get<std::int64_t>();
    case Kind::number_unsigned:
        return value.get<std::uint64_t>();
    case Kind::number_float:
        return value.get<double>();
    case Kind::string: {
        const std::string& text = value.get_ref<const std::string&>();
        return boost::json::string(text.data(), text.size());
    }
    // Becomes a Buffer object, which toCborValue turns back into a byte string when encoding.
    case Kind::binary:
        // A subtype, if any, is not kept.
        return binaryToJsonBuffer(value.get_binary());
    case Kind::array:
    case Kind::object:
        break;
    case Kind::discarded:
    default:
        throw std::runtime_error("Unsupported nlohmann JSON value.");
    }
    if (depth >= CBOR_MAX_NESTING) {
        throwTooDeep();
    }
    if (value.is_array()) {
        boost::json::array array;
        array.reserve(value.size());
        for (const nlohmann::json& element : value) {
            array.push_back(toDocument(element, depth + 1));
        }
        return array;
    }
    // The map already holds its keys in ascending byte order; the object keeps that order.
    boost::json::object object;
    object.reserve(value.size());
    for (const auto& [key, member] : value.items()) {
        // nlohmann's object holds each key once, so insert_or_assign never replaces a member here.
        object.insert_or_assign(key, toDocument(member, depth + 1));
    }
    return object;
}

nlohmann::json toCborValue(const boost::json::value& value, unsigned depth)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return nullptr;
    case boost::json::kind::bool_:
        return value.get_bool();
    case boost::json::kind::int64:
        return value.get_int64();
    case boost::json::kind::uint64:
        return value.get_uint64();
    case boost::json::kind::double_:
        return value.get_double();
    case boost::json::kind::string:
        return std::string(value.get_string());
    case boost::json::kind::array:
    case boost::json::kind::object:
        break;
    default:
        throw std::runtime_error("Unsupported boost JSON value.");
    }
    if (depth >= CBOR_MAX_NESTING) {
        throwTooDeep();
    }
    if (value.is_array()) {
        nlohmann::json array = nlohmann::json::array();
        for (const boost::json::value& element : value.get_array()) {
            array.push_back(toCborValue(element, depth + 1));
        }
        return array;
    }
    const boost::json::object& object = value.get_object();
    // Any object of Buffer shape becomes a byte string before it is tried as a map, so a map with
    // exactly these two members and a byte array in data cannot be encoded as a map.
    if (std::optional<nlohmann::json> bytes = jsonBufferToBinary(object)) {
        return std::move(*bytes);
    }
    nlohmann::json map = nlohmann::json::object();
    for (const auto& member : object) {
        // nlohmann's object is a std::map, so the keys come out sorted whatever order the document
        // held them in.
        map[std::string(member.key())] = toCborValue(member.value(), depth + 1);
    }
    return map;
}

// Checks 1 to 4 of a Buffer object: two members, "type" the string "Buffer", "data" an array.
const boost::json::array* bufferData(const boost::json::object& object)
{
    if (object.size() != 2) {
        return nullptr;
    }
    const boost::json::value* type = object.if_contains("type");
    const boost::json::value* data = object.if_contains("data");
    if (type == nullptr || data == nullptr || !type->is_string() || !data->is_array()) {
        return nullptr;
    }
    if (type->get_string() != "Buffer") {
        return nullptr;
    }
    return &data->get_array();
}

// Only uint64 elements up to 255 count, the kind binaryToJsonBuffer writes; an int64 element fails
// even when its value fits.
bool isByte(const boost::json::value& element)
{
    return element.is_uint64() && element.get_uint64() <= 0xFF;
}

} // namespace

boost::json::value cborToJsonValue(const nlohmann::json& value)
{
    return toDocument(value, 0);
}

nlohmann::json jsonValueToCbor(const boost::json::value& value)
{
    return toCborValue(value, 0);
}

// All or nothing: data [1, 256] gives nothing, and toCborValue then encodes the object as an
// ordinary map.
std::optional<nlohmann::json> jsonBufferToBinary(const boost::json::object& object)
{
    const boost::json::array* data = bufferData(object);
    if (data == nullptr) {
        return std::nullopt;
    }
    nlohmann::json::binary_t::container_type bytes;
    bytes.reserve(data->size());
    for (const boost::json::value& element : *data) {
        if (!isByte(element)) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get_uint64()));
    }
    return nlohmann::json::binary(std::move(bytes));
}

boost::json::object binaryToJsonBuffer(std::span<const std::uint8_t> bytes)
{
    boost::json::array data;
    data.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        data.emplace_back(std::uint64_t{byte});
    }
    boost::json::object object;
    object.reserve(2);
    object.emplace("type", "Buffer");
    object.emplace("data", std::move(data));
    return object;
}

// Makes the same checks as jsonBufferToBinary, but each failure becomes an error; for example,
// data [1, 300] gives "<key> invalid byte at index 1".
ValueResult<std::vector<std::uint8_t>> readJsonBufferKey(const boost::json::value& value, std::string_view message,
                                                         std::string_view key)
{
    using Bytes = std::vector<std::uint8_t>;
    const std::string name(key);
    if (!value.is_object()) {
        return ValueResult<Bytes>::createError(std::string(message), name + " is not a CBOR byte string");
    }
    const boost::json::array* data = bufferData(value.get_object());
    if (data == nullptr) {
        return ValueResult<Bytes>::createError(std::string(message), name + " is not a Buffer object");
    }
    Bytes bytes;
    bytes.reserve(data->size());
    for (std::size_t i = 0; i < data->size(); ++i) {
        if (!isByte((*data)[i])) {
            return ValueResult<Bytes>::createError(std::string(message),
                                                   name + " invalid byte at index " + std::to_string(i));
        }
        bytes.push_back(static_cast<std::uint8_t>((*data)[i].get_uint64()));
    }
    return bytes;
}

ValueResult<boost::json::value> parseCbor(std::span<const std::uint8_t> bytes)
{
    try {
        nlohmann::json item;
        // The builder fills item as the reader goes, and item is converted only after the whole
        // span was accepted.
        GuardedDomBuilder builder(item);
        // Strict: the item must end exactly at the end of the span. Tags are refused (the default).
        if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::cbor,
                                       true)) {
            // The builder throws on every refusal, so this is not reached in practice.
            return ValueResult<boost::json::value>::createError(CBOR_ERROR, "CBOR data not accepted");
        }
        // A throw from the conversion is caught below and reported without a classification.
        return cborToJsonValue(item);
    } catch (const nlohmann::json::parse_error& error) {
        // The reader counts the read that found no byte left, so only running out of input places
        // the error past the last byte.
        const bool ended = error.byte > bytes.size();
        return ValueResult<boost::json::value>::createError(CBOR_ERROR, error.what(), ended ? &INPUT_ENDED : nullptr);
    } catch (const std::exception& error) {
        return ValueResult<boost::json::value>::createError(CBOR_ERROR, error.what());
    }
}

bool isCborInputEnded(const ResultSpecificInfo* info)
{
    return info == &INPUT_ENDED;
}

ValueResult<std::vector<std::uint8_t>> encodeCbor(const boost::json::value& value)
{
    try {
        std::vector<std::uint8_t> bytes;
        // jsonValueToCbor throws for values that are too deep or of an unsupported kind; to_cbor
        // appends the item to bytes.
        nlohmann::json::to_cbor(jsonValueToCbor(value), bytes);
        return bytes;
    } catch (const std::exception& error) {
        return ValueResult<std::vector<std::uint8_t>>::createError(CBOR_ERROR, error.what());
    }
}

} // namespace core
