#include "core/targets/zip_member_bytes.h"

#include <algorithm>
#include <array>

#include "core/targets/zip_handles.h"

namespace core {

ZipMemberBytes readZipMember(zip_t* archive, zip_uint64_t index, std::size_t limit)
{
    using Outcome = ZipMemberBytes::Outcome;
    const ZipMember member(zip_fopen_index(archive, index, 0));
    if (!member) {
        return {Outcome::OPEN_FAILED, {}};
    }
    ZipMemberBytes result;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
        result.bytes.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(stat.size, limit)));
    }
    std::array<std::uint8_t, 64 * 1024> chunk{};
    for (;;) {
        // One byte past the limit is enough to know the member is too large.
        const std::size_t room = limit - result.bytes.size();
        const std::size_t wanted = room < chunk.size() ? room + 1 : chunk.size();
        const zip_int64_t read = zip_fread(member.get(), chunk.data(), wanted);
        if (read < 0) {
            result.outcome = Outcome::READ_FAILED;
            break;
        }
        if (read == 0) {
            break;
        }
        if (static_cast<std::size_t>(read) > room) {
            return {Outcome::TOO_LARGE, {}};
        }
        result.bytes.insert(result.bytes.end(), chunk.begin(), chunk.begin() + read);
    }
    // A member that declared more than it held gives back the memory reserved for the rest.
    result.bytes.shrink_to_fit();
    return result;
}

} // namespace core
