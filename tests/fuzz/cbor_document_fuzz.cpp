// CBOR documents from a device or a package, decoded into JSON values; whatever decodes encodes again,
// and every shorter start of it ends inside its item, as a file left by a write cut short does.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/cbor_document.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto parsed = core::parseCbor(bytes);
    if (parsed.isOk()) {
        (void)core::encodeCbor(parsed.value());
        if (parsed.value().is_object()) {
            (void)core::readJsonBufferKey(parsed.value(), "fuzz", "data");
        }
        for (const std::size_t cut : {std::size_t{0}, size / 2, size - 1}) {
            fuzzing::require(core::isCborInputEnded(core::parseCbor(bytes.first(cut)).getSpecificInfo()),
                             "a cut document not classified as ended");
        }
    } else {
        fuzzing::requireMessage(parsed);
    }
    return 0;
}
