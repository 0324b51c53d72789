// CBOR files as JSON documents: the pinned byte forms, kinds after decoding, round trips and the
// refusal of malformed or hostile input.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/base/cbor_json_bridge.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace json = boost::json;

// Builds depth arrays nested in each other with an empty array innermost, so nested(3) is [[[]]].
// Because the loop starts at 1, depths 0 and 1 both give a single empty array.
json::value nested(unsigned depth)
{
    json::value value = json::array();
    for (unsigned i = 1; i < depth; ++i) {
        value = json::array{value};
    }
    return value;
}

// Builds the CBOR form of depth nested one-element arrays around the integer 0, so nestedCbor(2)
// is 81 81 00, that is [[0]], with the same nesting level count as nested(depth).
Bytes nestedCbor(unsigned depth)
{
    Bytes bytes(depth, 0x81); // arrays of one element
    bytes.push_back(0x00);
    return bytes;
}

// Each value must encode to exactly the pinned bytes. Integers take the smallest header that holds
// them: 23 fits the initial byte, 24 needs one more byte after 0x18, and 500 needs two after 0x19.
// A non-negative int64 encodes like an unsigned. Floats take single precision when that is exact,
// as for 1.5, and double otherwise, as for 0.1. Map keys come out ascending, with a prefix before
// its longer key. A Buffer object becomes a byte string only with exactly its two members and
// uint64 elements of at most 255.
TEST(CborDocumentTest, EncodesInTheShortestDefiniteForm)
{
    const struct {
        const char* name;
        json::value value;
        Bytes bytes;
    } cases[] = {
        {"null", nullptr, {0xF6}},
        {"false", false, {0xF4}},
        {"true", true, {0xF5}},
        {"23", std::uint64_t{23}, {0x17}},
        {"24", std::uint64_t{24}, {0x18, 0x18}},
        {"500", std::uint64_t{500}, {0x19, 0x01, 0xF4}},
        {"int64 500 as unsigned", std::int64_t{500}, {0x19, 0x01, 0xF4}},
        {"-25", std::int64_t{-25}, {0x38, 0x18}},
        {"uint64 max", std::numeric_limits<std::uint64_t>::max(), {0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"int64 min", std::numeric_limits<std::int64_t>::min(), {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"1.5 single", 1.5, {0xFA, 0x3F, 0xC0, 0x00, 0x00}},
        {"0.1 double", 0.1, {0xFB, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
        {"NaN", std::nan(""), {0xF9, 0x7E, 0x00}},
        {"+inf", std::numeric_limits<double>::infinity(), {0xF9, 0x7C, 0x00}},
        {"-inf", -std::numeric_limits<double>::infinity(), {0xF9, 0xFC, 0x00}},
        {"text", "ab", {0x62, 0x61, 0x62}},
        {"array", json::array{std::uint64_t{1}, "a"}, {0x82, 0x01, 0x61, 0x61}},
        {"keys ascending", json::object{{"version", 1u}, {"name", 2u}, {"data", 3u}},
         {0xA3, 0x64, 'd', 'a', 't', 'a', 0x03, 0x64, 'n', 'a', 'm', 'e', 0x02, 0x67, 'v', 'e', 'r', 's', 'i', 'o',
          'n', 0x01}},
        {"prefix key first", json::object{{"ab", 1u}, {"a", 2u}}, {0xA2, 0x61, 'a', 0x02, 0x62, 'a', 'b', 0x01}},
        {"empty Buffer", core::binaryToJsonBuffer({}), {0x40}},
        {"Buffer", json::object{{"type", "Buffer"}, {"data", json::array{1u, 255u}}}, {0x42, 0x01, 0xFF}},
        {"byte above 255 makes a map", json::object{{"data", json::array{1u, 256u}}, {"type", "Buffer"}},
         {0xA2, 0x64, 'd', 'a', 't', 'a', 0x82, 0x01, 0x19, 0x01, 0x00, 0x64, 't', 'y', 'p', 'e', 0x66, 'B', 'u', 'f',
          'f', 'e', 'r'}},
        {"int64 bytes make a map", json::parse(R"({"type":"Buffer","data":[1]})"),
         {0xA2, 0x64, 'd', 'a', 't', 'a', 0x81, 0x01, 0x64, 't', 'y', 'p', 'e', 0x66, 'B', 'u', 'f', 'f', 'e', 'r'}},
        {"third member makes a map", json::object{{"type", "Buffer"}, {"data", json::array{}}, {"x", nullptr}},
         {0xA3, 0x64, 'd', 'a', 't', 'a', 0x80, 0x64, 't', 'y', 'p', 'e', 0x66, 'B', 'u', 'f', 'f', 'e', 'r', 0x61,
          'x', 0xF6}},
    };
    // ASSERT stops at the first value that fails to encode and names it; a wrong byte form only
    // marks the case and carries on.
    for (const auto& c : cases) {
        const auto encoded = core::encodeCbor(c.value);
        ASSERT_TRUE(encoded.isOk()) << c.name << ": " << encoded.getDetail();
        EXPECT_EQ(encoded.value(), c.bytes) << c.name;
    }
}

// Decoding picks the JSON kind from the CBOR item: unsigned integers give uint64, negative ones
// int64, and a half-precision float a double.
TEST(CborDocumentTest, DecodesKindsAndOrder)
{
    const auto one = core::parseCbor(Bytes{0x01});
    ASSERT_TRUE(one.isOk());
    EXPECT_TRUE(one.value().is_uint64());
    EXPECT_EQ(one.value().get_uint64(), 1u);

    const auto minusOne = core::parseCbor(Bytes{0x20});
    ASSERT_TRUE(minusOne.isOk());
    EXPECT_TRUE(minusOne.value().is_int64());
    EXPECT_EQ(minusOne.value().get_int64(), -1);

    const auto half = core::parseCbor(Bytes{0xF9, 0x3C, 0x00});
    ASSERT_TRUE(half.isOk());
    EXPECT_TRUE(half.value().is_double());
    EXPECT_EQ(half.value().get_double(), 1.0);

    // Written "version", "name", "data"; listed in ascending key order.
    const Bytes unordered{0xA3, 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x00, 0x64, 'n', 'a', 'm', 'e',
                          0x61, 'g', 0x64, 'd', 'a', 't', 'a', 0x41, 0x07};
    const auto map = core::parseCbor(unordered);
    ASSERT_TRUE(map.isOk()) << map.getDetail();
    std::vector<std::string> keys;
    for (const auto& member : map.value().get_object()) {
        keys.emplace_back(member.key());
    }
    // Members come back in ascending key order whatever order the bytes list them in. The byte
    // string 41 07 becomes a Buffer object whose element is a uint64.
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "name", "version"}));
    EXPECT_EQ(json::serialize(map.value().at("data")), R"({"type":"Buffer","data":[7]})");
    EXPECT_TRUE(map.value().at("data").at("data").at(0).is_uint64());

    // A repeated key keeps its last value.
    const auto repeated = core::parseCbor(Bytes{0xA2, 0x61, 'k', 0x01, 0x61, 'k', 0x02});
    ASSERT_TRUE(repeated.isOk());
    EXPECT_EQ(json::serialize(repeated.value()), R"({"k":2})");

    // Indefinite lengths are read; an empty byte string is an empty Buffer and encodes back to 40.
    const auto indefinite = core::parseCbor(Bytes{0x9F, 0x7F, 0x61, 'a', 0x61, 'b', 0xFF, 0x5F, 0xFF, 0xFF});
    ASSERT_TRUE(indefinite.isOk()) << indefinite.getDetail();
    EXPECT_EQ(json::serialize(indefinite.value()), R"(["ab",{"type":"Buffer","data":[]}])");
    EXPECT_EQ(core::encodeCbor(indefinite.value().at(1)).value(), Bytes{0x40});
}

// A document with every JSON kind and a Buffer must decode to an equal value and re-encode to the
// very same bytes, so encoding is deterministic.
TEST(CborDocumentTest, DocumentsRoundTrip)
{
    json::object document;
    document["name"] = "palette \xC3\xA9";
    document["version"] = std::uint64_t{7};
    document["negative"] = std::int64_t{-70000};
    document["ratio"] = 0.25;
    document["flags"] = json::array{true, false, nullptr};
    document["data"] = core::binaryToJsonBuffer(Bytes{0, 1, 254, 255});
    document["nested"] = json::object{{"scalars", json::object{{"a", std::uint64_t{1} << 40}}}};

    const auto bytes = core::encodeCbor(document);
    ASSERT_TRUE(bytes.isOk());
    const auto back = core::parseCbor(bytes.value());
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value(), json::value(document));
    EXPECT_EQ(core::encodeCbor(back.value()).value(), bytes.value());

    // A depth of exactly the limit is accepted both ways.
    const auto deepest = core::parseCbor(nestedCbor(core::CBOR_MAX_NESTING));
    ASSERT_TRUE(deepest.isOk()) << deepest.getDetail();
    EXPECT_EQ(core::encodeCbor(deepest.value()).value(), nestedCbor(core::CBOR_MAX_NESTING));
}

// Every refusal gives the same message and a non-empty detail. isCborInputEnded tells a cut-short
// input apart from the others, even where the cut follows an item that is refused first, as with
// the tag or the integer key.
TEST(CborDocumentTest, RefusesMalformedAndHostileInput)
{
    Bytes belowInt64(9, 0xFF);
    // 0x3B with eight FF bytes is a negative integer with argument 2^64 - 1, which lies one past
    // -2^63 - (2^64 - 2^63), outside int64.
    belowInt64[0] = 0x3B; // -1 - (2^64 - 1)
    // `ended`: the bytes run out inside the item, as a write cut short leaves them; any other refusal
    // stands however the bytes end.
    const struct {
        const char* name;
        Bytes bytes;
        bool ended;
    } cases[] = {
        {"empty", {}, true},
        {"trailing byte", {0x01, 0x01}, false},
        {"truncated", {0x82, 0x01}, true},
        {"truncated text", {0x65, 'a'}, true},
        {"truncated map key", {0xA1, 0x62, 'k'}, true},
        {"map without its last value", {0xA1, 0x61, 'k'}, true},
        {"tag", {0xC0, 0x61, 'a'}, false},
        {"tag before a cut map", {0xD9, 0xD9, 0xF7, 0xA1}, false},
        {"undefined", {0xF7}, false},
        {"other simple value", {0xF0}, false},
        {"integer key", {0xA1, 0x01, 0x01}, false},
        {"integer key of a cut map", {0xA2, 0x01, 0x01}, false},
        {"reserved byte", {0x1C}, false},
        {"break outside indefinite item", {0xFF}, false},
        {"integer below -2^63", belowInt64, false},
        {"huge array announced", {0x9B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"huge byte string announced", {0x5B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"one level too deep", nestedCbor(core::CBOR_MAX_NESTING + 1), false},
        {"far too deep", nestedCbor(1'000'000), false},
        {"maps too deep", [] {
             Bytes bytes;
             // Runs CBOR_MAX_NESTING + 1 times, so the maps {"k": ...} wrapped around null are one
             // level too deep.
             for (unsigned i = 0; i <= core::CBOR_MAX_NESTING; ++i) {
                 bytes.insert(bytes.end(), {0xA1, 0x61, 'k'});
             }
             bytes.push_back(0xF6);
             return bytes;
         }(), false},
    };
    for (const auto& c : cases) {
        const auto result = core::parseCbor(c.bytes);
        EXPECT_FALSE(result.isOk()) << c.name;
        EXPECT_EQ(result.getMessage(), "CBOR conversion error!") << c.name;
        EXPECT_FALSE(result.getDetail().empty()) << c.name;
        EXPECT_EQ(core::isCborInputEnded(result.getSpecificInfo()), c.ended) << c.name;
    }
    EXPECT_EQ(core::parseCbor(nestedCbor(core::CBOR_MAX_NESTING + 1)).getDetail(),
              "document nested deeper than 256 levels");
    EXPECT_EQ(core::parseCbor(belowInt64).getDetail(), "negative integer below -9223372036854775808");

    // The depth limit also holds when encoding: nested(MAX + 1) has MAX + 1 arrays and is refused
    // with the same detail as decoding.
    const auto tooDeep = core::encodeCbor(nested(core::CBOR_MAX_NESTING + 1));
    EXPECT_EQ(tooDeep.getMessage(), "CBOR conversion error!");
    EXPECT_EQ(tooDeep.getDetail(), "document nested deeper than 256 levels");
    // A discarded nlohmann value has no JSON counterpart, so cborToJsonValue throws instead of
    // returning a result.
    EXPECT_THROW(core::cborToJsonValue(nlohmann::json(nlohmann::json::value_t::discarded)), std::runtime_error);
}

// readJsonBufferKey returns the bytes of a Buffer object or fails with the caller's message. The
// detail is prefixed with the key name and names the first bad element's index.
TEST(CborDocumentTest, ReadsBytesOutOfBufferMembers)
{
    const struct {
        const char* name;
        json::value value;
        std::string detail; // empty: accepted
    } cases[] = {
        {"bytes", core::binaryToJsonBuffer(Bytes{9, 0, 255}), ""},
        {"empty", core::binaryToJsonBuffer({}), ""},
        {"not an object", json::array{1u}, "data is not a CBOR byte string"},
        {"third member", json::object{{"type", "Buffer"}, {"data", json::array{}}, {"x", 1u}},
         "data is not a Buffer object"},
        {"wrong type text", json::object{{"type", "buffer"}, {"data", json::array{}}}, "data is not a Buffer object"},
        {"data not an array", json::object{{"type", "Buffer"}, {"data", "x"}}, "data is not a Buffer object"},
        {"int64 elements", json::parse(R"({"type":"Buffer","data":[1,2]})"), "data invalid byte at index 0"},
        {"above 255", json::object{{"type", "Buffer"}, {"data", json::array{1u, 256u}}},
         "data invalid byte at index 1"},
    };
    for (const auto& c : cases) {
        // Elements parsed from JSON text are int64 rather than uint64, so they are refused as
        // bytes, as the element at index 0 shows.
        const auto result = core::readJsonBufferKey(c.value, "Invalid ZAV palette CBOR!", "data");
        if (c.detail.empty()) {
            ASSERT_TRUE(result.isOk()) << c.name;
            // An accepted value must convert back to an object equal to the input, so reading and
            // binaryToJsonBuffer are inverses on valid Buffers.
            EXPECT_EQ(core::binaryToJsonBuffer(result.value()), c.value.get_object()) << c.name;
        } else {
            EXPECT_EQ(result.getMessage(), "Invalid ZAV palette CBOR!") << c.name;
            EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        }
    }
}

} // namespace
