// Texts a core reports about itself: firmware versions and article numbers. What parses prints again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types/article_number.h"
#include "core/types/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto version = core::parseVersion(text);
    if (version.isOk()) {
        (void)core::versionToString(version.value());
    }
    const auto article = core::parseArticleNumber(text);
    if (article.isOk()) {
        (void)article.value().toString();
    }
    return 0;
}
