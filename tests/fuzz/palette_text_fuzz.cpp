// Palette text files: 256 lines "red;green;blue". A failed parse leaves the palette as it was.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qvnlib/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    qvnlib::Palette palette;
    const qvnlib::Palette before = palette;
    if (!qvnlib::Palette::parse(text, palette) && !(palette.getRgb() == before.getRgb())) {
        __builtin_trap();
    }
    return 0;
}
