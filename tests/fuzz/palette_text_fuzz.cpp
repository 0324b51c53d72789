// Palette text files: 256 lines "red;green;blue". A failed parse leaves the palette as it was, and the
// file loader takes what the parser takes, as long as the file is within its size bound.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_require.h"
#include "qvnlib/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    qvnlib::Palette palette;
    const qvnlib::Palette before = palette;
    const bool parsed = qvnlib::Palette::parse(text, palette);
    if (!parsed && !(palette.getRgb() == before.getRgb())) {
        __builtin_trap();
    }
    qvnlib::Palette loaded;
    const bool fromFile = qvnlib::Palette::load(fuzzing::writeInputFile(data, size, "palette.txt"), loaded);
    fuzzing::require(fromFile == (parsed && size <= qvnlib::Palette::MAX_FILE_SIZE),
                     "the file loader and the parser disagree");
    fuzzing::require(!fromFile || loaded.getRgb() == palette.getRgb(), "a loaded file gives other colours");
    return 0;
}
