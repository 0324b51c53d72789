#pragma once
// The device file system of the simulated core: directories and files in memory, one open file at a
// time, and the open modes the host uses (read, write anew, append, directory listing). A listing
// reads as: entry count (1 byte), then per entry its type (1 file, 2 directory), name length (1 byte),
// name bytes and size (4 bytes, little-endian), children in name order. Structured files are CBOR;
// tests set them up and check them as JSON documents.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "sim/outcome.h"

namespace sim {

class SimFileSystem {
public:
    static constexpr std::uint32_t MODE_READ = 0x00000001;
    static constexpr std::uint32_t MODE_WRITE = 0x00000502;
    static constexpr std::uint32_t MODE_APPEND = 0x00000902;
    static constexpr std::uint32_t MODE_LIST = 0x00000000;
    static constexpr std::uint32_t MODE_LIST_FLAGGED = 0x80000000;

    static constexpr std::uint8_t ENTRY_FILE = 1;
    static constexpr std::uint8_t ENTRY_DIRECTORY = 2;

    // Only the root directory exists at first.
    explicit SimFileSystem(std::uint32_t capacity = 16 * 1024 * 1024);

    // Test set-up and checks, without the request rules (missing parent directories are created).
    void addFile(const std::string& path, std::vector<std::uint8_t> content);
    void addDirectory(const std::string& path);
    std::optional<std::vector<std::uint8_t>> fileContent(const std::string& path) const;
    bool isDirectory(const std::string& path) const;
    // The document encoded as CBOR; the file decoded (empty when missing or not CBOR).
    void addCborFile(const std::string& path, const boost::json::value& document);
    std::optional<boost::json::value> cborFileContent(const std::string& path) const;

    // The requests. Every refusal is FILE ERROR, except a request on no open file (FILE NOT OPEN)
    // and an unknown open mode (INCORRECT VALUE).
    Outcome open(std::uint32_t mode, std::span<const std::uint8_t> path);
    Outcome close();
    Outcome read(std::uint8_t count);
    Outcome write(std::span<const std::uint8_t> data);
    Outcome remove(std::span<const std::uint8_t> path);
    Outcome makeDirectory(std::span<const std::uint8_t> path);
    // Two numbers: the capacity and the bytes in use.
    Outcome stat() const;

private:
    enum class Access { READ, WRITE_NEW, APPEND, LIST };

    struct Node {
        bool directory = false;
        std::vector<std::uint8_t> content;
    };
    struct OpenFile {
        std::string path;
        Access access;
        std::vector<std::uint8_t> readContent; // what a read or listing delivers
        std::size_t position = 0;
    };

    static std::optional<std::string> normalise(std::span<const std::uint8_t> path);
    static std::string parentOf(const std::string& path);
    Outcome openAs(Access access, const std::string& path);
    std::optional<std::vector<std::uint8_t>> listing(const std::string& directory) const;
    std::uint64_t used() const;

    std::uint32_t capacity_;
    std::map<std::string, Node> nodes_;
    std::optional<OpenFile> open_;
};

} // namespace sim
