// The calibration presets of the 1280-class core. Registers say which presets are present, which
// is active and which is selected; the lens-range properties show those indexes as preset
// identifiers. Each preset keeps its identity, time stamp and bolometer settings in its metadata file
// and its tables in files of its own directory; its properties are available only while its
// identity names a lens and a range, so a preset slot the core does not fill shows nothing but its
// identity.

#include <any>
#include <optional>

#include <boost/date_time/posix_time/ptime.hpp>

#include "core/adapters/property_adapter_lens_range_zoz1280.h"
#include "core/adapters/property_adapter_value_device_file.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/models/common640/calibration_tables_640.h"
#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_cache.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/models/zoz1280/preset_table_file.h"
#include "core/models/zoz1280/preset_values_zoz1280.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/property_adapter_value.h"
#include "core/properties/property_dependency_validator.h"
#include "core/properties/property_value.h"
#include "core/types/enum_holder.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Flags = PropertiesZoz1280::DeviceFlags;
using Modes = PropertiesZoz1280::ModeFlags;
using Attribute = PresetAttribute;
using Device = connection::IDeviceInterface;
using Indexes = std::vector<unsigned int>;

constexpr connection::AddressRange AVAILABLE_PRESETS_RANGE{0x900, 0x903};
constexpr connection::AddressRange CURRENT_PRESET_RANGE{0x904, 0x907};
constexpr connection::AddressRange SELECTED_PRESET_RANGE{0x90C, 0x90F};
constexpr unsigned int PRESET_INDEX_MASK = 0xF;
constexpr unsigned int PRESET_INDEX_MAX = 11;

ValueResult<Indexes> readAvailablePresetIndexes(Device* device)
{
    const ValueResult<std::uint32_t> word = connection::readWord(device, AVAILABLE_PRESETS_RANGE);
    if (!word.isOk()) {
        return errorAs<Indexes>(word);
    }
    return presetIndexesFromWord(word.value());
}

std::shared_ptr<PropertyValue<PresetId>> createPresetIdValue(PropertyId id)
{
    return std::make_shared<PropertyValue<PresetId>>(id, PropertyValue<PresetId>::Validator(), formatPresetId);
}

// The metadata-based properties read the document anew on every access and write it back whole, so
// keys of other properties and unknown keys survive each update. An update starts from the document
// the core holds, or from the copy of it this link last read or wrote when a rewrite cut short has
// left the file unreadable.

using Metadata = PresetMetadataCache;

ValueResult<boost::posix_time::ptime> readTimestamp(Metadata& metadata, Device* device, unsigned int preset)
{
    const ValueResult<boost::json::object> document = metadata.read(device, preset);
    if (!document.isOk()) {
        return errorAs<boost::posix_time::ptime>(document);
    }
    return readPresetTimestamp(document.value());
}

VoidResult writeTimestamp(Metadata& metadata, Device* device, unsigned int preset, const boost::posix_time::ptime& time)
{
    const ValueResult<boost::json::object> read = metadata.readForUpdate(device, preset);
    if (!read.isOk()) {
        return read.toVoidResult();
    }
    boost::json::object document = read.value();
    if (const VoidResult set = writePresetTimestamp(document, time); !set.isOk()) {
        return set;
    }
    return metadata.write(device, preset, document);
}

ValueResult<PresetId> readIdentity(Metadata& metadata, Device* device, unsigned int preset)
{
    const ValueResult<boost::json::object> document = metadata.read(device, preset);
    if (!document.isOk()) {
        return errorAs<PresetId>(document);
    }
    return readPresetId(document.value());
}

// The only write that creates a missing metadata file: a new preset starts with its identity.
VoidResult writeIdentity(Metadata& metadata, Device* device, unsigned int preset, const PresetId& id)
{
    const ValueResult<std::string> token = PropertiesZoz1280::readLensFocusToken(device);
    if (!token.isOk()) {
        return token.toVoidResult();
    }
    const ValueResult<boost::json::object> read = readOrCreatePresetMetadata(
        device, preset, id, token.value(),
        [&metadata](Device* reached, unsigned int index) { return metadata.readForUpdate(reached, index); });
    if (!read.isOk()) {
        return read.toVoidResult();
    }
    boost::json::object document = read.value();
    if (const VoidResult set = setPresetMetadataId(document, id, token.value()); !set.isOk()) {
        return set;
    }
    return metadata.write(device, preset, document);
}

ValueResult<unsigned int> readScalar(Metadata& metadata, Device* device, unsigned int preset, const std::string& key,
                                     unsigned int defaultValue)
{
    const ValueResult<boost::json::object> document = metadata.read(device, preset);
    if (!document.isOk()) {
        return errorAs<unsigned int>(document);
    }
    return readBolometerScalar(document.value(), key, defaultValue);
}

VoidResult writeScalar(Metadata& metadata, Device* device, unsigned int preset, const std::string& key,
                       unsigned int value)
{
    const ValueResult<boost::json::object> read = metadata.readForUpdate(device, preset);
    if (!read.isOk()) {
        return read.toVoidResult();
    }
    boost::json::object document = read.value();
    if (const VoidResult set = writeBolometerScalar(document, key, value); !set.isOk()) {
        return set;
    }
    return metadata.write(device, preset, document);
}

// How far a preset is in reach, judged by its identity.
enum class PresetReach {
    NONE,    // no identity, or one without a lens and a range: only the identity is shown
    UNREAD,  // the link failed the identity's read and keeps nothing of the file: its fields show why
    DAMAGED, // the metadata file is damaged and this link keeps nothing of it: its fields show why
    DEFINED, // an identity with a lens and a range: the whole preset is shown
};

// Whenever the core gives no good identity (nothing is held, as after a write of another field, or its
// read failed, as after a rewrite cut short), what this link last saw of the file stands in: the
// identity it last read or wrote keeps the preset in reach (its reads show the core's error, and a
// write rebuilds the whole file), and a file it found damaged keeps the fields in reach. So the
// status does not flap while a value of the file is read again, and held values of the preset's
// other files survive every metadata write. A read the link failed on the way tells nothing of the
// preset either, and is read again at the next check: until then the fields stay in reach too.
PresetReach presetReach(const OptionalResult<PresetId>& held, PresetMetadataCache& metadata, unsigned int preset)
{
    std::optional<PresetId> identity;
    if (held && held->isOk()) {
        identity = held->value();
    } else {
        identity = metadata.keptIdentity(preset);
    }
    if (identity) {
        const bool defined = identity->lens != Lens::NOT_DEFINED && identity->range != Range::NOT_DEFINED;
        return defined ? PresetReach::DEFINED : PresetReach::NONE;
    }
    if (metadata.foundDamaged(preset)) {
        return PresetReach::DAMAGED;
    }
    const bool failedOnTheWay = held && classifyError(held->getSpecificInfo()) == HeldResult::RETRYABLE_ERROR;
    return failedOnTheWay ? PresetReach::UNREAD : PresetReach::NONE;
}

// A field's write needs the preset's identity, which decides whether the preset may be written at all.
// While the link has failed its read (PresetReach::UNREAD), the write fails with that read's own
// error, as a write fails with the error of its own read of the file; the next check reads the
// identity again. Attached to the fields only: the identity's own write needs no identity read.
class PresetIdentityReadCheck final : public PropertyDependencyValidator {
public:
    using Reach = std::function<PresetReach(const PropertyValues::Transaction&)>;

    PresetIdentityReadCheck(PropertyId identityId, Reach reach, const std::shared_ptr<PropertyValues>& values,
                            std::function<const bool&()> suspensionGetter)
        : PropertyDependencyValidator({identityId}, values, std::move(suspensionGetter)), identityId_(identityId),
          reach_(std::move(reach))
    {
    }

    RankedValidationResult evaluate(PropertyValues::Transaction transaction) override { return judge(transaction); }
    RankedValidationResult validateCandidate(PropertyId /*id*/, const std::any& /*candidate*/,
                                             PropertyValues::Transaction transaction) override
    {
        return judge(transaction);
    }

private:
    RankedValidationResult judge(const PropertyValues::Transaction& transaction) const
    {
        const OptionalResult<PresetId> held = transaction.getValue<PresetId>(identityId_);
        if (reach_(transaction) != PresetReach::UNREAD || !held || held->isOk()) {
            return RankedValidationResult::createOk();
        }
        return held->toVoidResult();
    }

    const PropertyId identityId_;
    const Reach reach_;
};

} // namespace

ValueResult<SensorCint::Item> PropertiesZoz1280::readCint(PresetMetadataCache& metadata, Device* device,
                                                          unsigned int presetIndex)
{
    const ValueResult<unsigned int> code = readScalar(metadata, device, presetIndex, "cint", PRESET_DEFAULT_CINT);
    if (!code.isOk()) {
        return errorAs<SensorCint::Item>(code);
    }
    return presetCintFromCodeZoz1280(code.value());
}

VoidResult PropertiesZoz1280::writeCint(PresetMetadataCache& metadata, Device* device, unsigned int presetIndex,
                                        SensorCint::Item cint)
{
    const ValueResult<std::uint32_t> code = presetCintToCodeZoz1280(cint);
    if (!code.isOk()) {
        return code.toVoidResult();
    }
    return writeScalar(metadata, device, presetIndex, "cint", code.value());
}

void PropertiesZoz1280::addPresetsAdapters()
{
    constexpr Flags MAIN = Flags::MAIN_FIRMWARE;
    constexpr Flags NO_DEVICE = Flags::NONE;
    constexpr Modes BOTH = Modes::ADMIN_AND_USER;
    constexpr Modes NO_MODE = Modes::NONE;

    volatilePropertyIds.insert(PropertyIds::AVAILABLE_PRESET_INDEXES);
    volatilePropertyIds.insert(PropertyIds::CURRENT_PRESET_INDEX);

    addValueAdapter(std::make_shared<PropertyValue<Indexes>>(PropertyIds::AVAILABLE_PRESET_INDEXES,
                                                             PropertyValue<Indexes>::Validator(), formatPresetIndexes),
                    std::make_shared<PropertyAdapterValueDeviceSimple<Indexes>>(
                        PropertyIds::AVAILABLE_PRESET_INDEXES, createStatusFunction(MAIN, BOTH, NO_DEVICE, NO_MODE),
                        taskCreator(), connection::AddressRanges{AVAILABLE_PRESETS_RANGE}, readAvailablePresetIndexes,
                        PropertyAdapterValueDeviceSimple<Indexes>::Writer()));
    addUnsignedDeviceValueSimpleAdapter(PropertyIds::CURRENT_PRESET_INDEX, CURRENT_PRESET_RANGE, PRESET_INDEX_MASK,
                                        MAIN, BOTH, NO_DEVICE, NO_MODE, 0, PRESET_INDEX_MAX);
    addUnsignedDeviceValueSimpleAdapter(PropertyIds::SELECTED_PRESET_INDEX_CURRENT, SELECTED_PRESET_RANGE,
                                        PRESET_INDEX_MASK, MAIN, BOTH, MAIN, BOTH, 0, PRESET_INDEX_MAX);

    const auto& adapters = getAdapters();
    const auto available = std::dynamic_pointer_cast<PropertyAdapterValue<Indexes>>(
        adapters.at(PropertyIds::AVAILABLE_PRESET_INDEXES));
    const auto current = std::dynamic_pointer_cast<PropertyAdapterValue<unsigned int>>(
        adapters.at(PropertyIds::CURRENT_PRESET_INDEX));
    const auto selected = std::dynamic_pointer_cast<PropertyAdapterValue<unsigned int>>(
        adapters.at(PropertyIds::SELECTED_PRESET_INDEX_CURRENT));

    addValueAdapter(createPresetIdValue(PropertyIds::SELECTED_LENS_RANGE_CURRENT),
                    std::make_shared<PropertyAdapterLensRangeZoz1280>(
                        PropertyIds::SELECTED_LENS_RANGE_CURRENT, createStatusFunction(MAIN, BOTH, MAIN, BOTH),
                        getPropertyValues(), selected, available));
    addValueAdapter(createPresetIdValue(PropertyIds::ACTIVE_LENS_RANGE),
                    std::make_shared<PropertyAdapterLensRangeZoz1280>(
                        PropertyIds::ACTIVE_LENS_RANGE, createStatusFunction(MAIN, BOTH, NO_DEVICE, NO_MODE),
                        getPropertyValues(), current, available));
    addValueAdapter(std::make_shared<PropertyValue<std::vector<PresetId>>>(
                        PropertyIds::ALL_VALID_LENS_RANGES, PropertyValue<std::vector<PresetId>>::Validator(),
                        [](const std::vector<PresetId>& presets) { return format("Presets count: {}", presets.size()); }),
                    std::make_shared<PropertyAdapterAllValidLensRangesZoz1280>(
                        PropertyIds::ALL_VALID_LENS_RANGES, createStatusFunction(MAIN, BOTH, NO_DEVICE, NO_MODE),
                        getPropertyValues(), available));

    // Every preset property is readable on either device type and writable by the administrator only.
    const StatusFunction presetStatus = createStatusFunction(MAIN, BOTH, MAIN, Modes::ADMIN);

    // One property whose value is a file (or part of one) in the preset's directory.
    const auto addFile = [this, &presetStatus]<typename T>(std::shared_ptr<PropertyValue<T>> value,
                                                           const std::string& path,
                                                           typename PropertyAdapterValueDeviceFile<T>::Reader reader,
                                                           typename PropertyAdapterValueDeviceFile<T>::Writer writer,
                                                           OtherFileValues others) {
        const PropertyId id = value->getPropertyId();
        addValueAdapter(value, std::make_shared<PropertyAdapterValueDeviceFile<T>>(
                                   id, presetStatus, taskCreator(), path, reader, writer,
                                   typename PropertyAdapterValueDeviceFile<T>::ValueTransform(), others));
    };
    // A file whose reader and writer take the preset index; the task's progress goes to the transfer.
    const auto addTable = [&addFile]<typename T>(std::shared_ptr<PropertyValue<T>> value, unsigned int preset,
                                                 const char* fileName,
                                                 ValueResult<T> (*read)(Device*, unsigned int, ProgressController),
                                                 VoidResult (*write)(Device*, unsigned int, const T&,
                                                                     ProgressController)) {
        addFile(value, presetFilePath(preset, fileName),
                [preset, read](Device* device, ProgressController progress) {
                    return read(device, preset, std::move(progress));
                },
                [preset, write](Device* device, const T& table, ProgressController progress) {
                    return write(device, preset, table, std::move(progress));
                },
                OtherFileValues::MAY_FOLLOW);
    };
    // A field of the metadata file; the small file is read whole without progress reporting, through
    // the set's copy of what each metadata file holds. Each write keeps the other fields as it found them.
    const auto addMetadata = [&addFile, metadata = presetMetadata_]<typename T>(
                                 std::shared_ptr<PropertyValue<T>> value, unsigned int preset,
                                 std::function<ValueResult<T>(Metadata&, Device*)> read,
                                 std::function<VoidResult(Metadata&, Device*, const T&)> write) {
        addFile(value, presetMetadataPath(preset),
                [metadata, read](Device* device, ProgressController) { return read(*metadata, device); },
                [metadata, write](Device* device, const T& field, ProgressController) {
                    return write(*metadata, device, field);
                },
                OtherFileValues::INDEPENDENT);
    };
    const auto addScalar = [&addMetadata](PropertyId id, unsigned int preset, const std::string& key,
                                          unsigned int defaultValue, unsigned int maximum) {
        addMetadata(std::static_pointer_cast<PropertyValue<unsigned int>>(
                        std::make_shared<PropertyValueArithmetic<unsigned int>>(id, 0u, maximum)),
                    preset,
                    std::function<ValueResult<unsigned int>(Metadata&, Device*)>(
                        [preset, key, defaultValue](Metadata& metadata, Device* device) {
                            return readScalar(metadata, device, preset, key, defaultValue);
                        }),
                    std::function<VoidResult(Metadata&, Device*, const unsigned int&)>(
                        [preset, key](Metadata& metadata, Device* device, const unsigned int& value) {
                            return writeScalar(metadata, device, preset, key, value);
                        }));
    };

    for (unsigned int preset = 0; preset < PRESET_COUNT_ZOZ1280; ++preset) {
        const std::map<Attribute, PropertyId> ids{
            {Attribute::TIMESTAMP, PropertyIds::presetTimestamp(preset)},
            {Attribute::PRESET_ID, PropertyIds::presetPresetId(preset)},
            {Attribute::GAIN_MATRIX, PropertyIds::presetGainMatrix(preset)},
            {Attribute::SNUC_MATRIX, PropertyIds::presetSnucMatrix(preset)},
            {Attribute::GSK_TABLE, PropertyIds::presetGskTable(preset)},
            {Attribute::SNUC_TABLE, PropertyIds::presetSnucTable(preset)},
            {Attribute::GSK, PropertyIds::presetGsk(preset)},
            {Attribute::GFID, PropertyIds::presetGfid(preset)},
            {Attribute::CINT, PropertyIds::presetCint(preset)},
            {Attribute::TINT, PropertyIds::presetTint(preset)},
        };
        presetPropertyIds.push_back(ids);

        addMetadata(std::make_shared<PropertyValue<boost::posix_time::ptime>>(ids.at(Attribute::TIMESTAMP)), preset,
                    std::function<ValueResult<boost::posix_time::ptime>(Metadata&, Device*)>(
                        [preset](Metadata& metadata, Device* device) {
                            return readTimestamp(metadata, device, preset);
                        }),
                    std::function<VoidResult(Metadata&, Device*, const boost::posix_time::ptime&)>(
                        [preset](Metadata& metadata, Device* device, const boost::posix_time::ptime& time) {
                            return writeTimestamp(metadata, device, preset, time);
                        }));
        addMetadata(createPresetIdValue(ids.at(Attribute::PRESET_ID)), preset,
                    std::function<ValueResult<PresetId>(Metadata&, Device*)>(
                        [preset](Metadata& metadata, Device* device) {
                            return readIdentity(metadata, device, preset);
                        }),
                    std::function<VoidResult(Metadata&, Device*, const PresetId&)>(
                        [preset](Metadata& metadata, Device* device, const PresetId& id) {
                            return writeIdentity(metadata, device, preset, id);
                        }));
        addTable(std::make_shared<PropertyValue<NucMatrix>>(
                     ids.at(Attribute::GAIN_MATRIX), [](const NucMatrix& m) { return validatePresetMatrix(m); },
                     nucMatrixText),
                 preset, "gain.bin", &readGainMatrixFile, &writeGainMatrixFile);
        addTable(std::make_shared<PropertyValue<SnucMatrix>>(
                     ids.at(Attribute::SNUC_MATRIX), [](const SnucMatrix& m) { return validatePresetMatrix(m); },
                     snucMatrixText),
                 preset, "snuc_matrix.bin", &readSnucMatrixFile, &writeSnucMatrixFile);
        addTable(std::make_shared<PropertyValue<GskTable>>(
                     ids.at(Attribute::GSK_TABLE), validatePresetGskTable,
                     [](const GskTable& t) { return formatTableSize(t); }),
                 preset, "gsk_table.bin", &readGskTableFile, &writeGskTableFile);
        addTable(std::make_shared<PropertyValue<SnucTable>>(
                     ids.at(Attribute::SNUC_TABLE), validatePresetSnucTable,
                     [](const SnucTable& t) { return formatTableSize(t); }),
                 preset, "snuc_table.bin", &readSnucTableFile, &writeSnucTableFile);
        addScalar(ids.at(Attribute::GSK), preset, "gsk", PRESET_DEFAULT_GSK, 1023);
        addScalar(ids.at(Attribute::GFID), preset, "gfid", PRESET_DEFAULT_GFID, 255);
        addMetadata(std::static_pointer_cast<PropertyValue<SensorCint::Item>>(
                        std::make_shared<PropertyValueEnum<SensorCint::Item>>(
                            ids.at(Attribute::CINT), displayNames(SensorCintZoz1280::nameTable))),
                    preset,
                    std::function<ValueResult<SensorCint::Item>(Metadata&, Device*)>(
                        [preset](Metadata& metadata, Device* device) { return readCint(metadata, device, preset); }),
                    std::function<VoidResult(Metadata&, Device*, const SensorCint::Item&)>(
                        [preset](Metadata& metadata, Device* device, const SensorCint::Item& cint) {
                            return writeCint(metadata, device, preset, cint);
                        }));
        addScalar(ids.at(Attribute::TINT), preset, "tint", PRESET_DEFAULT_TINT, 16383);

        // A preset the core does not fill has no identity: only that identity is shown (and can be
        // written, which creates the preset); everything else waits for a lens and a range.
        std::vector<PropertyId> fields;
        std::vector<PropertyId> tables;
        for (const auto& [attribute, id] : ids) {
            if (attribute != Attribute::PRESET_ID) {
                const bool inMetadata = adapters.at(id)->getDeviceFilePath() == presetMetadataPath(preset);
                (inMetadata ? fields : tables).push_back(id);
            }
        }
        const PropertyId identityId = ids.at(Attribute::PRESET_ID);
        const auto reach = [identityId, metadata = presetMetadata_, preset](const PropertyValues::Transaction& values) {
            return presetReach(values.getValue<PresetId>(identityId), *metadata, preset);
        };
        using Status = PropertyAdapterBase::Status;
        addConstraint(
            identityId,
            [reach](const PropertyValues::Transaction& transaction) {
                return reach(transaction) == PresetReach::DEFINED ? Status::READ_WRITE : Status::NONE;
            },
            tables);
        // The fields of a damaged file stay in reach, so a write of one names the file and the write that
        // mends it; so do they while the identity's read failed, so a write of one names that failure.
        addConstraint(
            identityId,
            [reach](const PropertyValues::Transaction& transaction) {
                return reach(transaction) == PresetReach::NONE ? Status::NONE : Status::READ_WRITE;
            },
            fields);
        const auto identityRead = std::make_shared<PresetIdentityReadCheck>(
            identityId, reach, getPropertyValues(), [this]() -> const bool& { return constraintFlagAccessor(); });
        for (const PropertyId field : fields) {
            adapters.at(field)->addDependencyValidator(identityRead);
        }
    }

    updateLensRangeAdapters();
}

void PropertiesZoz1280::updateLensRangeAdapters()
{
    IPropertyAdapterPresetIds::PresetIdAdapters identities;
    for (const std::map<PresetAttribute, PropertyId>& ids : presetPropertyIds) {
        identities.push_back(std::dynamic_pointer_cast<PropertyAdapterValue<PresetId>>(
            getAdapters().at(ids.at(PresetAttribute::PRESET_ID))));
    }
    for (const PropertyId id : {PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE,
                                PropertyIds::ALL_VALID_LENS_RANGES}) {
        dynamic_cast<IPropertyAdapterPresetIds&>(*getAdapters().at(id)).setPresetIdAdapters(identities);
    }
}

} // namespace core
