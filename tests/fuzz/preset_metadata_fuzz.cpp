// The 1280-class preset metadata file against hostile content: the CBOR decoding, the document checks
// (bolometer kind, the nested scalars byte string), the identity, the time stamp and every scalar, and
// an update of the document as a write would make it.

#include <cstddef>
#include <cstdint>
#include <span>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded = core::parseCbor(std::span<const std::uint8_t>(data, size));
    if (!decoded.isOk() || !decoded.value().is_object()) {
        return 0;
    }
    boost::json::object document = decoded.value().get_object();
    (void)core::validatePresetMetadata(document);
    (void)core::readPresetId(document);
    (void)core::readPresetTimestamp(document);
    for (const char* key : {"gsk", "gfid", "cint", "tint"}) {
        (void)core::readBolometerScalar(document, key, 0);
    }
    if (core::writeBolometerScalar(document, "gsk", 1023).isOk()) {
        (void)core::writePresetTimestamp(document, boost::posix_time::microsec_clock::universal_time());
        (void)core::validatePresetMetadata(document);
    }
    return 0;
}
