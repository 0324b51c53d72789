#pragma once
// The Dod640's model holders: the items of shared enumerations this core offers, with its register
// values. Its tables are those shared by both 640-class cores.

#include "core/models/common640/model_holders_640.h"

namespace core {

class BaudrateDod640 : public Baudrate640 {};
class ImageEqualizationTypeDod640 : public ImageEqualizationType640 {};
class SensorCintDod640 : public SensorCint640 {};
class LensDod640 : public Lens640 {};
class LensVariantDod640 : public LensVariant640 {};
class PresetVersionDod640 : public PresetVersion640 {};
class RangeDod640 : public Range640 {};

} // namespace core
