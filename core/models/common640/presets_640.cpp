/*
 * Discovers the preset table of a 640-class core and builds one property per preset attribute.
 * First it reads the table header, which gives the attribute and preset counts. Then, for every
 * preset and attribute, it asks the core for the attribute's address through a request register
 * and an answer register, builds a matching value/adapter pair and registers it. PresetTable640
 * keeps the per-preset property ids in ids_ and the number of served presets in presetCount_.
 * build fills these and removeAll zeroes the count, and the lens-range properties are handed the
 * preset identifier adapters of the first presetCount_ presets. Every other attribute of a preset
 * is enabled only through a constraint on that preset's identifier value. setPreset640 writes a
 * preset identifier and fires a trigger, and only when the write succeeded.
 */
#include "core/models/common640/presets_640.h"

#include <algorithm>
#include <array>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/models/common640/model_holders_640.h"
#include "core/models/common640/register_map_640.h"
#include "logging/logging.h"

namespace core {

namespace {

using Ids = PropertyIds;
using Status = PropertyAdapterBase::Status;
using D = DeviceFlags640;
using M = ModeFlags640;

// Identity, time stamp, GSK table and the scalar values are written with an admin login only.
using rows640::ADMIN_WRITE;
// Each single-word attribute, such as the identifier, time stamp or a scalar, occupies one 4-byte
// register word.
constexpr std::uint32_t WORD_BYTES = 4;

// The valid range of one scalar preset attribute, used to build its unsigned adapter.
struct UnsignedLimits {
    PresetAttribute attribute;
    unsigned int minimum;
    unsigned int maximum;
};

// The scalar attributes: the low 16 bits of a register word, within these limits.
constexpr std::array<UnsignedLimits, 7> UNSIGNED_ATTRIBUTES{{
    {PresetAttribute::GSK, 7647, 16193},
    {PresetAttribute::GFID, 4499, 13044},
    {PresetAttribute::TINT, 1, 650},
    {PresetAttribute::VOFF, 0, 16383},
    {PresetAttribute::IFD, 0, 3000},
    {PresetAttribute::NFD, 0, 3000},
    {PresetAttribute::MFD, 0, 3000},
}};

// The reference time for preset time stamps. It is constructed on first use and shared by every
// conversion.
const boost::posix_time::ptime& epoch()
{
    static const boost::posix_time::ptime value(boost::gregorian::date(1970, 1, 1));
    return value;
}

template <typename Table, typename Item>
std::string presetItemText(const Table& table, Item item)
{
    const auto entry = table.find(item);
    return entry == table.end() ? format("{}", static_cast<long long>(item)) : std::string(entry->second.displayText);
}

AddressCheck640 checkFor(const PresetBuilders640& builders, PropertyId id)
{
    // The closure holds builders by reference, so it must not be called after builders has gone.
    return [&builders, id](const AddressRange& range) { return builders.checkAddressRange(range, id); };
}

VoidResult registerBuilt(const PresetBuilders640& builders, const ValueResult<ValueAdapterPair>& pair)
{
    // When a build fails, nothing is registered and its error is passed on to the caller.
    if (!pair.isOk()) {
        return pair.toVoidResult();
    }
    builders.registerPair(pair.value());
    return VoidResult::createOk();
}

// A one-word attribute's range, checked before anything is registered.
ValueResult<AddressRange> checkedWordRange(const PresetBuilders640& builders, PropertyId id, std::uint32_t address)
{
    // The check runs before the caller builds anything, so an address that is refused leaves the
    // set untouched.
    const AddressRange range = tableRange640(address, WORD_BYTES);
    const VoidResult checked = builders.checkAddressRange(range, id);
    if (!checked.isOk()) {
        return errorAs<AddressRange>(checked);
    }
    return range;
}

ValueAdapterPair makePresetIdAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range)
{
    // The read decodes the whole word, so a field with no item fails the read with
    // presetIdFromWord640's "Value out of range!".
    RegisterReader<PresetId> reader = [range](connection::IDeviceInterface* device) -> ValueResult<PresetId> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<PresetId>(word);
        }
        return presetIdFromWord640(word.value());
    };
    RegisterWriter<PresetId> writer = [range](connection::IDeviceInterface* device, const PresetId& value) {
        // Checked here too: a word is never made of an item without a code.
        const VoidResult codes = validatePresetIdCodes640(value);
        if (!codes.isOk()) {
            return codes;
        }
        return connection::writeWord(device, range.firstAddress, presetIdToWord640(value));
    };
    // The value refuses identifiers that have no codes, so invalid values are stopped before the
    // writer runs. Both reading and writing take their status from ADMIN_WRITE.
    return {createPresetIdValue640(id, true),
        std::make_shared<PropertyAdapterValueDeviceSimple<PresetId>>(
            id, context.statusFunction(ADMIN_WRITE), context.taskCreator, AddressRanges(range), reader, writer)};
}

ValueAdapterPair makePresetTimestampAdapter640(
    const BuilderContext640& context, PropertyId id, const AddressRange& range, TimestampRange640 mode)
{
    using boost::posix_time::ptime;
    RegisterReader<ptime> reader = [range](connection::IDeviceInterface* device) -> ValueResult<ptime> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<ptime>(word);
        }
        return presetTimestampFromWord640(word.value());
    };
    // The mode decides whether an out-of-range time is refused or wrapped, and is applied in the
    // same way by the validator below.
    RegisterWriter<ptime> writer = [range, mode](connection::IDeviceInterface* device, const ptime& value) {
        const ValueResult<std::uint32_t> word = presetTimestampToWord640(value, mode);
        if (!word.isOk()) {
            return word.toVoidResult();
        }
        return connection::writeWord(device, range.firstAddress, word.value());
    };
    // The validator uses the same conversion as the writer, so any value it accepts can always be
    // encoded.
    auto validator = [mode](const ptime& value) { return presetTimestampToWord640(value, mode).toVoidResult(); };
    return {std::make_shared<PropertyValue<ptime>>(id, validator),
        std::make_shared<PropertyAdapterValueDeviceSimple<ptime>>(
            id, context.statusFunction(ADMIN_WRITE), context.taskCreator, AddressRanges(range), reader, writer)};
}

} // namespace

ValueResult<PresetTableHeader640> parsePresetTableHeader640(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < PRESET_TABLE_HEADER_BYTES_640) {
        return ValueResult<PresetTableHeader640>::createError(
            "Preset table error!", format("header bytes: {}", bytes.size()));
    }
    // Cores that store all fifteen attributes report fourteen.
    const unsigned attributes = bytes[0] == 14 ? 15 : bytes[0];
    return PresetTableHeader640{attributes, bytes[2]};
}

std::vector<PresetAttribute> presetAttributeList640(unsigned attributeCount)
{
    std::vector<PresetAttribute> list;
    // Attributes are numbered from 1, so the list holds 1..N. N is capped at
    // PRESET_ATTRIBUTE_COUNT, so a core reporting more attributes than that never yields unknown
    // numbers.
    const unsigned last = std::min(attributeCount, PRESET_ATTRIBUTE_COUNT);
    for (unsigned number = 1; number <= last; ++number) {
        list.push_back(static_cast<PresetAttribute>(number));
    }
    // The two SNUC attributes are always tried, even when the reported count leaves them out. A
    // count of 0 gives a list of just these two. buildPreset only warns when an attribute above
    // the count fails.
    for (const PresetAttribute optional : {PresetAttribute::SNUC_TABLE, PresetAttribute::SNUC_MATRIX}) {
        if (std::find(list.begin(), list.end(), optional) == list.end()) {
            list.push_back(optional);
        }
    }
    return list;
}

ValueResult<std::uint32_t> queryPresetAttributeAddress640(
    connection::IDeviceInterface* device, std::uint8_t presetIndex, PresetAttribute attribute)
{
    // The SNUC matrix shares its block with the ONUC matrix, so its address is queried under the
    // ONUC number.
    const PresetAttribute asked = attribute == PresetAttribute::SNUC_MATRIX ? PresetAttribute::ONUC_MATRIX : attribute;
    // The request word is the attribute number, a zero byte, the preset index and a zero byte.
    const std::array<std::uint8_t, 4> request{static_cast<std::uint8_t>(asked), 0, presetIndex, 0};
    const VoidResult written = connection::writeWords(
        device, std::span<const std::uint8_t>(request), PRESET_ATTRIBUTE_REQUEST_640, ProgressController());
    if (!written.isOk()) {
        return errorAs<std::uint32_t>(written);
    }
    // The answer register is read only after the request write has succeeded, and what it holds is
    // the attribute's address.
    return connection::readWord(device, PRESET_ATTRIBUTE_ANSWER_640);
}

std::map<PresetAttribute, PropertyId> presetAttributeIds640(unsigned presetIndex)
{
    using A = PresetAttribute;
    // Each preset gets one id per attribute. Every attribute that presetAttributeList640 can
    // produce must appear here, because callers look ids up with at().
    return {
        {A::TIMESTAMP, Ids::presetTimestamp(presetIndex)},
        {A::PRESET_ID, Ids::presetPresetId(presetIndex)},
        {A::GAIN_MATRIX, Ids::presetGainMatrix(presetIndex)},
        {A::ONUC_MATRIX, Ids::presetOnucMatrix(presetIndex)},
        {A::GSK_TABLE, Ids::presetGskTable(presetIndex)},
        {A::GSK, Ids::presetGsk(presetIndex)},
        {A::GFID, Ids::presetGfid(presetIndex)},
        {A::CINT, Ids::presetCint(presetIndex)},
        {A::TINT, Ids::presetTint(presetIndex)},
        {A::VOFF, Ids::presetVoff(presetIndex)},
        {A::IFD, Ids::presetIfd(presetIndex)},
        {A::NFD, Ids::presetNfd(presetIndex)},
        {A::MFD, Ids::presetMfd(presetIndex)},
        {A::SNUC_TABLE, Ids::presetSnucTable(presetIndex)},
        {A::SNUC_MATRIX, Ids::presetSnucMatrix(presetIndex)},
    };
}

std::string presetIdText(const PresetId& presetId)
{
    return format("Lens {}, Range {}, LensVariant {}, version {}", presetItemText(Lens::nameTable, presetId.lens),
        presetItemText(Range::nameTable, presetId.range), presetItemText(LensVariant::nameTable, presetId.lensVariant),
        presetItemText(PresetVersion::nameTable, presetId.presetVersion));
}

VoidResult validatePresetIdCodes640(const PresetId& presetId)
{
    // All four codes are looked up first. The first component without a code is then reported, in
    // the order lens, lens variant, preset version, range.
    for (const ValueResult<std::uint32_t>& code : {deviceValueOf(Lens640::nameTable, presetId.lens),
             deviceValueOf(LensVariant640::nameTable, presetId.lensVariant),
             deviceValueOf(PresetVersion640::nameTable, presetId.presetVersion),
             deviceValueOf(Range640::nameTable, presetId.range)}) {
        if (!code.isOk()) {
            return code.toVoidResult();
        }
    }
    return VoidResult::createOk();
}

std::shared_ptr<PropertyValue<PresetId>> createPresetIdValue640(PropertyId id, bool refuseWithoutCodes)
{
    PropertyValue<PresetId>::Validator validator;
    // When refuseWithoutCodes is false, the validator stays empty.
    if (refuseWithoutCodes) {
        validator = validatePresetIdCodes640;
    }
    return std::make_shared<PropertyValue<PresetId>>(id, validator, presetIdText);
}

boost::posix_time::ptime presetTimestampFromWord640(std::uint32_t word)
{
    // The word counts seconds since 1970-01-01. For example, 86400 gives 1970-01-02 00:00:00.
    return epoch() + boost::posix_time::seconds(static_cast<long>(word));
}

ValueResult<std::uint32_t> presetTimestampToWord640(const boost::posix_time::ptime& value, TimestampRange640 range)
{
    // Special times such as not-a-date-time and the infinities have no seconds count, so they are
    // always refused.
    if (value.is_special()) {
        return ValueResult<std::uint32_t>::createError(
            "Invalid value!", format("value: {}", boost::posix_time::to_simple_string(value)));
    }
    const boost::posix_time::time_duration since = value - epoch();
    // The count is in whole seconds, and any fraction is cut toward zero.
    const std::int64_t seconds = since.total_microseconds() / 1000000;
    // REFUSE accepts only 1970-01-01 up to the time of word 0xFFFFFFFF. In any other mode, every
    // ordinary time is encoded from its low 32 bits.
    if (range == TimestampRange640::REFUSE && (since.is_negative() || seconds > 0xFFFFFFFFll)) {
        return ValueResult<std::uint32_t>::createError("Invalid value!",
            format("value: {} min: {} max: {}", boost::posix_time::to_simple_string(value),
                boost::posix_time::to_simple_string(epoch()),
                boost::posix_time::to_simple_string(presetTimestampFromWord640(0xFFFFFFFF))));
    }
    // Two's complement: a time before 1970 keeps the low 32 bits of its negative count.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

PropertyAdapterBase::StatusConstraint presetConstraint640(PropertyId presetIdProperty, PresetAttribute attribute)
{
    // Only the ONUC and SNUC attributes depend on the preset version; every other attribute is
    // accepted with any version.
    std::optional<PresetVersion::Item> version;
    if (attribute == PresetAttribute::ONUC_MATRIX) {
        version = PresetVersion::PRESET_VERSION_WITH_ONUC;
    } else if (attribute == PresetAttribute::SNUC_TABLE || attribute == PresetAttribute::SNUC_MATRIX) {
        version = PresetVersion::PRESET_VERSION_WITH_SNUC;
    }
    return [presetIdProperty, version](const PropertyValues::Transaction& transaction) {
        const OptionalResult<PresetId> held = transaction.getValue<PresetId>(presetIdProperty);
        // If the identifier is not held or failed to read, the attribute is disabled.
        if (!held || !held->isOk()) {
            return Status::NONE;
        }
        const PresetId& preset = held->value();
        const bool identified = preset.lens != Lens::NOT_DEFINED && preset.range != Range::NOT_DEFINED;
        // For example, a preset with lens and range defined and version WITH_SNUC enables its SNUC
        // table, but its ONUC matrix stays at NONE.
        return identified && (!version || preset.presetVersion == *version) ? Status::READ_WRITE : Status::NONE;
    };
}

// ---- The per-preset properties ----

void PresetTable640::build(Properties& set, connection::IDeviceInterface* device, const PresetBuilders640& builders,
    const Properties::PropertiesTransaction& transaction)
{
    // If the header read fails, the set is left exactly as it was, including any presets served
    // before.
    std::array<std::uint8_t, PRESET_TABLE_HEADER_BYTES_640> bytes{};
    const VoidResult read
        = connection::readWords(device, std::span<std::uint8_t>(bytes), PRESET_TABLE_HEADER_640, ProgressController());
    if (!read.isOk()) {
        LOG_PROPERTIES(CRITICAL) << "Preset table error!" << read.getMessage() << read.getDetail();
        return;
    }
    // The buffer is exactly the size of the header, so parsing it cannot fail here.
    const PresetTableHeader640 header = parsePresetTableHeader640(bytes).value();
    const std::vector<PresetAttribute> attributes = presetAttributeList640(header.attributeCount);
    unsigned presets = header.presetCount;
    if (presets > PropertyIds::PRESET_COUNT) {
        // The kit has identifiers for sixteen presets; the rest stay out of reach rather than failing the attach.
        LOG_PROPERTIES(WARNING) << "Preset table reports " << presets << " presets; only the first "
                                << PropertyIds::PRESET_COUNT << " are served";
        presets = PropertyIds::PRESET_COUNT;
    }
    // With zero presets there is nothing to identify, so the check is skipped and the loop below
    // does nothing.
    if (presets > 0
        && std::find(attributes.begin(), attributes.end(), PresetAttribute::PRESET_ID) == attributes.end()) {
        // Without their identifiers no preset could ever be made available or selected.
        failTable(set,
            VoidResult::createError(
                "Preset identifiers missing!", format("attribute count: {}", header.attributeCount)));
        return;
    }
    for (unsigned index = 0; index < presets; ++index) {
        // ids_ grows by one map per new index and persists across builds, so later builds reuse
        // the same ids and only add maps for presets not seen before.
        if (ids_.size() == index) {
            ids_.push_back(presetAttributeIds640(index));
        }
        const auto presetIndex = static_cast<std::uint8_t>(index);
        // One failed preset removes the adapters of every preset, including the ones already built
        // in this loop.
        if (!buildPreset(device, builders, presetIndex, attributes, header.attributeCount).isOk()) {
            removeAll(set);
            return;
        }
        // Constraints are added only after all of the preset's adapters exist, because
        // addConstraints skips any target that is absent.
        addConstraints(set, presetIndex, attributes);
    }
    // The count is stored only after all presets have been built, so the lens-range properties
    // never see a preset that was only partly built.
    presetCount_ = static_cast<std::uint8_t>(presets);
    updateLensRangeAdapters(set);

    // Access is otherwise applied only when the device type changes, which a re-attach to a core of the same type
    // does not do.
    const std::optional<DeviceType> deviceType = set.getDeviceType(transaction);
    for (unsigned index = 0; index < presetCount_; ++index) {
        for (const auto& [attribute, id] : ids_[index]) {
            const auto entry = set.getAdapters().find(id);
            if (entry != set.getAdapters().end()) {
                entry->second->updateStatus(deviceType, transaction.getValuesTransaction());
            }
        }
    }
}

VoidResult PresetTable640::buildPreset(connection::IDeviceInterface* device, const PresetBuilders640& builders,
    std::uint8_t presetIndex, const std::vector<PresetAttribute>& attributes, unsigned attributeCount)
{
    // An attribute numbered within the reported count is required, and its failure ends the
    // preset. Attributes above the count are the appended SNUC ones, and their failure only logs a
    // warning.
    for (const PresetAttribute attribute : attributes) {
        const VoidResult made = addCalibrationAdapter(device, builders, presetIndex, attribute);
        if (made.isOk()) {
            continue;
        }
        if (static_cast<unsigned>(attribute) <= attributeCount) {
            LOG_PROPERTIES(CRITICAL) << "Preset table error!" << made.getMessage() << made.getDetail();
            return VoidResult::createError("Preset table error!", "");
        }
        LOG_PROPERTIES(WARNING) << "Optional SNUC preset adapter not available!" << made.getMessage()
                                << made.getDetail();
    }
    // PRESET_ID is listed whenever there are presets (build checks it), and a listed attribute that
    // fails ends the preset above: every preset that gets here has its identifier.
    return VoidResult::createOk();
}

VoidResult PresetTable640::addCalibrationAdapter(connection::IDeviceInterface* device,
    const PresetBuilders640& builders, std::uint8_t presetIndex, PresetAttribute attribute)
{
    // A query failure also counts as a failed attribute, so it is treated as required or optional
    // by the same rule.
    const ValueResult<std::uint32_t> answer = queryPresetAttributeAddress640(device, presetIndex, attribute);
    if (!answer.isOk()) {
        return answer.toVoidResult();
    }
    const std::uint32_t address = answer.value();
    // The ids map covers every attribute that can be in the list, so at() finds an entry. ids_
    // must already hold this preset's map, which build ensures.
    const PropertyId id = ids_[presetIndex].at(attribute);
    // Progress texts number presets from 1.
    const unsigned number = presetIndex + 1u;
    const BuilderContext640& context = builders.context;
    using A = PresetAttribute;
    switch (attribute) {
    case A::GAIN_MATRIX:
        // The gain matrix is read as unsigned 16-bit values, and its range is checked against the
        // other properties before it is registered.
        return registerBuilt(builders,
            makeNucMatrixAdapter640<std::uint16_t>(context, id, address, format("preset {} nuc matrix", number),
                gainMatrixValueFromRaw, gainMatrixValueToRaw, checkFor(builders, id)));
    case A::ONUC_MATRIX:
        // Shares its block with the SNUC matrix, which is registered unchecked too.
        return registerBuilt(builders,
            makeNucMatrixAdapter640<std::int16_t>(context, id, address, format("preset {} onuc matrix", number),
                offsetMatrixValueFromRaw, offsetMatrixValueToRaw, AddressCheck640()));
    case A::SNUC_MATRIX:
        // builders decides how the SNUC matrix is built and whether it is checked.
        return registerBuilt(builders, builders.makeSnucMatrix(id, address, format("preset {} snuc matrix", number)));
    case A::SNUC_TABLE: {
        // A preset stays usable without its SNUC scale table.
        const VoidResult made = registerBuilt(builders,
            makeSnucTableAdapter640(
                context, id, address, format("preset {} snuc scale table", number), checkFor(builders, id)));
        if (!made.isOk()) {
            LOG_PROPERTIES(CRITICAL) << "Failed to create SNUC table with error - " << made.getMessage();
        }
        return VoidResult::createOk();
    }
    case A::GSK_TABLE:
        // The GSK table is checked like the gain matrix before it is registered.
        return registerBuilt(builders, makeGskTableAdapter640(context, id, address, checkFor(builders, id)));
    default:
        break;
    }
    // From this point every attribute is a single word at the address that was returned.
    const ValueResult<AddressRange> range = checkedWordRange(builders, id, address);
    if (!range.isOk()) {
        return range.toVoidResult();
    }
    switch (attribute) {
    case A::CINT:
        // C_INT is handed to builders.addCint rather than registered here.
        builders.addCint(id, range.value());
        return VoidResult::createOk();
    case A::TIMESTAMP:
        builders.registerPair(makePresetTimestampAdapter640(context, id, range.value(), builders.timestampRange));
        return VoidResult::createOk();
    case A::PRESET_ID:
        builders.registerPair(makePresetIdAdapter640(context, id, range.value()));
        return VoidResult::createOk();
    default:
        break;
    }
    // The scalars keep the low 16 bits of their word within their limits. For example, GSK accepts
    // 7647..16193. An attribute that matches no case and no row registers nothing and still
    // succeeds.
    for (const UnsignedLimits& limits : UNSIGNED_ATTRIBUTES) {
        if (limits.attribute == attribute) {
            builders.registerPair(makeUnsignedAdapter640(
                context, id, range.value(), 0xFFFF, ADMIN_WRITE, limits.minimum, limits.maximum));
        }
    }
    return VoidResult::createOk();
}

void PresetTable640::addConstraints(
    Properties& set, std::uint8_t presetIndex, const std::vector<PresetAttribute>& attributes)
{
    const std::map<PresetAttribute, PropertyId>& ids = ids_[presetIndex];
    // Every other attribute of the preset is tied to this preset's identifier value.
    const PropertyId presetId = ids.at(PresetAttribute::PRESET_ID);
    for (const PresetAttribute attribute : attributes) {
        if (attribute == PresetAttribute::PRESET_ID) {
            continue;
        }
        const PropertyId target = ids.at(attribute);
        // An optional attribute the core could not place has no adapter to constrain.
        if (set.getAdapters().contains(target)) {
            // The constraint recomputes the target's status from the identifier property, using
            // the version rule in presetConstraint640.
            set.addConstraint(presetId, presetConstraint640(presetId, attribute), {target});
        }
    }
}

void PresetTable640::failTable(Properties& set, const VoidResult& failure)
{
    // Before removing anything, it logs the message and detail of the failure.
    LOG_PROPERTIES(CRITICAL) << "Preset table error!" << failure.getMessage() << failure.getDetail();
    removeAll(set);
}

void PresetTable640::removeAll(Properties& set)
{
    // The count is zeroed first, so updateLensRangeAdapters hands over an empty list.
    presetCount_ = 0;
    // The lens-range properties let go of the identifiers before these leave the set.
    updateLensRangeAdapters(set);
    // ids_ is kept, so the next build reuses the same ids. Removing ids that have no adapter is
    // left to Properties.
    for (const std::map<PresetAttribute, PropertyId>& ids : ids_) {
        for (const auto& [attribute, id] : ids) {
            set.removeAdapter(id);
        }
    }
}

void PresetTable640::updateLensRangeAdapters(Properties& set) const
{
    IPropertyAdapterPresetIds::PresetIdAdapters presets;
    // Only the served presets are collected, in index order, and a preset whose identifier adapter
    // is absent is skipped.
    for (unsigned index = 0; index < presetCount_; ++index) {
        const auto entry = set.getAdapters().find(ids_[index].at(PresetAttribute::PRESET_ID));
        if (entry != set.getAdapters().end()) {
            presets.push_back(std::dynamic_pointer_cast<PropertyAdapterValue<PresetId>>(entry->second));
        }
    }
    for (const PropertyId id : {Ids::SELECTED_LENS_RANGE_CURRENT, Ids::SELECTED_LENS_RANGE_IN_FLASH,
             Ids::ACTIVE_LENS_RANGE, Ids::ALL_VALID_LENS_RANGES}) {
        const auto entry = set.getAdapters().find(id);
        if (entry == set.getAdapters().end()) {
            continue;
        }
        // The four lens-range properties take the list only when they are present and implement
        // IPropertyAdapterPresetIds. Others are left alone.
        if (auto* lensRange = dynamic_cast<IPropertyAdapterPresetIds*>(entry->second.get())) {
            lensRange->setPresetIdAdapters(presets);
        }
    }
}

// ---- Selecting a preset ----

VoidResult setPreset640(Properties& set, PropertyId selected, PropertyId active, const PresetId& presetId,
    ProgressController progress,
    const std::function<VoidResult(const Properties::ConnectionExclusiveTransaction&)>& fireTrigger)
{
    // Failure messages from either step are shown as this sub-task's text.
    const ProgressController task = progress.createSubTask("Set preset", false);
    // The write, its result and the trigger all run inside this one exclusive transaction.
    const Properties::ConnectionExclusiveTransaction exclusive = set.createConnectionExclusiveTransaction(false);
    const Properties::PropertiesTransaction& transaction = exclusive.getPropertiesTransaction();
    const OptionalResult<PresetId> current = transaction.getValue<PresetId>(active);
    // If the active preset already equals the requested one, neither the write nor the trigger is
    // done.
    if (current && current->isOk() && current->value() == presetId) {
        return VoidResult::createOk();
    }
    // The exclusive transaction runs the write at once, so its outcome is known here: an index the core
    // refused must not be followed by the trigger, which would switch to the preset selected before.
    VoidResult written = transaction.setValue<PresetId>(selected, presetId);
    if (written.isOk()) {
        // setValue succeeding only means the value was accepted. The device's answer to the write
        // is read back separately here.
        written = transaction.getLastWriteResult(selected);
    }
    if (!written.isOk()) {
        task.setText(written.getMessage());
        return written;
    }
    // The trigger gets the same exclusive transaction, so it runs before anything else can use the
    // connection.
    const VoidResult fired = fireTrigger(exclusive);
    if (!fired.isOk()) {
        task.setText(fired.getMessage());
        return fired;
    }
    return VoidResult::createOk();
}

} // namespace core
