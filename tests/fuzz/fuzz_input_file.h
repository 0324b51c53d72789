#pragma once
// For readers that take a path: the fuzz input written to a file in a private directory that lives as
// long as the process, so each input costs one file write and no directory churn.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/base/private_directory.h"

namespace fuzzing {

inline std::string writeInputFile(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    static const core::PrivateDirectory directory("zirude-fuzz-");
    const std::string path = (directory.path() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace fuzzing
