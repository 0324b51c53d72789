#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "core/targets/zip_handles.h"
#include "core/targets/zip_member_bytes.h"
#include "support/temporary_directory.h"
#include "support/zip_archive.h"

namespace {

// Contents that differ byte by byte, so a chunk copied to the wrong place shows.
std::string countingBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// The member is read whole when it holds no more than the limit and refused otherwise, at every size
// around the steps libzip is read in and around the limit, stored or deflated.
TEST(ZipMemberBytesTest, ReadsUpToTheLimitAndRefusesOneBytePast)
{
    constexpr std::size_t STEP = 64 * 1024;
    const std::size_t sizes[] = {0, 1, STEP - 1, STEP, STEP + 1, 3 * STEP + 17};
    const testing_support::TemporaryDirectory directory;
    for (const bool deflated : {false, true}) {
        for (const std::size_t size : sizes) {
            const std::string contents = countingBytes(size);
            const std::string path = directory.file("member.zip");
            testing_support::writeZipArchive(path, {{"member.bin", contents, deflated}});
            int error = 0;
            const core::ZipArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
            ASSERT_TRUE(archive) << error;

            for (const std::size_t limit : {size, size + 1, size + STEP, size == 0 ? size : size - 1}) {
                const core::ZipMemberBytes read = core::readZipMember(archive.get(), 0, limit);
                const std::string what = "size " + std::to_string(size) + " limit " + std::to_string(limit) +
                                         (deflated ? " deflated" : " stored");
                if (size <= limit) {
                    EXPECT_EQ(read.outcome, core::ZipMemberBytes::Outcome::READ) << what;
                    EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(contents.begin(), contents.end())) << what;
                } else {
                    EXPECT_EQ(read.outcome, core::ZipMemberBytes::Outcome::TOO_LARGE) << what;
                    EXPECT_TRUE(read.bytes.empty()) << what;
                }
            }
        }
    }
}

} // namespace
