#include "qvnlib/image_files.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <sstream>
#include <string_view>

#include "core/base/atomic_file_write.h"
#include "core/base/regular_file.h"
#include "core/base/string_helpers.h"
#include "qvnlib/pixel_bytes.h"

namespace qvnlib {

namespace {

// Raw and CSV files carry no size: they always hold one 640 x 480 image.
constexpr std::uint32_t FIXED_WIDTH = 640;
constexpr std::uint32_t FIXED_HEIGHT = 480;
constexpr std::size_t FIXED_PIXEL_COUNT = std::size_t{FIXED_WIDTH} * FIXED_HEIGHT;
constexpr std::uintmax_t RAW_FILE_SIZE = FIXED_PIXEL_COUNT * 2;
static_assert(MAX_CSV_FILE_SIZE == FIXED_PIXEL_COUNT * 32);

struct ImageFormat {
    std::string_view extension; // lower case, dot included
    int (*load)(const std::string&, CoreImage&);
    int (*save)(const std::string&, const CoreImage&);
};

constexpr std::array<ImageFormat, 4> FORMATS{{
    {".duv", loadDuvImage, saveDuvImage},
    {".rbi", loadRawImage, saveRawImage},
    {".csv", loadCsvImage, saveCsvImage},
    {".tiff", loadTiffImage, saveTiffImage},
}};

// The format named by the path's extension, or the code saying why there is none.
int findFormat(const std::string& path, const ImageFormat*& format)
{
    // The extension runs from the last dot of the last path element; ".", ".." and names whose only
    // dot leads have none.
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty()) {
        return NO_EXTENSION;
    }
    for (auto& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const auto& candidate : FORMATS) {
        if (candidate.extension == extension) {
            format = &candidate;
            return IMAGE_FILE_OK;
        }
    }
    return UNSUPPORTED_EXTENSION;
}

} // namespace

int loadImage(const std::string& path, CoreImage& image)
{
    const ImageFormat* format = nullptr;
    if (const int code = findFormat(path, format); code != IMAGE_FILE_OK) {
        return code;
    }
    return format->load(path, image);
}

int saveImage(const std::string& path, const CoreImage& image)
{
    const ImageFormat* format = nullptr;
    if (const int code = findFormat(path, format); code != IMAGE_FILE_OK) {
        return code;
    }
    return format->save(path, image);
}

int loadRawImage(const std::string& path, CoreImage& image)
{
    // A longer file is refused from its size before a byte of it is read; a shorter one is refused by
    // the size check of the read.
    std::vector<std::uint8_t> bytes;
    switch (core::readRegularFile(path, RAW_FILE_SIZE, bytes)) {
    case core::RegularFileOutcome::OK:
        return readRawImage(bytes, FIXED_WIDTH, FIXED_HEIGHT, image);
    case core::RegularFileOutcome::TOO_LARGE:
        return RAW_WRONG_SIZE;
    case core::RegularFileOutcome::READ_FAILED:
        return RAW_READ_FAILED;
    case core::RegularFileOutcome::NOT_FOUND:
    case core::RegularFileOutcome::NOT_REGULAR:
    case core::RegularFileOutcome::CANNOT_OPEN:
        break;
    }
    return CANNOT_OPEN_FILE;
}

int readRawImage(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height, CoreImage& image)
{
    const std::size_t pixelCount = std::size_t{width} * height;
    if (bytes.size() / 2 != pixelCount || bytes.size() % 2 != 0) {
        return RAW_WRONG_SIZE;
    }
    image.width = width;
    image.height = height;
    image.data.resize(pixelCount);
    bytesToPixels(bytes.data(), pixelCount, image.data.data());
    image.valid = true;
    return IMAGE_FILE_OK;
}

int saveRawImage(const std::string& path, const CoreImage& image)
{
    if (!image.hasCompleteData()) {
        return RAW_CANNOT_CREATE;
    }
    const auto bytes = pixelsToBytes(image.data);
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return core::writeFileAtomically(path, view) ? IMAGE_FILE_OK : RAW_CANNOT_CREATE;
}

int loadCsvImage(const std::string& path, CoreImage& image)
{
    std::string text;
    if (core::readRegularFile(path, MAX_CSV_FILE_SIZE, text) != core::RegularFileOutcome::OK) {
        return CANNOT_OPEN_FILE;
    }
    std::istringstream lines(std::move(text));
    return readCsvImage(lines, FIXED_WIDTH, FIXED_HEIGHT, image);
}

int readCsvImage(std::istream& text, std::uint32_t width, std::uint32_t height, CoreImage& image)
{
    image.width = width;
    image.height = height;
    image.data.assign(std::size_t{width} * height, 0);
    std::size_t next = 0;
    std::string line;
    std::vector<std::string_view> pieces;
    while (std::getline(text, line)) {
        std::string_view rest(line);
        // Files written with CR LF line ends: the CR belongs to the line end, not to the last value
        // (after a final separator it would otherwise count as one more value).
        if (!rest.empty() && rest.back() == '\r') {
            rest.remove_suffix(1);
        }
        // Two separators in a row count as one: empty pieces are dropped.
        pieces.clear();
        while (!rest.empty()) {
            const auto separator = rest.find(';');
            const auto piece = rest.substr(0, separator);
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            rest = separator == std::string_view::npos ? std::string_view{} : rest.substr(separator + 1);
        }
        if (pieces.size() != image.width) {
            return CSV_WRONG_LINE_LENGTH;
        }
        for (const auto piece : pieces) {
            std::int32_t value = 0;
            if (core::readLeadingInt32(piece, value) != core::NumberError::NONE) {
                return CSV_NOT_A_NUMBER;
            }
            if (static_cast<std::uint32_t>(value) > 0xFFFF) {
                return CSV_VALUE_OUT_OF_RANGE;
            }
            if (next >= image.data.size()) {
                return CSV_WRONG_VALUE_COUNT;
            }
            image.data[next++] = static_cast<std::uint16_t>(value);
        }
    }
    if (next != image.data.size()) {
        return CSV_WRONG_VALUE_COUNT;
    }
    image.valid = true;
    return IMAGE_FILE_OK;
}

int saveCsvImage(const std::string& path, const CoreImage& image)
{
    if (!image.hasCompleteData()) {
        return CSV_CANNOT_CREATE;
    }
    std::string text;
    text.reserve(image.data.size() * 6);
    char number[8];
    for (std::size_t row = 0; row < image.height; ++row) {
        for (std::size_t column = 0; column < image.width; ++column) {
            if (column > 0) {
                text += ';';
            }
            const auto end = std::to_chars(number, number + sizeof number, image.data[row * image.width + column]).ptr;
            text.append(number, end);
        }
        text += '\n';
    }
    return core::writeFileAtomically(path, text) ? IMAGE_FILE_OK : CSV_CANNOT_CREATE;
}

} // namespace qvnlib
