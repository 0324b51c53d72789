#pragma once
// Reading one member of an opened zip archive into memory by the bytes it really yields, never more
// than a limit: the size a member declares is the packager's word, and a compressed member can yield
// far more than the whole archive holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zip.h>

namespace core {

struct ZipMemberBytes {
    enum class Outcome {
        READ,        // `bytes` holds the whole member
        OPEN_FAILED, // libzip cannot open the member (unknown method, encryption, damaged entry)
        READ_FAILED, // the data ends in an error (damage, a size or checksum that does not match)
        TOO_LARGE,   // the member yields more than the limit; reading stopped one byte past it
    };
    Outcome outcome = Outcome::READ;
    std::vector<std::uint8_t> bytes; // what was read before the outcome; empty when too large
};

// The member at `index`, read in one pass. Memory is reserved for the declared size only up to the
// limit, so a member that declares more than it holds costs no more than its real bytes.
ZipMemberBytes readZipMember(zip_t* archive, zip_uint64_t index, std::size_t limit);

} // namespace core
