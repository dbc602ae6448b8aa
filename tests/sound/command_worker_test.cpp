// The command worker on its own, over recording tasks: order, start-up, begin, upkeep and its stop.
#include "sound/command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kodarashi {
namespace {

using namespace std::chrono_literals;

// Records what the worker asks, on which thread; a command named "hold" waits until Release().
class RecordingTasks final : public WorkerTasks {
public:
    // Record takes the mutex itself, so it has to return before the lock below; the mutex is not
    // recursive.
    void Start() override {
        Record("start");
        std::lock_guard lock(mutex_);
        thread_ = std::this_thread::get_id();
    }
    void Handle(TuneCommand& command) override {
        // Each command needs at least one key, and any verb but play is written down as "stop".
        Record((command.verb == MediaVerb::kPlay ? "play " : "stop ") + command.keys.front());
        if (command.keys.front() != "hold") return;
        std::unique_lock lock(mutex_);
        holding_ = true;
        changed_.notify_all();
        // The wait gives up the mutex, so the test can still read the events meanwhile. released_
        // stays set, so a Release() that comes early is not lost.
        changed_.wait(lock, [&] { return released_; });
    }
    // Counted apart from the events: how often it runs depends on timing, and would spoil the
    // exact lists the tests compare.
    void Upkeep() override { ++upkeeps; }
    bool Sounding() override { return sounding; }
    void Finish() override { Record("finish"); }

    // A copy made under the lock, since the worker may be adding to the list.
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::thread::id Thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    // Returns once the worker is inside the "hold" command, which means that its batch has been
    // taken up.
    void AwaitHolding() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Atomic because the test's thread and the worker's both use them without the mutex.
    std::atomic<bool> sounding{false};
    std::atomic<int> upkeeps{0};

private:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::thread::id thread_;
    bool holding_ = false;
    bool released_ = false;
};

TuneCommand Play(std::string key) { return {MediaVerb::kPlay, {std::move(key)}, {}}; }
TuneCommand Stop(std::string key) { return {MediaVerb::kStop, {std::move(key)}, {}}; }

TEST(CommandWorkerTest, HandlesCommandsInTheOrderSentOnItsOwnThreadAfterItsStartUp) {
    RecordingTasks tasks;
    // With true the worker starts at its launch; with false it waits for Begin().
    CommandWorker worker(true);
    ASSERT_TRUE(worker.Launch(tasks));
    worker.Enqueue(Play("a"));
    worker.Enqueue(Stop("b"));
    worker.Enqueue(Play("c"));
    worker.WaitIdle();
    EXPECT_EQ(tasks.Events(), (std::vector<std::string>{"start", "play a", "stop b", "play c"}));
    EXPECT_NE(tasks.Thread(), std::this_thread::get_id());
    EXPECT_GE(tasks.upkeeps.load(), 1) << "after each batch";
    EXPECT_FALSE(worker.Quitting());
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(worker.Quitting());
    EXPECT_EQ(tasks.Events().back(), "finish");
    // Once stopped, a command is dropped and there is nothing to wait for.
    worker.Enqueue(Play("late"));
    worker.WaitIdle();
    // The start, three commands and the finish; the late command would be a sixth.
    EXPECT_EQ(tasks.Events().size(), 5u);
}

TEST(CommandWorkerTest, HeldBackUntilBeginAndStoppedBeforeItEndsHavingDoneNothing) {
    // The tasks are declared outside the block, so they outlive the worker that uses them.
    RecordingTasks tasks;
    {
        CommandWorker worker(false);
        ASSERT_TRUE(worker.Launch(tasks));
        worker.Enqueue(Play("a"));
        // Long enough for a worker that did not wait for Begin() to have recorded something.
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(tasks.Events().empty());
        worker.Begin();
        worker.WaitIdle();
        EXPECT_EQ(tasks.Events(), (std::vector<std::string>{"start", "play a"}));
        worker.Begin();  // a second call changes nothing
        EXPECT_TRUE(worker.Stop());
    }
    RecordingTasks never;
    CommandWorker worker(false);
    ASSERT_TRUE(worker.Launch(never));
    worker.Enqueue(Play("a"));
    EXPECT_TRUE(worker.Stop());
    worker.WaitIdle();
    EXPECT_TRUE(never.Events().empty()) << "no start-up, no command, no finish";
}

TEST(CommandWorkerTest, WhileTheTasksSoundUpkeepRunsEveryTenthOfASecondAndOnlyThen) {
    RecordingTasks tasks;
    CommandWorker worker(true);
    // Set before the launch, so that the worker finds it sounding from its first look.
    tasks.sounding = true;
    ASSERT_TRUE(worker.Launch(tasks));
    worker.WaitIdle();
    const int before = tasks.upkeeps;
    // Five intervals of 100 ms and a half more make about five upkeeps; 3 to 6 leaves room for a
    // busy machine.
    std::this_thread::sleep_for(CommandWorker::kUpkeepInterval * 5 + 50ms);
    const int sounding = tasks.upkeeps - before;
    EXPECT_GE(sounding, 3);
    EXPECT_LE(sounding, 6);
    tasks.sounding = false;
    // A wait begun while the tasks sounded may still end in one upkeep. Letting it pass first
    // keeps it out of the quiet count.
    std::this_thread::sleep_for(CommandWorker::kUpkeepInterval + 50ms);
    const int quiet = tasks.upkeeps;
    std::this_thread::sleep_for(CommandWorker::kUpkeepInterval * 3);
    EXPECT_EQ(tasks.upkeeps, quiet) << "the worker sleeps while nothing sounds";
    EXPECT_TRUE(worker.Stop());
}

// The game closing: the commands still queued behind the one in hand are left.
TEST(CommandWorkerTest, OnceAskedToFinishItLeavesTheRestOfItsBatch) {
    RecordingTasks tasks;
    CommandWorker worker(false);
    ASSERT_TRUE(worker.Launch(tasks));
    // Queued before Begin(), so that all three are waiting when the worker starts and x and y
    // stand behind the held command.
    for (const char* key : {"hold", "x", "y"}) worker.Enqueue(Play(key));
    worker.Begin();
    tasks.AwaitHolding();
    // Stop() waits for the worker, which is held until Release(), so it needs a thread of its own.
    auto stopped = std::async(std::launch::async, [&] { return worker.Stop(); });
    while (!worker.Quitting()) std::this_thread::sleep_for(1ms);
    // Only now that the worker is known to be quitting; released sooner, it could go on to x.
    tasks.Release();
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(tasks.Events(), (std::vector<std::string>{"start", "play hold", "finish"}));
}

// A worker held up by a sound server that has stopped answering: the close goes on without it,
// about a second later, and the worker, left with all it uses, ends by itself when set free.
TEST(CommandWorkerTest, AWorkerHeldUpIsLeftBehindAfterAboutASecond) {
    auto* tasks = new RecordingTasks;  // left to the worker
    // Neither object is deleted: the worker's thread goes on using both after Stop() has given up
    // on it.
    auto* worker = new CommandWorker(true);
    ASSERT_TRUE(worker->Launch(*tasks));
    worker->Enqueue(Play("hold"));
    tasks->AwaitHolding();
    const auto start = std::chrono::steady_clock::now();
    // False means that the thread had not ended within the bound.
    EXPECT_FALSE(worker->Stop());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, CommandWorker::kStopBound - 10ms);
    EXPECT_LT(waited, CommandWorker::kStopBound + 500ms);
    tasks->Release();
    // Looks every 5 ms for up to about a second. The list is not empty here, since the start and
    // the held command are already in it, so back() is valid.
    for (int i = 0; i < 200 && tasks->Events().back() != "finish"; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(tasks->Events().back(), "finish");
}

}  // namespace
}  // namespace kodarashi
