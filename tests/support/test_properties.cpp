#include "support/test_properties.h"
#include "core/connection/device_words.h"

#include <string>
#include <vector>

namespace testing_support {

namespace {

// Reads count consecutive words starting at address; on failure, the message, detail and specific
// info are copied into a result of the list type.
core::ValueResult<std::vector<std::uint32_t>> readWordList(core::connection::IDeviceInterface* device,
                                                        std::uint32_t address, std::size_t count)
{
    std::vector<std::uint32_t> words(count);
    const core::VoidResult result = core::connection::readWords(device, std::span<std::uint32_t>(words), address, {});
    if (!result.isOk()) {
        return {result.getMessage(), result.getDetail(), result.getSpecificInfo()};
    }
    return words;
}

} // namespace

core::PropertyAdapterBase::StatusFunction statusForAll(Status status)
{
    return [status](const std::optional<core::DeviceType>&) { return status; };
}

TestProperties::TestProperties(std::shared_ptr<core::connection::IDeviceInterface> device,
                               std::shared_ptr<MemoryDevice> memory, Mode mode,
                               std::map<core::PropertyId, core::Version> minimums)
    : Properties(std::move(device), mode, nullptr), device_(std::move(memory)), minimumVersions_(std::move(minimums))
{
}

std::shared_ptr<TestProperties> TestProperties::create(std::shared_ptr<MemoryDevice> device, Mode mode,
                                                       std::map<core::PropertyId, core::Version> minimumVersions)
{
    // The constructor is private, so make_shared cannot reach it; the same MemoryDevice serves as
    // the base's device interface and as device_.
    std::shared_ptr<TestProperties> properties(new TestProperties(device, device, mode, std::move(minimumVersions)));
    // taskCreator() builds task creators from this weak self, so every factory sets it before
    // handing the set out.
    properties->setWeakSelf(properties);
    return properties;
}

std::shared_ptr<TestProperties> TestProperties::createOn(std::shared_ptr<core::connection::IDeviceInterface> device,
                                                         Mode mode)
{
    std::shared_ptr<TestProperties> properties(new TestProperties(std::move(device), nullptr, mode, {}));
    properties->setWeakSelf(properties);
    return properties;
}

std::shared_ptr<TestAdapter<std::uint32_t>> TestProperties::addWordProperty(
    core::PropertyId id, std::uint32_t address, const core::PropertyAdapterBase::StatusFunction& status)
{
    // The range covers the word's four bytes, from address to address + 3; the version property
    // below uses + 11 for three words.
    auto adapter = std::make_shared<TestAdapter<std::uint32_t>>(
        id, status, taskCreator(), core::connection::AddressRange{address, address + 3},
        [address](core::connection::IDeviceInterface* device) { return core::connection::readWord(device, address); },
        [address](core::connection::IDeviceInterface* device, const std::uint32_t& value) {
            return core::connection::writeWord(device, address, value);
        });
    // The text form is decimal; for example, 255 shows as "255".
    addValueAdapter(std::make_shared<core::PropertyValue<std::uint32_t>>(
                        id, nullptr, [](const std::uint32_t& value) { return std::to_string(value); }),
                    adapter);
    return adapter;
}

std::shared_ptr<TestAdapter<core::Version>> TestProperties::addVersionProperty(core::PropertyId id,
                                                                              std::uint32_t address)
{
    auto adapter = std::make_shared<TestAdapter<core::Version>>(
        id, statusForAll(Status::READ), taskCreator(), core::connection::AddressRange{address, address + 11},
        [address](core::connection::IDeviceInterface* device) -> core::ValueResult<core::Version> {
            // Three words give major, minor and patch in that order; for example, words 1, 4, 2
            // make Version(1, 4, 2).
            const auto words = readWordList(device, address, 3);
            if (!words.isOk()) {
                return {words.getMessage(), words.getDetail(), words.getSpecificInfo()};
            }
            return core::Version(words.value()[0], words.value()[1], words.value()[2]);
        },
        [](core::connection::IDeviceInterface*, const core::Version&) {
            // Every write returns an error, which matches the READ-only status given above.
            return core::VoidResult::createError("Unable to write!", "read-only");
        });
    addValueAdapter(std::make_shared<core::PropertyValue<core::Version>>(id), adapter);
    return adapter;
}

void TestProperties::connect(const std::optional<core::DeviceType>& deviceType)
{
    // The connection-state transaction is a temporary, so it lives only until the end of this
    // statement.
    createConnectionStateTransaction()->setDeviceType(deviceType);
}

} // namespace testing_support
