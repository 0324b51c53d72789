// Writing the video format: a register write, except while the USB plug-in is in use, when only the
// current stream of the data link is closed.

#include <cstdint>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/adapters/video_format_adapter_vaz.h"
#include "core/connection/device_words.h"
#include "core/types/device_types.h"
#include "support/test_properties.h"

namespace {

using core::OptionalResult;
using core::Plugin;
using core::PropertyIds;
using core::ValueResult;
using core::VideoFormat;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::Status;
using testing_support::TestProperties;

constexpr std::uint32_t FORMAT_ADDRESS = 0x50;

// Every call to `close` is counted and reported as an error; all cases still expect `setValue` to
// succeed, so the adapter's result must not depend on that error.
class FakeStream : public core::IStream {
public:
    VoidResult open(core::ImageData::Type) override { return VoidResult::createOk(); }
    VoidResult close() override
    {
        ++closed;
        return VoidResult::createError("Stream error!", "closing is refused and its result ignored");
    }
    bool isRunning() override { return true; }
    VoidResult getFrame(core::ImageData&) override { return VoidResult::createOk(); }
    core::Size getSize() override { return {640, 480}; }

    // One stream object serves all cases, so this count is reset at the start of each case.
    int closed = 0;
};

// Stands in for the model property set that owns the adapter.
struct FakePropertySet {
    // The adapter reaches the stream through this member of its template parameter; it returns
    // either the shared stream or the error set for the case.
    core::ValueResult<std::shared_ptr<core::IStream>> getVideoStream() { return stream; }

    core::ValueResult<std::shared_ptr<core::IStream>> stream;
};

using FormatAdapter = core::VideoFormatAdapterVaz<FakePropertySet>;

TEST(VideoFormatAdapterTest, UsbPluginClosesTheStreamInsteadOfWritingTheRegister)
{
    const auto stream = std::make_shared<FakeStream>();
    const OptionalResult<Plugin::Item> usb = ValueResult<Plugin::Item>(Plugin::USB);
    // An empty `plugin` adds no PLUGIN_TYPE value at all, while an empty OptionalResult adds a
    // value that holds nothing. `usbPath` is the expected outcome: no register write, and a close
    // when a stream exists.
    const struct {
        const char* name;
        std::optional<OptionalResult<Plugin::Item>> plugin; // none: no value object at all
        bool withPropertySet;
        bool streamAvailable;
        bool usbPath;
    } cases[] = {
        {"USB", usb, true, true, true},
        {"USB, link without a stream", usb, true, false, true},
        {"USB, no property set", usb, false, true, false},
        {"GigE", ValueResult<Plugin::Item>(Plugin::GIGE), true, true, false},
        {"plug-in unknown", OptionalResult<Plugin::Item>(), true, true, false},
        {"plug-in read failed", core::makeOptionalError<Plugin::Item>("Read error!", "timeout"), true, true, false},
        {"no plug-in value", std::nullopt, true, true, false},
    };
    // A fresh device and property set for each case make the write count and the register start
    // from zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<MemoryDevice>();
        auto properties = TestProperties::create(device);
        stream->closed = 0;
        FakePropertySet propertySet;
        propertySet.stream = c.streamAvailable ? core::ValueResult<std::shared_ptr<core::IStream>>(stream)
                                               : core::ValueResult<std::shared_ptr<core::IStream>>::createError(
                                                     "Stream source not available!", "");
        // A null property set is expected to force the register write even when the plug-in is
        // USB, as the "no property set" case shows.
        auto adapter = std::make_shared<FormatAdapter>(
            c.withPropertySet ? &propertySet : nullptr, PropertyIds::VIDEO_FORMAT_CURRENT,
            testing_support::statusForAll(Status::READ_WRITE), properties->taskCreator(),
            core::connection::AddressRange{FORMAT_ADDRESS, FORMAT_ADDRESS + 3},
            [](core::connection::IDeviceInterface* d) -> ValueResult<VideoFormat::Item> {
                const auto word = core::connection::readWord(d, FORMAT_ADDRESS);
                // A failed read is passed on as an error of the format type rather than cast to a
                // value.
                return word.isOk() ? ValueResult<VideoFormat::Item>(static_cast<VideoFormat::Item>(word.value()))
                                   : core::errorAs<VideoFormat::Item>(word);
            },
            [](core::connection::IDeviceInterface* d, const VideoFormat::Item& format) {
                return core::connection::writeWord(d, FORMAT_ADDRESS, static_cast<std::uint32_t>(format));
            });
        properties->addValueAdapter(std::make_shared<core::PropertyValueEnum<VideoFormat::Item>>(
                                        PropertyIds::VIDEO_FORMAT_CURRENT, core::displayNames(VideoFormat::nameTable)),
                                    adapter);
        // The "no plug-in value" case skips this block, so the adapter finds no plug-in property
        // at all.
        if (c.plugin) {
            auto plugin = std::make_shared<core::PropertyValueEnum<Plugin::Item>>(
                PropertyIds::PLUGIN_TYPE, core::displayNames(Plugin::nameTable));
            plugin->setValue(*c.plugin);
            properties->getPropertyValues()->addValue(plugin);
        }
        properties->connect(core::DeviceTypeDod640::USER);

        const auto open = properties->createTransaction();
        EXPECT_EQ(adapter->setValue(VideoFormat::POST_COLORING, open.getValuesTransaction()), VoidResult::createOk());
        // The register path writes the enum's numeric value, which for POST_COLORING the test
        // expects to be 2; the USB path leaves the register untouched.
        EXPECT_EQ(device->writeCount(), c.usbPath ? 0u : 1u);
        EXPECT_EQ(device->word(FORMAT_ADDRESS), c.usbPath ? 0u : 2u);
        // When the stream is unavailable, the USB path neither writes nor closes.
        EXPECT_EQ(stream->closed, c.usbPath && c.streamAvailable ? 1 : 0);
        // Either way the written format is what the property holds, and the write succeeded.
        EXPECT_EQ(open.getValuesTransaction().getValue<VideoFormat::Item>(PropertyIds::VIDEO_FORMAT_CURRENT),
                  OptionalResult<VideoFormat::Item>(ValueResult<VideoFormat::Item>(VideoFormat::POST_COLORING)));
        // The refused close on the USB path does not show up as a failed write either.
        EXPECT_EQ(adapter->getLastWriteResult(), VoidResult::createOk());
    }
}

} // namespace
