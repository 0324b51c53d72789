// The 1280-class core's register readers and conversions against arbitrary register contents: the text
// registers (and the lens focus token taken from the article number), masked words, every enumerated
// field, the temperature and float words, the CINT code of a preset, the status word and the
// firmware-update status word.
//
// Input, zero-filled when short: bytes 0-31 the article number register, 32-35 a register word, 36-39
// a mask, 40-47 a number (IEEE 754 double bits, little-endian) as a caller would write it. Every reader
// must answer a value or an error with a message; what it answers must survive being written back.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/models/zoz1280/register_conversions_zoz1280.h"
#include "core/types/firmware_update_status.h"
#include "core/types/status_zoz1280.h"
#include "sim/outcome.h"
#include "support/memory_device.h"
#include "fuzz_require.h"

namespace {

using fuzzing::require;
using fuzzing::requireMessage;

using Bytes = std::vector<std::uint8_t>;
using core::PropertiesZoz1280;

// Input bytes 0-31 fill this range: 0x130 to 0x14F inclusive spans exactly 32 addresses.
constexpr core::connection::AddressRange ARTICLE_NUMBER{0x130, 0x14F};
// The register word from input bytes 32-35 sits here, past the end of the text range, so masked
// writes never touch the article number bytes.
constexpr std::uint32_t WORD_ADDRESS = 0x200;

// A field read from the word writes back into a register holding other bits and reads the same.
template <typename Holder>
void checkEnumField(std::uint32_t word)
{
    const auto item = core::readEnumFieldZoz1280<Holder>([word] { return core::ValueResult<std::uint32_t>(word); });
    requireMessage(item);
    if (!item.isOk()) {
        return;
    }
    // The register starts as the complement of the word, so every bit outside the field differs
    // from the one just read; a writer that stored the whole word instead of merging would fail
    // the check below.
    std::uint32_t stored = ~word;
    const core::VoidResult written = core::writeEnumFieldZoz1280<Holder>(
        item.value(), [&stored] { return core::ValueResult<std::uint32_t>(stored); },
        [&stored](std::uint32_t next) {
            stored = next;
            return core::VoidResult::createOk();
        });
    require(written.isOk(), "an enumerated field read cannot be written back");
    // The field's mask marks its bits; every other bit must still equal ~word after the write.
    constexpr std::uint32_t mask = core::fieldMaskZoz1280<Holder>;
    require((stored & ~mask) == (~word & ~mask), "writing a field changed the register's other bits");
    // The second read sees only the merged register, so its value can come only from the field
    // bits just written.
    const auto again = core::readEnumFieldZoz1280<Holder>([stored] { return core::ValueResult<std::uint32_t>(stored); });
    require(again.isOk() && again.value() == item.value(), "an enumerated field reads back differently");
}

// The fold expression runs the field check once for each holder type, in the order listed.
template <typename... Holders>
void checkEnumFields(std::uint32_t word)
{
    (checkEnumField<Holders>(word), ...);
}

void checkTexts(testing_support::MemoryDevice& device)
{
    const auto text = PropertiesZoz1280::readDeviceString(&device, ARTICLE_NUMBER);
    require(text.isOk(), "a text register does not read");
    // The range holds 32 bytes, so a longer text or an embedded NUL would mean the reader went
    // past the range or past its terminator.
    require(text.value().size() <= 32 && text.value().find('\0') == std::string::npos,
            "a text register reads past its end or its terminator");
    // The range is saved before writing and put back afterwards, so the focus token below is read
    // from the input's own bytes rather than from what the writer left behind.
    const Bytes before = device.bytes(ARTICLE_NUMBER.firstAddress, 32);
    require(PropertiesZoz1280::createStringWriter(ARTICLE_NUMBER)(&device, text.value()).isOk(),
            "a text read cannot be written back");
    const auto again = PropertiesZoz1280::readDeviceString(&device, ARTICLE_NUMBER);
    require(again.isOk() && again.value() == text.value(), "a text register reads back differently");
    device.setBytes(ARTICLE_NUMBER.firstAddress, before);

    const auto token = PropertiesZoz1280::readLensFocusToken(&device);
    requireMessage(token);
    // The token is either an error, whose message is checked above, or a non-empty text.
    require(!token.isOk() || !token.value().empty(), "an empty focus token was accepted");
}

void checkMaskedWord(testing_support::MemoryDevice& device, std::uint32_t word, std::uint32_t mask)
{
    const core::connection::AddressRange range{WORD_ADDRESS, WORD_ADDRESS + 3};
    const auto value = PropertiesZoz1280::createUnsignedReader(range, mask)(&device);
    // For example, word 0x12345678 with mask 0x0000FF00 must read 0x5600.
    require(value.isOk() && value.value() == (word & mask), "a masked word reads other bits");
    // Writing ~word flips every masked bit. With the same numbers the register must become
    // 0x1234A978: 0x12340078 from the unmasked bits plus 0xA900 from the written bits.
    const unsigned int written = ~word;
    require(PropertiesZoz1280::createUnsignedWriter(range, mask)(&device, written).isOk(), "a masked write fails");
    require(device.word(WORD_ADDRESS) == ((word & ~mask) | (written & mask)),
            "a masked write changed bits outside its mask");
    // The input word is restored so that the checks after this one see it unchanged.
    device.setWord(WORD_ADDRESS, word);
}

void checkNumbers(std::uint32_t word, double number)
{
    // Every 32-bit word must convert, and the conversion back must give the exact same word.
    const auto celsius = core::celsiusFromCentikelvin(word);
    require(celsius.isOk(), "a temperature word does not read");
    const auto centikelvin = core::centikelvinFromCelsius(celsius.value());
    require(centikelvin.isOk() && centikelvin.value() == word, "a temperature read does not write back");
    // The caller's number may be NaN, infinite or out of range, so only a value or an error with a
    // message is required.
    requireMessage(core::centikelvinFromCelsius(number));

    const auto single = core::doubleFromFloatBits(word);
    require(single.isOk(), "a float word does not read");
    const auto bits = core::floatBitsFromDouble(single.value());
    require(bits.isOk(), "a float read does not write back");
    // A NaN word only has to come back as some NaN; every other word must come back as the same
    // bits.
    if (std::isnan(single.value())) {
        require(std::isnan(std::bit_cast<float>(bits.value())), "a NaN word writes back as a number");
    } else {
        require(bits.value() == word, "a float read writes back other bits");
    }
    requireMessage(core::floatBitsFromDouble(number));
}

void checkStatusWords(std::uint32_t word)
{
    const auto cint = core::presetCintFromCodeZoz1280(word);
    requireMessage(cint);
    // A code that maps to a CINT must map back to the same code.
    if (cint.isOk()) {
        const auto code = core::presetCintToCodeZoz1280(cint.value());
        require(code.isOk() && code.value() == word, "a preset CINT code reads back differently");
    }

    const core::StatusZoz1280 status(word);
    require(status.getDeviceType().has_value(), "a status word without device type");
    require(!status.readyDetail().empty(), "a status word without readiness text");

    const bool known = core::updateStatusFromValue(word).has_value();
    const int classes = int{core::isUpdateStatusRunning(word)} + int{core::isUpdateStatusFinished(word)} +
                        int{word == 0};
    // A known word falls into exactly one class (running, finished or idle, where idle is zero),
    // and an unknown word falls into none.
    require(known ? classes == 1 : classes == 0, "an update status word is not idle, running or finished");
    require(!core::isUpdateStatusOk(word) || core::isUpdateStatusFinished(word), "an OK update that is not finished");
    require(!core::updateStatusName(word).empty(), "an update status word without name");
    const core::VoidResult message = core::updateStatusMessage(word);
    // The check requires a failed result with detail text for every word, including zero and the
    // OK words.
    require(!message.isOk() && !message.getDetail().empty(), "an update status word without failure text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is copied into a 48-byte buffer: shorter inputs leave zeros at the end, and bytes
    // past 48 are ignored.
    std::uint8_t input[48] = {};
    std::memcpy(input, data, std::min(size, sizeof input));
    const std::uint32_t word = sim::readLittleEndian32({input + 32, 4});
    const std::uint32_t mask = sim::readLittleEndian32({input + 36, 4});
    // The low half comes first, so bytes 00 00 00 00 00 00 F0 3F give the bits 0x3FF0000000000000,
    // which is 1.0.
    const double number = std::bit_cast<double>(std::uint64_t{sim::readLittleEndian32({input + 40, 4})} |
                                                std::uint64_t{sim::readLittleEndian32({input + 44, 4})} << 32);

    testing_support::MemoryDevice device;
    device.setBytes(ARTICLE_NUMBER.firstAddress, Bytes(input, input + 32));
    device.setWord(WORD_ADDRESS, word);

    // The text and masked-word checks put the device back as they found it; the later checks use
    // the word directly.
    checkTexts(device);
    checkMaskedWord(device, word, mask);
    checkEnumFields<core::BaudrateZoz1280, core::BolometerConfigurationSelectZoz1280, core::Framerate,
                    core::ImageEqualizationTypeZoz1280, core::ImageGeneratorZoz1280, core::InternalShutterState,
                    core::PluginZoz1280, core::SensorCintZoz1280, core::ShutterUpdateModeZoz1280, core::VideoFormat>(
        word);
    checkNumbers(word, number);
    checkStatusWords(word);
    return 0;
}
