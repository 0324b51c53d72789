#pragma once
// The core's article number (its order code, for example "DOD640-R-P-H25-30") parsed into the five
// facts it names, and the facts derived from its fields. Owned by value by whoever read it.

#include <string>

#include "core/types/enumerations.h"
#include "core/base/result.h"

namespace core {

class ArticleNumber {
public:
    // The five codes joined with "-"; the first field that holds an error makes the result that error.
    ValueResult<std::string> toString() const;

    // "^(DOD640|ZOZ1280)-(R|N)-(P|S|U)-(H25|...|B34)-(9|30|60)$", shown in the parse error only.
    static std::string getExpectedPattern();

    // Every field equal as a result: a field holding an error equals only the same error.
    friend bool operator==(const ArticleNumber&, const ArticleNumber&) = default;

    // Made without arguments: DOD640, non-radiometric, the first sensitivity, focus and frame-rate class.
    ValueResult<Sensor::Item> sensor = Sensor::DOD640;
    ValueResult<Core::Item> coreType = Core::NON_RADIOMETRIC;
    ValueResult<DetectorSensitivity::Item> detectorSensitivity = DetectorSensitivity::PERFORMANCE_NETD_50MK;
    ValueResult<Focus::Item> focus = Focus::MANUAL_H25;
    ValueResult<Framerate::Item> framerate = Framerate::FPS_8_57;
};

// Cleans the text (core::toPrintableUpper), splits it at "-" into exactly five parts and decodes them
// in field order; the first part without a code decides the error. Errors: "Invalid format" with
// "{text}\nExpected pattern: {pattern}", or "Article number error" with "invalid <field>: {part}".
ValueResult<ArticleNumber> parseArticleNumber(const std::string& text);

// The article number a core of the sensor `expected` stores: the parser's errors, the sensor field's
// error, or "Invalid article number!" ("sensor type: {} expected: {}", the two item numbers) for an
// article number of another sensor.
ValueResult<ArticleNumber> parseArticleNumberOfSensor(const std::string& text, Sensor::Item expected);

// Frames per second of a frame-rate class; NaN outside the table.
double framerateToFps(Framerate::Item framerate);

// Signal gain of a C_INT setting; 1.0 outside the table.
double sensorCintToGain(SensorCint::Item cint);

} // namespace core
