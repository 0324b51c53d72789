// 16-bit grey TIFF files through libtiff: one strip, no compression, min-is-black.

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <tiffio.h>

#include "core/base/atomic_file_write.h"
#include "core/base/default_init_allocator.h"
#include "core/base/regular_file.h"
#include "logging/logging.h"
#include "qvnlib/image_files.h"

namespace qvnlib {

namespace {

// One libtiff message as a line: the reporting module, then the text (cut at a length no message of
// libtiff reaches but for a very long path).
std::string tiffMessage(const char* module, const char* format, va_list arguments)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    return module != nullptr ? std::string(module) + ": " + text : std::string(text);
}

// libtiff calls the handlers from its C frames, which no exception may cross: building the line may
// fail to allocate and a log sink may throw, so a line that cannot be logged is dropped.
void logTiffError(const char* module, const char* format, va_list arguments) noexcept
{
    try {
        LOG_PROPERTIES(WARNING) << "libtiff: " << tiffMessage(module, format, arguments);
    } catch (...) {
    }
}

void logTiffWarning(const char* module, const char* format, va_list arguments) noexcept
{
    try {
        LOG_PROPERTIES(DEBUG) << "libtiff: " << tiffMessage(module, format, arguments);
    } catch (...) {
    }
}

// libtiff writes its errors and warnings to stderr unless told otherwise; a file it cannot read is
// already reported through the codes, so its texts belong in the log. The handlers are process-wide,
// and so also take the messages of any other libtiff user in the process: handlers given per open
// would miss messages that libtiff still reports only through the process-wide ones. They are set
// once, at the first TIFF load or save, so a handler a program sets later is kept.
void routeTiffMessagesToLog()
{
    static const bool routed = [] {
        TIFFSetErrorHandler(logTiffError);
        TIFFSetWarningHandler(logTiffWarning);
        return true;
    }();
    static_cast<void>(routed);
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

std::uint16_t compressionOf(TIFF* tiff)
{
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    return compression;
}

// The strips a file claims, checked against the bytes it really holds before anything is sized by the
// claimed image: every strip lies inside the file, and an uncompressed strip holds all of its rows. A
// few bytes claiming a huge image are thus refused without allocating for it.
bool stripsHoldTheRows(TIFF* tiff, std::uint32_t height, std::uint64_t rowBytes)
{
    struct stat file {};
    if (TIFFIsTiled(tiff) || ::fstat(TIFFFileno(tiff), &file) != 0 || file.st_size < 0) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(file.st_size);
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    const bool uncompressed = compressionOf(tiff) == COMPRESSION_NONE;
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    if (strips < (height - 1) / rowsPerStrip + 1) {
        return false;
    }
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, strip);
        const std::uint64_t count = TIFFGetStrileByteCount(tiff, strip);
        if (offset > fileSize || count > fileSize - offset) {
            return false;
        }
        const std::uint64_t firstRow = std::uint64_t{strip} * rowsPerStrip;
        const std::uint64_t rows = firstRow < height ? std::min<std::uint64_t>(rowsPerStrip, height - firstRow) : 0;
        if (uncompressed && count < rows * rowBytes) {
            return false;
        }
    }
    return true;
}

// The buffer the one strip is gathered in before it goes to the file.
using StripBuffer = std::vector<std::uint8_t, core::DefaultInitAllocator<std::uint8_t>>;

// The tags in their fixed order, then the rows, gathered in `strip`; the file is flushed so a failed
// last write is seen (closing cannot report one).
int writeTiff(TIFF* t, const CoreImage& image, StripBuffer& strip)
{
    const bool tagsSet = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
                         TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height) == 1 &&
                         TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
                         TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
                         TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
                         TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
                         TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16) == 1 &&
                         TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, image.height) == 1;
    if (!tagsSet) {
        return TIFF_CANNOT_SET_TAG;
    }
    if (TIFFWriteBufferSetup(t, strip.data(), static_cast<tmsize_t>(strip.size())) != 1) {
        return TIFF_WRITE_FAILED;
    }
    // libtiff may swap a row in place, so each row is handed over as a copy of the caller's pixels.
    const std::size_t rowBytes = std::size_t{image.width} * 2;
    std::vector<std::uint16_t> row(image.width);
    for (std::uint32_t r = 0; r < image.height; ++r) {
        std::memcpy(row.data(), image.data.data() + std::size_t{r} * image.width, rowBytes);
        if (TIFFWriteScanline(t, row.data(), r, 0) < 0) {
            return TIFF_WRITE_FAILED;
        }
    }
    return TIFFFlush(t) == 1 ? IMAGE_FILE_OK : TIFF_WRITE_FAILED;
}

} // namespace

int loadTiffImage(const std::string& path, CoreImage& image)
{
    return loadTiffImage(path, image, MAX_TIFF_PIXELS);
}

int loadTiffImage(const std::string& path, CoreImage& image, std::uint64_t maxPixels)
{
    routeTiffMessagesToLog();
    // libtiff only gets a regular file, opened here: a pipe or a device is refused before it is opened.
    core::RegularFile file = core::openRegularFile(path);
    if (file.outcome != core::RegularFileOutcome::OK) {
        return TIFF_CANNOT_OPEN;
    }
    // A failed open leaves the descriptor with `file`, which closes it.
    const TiffHandle tiff(TIFFFdOpen(file.descriptor.get(), path.c_str(), "r"));
    if (!tiff) {
        return TIFF_CANNOT_OPEN;
    }
    // Closing the handle closes the descriptor from now on.
    file.descriptor.release();
    std::uint16_t photometric = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1 || photometric != PHOTOMETRIC_MINISBLACK) {
        return TIFF_NOT_MIN_IS_BLACK;
    }
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    if (bitsPerSample != 16 || samplesPerPixel != 1) {
        return TIFF_NOT_16_BIT_GREY;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
        return TIFF_NO_SIZE;
    }
    // The sizes come from the file: computed in 64 bits and checked before the pixels are allocated,
    // and every row must be exactly as long as the pixel buffer expects.
    const std::uint64_t pixelCount = std::uint64_t{width} * height;
    const std::uint64_t rowBytes = std::uint64_t{width} * 2;
    if (pixelCount > maxPixels || static_cast<std::uint64_t>(TIFFScanlineSize64(tiff.get())) != rowBytes ||
        !stripsHoldTheRows(tiff.get(), height, rowBytes)) {
        return TIFF_READ_FAILED;
    }
    // Compressed strips may still end early: the pixels grow with the rows that really decode, and the
    // caller's image is only touched once all of them did.
    std::vector<std::uint16_t> pixels;
    if (compressionOf(tiff.get()) == COMPRESSION_NONE) {
        pixels.reserve(pixelCount);
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        pixels.resize(pixels.size() + width);
        if (TIFFReadScanline(tiff.get(), pixels.data() + std::size_t{row} * width, row, 0) < 0) {
            return TIFF_READ_FAILED;
        }
    }
    image.width = width;
    image.height = height;
    image.data = std::move(pixels);
    image.valid = true;
    return IMAGE_FILE_OK;
}

int saveTiffImage(const std::string& path, const CoreImage& image)
{
    return saveTiffImage(path, image, MAX_TIFF_PIXELS);
}

int saveTiffImage(const std::string& path, const CoreImage& image, std::uint64_t maxPixels)
{
    // An image the load would refuse is not saved: refused before a file is created, so a file at the
    // path stays as it was.
    if (!image.hasCompleteData() || image.data.size() > maxPixels) {
        return TIFF_CANNOT_CREATE;
    }
    routeTiffMessagesToLog();
    // libtiff would allocate the strip's buffer itself and report a failure as a failed row write;
    // allocated here, before a file is created, running out of memory is std::bad_alloc as in every
    // other save.
    StripBuffer strip(image.data.size() * 2);
    int code = TIFF_CANNOT_CREATE;
    const bool saved = core::writeFileAtomicallyWith(path, [&](const std::string& file) {
        TiffHandle tiff(TIFFOpen(file.c_str(), "w"));
        if (!tiff) {
            return false;
        }
        code = writeTiff(tiff.get(), image, strip);
        return code == IMAGE_FILE_OK;
    });
    if (saved) {
        return IMAGE_FILE_OK;
    }
    // Written but not put in place (flushing or renaming failed): the file could not be created.
    return code == IMAGE_FILE_OK ? TIFF_CANNOT_CREATE : code;
}

} // namespace qvnlib
