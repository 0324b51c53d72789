// The article number of the 1280-class core as its register text, against arbitrary register bytes.
//
// Input: the 32 bytes of the register (shorter inputs are zero-filled, longer ones cut), read as the
// core's text up to the first zero byte. The reader must answer an article number of this core's
// sensor or an error; an accepted one must give its text back, and that text must read the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/zoz1280/register_conversions_zoz1280.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> register_(32, 0);
    std::copy_n(data, std::min<std::size_t>(size, register_.size()), register_.begin());
    const std::string text(register_.begin(), std::find(register_.begin(), register_.end(), 0));

    const core::ValueResult<core::ArticleNumber> article = core::articleNumberFromRegisterText(text);
    if (!article.isOk()) {
        return 0;
    }
    if (!article.value().sensor.isOk() || article.value().sensor.value() != core::Sensor::ZOZ1280) {
        throw std::logic_error("an article number of another sensor was accepted");
    }
    const core::ValueResult<std::string> written = article.value().toString();
    if (!written.isOk() || written.value().size() > register_.size()) {
        throw std::logic_error("an accepted article number has no text that fits the register");
    }
    const core::ValueResult<core::ArticleNumber> again = core::articleNumberFromRegisterText(written.value());
    if (!again.isOk() || !(again.value() == article.value())) {
        throw std::logic_error("the written text reads back differently");
    }
    return 0;
}
