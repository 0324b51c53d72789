// Raw 16-bit frames: a load that reports success has filled the image completely, in the frame size
// asked for.
//
// The file format fixes the frame at 640 x 480, so every valid file is 600 KiB. The bytes are therefore
// read from memory by the parser below the file loader, with a small frame that the input picks
// (fuzz_small_frame.h). The file loader gets the whole input as a file as well: the checked-in seed of a
// full frame loads through it, and every other input reaches its refusals; inputs are kept short enough
// that this stays cheap.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_input_length.h"
#include "fuzz_small_frame.h"
#include "qvnlib/core_image.h"
#include "qvnlib/image_files.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::limitInputLength(argc, argv, 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto frame = fuzzing::smallFrame(data, size)) {
        qvnlib::CoreImage image;
        if (qvnlib::readRawImage(frame->contents, frame->width, frame->height, image) == qvnlib::IMAGE_FILE_OK &&
            (!image.hasCompleteData() || image.width != frame->width || image.height != frame->height)) {
            __builtin_trap();
        }
    }
    const std::string path = fuzzing::writeInputFile(data, size, "input.raw");
    qvnlib::CoreImage image;
    if (qvnlib::loadRawImage(path, image) == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
        __builtin_trap();
    }
    return 0;
}
