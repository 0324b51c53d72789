#include "core/types/device_type.h"

#include "core/types/device_types.h"

namespace core {

const std::vector<DeviceType>& DeviceType::getAll()
{
    // The constants are listed in ordinal order, so getAll()[i].ordinal() equals i for i from 0 to
    // 7; the list is built once, on the first call.
    static const std::vector<DeviceType> all = {
        DeviceTypeDod640::USER,   DeviceTypeDod640::ADMIN,   DeviceTypeDod640::LOADER,
        DeviceTypeRed640A2::USER, DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::LOADER,
        DeviceTypeZoz1280::USER,  DeviceTypeZoz1280::ADMIN,
    };
    return all;
}

} // namespace core
