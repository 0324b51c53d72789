#pragma once
// Small helpers the connection-layer tests share: byte patterns to transfer, and the check of an error
// result's message, detail and device code.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"

namespace testing_support {

// first, first + 1, ... (wrapping at 256).
inline std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// `code` -1: the result carries no device code.
template <typename Result>
void expectError(const Result& result, const std::string& message, const std::string& detail, int code,
                 const std::string& context = "")
{
    EXPECT_EQ(result.getMessage(), message) << context;
    EXPECT_EQ(result.getDetail(), detail) << context;
    EXPECT_EQ(core::connection::deviceCodeOf(result.getSpecificInfo()), code) << context;
}

} // namespace testing_support
