// Adapter templates for the enumerated settings that only some core models offer. Saving a
// persistence group waits for the core, so it runs as a progress task.

#include "core/adapters/value_type_instances.h"
#include "core/types/enumerations.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::AuxilaryPinTriggerMode::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::AuxilaryPinTriggerState::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::BolometerConfigurationSelectZoz1280::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::FirmwareType::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::MotorFocusMode::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::OnucState::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ReticleMode::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::TimeDomainAveraging::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::VideoStandartCvbs::Item)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::VideoStandartHdmi::Item)
ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(core::PersistenceGroup::Item)
