// Adapter templates for the enumerated settings that every core model offers (the 1280-class core
// also keeps a preset's integration capacitance in its metadata file), and for the fields of the
// article number and the login role, which only component and derived adapters carry.

#include "core/adapters/value_type_instances.h"
#include "core/types/baudrate.h"
#include "core/types/enumerations.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Baudrate::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Framerate::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ImageEqualizationType::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ImageGenerator::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::InternalShutterState::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Plugin::Item)
ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(core::SensorCint::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ShutterUpdateMode::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::VideoFormat::Item)

ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::Core::Item)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::DetectorSensitivity::Item)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::Focus::Item)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::Sensor::Item)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::LoginRole::Item)
