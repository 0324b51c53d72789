// TIFF images loaded from a file: a load that reports success has filled the image completely.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "qvnlib/core_image.h"
#include "qvnlib/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::writeInputFile(data, size, "input.tiff");
    qvnlib::CoreImage image;
    if (qvnlib::loadTiffImage(path, image) == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
        __builtin_trap();
    }
    return 0;
}
