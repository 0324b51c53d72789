#include "python/core_manager.h"

#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/types/baudrate.h"
#include "core/types/enumerations.h"
#include "python/dead_pixels.h"
#include "python/ebus_device.h"
#include "python/enum_tables.h"
#include "python/image.h"
#include "python/image_data.h"
#include "python/palette.h"
#include "python/pixel_coordinates.h"
#include "python/snuc_matrix.h"

namespace python {

namespace py = pybind11;

void CoreManager::registerWrapper(const py::module_& module)
{
    registerPropertyReturnTypes(module);
    PixelCoordinates::registerWrapper(module);
    Image::registerWrapper(module);
    ImageData::registerWrapper(module);
    Palette::registerWrapper(module);
    DeadPixels::registerWrapper(module);
    SnucMatrix::registerWrapper(module);
    EbusDevice::registerWrapper(module);
    registerEnum<core::CommonTrigger>(module, "CommonTrigger");
    registerEnum<core::ResetTrigger>(module, "ResetTrigger");
    // The class CoreManager itself is registered last.
}

void CoreManager::registerPropertyReturnTypes(const py::module_& module)
{
    // Members are exported into one module namespace in this order, so an identifier that several
    // enumerations share names the member of the one registered last (ALL is PersistenceGroup's,
    // HDMI and USB are FirmwareType's). The basic value types of the type map precede these, and the
    // preset identifier types come between ReticleMode and MotorFocusMode.
    registerEnumTypeAddToMap<core::BaudrateCommon>(module, "Baudrate");
    registerEnumTypeAddToMap<core::VideoStandartCvbs>(module, "VideoStandartCvbs");
    registerEnumTypeAddToMap<core::VideoStandartHdmi>(module, "VideoStandartHdmi");
    registerEnumTypeAddToMap<core::AuxilaryPinTriggerMode>(module, "AuxilaryPinTriggerMode");
    registerEnumTypeAddToMap<core::AuxilaryPinTriggerState>(module, "AuxilaryPinTriggerState");
    registerEnumTypeAddToMap<core::Sensor>(module, "Sensor");
    registerEnumTypeAddToMap<core::Framerate>(module, "Framerate");
    registerEnumTypeAddToMap<core::Core>(module, "Core");
    registerEnumTypeAddToMap<core::Focus>(module, "Focus");
    registerEnumTypeAddToMap<core::DetectorSensitivity>(module, "DetectorSensitivity");
    registerEnumTypeAddToMap<core::TimeDomainAveraging>(module, "Averaging");
    registerEnumTypeAddToMap<PythonSensorCint>(module, "SensorCint");
    registerEnumTypeAddToMap<core::ImageGenerator>(module, "ImageGenerator");
    registerEnumTypeAddToMap<core::InternalShutterState>(module, "InternalShutterState");
    registerEnumTypeAddToMap<core::ShutterUpdateMode>(module, "ShutterUpdateMode");
    registerEnumTypeAddToMap<core::VideoFormat>(module, "VideoFormat");
    registerEnumTypeAddToMap<core::ReticleMode>(module, "ReticleMode");
    registerEnumTypeAddToMap<core::MotorFocusMode>(module, "MotorFocusMode");
    registerEnumTypeAddToMap<core::Plugin>(module, "Plugin");
    registerEnumTypeAddToMap<core::FirmwareType>(module, "FirmwareType");
    registerEnumTypeAddToMap<core::ImageEqualizationType>(module, "ImageEqualizationType");
    registerEnumTypeAddToMap<core::BolometerConfigurationSelectZoz1280>(module, "BolometerConfigurationSelect");
    registerEnumTypeAddToMap<core::PersistenceGroup>(module, "PersistenceGroup");
    // The composite value types of the type map join here.

    // The enums of the preset identifier's parts; module-level NOT_DEFINED ends as Range's member.
    registerEnum<core::Lens>(module, "Lens");
    registerEnum<core::LensVariant>(module, "LensVariant");
    registerEnum<core::PresetVersion>(module, "PresetVersion");
    registerEnum<core::Range>(module, "Range");
    // The class PresetId follows its parts' enums.
}

} // namespace python
