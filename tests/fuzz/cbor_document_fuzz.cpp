// CBOR documents from a device or a package, decoded into JSON values; whatever decodes encodes again.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/cbor_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = core::parseCbor(std::span<const std::uint8_t>(data, size));
    if (parsed.isOk()) {
        (void)core::encodeCbor(parsed.value());
        if (parsed.value().is_object()) {
            (void)core::readJsonBufferKey(parsed.value(), "fuzz", "data");
        }
    }
    return 0;
}
