/*
 * Tests how a property set's transactions pass device reads to task managers in direct and queued
 * modes, and when the resulting changes are reported. SummaryLog subscribes to the set's changed
 * signal and keeps every TransactionSummary. connectedSet builds a connected set whose two word
 * properties are backed by a MemoryDevice. The tests check that direct reads land inside the
 * calling transaction, that queued reads arrive in a later summary, that exclusive transactions
 * run tasks at once and let running tasks store while they wait, that connection state
 * transactions report type changes and refresh reads, and that creators of a destroyed set run
 * nothing.
 */
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/captured_log.h"
#include "support/test_properties.h"

namespace {

using core::DeviceTypeDod640;
using core::ManualTimeSource;
using core::Properties;
using core::PropertyId;
using core::PropertyIds;
using core::ScopedTimeSource;
using core::TransactionSummary;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::TestProperties;
using IdSet = std::set<PropertyId>;
using Mode = Properties::Mode;

// The two properties connectedSet maps onto device words.
const PropertyId FRAMERATE = PropertyIds::FRAMERATE_CURRENT;
const PropertyId FRAMERATE_FLASH = PropertyIds::FRAMERATE_IN_FLASH;

// Collects summaries from whatever thread raises them.
class SummaryLog {
public:
    explicit SummaryLog(Properties& properties)
    {
        // The slot can run on the queued worker, so it locks before touching summaries_ or the
        // promise.
        connection_ = properties.changed.connect([this](const TransactionSummary& summary) {
            std::lock_guard lock(mutex_);
            summaries_.push_back(summary);
            // rateSeen_ makes sure set_value runs once, because a second call on the same promise
            // would throw std::future_error.
            if (summary.getChanges().valueChangedIds.contains(FRAMERATE) && !rateSeen_) {
                rateSeen_ = true;
                rateChanged_.set_value(summary);
            }
        });
    }

    // Returns a copy made under the lock, so callers can index it while the worker keeps
    // appending.
    std::vector<TransactionSummary> all() const
    {
        std::lock_guard lock(mutex_);
        return summaries_;
    }
    // The first summary that lists a value change of FRAMERATE.
    std::future<TransactionSummary> rateChanged() { return rateChanged_.get_future(); }

private:
    // Mutable so the const all() can lock it.
    mutable std::mutex mutex_;
    std::vector<TransactionSummary> summaries_;
    std::promise<TransactionSummary> rateChanged_;
    bool rateSeen_ = false;
    // Declared last, so it is destroyed first and disconnects the slot before the mutex and
    // promise it uses are gone.
    boost::signals2::scoped_connection connection_;
};

// FRAMERATE sits at word 0x10 holding 25 and FRAMERATE_FLASH at 0x20 holding 30, and the set
// connects as USER. Callers attach their SummaryLog afterwards, so the summary raised by connect
// is not counted.
std::shared_ptr<TestProperties> connectedSet(Mode mode, const std::shared_ptr<MemoryDevice>& device)
{
    auto properties = TestProperties::create(device, mode);
    properties->addWordProperty(FRAMERATE, 0x10);
    properties->addWordProperty(FRAMERATE_FLASH, 0x20);
    device->setWord(0x10, 25);
    device->setWord(0x20, 30);
    properties->connect(DeviceTypeDod640::USER);
    return properties;
}

TEST(AdapterTaskTest, DirectReadIsStoredBeforeTheCallReturnsAndSummarisedWithIt)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = connectedSet(Mode::DIRECT, device);
    SummaryLog log(*properties);
    {
        // In DIRECT mode readPropertyIfNeeded stores 25 before it returns, and closing the
        // transaction raises exactly one summary that names FRAMERATE.
        const auto transaction = properties->createTransaction();
        transaction.readPropertyIfNeeded(FRAMERATE);
        EXPECT_EQ(transaction.getValuesTransaction().getValue<std::uint32_t>(FRAMERATE),
                  core::OptionalResult<std::uint32_t>(core::ValueResult<std::uint32_t>(25)));
    }
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].getChanges().valueChangedIds, IdSet{FRAMERATE});
}

TEST(AdapterTaskTest, QueuedReadArrivesInALaterSummaryOfItsOwn)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = connectedSet(Mode::QUEUED, device);
    SummaryLog log(*properties);
    // The queued worker fulfils this future after the transaction below has closed.
    auto rateChanged = log.rateChanged();
    {
        const auto transaction = properties->createTransaction();
        transaction.readPropertyIfNeeded(FRAMERATE);
        // The worker cannot store before this transaction lets the values lock go.
        EXPECT_FALSE(transaction.getValuesTransaction().hasValue(FRAMERATE));
    }
    // Blocks until the worker's summary arrives. A count of one shows that the reading transaction
    // added no summary of its own.
    const TransactionSummary summary = rateChanged.get();
    EXPECT_EQ(summary.getChanges().valueChangedIds, IdSet{FRAMERATE});
    EXPECT_EQ(log.all().size(), 1u);
    const auto transaction = properties->createTransaction();
    EXPECT_TRUE(transaction.getValuesTransaction().hasValue(FRAMERATE));
}

TEST(AdapterTaskTest, ExclusiveTransactionRunsTasksAtOnceInEitherMode)
{
    for (const Mode mode : {Mode::DIRECT, Mode::QUEUED}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto device = std::make_shared<MemoryDevice>();
        auto properties = connectedSet(mode, device);
        // In both modes the read of FRAMERATE_FLASH has stored its value by the next statement.
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        exclusive.getPropertiesTransaction().readPropertyIfNeeded(FRAMERATE_FLASH);
        EXPECT_TRUE(exclusive.getPropertiesTransaction().getValuesTransaction().hasValue(FRAMERATE_FLASH));
    }
}

// A clock that tells when someone first waits with a deadline: the queued manager's wait for its
// running tasks.
class WaitSignallingClock : public ManualTimeSource {
public:
    // Fulfils waiting on the first wait that has a finite deadline. call_once keeps later waits
    // from setting the promise twice, and waits until TIME_POINT_MAX pass through unnoticed.
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, core::TimePointNs deadline,
                   const std::function<bool()>& ready) override
    {
        if (deadline != core::TIME_POINT_MAX) {
            std::call_once(first_, [this] { waiting.set_value(); });
        }
        return ManualTimeSource::waitUntil(cv, lock, deadline, ready);
    }

    std::promise<void> waiting;

private:
    std::once_flag first_;
};

TEST(AdapterTaskTest, ConnectionTransactionLetsRunningTasksStoreWhileItWaits)
{
    WaitSignallingClock clock;
    ScopedTimeSource installed(clock);
    auto device = std::make_shared<MemoryDevice>();
    auto properties = connectedSet(Mode::QUEUED, device);
    SummaryLog log(*properties);

    std::promise<void> inRead;
    auto exclusiveWaits = clock.waiting.get_future().share();
    std::once_flag holdOnce;
    // Only the first device read blocks, and it stays blocked until the clock reports a deadline
    // wait, so the queued task is still running when the exclusive transaction is created.
    device->setReadHook([&](std::uint32_t) {
        std::call_once(holdOnce, [&] {
            inRead.set_value();
            exclusiveWaits.wait();
        });
    });
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(FRAMERATE);
    }
    // Continues only once the worker is inside the blocked read.
    inRead.get_future().wait();

    // The running task stores its result only once the exclusive transaction waits for it, so it
    // needs the values lock that transaction holds.
    {
        // Creating this transaction starts its deadline wait, which frees the hook. The task then
        // stores 25 while the transaction is alive, so hasValue already holds.
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        EXPECT_TRUE(exclusive.getPropertiesTransaction().getValuesTransaction().hasValue(FRAMERATE));
    }
    const auto summaries = log.all();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].getChanges().valueChangedIds, IdSet{FRAMERATE});
}

TEST(ConnectionStateTest, DeviceTypeChangeIsReportedEvenForTheSameType)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = connectedSet(Mode::DIRECT, device);
    SummaryLog log(*properties);
    {
        auto state = properties->createConnectionStateTransaction();
        const auto exclusive = state->getConnectionExclusiveTransaction();
        // The state transaction is found again from its own exclusive part.
        EXPECT_EQ(properties->getConnectionStateTransaction(exclusive), state);
        // Until the connecting code sets one, the transaction works without a device type.
        EXPECT_FALSE(properties->getDeviceType(exclusive.getPropertiesTransaction()));
        // The set is already connected as USER, yet closing still yields a summary flagged as a
        // device type change.
        state->setDeviceType(DeviceTypeDod640::USER);
        EXPECT_EQ(properties->getDeviceType(exclusive.getPropertiesTransaction()), DeviceTypeDod640::USER);
    }
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_TRUE(log.all()[0].isDeviceTypeChanged());
    EXPECT_EQ(properties->getLastDeviceType(), DeviceTypeDod640::USER);
}

TEST(ConnectionStateTest, EndAppliesTheTypeAndReadsTheRefreshList)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    auto rate = properties->addWordProperty(FRAMERATE, 0x10);
    {
        const auto transaction = properties->createTransaction();
        // The refresh list is set before connecting. STATUS has no property in this set.
        properties->setConnectionRefreshIds({FRAMERATE, PropertyIds::STATUS}, transaction);
    }
    SummaryLog log(*properties);
    // connect applies ADMIN and reads the refresh list: one summary, with FRAMERATE in both change
    // sets, STATUS in neither, and one read started.
    properties->connect(DeviceTypeDod640::ADMIN);
    ASSERT_EQ(log.all().size(), 1u);
    const core::TransactionChanges& changes = log.all()[0].getChanges();
    EXPECT_TRUE(changes.deviceTypeChanged);
    EXPECT_EQ(changes.statusChangedIds, IdSet{FRAMERATE});
    EXPECT_EQ(changes.valueChangedIds, IdSet{FRAMERATE});
    EXPECT_EQ(rate->readsStarted(), 1);
}

TEST(ConnectionStateTest, RegularManagerDropsTasksWhileNoExclusiveTransactionLives)
{
    for (const Mode mode : {Mode::DIRECT, Mode::QUEUED}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto device = std::make_shared<MemoryDevice>();
        auto properties = connectedSet(mode, device);
        // Setting a type turns the regular manager away from tasks while no exclusive transaction
        // lives.
        auto state = properties->createConnectionStateTransaction();
        state->setDeviceType(DeviceTypeDod640::USER);
        // Keep the transaction but let its exclusive part go: the blocked regular manager is in use again.
        const Properties::PropertiesTransaction transaction =
            state->getConnectionExclusiveTransaction().getPropertiesTransaction();
        const std::size_t readsBefore = device->readCount();
        // The forced read reaches neither the device nor the values store.
        transaction.forceReadProperty(FRAMERATE);
        EXPECT_EQ(device->readCount(), readsBefore);
        EXPECT_FALSE(transaction.getValuesTransaction().hasValue(FRAMERATE));

        // A waiting form around such a transaction reports the dropped task instead of blocking.
        const Properties::ConnectionExclusiveTransaction dropping(nullptr, transaction);
        const std::vector<std::uint8_t> bytes{1, 2};
        EXPECT_EQ(dropping.readDataSimpleAndWait<std::uint32_t>(0x40, 1).toVoidResult(),
                  VoidResult::createError("Reading interrupted", "task terminated"));
        EXPECT_EQ(dropping.readDataWithProgressAndWait<std::uint16_t>(0x40, 1, {}).toVoidResult(),
                  VoidResult::createError("Reading interrupted", "task terminated"));
        EXPECT_EQ(dropping.writeDataSimpleAndWait<std::uint8_t>(bytes, 0x40),
                  VoidResult::createError("Writing interrupted", "task terminated"));
        EXPECT_EQ(device->writeCount(), 0u);
    }
}

TEST(AdapterTaskCreatorTest, FileTasksCarryTheIdentifierAndProgressFormsAController)
{
    testing_support::CapturedLog capture;
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device, Mode::QUEUED);
    const Properties::AdapterTaskCreator creator = properties->taskCreator();

    // Shared with the worker, which may still be returning from the task when the test ends.
    auto started = std::make_shared<std::promise<bool>>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The task checks that it received the set's device and a progress controller with a sequence,
    // then blocks on released so it is still running when the duplicate below is created.
    creator.createReadFileTask(FRAMERATE, "dp.bin",
                               [started, released, target = device.get()](
                                   core::connection::IDeviceInterface* given, core::ProgressController progress,
                                   const Properties::AdapterTaskCreator::ResultFactory&) {
                                   started->set_value(given == target && progress.getSequence() != nullptr);
                                   released.wait();
                                   return VoidResult::createOk();
                               });
    // Returns only once the worker has entered the task.
    const bool controllerGiven = started->get_future().get();
    // A file read of the same identifier is ignored while the first one runs.
    creator.createReadFileTask(FRAMERATE, "dp.bin", [](auto...) { return VoidResult::createOk(); });
    release.set_value();
    // Pausing waits until the worker has left the manager, so the log is complete and no longer written.
    { const auto idle = properties->createConnectionExclusiveTransaction(false); }
    EXPECT_TRUE(controllerGiven);
    EXPECT_NE(capture.text().find("task ignored READ_FILE dp.bin"), std::string::npos);
}

TEST(AdapterTaskCreatorTest, CreatorOfAGoneSetCreatesNothing)
{
    Properties::AdapterTaskCreator creator;
    {
        auto properties = TestProperties::create(std::make_shared<MemoryDevice>());
        creator = properties->taskCreator();
    }
    bool ran = false;
    // Generic trailing parameters let one lambda serve every task form tried below.
    const auto function = [&](core::connection::IDeviceInterface*, const auto&...) {
        ran = true;
        return VoidResult::createOk();
    };
    // Neither the creator of the destroyed set nor a default-constructed one runs the function, so
    // ran stays false.
    creator.createReadTask({}, function);
    creator.createWriteTaskWithProgress({}, function);
    creator.createReadFileTask(FRAMERATE, "file", function);
    Properties::AdapterTaskCreator().createWriteTask({}, function);
    EXPECT_FALSE(ran);
}

} // namespace

namespace {

TEST(ConnectionStateTest, DirectExclusiveTransactionServesAPlainTransactionOfTheSet)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = connectedSet(Mode::QUEUED, device);
    auto state = properties->createConnectionStateTransaction();
    state->setDeviceType(DeviceTypeDod640::USER);
    // The state's exclusive part is gone: the regular manager refuses tasks.
    const Properties::PropertiesTransaction transaction =
        state->getConnectionExclusiveTransaction().getPropertiesTransaction();
    // Created from a plain transaction, this runs the forced read at once although the regular
    // manager refuses tasks.
    const auto exclusive = Properties::createConnectionExclusiveTransactionDirect(transaction);
    exclusive.getPropertiesTransaction().forceReadProperty(FRAMERATE);
    EXPECT_TRUE(transaction.getValuesTransaction().hasValue(FRAMERATE));
    // A second one joins the live exclusive transaction instead of waiting for it.
    const auto joined = Properties::createConnectionExclusiveTransactionDirect(transaction);
    joined.getPropertiesTransaction().forceReadProperty(FRAMERATE_FLASH);
    EXPECT_TRUE(transaction.getValuesTransaction().hasValue(FRAMERATE_FLASH));
}

} // namespace
