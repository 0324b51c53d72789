#pragma once
// The register maps of the 640-class cores as tables. A row names a static property, the register
// behind it, the builder that binds it with the builder's parameters, its access pairs, and its
// start-up copy in flash (the _IN_FLASH twin at 0xD0800000 + the register's address, registered right
// after it with the same builder). Each model writes its map as one table of these rows; its set
// registers the rows group by group, each group in row order, through addRegisterRows640.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/bolometer_temperature_640.h"
#include "core/models/common640/composite_builders_640.h"
#include "core/models/common640/identity_640.h"
#include "core/models/common640/rules_640.h"
#include "core/types/property_ids.h"

namespace core {

enum class RegisterGroup640 : std::uint8_t {
    GENERAL,
    NUC,
    LINK,
    VIDEO,
    BOLOMETER,
    FILTERS,
    DEAD_PIXELS,
    FOCUS,
    PRESETS,
};

enum class RegisterKind640 : std::uint8_t {
    BOOL,        // bit 0 of the word (mask); writes store the whole word 1 or 0
    UNSIGNED,    // word AND mask, within minimum..maximum
    SIGNED,      // the whole word, within minimum..maximum
    STRING,      // the register's bytes as text
    MCP9804,     // the temperature sensor's fixed point (signedFormat), within minimum..maximum
    FIXED_POINT, // an unsigned fixed-point field, within minimum..maximum
    VERSION,     // major, minor and patch in one word
    ENUM,        // an enumeration register (makeEnum)
    CINT,        // the integration capacitance, with the transform to an item the core holds
    TEST_PATTERN, // the image generator, with the check of the user's test patterns
    FRAMERATE,   // a framerate (the model's framerate builder; partners[0] is its maximum)
    VIDEO_FORMAT, // the video format (the model's video-format builder)
    IMAGE_FLIP,  // the flip composite with its components (partners: horizontal, vertical)
    CONBRIGHT,   // the contrast-brightness composite with its components (partners: contrast, brightness)
    BOLOMETER_TEMPERATURE, // computed from CURRENT_VOFF_DAC and BOLOMETER_TEMPERATURE_ADC
    SERIAL_NUMBER,   // the core's serial number, checked for its form, shaped by the model's transform
    PRODUCTION_DATE, // derived from SERIAL_NUMBER_CURRENT, registered after it
    ARTICLE_NUMBER,  // the article number with its five fields (CURRENT or IN_FLASH by the row's id)
};

using EnumBuilder640 = ValueAdapterPair (*)(const BuilderContext640&, PropertyId, const AddressRange&,
                                            const AccessPairs640&);

template <typename E>
ValueAdapterPair buildEnumRow640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                 const AccessPairs640& access)
{
    return makeEnumAdapter640<E>(context, id, range, access, {}, {});
}

struct RegisterRow640 {
    static constexpr std::uint32_t FLASH_TWIN_OFFSET = 0xD0800000;

    RegisterGroup640 group = RegisterGroup640::GENERAL;
    PropertyId id = PropertyIds::STATUS;
    RegisterKind640 kind = RegisterKind640::BOOL;
    std::optional<AddressRange> range;
    AccessPairs640 access;
    std::optional<PropertyId> twin;
    std::optional<AccessPairs640> twinAccess; // only where the twin's access differs
    std::uint32_t mask = 0;
    double minimum = 0;
    double maximum = 0;
    bool signedFormat = false;
    FixedPointField640 field;
    EnumBuilder640 makeEnum = nullptr;
    std::array<std::optional<PropertyId>, 2> partners{};
    std::array<std::optional<PropertyId>, 2> twinPartners{};
    VoidResult (*validateText)(const std::string&) = nullptr; // STRING rows: the text's check, if any

    std::optional<AddressRange> twinRange() const
    {
        if (!twin || !range) {
            return std::nullopt;
        }
        return AddressRange{FLASH_TWIN_OFFSET + range->firstAddress, FLASH_TWIN_OFFSET + range->lastAddress};
    }
    AccessPairs640 flashAccess() const { return twinAccess.value_or(access); }
};

// The makers the model tables are written with, and the access pairs they use (read d/m, write d/m).
namespace rows640 {

inline constexpr AccessPairs640 ANY_READ{DeviceFlags640::ANY, ModeFlags640::ANY, DeviceFlags640::NONE,
                                         ModeFlags640::NONE}; // 3/3 0/0
inline constexpr AccessPairs640 ANY_RW{DeviceFlags640::ANY, ModeFlags640::ANY, DeviceFlags640::ANY,
                                       ModeFlags640::ANY}; // 3/3 3/3
inline constexpr AccessPairs640 MAIN_READ{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::NONE,
                                          ModeFlags640::NONE}; // 1/3 0/0
inline constexpr AccessPairs640 MAIN_RW{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN,
                                        ModeFlags640::ANY}; // 1/3 1/3
inline constexpr AccessPairs640 ADMIN_WRITE{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN,
                                            ModeFlags640::ADMIN}; // 1/3 1/1
inline constexpr AccessPairs640 LOADER_RW{DeviceFlags640::LOADER, ModeFlags640::OTHER, DeviceFlags640::LOADER,
                                          ModeFlags640::OTHER}; // 2/2 2/2

// One register word, and a register's start-up copy in flash where that copy is a property of its
// own rather than a twin.
constexpr AddressRange word(std::uint32_t address)
{
    return {address, address + 3};
}
constexpr AddressRange flashWord(std::uint32_t address)
{
    return word(RegisterRow640::FLASH_TWIN_OFFSET + address);
}

RegisterRow640 make(RegisterGroup640 group, PropertyId id, RegisterKind640 kind, std::optional<AddressRange> range,
                    AccessPairs640 access);
RegisterRow640 text(RegisterGroup640 group, PropertyId id, AddressRange range, AccessPairs640 access,
                    VoidResult (*validateText)(const std::string&));
RegisterRow640 boolean(RegisterGroup640 group, PropertyId id, AddressRange range, AccessPairs640 access);
RegisterRow640 unsignedRow(RegisterGroup640 group, PropertyId id, AddressRange range, std::uint32_t mask,
                           double minimum, double maximum, AccessPairs640 access);
RegisterRow640 signedRow(RegisterGroup640 group, PropertyId id, AddressRange range, double minimum, double maximum,
                         AccessPairs640 access);
RegisterRow640 mcp9804(RegisterGroup640 group, PropertyId id, AddressRange range, bool signedFormat, double minimum,
                       double maximum, AccessPairs640 access);
RegisterRow640 fixedPoint(RegisterGroup640 group, PropertyId id, AddressRange range, FixedPointField640 field,
                          double minimum, double maximum, AccessPairs640 access);
// The twin; with access pairs of its own where given, else the row's.
RegisterRow640 withTwin(RegisterRow640 row, PropertyId twin, std::optional<AccessPairs640> twinAccess = std::nullopt);
RegisterRow640 withPartners(RegisterRow640 row, std::array<std::optional<PropertyId>, 2> partners,
                            std::array<std::optional<PropertyId>, 2> twinPartners = {});

template <typename E>
RegisterRow640 enumeration(RegisterGroup640 group, PropertyId id, AddressRange range, AccessPairs640 access,
                           RegisterKind640 kind = RegisterKind640::ENUM)
{
    RegisterRow640 row = make(group, id, kind, range, access);
    row.makeEnum = &buildEnumRow640<E>;
    return row;
}

} // namespace rows640

// One property of a row: the row's RAM property, or its flash twin with the twin's own partners. Set
// is the model's property set; it offers builderContext(), registerPair(pair), getLastDeviceType(),
// and the builders the models make their own way: addCintAdapter(id, range, writable),
// addFramerateAdapter(id, range, maximum), addVideoFormatAdapter(id, range, access) and
// serialNumberTransform().
template <typename Set>
void addRegisterProperty640(Set& set, const RegisterRow640& row, PropertyId id, const AddressRange& range,
                            const AccessPairs640& access, const std::array<std::optional<PropertyId>, 2>& partners)
{
    using Kind = RegisterKind640;
    const BuilderContext640 context = set.builderContext();
    const auto registerAll = [&set](const std::vector<ValueAdapterPair>& pairs) {
        for (const ValueAdapterPair& pair : pairs) {
            set.registerPair(pair);
        }
    };
    switch (row.kind) {
    case Kind::BOOL:
        set.registerPair(makeBoolAdapter640(context, id, range, row.mask, access));
        break;
    case Kind::UNSIGNED:
        set.registerPair(makeUnsignedAdapter640(context, id, range, row.mask, access,
                                                static_cast<unsigned int>(row.minimum),
                                                static_cast<unsigned int>(row.maximum)));
        break;
    case Kind::SIGNED:
        set.registerPair(makeSignedAdapter640(context, id, range, access, static_cast<int>(row.minimum),
                                              static_cast<int>(row.maximum)));
        break;
    case Kind::STRING:
        set.registerPair(makeStringAdapter640(context, id, range, access,
                                              row.validateText ? PropertyValue<std::string>::Validator(row.validateText)
                                                               : PropertyValue<std::string>::Validator(),
                                              {}));
        break;
    case Kind::SERIAL_NUMBER:
        set.registerPair(makeSerialNumberAdapter640(context, id, range, access, Set::serialNumberTransform()));
        break;
    case Kind::PRODUCTION_DATE:
        set.registerPair(makeProductionDateAdapter640(context, set.getPropertyValues(),
                                                      set.getAdapters().at(PropertyIds::SERIAL_NUMBER_CURRENT)));
        break;
    case Kind::ARTICLE_NUMBER:
        registerAll(makeArticleNumberAdapters640(context, set.getPropertyValues(),
                                                 articleNumberIds640(id == PropertyIds::ARTICLE_NUMBER_IN_FLASH), range,
                                                 access));
        break;
    case Kind::MCP9804:
        set.registerPair(makeMcp9804Adapter640(context, id, range, access, row.signedFormat, row.minimum, row.maximum));
        break;
    case Kind::FIXED_POINT:
        set.registerPair(makeFixedPointAdapter640(context, id, range, access, row.field, row.minimum, row.maximum));
        break;
    case Kind::VERSION:
        set.registerPair(makeVersionAdapter640(context, id, range));
        break;
    case Kind::ENUM:
        set.registerPair(row.makeEnum(context, id, range, access));
        break;
    case Kind::CINT:
        set.addCintAdapter(id, range, access.hasWriter());
        break;
    case Kind::TEST_PATTERN:
        set.registerPair(makeEnumAdapter640<ImageGenerator>(
            context, id, range, access,
            [&set, admin = context.model.admin](const ImageGenerator::Item& item) {
                return checkTestPattern640(item, set.getLastDeviceType(), admin);
            },
            {}));
        break;
    case Kind::FRAMERATE:
        set.addFramerateAdapter(id, range, partners[0]);
        break;
    case Kind::VIDEO_FORMAT:
        set.addVideoFormatAdapter(id, range, access);
        break;
    case Kind::IMAGE_FLIP:
        registerAll(makeImageFlipAdapters640(context, set.getPropertyValues(), id, partners[0].value(),
                                             partners[1].value(), range, access));
        break;
    case Kind::CONBRIGHT:
        registerAll(makeConbrightAdapters640(context, set.getPropertyValues(), id, partners[0].value(),
                                             partners[1].value(), range, access));
        break;
    case Kind::BOLOMETER_TEMPERATURE:
        set.registerPair(makeBolometerTemperatureAdapter640(set, context.statusFunction(access)));
        break;
    }
}

// The rows of the group, in table order, each followed by its flash twin.
template <typename Set>
void addRegisterRows640(Set& set, std::span<const RegisterRow640> rows, RegisterGroup640 group)
{
    for (const RegisterRow640& row : rows) {
        if (row.group != group) {
            continue;
        }
        addRegisterProperty640(set, row, row.id, row.range.value_or(AddressRange{}), row.access, row.partners);
        if (const std::optional<AddressRange> twinRange = row.twinRange()) {
            addRegisterProperty640(set, row, *row.twin, *twinRange, row.flashAccess(), row.twinPartners);
        }
    }
}

} // namespace core
