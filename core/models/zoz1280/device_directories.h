#pragma once
// Making a directory exist on the core's file system before a file is written into it. The writers
// of the 1280-class core's files call it once for the file's parent directory when a first write
// fails, then write again.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <boost/json/value.hpp>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/file_system_device_interface.h"

namespace core {

// Success when the directory can be listed (it exists), when the path is empty or only a root, or
// once the missing levels were created from the top down. A level that cannot be created but can be
// listed afterwards (another client made it meanwhile) counts as made. Levels created before a failure
// stay in place. Must not be called while the calling thread holds a device file open.
VoidResult createDeviceDirectories(connection::IFileSystemDeviceInterface& files, const std::filesystem::path& directory);

} // namespace core

namespace core {

// Writes the bytes as the whole file; when that fails, makes the file's parent directory exist and
// writes once more. The second write's result stands; the first write's error is dropped.
VoidResult writeDeviceFileCreatingDirectory(connection::IFileSystemDeviceInterface& files, const std::string& path,
                                            std::span<const std::uint8_t> bytes, ProgressController progress);

// The same for a document written as a CBOR file.
VoidResult writeDeviceCborFileCreatingDirectory(connection::IFileSystemDeviceInterface& files, const std::string& path,
                                                const boost::json::value& document, ProgressController progress);

} // namespace core
