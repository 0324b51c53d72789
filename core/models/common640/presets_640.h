#pragma once
// The calibration presets of the 640-class cores. A core keeps up to 16 presets in flash and does not publish
// where their attributes lie: it reports a table header (attributes per preset, number of presets) and answers,
// per preset and attribute, the attribute's address. From these the property set makes one property per preset and
// attribute (PRESET_<n>_<NAME>), each available only while the preset's identifier names a lens and a range. The
// lens-range properties show the presets the core selects by index as preset identifiers.
//
// Both 640-class models share all of this; a model supplies its builders through PresetBuilders640 and owns one
// PresetTable640.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "core/adapters/property_adapter_lens_range.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/base/standard_errors.h"
#include "core/connection/device_interface.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/calibration_tables_640.h"
#include "core/properties/properties.h"
#include "core/types/preset_attribute.h"
#include "core/types/preset_id.h"
#include "core/types/property_ids.h"

namespace core {

// The preset registers below the settings' flash copies.
inline constexpr std::uint32_t PRESET_ATTRIBUTE_REQUEST_640 = 0x00000A08; // {code, 0, preset index, 0}
inline constexpr std::uint32_t PRESET_ATTRIBUTE_ANSWER_640 = 0x00000A0C;  // the attribute's address
inline constexpr std::uint32_t PRESET_TABLE_HEADER_640 = 0x00000A10;      // {attributes, -, presets, -}
inline constexpr std::size_t PRESET_TABLE_HEADER_BYTES_640 = 4;

// The header as the core reports it: the attribute count (a reported 14 stands for 15) and the number of presets,
// which may exceed what the kit serves.
struct PresetTableHeader640 {
    unsigned attributeCount = 0;
    unsigned presetCount = 0;

    friend bool operator==(const PresetTableHeader640&, const PresetTableHeader640&) = default;
};

// "Preset table error!" / "header bytes: {}" for fewer than four bytes.
ValueResult<PresetTableHeader640> parsePresetTableHeader640(std::span<const std::uint8_t> bytes);

// The attributes made for every preset: 1 up to the attribute count (at most 15), then the SNUC table and matrix
// when not among them. Attributes above the count are optional.
std::vector<PresetAttribute> presetAttributeList640(unsigned attributeCount);

// The attribute's address in the core: the request written at 0xA08, the answer read at 0xA0C. The SNUC matrix is
// asked for as the ONUC matrix: both share one block and the preset version tells which of the two the block
// holds. Errors of either transfer are returned unchanged.
ValueResult<std::uint32_t> queryPresetAttributeAddress640(
    connection::IDeviceInterface* device, std::uint8_t presetIndex, PresetAttribute attribute);

// Attribute -> PRESET_<index + 1>_<NAME>; index below PropertyIds::PRESET_COUNT.
std::map<PresetAttribute, PropertyId> presetAttributeIds640(unsigned presetIndex);

// "Lens {}, Range {}, LensVariant {}, version {}" with the items' display texts.
std::string presetIdText(const PresetId& presetId);
// Only identifiers whose four items have a code on the 640-class cores can be written; others are "Value out of
// range!" naming the first item without a code.
VoidResult validatePresetIdCodes640(const PresetId& presetId);
// The value of a PRESET_ID or lens-range property, shown by presetIdText. A writable preset identifier also
// refuses what has no word on these cores.
std::shared_ptr<PropertyValue<PresetId>> createPresetIdValue640(PropertyId id, bool refuseWithoutCodes);

// The timestamp word: whole seconds since 1970-01-01 00:00:00, unsigned 32 bits.
boost::posix_time::ptime presetTimestampFromWord640(std::uint32_t word);
// How a timestamp the word cannot hold is written.
enum class TimestampRange640 {
    WRAP,   // the low 32 bits of the seconds (before 1970 wraps round to the top of the range)
    REFUSE, // "Invalid value!" before 1970-01-01 00:00:00 or after 2106-02-07 06:28:15
};
// Seconds are truncated toward zero. A special time (not a date, infinities) has no word: "Invalid value!" in
// either mode.
ValueResult<std::uint32_t> presetTimestampToWord640(const boost::posix_time::ptime& value, TimestampRange640 range);

// Available (read and write, as far as the device type allows) only while the preset identifier held in the
// transaction is a success with a defined lens and range and, where the attribute is specific to a preset version
// (ONUC matrix: WITH_ONUC; SNUC table and matrix: WITH_SNUC), that version.
PropertyAdapterBase::StatusConstraint presetConstraint640(PropertyId presetIdProperty, PresetAttribute attribute);

// What a model supplies to build its presets: its builder context, registration, address check, C_INT builder, its
// SNUC matrix (the word type differs between the models) and its timestamp rule.
struct PresetBuilders640 {
    BuilderContext640 context;
    std::function<void(const ValueAdapterPair&)> registerPair;
    std::function<VoidResult(const AddressRange&, PropertyId)> checkAddressRange;
    std::function<void(PropertyId, const AddressRange&)> addCint;
    std::function<ValueResult<ValueAdapterPair>(PropertyId, std::uint32_t address, const std::string& name)>
        makeSnucMatrix;
    TimestampRange640 timestampRange = TimestampRange640::WRAP;
};

// The static lens-range properties over the preset index properties, in registration order:
// SELECTED_LENS_RANGE_CURRENT, SELECTED_LENS_RANGE_IN_FLASH, ACTIVE_LENS_RANGE, ALL_VALID_LENS_RANGES. The index
// properties must be registered.
template <typename P>
std::vector<ValueAdapterPair> makeLensRangeAdapters640(const P& set, const BuilderContext640& context);

// The per-preset properties of one property set: the identifier maps (made once per preset index and kept), the
// number of presets of the last complete build, and the hand-over of the PRESET_ID adapters to the lens-range
// properties.
class PresetTable640 {
public:
    // Reads the header and the attribute addresses and registers every preset's properties, then hands the
    // lens-range properties the presets' identifiers. Failures are logged: a header that cannot be read leaves no
    // preset; a mandatory attribute that cannot be made removes every preset. The new properties get their access
    // for the transaction's device type at once, so they are reachable even when the attach does not change the
    // device type.
    void build(Properties& set, connection::IDeviceInterface* device, const PresetBuilders640& builders,
        const Properties::PropertiesTransaction& transaction);
    // Every per-preset property removed; the lens-range properties get an empty list.
    void removeAll(Properties& set);
    // The PRESET_ID adapters of the presets that exist, in preset order, to the lens-range properties.
    void updateLensRangeAdapters(Properties& set) const;

    std::uint8_t getPresetCount() const { return presetCount_; }

private:
    // The preset's attributes; "Preset table error!" when a mandatory one fails.
    VoidResult buildPreset(connection::IDeviceInterface* device, const PresetBuilders640& builders,
        std::uint8_t presetIndex, const std::vector<PresetAttribute>& attributes, unsigned attributeCount);
    VoidResult addCalibrationAdapter(connection::IDeviceInterface* device, const PresetBuilders640& builders,
        std::uint8_t presetIndex, PresetAttribute attribute);
    void addConstraints(Properties& set, std::uint8_t presetIndex, const std::vector<PresetAttribute>& attributes);
    void failTable(Properties& set, const VoidResult& failure);

    std::vector<std::map<PresetAttribute, PropertyId>> ids_;
    std::uint8_t presetCount_ = 0;
};

// Selects the preset with the identifier: nothing when the active range already holds it, else the identifier is
// written to the selected range (which writes the preset's index) and, once the core took it, `fireTrigger` makes
// the core switch. Runs in one connection-exclusive transaction on the sub-task "Set preset", whose text shows a
// failure's message. Serves the preset selection of every model.
VoidResult setPreset640(Properties& set, PropertyId selected, PropertyId active, const PresetId& presetId,
    ProgressController progress,
    const std::function<VoidResult(const Properties::ConnectionExclusiveTransaction&)>& fireTrigger);

template <typename P>
std::vector<ValueAdapterPair> makeLensRangeAdapters640(const P& set, const BuilderContext640& context)
{
    using Ids = PropertyIds;
    const auto indexAdapter = [&set](PropertyId id) {
        const auto entry = set.getAdapters().find(id);
        if (entry == set.getAdapters().end()) {
            throwInvalidMapKey();
        }
        return std::dynamic_pointer_cast<PropertyAdapterValue<unsigned int>>(entry->second);
    };
    const AccessPairs640 selectable{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN, ModeFlags640::ANY};
    const AccessPairs640 readOnly{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::NONE, ModeFlags640::NONE};
    const std::shared_ptr<PropertyValues>& values = set.getPropertyValues();
    std::vector<ValueAdapterPair> pairs;
    for (const auto& [range, index] : {std::pair{Ids::SELECTED_LENS_RANGE_CURRENT, Ids::SELECTED_PRESET_INDEX_CURRENT},
             std::pair{Ids::SELECTED_LENS_RANGE_IN_FLASH, Ids::SELECTED_PRESET_INDEX_IN_FLASH}}) {
        pairs.push_back({createPresetIdValue640(range, false),
            std::make_shared<PropertyAdapterSelectedLensRangeVaz<P>>(
                range, context.statusFunction(selectable), context.taskCreator, values, indexAdapter(index))});
    }
    pairs.push_back({createPresetIdValue640(Ids::ACTIVE_LENS_RANGE, false),
        std::make_shared<PropertyAdapterCurrentLensRangeVaz<P>>(Ids::ACTIVE_LENS_RANGE,
            context.statusFunction(readOnly), context.taskCreator, values, indexAdapter(Ids::CURRENT_PRESET_INDEX))});
    pairs.push_back(
        {std::make_shared<PropertyValue<std::vector<PresetId>>>(Ids::ALL_VALID_LENS_RANGES, nullptr,
             [](const std::vector<PresetId>& presets) { return format("Presets count: {}", presets.size()); }),
            std::make_shared<PropertyAdapterAllValidLensRangesVaz<P>>(
                Ids::ALL_VALID_LENS_RANGES, context.statusFunction(readOnly), context.taskCreator, values)});
    return pairs;
}

} // namespace core
