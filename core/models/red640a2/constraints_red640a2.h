#pragma once
// The caps that other properties put on the Red640A2's properties: which settings the plug-in board,
// the lens and the image freeze leave available. A cap can only take access away; "known" means the
// source holds a value without error.

#include <functional>
#include <memory>

#include "core/connection/data_link_interface.h"
#include "core/properties/property_adapter_base.h"
#include "core/properties/property_values.h"
#include "core/types/enumerations.h"

namespace core {


// FOCUS_TYPE_CURRENT: the motor-focus settings only with a known motor focus, the lens identity only
// with a known focus with bayonet.
PropertyAdapterBase::Status motorFocusCapRed640A2(const PropertyValues::Transaction& transaction);
PropertyAdapterBase::Status lensBayonetCapRed640A2(const PropertyValues::Transaction& transaction);
// IMAGE_FREEZE: full access while known to be off; read only while frozen or unknown.
PropertyAdapterBase::Status imageFreezeCapRed640A2(const PropertyValues::Transaction& transaction);
// PLUGIN_TYPE, for VIDEO_FORMAT_CURRENT: read only while unknown; full access with any board but USB;
// with the USB board, full access only while the link's current stream runs (the host then follows
// the format itself).
PropertyAdapterBase::StatusConstraint makeVideoFormatCurrentCapRed640A2(
    std::function<std::shared_ptr<connection::IDataLinkInterface>()> link);
// PLUGIN_TYPE, for VIDEO_FORMAT_IN_FLASH: full access with a known board other than USB, else read only.
PropertyAdapterBase::Status videoFormatInFlashCapRed640A2(const PropertyValues::Transaction& transaction);
// PLUGIN_TYPE, for the trigger mode and pins 0 and 1: none with the GIGE or ORMB board.
PropertyAdapterBase::Status auxiliaryTriggerCapRed640A2(const PropertyValues::Transaction& transaction);
// PLUGIN_TYPE, for pin 2: none with ONVIF, VEZ, GIGE, ORMB or CMOS; only HDMI, CVBS and USB (and
// boards this core does not report) wire it.
PropertyAdapterBase::Status auxiliaryPin2CapRed640A2(const PropertyValues::Transaction& transaction);
// PLUGIN_TYPE, for the video standards of one board: full access only while that board is known.
template <Plugin::Item Board>
PropertyAdapterBase::Status pluginBoardCapRed640A2(const PropertyValues::Transaction& transaction);

} // namespace core
