// TIFF images loaded from a file: a load that reports success has filled the image completely.
//
// A full-size frame costs each input milliseconds of copying, writing and page faults for the pixels,
// while libtiff's and the loader's checks are the same for a frame of any size: the fuzzer's inputs are
// capped at 8 KiB (an uncompressed frame of up to about 64 x 64), the small seed is their starting point,
// and the checked-in full-size seed is replayed whole by ctest.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_input_length.h"
#include "qvnlib/core_image.h"
#include "qvnlib/image_files.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::limitInputLength(argc, argv, 8192);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::writeInputFile(data, size, "input.tiff");
    qvnlib::CoreImage image;
    if (qvnlib::loadTiffImage(path, image) == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
        __builtin_trap();
    }
    return 0;
}
