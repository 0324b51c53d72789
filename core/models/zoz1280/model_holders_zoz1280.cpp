/*
 * Implements the Zoz1280's update-trigger table, the CINT code conversions for preset metadata,
 * and the persistence-group save. The trigger table is built once, on its first call.
 * saveGroupZoz1280 writes a group's mask through the caller's write function. It then polls the
 * caller's read function until a 10 s timeout, starting each poll about 100 ms after the previous
 * one began.
 */
#include "core/models/zoz1280/model_holders_zoz1280.h"

#include "core/base/cancellable_sleep.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/connection/result_device_info.h"
#include "core/types/device_types.h"

namespace core {

namespace {

constexpr DurationNs GROUP_SAVE_TIMEOUT = milliseconds(10'000);
constexpr DurationNs GROUP_SAVE_POLL_PERIOD = milliseconds(100);

} // namespace

const std::map<std::int32_t, TriggerInfo>& updateTriggerTableZoz1280()
{
    static const std::map<std::int32_t, TriggerInfo> table = [] {
        // The same 0x4..0x7 word as the trigger entry of the Zoz1280 memory map.
        const connection::AddressRange triggerRegister{0x4, 0x7};
        const std::set<DeviceType> bothTypes{DeviceTypeZoz1280::USER, DeviceTypeZoz1280::ADMIN};
        // The values are bits 5, 6 and 7; for example, ENTER_UPDATE_MODE writes 0x40.
        return std::map<std::int32_t, TriggerInfo>{
            {APPLY_UPDATE, {triggerRegister, 1u << 5, bothTypes}},
            {ENTER_UPDATE_MODE, {triggerRegister, 1u << 6, bothTypes}},
            {LEAVE_UPDATE_MODE, {triggerRegister, 1u << 7, bothTypes}},
        };
    }();
    return table;
}

ValueResult<SensorCint::Item> presetCintFromCodeZoz1280(std::uint32_t code)
{
    // The lookup is by register value: code 3 gives CINT_4_0_GAIN_1_50, and code 6 has no row, so
    // it fails.
    if (const auto item = findItemByDeviceValue(SensorCintZoz1280::nameTable, code)) {
        return *item;
    }
    return ValueResult<SensorCint::Item>::createError("Unknown ZAV CINT value!", format("{}", code));
}

ValueResult<std::uint32_t> presetCintToCodeZoz1280(SensorCint::Item cint)
{
    return deviceValueOf(SensorCintZoz1280::nameTable, cint, "CINT value is not valid for ZAV!");
}

VoidResult saveGroupZoz1280(PersistenceGroup::Item group, const WriteRegisterWord& writeSaveTrigger,
                            const ReadRegisterWord& readDirtyFlags, const ProgressController& cancel)
{
    const auto row = persistenceGroupMasks.find(group);
    // This guards group items that have no row in persistenceGroupMasks; nothing is written for
    // them.
    if (row == persistenceGroupMasks.end()) {
        return VoidResult::createError("Value is not valid for this device!",
                                       format("value: {}", static_cast<int>(group)));
    }
    const std::uint32_t mask = row->second;
    // A failed trigger write is returned before any polling starts.
    const VoidResult written = writeSaveTrigger(mask);
    if (!written.isOk()) {
        return written;
    }

    const Timeout timeout(GROUP_SAVE_TIMEOUT);
    TimeSource& clock = timeSource();
    while (!timeout.isExpired()) {
        // The time is taken before the read, so the read's own duration counts toward the 100 ms
        // period.
        const TimePointNs checkedAt = clock.now();
        const ValueResult<std::uint32_t> flags = readDirtyFlags();
        if (!flags.isOk()) {
            return flags.toVoidResult();
        }
        // For VIDEO the mask is 0x2, so flags of 0x5 already mean done. ALL waits until every flag
        // is clear.
        if ((flags.value() & mask) == 0) {
            return VoidResult::createOk();
        }
        // rest is what remains of the period once the read has finished.
        const DurationNs rest = saturatingAdd(checkedAt, GROUP_SAVE_POLL_PERIOD) - clock.now();
        // A cancel during the sleep ends the save wait with a cancelled error.
        if (sleepUnlessCancelled(rest, cancel)) {
            return connection::cancelledError("Group save unfinished!");
        }
    }
    // This is reached only after the timeout expires with some of the mask's bits still set.
    return VoidResult::createError("Group save unfinished!",
                                   format("timedout: {}[ms]", timeout.elapsedMilliseconds()));
}

} // namespace core
