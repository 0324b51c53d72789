#pragma once
// The Red640A2's model holders: the items of shared enumerations this core offers, with its register
// values. Its tables are those shared by both 640-class cores.

#include "core/models/common640/model_holders_640.h"

namespace core {

class BaudrateRed640A2 : public Baudrate640 {};
class ImageEqualizationTypeRed640A2 : public ImageEqualizationType640 {};
class SensorCintRed640A2 : public SensorCint640 {};
class LensRed640A2 : public Lens640 {};
class LensVariantRed640A2 : public LensVariant640 {};
class PresetVersionRed640A2 : public PresetVersion640 {};
class RangeRed640A2 : public Range640 {};

} // namespace core
