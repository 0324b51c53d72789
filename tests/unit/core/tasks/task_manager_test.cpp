/*
 * Tests the token counting that the ITaskManager base does for pause and stop-and-block requests,
 * the texts of describeTask and describeFileTask, and TaskManagerDirect, which runs each task
 * during the add call. RecordingManager ignores adds and records each state-change call, so the
 * token tests see exactly which calls the base makes and when. The direct tests hook progress and
 * range signals, compare the recorded order of tasks and signals, and check the log through
 * LogCapture.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tasks/task_manager.h"
#include "core/tasks/task_manager_direct.h"
#include "support/log_capture.h"

namespace {

using core::ITaskManager;
using core::ProgressController;
using core::TaskManagerDirect;
using core::VoidResult;
using core::connection::AddressRange;
using core::connection::AddressRanges;
using TaskType = ITaskManager::TaskType;
using Events = std::vector<std::string>;

// Records which state changes the tokens ask for.
class RecordingManager : public ITaskManager {
public:
    RecordingManager() : ITaskManager(nullptr) {}

    // Adds are dropped; only the state-change calls below matter to the token tests.
    void addTaskSimple(const AddressRanges&, TaskType, const SimpleTask&) override {}
    void addTaskWithProgress(const AddressRanges&, TaskType, const ProgressTaskFunction&) override {}
    void addFileTaskSimple(const std::string&, TaskType, const SimpleTask&, std::optional<unsigned long long>) override {}
    void addFileTaskWithProgress(const std::string&, TaskType, const ProgressTaskFunction&,
                                 std::optional<unsigned long long>) override
    {
    }
    void stopAndBlockTasks() override { calls.push_back("stop"); }
    void unblockTasks() override { calls.push_back("unblock"); }
    void pauseTasks(bool cancel) override { calls.push_back(cancel ? "pause cancel" : "pause"); }
    void resumeTasks() override { calls.push_back("resume"); }
    // lock() gives null unless a shared_ptr owns the manager, which is why every test makes it
    // with make_shared.
    std::shared_ptr<ITaskManager> getSharedThis() override { return weak_from_this().lock(); }
    bool runsTasksOnAddingThread() const override { return true; }

    Events calls;
};

TEST(TaskManagerTokenTest, HoldersShareOnePauseAndOneResume)
{
    auto manager = std::make_shared<RecordingManager>();
    auto first = manager->getPauseTasksData(false);
    auto second = manager->getPauseTasksData(true);
    // A second request while the first token lives returns the same token.
    EXPECT_EQ(first, second);
    // The second request's cancel argument is not passed on while a pause is already held.
    EXPECT_EQ(manager->calls, Events{"pause"});
    first.reset();
    EXPECT_EQ(manager->calls, Events{"pause"});
    second.reset();
    // Resume is called only when the last holder lets go.
    EXPECT_EQ(manager->calls, (Events{"pause", "resume"}));

    // Once released, the next token pauses again, now with its own cancel argument.
    auto again = manager->getPauseTasksData(true);
    again.reset();
    EXPECT_EQ(manager->calls, (Events{"pause", "resume", "pause cancel", "resume"}));
}

TEST(TaskManagerTokenTest, PauseAndStopTokensAreIndependent)
{
    auto manager = std::make_shared<RecordingManager>();
    auto pause = manager->getPauseTasksData(false);
    auto stop = manager->getStopAndBlockTasksData();
    // Requesting a stop while one is held returns the held token.
    EXPECT_EQ(manager->getStopAndBlockTasksData(), stop);
    stop.reset();
    EXPECT_EQ(manager->getPauseTasksData(false), pause);
    // Releasing the stop token unblocks without touching the pause, which still returns its
    // original token.
    EXPECT_EQ(manager->calls, (Events{"pause", "stop", "unblock"}));
    pause.reset();
    EXPECT_EQ(manager->calls, (Events{"pause", "stop", "unblock", "resume"}));
}

TEST(TaskManagerTokenTest, TokenKeepsItsManagerAlive)
{
    auto manager = std::make_shared<RecordingManager>();
    std::weak_ptr<RecordingManager> watch = manager;
    auto token = manager->getStopAndBlockTasksData();
    manager.reset();
    ASSERT_FALSE(watch.expired());
    // The stop took effect even though the test no longer owns the manager.
    EXPECT_EQ(watch.lock()->calls, Events{"stop"});
    token.reset();
    // The token was the last owner.
    EXPECT_TRUE(watch.expired());
}

TEST(TaskManagerDescriptionTest, Texts)
{
    // Each range prints as two eight-digit hex bounds in brackets followed by a space.
    const AddressRanges two(std::vector<AddressRange>{{0x10, 0x13}, {0x100, 0x1FF}});
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {ITaskManager::describeTask(AddressRange{0x10, 0x13}, TaskType::READ_PROPERTY),
         "READ_PROPERTY [0x00000010 - 0x00000013] "},
        {ITaskManager::describeTask(two, TaskType::WRITE_WILD),
         "WRITE_WILD [0x00000010 - 0x00000013] [0x00000100 - 0x000001FF] "},
        {ITaskManager::describeTask({}, TaskType::WRITE_BUS), "WRITE_BUS "},
        {ITaskManager::describeTask(AddressRange{0, 0}, static_cast<TaskType>(8)), "[0x00000000 - 0x00000000] "},
        {ITaskManager::describeFileTask("cal/table.bin", TaskType::READ_FILE), "READ_FILE cal/table.bin "},
        {ITaskManager::describeFileTask("log.txt", TaskType::WRITE_FILE), "WRITE_FILE log.txt "},
        {ITaskManager::describeFileTask("log.txt", TaskType::READ_WILD), "log.txt "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

class TaskManagerDirectTest : public testing::Test {
protected:
    // DEBUG lets the INFO "run task" lines reach the capture.
    void SetUp() override { logging::initLogging(&settings); }

    void record(std::string event) { events.push_back(std::move(event)); }

    // One add through each slot; each task records its name when it runs.
    void addThroughEverySlot()
    {
        const AddressRanges range(AddressRange{0x20, 0x23});
        manager->addTaskSimple(range, TaskType::READ_PROPERTY, [this] {
            record("simple");
            return VoidResult::createOk();
        });
        manager->addTaskWithProgress(range, TaskType::WRITE_WILD, [this](ProgressController) {
            record("progress");
            return VoidResult::createOk();
        });
        manager->addFileTaskSimple("a.bin", TaskType::READ_FILE, [this] {
            record("file");
            return VoidResult::createOk();
        }, 7);
        // The error result still ends with sequenceFinished in the expected order, and later adds
        // still run.
        manager->addFileTaskWithProgress("b.bin", TaskType::WRITE_FILE, [this](ProgressController) {
            record("file progress");
            return VoidResult::createError("Write error!", "ignored by the manager");
        }, std::nullopt);
    }

    testing_support::LogCapture capture;
    logging::LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    std::shared_ptr<TaskManagerDirect> manager = TaskManagerDirect::create(nullptr);
    Events events;
};

TEST_F(TaskManagerDirectTest, RunsAtOnceWithSignalsInOrder)
{
    auto& notifier = *manager->getProgressNotifier();
    notifier.sequenceStarted.connect([this] { record("sequenceStarted"); });
    notifier.sequenceFinished.connect([this] { record("sequenceFinished"); });
    manager->addressRangesWritten.connect([this](const AddressRanges& ranges) {
        record("written " + ITaskManager::describeTask(ranges, TaskType::WRITE_WILD));
    });
    addThroughEverySlot();
    // Only progress tasks open and close a sequence; the raw address write announces its range
    // after its sequence has finished, while the read and the file tasks announce nothing.
    EXPECT_EQ(events, (Events{"simple", "sequenceStarted", "progress", "sequenceFinished",
                              "written WRITE_WILD [0x00000020 - 0x00000023] ", "file", "sequenceStarted",
                              "file progress", "sequenceFinished"}));
    const std::string log = capture.text();
    for (const char* line : {"run task READ_PROPERTY [0x00000020 - 0x00000023] \n",
                             "run task WRITE_WILD [0x00000020 - 0x00000023] \n", "run task READ_FILE a.bin \n",
                             "run task WRITE_FILE b.bin \n"}) {
        // Each run is logged at INFO under the CORE_PROPERTIES category before the task runs.
        EXPECT_NE(log.find(std::string("[CORE_PROPERTIES][INFO] ") + line), std::string::npos) << line << log;
    }
}

TEST_F(TaskManagerDirectTest, ProgressTaskJoinsALiveSequence)
{
    // Holding a controller keeps a live sequence that the next progress task joins.
    ProgressController held = manager->getProgressNotifier()->getProgressSequence();
    // The cancel pause is taken and released at once, before the task is added.
    manager->getPauseTasksData(true).reset();
    std::shared_ptr<core::ProgressSequenceImpl> seen;
    manager->addTaskWithProgress({}, TaskType::READ_WILD, [&](ProgressController progress) {
        seen = progress.getSequence();
        return VoidResult::createOk();
    });
    // The task received the held sequence instead of a new one.
    EXPECT_EQ(seen, held.getSequence());
    // Pausing with cancel never cancels anything here.
    EXPECT_FALSE(seen->isCancelled());
}

TEST_F(TaskManagerDirectTest, BlockedManagerDropsTasksUntilEveryTokenIsGone)
{
    auto& notifier = *manager->getProgressNotifier();
    notifier.sequenceStarted.connect([this] { record("sequenceStarted"); });
    manager->addressRangesWritten.connect([this](const AddressRanges&) { record("written"); });

    // Each order of taking and releasing the two tokens: tasks stay dropped while either is held.
    enum Release { STOP_FIRST, PAUSE_FIRST };
    for (Release order : {STOP_FIRST, PAUSE_FIRST}) {
        // Both tokens are held through the first three adds.
        auto pause = manager->getPauseTasksData(false);
        auto stop = manager->getStopAndBlockTasksData();
        addThroughEverySlot();
        const auto releaseOne = [&](bool stopToken) { stopToken ? stop.reset() : pause.reset(); };
        releaseOne(order == STOP_FIRST);
        addThroughEverySlot();
        // Seven adds happened by now (four with both tokens, three with one), and none of them
        // ran.
        EXPECT_EQ(events, Events{}) << order;
        releaseOne(order != STOP_FIRST);
        addThroughEverySlot();
        // No sequenceFinished slot is connected in this test, so only starts appear.
        EXPECT_EQ(events, (Events{"simple", "sequenceStarted", "progress", "written", "file", "sequenceStarted",
                                  "file progress"}))
            << order;
        events.clear();
    }
    // Dropped tasks leave no log line: only the runs after the release are logged.
    const std::string log = capture.text();
    std::size_t runs = 0;
    for (std::size_t at = log.find("run task"); at != std::string::npos; at = log.find("run task", at + 1)) {
        ++runs;
    }
    // Two orders times four slots run after both tokens are gone, giving 8.
    EXPECT_EQ(runs, 8u);
}

} // namespace
