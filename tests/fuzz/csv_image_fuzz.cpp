// CSV images (one text line of values per row): a load that reports success has filled the image
// completely, in the frame size asked for.
//
// The file format fixes the frame at 640 x 480: a valid file is over half a megabyte of text, and the
// file loader sets up the whole frame before it reads a line, milliseconds per input under the
// sanitizers. The parser below the file loader is therefore fed from memory with a small frame that the
// input picks (fuzz_small_frame.h), and the fuzzer makes inputs of at most 8 KiB. Longer inputs, the
// checked-in seeds of a full frame, go through the file loader as well when ctest replays the corpus.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_input_length.h"
#include "fuzz_small_frame.h"
#include "qvnlib/core_image.h"
#include "qvnlib/image_files.h"

namespace {

constexpr std::size_t MAX_FUZZ_INPUT = 8192;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::limitInputLength(argc, argv, MAX_FUZZ_INPUT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto frame = fuzzing::smallFrame(data, size)) {
        std::istringstream text(std::string(frame->contents.begin(), frame->contents.end()));
        qvnlib::CoreImage image;
        if (qvnlib::readCsvImage(text, frame->width, frame->height, image) == qvnlib::IMAGE_FILE_OK &&
            (!image.hasCompleteData() || image.width != frame->width || image.height != frame->height)) {
            __builtin_trap();
        }
    }
    if (size > MAX_FUZZ_INPUT) {
        const std::string path = fuzzing::writeInputFile(data, size, "input.csv");
        qvnlib::CoreImage image;
        if (qvnlib::loadCsvImage(path, image) == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
            __builtin_trap();
        }
    }
    return 0;
}
