#include "qvnlib/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace qvnlib {

namespace {

constexpr int CREATE_ATTEMPTS = 16;
// The temporary name repeats the start of the target's name; kept short enough that the name stays
// within the file system's limit whenever the target's does.
constexpr std::size_t NAME_PREFIX_LENGTH = 64;

std::string randomSuffix()
{
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof DIGITS - 2);
    std::string suffix(8, '0');
    for (auto& c : suffix) {
        c = DIGITS[pick(generator)];
    }
    return suffix;
}

} // namespace

StagedFile::StagedFile(const std::filesystem::path& target) : target_(target)
{
    const auto directory = target.parent_path();
    const auto prefix = "." + target.filename().string().substr(0, NAME_PREFIX_LENGTH) + ".";
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        auto candidate = directory / (prefix + randomSuffix() + ".tmp");
        // "x": created exclusively, so an existing file (or a link planted under the name) is never
        // reused.
        if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(file);
            temporaryPath_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
}

StagedFile::~StagedFile()
{
    if (!temporaryPath_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporaryPath_, ignored);
    }
}

bool StagedFile::commit()
{
    if (temporaryPath_.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporaryPath_, target_, error);
    if (error) {
        return false; // the destructor removes the temporary file
    }
    temporaryPath_.clear();
    return true;
}

} // namespace qvnlib
