// Duv container files: the reader's open, frame and index reads, and the image load built on them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "qvnlib/core_image.h"
#include "qvnlib/duv_reader.h"
#include "qvnlib/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::writeInputFile(data, size, "input.duv");
    if (auto reader = qvnlib::createFileReader(path)) {
        const std::uint32_t frames = reader->frameCount();
        (void)reader->readFrame(0);
        (void)reader->readFrame(frames);
        (void)reader->readFrames(1, 2);
        (void)reader->readAllFrames();
    }
    qvnlib::CoreImage image;
    if (qvnlib::loadDuvImage(path, image) == qvnlib::IMAGE_FILE_OK && !image.hasCompleteData()) {
        __builtin_trap();
    }
    return 0;
}
