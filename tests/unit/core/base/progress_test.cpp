/*
 * Drives a ProgressNotifier and records what its observers hear as strings, such as "started name
 * total c" and "progress name done/total". A sequence lives while any controller or sub-task
 * handle holds it. Creating a sub-task finishes the current one, and a superseded sub-task keeps
 * counting but falls silent. Cancels mark only the live sequence and stick. Handles without a
 * notifier or sequence quietly accept every call.
 */
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "support/progress_recorder.h"

namespace {

using core::ProgressController;
using core::ProgressNotifier;
using core::ProgressSequenceImpl;
using core::ProgressTask;
using Events = std::vector<std::string>;
using testing_support::ProgressRecorder;

// Each test gets a fresh notifier. take() returns the events recorded since the previous take, so
// a bare take() discards what came before.
class ProgressTest : public testing::Test {
protected:
    std::shared_ptr<ProgressNotifier> notifier = ProgressNotifier::create();
    ProgressRecorder recorder{*notifier};
};

TEST_F(ProgressTest, SupersededSubTaskFinishesOnceAndFallsSilent)
{
    {
        ProgressController sequence = notifier->getProgressSequence();
        ProgressController first = sequence.createSubTask("first", 20, true);
        ProgressController second = sequence.createSubTask("second", false);
        // The trailing "c" marks sub-tasks created with the last argument true. Starting "second"
        // first raises taskFinished for "first".
        EXPECT_EQ(recorder.take(),
                  (Events{"sequenceStarted", "started first 20 c", "taskFinished", "started second"}));

        // The superseded sub-task still counts, but observers no longer hear of it.
        first.addProgress(3);
        first.setText("old");
        first.sendMessage("old");
        EXPECT_EQ(first.getTask().getImpl()->done(), 3);
        EXPECT_EQ(recorder.take(), Events{});

        second.addProgress(1);
        second.setText("now");
        second.sendMessage("hello");
        EXPECT_EQ(recorder.take(), (Events{"progress second 1/0", "text now", "message hello"}));

        // Releasing the superseded sub-task raises nothing; releasing the current one finishes it.
        first = {};
        EXPECT_EQ(recorder.take(), Events{});
        second = {};
        EXPECT_EQ(recorder.take(), Events{"taskFinished"});
    }
    EXPECT_EQ(recorder.take(), Events{"sequenceFinished"});
}

TEST_F(ProgressTest, ReleasedSubTaskIsNotFinishedAgainByItsSuccessor)
{
    ProgressController sequence = notifier->getProgressSequence();
    // The temporary controller is released at once, so "a" is finished before "b" starts. "b" must
    // not finish it a second time, which gives one taskFinished each.
    sequence.createSubTask("a", false);
    sequence.createSubTask("b", 4, false);
    EXPECT_EQ(recorder.take(), (Events{"sequenceStarted", "started a", "taskFinished", "started b 4", "taskFinished"}));
}

TEST_F(ProgressTest, ProgressCarriesTheSumAndStepCount)
{
    ProgressController sequence = notifier->getProgressSequence();
    ProgressController counted = sequence.createSubTask("counted", 20, true);
    // Progress events carry the running sum over the total: 5 then 5 + 5 = 10 of 20. On an open
    // sub-task, 7 then -2 gives 5 of 0.
    counted.addProgress(5);
    EXPECT_FALSE(counted.addProgressAndCheckCancel(5));
    ProgressController open = sequence.createSubTask("open", false);
    open.addProgress(7);
    open.addProgress(-2);
    EXPECT_EQ(recorder.take(), (Events{"sequenceStarted", "started counted 20 c", "progress counted 5/20 c",
                                       "progress counted 10/20 c", "taskFinished", "started open",
                                       "progress open 7/0", "progress open 5/0"}));
}

TEST_F(ProgressTest, ControllerTextWithoutSubTaskIsAlwaysShown)
{
    ProgressController sequence = notifier->getProgressSequence();
    sequence.setText("before");
    ProgressController first = sequence.createSubTask("first", false);
    sequence.createSubTask("second", false);
    recorder.take();
    // The sequence's own controller ignores which sub-task is current; the sub-task reports nothing
    // else without a sub-task of its own.
    sequence.setText("after");
    // The message and both progress calls on the sequence controller are dropped, and the
    // superseded "first" can no longer set text.
    sequence.sendMessage("dropped");
    sequence.addProgress(1);
    EXPECT_FALSE(sequence.addProgressAndCheckCancel(1));
    EXPECT_EQ(recorder.take(), Events{"text after"});
    first.setText("stale");
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(ProgressTest, OneSequenceWhileAnyHolderLives)
{
    ProgressController first = notifier->getProgressSequence();
    ProgressController second = notifier->getProgressSequence();
    EXPECT_EQ(first.getSequence(), second.getSequence());
    EXPECT_EQ(recorder.take(), Events{"sequenceStarted"});

    // A sub-task keeps its sequence alive after every controller of it is gone.
    ProgressTask task = first.createSubTask("t", false).getTask();
    first = {};
    second = {};
    EXPECT_EQ(notifier->getProgressSequence().getSequence(), task.getImpl()->sequence());
    recorder.take();
    task = {};
    EXPECT_EQ(recorder.take(), (Events{"taskFinished", "sequenceFinished"}));

    ProgressController next = notifier->getProgressSequence();
    EXPECT_EQ(recorder.take(), Events{"sequenceStarted"});
}

TEST_F(ProgressTest, CancelMarksOnlyTheLiveSequence)
{
    // No sequence is alive yet, so this cancel marks nothing that "before" could see.
    notifier->cancel();
    ProgressController sequence = notifier->getProgressSequence();
    ProgressController before = sequence.createSubTask("before", false);
    EXPECT_FALSE(before.isCancelled());

    notifier->cancel();
    EXPECT_TRUE(before.isCancelled());
    EXPECT_TRUE(before.addProgressAndCheckCancel(1));
    // The flag is never cleared: later sub-tasks of the same sequence see it from the start, and so do
    // their handles taken as plain sub-task handles.
    ProgressController later = sequence.createSubTask("later", 3, false);
    EXPECT_TRUE(later.isCancelled());
    EXPECT_TRUE(later.getTask().isCancelled());
    EXPECT_TRUE(ProgressController(later.getTask()).isCancelled());
    // A controller without a sub-task answers not cancelled.
    EXPECT_FALSE(sequence.isCancelled());
    EXPECT_TRUE(sequence.getSequence()->isCancelled());

    // Once every holder is released the marked sequence ends, and the next one starts uncancelled.
    sequence = {};
    before = {};
    later = {};
    ProgressController fresh = notifier->getProgressSequence().createSubTask("fresh", false);
    EXPECT_FALSE(fresh.isCancelled());
}

TEST_F(ProgressTest, CancelCheckIsAskedUntilItAnswersYes)
{
    ProgressController sequence = notifier->getProgressSequence();
    ProgressController task = sequence.createSubTask("waiting", false);
    int asked = 0;
    bool interrupt = false;
    sequence.getSequence()->setCancelCheck([&] {
        ++asked;
        // Asked with no progress lock held: the check may report on the sequence it belongs to.
        task.sendMessage("asked");
        return interrupt;
    });
    EXPECT_FALSE(task.isCancelled());
    EXPECT_FALSE(task.getTask().isCancelled());
    interrupt = true;
    EXPECT_TRUE(task.addProgressAndCheckCancel(1));
    // A yes cancels for good, and the check is not asked again.
    interrupt = false;
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(sequence.createSubTask("later", false).isCancelled());
    // Three asks: isCancelled on the controller, on its task, and addProgressAndCheckCancel, which
    // reports the progress before asking. After that yes, neither later isCancelled nor the new
    // sub-task asks again.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(recorder.take(), (Events{"sequenceStarted", "started waiting", "message asked", "message asked",
                                       "progress waiting 1/0", "message asked", "taskFinished", "started later",
                                       "taskFinished"}));

    // A removed check is not asked; the sequence of another call is not touched.
    sequence = {};
    task = {};
    ProgressController next = notifier->getProgressSequence().createSubTask("next", false);
    next.getSequence()->setCancelCheck([&] { return ++asked > 0; });
    // Setting an empty check removes the one just set, so asked stays at 3 and the new sequence is
    // not cancelled.
    next.getSequence()->setCancelCheck({});
    EXPECT_FALSE(next.isCancelled());
    EXPECT_EQ(asked, 3);
}

TEST_F(ProgressTest, AViewWithoutStepsCountsNothingButSeesTheCancel)
{
    ProgressController sequence = notifier->getProgressSequence();
    ProgressController task = sequence.createSubTask("scan", 10, true);
    // The view shares the sub-task and its sequence. Its progress is neither counted nor reported,
    // but its messages are, and the cancel still reaches it.
    const ProgressController view = task.withoutSteps();
    view.addProgress(4);
    EXPECT_FALSE(view.addProgressAndCheckCancel(4));
    view.sendMessage("still reported");
    EXPECT_EQ(task.getTask().getImpl()->done(), 0);
    notifier->cancel();
    EXPECT_TRUE(view.addProgressAndCheckCancel(1));
    EXPECT_EQ(recorder.take(), (Events{"sequenceStarted", "started scan 10 c", "message still reported"}));
}

TEST_F(ProgressTest, HandlesWithoutNotifierOrSequenceAcceptEverything)
{
    // No notifier, an empty task, a null sequence, and a sequence created on its own without a
    // notifier. None of them reaches the recorder.
    const ProgressController controllers[] = {
        ProgressController(),
        ProgressController(ProgressTask()),
        ProgressController(std::shared_ptr<ProgressSequenceImpl>()),
        ProgressController(ProgressSequenceImpl::create()),
    };
    for (const ProgressController& controller : controllers) {
        ProgressController sub = controller.createSubTask("x", 10, true);
        EXPECT_EQ(sub.getSequence(), controller.getSequence());
        for (const ProgressController& handle : {controller, sub}) {
            handle.setText("t");
            handle.sendMessage("m");
            handle.addProgress(4);
            EXPECT_FALSE(handle.addProgressAndCheckCancel(1));
            EXPECT_FALSE(handle.isCancelled());
        }
    }
    ProgressTask empty;
    empty.addProgress(1);
    empty.setText("t");
    empty.sendMessage("m");
    EXPECT_FALSE(empty.isCancelled());
    EXPECT_FALSE(empty.addProgressAndCheckCancel(1));
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(ProgressTest, ReportsAfterTheNotifierIsGoneAreDropped)
{
    ProgressController sub = notifier->getProgressSequence().createSubTask("orphan", 2, false);
    recorder.take();
    // Dropping the notifier leaves sub live, but every later report, sub-task and release goes
    // unheard and no cancel is seen.
    notifier.reset();
    sub.addProgress(1);
    sub.setText("t");
    EXPECT_FALSE(sub.isCancelled());
    sub.createSubTask("next", false);
    sub = {};
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(ProgressTest, SubTaskReleasedOnAnotherThreadFinishesExactlyOnce)
{
    // Each sub-task is released on a worker while the next one is being created here; every one must
    // cause exactly one taskFinished whichever side gets there first.
    constexpr int rounds = 200;
    ProgressController sequence = notifier->getProgressSequence();
    ProgressTask previous = sequence.createSubTask("t", false).getTask();
    for (int i = 0; i < rounds; ++i) {
        std::promise<void> go;
        // The worker owns the previous sub-task and releases it only after the go signal, so the
        // release races with creating the next sub-task, which also finishes it.
        auto released = std::async(std::launch::async, [task = std::move(previous), ready = go.get_future()]() mutable {
            ready.wait();
            task = {};
        });
        go.set_value();
        previous = sequence.createSubTask("t", false).getTask();
        released.get();
    }
    previous = {};
    int finished = 0;
    int started = 0;
    for (const std::string& event : recorder.take()) {
        finished += event == "taskFinished";
        started += event == "started t";
    }
    // The sub-task created before the loop adds one to the rounds, and each one must have started
    // and finished exactly once.
    EXPECT_EQ(started, rounds + 1);
    EXPECT_EQ(finished, rounds + 1);
}

} // namespace
