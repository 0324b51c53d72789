/*
 * Converts between article-number text and ArticleNumber using one code table per field. Those
 * tables feed three paths. Parsing cleans the text, cuts it at dashes into five parts and looks
 * each part up in its field's table, in order. toString looks each item up again and joins the
 * codes, and getExpectedPattern builds the pattern shown in format errors from the same tables, so
 * a new row changes all three together. The file also maps frame-rate classes to frames per second
 * and C_INT settings to gains.
 */
#include "core/types/article_number.h"

#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/format.h"
#include "core/base/string_helpers.h"

namespace core {

namespace {

// What stands in each field's place of the article-number text. The codes belong to the article
// number alone: frame-rate class FPS_8_57 has the code "9".
constexpr auto sensorCodes = enumTable<Sensor::Item, std::string_view>({
    {Sensor::DOD640, "DOD640"},
    {Sensor::ZOZ1280, "ZOZ1280"},
});
constexpr auto coreTypeCodes = enumTable<Core::Item, std::string_view>({
    {Core::RADIOMETRIC, "R"},
    {Core::NON_RADIOMETRIC, "N"},
});
constexpr auto detectorSensitivityCodes = enumTable<DetectorSensitivity::Item, std::string_view>({
    {DetectorSensitivity::PERFORMANCE_NETD_50MK, "P"},
    {DetectorSensitivity::SUPERIOR_NETD_30MK, "S"},
    {DetectorSensitivity::ULTIMATE_NETD_30MK, "U"},
});
constexpr auto focusCodes = enumTable<Focus::Item, std::string_view>({
    {Focus::MANUAL_H25, "H25"},
    {Focus::MANUAL_H34, "H34"},
    {Focus::MOTORIC_E25, "E25"},
    {Focus::MOTORIC_E34, "E34"},
    {Focus::MOTORIC_WITH_BAYONET_B25, "B25"},
    {Focus::MOTORIC_WITH_BAYONET_B34, "B34"},
});
constexpr auto framerateCodes = enumTable<Framerate::Item, std::string_view>({
    {Framerate::FPS_8_57, "9"},
    {Framerate::FPS_30, "30"},
    {Framerate::FPS_60, "60"},
});

// The fields are sensor, core type, detector sensitivity, focus and frame rate; parseArticleNumber
// reads parts 0 to 4 in that order.
constexpr std::size_t FIELD_COUNT = 5;

// The item whose code equals the part exactly (blanks included), or "Article number error" naming
// the field.
template <typename Table>
ValueResult<TableItem<Table>> decodeField(const Table& codes, const std::string& part, const char* fieldName)
{
    // A linear search in table order; the part is compared exactly as given, so any cleaning must
    // happen before this call.
    for (const auto& [item, code] : codes) {
        if (code == part) {
            return item;
        }
    }
    return ValueResult<TableItem<Table>>::createError("Article number error",
                                                      format("invalid {}: {}", fieldName, part));
}

template <typename Table>
std::string patternGroup(const Table& codes)
{
    std::vector<std::string> alternatives;
    for (const auto& [item, code] : codes) {
        alternatives.emplace_back(code);
    }
    // Codes are joined in table order, so the focus table gives "(H25|H34|E25|E34|B25|B34)".
    return format("({})", joinStrings(alternatives, "|"));
}

std::vector<std::string> splitAtDashes(const std::string& text)
{
    std::vector<std::string> parts;
    // Empty parts are kept: "A--B" gives "A", "", "B", and a trailing dash adds an empty last
    // part. The part count is therefore the dash count plus one.
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = text.find('-', start);
        if (dash == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
}

} // namespace

ValueResult<std::string> ArticleNumber::toString() const
{
    // Every item of every field has a code, so only a field holding an error can fail.
    for (const VoidResult& field : {sensor.toVoidResult(), coreType.toVoidResult(),
                                    detectorSensitivity.toVoidResult(), focus.toVoidResult(),
                                    framerate.toVoidResult()}) {
        // The failed field's message, detail and specific info are passed on unchanged.
        if (!field.isOk()) {
            return ValueResult<std::string>::createError(field.getMessage(), field.getDetail(),
                                                         field.getSpecificInfo());
        }
    }
    // codes.at throws std::out_of_range for an item that has no row in its table.
    auto code = [](const auto& codes, const auto& field) { return std::string(codes.at(field.value())); };
    return joinStrings({code(sensorCodes, sensor), code(coreTypeCodes, coreType),
                        code(detectorSensitivityCodes, detectorSensitivity), code(focusCodes, focus),
                        code(framerateCodes, framerate)},
                       "-");
}

std::string ArticleNumber::getExpectedPattern()
{
    // Each group lists the codes of the same table the parser looks that field up in.
    return format("^{}$", joinStrings({patternGroup(sensorCodes), patternGroup(coreTypeCodes),
                                       patternGroup(detectorSensitivityCodes), patternGroup(focusCodes),
                                       patternGroup(framerateCodes)},
                                      "-"));
}

ValueResult<ArticleNumber> parseArticleNumber(const std::string& text)
{
    // Texts read from a core may end in line ends or zero bytes and may be in lower case.
    const std::vector<std::string> parts = splitAtDashes(toPrintableUpper(text));
    // The error detail shows the text as the caller gave it, not the cleaned one.
    if (parts.size() != FIELD_COUNT) {
        return ValueResult<ArticleNumber>::createError(
            "Invalid format", format("{}\nExpected pattern: {}", text, ArticleNumber::getExpectedPattern()));
    }

    // After a failure, the fields not yet reached keep their defaults, but the number is then
    // discarded.
    ArticleNumber number;
    std::optional<VoidResult> firstError;
    // Fields are decoded in order and decoding stops at the first failure.
    auto decode = [&](auto& field, const auto& codes, std::size_t index, const char* fieldName) {
        if (firstError) {
            return;
        }
        // For "dod640-r-p-h25-30", the cleaned parts give DOD640, RADIOMETRIC,
        // PERFORMANCE_NETD_50MK, MANUAL_H25 and FPS_30.
        field = decodeField(codes, parts[index], fieldName);
        if (!field.isOk()) {
            firstError = field.toVoidResult();
        }
    };
    decode(number.sensor, sensorCodes, 0, "sensor");
    decode(number.coreType, coreTypeCodes, 1, "core type");
    decode(number.detectorSensitivity, detectorSensitivityCodes, 2, "detector sensitivity");
    decode(number.focus, focusCodes, 3, "focus");
    decode(number.framerate, framerateCodes, 4, "framerate");
    if (firstError) {
        // Only the message and detail of the first error are copied into the result.
        return ValueResult<ArticleNumber>::createError(firstError->getMessage(), firstError->getDetail());
    }
    return number;
}

ValueResult<ArticleNumber> parseArticleNumberOfSensor(const std::string& text, Sensor::Item expected)
{
    ValueResult<ArticleNumber> parsed = parseArticleNumber(text);
    if (!parsed.isOk()) {
        return parsed;
    }
    const ValueResult<Sensor::Item>& sensor = parsed.value().sensor;
    if (!sensor.isOk()) {
        return errorAs<ArticleNumber>(sensor);
    }
    if (sensor.value() != expected) {
        // The detail prints the two item numbers, not their codes.
        return ValueResult<ArticleNumber>::createError(
            "Invalid article number!",
            format("sensor type: {} expected: {}", static_cast<int>(sensor.value()), static_cast<int>(expected)));
    }
    return parsed;
}

double framerateToFps(Framerate::Item framerate)
{
    switch (framerate) {
    case Framerate::FPS_8_57:
        return 8.57;
    case Framerate::FPS_30:
        return 30.0;
    case Framerate::FPS_60:
        return 60.0;
    }
    // Reached only by a value outside the three named classes, such as a number cast to
    // Framerate::Item.
    return std::numeric_limits<double>::quiet_NaN();
}

double sensorCintToGain(SensorCint::Item cint)
{
    static constexpr double gains[] = {1.0, 1.18, 1.44, 1.86, 2.6, 4.3, 6.0, 3.0, 2.0, 1.5, 1.2, 1.0};
    // The item's number indexes the gain table directly, so a setting's gain depends on its
    // position; any number past the twelfth entry gives 1.0.
    const std::size_t index = cint;
    return index < std::size(gains) ? gains[index] : 1.0;
}

} // namespace core
