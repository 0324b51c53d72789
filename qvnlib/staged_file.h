#pragma once
// Writing a file without ever leaving a half-written one where the caller's file was: the content goes
// to a new temporary file beside the target, which replaces the target only once it is complete.
// Owned by the save operation for the duration of one save.

#include <filesystem>

namespace qvnlib {

class StagedFile {
public:
    // Creates an empty temporary file in the target's directory (a name no other file has).
    explicit StagedFile(const std::filesystem::path& target);
    // Removes the temporary file unless it was committed.
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False when the temporary file could not be created (missing or read-only directory, ...).
    bool isCreated() const { return !temporaryPath_.empty(); }
    // Where to write the content.
    const std::filesystem::path& temporaryPath() const { return temporaryPath_; }
    // Renames the temporary file over the target in one step. False when that failed; the target is
    // then untouched and the temporary file removed.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporaryPath_;
};

} // namespace qvnlib
