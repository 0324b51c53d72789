// The identity texts of a 640-class core against arbitrary register contents.
//
// Input: the bytes of a 32-byte identity register (longer inputs included). They are read as the
// article number and as the serial number the core holds; the parser, the checks and the production
// date must answer a value or an error, and a serial number the check accepts must give a date.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/models/common640/identity_640.h"
#include "core/models/common640/register_codecs_640.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = core::stringFromDeviceBytes(std::vector<std::uint8_t>(data, data + size));
    (void)core::articleNumberFromText640(text);
    (void)core::validateLensArticleCode640(text);
    const core::OptionalResult<std::string> date = core::productionDateFromSerial640(core::ValueResult<std::string>(text));
    if (core::validateSerialNumber640(text).isOk() && !(date && date.value().isOk())) {
        std::abort();
    }
    return 0;
}
