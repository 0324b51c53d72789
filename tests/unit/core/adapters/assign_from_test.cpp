// Assigning one property from another inside a transaction, for device, derived and component
// adapters, in a property set with the direct task manager over an in-memory core.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_composite.h"
#include "core/adapters/property_adapter_value_derived.h"
#include "core/adapters/property_adapter_value_derived_impl.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/connection/device_words.h"
#include "core/connection/result_device_info.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"
#include "support/word_adapter.h"

namespace {

using core::PropertyId;
using core::PropertyIds;
using core::PropertyValues;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;
using testing_support::MemoryDevice;
using testing_support::Status;
using testing_support::statusForAll;
using testing_support::TestProperties;
using testing_support::addWordAdapter;

// TARGET and SOURCE are registered as unsigned int properties and OTHER_TYPE as int, so OTHER_TYPE
// serves as a source of another value type. Each property owns one 4-byte word at its own address.
const PropertyId TARGET = PropertyIds::MGC_CONTRAST_IN_FLASH;
const PropertyId SOURCE = PropertyIds::MGC_BRIGHTNESS_IN_FLASH;
const PropertyId OTHER_TYPE = PropertyIds::RETICLE_SHIFT_X_AXIS_CURRENT;
constexpr std::uint32_t TARGET_ADDRESS = 0x40;
constexpr std::uint32_t SOURCE_ADDRESS = 0x44;
constexpr std::uint32_t OTHER_ADDRESS = 0x48;

// Every case starts from a fresh core where the target word is 12. Whenever the word is expected
// to stay 12 (an equal value, the target itself, or any refused assignment), the expected write
// count is zero. Only a copy that changes the word writes once.
TEST(AssignFrom, CopiesTheSourceValueThroughTheTargetsWrite)
{
    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    const struct {
        const char* name;
        Status sourceStatus;
        std::uint32_t sourceWord;
        bool sourceReadFails;
        bool fromOtherType;
        bool fromItself;
        VoidResult expected;
        std::uint32_t targetWordAfter;
    } cases[] = {
        {"value copied", Status::READ, 55, false, false, false, VoidResult::createOk(), 55},
        {"equal value not written", Status::READ, 12, false, false, false, VoidResult::createOk(), 12},
        {"from itself", Status::READ, 55, false, false, true, VoidResult::createOk(), 12},
        {"source of another type", Status::READ, 55, false, true, false,
         VoidResult::createError("Unable to set value!",
                                 "property MGC_CONTRAST_IN_FLASH cannot take a value of another type"),
         12},
        {"source not readable", Status::NONE, 55, false, false, false,
         VoidResult::createError("Unable to set value!", "unknown property MGC_CONTRAST_IN_FLASH value"), 12},
        {"source read failed", Status::READ, 55, true, false, false,
         VoidResult::createError("Camera is busy!", "busy", busy), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<MemoryDevice>();
        auto properties = TestProperties::create(device);
        device->setWord(TARGET_ADDRESS, 12);
        device->setWord(SOURCE_ADDRESS, c.sourceWord);
        device->setWord(OTHER_ADDRESS, 55);
        auto target = addWordAdapter<unsigned int>(*properties, TARGET, TARGET_ADDRESS, statusForAll(Status::READ_WRITE));
        auto source = addWordAdapter<unsigned int>(*properties, SOURCE, SOURCE_ADDRESS, statusForAll(c.sourceStatus));
        auto other = addWordAdapter<int>(*properties, OTHER_TYPE, OTHER_ADDRESS, statusForAll(Status::READ));
        properties->connect(core::DeviceTypeDod640::USER);
        {
            // The target is read first, so it already holds 12 before the assignment is tried.
            const auto open = properties->createTransaction();
            open.forceReadProperty(TARGET);
        }
        // Reads are made to fail only after the target's read, so the busy error reaches only
        // reads made during assignFrom.
        if (c.sourceReadFails) {
            device->failReads(VoidResult::createError("Camera is busy!", "busy", busy));
        }
        // Reads are counted from here so that the other-type case can check that a mismatched
        // source is refused without being read at all.
        const std::size_t readsBefore = device->readCount();
        // Chooses the source for the case: the int-typed adapter, the target itself, or the
        // unsigned source.
        core::PropertyAdapterBase& from = c.fromOtherType ? static_cast<core::PropertyAdapterBase&>(*other)
                                          : c.fromItself  ? static_cast<core::PropertyAdapterBase&>(*target)
                                                          : static_cast<core::PropertyAdapterBase&>(*source);
        const auto open = properties->createTransaction();
        EXPECT_EQ(target->assignFrom(from, open.getValuesTransaction()), c.expected);
        EXPECT_EQ(device->word(TARGET_ADDRESS), c.targetWordAfter);
        EXPECT_EQ(device->writeCount(), c.targetWordAfter == 12 ? 0u : 1u);
        if (c.fromOtherType) {
            EXPECT_EQ(device->readCount(), readsBefore);
        }
        // The last write result of the target stays ok in every case, because the failing cases
        // never reach a write (their write count is zero).
        EXPECT_EQ(target->getLastWriteResult(), VoidResult::createOk());
    }
}

// The composite spans both words, and the contrast component maps TARGET onto its contrast field
// with a default of 0. Here SOURCE is a plain word at OTHER_ADDRESS holding 77, so assigning it to
// contrast must rewrite the structure as contrast 77 and brightness 34.
TEST(AssignFrom, ReachesComponentsAndDerivedAdaptersOfTheSameValueType)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    device->setWord(TARGET_ADDRESS, 12);
    device->setWord(SOURCE_ADDRESS, 34);
    device->setWord(OTHER_ADDRESS, 77);
    // Contrast and brightness of one structure at TARGET_ADDRESS and SOURCE_ADDRESS.
    using Composite = core::PropertyAdapterValueDeviceComposite<core::Conbright>;
    auto composite = std::make_shared<Composite>(
        PropertyIds::MGC_CONTRAST_BRIGHTNESS_IN_FLASH, statusForAll(Status::READ_WRITE), properties->taskCreator(),
        core::connection::AddressRange{TARGET_ADDRESS, SOURCE_ADDRESS + 3},
        [](core::connection::IDeviceInterface* d) -> ValueResult<core::Conbright> {
            return core::Conbright{core::connection::readWord(d, TARGET_ADDRESS).value(),
                                   core::connection::readWord(d, SOURCE_ADDRESS).value()};
        },
        [](core::connection::IDeviceInterface* d, const core::Conbright& value) {
            // The initializer list is built first, so both writeWord calls run before firstFailure
            // sees their results.
            return core::firstFailure({core::connection::writeWord(d, TARGET_ADDRESS, value.contrast.value()),
                                       core::connection::writeWord(d, SOURCE_ADDRESS, value.brightness.value())});
        });
    properties->addValueAdapter(
        std::make_shared<core::PropertyValue<core::Conbright>>(PropertyIds::MGC_CONTRAST_BRIGHTNESS_IN_FLASH), composite);
    auto contrast = std::make_shared<core::PropertyAdapterValueComponent<unsigned int, Composite>>(
        TARGET, statusForAll(Status::READ_WRITE), properties->getPropertyValues(), composite,
        &core::Conbright::contrast, 0u);
    properties->addValueAdapter(std::make_shared<core::PropertyValue<unsigned int>>(TARGET), contrast);
    auto plain = addWordAdapter<unsigned int>(*properties, SOURCE, OTHER_ADDRESS, statusForAll(Status::READ));
    // The derived property passes its one source through unchanged. Its status is READ only, which
    // is why it can act as a source but not be written.
    auto derived = std::make_shared<core::PropertyAdapterValueDerivedFrom1<unsigned int, unsigned int>>(
        PropertyIds::MGC_CONTRAST_CURRENT, statusForAll(Status::READ), properties->getPropertyValues(), plain,
        [](const core::OptionalResult<unsigned int>& v, const PropertyValues::Transaction&) { return v; });
    properties->addValueAdapter(std::make_shared<core::PropertyValue<unsigned int>>(PropertyIds::MGC_CONTRAST_CURRENT),
                                derived);
    properties->connect(core::DeviceTypeDod640::USER);

    const auto open = properties->createTransaction();
    // A component takes the value of a plain property and writes its whole structure.
    EXPECT_EQ(contrast->assignFrom(*plain, open.getValuesTransaction()), VoidResult::createOk());
    EXPECT_EQ(device->word(TARGET_ADDRESS), 77u);
    // Brightness keeps 34: the component writes the whole structure with only its own field
    // replaced.
    EXPECT_EQ(device->word(SOURCE_ADDRESS), 34u);
    // A derived property can be a source, but it is not written.
    EXPECT_EQ(derived->assignFrom(*contrast, open.getValuesTransaction()),
              VoidResult::createError("Unable to write!", "adapter in non-writable mode - property: MGC_CONTRAST_CURRENT"));
}

} // namespace
