#pragma once
// The identity of a calibration preset of the 1280-class core as its metadata file stores it: "lens"
// (the text "L-ZAV-{lens}-{focus}-{variant}"), "name" (the range identifier) and "version" (0 for a
// preset with SNUC). Pure functions on the document; the focus token comes from the core's article
// number (PropertiesZoz1280::readLensFocusToken).

#include <string>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>

#include "core/base/result.h"
#include "core/types/enumerations.h"
#include "core/types/preset_id.h"

namespace core {

inline constexpr std::size_t PRESET_TEXT_MAX = 256;

// The stored identity, or the all-zero identity when any of the three keys is missing, malformed or
// unsupported. Never an error.
ValueResult<PresetId> readPresetId(const boost::json::object& document);
// Sets "lens", "name" and "version"; on any failure the document is left unchanged.
VoidResult setPresetMetadataId(boost::json::object& document, const PresetId& id, const std::string& focusToken);

// Five "-"-separated parts: "L", "ZAV", lens token, a non-empty focus token, variant token. The
// fixed parts and tokens are compared after core::toPrintableUpper.
ValueResult<std::pair<Lens::Item, LensVariant::Item>> parsePresetLens(const std::string& text);
ValueResult<std::string> formatPresetLens(const PresetId& id, const std::string& focusToken);

ValueResult<Lens::Item> parsePresetLensToken(const std::string& token);
ValueResult<std::string> formatPresetLensToken(Lens::Item lens);
ValueResult<LensVariant::Item> parsePresetLensVariantToken(const std::string& token);
ValueResult<std::string> formatPresetLensVariantToken(LensVariant::Item variant);

// Only version 0, WITH_SNUC, exists on this core.
ValueResult<PresetVersion::Item> parsePresetVersion(unsigned int version);
ValueResult<unsigned int> formatPresetVersion(PresetVersion::Item version);

// The first range, in item order, whose display text or identifier equals the name, exactly or after
// core::toPrintableUpper on both; NOT_DEFINED when none does.
Range::Item presetRangeFromName(const std::string& name);

// The focus token of an article number: its fourth part upper-cased, with H25/E25 read as "HE25" and
// H34/E34 as "HE34".
ValueResult<std::string> focusTokenFromArticleNumber(const std::string& articleNumber);

// The parts between hyphens, empty parts kept; the empty text gives one empty part.
std::vector<std::string> splitOnHyphen(const std::string& text);

} // namespace core
