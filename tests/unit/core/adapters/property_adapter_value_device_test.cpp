// The device adapters in a real property set with the direct task manager over an in-memory core:
// when they read, what a write is refused for, what the completions store, and the last write result.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/connection/device_words.h"
#include "core/connection/result_device_info.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "qvnlib/dead_pixels.h"
#include "support/test_properties.h"

namespace {

using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValueArithmetic;
using core::PropertyValues;
using core::RankedValidationResult;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;
using testing_support::MemoryDevice;
using testing_support::RuleValidator;
using testing_support::Status;
using testing_support::TestProperties;

using Contrast = core::PropertyAdapterValueDeviceSimple<unsigned int>;
using Held = OptionalResult<unsigned int>;

const PropertyId MGC_CONTRAST = PropertyIds::MGC_CONTRAST_CURRENT;
// The adapter registers the range from this address to three past it, and getAddressRanges later
// reports exactly that range back.
constexpr std::uint32_t MGC_CONTRAST_ADDRESS = 0x40;
// Upper bound of the arithmetic value. Writing 101 fails its own check, and a transformed read of
// this value (100 + 1) gives the same out-of-range error.
constexpr unsigned int CONTRAST_MAX = 100;

// Wraps a value as a successful OptionalResult, the form a completed read or write leaves in the
// store, so expectations can compare getValue against it.
Held held(unsigned int value)
{
    return ValueResult<unsigned int>(value);
}

// Carries the device's busy code as specific info. writeFinished passes on only the message and
// detail, so announced results rebuilt from it compare equal to createError("Camera is busy!",
// "busy") without that info.
VoidResult busyError()
{
    return VoidResult::createError("Camera is busy!", "busy", ResultDeviceInfo::get(ResultDeviceInfo::BUSY));
}

// One contrast property (0..100) at a word address of the in-memory core. The status comes from the
// fixture, the reader may be left out.
class DeviceAdapterTest : public ::testing::Test {
protected:
    // Default-built Options give a readable and writable adapter with a reader and no transform,
    // which is what addContrast() uses.
    struct Options {
        Status status = Status::READ_WRITE;
        bool withReader = true;
        Contrast::ValueTransform transform;
    };

    // The status function returns the fixture's status field, set here from the options. The
    // adapter is registered with a 0..CONTRAST_MAX arithmetic value, its writeFinished is
    // recorded, and only then is the set connected. Tests that need a different status or reader
    // call this again on a freshly created property set.
    std::shared_ptr<Contrast> addContrast(const Options& options)
    {
        status = options.status;
        // An empty reader means the adapter has no way to read the core, which the
        // failed-write-without-reader case relies on.
        Contrast::Reader reader;
        if (options.withReader) {
            reader = [](core::connection::IDeviceInterface* d) {
                return core::connection::readWord(d, MGC_CONTRAST_ADDRESS);
            };
        }
        auto adapter = std::make_shared<Contrast>(
            MGC_CONTRAST, [this](const std::optional<core::DeviceType>&) { return status; }, properties->taskCreator(),
            core::connection::AddressRange{MGC_CONTRAST_ADDRESS, MGC_CONTRAST_ADDRESS + 3}, reader,
            [](core::connection::IDeviceInterface* d, const unsigned int& value) {
                return core::connection::writeWord(d, MGC_CONTRAST_ADDRESS, value);
            },
            options.transform);
        properties->addValueAdapter(
            std::make_shared<PropertyValueArithmetic<unsigned int>>(MGC_CONTRAST, 0u, CONTRAST_MAX), adapter);
        adapter->writeFinished.connect([this](unsigned long long, const std::string& message, const std::string& detail) {
            // An empty message means the write succeeded, so the result is rebuilt as ok;
            // otherwise it becomes an error without device info.
            announcedWrites.push_back(message.empty() ? VoidResult::createOk() : VoidResult::createError(message, detail));
        });
        // Connecting makes the adapter take its status from the status function, so the fixture's
        // status must already be set here.
        properties->connect(core::DeviceTypeDod640::USER);
        return adapter;
    }
    std::shared_ptr<Contrast> addContrast() { return addContrast(Options{}); }

    // Puts a result in the store as a completion would.
    static void store(const PropertyValues::Transaction& values, const Held& result)
    {
        // A reference dynamic_cast throws std::bad_cast if the contrast value is not a
        // PropertyValue<unsigned int>. setValue writes the store directly, bypassing the adapter,
        // so a case can preset what is held.
        dynamic_cast<core::PropertyValue<unsigned int>&>(*values.getValue(MGC_CONTRAST)).setValue(result);
    }

    // The in-memory core counts reads and writes and can be told to fail them, which the tests use
    // to count device accesses.
    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    // Tests that replace the device also recreate this set, so the new set and its adapters use
    // the new core.
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    Status status = Status::READ_WRITE;
    // Every writeFinished outcome in order. It is not cleared between cases unless a test clears
    // it.
    std::vector<VoidResult> announcedWrites;
};

// A refused write must reach neither the core nor writeFinished. The validator's candidates
// counter shows whether the dependency check ran.
TEST_F(DeviceAdapterTest, WriteIsRefusedWhileNotWritableOrInvalid)
{
    const auto ok = [] { return RankedValidationResult::createOk(); };
    const struct {
        const char* name;
        Status status;
        unsigned int value;
        std::function<RankedValidationResult()> dependency;
        VoidResult expected;
        int dependencyAsked;
    } cases[] = {
        {"not writable", Status::READ, 500, ok,
         VoidResult::createError("Unable to write!", "adapter in non-writable mode - property: MGC_CONTRAST_CURRENT"),
         0},
        // The value's own check fails first, so the dependency validator is never asked.
        {"out of range", Status::READ_WRITE, 101, ok,
         VoidResult::createError("Value out of range!", "value: 101 min: 0 max: 100"), 0},
        {"dependency error", Status::READ_WRITE, 50,
         [] { return RankedValidationResult::createError("Invalid combination!", "with the maximum"); },
         VoidResult::createError("Invalid combination!", "with the maximum"), 1},
        {"dependency not ready", Status::READ_WRITE, 50,
         [] { return RankedValidationResult::createNotReady("maximum unknown"); },
         VoidResult::createError("Data not ready!", "maximum unknown"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh core and property set per case keeps write counts and earlier validators from
        // carrying over into the next case.
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        auto adapter = addContrast(Options{c.status, true, {}});
        // The validator watches only contrast and answers with the case's dependency function.
        auto validator = std::make_shared<RuleValidator>(std::set<PropertyId>{MGC_CONTRAST},
                                                         properties->getPropertyValues(), nullptr, c.dependency);
        properties->addDependencyValidator(validator);
        const auto open = properties->createTransaction();
        // A not-ready verdict turns into a "Data not ready!" error whose detail is the verdict's
        // reason.
        EXPECT_EQ(adapter->setValue(c.value, open.getValuesTransaction()), c.expected);
        EXPECT_EQ(validator->candidates, c.dependencyAsked);
        EXPECT_EQ(device->writeCount(), 0u);
        EXPECT_TRUE(announcedWrites.empty());
    }
}

TEST_F(DeviceAdapterTest, ToleratedVerdictAndWriteOnlyStatusLetTheWriteGoAhead)
{
    // Write-only status is enough to write, like readable and writable.
    for (const Status writable : {Status::READ_WRITE, Status::WRITE}) {
        SCOPED_TRACE(static_cast<int>(writable));
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        auto adapter = addContrast(Options{writable, true, {}});
        properties->addDependencyValidator(std::make_shared<RuleValidator>(
            std::set<PropertyId>{MGC_CONTRAST}, properties->getPropertyValues(), nullptr,
            [] { return RankedValidationResult::createTolerated("Unusual contrast!", "allowed"); }));
        const auto open = properties->createTransaction();
        EXPECT_EQ(adapter->setValue(60, open.getValuesTransaction()), VoidResult::createOk());
        // In direct mode the write has finished inside setValue, so the core word already holds
        // 60.
        EXPECT_EQ(device->word(MGC_CONTRAST_ADDRESS), 60u);
    }
}

// A write is skipped when the value, after any transform, equals a held success. setValue still
// returns ok, and the skipped write is neither counted nor announced.
TEST_F(DeviceAdapterTest, ValueEqualToTheHeldSuccessIsNotWrittenAgain)
{
    // Integer halving: 81 / 2 = 40, which equals the held 40, so that case writes nothing.
    const auto halve = [](const unsigned int& v, const PropertyValues::Transaction&) { return v / 2; };
    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    const struct {
        const char* name;
        Held heldBefore;
        unsigned int value;
        Contrast::ValueTransform transform;
        bool written;
    } cases[] = {
        {"equal value", held(40), 40, {}, false},
        {"other value", held(40), 41, {}, true},
        {"transformed onto the held value", held(40), 81, halve, false},
        {"error held", core::makeOptionalError<unsigned int>("Read error!", "busy", busy), 40, {}, true},
        {"nothing held", Held(), 40, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        // The fixture lives across cases, so announcements are cleared to count only this case's
        // write.
        announcedWrites.clear();
        auto adapter = addContrast(Options{Status::READ_WRITE, true, c.transform});
        const auto open = properties->createTransaction();
        // The held result is preset after connecting so the adapter compares against it.
        store(open.getValuesTransaction(), c.heldBefore);
        EXPECT_EQ(adapter->setValue(c.value, open.getValuesTransaction()), VoidResult::createOk());
        EXPECT_EQ(device->writeCount(), c.written ? 1u : 0u);
        EXPECT_EQ(announcedWrites.size(), c.written ? 1u : 0u);
    }
}

// The last write result starts ok. A failure stays through writable status changes and reads. It
// is reset when the status becomes non-writable, and a successful write replaces it.
TEST_F(DeviceAdapterTest, LastWriteResultFollowsWritesAndWritability)
{
    auto adapter = addContrast();
    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& values = open.getValuesTransaction();
    EXPECT_EQ(adapter->getLastWriteResult(), VoidResult::createOk());
    // A handler connected after the adapter was made already sees the reset.
    std::vector<bool> okWhenWritingStopped;
    // Records, at each switch to a status that cannot write, whether the reset had already
    // happened when statusChanged fired.
    adapter->statusChanged.connect([&](unsigned long long, Status s) {
        if (!core::PropertyAdapterBase::isWritableStatus(s)) {
            okWhenWritingStopped.push_back(adapter->getLastWriteResult().isOk());
        }
    });

    // The failure is injected only around this one setValue and removed afterwards, so later steps
    // read and write normally. The value written depends on whether the last result was ok.
    const auto failWrite = [&] {
        device->failWrites(busyError());
        adapter->setValue(adapter->getLastWriteResult().isOk() ? 10 : 11, values);
        device->failWrites(std::nullopt);
    };
    const struct {
        const char* name;
        std::function<void()> step;
        bool failed; // the last write result is the busy error
    } steps[] = {
        {"failed write", failWrite, true},
        {"readable and writable to write-only", [&] { adapter->setStatus(Status::WRITE, values); }, true},
        {"write-only to readable and writable", [&] { adapter->setStatus(Status::READ_WRITE, values); }, true},
        {"unchanged status", [&] { adapter->setStatus(Status::READ_WRITE, values); }, true},
        {"a read", [&] { adapter->forceRead(values); }, true},
        {"read-only", [&] { adapter->setStatus(Status::READ, values); }, false},
        {"writable again", [&] { adapter->setStatus(Status::READ_WRITE, values); }, false},
        {"failed again", failWrite, true},
        {"not available", [&] { adapter->setStatus(Status::NONE, values); }, false},
        {"writable, failed", [&] { adapter->setStatus(Status::READ_WRITE, values); failWrite(); }, true},
        {"successful write", [&] { adapter->setValue(12, values); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.step();
        EXPECT_EQ(adapter->getLastWriteResult(), step.failed ? busyError() : VoidResult::createOk());
    }
    // Every finished write was announced with its own outcome; the property set recorded them too.
    const std::vector<VoidResult> expected{VoidResult::createError("Camera is busy!", "busy"),
                                           VoidResult::createError("Camera is busy!", "busy"),
                                           VoidResult::createError("Camera is busy!", "busy"), VoidResult::createOk()};
    // Three failed writes and one successful write; status changes and reads announce nothing.
    EXPECT_EQ(announcedWrites, expected);
    // The property set's own record of the last write for contrast, through the transaction.
    EXPECT_EQ(open.getLastWriteResult(MGC_CONTRAST), VoidResult::createOk());
    // One entry each for the switches to READ and to NONE, and the handler saw ok both times.
    EXPECT_EQ(okWhenWritingStopped, (std::vector<bool>{true, true}));
}

TEST_F(DeviceAdapterTest, ReadRequestsFollowReadabilityAndTheHeldResult)
{
    auto adapter = addContrast();
    // Every read that reaches the core stores 33, which is what reading cases expect afterwards.
    device->setWord(MGC_CONTRAST_ADDRESS, 33);
    int dependencyRequests = 0;
    // Brightness has status NONE for every device type, so it is never readable and never held.
    properties->addWordProperty(PropertyIds::MGC_BRIGHTNESS_CURRENT, 0x80, testing_support::statusForAll(Status::NONE));
    properties->addDependencyValidator(std::make_shared<RuleValidator>(
        std::set<PropertyId>{MGC_CONTRAST, PropertyIds::MGC_BRIGHTNESS_CURRENT}, properties->getPropertyValues(), nullptr,
        [] { return RankedValidationResult::createOk(); }));
    // Counts valueRequested from the contrast adapter; the expectation ties it one to one with
    // started reads.
    adapter->valueRequested.connect([&](unsigned long long) { ++dependencyRequests; });
    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& values = open.getValuesTransaction();
    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    const auto* wrongAddress = ResultDeviceInfo::get(ResultDeviceInfo::WRONG_ADDRESS);

    const struct {
        const char* name;
        Status statusNow;
        Held heldBefore;
        std::function<void()> request;
        bool reads;
    } cases[] = {
        {"read if needed, nothing held", Status::READ_WRITE, Held(), [&] { adapter->readIfNeeded(values); }, true},
        {"read if needed, value held", Status::READ_WRITE, held(5), [&] { adapter->readIfNeeded(values); }, false},
        {"read if needed, lasting error", Status::READ_WRITE,
         core::makeOptionalError<unsigned int>("Read error!", "", wrongAddress), [&] { adapter->readIfNeeded(values); },
         false},
        {"reread, nothing held", Status::READ_WRITE, Held(), [&] { adapter->rereadIfPresent(values); }, false},
        {"reread, value held", Status::READ_WRITE, held(5), [&] { adapter->rereadIfPresent(values); }, true},
        {"reread, lasting error", Status::READ,
         core::makeOptionalError<unsigned int>("Read error!", "", wrongAddress), [&] { adapter->rereadIfPresent(values); },
         true},
        {"forced, value held", Status::READ, held(5), [&] { adapter->forceRead(values); }, true},
        {"forced, not readable", Status::WRITE, Held(), [&] { adapter->forceRead(values); }, false},
        {"needed, not readable", Status::NONE, Held(), [&] { adapter->readIfNeeded(values); }, false},
        {"reread, not readable", Status::WRITE, Held(), [&] { adapter->rereadIfPresent(values); }, false},
        {"getValue, retryable error", Status::READ,
         core::makeOptionalError<unsigned int>("Read error!", "", busy), [&] { adapter->getValue(values); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is set before the preset so anything setStatus does to the store cannot
        // overwrite the held result the case prepares.
        adapter->setStatus(c.statusNow, values);
        store(values, c.heldBefore);
        // Reads complete inside the call in direct mode, so the count difference taken right after
        // the request is final.
        const std::size_t readsBefore = device->readCount();
        dependencyRequests = 0;
        c.request();
        EXPECT_EQ(device->readCount() - readsBefore, c.reads ? 1u : 0u);
        // A started read also asks for the other watched value, which is never held here.
        EXPECT_EQ(dependencyRequests, c.reads ? 1 : 0);
        if (c.reads) {
            // Only checked when a read ran; otherwise the preset stays.
            EXPECT_EQ(values.getValue<unsigned int>(MGC_CONTRAST), held(33));
        }
    }
    const core::connection::AddressRanges expected(core::connection::AddressRange{MGC_CONTRAST_ADDRESS, MGC_CONTRAST_ADDRESS + 3});
    EXPECT_EQ(adapter->getAddressRanges(), expected);
}

// Codes for no response, transfer error, busy and cancelled are retried; no connection, wrong
// address, incorrect value, unavailable and a missing device code are not.
TEST_F(DeviceAdapterTest, OnlyTransientDeviceErrorsAreReadAgain)
{
    auto adapter = addContrast();
    const struct {
        const char* name;
        const core::ResultSpecificInfo* info;
        bool readAgain;
    } cases[] = {
        {"0 no connection", ResultDeviceInfo::get(0), false}, {"1 no response", ResultDeviceInfo::get(1), true},
        {"2 transfer error", ResultDeviceInfo::get(2), true}, {"3 busy", ResultDeviceInfo::get(3), true},
        {"4 wrong address", ResultDeviceInfo::get(4), false}, {"5 incorrect value", ResultDeviceInfo::get(5), false},
        {"6 unavailable", ResultDeviceInfo::get(6), false},  {"7 cancelled", ResultDeviceInfo::get(7), true},
        {"no device code", nullptr, false},
    };
    const auto open = properties->createTransaction();
    // One adapter and transaction serve every case. Each case stores a new error first, so a value
    // left by an earlier re-read does not matter.
    const PropertyValues::Transaction& values = open.getValuesTransaction();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the error detail so failures show which code was held.
        store(values, core::makeOptionalError<unsigned int>("Read error!", c.name, c.info));
        const std::size_t readsBefore = device->readCount();
        adapter->readIfNeeded(values);
        EXPECT_EQ(device->readCount() - readsBefore, c.readAgain ? 1u : 0u);
    }
}

// Under NONE or WRITE the adapter cannot read, so neither completion may store anything, yet the
// write outcome still counts.
TEST_F(DeviceAdapterTest, CompletionsOfAnAdapterThatCannotReadStoreNothing)
{
    for (const Status notReadable : {Status::NONE, Status::WRITE}) {
        SCOPED_TRACE(static_cast<int>(notReadable));
        // Only the property set is recreated; the core is never touched here because completions
        // are called directly.
        properties = TestProperties::create(device);
        announcedWrites.clear();
        auto adapter = addContrast(Options{notReadable, true, {}});
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        // The completion is fed by hand with 7; no read task runs.
        adapter->onReadFinished(ValueResult<unsigned int>(7), values);
        EXPECT_FALSE(values.hasValue(MGC_CONTRAST));
        // A failed write that comes with a read-back of 8.
        adapter->onWriteFinished(busyError(), held(8), values);
        EXPECT_FALSE(values.hasValue(MGC_CONTRAST));
        // The write's outcome is still recorded and announced.
        EXPECT_EQ(adapter->getLastWriteResult(), busyError());
        EXPECT_EQ(announcedWrites, std::vector<VoidResult>{VoidResult::createError("Camera is busy!", "busy")});
    }
}

// After a successful write the written value is stored without reading. After a failed write it is
// read back if a reader exists. Without a reader the held value is left alone.
TEST_F(DeviceAdapterTest, WriteOutcomeDecidesWhatIsStored)
{
    // No response is a retryable code; it is stored as the read-back's error in the last case.
    const VoidResult readError =
        VoidResult::createError("Read error!", "no answer", ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE));
    const struct {
        const char* name;
        bool writeFails;
        bool withReader;
        bool readBackFails;
        Held stored;
        std::size_t reads;
    } cases[] = {
        {"success", false, true, false, held(9), 0},
        // Nothing was read back, so nobody knows the value on the core: the held value stays.
        {"failure without reader", true, false, false, held(5), 0},
        {"failure, read back", true, true, false, held(7), 1},
        {"failure, read-back fails", true, true, true, core::makeOptionalError<unsigned int>(
                                                           "Read error!", "no answer", readError.getSpecificInfo()),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        announcedWrites.clear();
        auto adapter = addContrast(Options{Status::READ_WRITE, c.withReader, {}});
        // The core holds 7, different from both the held 5 and the written 9, so each stored
        // outcome is recognisable.
        device->setWord(MGC_CONTRAST_ADDRESS, 7);
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        store(values, held(5));
        if (c.writeFails) {
            device->failWrites(busyError());
        }
        if (c.readBackFails) {
            device->failReads(readError);
        }
        // setValue returns ok even when the write fails; the failure shows only in the last write
        // result and in writeFinished.
        EXPECT_EQ(adapter->setValue(9, values), VoidResult::createOk());
        EXPECT_EQ(values.getValue<unsigned int>(MGC_CONTRAST), c.stored);
        // One read means the value was read back after the failed write; success reads nothing.
        EXPECT_EQ(device->readCount(), c.reads);
        // The write's own outcome, never the read-back's.
        const VoidResult expected = c.writeFails ? busyError() : VoidResult::createOk();
        EXPECT_EQ(adapter->getLastWriteResult(), expected);
        ASSERT_EQ(announcedWrites.size(), 1u);
        // Only messages are compared, because announced results carry no device info.
        EXPECT_EQ(announcedWrites[0].getMessage(), expected.getMessage());
    }
}

// The transform adds 1 to values handed to setValue and to values read from the core. It is never
// run again on what the adapter itself just wrote.
TEST_F(DeviceAdapterTest, TransformAppliesToValuesFromOutsideOnly)
{
    int transformed = 0;
    // The counter is reset before each step so it shows how often that step transformed.
    auto adapter = addContrast(Options{Status::READ_WRITE, true, [&](const unsigned int& v, const PropertyValues::Transaction&) {
                                           ++transformed;
                                           return v + 1;
                                       }});
    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& values = open.getValuesTransaction();
    const struct {
        const char* name;
        std::function<void()> step;
        Held stored;
        int transforms;
    } steps[] = {
        // Written as transformed and stored as written, not transformed a second time.
        {"write", [&] { adapter->setValue(10, values); }, held(11), 1},
        {"read", [&] { device->setWord(MGC_CONTRAST_ADDRESS, 20); adapter->forceRead(values); }, held(21), 1},
        // The transformed read value is judged, and its error replaces it.
        {"read beyond the bounds",
         [&] { device->setWord(MGC_CONTRAST_ADDRESS, CONTRAST_MAX); adapter->forceRead(values); },
         core::makeOptionalError<unsigned int>("Value out of range!", "value: 101 min: 0 max: 100"), 1},
        {"failed read", [&] { device->failReads(busyError()); adapter->forceRead(values); device->failReads(std::nullopt); },
         core::makeOptionalError<unsigned int>("Camera is busy!", "busy", busyError().getSpecificInfo()), 0},
        // Once before the write, once on the value read back.
        {"failed write",
         [&] {
             // 30 on the core differs from the attempted 41, so the read-back value 31 shows where
             // the stored result came from.
             device->setWord(MGC_CONTRAST_ADDRESS, 30);
             device->failWrites(busyError());
             adapter->setValue(40, values);
             device->failWrites(std::nullopt);
         },
         held(31), 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        transformed = 0;
        step.step();
        EXPECT_EQ(values.getValue<unsigned int>(MGC_CONTRAST), step.stored);
        EXPECT_EQ(transformed, step.transforms);
    }
}

// The adapter is a PropertyAdapterValue only of its own value type; casts to other value types
// give null.
TEST_F(DeviceAdapterTest, TypedCastsFindOnlyTheAdaptersOwnValueType)
{
    auto adapter = addContrast();
    core::PropertyAdapterBase* base = adapter.get();
    EXPECT_NE(dynamic_cast<core::PropertyAdapterValue<unsigned int>*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<core::PropertyAdapterValue<int>*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<core::PropertyAdapterValue<float>*>(base), nullptr);
    EXPECT_EQ(&base->valueType(), &typeid(unsigned int));
    // Every adapter class of one value type reports the same type.
    auto other = properties->addWordProperty(PropertyIds::MGC_BRIGHTNESS_CURRENT, 0x80);
    EXPECT_EQ(&other->valueType(), &base->valueType());
    const auto open = properties->createTransaction();
    // The transaction reports the value type registered for the id.
    EXPECT_EQ(open.getValueType(MGC_CONTRAST), typeid(unsigned int));
}

// The progress adapter empties the held value before its write task runs. It then stores the
// written value, so the store changes twice for one write.
TEST(DeviceAdapterProgressTest, WriteEmptiesTheHeldValueBeforeItsTask)
{
    using DeadPixelsAdapter = core::PropertyAdapterValueDeviceProgress<core::DeadPixels>;
    const PropertyId id = PropertyIds::DEAD_PIXELS_CURRENT;
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    // An optional so the writer callback can reach the transaction opened later; it is reset
    // before the end so this copy does not outlive open.
    std::optional<PropertyValues::Transaction> running;
    std::vector<bool> heldDuringWrite;
    core::DeadPixels onCore;
    auto adapter = std::make_shared<DeadPixelsAdapter>(
        id, testing_support::statusForAll(Status::READ_WRITE), properties->taskCreator(),
        core::connection::AddressRange{0x1000, 0x1FFF},
        [&](core::connection::IDeviceInterface*, core::ProgressController) { return ValueResult<core::DeadPixels>(onCore); },
        [&](core::connection::IDeviceInterface*, const core::DeadPixels& pixels, core::ProgressController) {
            // Records whether anything was held while the write ran.
            heldDuringWrite.push_back(running->hasValue(id));
            onCore = pixels;
            return VoidResult::createOk();
        });
    properties->addValueAdapter(std::make_shared<core::PropertyValue<core::DeadPixels>>(id), adapter);
    properties->connect(core::DeviceTypeDod640::USER);
    EXPECT_EQ(&adapter->valueType(), &typeid(core::DeadPixels));

    const auto open = properties->createTransaction();
    running = open.getValuesTransaction();
    int announced = 0;
    properties->getPropertyValues()->valueChanged.connect(
        [&](unsigned long long, const PropertyValues::Transaction&) { ++announced; });
    // The forced read stores a value and triggers exactly one valueChanged.
    adapter->forceRead(*running);
    ASSERT_EQ(announced, 1);

    core::DeadPixels edited;
    // An edited set with one dead pixel at (3, 4), so it differs from the empty value read before.
    ASSERT_TRUE(edited.insertDeadPixel(core::DeadPixel(core::PixelCoordinates{3, 4})).isOk());
    EXPECT_EQ(adapter->setValue(edited, *running), VoidResult::createOk());
    // One write ran, and nothing was held while it did.
    EXPECT_EQ(heldDuringWrite, std::vector<bool>{false});
    // Emptied, then the written value stored.
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(running->getValue<core::DeadPixels>(id), OptionalResult<core::DeadPixels>(ValueResult<core::DeadPixels>(edited)));
    // Released here because locals are destroyed in reverse order: open, declared later, would
    // otherwise be gone before this copy.
    running.reset();
}

TEST(DeviceAdapterQueuedTest, QueuedWriteWritesTheValueGivenWhenItWasAdded)
{
    auto device = std::make_shared<MemoryDevice>();
    // In QUEUED mode tasks run outside the calling thread, so setValue returns before the write
    // finishes.
    auto properties = TestProperties::create(device, TestProperties::Mode::QUEUED);
    auto adapter = std::make_shared<Contrast>(
        MGC_CONTRAST, testing_support::statusForAll(Status::READ_WRITE), properties->taskCreator(),
        core::connection::AddressRange{MGC_CONTRAST_ADDRESS, MGC_CONTRAST_ADDRESS + 3},
        [](core::connection::IDeviceInterface* d) { return core::connection::readWord(d, MGC_CONTRAST_ADDRESS); },
        [](core::connection::IDeviceInterface* d, const unsigned int& value) {
            return core::connection::writeWord(d, MGC_CONTRAST_ADDRESS, value);
        });
    properties->addValueAdapter(std::make_shared<PropertyValueArithmetic<unsigned int>>(MGC_CONTRAST, 0u, CONTRAST_MAX),
                                adapter);
    properties->connect(core::DeviceTypeDod640::USER);
    {
        const auto open = properties->createTransaction();
        unsigned int value = 25;
        // The value is taken at this call; changing the local variable afterwards must not reach
        // the core.
        EXPECT_EQ(adapter->setValue(value, open.getValuesTransaction()), VoidResult::createOk());
        // 26 is never written; the core must end up with 25.
        value = 26;
        // The task needs the values lock to finish, so nothing is stored while this transaction lives.
        EXPECT_FALSE(open.getValuesTransaction().hasValue(MGC_CONTRAST));
    }
    // Waits until the running write has finished; it lets the values lock go meanwhile, so the write
    // can store its outcome.
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    // The core received the value from the time of the call, not the later 26.
    EXPECT_EQ(device->word(MGC_CONTRAST_ADDRESS), 25u);
    // The completed write stored 25 as a held success.
    EXPECT_EQ(exclusive.getPropertiesTransaction().getValuesTransaction().getValue<unsigned int>(MGC_CONTRAST), held(25));
}

} // namespace
