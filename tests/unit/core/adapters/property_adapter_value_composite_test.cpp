// Composite and component adapters in a property set with the direct task manager over an in-memory
// core: a read of the structure reaches every field's property, a field edit writes the whole
// structure, and the structures kept for edits follow reads, writes and status changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_article_number.h"
#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_composite.h"
#include "core/base/time_source.h"
#include "core/connection/device_words.h"
#include "core/connection/result_device_info.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"

namespace {

using core::Conbright;
using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValues;
using core::RankedValidationResult;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;
using testing_support::MemoryDevice;
using testing_support::RuleValidator;
using testing_support::Status;
using testing_support::TestProperties;

using Composite = core::PropertyAdapterValueDeviceComposite<Conbright>;
using Component = core::PropertyAdapterValueComponent<unsigned int, Composite>;

// CONBRIGHT is the structure, and CONTRAST and BRIGHTNESS are its two fields, each stored as one
// word at neighbouring addresses.
const PropertyId CONBRIGHT = PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT;
const PropertyId CONTRAST = PropertyIds::MGC_CONTRAST_CURRENT;
const PropertyId BRIGHTNESS = PropertyIds::MGC_BRIGHTNESS_CURRENT;
constexpr std::uint32_t CONTRAST_ADDRESS = 0x40;
constexpr std::uint32_t BRIGHTNESS_ADDRESS = 0x44;

// Builds the structure from plain numbers; each number becomes a ValueResult holding it.
Conbright conbright(unsigned int contrast, unsigned int brightness)
{
    return Conbright{contrast, brightness};
}

// A read error that carries the no-response device info, used to make the core's reads fail.
VoidResult noResponse()
{
    return VoidResult::createError("Read error!", "no response", ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE));
}

// Contrast and brightness (each 0..100) as two words of the in-memory core, read and written whole.
class CompositeAdapterTest : public ::testing::Test {
protected:
    // The core starts with contrast 30 and brightness 40. The statuses are read through lambdas
    // from the fixture fields, so a test changes a field and calls connect again to apply it.
    void SetUp() override
    {
        device->setWord(CONTRAST_ADDRESS, 30);
        device->setWord(BRIGHTNESS_ADDRESS, 40);
        composite = std::make_shared<Composite>(
            CONBRIGHT, [this](const auto&) { return compositeStatus; }, properties->taskCreator(),
            core::connection::AddressRange{CONTRAST_ADDRESS, BRIGHTNESS_ADDRESS + 3},
            [](core::connection::IDeviceInterface* d) -> ValueResult<Conbright> {
                // Both words are read before either is checked. When reads fail, the contrast
                // word's error is the one returned as the structure's error.
                const auto contrastWord = core::connection::readWord(d, CONTRAST_ADDRESS);
                const auto brightnessWord = core::connection::readWord(d, BRIGHTNESS_ADDRESS);
                if (!contrastWord.isOk()) {
                    return core::errorAs<Conbright>(contrastWord);
                }
                return conbright(contrastWord.value(), brightnessWord.value());
            },
            [](core::connection::IDeviceInterface* d, const Conbright& value) {
                return core::firstFailure({core::connection::writeWord(d, CONTRAST_ADDRESS, value.contrast.value()),
                                           core::connection::writeWord(d, BRIGHTNESS_ADDRESS, value.brightness.value())});
            });
        properties->addValueAdapter(std::make_shared<core::PropertyValue<Conbright>>(CONBRIGHT), composite);
        // The component defaults 7 and 9 form the structure used when nothing readable is held, as
        // the read-error and not-readable cases of the edit-structure test expect.
        contrast = addComponent(CONTRAST, &Conbright::contrast, 7);
        brightness = addComponent(BRIGHTNESS, &Conbright::brightness, 9);
        // Records the property index of each value change, in the order the changes are signalled.
        properties->getPropertyValues()->valueChanged.connect(
            [this](unsigned long long number, const PropertyValues::Transaction&) { changes.push_back(number); });
        properties->connect(core::DeviceTypeDod640::USER);
    }

    // Each component's value is limited to 0..100, which is where the out-of-range errors for 200
    // and 101 come from.
    std::shared_ptr<Component> addComponent(PropertyId id, core::ValueResult<unsigned int> Conbright::*field,
                                            unsigned int initial)
    {
        auto component = std::make_shared<Component>(id, [this](const auto&) { return componentStatus; },
                                                     properties->getPropertyValues(), composite, field, initial);
        properties->addValueAdapter(std::make_shared<core::PropertyValueArithmetic<unsigned int>>(id, 0u, 100u),
                                    component);
        return component;
    }

    // Forces a read of the whole structure from the core in a transaction of its own.
    void readComposite()
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(CONBRIGHT);
    }

    // Returns the value the set holds for id, as seen through a fresh transaction.
    template <typename T>
    OptionalResult<T> held(PropertyId id)
    {
        const auto open = properties->createTransaction();
        return open.getValuesTransaction().getValue<T>(id);
    }

    // Makes one field edit in its own transaction, which ends when the call returns.
    VoidResult set(Component& component, unsigned int value)
    {
        const auto open = properties->createTransaction();
        return component.setValue(value, open.getValuesTransaction());
    }

    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    Status compositeStatus = Status::READ_WRITE;
    Status componentStatus = Status::READ_WRITE;
    std::shared_ptr<Composite> composite;
    std::shared_ptr<Component> contrast;
    std::shared_ptr<Component> brightness;
    std::vector<unsigned long long> changes;
};

// Reading either a component or the structure fills both fields. A field's own check affects only
// that field, and a failed read gives both fields the same error.
TEST_F(CompositeAdapterTest, ReadOfTheStructureReachesEveryComponent)
{
    {
        const auto open = properties->createTransaction();
        // Reading a component reads its composite.
        EXPECT_EQ(contrast->getValue(open.getValuesTransaction()), ValueResult<unsigned int>(30u));
        EXPECT_EQ(open.getValuesTransaction().getValue<unsigned int>(BRIGHTNESS), ValueResult<unsigned int>(40u));
    }
    // A field outside its component's limits: only that field becomes the check's error.
    device->setWord(BRIGHTNESS_ADDRESS, 200);
    readComposite();
    // Only brightness fails its 0..100 check. The structure keeps contrast 30 and carries the
    // brightness error inside its field.
    const auto outOfRange = ValueResult<unsigned int>::createError("Value out of range!", "value: 200 min: 0 max: 100");
    EXPECT_EQ(held<unsigned int>(CONTRAST), ValueResult<unsigned int>(30u));
    EXPECT_EQ(held<unsigned int>(BRIGHTNESS), outOfRange);
    EXPECT_EQ(held<Conbright>(CONBRIGHT), ValueResult<Conbright>(Conbright{30u, outOfRange}));

    // A failed read: every component shows the identical error.
    device->failReads(noResponse());
    readComposite();
    // Both components carry the exact read error, including its device info.
    const auto failed = core::makeOptionalError<unsigned int>("Read error!", "no response",
                                                              ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE));
    EXPECT_EQ(held<unsigned int>(CONTRAST), failed);
    EXPECT_EQ(held<unsigned int>(BRIGHTNESS), failed);

    // An unrelated change touches no component; an unchanged field signals nothing.
    device->failReads(std::nullopt);
    device->setWord(BRIGHTNESS_ADDRESS, 40);
    readComposite();
    // The list of changes is cleared after the first re-read, so only the step from 40 to 41 is
    // recorded: brightness and the structure change, and contrast does not.
    changes.clear();
    device->setWord(BRIGHTNESS_ADDRESS, 41);
    readComposite();
    // The component's change happens inside the composite's, so it is recorded first.
    EXPECT_EQ(changes, (std::vector<unsigned long long>{BRIGHTNESS.getIndex(), CONBRIGHT.getIndex()}));
    // A component's only source is its composite.
    EXPECT_EQ(contrast->getSourcePropertyIds(), std::set<PropertyId>{CONBRIGHT});
}

// Each field edit writes both words. A later edit in the same transaction starts from the
// structure the earlier one produced.
TEST_F(CompositeAdapterTest, FieldEditsWriteTheWholeStructureAndEachBuildsOnTheLast)
{
    readComposite();
    EXPECT_EQ(set(*contrast, 50), VoidResult::createOk());
    EXPECT_EQ(device->word(CONTRAST_ADDRESS), 50u);
    EXPECT_EQ(device->word(BRIGHTNESS_ADDRESS), 40u);
    // Both edits inside one transaction reach the core: the second starts from the first's structure.
    {
        const auto open = properties->createTransaction();
        // Inside one transaction, the brightness edit starts from contrast 60, so both words end
        // up changed.
        EXPECT_EQ(contrast->setValue(60, open.getValuesTransaction()), VoidResult::createOk());
        EXPECT_EQ(brightness->setValue(70, open.getValuesTransaction()), VoidResult::createOk());
    }
    EXPECT_EQ(device->word(CONTRAST_ADDRESS), 60u);
    EXPECT_EQ(device->word(BRIGHTNESS_ADDRESS), 70u);
    EXPECT_EQ(held<unsigned int>(BRIGHTNESS), ValueResult<unsigned int>(70u));

    // An invalid field value fails with the component's own check, and nothing is written.
    const std::size_t writes = device->writeCount();
    // 101 is over the component's maximum of 100, so the edit fails before anything is written.
    EXPECT_EQ(set(*brightness, 101), VoidResult::createError("Value out of range!", "value: 101 min: 0 max: 100"));
    EXPECT_EQ(device->writeCount(), writes);

    // The components report the composite's write outcome.
    device->failWrites(VoidResult::createError("Write error!", "refused"));
    // With writes failing, setValue still returns ok. The failure appears as the last write result
    // of both components, and it matches the composite's.
    EXPECT_EQ(set(*contrast, 10), VoidResult::createOk());
    EXPECT_EQ(contrast->getLastWriteResult(), VoidResult::createError("Write error!", "refused"));
    EXPECT_EQ(brightness->getLastWriteResult(), composite->getLastWriteResult());
    // Making the components read-only takes effect on the next connect, after which an edit is
    // refused with the non-writable error.
    componentStatus = Status::READ;
    properties->connect(core::DeviceTypeDod640::USER);
    EXPECT_EQ(set(*contrast, 11),
              VoidResult::createError("Unable to write!", "adapter in non-writable mode - property: MGC_CONTRAST_CURRENT"));
}

// After a failed first read, a field edit reads the core again and builds on 30 and 40, so
// brightness is not overwritten with its default of 9.
TEST_F(CompositeAdapterTest, AFailedFirstReadDoesNotMakeEditsWriteDefaults)
{
    device->failReads(noResponse());
    readComposite();
    device->failReads(std::nullopt);
    // The edit reads again (a lost answer may be cured) and starts from what the core holds now.
    EXPECT_EQ(set(*contrast, 50), VoidResult::createOk());
    EXPECT_EQ(device->word(CONTRAST_ADDRESS), 50u);
    EXPECT_EQ(device->word(BRIGHTNESS_ADDRESS), 40u);
    ASSERT_TRUE(composite->getReceivedValue());
    EXPECT_EQ(*composite->getReceivedValue(), ValueResult<Conbright>(conbright(30, 40)));
    // A held structure stays when later reads bring another.
    device->setWord(CONTRAST_ADDRESS, 1);
    // A later read that brings contrast 1 leaves the received structure at 30 and 40.
    readComposite();
    EXPECT_EQ(*composite->getReceivedValue(), ValueResult<Conbright>(conbright(30, 40)));
}

// A pending, written structure wins over a received one. A received structure must pass the
// dependency rule, and both not-ready and rejected refuse the edit. Nothing received while the
// composite is readable is also refused. After a read error, or without a read right, the
// component defaults 7 and 9 are used.
TEST_F(CompositeAdapterTest, StructureForEditsIsChosenInOrder)
{
    const auto notReady = [] { return RankedValidationResult::createNotReady("maximum unknown"); };
    const auto rejected = [] { return RankedValidationResult::createError("Invalid combination!", "x"); };
    const auto ok = [] { return RankedValidationResult::createOk(); };
    const struct {
        const char* name;
        Status status;
        bool read;
        bool readFails;
        bool written;
        std::function<RankedValidationResult()> rule;
        ValueResult<Conbright> expected;
    } cases[] = {
        {"received structure", Status::READ_WRITE, true, false, false, ok, conbright(30, 40)},
        {"pending structure first", Status::READ_WRITE, true, false, true, ok, conbright(55, 40)},
        {"received structure not ready", Status::READ_WRITE, true, false, false, notReady,
         ValueResult<Conbright>::createError("Unable to write", "not ready for validation")},
        {"received structure rejected", Status::READ_WRITE, true, false, false, rejected,
         ValueResult<Conbright>::createError("Invalid combination!", "x")},
        {"nothing received while readable", Status::READ_WRITE, false, false, false, ok,
         ValueResult<Conbright>::createError("Unable to write", "composite value not ready")},
        {"read error held", Status::READ_WRITE, true, true, false, ok, conbright(7, 9)},
        {"not readable", Status::WRITE, false, false, false, ok, conbright(7, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the core, the set and the adapters. The composite status is set
        // before SetUp, so the connect inside SetUp applies it.
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        compositeStatus = c.status;
        SetUp();
        if (c.readFails) {
            device->failReads(VoidResult::createError("Read error!", "wrong address"));
        }
        if (c.read) {
            readComposite();
        }
        if (c.written) {
            const auto open = properties->createTransaction();
            ASSERT_EQ(composite->setValue(conbright(55, 40), open.getValuesTransaction()), VoidResult::createOk());
        }
        // A rule over CONBRIGHT alone; its result decides the cases that rely on a received
        // structure.
        properties->addDependencyValidator(std::make_shared<RuleValidator>(
            std::set<PropertyId>{CONBRIGHT}, properties->getPropertyValues(), nullptr, c.rule));
        const auto open = properties->createTransaction();
        EXPECT_EQ(composite->getValueForWrite(open.getValuesTransaction()), c.expected);
    }
}

// The failed write leaves a pending structure. Every status change then clears the pending
// structure and resets the last write result to ok. The received structure survives while the read
// right remains and is dropped when the read right is lost.
TEST_F(CompositeAdapterTest, LosingARightDropsWhatWasKeptForIt)
{
    readComposite();
    device->failWrites(VoidResult::createError("Write error!", "refused"));
    EXPECT_EQ(set(*contrast, 50), VoidResult::createOk());
    ASSERT_TRUE(composite->getPendingValue());
    const struct {
        Status status;
        bool pending;
        bool received;
    } steps[] = {
        {Status::READ, false, true},
        {Status::READ_WRITE, false, true},
        {Status::WRITE, false, false},
        {Status::NONE, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.status));
        compositeStatus = step.status;
        properties->connect(core::DeviceTypeDod640::USER);
        EXPECT_EQ(composite->getPendingValue().has_value(), step.pending);
        EXPECT_EQ(composite->getReceivedValue().has_value(), step.received);
        EXPECT_EQ(composite->getLastWriteResult(), VoidResult::createOk());
    }
    // Going to 2 keeps a pending structure, which only a lost write right drops.
    compositeStatus = Status::READ_WRITE;
    properties->connect(core::DeviceTypeDod640::USER);
    readComposite();
    EXPECT_EQ(set(*contrast, 51), VoidResult::createOk());
    // Writes still fail, so the edit leaves a pending structure. Dropping only the read right
    // keeps that pending structure but drops the received one.
    compositeStatus = Status::WRITE;
    properties->connect(core::DeviceTypeDod640::USER);
    EXPECT_TRUE(composite->getPendingValue());
    EXPECT_FALSE(composite->getReceivedValue());
    // The components follow the composite's value, which went with its read right.
    EXPECT_FALSE(held<unsigned int>(CONTRAST));
}

// A component without any right gets no field from the read. When it is later given rights, both
// fields come from the structure the composite already holds.
TEST_F(CompositeAdapterTest, ComponentShownAfterTheReadTakesTheHeldStructure)
{
    componentStatus = Status::NONE;
    properties->connect(core::DeviceTypeDod640::USER);
    readComposite();
    EXPECT_FALSE(held<unsigned int>(CONTRAST));
    // The composite's value does not change again, so only the status change can bring the field.
    componentStatus = Status::READ_WRITE;
    properties->connect(core::DeviceTypeDod640::USER);
    EXPECT_EQ(held<unsigned int>(CONTRAST), ValueResult<unsigned int>(30u));
    EXPECT_EQ(held<unsigned int>(BRIGHTNESS), ValueResult<unsigned int>(40u));
}

TEST_F(CompositeAdapterTest, AConfirmedFieldWriteReadsTheStructureBackAndLeavesTheFieldReadable)
{
    // The manual clock replaces the time source for as long as the test runs.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    const auto confirm = [this](unsigned int value) {
        // Each confirmation runs in its own exclusive connection transaction: the field is written
        // and then checked against what the core reports.
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return exclusive.setValueAndConfirm<unsigned int>(CONTRAST, value);
    };
    readComposite();
    // Confirming 30, the value the core already holds, also succeeds.
    EXPECT_EQ(confirm(30), VoidResult::createOk()); // the value the core holds
    std::size_t reads = device->readCount();
    EXPECT_EQ(confirm(55), VoidResult::createOk());
    EXPECT_GT(device->readCount(), reads); // confirmed from the core, not from what was written
    EXPECT_EQ(device->word(CONTRAST_ADDRESS), 55u);
    EXPECT_EQ(device->word(BRIGHTNESS_ADDRESS), 40u);

    // A core that does not take the write: not confirmed, and the field shows what the core holds.
    device->failWrites(VoidResult::createError("Write error!", "refused"));
    // With writes refused, the core still holds 55, so confirming 60 fails and the field goes on
    // showing 55.
    EXPECT_EQ(confirm(60).getMessage(), "setValueAndConfirm verification failed");
    const auto open = properties->createTransaction();
    EXPECT_EQ(contrast->getValue(open.getValuesTransaction()), ValueResult<unsigned int>(55u));
    // A field dropped on its own is taken from the held structure again.
    open.invalidateProperty(CONTRAST);
    // After only the field is invalidated, getting it again reads nothing from the core: the value
    // comes from the held structure.
    reads = device->readCount();
    EXPECT_EQ(contrast->getValue(open.getValuesTransaction()), ValueResult<unsigned int>(55u));
    EXPECT_EQ(device->readCount(), reads);
}

// Removing and releasing brightness removes its 0..100 limit from the composite, so a brightness
// of 200 is written, and contrast edits still work.
TEST_F(CompositeAdapterTest, DestroyedComponentLeavesNothingInItsComposite)
{
    readComposite();
    properties->removeAdapter(BRIGHTNESS);
    brightness.reset();
    // The brightness limits no longer apply to the structure, and edits of contrast still work.
    const auto open = properties->createTransaction();
    EXPECT_EQ(composite->setValue(conbright(30, 200), open.getValuesTransaction()), VoidResult::createOk());
    EXPECT_EQ(device->word(BRIGHTNESS_ADDRESS), 200u);
    EXPECT_EQ(contrast->setValue(20, open.getValuesTransaction()), VoidResult::createOk());
    EXPECT_EQ(device->word(CONTRAST_ADDRESS), 20u);
}

// The article number: its own check comes after the general one and after the fields' errors.
TEST(ArticleNumberAdapter, OwnCheckFollowsTheGeneralValidation)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    const auto tolerated = RankedValidationResult::createTolerated("Unusual core!", "t");
    const auto rejected = RankedValidationResult::createError("Wrong core!", "r");
    // good is a default article number, and broken differs from it only by an error in the focus
    // field.
    const core::ArticleNumber good;
    core::ArticleNumber broken;
    broken.focus = ValueResult<core::Focus::Item>::createError("Article number error", "invalid focus: X");
    const struct {
        const char* name;
        core::ArticleNumber candidate;
        std::optional<RankedValidationResult> own;
        RankedValidationResult expected;
    } cases[] = {
        {"no own check", good, std::nullopt, RankedValidationResult::createOk()},
        {"field error", broken, RankedValidationResult::createOk(),
         RankedValidationResult(VoidResult::createError("Article number error", "invalid focus: X"))},
        {"own check rejects", good, rejected, rejected},
        {"own check tolerates", good, tolerated, tolerated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty validator means the adapter has no check of its own.
        core::PropertyAdapterArticleNumber::ArticleNumberValidator validator;
        if (c.own) {
            validator = [own = *c.own](const core::ArticleNumber&, const PropertyValues::Transaction&) { return own; };
        }
        auto adapter = std::make_shared<core::PropertyAdapterArticleNumber>(
            PropertyIds::ARTICLE_NUMBER_CURRENT, testing_support::statusForAll(Status::READ_WRITE),
            properties->taskCreator(), core::connection::AddressRange{0x100, 0x11F}, nullptr, nullptr, validator);
        // A component's default replaces its field of the default structure only.
        auto sensor = std::make_shared<core::PropertyAdapterValueComponent<core::Sensor::Item, core::PropertyAdapterArticleNumber>>(
            PropertyIds::PRODUCTION_DATE, testing_support::statusForAll(Status::READ_WRITE),
            properties->getPropertyValues(), adapter, &core::ArticleNumber::sensor, core::Sensor::Item(1));
        // The component default of sensor 1 shows in the composite's default structure. Other
        // fields, such as coreType, keep the article number's own defaults.
        EXPECT_EQ(adapter->getDefaultValue().sensor, ValueResult<core::Sensor::Item>(core::Sensor::Item(1)));
        EXPECT_EQ(adapter->getDefaultValue().coreType, ValueResult<core::Core::Item>(core::Core::NON_RADIOMETRIC));
        const auto open = properties->createTransaction();
        // A field error is returned even when the adapter's own check is ok. With valid fields,
        // the own check's result, rejected or tolerated, is returned unchanged.
        EXPECT_EQ(adapter->validateValue(c.candidate, open.getValuesTransaction()), c.expected);
    }
}

} // namespace
