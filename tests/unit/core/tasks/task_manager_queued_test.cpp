/*
 * Tests TaskManagerQueued: its limit on running tasks, which new tasks it ignores because running
 * or pending work already covers them, start order, pause and stop-and-block tokens, destruction,
 * failing tasks, progress sequences, range announcements and failed thread creation. TaskBench
 * owns the manager and makes tasks that record their name in a shared event list and then block on
 * a named gate, a promise the test fulfils when it wants them to end. Tests wait on the event
 * count through a condition variable and call drain before checking final events. Log lines are
 * checked through LogCapture, read only while no worker can be writing.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/tasks/task_manager_queued.h"
#include "support/log_capture.h"

namespace {

using core::ITaskManager;
using core::ProgressController;
using core::TaskManagerQueued;
using core::VoidResult;
using core::connection::AddressRange;
using core::connection::AddressRanges;
using TaskType = ITaskManager::TaskType;
using Events = std::vector<std::string>;

// Tasks are held by named gates (promises), never by sleeps. A bounded real-time wait only guards
// against a hang when something is broken.
constexpr auto HANG_GUARD = std::chrono::seconds(5);

class TaskBench {
public:
    // The limit is the second argument to create; most tests use 8, and EqualKeysCountOneByOne
    // passes 2.
    explicit TaskBench(std::uint64_t limit = 8) : manager(TaskManagerQueued::create(nullptr, limit)) {}

    // Every gate is opened before the manager is dropped, so a test that stops early on a failed
    // assertion does not leave workers blocked on a future while the manager's destruction waits
    // for its running tasks.
    ~TaskBench()
    {
        openAll();
        manager.reset();
    }

    // Calling this twice is harmless; a second set_value would throw std::future_error. Opening a
    // gate no task has asked for yet creates it already fulfilled, so a task made later does not
    // wait.
    void open(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        Gate& gate = gateLocked(name);
        if (!gate.opened) {
            gate.opened = true;
            gate.promise.set_value();
        }
    }

    void openAll()
    {
        std::lock_guard lock(mutex_);
        for (auto& [name, gate] : gates_) {
            if (!gate.opened) {
                gate.opened = true;
                gate.promise.set_value();
            }
        }
    }

    // The notify happens under the same mutex as the push, so awaitEvents cannot miss a change
    // between checking its predicate and waiting.
    void record(const std::string& event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }

    // A task that records its name on entry and then waits for its gate (none: returns at once).
    ITaskManager::SimpleTask task(const std::string& name, const std::string& gateName = "")
    {
        // The gate's future is fetched now, on the adding thread, so it exists before the worker
        // runs the task, and several tasks can share one gate.
        std::optional<std::shared_future<void>> held;
        if (!gateName.empty()) {
            held = gate(gateName);
        }
        // The lambda captures this, so the bench must outlive every task; the destructor
        // guarantees that by opening all gates before resetting the manager.
        return [this, name, held] {
            record(name);
            if (held) {
                held->wait();
            }
            return VoidResult::createOk();
        };
    }

    // The same with progress; `then` runs with the task's controller after the gate opened.
    ITaskManager::ProgressTaskFunction progressTask(const std::string& name, const std::string& gateName,
                                                    std::function<void(ProgressController)> then = {})
    {
        // The simple task's result is discarded; the progress variant always returns Ok after
        // `then` has run.
        auto simple = task(name, gateName);
        return [simple, then](ProgressController progress) {
            simple();
            if (then) {
                then(progress);
            }
            return VoidResult::createOk();
        };
    }

    // True once at least `count` events were recorded.
    bool awaitEvents(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // Returns false after HANG_GUARD instead of blocking forever, so ASSERT_TRUE turns a stuck
        // manager into a failure.
        return changed_.wait_for(lock, HANG_GUARD, [&] { return events_.size() >= count; });
    }

    Events events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // Returns once every accepted task has run.
    void drain()
    {
        // Stopping returns only after every accepted task has run on a manager that is not paused.
        // Unblocking afterwards lets the same bench accept tasks again, as
        // RawWriteAnnouncesItsRangesOnTheWorkerBeforeFinishing relies on.
        manager->stopAndBlockTasks();
        manager->unblockTasks();
    }

    // Public so tests can reset it themselves to check destruction.
    std::shared_ptr<TaskManagerQueued> manager;

private:
    // promise is declared before future, so the future's initializer reads an already constructed
    // promise; the shared future lets several tasks wait on one gate.
    struct Gate {
        std::promise<void> promise;
        std::shared_future<void> future = promise.get_future().share();
        bool opened = false;
    };

    std::shared_future<void> gate(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        return gateLocked(name).future;
    }

    // Creates the gate on first use; the caller must hold mutex_. std::map keeps references stable
    // as other gates are added.
    Gate& gateLocked(const std::string& name) { return gates_[name]; }

    std::mutex mutex_;
    std::condition_variable changed_;
    Events events_;
    std::map<std::string, Gate> gates_;
};

// Bounds are inclusive: range(0, 3) is logged as [0x00000000 - 0x00000003].
AddressRanges range(std::uint32_t first, std::uint32_t last)
{
    return AddressRange{first, last};
}

// Spins until the controller's sequence is cancelled; false if that never happens.
bool awaitCancel(const ProgressController& progress)
{
    // The deadline is real time, so a controller that is never cancelled fails the check after
    // five seconds instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    while (!progress.isCancelled()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

class TaskManagerQueuedTest : public testing::Test {
protected:
    // DEBUG level is needed because the "task ignored" lines counted below are logged at DEBUG.
    void SetUp() override { logging::initLogging(&settings); }

    // Read the log only while no worker can be writing to it (all held in their functions, or idle).
    std::size_t countLog(const std::string& text)
    {
        const std::string log = capture.text();
        std::size_t count = 0;
        // The search resumes one character after each hit, so overlapping occurrences are counted
        // too.
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    // Gives std::string::npos when the text is absent.
    std::size_t logPosition(const std::string& text) { return capture.text().find(text); }

    testing_support::LogCapture capture;
    logging::LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
};

TEST_F(TaskManagerQueuedTest, AtMostEightRunAndTheNinthStartsWhenOneEnds)
{
    TaskBench bench;
    // t0 waits on its own gate and t1..t8 on a shared one, so exactly one of the eight running
    // tasks can be released.
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("t0", "first"));
    for (std::uint32_t i = 1; i < 9; ++i) {
        bench.manager->addTaskSimple(range(i * 4, i * 4 + 3), TaskType::WRITE_PROPERTY,
                                     bench.task("t" + std::to_string(i), "rest"));
    }
    ASSERT_TRUE(bench.awaitEvents(8));
    EXPECT_EQ(countLog("task added WRITE_PROPERTY"), 9u);
    EXPECT_EQ(countLog("task started WRITE_PROPERTY"), 8u);
    // The ninth task, i = 8, covers 32..35, that is 0x20..0x23; it must not have started while
    // eight tasks hold every slot.
    EXPECT_EQ(countLog("task started WRITE_PROPERTY [0x00000020 - 0x00000023] "), 0u);

    bench.open("first");
    ASSERT_TRUE(bench.awaitEvents(9));
    // Releasing t0 frees one slot, so t8 is the ninth and last name recorded.
    EXPECT_EQ(bench.events().back(), "t8");
    bench.open("rest");
    bench.drain();
}

TEST_F(TaskManagerQueuedTest, CoveredReadsAreIgnored)
{
    struct Step {
        std::string name;
        TaskType type;
        AddressRanges ranges;
        std::string fileName;
        std::optional<unsigned long long> fileId;
    };
    struct Case {
        std::string title;
        std::vector<Step> held; // added first, each held until the candidate has been added
        Step candidate;
        Events ran;
    };
    // ran lists the tasks whose name was recorded. Candidates missing from it were ignored: r in
    // the first two cases, r2, and f2 and f3 in the file-id cases, five in all.
    const Case cases[] = {
        {"read inside a running write", {{"w", TaskType::WRITE_PROPERTY, range(0, 15), "", {}}},
         {"r", TaskType::READ_PROPERTY, range(4, 7), "", {}}, {"w"}},
        {"read inside a pending write",
         {{"w1", TaskType::WRITE_PROPERTY, range(0, 3), "", {}}, {"w2", TaskType::WRITE_PROPERTY, range(0, 15), "", {}}},
         {"r", TaskType::READ_PROPERTY, range(8, 11), "", {}}, {"w1", "w2"}},
        {"the same read twice", {{"r1", TaskType::READ_PROPERTY, range(0, 3), "", {}}},
         {"r2", TaskType::READ_PROPERTY, range(0, 3), "", {}}, {"r1"}},
        {"read partly over a write waits", {{"w", TaskType::WRITE_PROPERTY, range(0, 7), "", {}}},
         {"r", TaskType::READ_PROPERTY, range(4, 11), "", {}}, {"w", "r"}},
        {"read inside a raw write waits", {{"w", TaskType::WRITE_WILD, range(0, 15), "", {}}},
         {"r", TaskType::READ_PROPERTY, range(4, 7), "", {}}, {"w", "r"}},
        {"two writes of one range run in turn", {{"w1", TaskType::WRITE_PROPERTY, range(0, 3), "", {}}},
         {"w2", TaskType::WRITE_PROPERTY, range(0, 3), "", {}}, {"w1", "w2"}},
        {"file read of a running file id", {{"f1", TaskType::READ_FILE, {}, "a", 7}},
         {"f2", TaskType::READ_FILE, {}, "b", 7}, {"f1"}},
        {"file read of a pending file id",
         {{"f1", TaskType::WRITE_FILE, {}, "a", 3}, {"f2", TaskType::WRITE_FILE, {}, "a", 7}},
         {"f3", TaskType::READ_FILE, {}, "c", 7}, {"f1", "f2"}},
        {"file read without id waits", {{"f1", TaskType::READ_FILE, {}, "a", 7}},
         {"f2", TaskType::READ_FILE, {}, "a", {}}, {"f1", "f2"}},
        {"file write of the same id waits", {{"f1", TaskType::READ_FILE, {}, "a", 7}},
         {"f2", TaskType::WRITE_FILE, {}, "a", 7}, {"f1", "f2"}},
    };
    for (const Case& c : cases) {
        // A fresh bench per case keeps gates and events apart, while the log is shared across
        // cases and checked once at the end.
        TaskBench bench;
        const auto add = [&](const Step& step, const std::string& gate) {
            // An empty file name selects the address API; the file API also passes the optional
            // file id.
            if (step.fileName.empty()) {
                bench.manager->addTaskSimple(step.ranges, step.type, bench.task(step.name, gate));
            } else {
                bench.manager->addFileTaskSimple(step.fileName, step.type, bench.task(step.name, gate), step.fileId);
            }
        };
        for (const Step& step : c.held) {
            add(step, "hold");
        }
        // The candidate has no gate, so if it runs it records its name and ends at once.
        add(c.candidate, "");
        // Held tasks are released only after the candidate was added, so the decision to ignore it
        // is made while they still run or wait.
        bench.open("hold");
        bench.drain();
        EXPECT_EQ(bench.events(), c.ran) << c.title;
    }
    EXPECT_EQ(countLog("[DEBUG] task ignored "), 5u);
    // Only the first case has a read of 4..7 that is ignored; the raw-write case uses the same
    // range but waits and runs.
    EXPECT_EQ(countLog("[DEBUG] task ignored READ_PROPERTY [0x00000004 - 0x00000007] "), 1u);
    EXPECT_EQ(countLog("[DEBUG] task ignored READ_FILE b "), 1u);
}

TEST_F(TaskManagerQueuedTest, LaterTaskThatFitsStartsFirst)
{
    TaskBench bench;
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("running", "running"));
    // Waiting for the first event makes sure "running" holds 0..3 before the other two are added.
    ASSERT_TRUE(bench.awaitEvents(1));
    bench.manager->addTaskSimple(range(0, 7), TaskType::WRITE_PROPERTY, bench.task("blocked"));
    // 4..11 overlaps only "blocked", which is waiting, not anything running.
    bench.manager->addTaskSimple(range(4, 11), TaskType::WRITE_PROPERTY, bench.task("fits", "fits"));
    // The third task starts while the first still runs, though it overlaps the waiting second one.
    ASSERT_TRUE(bench.awaitEvents(2));
    EXPECT_EQ(bench.events(), (Events{"running", "fits"}));
    bench.open("running");
    bench.open("fits");
    bench.drain();
    // "blocked" overlaps "running" and runs only after that has finished.
    EXPECT_EQ(bench.events(), (Events{"running", "fits", "blocked"}));
}

TEST_F(TaskManagerQueuedTest, PauseWaitsForRunningTasksAndCancelsOnlyWhenAsked)
{
    // The running task is let go only once the pause has polled on the injected clock, so the pause
    // has surely begun waiting (and, when asked to, cancelling) before the task ends.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed(clock);
    for (bool cancel : {false, true}) {
        TaskBench bench;
        std::promise<bool> cancelledSeen;
        bench.manager->addTaskWithProgress(range(0, 3), TaskType::WRITE_PROPERTY,
                                           bench.progressTask("running", "running", [&](ProgressController progress) {
                                               cancelledSeen.set_value(progress.createSubTask("s", false).isCancelled());
                                           }));
        ASSERT_TRUE(bench.awaitEvents(1));
        const core::TimePointNs start = clock.now();
        // The manual clock advances only while the pause polls it, so this thread opens the gate
        // no earlier than 50 ms of manual time into the pause.
        auto release = std::async(std::launch::async, [&] {
            while (clock.now() < start + core::milliseconds(50)) {
                std::this_thread::yield();
            }
            bench.open("running");
        });
        // The token is kept until the end of the iteration; releasing it earlier would resume the
        // manager before the checks.
        auto pause = bench.manager->getPauseTasksData(cancel);
        release.get();
        auto seen = cancelledSeen.get_future();
        // A zero wait that is already ready shows the task had finished before getPauseTasksData
        // returned.
        ASSERT_EQ(seen.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
        // The sub-task sees a cancel only in the round that asked for one.
        EXPECT_EQ(seen.get(), cancel);
    }
}

TEST_F(TaskManagerQueuedTest, PausedManagerAcceptsAndResumeStartsInWalkOrder)
{
    TaskBench bench;
    auto pause = bench.manager->getPauseTasksData(false);
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("a", "a"));
    // b has a's range and must wait for a; c is disjoint.
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("b"));
    bench.manager->addTaskSimple(range(8, 11), TaskType::WRITE_PROPERTY, bench.task("c"));
    // Unblocking is not resuming: nothing starts yet.
    bench.manager->unblockTasks();
    EXPECT_EQ(countLog("task added"), 3u);
    EXPECT_EQ(countLog("task started"), 0u);
    // Releasing the only pause token resumes the manager; a and c start at once, while b waits
    // until "a" is opened.
    pause.reset();
    bench.open("a");
    bench.drain();
    EXPECT_EQ(bench.events().size(), 3u);
    // a and c start on the resume, b once a has finished.
    const std::string first = "task started WRITE_PROPERTY [0x00000000 - 0x00000003] \n";
    const std::size_t a = logPosition(first);
    const std::size_t c = logPosition("task started WRITE_PROPERTY [0x00000008 - 0x0000000B] \n");
    // b's start line is the same text as a's, so it is the second occurrence after a.
    const std::size_t b = capture.text().find(first, a + 1);
    EXPECT_LT(a, c);
    EXPECT_LT(c, b);
    EXPECT_NE(b, std::string::npos);
}

TEST_F(TaskManagerQueuedTest, StopAndBlockCancelsTheRunningTaskAndRefusesNewOnes)
{
    TaskBench bench;
    bench.manager->addTaskWithProgress(range(0, 3), TaskType::READ_WILD,
                                       bench.progressTask("running", "", [&](ProgressController progress) {
                                           // The sub-task spins until the stop request cancels it,
                                           // recording "cancelled", or "never cancelled" after
                                           // HANG_GUARD.
                                           const auto sub = progress.createSubTask("loop", 100, true);
                                           bench.record(awaitCancel(sub) ? "cancelled" : "never cancelled");
                                       }));
    // Pending behind the running task on a manager that is not paused: it still runs before the
    // stop returns, and sees the cancel request from the start.
    bench.manager->addTaskWithProgress(range(0, 3), TaskType::READ_WILD,
                                       bench.progressTask("pending", "", [&](ProgressController progress) {
                                           bench.record(progress.createSubTask("p", false).isCancelled() ? "pending cancelled"
                                                                                                        : "pending not cancelled");
                                       }));
    // The stop is requested only after "running" has started.
    ASSERT_TRUE(bench.awaitEvents(1));
    auto stop = bench.manager->getStopAndBlockTasksData();
    // getStopAndBlockTasksData has returned only once both tasks ran, so the list is already
    // complete and ordered.
    EXPECT_EQ(bench.events(), (Events{"running", "cancelled", "pending", "pending cancelled"}));

    // Added while the stop token is held, so it is logged as ignored and never runs; the log check
    // below counts exactly this one.
    bench.manager->addTaskSimple(range(0, 3), TaskType::READ_WILD, bench.task("refused"));
    stop.reset();
    bench.manager->addTaskSimple(range(0, 3), TaskType::READ_WILD, bench.task("accepted"));
    bench.drain();
    EXPECT_EQ(bench.events().back(), "accepted");
    EXPECT_EQ(countLog("[DEBUG] task ignored READ_WILD [0x00000000 - 0x00000003] "), 1u);
}

TEST_F(TaskManagerQueuedTest, StopAndBlockWhilePausedDropsPendingTasks)
{
    TaskBench bench;
    // The manager is paused, so the next task stays pending and nothing starts it.
    auto pause = bench.manager->getPauseTasksData(false);
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("dropped"));
    // A stop while paused discards the pending task; releasing the pause afterwards finds nothing
    // left to run.
    bench.manager->getStopAndBlockTasksData().reset();
    pause.reset();
    bench.drain();
    EXPECT_EQ(bench.events(), Events{});
}

TEST_F(TaskManagerQueuedTest, DestructionCancelsAndWaitsForRunningTasks)
{
    TaskBench bench;
    bench.manager->addTaskWithProgress(range(0, 3), TaskType::READ_WILD,
                                       bench.progressTask("running", "", [&](ProgressController progress) {
                                           bench.record(awaitCancel(progress.createSubTask("s", true)) ? "cancelled"
                                                                                                      : "never cancelled");
                                       }));
    // Same range as the running task, so it is still pending when the manager is destroyed and
    // must never run.
    bench.manager->addTaskSimple(range(0, 3), TaskType::READ_WILD, bench.task("pending"));
    ASSERT_TRUE(bench.awaitEvents(1));
    // Destruction returns only after the running task saw its cancel and recorded it.
    bench.manager.reset();
    EXPECT_EQ(bench.events(), (Events{"running", "cancelled"}));
}

TEST_F(TaskManagerQueuedTest, ThrowingTaskIsLoggedAndFinished)
{
    TaskBench bench;
    // The slot throws on every announcement, so both raw writes, "wild" and "wild after", end as
    // failures: two lines in the last count.
    bench.manager->addressRangesWritten.connect([](const AddressRanges&) { throw std::runtime_error("slot failed"); });
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY,
                                 []() -> VoidResult { throw std::runtime_error("boom"); });
    // A thrown int is not a std::exception and is logged as "unknown exception".
    bench.manager->addFileTaskSimple("f", TaskType::WRITE_FILE, []() -> VoidResult { throw 42; }, std::nullopt);
    bench.manager->addTaskSimple(range(8, 11), TaskType::WRITE_WILD, bench.task("wild"));
    // Each of these waits for the failed task on the same addresses or file, so it runs only if the
    // failed one was finished properly.
    bench.manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, bench.task("after"));
    bench.manager->addFileTaskSimple("f", TaskType::WRITE_FILE, bench.task("file after"), std::nullopt);
    bench.manager->addTaskSimple(range(8, 11), TaskType::WRITE_WILD, bench.task("wild after"));
    bench.drain();
    // The four recorded names are wild, after, file after and wild after; the two throwing tasks
    // record nothing.
    EXPECT_EQ(bench.events().size(), 4u);
    EXPECT_EQ(countLog("[CRITICAL] task failed WRITE_PROPERTY [0x00000000 - 0x00000003] (boom)"), 1u);
    EXPECT_EQ(countLog("[CRITICAL] task failed WRITE_FILE f (unknown exception)"), 1u);
    EXPECT_EQ(countLog("[CRITICAL] task failed WRITE_WILD [0x00000008 - 0x0000000B] (slot failed)"), 2u);
}

TEST_F(TaskManagerQueuedTest, EqualKeysCountOneByOne)
{
    // Address tasks without ranges never conflict and share one key; each still counts toward the limit.
    TaskBench bench(2);
    for (const char* name : {"a", "b", "c"}) {
        // Empty ranges are described as "READ_WILD ", the text counted below.
        bench.manager->addTaskSimple({}, TaskType::READ_WILD, bench.task(name, "hold"));
    }
    ASSERT_TRUE(bench.awaitEvents(2));
    // With a limit of 2 only two of the three tasks hold a slot.
    EXPECT_EQ(countLog("task started READ_WILD \n"), 2u);
    bench.open("hold");
    bench.drain();
    EXPECT_EQ(bench.events().size(), 3u);
}

TEST_F(TaskManagerQueuedTest, ProgressTasksRunOneAtATimeInOneSequence)
{
    TaskBench bench;
    int sequencesStarted = 0;
    bench.manager->getProgressNotifier()->sequenceStarted.connect([&] { ++sequencesStarted; });
    std::vector<std::shared_ptr<core::ProgressSequenceImpl>> sequences(2);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::string name = "p" + std::to_string(i);
        bench.manager->addTaskWithProgress(range(i * 16, i * 16 + 3), TaskType::READ_WILD,
                                           bench.progressTask(name, "hold", [&sequences, i](ProgressController progress) {
                                               sequences[i] = progress.getSequence();
                                           }));
    }
    ASSERT_TRUE(bench.awaitEvents(1));
    // Both tasks have disjoint ranges, but only one progress task is started at a time.
    EXPECT_EQ(countLog("task started"), 1u);
    bench.open("hold");
    bench.drain();
    EXPECT_EQ(bench.events(), (Events{"p0", "p1"}));
    EXPECT_EQ(sequences[0], sequences[1]);
    // The second task joined the first one's sequence instead of opening another.
    EXPECT_EQ(sequencesStarted, 1);
}

TEST_F(TaskManagerQueuedTest, IgnoredProgressTaskStillOpensAndEndsASequence)
{
    TaskBench bench;
    Events signals;
    auto& notifier = *bench.manager->getProgressNotifier();
    notifier.sequenceStarted.connect([&] { signals.push_back("sequenceStarted"); });
    notifier.sequenceFinished.connect([&] { signals.push_back("sequenceFinished"); });
    // The stop token makes the next add ignored.
    auto stop = bench.manager->getStopAndBlockTasksData();
    bench.manager->addTaskWithProgress(range(0, 3), TaskType::READ_WILD, bench.progressTask("ignored", ""));
    // Both signals fire during the add, on the calling thread, so the unsynchronized vector is
    // only touched there.
    EXPECT_EQ(signals, (Events{"sequenceStarted", "sequenceFinished"}));
    EXPECT_EQ(bench.events(), Events{});
}

TEST_F(TaskManagerQueuedTest, RawWriteAnnouncesItsRangesOnTheWorkerBeforeFinishing)
{
    TaskBench bench;
    const auto caller = std::this_thread::get_id();
    const AddressRanges written(std::vector<AddressRange>{{0, 3}, {16, 19}});
    // Atomic because the slot runs on a worker while the test thread reads the count.
    std::atomic<int> announcements{0};
    bench.manager->addressRangesWritten.connect([&](const AddressRanges& ranges) {
        ++announcements;
        EXPECT_EQ(ranges, written);
        // The slot runs on a worker, not on the thread that added the task.
        EXPECT_NE(std::this_thread::get_id(), caller);
        // The only other writer of the log is the worker itself, which is here.
        EXPECT_EQ(countLog("task finished"), 0u);
    });
    bench.manager->addTaskSimple(written, TaskType::WRITE_WILD, bench.task("wild", "hold"));
    bench.open("hold");
    bench.drain();
    // File tasks never announce ranges, whatever their type.
    bench.manager->addFileTaskSimple("f", TaskType::WRITE_WILD, bench.task("file"), std::nullopt);
    bench.drain();
    // Only the raw address write announced its ranges.
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(bench.events(), (Events{"wild", "file"}));
}

// No thread can be made once the process may own no further task: the add must neither end the
// process nor drop the task behind the caller's back. It raises the system error and keeps the task,
// which a later start (here resumeTasks, once threads can be made again) runs.
void addWithoutThreads()
{
    // Runs only in the death-test child. A root process would not be held back by the process
    // limit, so it changes to another user id and exits with code 2 if that fails.
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
        std::_Exit(2);
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) {
        std::_Exit(3);
    }
    // The soft limit drops to 1 and the hard limit stays as it was, so the limit can be raised
    // again below without privilege.
    const rlimit one{1, limit.rlim_max};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) {
        std::_Exit(3);
    }
    std::atomic<bool> ran{false};
    auto manager = TaskManagerQueued::create(nullptr, 8);
    bool raisedOnAdd = false;
    try {
        // If the add threw, ran can still be set later, because the task is expected to be kept.
        manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY, [&] {
            ran = true;
            return VoidResult::createOk();
        });
    } catch (const std::system_error&) {
        raisedOnAdd = true;
    }
    // Pausing directly, without a token, so resumeTasks can be called and its exception seen here.
    manager->pauseTasks(false);
    bool raisedOnResume = false;
    try {
        manager->resumeTasks();
    } catch (const std::system_error&) {
        raisedOnResume = true;
    }
    // A token's release has no caller to raise to: it must not end the process.
    manager->getPauseTasksData(false).reset();
    // Threads may be made again: the kept task runs with the next start.
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) {
        std::_Exit(3);
    }
    // A token's pause and release give the manager a new start, which now runs the kept task.
    manager->getPauseTasksData(false).reset();
    // Stop-and-block returns only after the kept task has run, so ran can be read next.
    manager->getStopAndBlockTasksData().reset();
    const bool ranAfterwards = ran;
    manager.reset();
    // Any failure gives 10 plus a bit per flag: raised on add only and ran gives 10 + 1 + 0 + 4 =
    // 15.
    std::_Exit(raisedOnAdd && raisedOnResume && ranAfterwards ? 0 : 10 + raisedOnAdd + 2 * raisedOnResume + 4 * ranAfterwards);
}

TEST(TaskManagerQueuedDeathTest, FailedThreadCreationRaisesAndKeepsTheTask)
{
    // The threadsafe style re-executes the test binary for the child, so the uid and limit changes
    // stay in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only exit code 0 passes; the empty pattern accepts any stderr.
    EXPECT_EXIT(addWithoutThreads(), testing::ExitedWithCode(0), "");
}

TEST_F(TaskManagerQueuedTest, DestructionJoinsTheWorkersAfterTheyReleasedTheirTasks)
{
    // What a task holds is released on its worker after the task's end was handled; the destructor
    // returns only once that has happened, so nothing of a task outlives its manager.
    struct Sentinel {
        std::atomic<bool>& released;
        ~Sentinel()
        {
            // The sleep makes a destructor that returned before the release finished show up as a
            // failed check.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            released = true;
        }
    };
    // Twenty rounds give an ordering race several chances to show.
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> released{false};
        auto manager = TaskManagerQueued::create(nullptr, 8);
        // After the reset below, only the task holds the sentinel, so it is released on the
        // worker.
        auto sentinel = std::make_shared<Sentinel>(Sentinel{released});
        manager->addTaskSimple(range(0, 3), TaskType::WRITE_PROPERTY,
                               [sentinel] { return VoidResult::createOk(); });
        sentinel.reset();
        manager.reset();
        // The manager is gone, so the sentinel must have finished its destructor by now.
        ASSERT_TRUE(released) << "round " << round;
    }
}

} // namespace
