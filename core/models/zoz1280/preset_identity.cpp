/*
 * Translates a preset's identity (PresetId) to and from the three metadata keys "lens", "name" and
 * "version". Parsing upper-cases its input with toPrintableUpper and looks it up in small constant
 * tables. Formatting emits the table text, so a parsed token formats back in its upper-case table
 * form. readPresetId falls back to an identity of NOT_DEFINED values on any problem, whereas
 * setPresetMetadataId checks everything before it assigns any key. The focus token is not part of
 * PresetId: callers supply it, and focusTokenFromArticleNumber derives one from an article number.
 */
#include "core/models/zoz1280/preset_identity.h"

#include <array>
#include <string_view>

#include "core/base/format.h"
#include "core/base/string_helpers.h"
#include "core/models/zoz1280/preset_metadata_value.h"

namespace core {

namespace {

// One entry of a lookup table: the text stored in the document and the enumeration item it stands
// for. parseToken maps text to item and formatToken maps item to text.
template <typename Item>
struct Token {
    std::string_view text;
    Item item;
};

// Table texts must be digits or upper case, because parseToken compares them with an upper-cased
// input. For example, "75" parses to ZAV_75 and ZAV_75 formats to "75".
constexpr std::array<Token<Lens::Item>, 5> LENS_TOKENS{{
    {"9", Lens::ZAV_9},
    {"19", Lens::ZAV_19},
    {"35", Lens::ZAV_35},
    {"50", Lens::ZAV_50},
    {"75", Lens::ZAV_75},
}};

constexpr std::array<Token<LensVariant::Item>, 3> VARIANT_TOKENS{{
    {"A", LensVariant::A},
    {"B", LensVariant::B},
    {"C", LensVariant::C},
}};

// Maps the fourth part of an article number to a focus token. The H and E codes of one size give
// the same token, e.g. "E34" → "HE34".
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> FOCUS_TOKENS{{
    {"H25", "HE25"},
    {"E25", "HE25"},
    {"H34", "HE34"},
    {"E34", "HE34"},
}};

// The only stored version number this core accepts; it stands for PRESET_VERSION_WITH_SNUC in both
// directions.
constexpr unsigned int SNUC_VERSION = 0;

template <typename Item, std::size_t N>
ValueResult<Item> parseToken(const std::array<Token<Item>, N>& tokens, const std::string& token, const char* message)
{
    // Only the input is folded to upper case; the table text is used as it is. The error detail
    // keeps the token as given: "b" matches "B", and "x" reports "value: x".
    const std::string wanted = toPrintableUpper(token);
    for (const auto& entry : tokens) {
        if (entry.text == wanted) {
            return entry.item;
        }
    }
    return ValueResult<Item>::createError(message, core::format("value: {}", token));
}

// An unknown item prints as its number: the table is the whole list this core supports.
template <typename Item, std::size_t N>
ValueResult<std::string> formatToken(const std::array<Token<Item>, N>& tokens, Item item, const char* message)
{
    for (const auto& entry : tokens) {
        if (entry.item == item) {
            return std::string(entry.text);
        }
    }
    return ValueResult<std::string>::createError(message, core::format("value: {}", static_cast<long long>(item)));
}

ValueResult<std::pair<Lens::Item, LensVariant::Item>> invalidLens(const std::string& text)
{
    return ValueResult<std::pair<Lens::Item, LensVariant::Item>>::createError("Invalid ZAV preset lens!",
                                                                              core::format("value: {}", text));
}

VoidResult checkLength(const std::string& text, const char* message)
{
    // Only lengths above PRESET_TEXT_MAX fail; a text of exactly that many bytes passes.
    if (text.size() > PRESET_TEXT_MAX) {
        return VoidResult::createError(message, core::format("size: {} max: {}", text.size(), PRESET_TEXT_MAX));
    }
    return VoidResult::createOk();
}

} // namespace

std::vector<std::string> splitOnHyphen(const std::string& text)
{
    std::vector<std::string> parts;
    for (const std::string_view part : splitText(text, '-')) {
        parts.emplace_back(part);
    }
    return parts;
}

ValueResult<Lens::Item> parsePresetLensToken(const std::string& token)
{
    return parseToken(LENS_TOKENS, token, "Unsupported ZAV preset lens!");
}

ValueResult<std::string> formatPresetLensToken(Lens::Item lens)
{
    return formatToken(LENS_TOKENS, lens, "Unsupported ZAV preset lens!");
}

ValueResult<LensVariant::Item> parsePresetLensVariantToken(const std::string& token)
{
    return parseToken(VARIANT_TOKENS, token, "Unsupported ZAV preset lens variant!");
}

ValueResult<std::string> formatPresetLensVariantToken(LensVariant::Item variant)
{
    return formatToken(VARIANT_TOKENS, variant, "Unsupported ZAV preset lens variant!");
}

ValueResult<PresetVersion::Item> parsePresetVersion(unsigned int version)
{
    if (version != SNUC_VERSION) {
        return ValueResult<PresetVersion::Item>::createError("Unsupported ZAV preset version!",
                                                             core::format("value: {}", version));
    }
    return PresetVersion::PRESET_VERSION_WITH_SNUC;
}

ValueResult<unsigned int> formatPresetVersion(PresetVersion::Item version)
{
    if (version != PresetVersion::PRESET_VERSION_WITH_SNUC) {
        return ValueResult<unsigned int>::createError("Unsupported ZAV preset version!",
                                                      core::format("value: {}", static_cast<long long>(version)));
    }
    return SNUC_VERSION;
}

ValueResult<std::pair<Lens::Item, LensVariant::Item>> parsePresetLens(const std::string& text)
{
    using Pair = std::pair<Lens::Item, LensVariant::Item>;
    // For example, "l-zav-35-he25-b" gives five parts. "L" and "ZAV" match after upper-casing, and
    // the lens and variant tokens are looked up. The focus part is only checked to be non-empty
    // and is then dropped.
    const std::vector<std::string> parts = splitOnHyphen(text);
    // A part count other than five, a wrong prefix or an empty focus part gives "Invalid ZAV
    // preset lens!" with the whole text. An unknown lens or variant token instead reports its own
    // unsupported-token error.
    if (parts.size() != 5 || toPrintableUpper(parts[0]) != "L" || toPrintableUpper(parts[1]) != "ZAV" ||
        parts[3].empty()) {
        return invalidLens(text);
    }
    const ValueResult<Lens::Item> lens = parsePresetLensToken(parts[2]);
    if (!lens.isOk()) {
        return errorAs<Pair>(lens);
    }
    const ValueResult<LensVariant::Item> variant = parsePresetLensVariantToken(parts[4]);
    if (!variant.isOk()) {
        return errorAs<Pair>(variant);
    }
    return Pair{lens.value(), variant.value()};
}

ValueResult<std::string> formatPresetLens(const PresetId& id, const std::string& focusToken)
{
    // The focus check comes first, so an empty token fails even when the lens and variant are
    // known.
    if (focusToken.empty()) {
        return ValueResult<std::string>::createError("Invalid ZAV lens focus token!", "focus token is empty");
    }
    const ValueResult<std::string> lens = formatPresetLensToken(id.lens);
    if (!lens.isOk()) {
        return lens;
    }
    const ValueResult<std::string> variant = formatPresetLensVariantToken(id.lensVariant);
    if (!variant.isOk()) {
        return variant;
    }
    // The focus token is inserted unchanged, neither upper-cased nor checked. For example, ZAV_19,
    // variant A and "HE34" give "L-ZAV-19-HE34-A".
    return core::format("L-ZAV-{}-{}-{}", lens.value(), focusToken, variant.value());
}

Range::Item presetRangeFromName(const std::string& name)
{
    const std::string normalised = toPrintableUpper(name);
    for (const auto& [item, entry] : Range::nameTable) {
        // For each range, the exact matches are tried before the upper-cased ones. All four
        // comparisons run before the loop moves on, so the earliest range with any match wins.
        if (name == entry.displayText || name == entry.identifier ||
            normalised == toPrintableUpper(std::string(entry.displayText)) ||
            normalised == toPrintableUpper(std::string(entry.identifier))) {
            return item;
        }
    }
    return Range::NOT_DEFINED;
}

ValueResult<PresetId> readPresetId(const boost::json::object& document)
{
    const PresetId empty{Lens::NOT_DEFINED, LensVariant::UNDEFINED, PresetVersion::PRESET_VERSION_NOT_DEFINED,
                         Range::NOT_DEFINED};
    const ValueResult<std::string> lensText = readPresetMetadataValue<std::string>(document, "lens");
    const ValueResult<unsigned int> versionNumber = readPresetMetadataValue<unsigned int>(document, "version");
    const ValueResult<std::string> name = readPresetMetadataValue<std::string>(document, "name");
    // All three keys are read before any of them is checked. One missing or mistyped key makes the
    // whole identity empty rather than an error.
    if (!lensText.isOk() || !versionNumber.isOk() || !name.isOk()) {
        return empty;
    }
    const auto lens = parsePresetLens(lensText.value());
    const auto version = parsePresetVersion(versionNumber.value());
    const Range::Item range = presetRangeFromName(name.value());
    // An unknown range name counts as a failure here, even though presetRangeFromName itself never
    // returns an error.
    if (!lens.isOk() || !version.isOk() || range == Range::NOT_DEFINED) {
        return empty;
    }
    return PresetId{lens.value().first, lens.value().second, version.value(), range};
}

VoidResult setPresetMetadataId(boost::json::object& document, const PresetId& id, const std::string& focusToken)
{
    const ValueResult<std::string> lens = formatPresetLens(id, focusToken);
    if (!lens.isOk()) {
        return lens.toVoidResult();
    }
    const auto row = Range::nameTable.find(id.range);
    // A range with no row in nameTable is stored as an empty name.
    const std::string name = row == Range::nameTable.end() ? std::string() : std::string(row->second.identifier);
    // Every check, including the version check below, runs before the first assignment. On any
    // failure the document keeps its earlier keys.
    if (const VoidResult fits = checkLength(lens.value(), "Preset lens too long!"); !fits.isOk()) {
        return fits;
    }
    if (const VoidResult fits = checkLength(name, "Preset name too long!"); !fits.isOk()) {
        return fits;
    }
    const ValueResult<unsigned int> version = formatPresetVersion(id.presetVersion);
    if (!version.isOk()) {
        return version.toVoidResult();
    }
    document["lens"] = lens.value();
    document["name"] = name;
    document["version"] = std::uint64_t{version.value()};
    return VoidResult::createOk();
}

ValueResult<std::string> focusTokenFromArticleNumber(const std::string& articleNumber)
{
    // The whole article number is upper-cased before splitting, so the returned token is in upper
    // case. Any part count other than five is refused, with the original text as detail.
    const std::vector<std::string> parts = splitOnHyphen(toPrintableUpper(articleNumber));
    if (parts.size() != 5) {
        return ValueResult<std::string>::createError("Invalid ZAV article number!",
                                                     core::format("value: {}", articleNumber));
    }
    if (parts[3].empty()) {
        return ValueResult<std::string>::createError("Invalid ZAV article number!", "missing focus token");
    }
    for (const auto& [code, token] : FOCUS_TOKENS) {
        if (parts[3] == code) {
            return std::string(token);
        }
    }
    // A code not listed in FOCUS_TOKENS is returned as it stands; for example, "x-y-z-h50-w" gives
    // "H50".
    return parts[3];
}

} // namespace core
