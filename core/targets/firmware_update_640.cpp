/*
 * Drives the 640-class loader update. Each model entry checks that the package parts fit the
 * loader's flash map, notes the link's bit rate and whether the loader already runs, then hands
 * off to updateThroughLoader640. That routine calls the supplied restart callback to enter and
 * hold the loader, then writes and reads back each part under one exclusive connection
 * transaction. Finally it restarts the core into its main firmware. Progress is shown through one
 * writing and one checking sub-task per part, and most failures set the progress text before they
 * are returned.
 */
#include "core/targets/firmware_update_640.h"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "core/connection/link_access.h"
#include "core/connection/result_device_info.h"
#include "core/connection/stream_interface.h"
#include "core/models/dod640/memory_space_dod640.h"
#include "core/models/red640a2/memory_space_red640a2.h"
#include "core/types/image_data.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using ExclusiveTransaction = Properties::ConnectionExclusiveTransaction;

// The Dod640's steps also warn against opening the camera stream, which its update checks for; the
// Red640A2's update makes no such check.
constexpr UpdateStepTexts640 STEP_TEXTS_DOD640{
    "Updating part of firmware, please do not close the application, disconnect the device or connect to the "
    "camera stream.",
    "Checking updated part of firmware, please do not close the application, disconnect the device or connect "
    "to the camera stream."};
constexpr UpdateStepTexts640 STEP_TEXTS_RED640A2{
    "Updating part of firmware, please do not close the application or disconnect the device.",
    "Checking updated part of firmware, please do not close the application or disconnect the device."};

// Progress counts one step per byte, clamped to INT_MAX so that a part beyond int range cannot
// wrap to a negative step count.
int stepsFor(std::size_t bytes)
{
    return static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
}

// Compares the set's current device type, read through the transaction's properties transaction,
// with the loader's type.
bool runsLoader(const ExclusiveTransaction& transaction, const DeviceType& loaderType)
{
    const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    return properties.getProperties().getDeviceType(properties) == loaderType;
}

VoidResult writeAndVerifyPart(const ExclusiveTransaction& transaction, const UpdateData& part,
                              const UpdateStepTexts640& texts, const ProgressController& progress)
{
    const int steps = stepsFor(part.data.size());
    {
        const ProgressController writing = progress.createSubTask(texts.writing, steps, false);
        const VoidResult written = transaction.writeDataWithProgressAndWait<std::uint8_t>(
            std::span<const std::uint8_t>(part.data), part.address, writing);
        if (!written.isOk()) {
            writing.setText(written.getMessage());
            return written;
        }
    }
    const ProgressController checking = progress.createSubTask(texts.checking, steps, false);
    const ValueResult<std::vector<std::uint8_t>> readBack =
        transaction.readDataWithProgressAndWait<std::uint8_t>(part.address, part.data.size(), checking);
    if (!readBack.isOk()) {
        checking.setText(readBack.getMessage());
        return readBack.toVoidResult();
    }
    // A byte-for-byte comparison of the read-back data with the package data; any difference fails
    // the part.
    if (readBack.value() != part.data) {
        checking.setText("Incorrect data uploaded!");
        return VoidResult::createError("Incorrect data uploaded!", "possibly flash memory corrupted");
    }
    return VoidResult::createOk();
}

} // namespace

// A stream is opened as a test only for a USB plug-in on a link that offers a stream which is not
// running. An unknown or other plug-in, a link without stream access, a failed lookup, a null
// stream or a running stream all pass.
VoidResult checkCameraNotInUse(const ExclusiveTransaction& transaction,
                               const std::shared_ptr<connection::IDataLinkInterface>& link, ProgressController progress)
{
    const OptionalResult<Plugin::Item> plugin =
        transaction.getPropertiesTransaction().getValue<Plugin::Item>(PropertyIds::PLUGIN_TYPE);
    if (!plugin || !plugin.value().isOk() || plugin.value().value() != Plugin::USB) {
        return VoidResult::createOk();
    }
    const auto source = std::dynamic_pointer_cast<connection::IDataLinkWithBaudrateAndStreamSource>(link);
    if (!source) {
        return VoidResult::createOk();
    }
    const ValueResult<std::shared_ptr<IStream>> stream = source->getStream();
    if (!stream.isOk() || !stream.value() || stream.value()->isRunning()) {
        return VoidResult::createOk();
    }
    // The test is an actual open in post-coloring RGB; a successful open is closed at once.
    const VoidResult opened = stream.value()->open(ImageData::POST_COLORING_RGB);
    if (!opened.isOk()) {
        progress.setText(opened.getMessage());
        // Only a BUSY device code becomes the in-use message; any other open error is returned
        // unchanged.
        if (connection::deviceCodeOf(opened) == connection::ResultDeviceInfo::BUSY) {
            return VoidResult::createError("Camera is in use by another application. Close it to update firmware!",
                                           "");
        }
        return opened;
    }
    stream.value()->close();
    return VoidResult::createOk();
}

// Every reset and reconnect goes through the restart callback with the same transaction and baud
// rate, so the link is brought back to its rate from before the update.
VoidResult updateThroughLoader640(const ExclusiveTransaction& transaction, const FirmwareDod640& package,
                                  ProgressController progress, bool inLoader, const DeviceType& loaderType,
                                  const UpdateStepTexts640& texts, std::optional<Baudrate::Item> baudrate,
                                  const Restart640& restart)
{
    // Entering the loader is skipped when it already runs, but the hold restart below is always
    // done.
    if (!inLoader) {
        const VoidResult entered =
            restart(ResetTrigger::RESET_TO_LOADER, "Restarting to loader...", baudrate, progress, transaction);
        if (!entered.isOk()) {
            return entered;
        }
    }
    const VoidResult held = restart(ResetTrigger::STAY_IN_LOADER, "Resetting loader...", baudrate, progress, transaction);
    if (!held.isOk()) {
        return held;
    }
    // Checked after the hold restart; a core whose device type is not the loader's stops the
    // update before any flash write.
    if (!runsLoader(transaction, loaderType)) {
        const VoidResult failed = VoidResult::createError("Unable to connect to loader!", "");
        progress.setText(failed.getMessage());
        return failed;
    }

    // Parts go in package order, and the first failing part ends the update with no restart out of
    // the loader.
    for (const UpdateData& part : package.updates) {
        const VoidResult done = writeAndVerifyPart(transaction, part, texts, progress);
        if (!done.isOk()) {
            return done;
        }
    }

    const OptionalResult<Version> loaderVersion =
        transaction.getPropertiesTransaction().getValue<Version>(PropertyIds::LOADER_FIRMWARE_VERSION);
    // The extra restart needs a readable loader version of at least LOADER_EXTRA_RESTART_VERSION
    // and a package for every plug-in; for example, a 2.1.7 loader skips it.
    if (loaderVersion && loaderVersion.value().isOk() && loaderVersion.value().value() >= LOADER_EXTRA_RESTART_VERSION &&
        package.getDeviceType() == FirmwareType::ALL) {
        // The loader refuses this trigger while it runs; the outcome does not decide the update.
        restart(ResetTrigger::RESET_TO_LOADER, "Restarting core...", baudrate, progress, transaction);
    }
    // The result of this final restart is the result of the whole update.
    return restart(ResetTrigger::RESET_FROM_LOADER, "Restarting core...", baudrate, progress, transaction);
}

VoidResult updateFirmwareDod640(PropertiesDod640& set, const FirmwareDod640& package, ProgressController progress,
                                const Restart640& restart)
{
    // A part the loader cannot take would fail only once the core is held in its loader.
    const VoidResult placed = package.checkPartsInFlash(MemorySpaceDod640(DeviceTypeDod640::LOADER));
    if (!placed.isOk()) {
        return placed;
    }
    // Opened once for the whole update, so the baud rate, loader state and camera test are all
    // read inside it.
    const ExclusiveTransaction transaction = set.createConnectionExclusiveTransaction(false);
    const std::optional<Baudrate::Item> baudrate = connection::getLinkUartBaudrate(set.getDataLink());
    const bool inLoader = runsLoader(transaction, DeviceTypeDod640::LOADER);
    // The camera test runs only when the core is not yet in its loader.
    if (!inLoader) {
        const VoidResult free = checkCameraNotInUse(transaction, set.getDataLink(), progress);
        if (!free.isOk()) {
            return free;
        }
    }
    return updateThroughLoader640(transaction, package, progress, inLoader, DeviceTypeDod640::LOADER,
                                  STEP_TEXTS_DOD640, baudrate, restart);
}

VoidResult updateFirmwareRed640A2(PropertiesRed640A2& set, const FirmwareDod640& package,
                                  ProgressController progress, const Restart640& restart)
{
    // Checked against the Red640A2 loader's memory map before any transaction is opened.
    const VoidResult placed = package.checkPartsInFlash(MemorySpaceRed640A2(DeviceTypeRed640A2::LOADER));
    if (!placed.isOk()) {
        return placed;
    }
    std::optional<Baudrate::Item> baudrate;
    bool inLoader = false;
    {
        const Properties::PropertiesTransaction transaction = set.createTransaction();
        baudrate = connection::getLinkUartBaudrate(set.getDataLink());
        inLoader = set.getDeviceType(transaction) == DeviceTypeRed640A2::LOADER;
    }
    const ExclusiveTransaction transaction = set.createConnectionExclusiveTransaction(false);
    return updateThroughLoader640(transaction, package, progress, inLoader, DeviceTypeRed640A2::LOADER,
                                  STEP_TEXTS_RED640A2, baudrate, restart);
}

} // namespace core
