// The identity registers of the Red640A2, laid out as on the other 640-class core.

#include "core/base/string_helpers.h"
#include "core/models/common640/identity_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/property_ids.h"

namespace core {

// Registers the serial number, production date and article number adapters, once for the current
// registers (read only) and once for the flash copy (admin writes).
void PropertiesRed640A2::addIdentityAdapters()
{
    using Ids = PropertyIds;
    using D = DeviceFlags640;
    using M = ModeFlags640;
    const BuilderContext640 context = builderContext();
    // This core may hand back its serial number with stray bytes or in lower case.
    const auto printableUpper = [](const std::string& text, const PropertyValues::Transaction&) {
        return toPrintableUpper(text);
    };
    // Both serial ranges use offsets 0x114 to 0x133, which is 32 bytes; the flash copy sits at
    // base 0xD0800000.
    registerPair(makeSerialNumberAdapter640(context, Ids::SERIAL_NUMBER_IN_FLASH, {0xD0800114, 0xD0800133},
                                            {D::MAIN, M::ANY, D::MAIN, M::ADMIN}, printableUpper));
    registerPair(makeSerialNumberAdapter640(context, Ids::SERIAL_NUMBER_CURRENT, {0x00000114, 0x00000133},
                                            {D::MAIN, M::ANY, D::NONE, M::NONE}, printableUpper));
    // The production date is built from the current serial number's adapter, so it must follow
    // that registration; at() throws std::out_of_range if the adapter is missing.
    registerPair(makeProductionDateAdapter640(context, getPropertyValues(), getAdapters().at(Ids::SERIAL_NUMBER_CURRENT)));
    // The flag picks the current id set here and the flash id set below, matching the two address
    // ranges.
    registerPairs(makeArticleNumberAdapters640(context, getPropertyValues(), articleNumberIds640(false),
                                               {0x00000134, 0x00000153}, {D::MAIN, M::ANY, D::NONE, M::NONE}));
    registerPairs(makeArticleNumberAdapters640(context, getPropertyValues(), articleNumberIds640(true),
                                               {0xD0800134, 0xD0800153}, {D::MAIN, M::ANY, D::MAIN, M::ADMIN}));
}

void PropertiesRed640A2::addLensIdentityAdapters()
{
    using Ids = PropertyIds;
    const AccessPairs640 adminWrite{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN, ModeFlags640::ADMIN};
    // The lens serial number and article number each take 32 bytes and are written with an admin
    // login only, each through its own validator.
    registerPair(makeStringAdapter640(builderContext(), Ids::LENS_SERIAL_NUMBER, {0x00000910, 0x0000092F}, adminWrite,
                                      validateSerialNumber640, {}));
    registerPair(makeStringAdapter640(builderContext(), Ids::LENS_ARTICLE_NUMBER, {0x00000930, 0x0000094F}, adminWrite,
                                      validateLensArticleCode640, {}));
}

} // namespace core
