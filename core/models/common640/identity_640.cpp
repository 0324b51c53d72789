/*
 * Checks, parses and registers the identity texts of a 640-class core. Serial numbers must match a
 * fixed pattern and end in a YYMM date, which parseProductionDate turns into a time and
 * productionDateFromSerial640 turns into a month-and-year text for the derived PRODUCTION_DATE
 * property. The article number is read as zero-padded text from one address range and parsed for
 * the 640-class sensor. One adapter exposes it, and five field properties each take their part
 * from that adapter, so the fields follow its single read and write. Writing the article number is
 * checked against the framerate lock.
 */
#include "core/models/common640/identity_640.h"

#include <array>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/regex.hpp>

#include "core/adapters/property_adapter_article_number.h"
#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_derived.h"
#include "core/base/format.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/properties/framerate_rule.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

// Five digits, three digits and four digits joined by dashes. The last four are the YYMM
// production date that parseProductionDate checks separately.
const char* const SERIAL_NUMBER_PATTERN = "^[0-9]{5}-[0-9]{3}-[0-9]{4}$";
// Only the listed lens codes pass, and any other suffix or prefix is refused.
const char* const LENS_ARTICLE_PATTERN = "^L-VAZ-(35|25|14|7)-WB-(11|12)$";
// This is one more than the four characters parseProductionDate needs, so a four-character serial
// number shows no date even though it would parse.
constexpr std::size_t PRODUCTION_DATE_MINIMUM_LENGTH = 5;

// Indexed by month number minus one, so month 1 gives "January" and month 12 gives "December".
constexpr std::array<const char*, 12> MONTH_NAMES{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

// Tests the ASCII range directly, so the result does not depend on the locale.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length check comes first, so an over-long text never reaches the pattern.
VoidResult checkTextAgainst(const std::string& text, const char* pattern)
{
    if (text.size() > IDENTITY_TEXT_SIZE_640) {
        return VoidResult::createError("Serial number too long",
                                       format("{}\nMax length: {}", text, IDENTITY_TEXT_SIZE_640));
    }
    // The pattern is compiled on every call. regex_match must cover the whole text, so a valid
    // text followed by extra characters is refused.
    if (!boost::regex_match(text, boost::regex(pattern))) {
        return VoidResult::createError("Invalid format", format("{}\nExpected pattern: {}", text, pattern));
    }
    return VoidResult::createOk();
}

// A number that cannot be rendered is shown as empty text instead of an error.
std::string articleNumberText(const ArticleNumber& value)
{
    const ValueResult<std::string> text = value.toString();
    return text.isOk() ? text.value() : std::string();
}

} // namespace

ValueResult<boost::posix_time::ptime> parseProductionDate(const std::string& serialNumber)
{
    using Result = ValueResult<boost::posix_time::ptime>;
    if (serialNumber.size() < 4) {
        return Result::createError("Invalid serial number!", "too short");
    }
    // Only the tail is inspected, so any prefix is accepted here. The pattern check in
    // validateSerialNumber640 is what limits the form.
    const std::string digits = serialNumber.substr(serialNumber.size() - 4);
    if (!isDigit(digits[0]) || !isDigit(digits[1])) {
        return Result::createError("Invalid date!", "year is not a number");
    }
    if (!isDigit(digits[2]) || !isDigit(digits[3])) {
        return Result::createError("Invalid date!", "month is not a number");
    }
    // Two digits give years 00 to 99, which map to 2000 to 2099 below.
    const int year = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int month = (digits[2] - '0') * 10 + (digits[3] - '0');
    // Month 00 and months 13 to 99 are refused. The year needs no check because any two digits are
    // a valid year after 2000 is added.
    if (month < 1 || month > 12) {
        return Result::createError("Invalid date!", "month is out of range");
    }
    // Example: "12345-678-2103" gives year 21 and month 3, so the result is midnight on 1 March
    // 2021.
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(2000 + year),
                                                           static_cast<unsigned short>(month), 1));
}

VoidResult validateSerialNumber640(const std::string& text)
{
    // The form is checked first, so the date check only sees text whose last four characters are
    // digits. Only an out-of-range month such as "12345-678-2113" can fail there.
    const VoidResult form = checkTextAgainst(text, SERIAL_NUMBER_PATTERN);
    if (!form.isOk()) {
        return form;
    }
    return parseProductionDate(text).toVoidResult();
}

VoidResult validateLensArticleCode640(const std::string& text)
{
    return checkTextAgainst(text, LENS_ARTICLE_PATTERN);
}

OptionalResult<std::string> productionDateFromSerial640(const OptionalResult<std::string>& serialNumber)
{
    using Result = ValueResult<std::string>;
    // A serial number that was never read gives no date at all, instead of an error.
    if (!serialNumber) {
        return std::nullopt;
    }
    // The serial number's own error detail is not carried over, only "Serial number error!".
    if (!serialNumber.value().isOk()) {
        return Result::createError("Serial number error!", "");
    }
    const std::string& text = serialNumber.value().value();
    if (text.size() < PRODUCTION_DATE_MINIMUM_LENGTH) {
        return Result::createError("Invalid serial number!",
                                   format("date minimum length: {}", PRODUCTION_DATE_MINIMUM_LENGTH));
    }
    const ValueResult<boost::posix_time::ptime> date = parseProductionDate(text);
    if (!date.isOk()) {
        return errorAs<std::string>(date);
    }
    const boost::gregorian::date day = date.value().date();
    // Example: month 3 of 2021 indexes MONTH_NAMES at 2 and gives "March 2021".
    return Result(format("{} {}", MONTH_NAMES.at(day.month().as_number() - 1), static_cast<int>(day.year())));
}

ValueResult<ArticleNumber> articleNumberFromText640(const std::string& text)
{
    return parseArticleNumberOfSensor(text, Sensor::DOD640);
}

// Both sets keep the same order as the fields of ArticleNumberIds640, so the aggregate
// initialisers fill article number, sensor, core type, sensitivity, focus and framerate in that
// order.
ArticleNumberIds640 articleNumberIds640(bool inFlash)
{
    if (inFlash) {
        return {Ids::ARTICLE_NUMBER_IN_FLASH,         Ids::SENSOR_TYPE_IN_FLASH, Ids::CORE_TYPE_IN_FLASH,
                Ids::DETECTOR_SENSITIVITY_IN_FLASH, Ids::FOCUS_TYPE_IN_FLASH,  Ids::MAX_FRAMERATE_IN_FLASH};
    }
    return {Ids::ARTICLE_NUMBER_CURRENT,         Ids::SENSOR_TYPE_CURRENT, Ids::CORE_TYPE_CURRENT,
            Ids::DETECTOR_SENSITIVITY_CURRENT, Ids::FOCUS_TYPE_CURRENT,  Ids::MAX_FRAMERATE_CURRENT};
}

std::vector<ValueAdapterPair> makeArticleNumberAdapters640(const BuilderContext640& context,
                                                           const std::shared_ptr<PropertyValues>& values,
                                                           const ArticleNumberIds640& ids, const AddressRange& range,
                                                           const AccessPairs640& access)
{
    const PropertyAdapterBase::StatusFunction status = context.statusFunction(access);
    // Reads the whole range in one request. stringFromDeviceBytes turns the bytes into text before
    // parsing, and a read error is passed on as an article-number error.
    const auto reader = [range](connection::IDeviceInterface* device) -> ValueResult<ArticleNumber> {
        const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
        if (!bytes.isOk()) {
            return errorAs<ArticleNumber>(bytes);
        }
        return articleNumberFromText640(stringFromDeviceBytes(bytes.value()));
    };
    const auto writer = [range](connection::IDeviceInterface* device, const ArticleNumber& value) -> VoidResult {
        const ValueResult<std::string> text = value.toString();
        if (!text.isOk()) {
            return text.toVoidResult();
        }
        // The range is inclusive at both ends. For example, first 0x100 and last 0x11F give 32
        // bytes.
        const std::size_t size = range.lastAddress - range.firstAddress + 1;
        if (text.value().size() > size) {
            return VoidResult::createError("Article number too long",
                                           format("max length: {} value: {}", size, text.value()));
        }
        // Text shorter than the range is padded with zero bytes. A 20-character number in 32 bytes
        // is followed by 12 zeros, so no earlier text is left behind.
        std::vector<std::uint8_t> bytes(size, 0);
        std::copy(text.value().begin(), text.value().end(), bytes.begin());
        return connection::writeWords(device, std::span<const std::uint8_t>(bytes), range.firstAddress,
                                      ProgressController());
    };
    // The framerate field is always handed on as a present result: only the lock may be unknown.
    const auto lockCheck = [](const ArticleNumber& value, const PropertyValues::Transaction& transaction) {
        return framerateLockValidator(transaction.getValue<bool>(Ids::FPS_LOCK),
                                      OptionalResult<Framerate::Item>(value.framerate));
    };
    // Without writer access the adapter gets an empty Writer and is read-only. FPS_LOCK is named
    // as a dependency so the lock check sees its current value.
    auto article = std::make_shared<PropertyAdapterArticleNumber>(ids.articleNumber, status, context.taskCreator,
                                                                  AddressRanges(range), reader,
                                                                  access.hasWriter() ? PropertyAdapterArticleNumber::Writer(writer)
                                                                                     : PropertyAdapterArticleNumber::Writer(),
                                                                  lockCheck, std::set<PropertyId>{Ids::FPS_LOCK});
    std::vector<ValueAdapterPair> pairs;
    // The value property has no validator of its own and displays through articleNumberText.
    pairs.push_back({std::make_shared<PropertyValue<ArticleNumber>>(ids.articleNumber, nullptr, articleNumberText),
                     article});

    // A generic lambda that appends one enum value and one component adapter to pairs, which it
    // captures by reference. Each component reads and writes its field through the shared article
    // adapter, using start as its starting item.
    const auto component = [&]<typename E>(PropertyId id, ValueResult<typename E::Item> ArticleNumber::*field,
                                           std::map<typename E::Item, std::string> allowed,
                                           typename E::Item start) {
        using Item = typename E::Item;
        pairs.push_back({std::make_shared<PropertyValueEnum<Item>>(id, std::move(allowed)),
                         std::make_shared<PropertyAdapterValueComponent<Item, PropertyAdapterArticleNumber>>(
                             id, status, values, article, field, start)});
    };
    // Only DOD640 is offered for the sensor field, matching articleNumberFromText640, which
    // refuses any other sensor.
    component.template operator()<Sensor>(ids.sensor, &ArticleNumber::sensor, {{Sensor::DOD640, std::string(Sensor::nameTable.at(Sensor::DOD640).displayText)}},
                                          Sensor::DOD640);
    component.template operator()<Core>(ids.coreType, &ArticleNumber::coreType, enumItemNames<Core>(),
                                        Core::NON_RADIOMETRIC);
    component.template operator()<DetectorSensitivity>(ids.detectorSensitivity, &ArticleNumber::detectorSensitivity,
                                                       enumItemNames<DetectorSensitivity>(),
                                                       DetectorSensitivity::PERFORMANCE_NETD_50MK);
    component.template operator()<Focus>(ids.focus, &ArticleNumber::focus, enumItemNames<Focus>(), Focus::MANUAL_H25);
    component.template operator()<Framerate>(ids.maxFramerate, &ArticleNumber::framerate, enumItemNames<Framerate>(),
                                             Framerate::FPS_8_57);
    return pairs;
}

ValueAdapterPair makeSerialNumberAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                            const AccessPairs640& access, const RegisterTransform<std::string>& transform)
{
    // Reading and writing go through the common string adapter, with validateSerialNumber640
    // refusing any malformed text before it is written.
    return makeStringAdapter640(context, id, range, access, validateSerialNumber640, transform);
}

ValueAdapterPair makeProductionDateAdapter640(const BuilderContext640& context,
                                              const std::shared_ptr<PropertyValues>& values,
                                              const std::shared_ptr<PropertyAdapterBase>& serialNumber)
{
    // Readable in the main firmware in any mode, and never writable, because the date only follows
    // from the serial number.
    const AccessPairs640 readOnly{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::NONE, ModeFlags640::NONE};
    // The date is recomputed from the serial number adapter's value through
    // productionDateFromSerial640, so it follows every reread or rewrite of the serial number.
    return {std::make_shared<PropertyValue<std::string>>(Ids::PRODUCTION_DATE),
            std::make_shared<PropertyAdapterValueDerivedFrom1<std::string, std::string>>(
                Ids::PRODUCTION_DATE, context.statusFunction(readOnly), values,
                std::dynamic_pointer_cast<PropertyAdapterValue<std::string>>(serialNumber),
                [](const OptionalResult<std::string>& serial, const PropertyValues::Transaction&) {
                    return productionDateFromSerial640(serial);
                })};
}

} // namespace core
