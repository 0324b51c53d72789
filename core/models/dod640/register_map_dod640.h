#pragma once
// The register map of the Dod640: every static property the set registers, with the register behind
// it, the builder that binds it and the builder's parameters, its access pairs, and its persistent
// copy in flash (the _IN_FLASH twin at 0xD0800000 + the register's address, registered right after
// it with the same builder). The set registers the rows group by group, each group in row order.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/models/common640/adapter_builders_640.h"
#include "core/types/property_ids.h"

namespace core {

enum class RegisterGroupDod640 : std::uint8_t {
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

enum class RegisterKindDod640 : std::uint8_t {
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
    FRAMERATE,   // a framerate, checked against the maximal framerate (partners[0])
    VIDEO_FORMAT, // the video format, checked against the plug-in type
    IMAGE_FLIP,  // the flip composite with its components (partners: horizontal, vertical)
    CONBRIGHT,   // the contrast-brightness composite with its components (partners: contrast, brightness)
    BOLOMETER_TEMPERATURE, // computed from CURRENT_VOFF_DAC and BOLOMETER_TEMPERATURE_ADC
    SERIAL_NUMBER,   // the core's serial number, checked for its form and production date
    PRODUCTION_DATE, // derived from SERIAL_NUMBER_CURRENT, registered before it is needed
    ARTICLE_NUMBER,  // the article number with its five fields (CURRENT or IN_FLASH by the row's id)
};

using EnumBuilderDod640 = ValueAdapterPair (*)(const BuilderContext640&, PropertyId, const AddressRange&,
                                               const AccessPairs640&);

template <typename E>
ValueAdapterPair buildEnumRowDod640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                    const AccessPairs640& access)
{
    return makeEnumAdapter640<E>(context, id, range, access, {}, {});
}

struct RegisterRowDod640 {
    static constexpr std::uint32_t FLASH_TWIN_OFFSET = 0xD0800000;

    RegisterGroupDod640 group = RegisterGroupDod640::GENERAL;
    PropertyId id = PropertyIds::STATUS;
    RegisterKindDod640 kind = RegisterKindDod640::BOOL;
    std::optional<AddressRange> range;
    AccessPairs640 access;
    std::optional<PropertyId> twin;
    std::optional<AccessPairs640> twinAccess; // only where the twin's access differs
    std::uint32_t mask = 0;
    double minimum = 0;
    double maximum = 0;
    bool signedFormat = false;
    FixedPointField640 field;
    EnumBuilderDod640 makeEnum = nullptr;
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

// All rows, groups in registration order.
std::span<const RegisterRowDod640> registerMapDod640();

} // namespace core
