// The detector and image-processing registers of the 1280-class core: NUC and shutter, the bolometer
// set-up (read-only current values beside writable manual ones), and the image equalization with its
// two contrast-and-brightness pairs.

#include <memory>
#include <vector>

#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_composite.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/models/zoz1280/access_flags_zoz1280.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/models/zoz1280/register_conversions_zoz1280.h"
#include "core/types/bolometer_serial_number.h"
#include "core/types/conbright.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

using namespace access_zoz1280;
// Used both as the mask, which keeps all 32 bits, and as the upper bound, so the read-only
// counters accept every value a word can hold.
constexpr unsigned int ANY_WORD = 0xFFFFFFFFu;

// Ranges name the first and last byte address, both included, with four addresses per 32-bit word.
// So 0x500 to 0x50B is twelve addresses, the three words readBolometerSerial unpacks.
constexpr AddressRange BOLOMETER_SERIAL_RANGE{0x500, 0x50B};

using ConbrightComposite = PropertyAdapterValueDeviceComposite<Conbright>;

// Reads the whole range in one call and builds the serial number from the first three words in
// order. A failed read is passed on as a BolometerSerialNumber error, and at() throws
// std::out_of_range if fewer than three words come back.
ValueResult<BolometerSerialNumber> readBolometerSerial(connection::IDeviceInterface* device)
{
    const ValueResult<std::vector<std::uint32_t>> words =
        connection::readRange<std::uint32_t>(device, BOLOMETER_SERIAL_RANGE, ProgressController());
    if (!words.isOk()) {
        return errorAs<BolometerSerialNumber>(words);
    }
    const std::vector<std::uint32_t>& w = words.value();
    return BolometerSerialNumber{w.at(0), w.at(1), w.at(2)};
}

} // namespace

void PropertiesZoz1280::addNUCAdapters()
{
    // The arguments are the id, the register range, the bit mask, then the device and modes that
    // may read, then the device and modes that may write. The three enables can be read in both
    // modes but written only as administrator.
    addBoolDeviceValueSimpleAdapter(Ids::NUC_ENABLE, {0x300, 0x303}, 0x1, MAIN, BOTH, MAIN, ADMIN);
    addBoolDeviceValueSimpleAdapter(Ids::SNUC_ENABLE, {0x304, 0x307}, 0x1, MAIN, BOTH, MAIN, ADMIN);
    addBoolDeviceValueSimpleAdapter(Ids::NUC_UPDATE_MODE_ENABLE, {0x308, 0x30B}, 0x1, MAIN, BOTH, MAIN, ADMIN);
    addEnumDeviceValueSimpleAdapter<ShutterUpdateModeZoz1280>(Ids::NUC_UPDATE_MODE_CURRENT, {0x30C, 0x30F}, MAIN, BOTH,
                                                              MAIN, BOTH, {});
    // Mask 0xFFFF keeps the low 16 bits, which is enough for the accepted range of 120 to 7200.
    addUnsignedDeviceValueSimpleAdapter(Ids::NUC_MAX_PERIOD_CURRENT, {0x310, 0x313}, 0xFFFF, MAIN, BOTH, MAIN, BOTH,
                                        120, 7200);
    // The two functions convert between the register word and the shown value, in that order. The
    // shown value is bounded to 0.25 to 10.0.
    addDoubleDeviceValueSimpleAdapter(Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, {0x314, 0x317}, MAIN, BOTH, MAIN, BOTH, 0.25,
                                      10.0, celsiusFromCentikelvin, centikelvinFromCelsius);
    addEnumDeviceValueSimpleAdapter<InternalShutterState>(Ids::INTERNAL_SHUTTER_POSITION, {0x318, 0x31B}, MAIN, BOTH,
                                                          MAIN, BOTH, {});
    // Writing is off (NO, NEVER), so both counters are only read.
    addUnsignedDeviceValueSimpleAdapter(Ids::SHUTTER_COUNTER, {0x31C, 0x31F}, ANY_WORD, MAIN, BOTH, NO, NEVER, 0,
                                        ANY_WORD);
    addUnsignedDeviceValueSimpleAdapter(Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, {0x320, 0x323}, ANY_WORD, MAIN, BOTH,
                                        NO, NEVER, 0, ANY_WORD);
    // Both read and write are limited to administrator, unlike the other NUC registers, which any
    // mode may read.
    addBoolDeviceValueSimpleAdapter(Ids::USE_INTERNAL_SHUTTER, {0x3FC, 0x3FF}, 0x1, MAIN, ADMIN, MAIN, ADMIN);
    // Marked volatile, so readPropertiesIfNeeded rereads both whenever they are requested. It does
    // this even when the status word reports no shutter change.
    volatilePropertyIds.insert(Ids::SHUTTER_COUNTER);
    volatilePropertyIds.insert(Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE);
}

void PropertiesZoz1280::addBolometerAdapters()
{
    // The serial has its own reader and a null writer, and its status function allows no writes.
    // bolometerSerialText gives its display text.
    addValueAdapter(std::make_shared<PropertyValue<BolometerSerialNumber>>(Ids::BOLOMETER_SERIAL_NUMBER, nullptr,
                                                                           bolometerSerialText),
                    std::make_shared<PropertyAdapterValueDeviceSimple<BolometerSerialNumber>>(
                        Ids::BOLOMETER_SERIAL_NUMBER, createStatusFunction(MAIN, BOTH, NO, NEVER), taskCreator(),
                        AddressRanges(BOLOMETER_SERIAL_RANGE), readBolometerSerial, nullptr));
    // Read-only, so only the word-to-value conversion is given and the reverse is left empty. The
    // lower bound of -273.15 is absolute zero in Celsius.
    addDoubleDeviceValueSimpleAdapter(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS, {0x50C, 0x50F}, MAIN, BOTH, NO, NEVER,
                                      -273.15, 1000.0, celsiusFromCentikelvin, {});
    // The four read-only CURRENT values use the same masks and bounds as the writable MANUAL ones
    // at 0x520 to 0x52F. Here the mask matches the bound exactly: 0x3FF is 1023.
    addUnsignedDeviceValueSimpleAdapter(Ids::CURRENT_GSK_DAC, {0x510, 0x513}, 0x3FF, MAIN, BOTH, NO, NEVER, 0, 1023);
    addUnsignedDeviceValueSimpleAdapter(Ids::CURRENT_GFID_DAC, {0x514, 0x517}, 0xFF, MAIN, BOTH, NO, NEVER, 0, 255);
    addEnumDeviceValueSimpleAdapter<SensorCintZoz1280>(Ids::CURRENT_C_INT, {0x518, 0x51B}, MAIN, BOTH, NO, NEVER, {});
    // Mask 0x3FFF keeps 14 bits (up to 16383), so the accepted range of 1 to 1314 is the tighter
    // limit.
    addUnsignedDeviceValueSimpleAdapter(Ids::CURRENT_T_INT, {0x51C, 0x51F}, 0x3FFF, MAIN, BOTH, NO, NEVER, 1, 1314);
    // Manual counterparts of the values above, which only an administrator may write.
    addUnsignedDeviceValueSimpleAdapter(Ids::MANUAL_GSK_DAC_CURRENT, {0x520, 0x523}, 0x3FF, MAIN, BOTH, MAIN, ADMIN, 0,
                                        1023);
    addUnsignedDeviceValueSimpleAdapter(Ids::MANUAL_GFID_DAC_CURRENT, {0x524, 0x527}, 0xFF, MAIN, BOTH, MAIN, ADMIN, 0,
                                        255);
    addEnumDeviceValueSimpleAdapter<SensorCintZoz1280>(Ids::MANUAL_C_INT_CURRENT, {0x528, 0x52B}, MAIN, BOTH, MAIN,
                                                       ADMIN, {});
    addUnsignedDeviceValueSimpleAdapter(Ids::MANUAL_T_INT_CURRENT, {0x52C, 0x52F}, 0x3FFF, MAIN, BOTH, MAIN, ADMIN, 1,
                                        1314);
    addUnsignedDeviceValueSimpleAdapter(Ids::INTERLINE_CURRENT, {0x530, 0x533}, 0xFF, MAIN, BOTH, MAIN, ADMIN, 0, 255);
    addUnsignedDeviceValueSimpleAdapter(Ids::INTERFRAME_CURRENT, {0x534, 0x537}, 0xFF, MAIN, BOTH, MAIN, ADMIN, 0,
                                        255);
    addEnumDeviceValueSimpleAdapter<BolometerConfigurationSelectZoz1280>(
        Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, {0x538, 0x53B}, MAIN, BOTH, MAIN, ADMIN, {});
}

void PropertiesZoz1280::addIGCAdapters()
{
    // The equalization type can be read and written in both modes.
    addEnumDeviceValueSimpleAdapter<ImageEqualizationTypeZoz1280>(Ids::IMAGE_EQUALIZATION_TYPE_CURRENT,
                                                                  {0x700, 0x703}, MAIN, BOTH, MAIN, BOTH, {});
    // Contrast and brightness each span one word and are joined in one composite, writable in both
    // modes. The maximum of 65535 bounds both components.
    addConbrightAdapters(Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT, {0x704, 0x707}, {0x708, 0x70B},
                         Ids::MGC_CONTRAST_CURRENT, Ids::MGC_BRIGHTNESS_CURRENT, MAIN, BOTH, 65535);
    // The frame-block median pair is read-only (NO, NEVER). ANY_WORD lets either component take
    // any 32-bit value.
    addConbrightAdapters(Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, {0x710, 0x713}, {0x714, 0x717},
                         Ids::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT, Ids::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT, NO,
                         NEVER, ANY_WORD);
    // Mask 0x7 keeps three bits (0 to 7), while the accepted range is 0 to 4.
    addUnsignedDeviceValueSimpleAdapter(Ids::AGC_NH_SMOOTHING_CURRENT, {0x70C, 0x70F}, 0x7, MAIN, BOTH, MAIN, BOTH, 0,
                                        4);
    addUnsignedDeviceValueSimpleAdapter(Ids::LINEAR_GAIN_WEIGHT_CURRENT, {0x718, 0x71B}, 0xF, MAIN, BOTH, MAIN, BOTH,
                                        0, 10);
    // Mask 0x7F (127) covers the accepted 1 to 100. Plateau tail rejection's mask 0x3F (63)
    // likewise covers its 0 to 49.
    addUnsignedDeviceValueSimpleAdapter(Ids::CLIP_LIMIT_CURRENT, {0x71C, 0x71F}, 0x7F, MAIN, BOTH, MAIN, BOTH, 1, 100);
    addUnsignedDeviceValueSimpleAdapter(Ids::PLATEAU_TAIL_REJECTION_CURRENT, {0x720, 0x723}, 0x3F, MAIN, BOTH, MAIN,
                                        BOTH, 0, 49);
    addUnsignedDeviceValueSimpleAdapter(Ids::PLATEAU_SMOOTHING_CURRENT, {0x728, 0x72B}, 0x7F, MAIN, BOTH, MAIN, BOTH,
                                        0, 100);
    // Max amplification and gamma correction share this conversion pair and the bounds 0.25 to
    // 4.0.
    addDoubleDeviceValueSimpleAdapter(Ids::MAX_AMPLIFICATION_CURRENT, {0x724, 0x727}, MAIN, BOTH, MAIN, BOTH, 0.25, 4.0,
                                      doubleFromFloatBits, floatBitsFromDouble);
    addDoubleDeviceValueSimpleAdapter(Ids::GAMMA_CORRECTION_CURRENT, {0x72C, 0x72F}, MAIN, BOTH, MAIN, BOTH, 0.25, 4.0,
                                      doubleFromFloatBits, floatBitsFromDouble);
}

// Builds one composite adapter over the contrast and brightness words, plus two component
// properties that each expose one field of it. All three share a single status function, so
// writeDevice and writeMode govern the pair as a whole.
void PropertiesZoz1280::addConbrightAdapters(PropertyId compositeId, const connection::AddressRange& contrastRange,
                                             const connection::AddressRange& brightnessRange, PropertyId contrastId,
                                             PropertyId brightnessId, DeviceFlags writeDevice, ModeFlags writeMode,
                                             unsigned int maximum)
{
    const StatusFunction status = createStatusFunction(MAIN, BOTH, writeDevice, writeMode);
    // The writer captures only the first address of each range, which is what writeWord takes. The
    // reader keeps the full ranges for readWord.
    const std::uint32_t contrastAddress = contrastRange.firstAddress;
    const std::uint32_t brightnessAddress = brightnessRange.firstAddress;

    // Contrast is read first. A failed contrast read returns before brightness is read, and either
    // error becomes the Conbright result.
    const ConbrightComposite::Reader reader = [contrastRange,
                                               brightnessRange](connection::IDeviceInterface* device)
        -> ValueResult<Conbright> {
        const ValueResult<std::uint32_t> contrast = connection::readWord(device, contrastRange);
        if (!contrast.isOk()) {
            return errorAs<Conbright>(contrast);
        }
        const ValueResult<std::uint32_t> brightness = connection::readWord(device, brightnessRange);
        if (!brightness.isOk()) {
            return errorAs<Conbright>(brightness);
        }
        return Conbright{contrast.value(), brightness.value()};
    };
    // Both words are written whole, contrast first; a failed contrast write leaves the brightness alone.
    ConbrightComposite::Writer writer;
    // Without write modes the writer stays default-constructed, that is, empty.
    if (writeMode != ModeFlags::NONE) {
        writer = [contrastAddress, brightnessAddress](connection::IDeviceInterface* device, const Conbright& value) {
            // A Conbright holding an error in either field is rejected before any word is written,
            // so neither register changes.
            if (!value.contrast.isOk()) {
                return value.contrast.toVoidResult();
            }
            if (!value.brightness.isOk()) {
                return value.brightness.toVoidResult();
            }
            const VoidResult contrast = connection::writeWord(device, contrastAddress, value.contrast.value());
            if (!contrast.isOk()) {
                return contrast;
            }
            return connection::writeWord(device, brightnessAddress, value.brightness.value());
        };
    }
    // The composite's address ranges hold both the contrast and the brightness range.
    auto composite = std::make_shared<ConbrightComposite>(
        compositeId, status, taskCreator(), AddressRanges(std::vector<AddressRange>{contrastRange, brightnessRange}),
        reader, writer);
    // There is no validator (nullptr). The display text is built from each field's getMessage().
    addValueAdapter(std::make_shared<PropertyValue<Conbright>>(
                        compositeId, nullptr,
                        [](const Conbright& value) {
                            return format("contrast: {}, brightness: {}", value.contrast.getMessage(),
                                          value.brightness.getMessage());
                        }),
                    composite);

    using Component = PropertyAdapterValueComponent<unsigned int, ConbrightComposite>;
    // Both components accept 0 to maximum and pick their field of the shared composite by member
    // pointer.
    addValueAdapter(std::make_shared<PropertyValueArithmetic<unsigned int>>(contrastId, 0u, maximum),
                    std::make_shared<Component>(contrastId, status, getPropertyValues(), composite,
                                                &Conbright::contrast, maximum));
    // Brightness passes maximum / 2 where contrast passes maximum. With integer division, 65535
    // gives 32767.
    addValueAdapter(std::make_shared<PropertyValueArithmetic<unsigned int>>(brightnessId, 0u, maximum),
                    std::make_shared<Component>(brightnessId, status, getPropertyValues(), composite,
                                                &Conbright::brightness, maximum / 2));
}

} // namespace core
