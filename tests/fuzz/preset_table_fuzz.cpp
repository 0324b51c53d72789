// The 1280-class preset table decoding against hostile files. The first input byte chooses the
// table (gain matrix, SNUC matrix, GSK table, SNUC scale table); the rest is the file. The matrices
// are decoded both at their real size and at the size the input offers, so the word conversions
// run on every input rather than only on files of 2.6 MB.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/models/zoz1280/preset_table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    const std::size_t counts[] = {core::PRESET_MATRIX_WORDS, core::PRESET_MATRIX_WORDS, core::PRESET_TABLE_ENTRIES,
                                  2 * core::PRESET_TABLE_ENTRIES};
    const unsigned table = data[0] % 4;
    for (const std::size_t count : {counts[table], file.size() / 2}) {
        const auto words = core::decodePresetWords(file, count, "/presets/0/table.bin");
        if (!words.isOk()) {
            continue;
        }
        switch (table) {
        case 0:
            (void)core::gainMatrixFromWords(words.value());
            break;
        case 1:
            (void)core::snucMatrixFromWords(words.value());
            break;
        case 2:
            break;
        default:
            (void)core::snucTableFromWords(words.value());
            break;
        }
    }
    return 0;
}
