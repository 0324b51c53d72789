#pragma once
// Loading and saving core images as files, the format chosen by the file name's extension: ".duv" (the
// Duv container), ".rbi" (raw 16-bit pixels), ".csv" (semicolon-separated text) and ".tiff" (16-bit
// grey TIFF). Every function answers an ImageFileCode as a plain int, 0 for success.
//
// A save writes the file under a temporary name beside it and renames it into place once complete, so
// a failed save leaves the caller's file as it was (in a folder the user may not create files in, a
// writable file is written in place instead). An image without pixels is never saved. A save that
// runs out of memory for the image's pixels or bytes throws std::bad_alloc and leaves the caller's
// file as a failed save does. A failed load may leave fields of the image filled (a TIFF load leaves
// it untouched), but never sets valid. A load refuses a path that names no regular file (a link is
// followed to one) with its format's open error before anything opens it for reading: a device may
// never end, and a pipe blocks the open.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "qvnlib/core_image.h"

namespace qvnlib {

enum ImageFileCode : int {
    IMAGE_FILE_OK = 0,
    NO_EXTENSION = 1,
    UNSUPPORTED_EXTENSION = 2,
    CANNOT_OPEN_FILE = 3,          // raw or CSV; for CSV also past MAX_CSV_FILE_SIZE
    RAW_WRONG_SIZE = 4,            // not exactly width x height x 2 bytes (640 x 480 for a file)
    RAW_READ_FAILED = 5,
    CSV_WRONG_LINE_LENGTH = 6,     // a line does not hold width values (640 for a file)
    CSV_VALUE_OUT_OF_RANGE = 7,    // outside 0..65535
    CSV_WRONG_VALUE_COUNT = 8,     // not width x height values (640 x 480 for a file)
    CSV_NOT_A_NUMBER = 9,          // no leading number, or beyond 32-bit signed
    TIFF_CANNOT_OPEN = 10,
    TIFF_NOT_MIN_IS_BLACK = 11,
    TIFF_NOT_16_BIT_GREY = 12,
    TIFF_NO_SIZE = 13,
    TIFF_READ_FAILED = 14,
    DUV_CANNOT_OPEN = 15,
    DUV_NO_FRAME = 16,
    DUV_WRONG_PIXEL_COUNT = 17,    // not width x height values, or no pixels at all
    DUV_SAVE_FAILED = 18,
    RAW_CANNOT_CREATE = 19,
    CSV_CANNOT_CREATE = 20,
    TIFF_CANNOT_CREATE = 21,
    TIFF_CANNOT_SET_TAG = 22,
    TIFF_WRITE_FAILED = 23,
};

// The longest CSV file the loader reads. A 640 x 480 frame written as save writes it takes at most six
// bytes a value ("65535;") and a line end; the parser also takes white space, signs, leading zeros,
// repeated separators, trailing text after a number and CR line ends, so 32 bytes a value leave room
// for any file a person or a tool writes. A longer file is refused before a byte of it is read.
inline constexpr std::size_t MAX_CSV_FILE_SIZE = std::size_t{640} * 480 * 32;

// The most pixels a TIFF file may hold, far beyond any sensor (8192 x 8192). The load refuses a file
// claiming more before anything is allocated, and the save refuses a larger image before it creates a
// file, so every TIFF file the save writes loads again.
inline constexpr std::uint64_t MAX_TIFF_PIXELS = std::uint64_t{1} << 26;

// The path is narrow text naming a file of the local file system.
int loadImage(const std::string& path, CoreImage& image);
int saveImage(const std::string& path, const CoreImage& image);

// The per-format steps of the two entry points.
int loadRawImage(const std::string& path, CoreImage& image);
int saveRawImage(const std::string& path, const CoreImage& image);
int loadCsvImage(const std::string& path, CoreImage& image);
int saveCsvImage(const std::string& path, const CoreImage& image);
int loadTiffImage(const std::string& path, CoreImage& image);
int saveTiffImage(const std::string& path, const CoreImage& image);
int loadDuvImage(const std::string& path, CoreImage& image);
int saveDuvImage(const std::string& path, const CoreImage& image);

// What the raw and CSV loaders do with a file's contents, for a frame of the given size (at least one
// pixel). The files carry no size, so the loaders always ask for 640 x 480.
int readRawImage(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height, CoreImage& image);
int readCsvImage(std::istream& text, std::uint32_t width, std::uint32_t height, CoreImage& image);
// The TIFF load and save with a tighter bound on the pixel count than MAX_TIFF_PIXELS: a file claiming
// more is refused before anything is allocated, an image of more pixels is not saved (TIFF_CANNOT_CREATE)
// and no file is created.
int loadTiffImage(const std::string& path, CoreImage& image, std::uint64_t maxPixels);
int saveTiffImage(const std::string& path, const CoreImage& image, std::uint64_t maxPixels);
// The Duv save with a tighter bound on the frame size than the reader's (duv_layout::MAX_FRAME_SIZE,
// size field not counted): an image whose frame might exceed it is not saved (DUV_SAVE_FAILED) and no
// file is created.
int saveDuvImage(const std::string& path, const CoreImage& image, std::uint32_t maxFrameSize);

} // namespace qvnlib
