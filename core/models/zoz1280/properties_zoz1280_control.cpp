// The identity and housekeeping registers of the 1280-class core: the status word and the login role
// it implies, temperatures, serial number, frame-rate lock, the article number with its five fields,
// the plug-in type, the firmware version and the LED brightness.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "core/adapters/property_adapter_article_number.h"
#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/models/common640/login_role_640.h"
#include "core/models/zoz1280/access_flags_zoz1280.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/models/zoz1280/register_conversions_zoz1280.h"
#include "core/properties/framerate_rule.h"
#include "core/types/article_number.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

using namespace access_zoz1280;

// One 32-bit word, with first and last byte address both included.
constexpr AddressRange FIRMWARE_VERSION_RANGE{0x100, 0x103};
// Bounds shared by both temperature properties: absolute zero in Celsius up to 1000.
constexpr double LOWEST_TEMPERATURE = -273.15;
constexpr double HIGHEST_TEMPERATURE = 1000.0;

// The given items of E with their display texts; an item outside E's table is a programming error.
template <typename E>
std::map<typename E::Item, std::string> itemNames(std::initializer_list<typename E::Item> items)
{
    std::map<typename E::Item, std::string> names;
    for (const auto item : items) {
        names.emplace(item, std::string(E::nameTable.at(item).displayText));
    }
    return names;
}

// Reads the article-number range as text and parses it. A read error is passed on as an
// ArticleNumber error; parse results come from articleNumberFromRegisterText.
ValueResult<ArticleNumber> readArticleNumber(connection::IDeviceInterface* device)
{
    const ValueResult<std::string> text =
        PropertiesZoz1280::readDeviceString(device, PropertiesZoz1280::ARTICLE_NUMBER_RANGE);
    if (!text.isOk()) {
        return errorAs<ArticleNumber>(text);
    }
    return articleNumberFromRegisterText(text.value());
}

// major = bits 31-24, minor = bits 23-16, patch = bits 15-0.
ValueResult<Version> readFirmwareVersion(connection::IDeviceInterface* device)
{
    const ValueResult<std::uint32_t> word = connection::readWord(device, FIRMWARE_VERSION_RANGE);
    if (!word.isOk()) {
        return errorAs<Version>(word);
    }
    const std::uint32_t w = word.value();
    // For example, word 0x01020003 gives 1, 2 and 3: shifting by 24 leaves 0x01, shifting by 16
    // and masking with 0xFF leaves 0x02, and the low 16 bits are 0x0003.
    return Version(w >> 24, (w >> 16) & 0xFF, w & 0xFFFF);
}

} // namespace

void PropertiesZoz1280::addControlAdapters()
{
    // Status and login role share this status function, which allows no writes in any mode.
    const StatusFunction readOnly = createStatusFunction(MAIN, BOTH, NO, NEVER);
    // There is no validator, and the shown text is the status word's readiness detail. The reader
    // wraps the raw word in StatusZoz1280, and there is no writer.
    addValueAdapter(std::make_shared<PropertyValue<StatusZoz1280>>(
                        Ids::STATUS, nullptr, [](const StatusZoz1280& status) { return status.readyDetail(); }),
                    std::make_shared<PropertyAdapterValueDeviceSimple<StatusZoz1280>>(
                        Ids::STATUS, readOnly, taskCreator(), AddressRanges(STATUS_RANGE),
                        [](connection::IDeviceInterface* device) -> ValueResult<StatusZoz1280> {
                            const ValueResult<std::uint32_t> word = connection::readWord(device, STATUS_RANGE);
                            if (!word.isOk()) {
                                return errorAs<StatusZoz1280>(word);
                            }
                            return StatusZoz1280(word.value());
                        },
                        nullptr));
    // Status bit 31 selects both the device type and the role, so the role follows the device type.
    const ValueAdapterPair loginRole = makeLoginRoleAdapter640<StatusZoz1280>(*this, readOnly);
    addValueAdapter(loginRole.value, loginRole.adapter);
}

void PropertiesZoz1280::addGeneralAdapters()
{
    addDoubleDeviceValueSimpleAdapter(Ids::FPGA_BOARD_TEMPERATURE, {0x108, 0x10B}, MAIN, BOTH, NO, NEVER,
                                      LOWEST_TEMPERATURE, HIGHEST_TEMPERATURE, celsiusFromCentikelvin, {});
    addDoubleDeviceValueSimpleAdapter(Ids::SHUTTER_TEMPERATURE, {0x10C, 0x10F}, MAIN, BOTH, NO, NEVER,
                                      LOWEST_TEMPERATURE, HIGHEST_TEMPERATURE, celsiusFromCentikelvin, {});
    // 0x110 to 0x12F is 32 addresses, or eight words of text. Only an administrator may write it.
    addStringDeviceValueSimpleAdapter(Ids::SERIAL_NUMBER_CURRENT, {0x110, 0x12F}, MAIN, BOTH, MAIN, ADMIN);
    // The frame-rate lock is read-only, yet the article-number validator below reads it.
    addBoolDeviceValueSimpleAdapter(Ids::FPS_LOCK, {0x15C, 0x15F}, 0x1, MAIN, BOTH, NO, NEVER);

    // The writer turns the article number back into text and writes it over the same range it is
    // read from. An article number that cannot be turned into text fails before anything is
    // written.
    const StringWriter writeText = createStringWriter(ARTICLE_NUMBER_RANGE);
    const StatusFunction articleStatus = createStatusFunction(MAIN, BOTH, MAIN, ADMIN);
    auto article = std::make_shared<PropertyAdapterArticleNumber>(
        Ids::ARTICLE_NUMBER_CURRENT, articleStatus, taskCreator(), AddressRanges(ARTICLE_NUMBER_RANGE),
        readArticleNumber,
        [writeText](connection::IDeviceInterface* device, const ArticleNumber& value) {
            const ValueResult<std::string> text = value.toString();
            if (!text.isOk()) {
                return text.toVoidResult();
            }
            return writeText(device, text.value());
        },
        [](const ArticleNumber& value, const PropertyValues::Transaction& transaction) {
            // The article's frame rate is checked against FPS_LOCK from the same transaction.
            // FPS_LOCK is listed as the one property this validator depends on.
            return framerateLockValidator(transaction.getValue<bool>(Ids::FPS_LOCK), value.framerate);
        },
        std::set<PropertyId>{Ids::FPS_LOCK});
    // The display text is empty when the article number cannot be turned into text.
    addValueAdapter(std::make_shared<PropertyValue<ArticleNumber>>(Ids::ARTICLE_NUMBER_CURRENT, nullptr,
                                                                   [](const ArticleNumber& value) {
                                                                       const ValueResult<std::string> text =
                                                                           value.toString();
                                                                       return text.isOk() ? text.value()
                                                                                          : std::string();
                                                                   }),
                    article);

    // Registers one enum property per article-number field, all sharing articleStatus and so
    // writable only as administrator. The allowed items limit the choices, the member pointer
    // picks the field of the shared article adapter, and start is passed through to the component.
    const auto addComponent = [&]<typename E>(PropertyId id, ValueResult<typename E::Item> ArticleNumber::*field,
                                              std::initializer_list<typename E::Item> allowed,
                                              typename E::Item start) {
        using Item = typename E::Item;
        addValueAdapter(std::make_shared<PropertyValueEnum<Item>>(id, itemNames<E>(allowed)),
                        std::make_shared<PropertyAdapterValueComponent<Item, PropertyAdapterArticleNumber>>(
                            id, articleStatus, getPropertyValues(), article, field, start));
    };
    // Sensor, detector sensitivity and focus each allow a single item. Core type and maximum frame
    // rate allow two.
    addComponent.template operator()<Sensor>(Ids::SENSOR_TYPE_CURRENT, &ArticleNumber::sensor, {Sensor::ZOZ1280},
                                             Sensor::ZOZ1280);
    addComponent.template operator()<Core>(Ids::CORE_TYPE_CURRENT, &ArticleNumber::coreType,
                                           {Core::RADIOMETRIC, Core::NON_RADIOMETRIC}, Core::NON_RADIOMETRIC);
    addComponent.template operator()<DetectorSensitivity>(
        Ids::DETECTOR_SENSITIVITY_CURRENT, &ArticleNumber::detectorSensitivity,
        {DetectorSensitivity::PERFORMANCE_NETD_50MK}, DetectorSensitivity::PERFORMANCE_NETD_50MK);
    addComponent.template operator()<Focus>(Ids::FOCUS_TYPE_CURRENT, &ArticleNumber::focus, {Focus::MANUAL_H34},
                                            Focus::MANUAL_H34);
    addComponent.template operator()<Framerate>(Ids::MAX_FRAMERATE_CURRENT, &ArticleNumber::framerate,
                                                {Framerate::FPS_8_57, Framerate::FPS_30}, Framerate::FPS_8_57);

    // Plugin type and firmware version are read-only.
    addEnumDeviceValueSimpleAdapter<PluginZoz1280>(Ids::PLUGIN_TYPE, {0x104, 0x107}, MAIN, BOTH, NO, NEVER, {});
    addValueAdapter(std::make_shared<PropertyValue<Version>>(Ids::MAIN_FIRMWARE_VERSION),
                    std::make_shared<PropertyAdapterValueDeviceSimple<Version>>(
                        Ids::MAIN_FIRMWARE_VERSION, createStatusFunction(MAIN, BOTH, NO, NEVER), taskCreator(),
                        AddressRanges(FIRMWARE_VERSION_RANGE), readFirmwareVersion, nullptr));
    // Red is limited to 1 to 7, while green and blue allow 0 to 7. Mask 0x7 keeps three bits,
    // enough for 7.
    addUnsignedDeviceValueSimpleAdapter(Ids::LED_R_BRIGHTNESS_CURRENT, {0x150, 0x153}, 0x7, MAIN, BOTH, MAIN, BOTH, 1,
                                        7);
    addUnsignedDeviceValueSimpleAdapter(Ids::LED_G_BRIGHTNESS_CURRENT, {0x154, 0x157}, 0x7, MAIN, BOTH, MAIN, BOTH, 0,
                                        7);
    addUnsignedDeviceValueSimpleAdapter(Ids::LED_B_BRIGHTNESS_CURRENT, {0x158, 0x15B}, 0x7, MAIN, BOTH, MAIN, BOTH, 0,
                                        7);
}

} // namespace core
