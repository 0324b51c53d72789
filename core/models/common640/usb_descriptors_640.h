#pragma once
// The USB plug-in's string descriptors as properties of a core: its firmware version (descriptor 5)
// and serial number (descriptor 3). They exist only while a link is attached and are made anew with
// each link; they can be read while PLUGIN_TYPE reads USB, and never written. Every model's property
// set makes them here, with the read access of its own rule.

#include <functional>
#include <memory>

#include "core/connection/data_link_interface.h"
#include "core/connection/usb_string_descriptors.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/properties/properties.h"

namespace core {

inline constexpr std::uint8_t USB_FIRMWARE_VERSION_DESCRIPTOR_640 = 5;
inline constexpr std::uint8_t USB_SERIAL_NUMBER_DESCRIPTOR_640 = 3;

// Readable while the transaction holds PLUGIN_TYPE as USB; not available otherwise.
PropertyAdapterBase::Status usbPluginConstraint640(const PropertyValues::Transaction& transaction);

// Removes both properties; then, when `link` is given, registers them for that link through
// `registerPair`, with `readOnlyStatus` as their status function, and limits them to the USB plug-in.
// An attach calls it before it sets the new device type, which gives the properties their status; a
// detach calls it with an empty link.
void updateUsbDescriptorAdapters(Properties& set, const std::function<void(const ValueAdapterPair&)>& registerPair,
                                 const PropertyAdapterBase::StatusFunction& readOnlyStatus,
                                 const Properties::AdapterTaskCreator& taskCreator,
                                 const std::shared_ptr<connection::IDataLinkInterface>& link,
                                 const std::shared_ptr<const connection::IUsbStringDescriptorProvider>& provider);

// The 640-class form: readable in every firmware of the model, the loader included.
void updateUsbDescriptorAdapters640(Properties& set, const std::function<void(const ValueAdapterPair&)>& registerPair,
                                    const BuilderContext640& context,
                                    const std::shared_ptr<connection::IDataLinkInterface>& link,
                                    const std::shared_ptr<const connection::IUsbStringDescriptorProvider>& provider);

} // namespace core
