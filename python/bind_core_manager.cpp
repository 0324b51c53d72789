/*
 * Registers the types that CoreManager methods take or return, then the CoreManager class itself.
 */
#include "python/core_manager.h"

#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/types/baudrate.h"
#include "core/types/enumerations.h"
#include "python/dead_pixels.h"
#include "python/ebus_device.h"
#include "python/enum_class.h"
#include "python/enum_tables.h"
#include "python/image.h"
#include "python/image_data.h"
#include "python/palette.h"
#include "python/pixel_coordinates.h"
#include "python/registration.h"
#include "python/snuc_matrix.h"

namespace python {

namespace py = pybind11;

void CoreManager::registerWrapper(const py::module_& module)
{
    // Done before defineClass, so pybind11 knows these types when it builds the method signatures
    // in the docstrings.
    registerPropertyReturnTypes(module);
    PixelCoordinates::registerWrapper(module);
    Image::registerWrapper(module);
    ImageData::registerWrapper(module);
    Palette::registerWrapper(module);
    DeadPixels::registerWrapper(module);
    SnucMatrix::registerWrapper(module);
    EbusDevice::registerWrapper(module);
    // The two trigger enumerations that the typed trigger overloads take.
    registerEnum<core::CommonTrigger>(module, "CommonTrigger");
    registerEnum<core::ResetTrigger>(module, "ResetTrigger");
    // registerTypeOnce keeps a second registration under the same name from defining the class
    // again.
    registerTypeOnce<CoreManager>("CoreManager", [&module] { defineClass(module); });
}

} // namespace python
