#pragma once
// The identity of a 640-class core: its article number with the five fields it names, its serial
// number with the production date its last digits give, and the lens's serial number and article
// code. Both 640-class property sets register these through the builders below.

#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "core/base/result.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/properties/property_values.h"
#include "core/types/article_number.h"

namespace core {

// The article-number register and the serial-number registers are 32 bytes of zero-padded text.
inline constexpr std::size_t IDENTITY_TEXT_SIZE_640 = 32;

// Midnight on day 1 of the month the last four characters give as YYMM (year 2000 + YY).
// "Invalid serial number!" ("too short") below 4 characters; "Invalid date!" with "year is not a
// number", "month is not a number" or "month is out of range".
ValueResult<boost::posix_time::ptime> parseProductionDate(const std::string& serialNumber);

// At most 32 bytes ("Serial number too long"), the form 12345-678-YYMM ("Invalid format"), and a
// production date in the last four digits.
VoidResult validateSerialNumber640(const std::string& text);
// At most 32 bytes and one of the lens codes L-VAZ-(35|25|14|7)-WB-(11|12).
VoidResult validateLensArticleCode640(const std::string& text);

// The production date shown for a serial number, for example "March 2021". No serial number gives
// no date; a failed one "Serial number error!"; fewer than 5 characters "Invalid serial number!".
OptionalResult<std::string> productionDateFromSerial640(const OptionalResult<std::string>& serialNumber);

// The article number read from its register: text with control bytes removed, parsed, and refused
// with "Invalid article number!" ("sensor type: {} expected: 0") unless it names the 640-class sensor.
ValueResult<ArticleNumber> articleNumberFromText640(const std::string& text);

// The article number and the identifiers of its five field properties, in field order.
struct ArticleNumberIds640 {
    PropertyId articleNumber;
    PropertyId sensor;
    PropertyId coreType;
    PropertyId detectorSensitivity;
    PropertyId focus;
    PropertyId maxFramerate;
};

// The CURRENT article number and its fields, or the IN_FLASH ones.
ArticleNumberIds640 articleNumberIds640(bool inFlash);

// The article number first, then its sensor, core type, sensitivity, focus and framerate fields, all
// with the article number's access. Writing a higher framerate class is refused while FPS_LOCK is set.
std::vector<ValueAdapterPair> makeArticleNumberAdapters640(const BuilderContext640& context,
                                                           const std::shared_ptr<PropertyValues>& values,
                                                           const ArticleNumberIds640& ids, const AddressRange& range,
                                                           const AccessPairs640& access);

// A serial-number register checked with validateSerialNumber640; the transform shapes the text the
// core gives and the text written.
ValueAdapterPair makeSerialNumberAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                            const AccessPairs640& access, const RegisterTransform<std::string>& transform);

// PRODUCTION_DATE from the already registered SERIAL_NUMBER_CURRENT; read-only, main firmware.
ValueAdapterPair makeProductionDateAdapter640(const BuilderContext640& context,
                                              const std::shared_ptr<PropertyValues>& values,
                                              const std::shared_ptr<PropertyAdapterBase>& serialNumber);

} // namespace core
