/*
 * Registers the USB plug-in's firmware-version and serial-number string descriptors as read-only
 * properties of a property set, gated on PLUGIN_TYPE. Each call first removes both adapters. Then,
 * only when a link is given, it recreates them bound to that link and adds the constraint. The
 * 640-class form takes the status function and task creator from its builder context.
 */
#include "core/models/common640/usb_descriptors_640.h"

#include "core/adapters/value_adapter_usb_string_descriptor.h"
#include "core/models/common640/register_map_640.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;

} // namespace

PropertyAdapterBase::Status usbPluginConstraint640(const PropertyValues::Transaction& transaction)
{
    // READ needs all three conditions: PLUGIN_TYPE is present in the transaction, its read
    // succeeded, and it holds Plugin::USB. A missing value, a failed read or any other plug-in
    // gives NONE.
    const OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(Ids::PLUGIN_TYPE);
    return plugin && plugin.value().isOk() && plugin.value().value() == Plugin::USB ? PropertyAdapterBase::Status::READ
                                                                                     : PropertyAdapterBase::Status::NONE;
}

void updateUsbDescriptorAdapters(Properties& set, const std::function<void(const ValueAdapterPair&)>& registerPair,
                                 const PropertyAdapterBase::StatusFunction& readOnlyStatus,
                                 const Properties::AdapterTaskCreator& taskCreator,
                                 const std::shared_ptr<connection::IDataLinkInterface>& link,
                                 const std::shared_ptr<const connection::IUsbStringDescriptorProvider>& provider)
{
    // Removing first lets a new attach replace the previous link's adapters, and lets a detach
    // leave none behind.
    set.removeAdapter(Ids::USB_PLUGIN_FIRMWARE_VERSION);
    set.removeAdapter(Ids::USB_PLUGIN_SERIAL_NUMBER);
    // An empty link stops here, before any adapter or constraint is added.
    if (!link) {
        return;
    }
    for (const auto& [id, index] : {std::pair{Ids::USB_PLUGIN_FIRMWARE_VERSION, USB_FIRMWARE_VERSION_DESCRIPTOR_640},
                                    std::pair{Ids::USB_PLUGIN_SERIAL_NUMBER, USB_SERIAL_NUMBER_DESCRIPTOR_640}}) {
        // Each property pairs a plain string value with an adapter that reads the descriptor at
        // its index over this link, e.g. index 5 for USB_PLUGIN_FIRMWARE_VERSION.
        registerPair({std::make_shared<PropertyValue<std::string>>(id),
                      std::make_shared<ValueAdapterUsbStringDescriptor>(id, readOnlyStatus, taskCreator, index, link,
                                                                        provider)});
    }
    // PLUGIN_TYPE is the source property whose value usbPluginConstraint640 tests, and the status
    // it returns applies to both listed properties.
    set.addConstraint(Ids::PLUGIN_TYPE, usbPluginConstraint640,
                      {Ids::USB_PLUGIN_FIRMWARE_VERSION, Ids::USB_PLUGIN_SERIAL_NUMBER});
}

void updateUsbDescriptorAdapters640(Properties& set, const std::function<void(const ValueAdapterPair&)>& registerPair,
                                    const BuilderContext640& context,
                                    const std::shared_ptr<connection::IDataLinkInterface>& link,
                                    const std::shared_ptr<const connection::IUsbStringDescriptorProvider>& provider)
{
    // The model form differs from the general one only in where its status function and task
    // creator come from: the context's ANY_READ row and its task creator.
    updateUsbDescriptorAdapters(set, registerPair, context.statusFunction(rows640::ANY_READ), context.taskCreator, link,
                                provider);
}

} // namespace core
