#pragma once
// A writer for a fixed-point field that shares its register word with other settings. It reads the
// word, replaces only the field and writes the word back. When the word cannot be read it writes
// nothing and returns the read's error: writing a guessed word would clear the other settings of
// the register on the core.

#include "core/models/common640/register_codecs_640.h"

namespace core {

// A value without field bits is refused with "Value out of range!" before anything is read.
RegisterWriter<double> createFieldPreservingFixedPointWriter640(const AddressRange& range,
                                                                const FixedPointField640& field);

} // namespace core
