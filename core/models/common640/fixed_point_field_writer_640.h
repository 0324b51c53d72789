#pragma once
// Writing a fixed-point field that shares its register word with other settings. It reads the
// word, replaces only the field and writes the word back. When the word cannot be read it writes
// nothing and returns the read's error: writing a guessed word would clear the other settings of
// the register on the core.

#include "core/models/common640/register_codecs_640.h"

namespace core {

// A value without field bits is refused with "Value out of range!" before anything is read.
RegisterWriter<double> createFieldPreservingFixedPointWriter640(const AddressRange& range,
                                                                const FixedPointField640& field);

// The transform of a fixed-point register (a field of quarters, an MCP9804 temperature) applied only
// to requests within [minimum, maximum]. A request outside the limits passes unchanged, so the limit
// check refuses it: snapped first, it would wrap around the register's width and a request far out
// of range (10.0 for a field of quarters in five bits) would be written as some value inside it.
RegisterTransform<double> boundTransformToLimits640(RegisterTransform<double> transform, double minimum,
                                                   double maximum);

} // namespace core
