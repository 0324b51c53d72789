#include "core/targets/zip_member_bytes.h"

#include <algorithm>

#include "core/targets/zip_handles.h"

namespace core {

namespace {

// Bytes asked of libzip at a time: a member that declares far more than it holds costs no more memory
// than it really yields.
constexpr std::size_t READ_STEP = 64 * 1024;

} // namespace

ZipMemberBytes readZipMember(zip_t* archive, zip_uint64_t index, std::size_t limit)
{
    using Outcome = ZipMemberBytes::Outcome;
    const ZipMember member(zip_fopen_index(archive, index, 0));
    if (!member) {
        return {Outcome::OPEN_FAILED, {}};
    }
    ZipMemberBytes result;
    std::vector<std::uint8_t>& bytes = result.bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
        // One byte more than the declared size, so a member that holds what it declares ends without
        // the buffer growing (and being copied) only to find the end.
        const zip_uint64_t expected = std::min<zip_uint64_t>(stat.size, limit);
        bytes.reserve(static_cast<std::size_t>(expected) + 1);
    }
    // libzip writes straight into the buffer: the member's bytes are copied only once.
    std::size_t filled = 0;
    for (;;) {
        // One byte past the limit is enough to know the member is too large.
        const std::size_t room = limit - filled;
        std::size_t wanted = room < READ_STEP ? room + 1 : READ_STEP;
        if (const std::size_t spare = bytes.capacity() - filled; spare != 0) {
            wanted = std::min(wanted, spare);
        }
        bytes.resize(filled + wanted);
        const zip_int64_t read = zip_fread(member.get(), bytes.data() + filled, wanted);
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
        filled += static_cast<std::size_t>(read);
    }
    bytes.resize(filled);
    // A member that declared much more than it held gives back the memory reserved for the rest; a
    // little slack is not worth copying the whole member for.
    if (bytes.capacity() - filled > READ_STEP) {
        bytes.shrink_to_fit();
    }
    return result;
}

} // namespace core
