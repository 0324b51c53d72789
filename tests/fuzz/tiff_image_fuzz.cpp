// TIFF images loaded from a file: a load that reports success has filled the image completely.
//
// A full-size frame costs each input milliseconds of copying, writing and page faults for the pixels,
// while libtiff's and the loader's checks are the same for a frame of any size. So the fuzzer makes
// inputs of at most 8 KiB, starting from the small seed, and these are loaded with a bound of 16,384
// pixels, refused as the loader refuses frames beyond any sensor: strips may share their bytes or be
// compressed, so a few hundred bytes can claim a frame of millions of pixels that really loads. Longer
// inputs, the checked-in full-size seed, are loaded as the product loads them when ctest replays the
// corpus.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_input_length.h"
#include "qvnlib/core_image.h"
#include "qvnlib/image_files.h"

namespace {

constexpr std::size_t MAX_FUZZ_INPUT = 8192;
constexpr std::uint64_t MAX_FUZZ_PIXELS = 16384;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::limitInputLength(argc, argv, MAX_FUZZ_INPUT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::writeInputFile(data, size, "input.tiff");
    qvnlib::CoreImage image;
    const int code = size > MAX_FUZZ_INPUT ? qvnlib::loadTiffImage(path, image)
                                           : qvnlib::loadTiffImage(path, image, MAX_FUZZ_PIXELS);
    if (code == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
        __builtin_trap();
    }
    return 0;
}
