/*
 * Hashes bytes with OpenSSL's one-shot SHA256 and spells the digest in hex.
 */
#include "core/base/sha256_hex.h"

#include <openssl/sha.h>

namespace core {

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256_DIGEST_LENGTH);
    for (const unsigned char byte : digest) {
        // High nibble first, so a byte 0xA7 becomes 'a' then '7'.
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

} // namespace core
