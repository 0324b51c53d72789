/*
 * Holds one size-prefixed Duv buffer and checks it against each of its three root kinds with the
 * FlatBuffers verifier before its root table is read.
 */
#include "qvnlib/duv_buffer.h"

#include "qvnlib/duv_layout.h"

namespace qvnlib {

namespace {

// The verifier's default limits (depth 64, a million tables, alignment checked) over exactly these
// bytes; no file identifier is expected.
template <typename Root>
int verifyAs(const Buffer::Bytes& bytes)
{
    // Lengths outside the layout's bounds, and a size field that disagrees with the stored byte
    // count, are refused before the verifier runs.
    if (bytes.size() < duv_layout::MIN_BUFFER_LENGTH || bytes.size() > duv_layout::MAX_BUFFER_LENGTH) {
        return -1;
    }
    if (duv_layout::readSizeField(bytes.data()) != bytes.size() - duv_layout::SIZE_FIELD_LENGTH) {
        return -1;
    }
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    return verifier.VerifySizePrefixedBuffer<Root>(nullptr) ? 0 : -1;
}

} // namespace

Buffer::Buffer(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

std::uint8_t* Buffer::prepare(std::uint32_t length)
{
    // Growth leaves the new bytes uninitialised through the default-init allocator; shrinking
    // keeps the capacity.
    bytes_.resize(length);
    return bytes_.data();
}

int Buffer::verifyAsHeader() const { return verifyAs<duv::DuvHeader>(bytes_); }
int Buffer::verifyAsFrame() const { return verifyAs<duv::DuvFrame>(bytes_); }
int Buffer::verifyAsIndex() const { return verifyAs<duv::DuvIndex>(bytes_); }

const duv::DuvHeader* Buffer::asHeader() const
{
    // No check is made here; the pointer skips the size field and assumes a passed verification.
    return flatbuffers::GetSizePrefixedRoot<duv::DuvHeader>(bytes_.data());
}

const duv::DuvFrame* Buffer::asFrame() const
{
    return flatbuffers::GetSizePrefixedRoot<duv::DuvFrame>(bytes_.data());
}

const duv::DuvIndex* Buffer::asIndex() const
{
    return flatbuffers::GetSizePrefixedRoot<duv::DuvIndex>(bytes_.data());
}

} // namespace qvnlib
