// The media layer's one worker thread and the queue of play and stop commands it works through.
#include "sound/command_worker.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace kodarashi {
namespace {

// Every worker launched and not yet stopped, for an exit that never destroys its engine. Never
// destroyed itself: the exit handler reads it after static objects made later have gone.
struct Workers {
    // Taken before a worker's own mutex_, an order to keep against deadlock. Held through a whole
    // stop, so Stop and the exit handler never join the same thread at once.
    std::mutex mutex;
    std::vector<CommandWorker*> live;
};

Workers& Live() {
    static auto* const workers = new Workers;
    return *workers;
}

}  // namespace

CommandWorker::CommandWorker(bool begun) : begun_(begun) {}

void CommandWorker::StopAllAtExit() {
    Workers& workers = Live();
    std::lock_guard lock(workers.mutex);
    // One deadline for all workers: two stuck ones hold the exit up for one second, not two.
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    for (CommandWorker* worker : workers.live) worker->StopBy(deadline);
    workers.live.clear();
}

bool CommandWorker::Launch(WorkerTasks& tasks) {
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(&CommandWorker::StopAllAtExit); });
    Workers& workers = Live();
    std::lock_guard lock(workers.mutex);
    bool launched = true;
    try {
        thread_ = std::thread([this, &tasks] { Run(tasks); });
    } catch (const std::system_error&) {
        launched = false;
        std::lock_guard queueLock(mutex_);
        // Lets WaitIdle and StopBy return at once and Enqueue drop its commands, as no thread will
        // ever handle them.
        gone_ = true;
    }
    workers.live.push_back(this);
    return launched;
}

bool CommandWorker::Stop() {
    Workers& workers = Live();
    std::lock_guard lock(workers.mutex);
    std::erase(workers.live, this);
    return StopBy(std::chrono::steady_clock::now() + kStopBound);
}

void CommandWorker::Begin() {
    {
        std::lock_guard lock(mutex_);
        begun_ = true;
    }
    wake_.notify_all();
}

void CommandWorker::Enqueue(TuneCommand command) {
    {
        std::lock_guard lock(mutex_);
        // Dropped before queued_ rises, so WaitIdle never waits for a command that nobody will
        // handle.
        if (quitting_ || gone_) return;
        queue_.push_back(std::move(command));
        ++queued_;
    }
    wake_.notify_one();
}

void CommandWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    // Fixed here, so commands sent later don't prolong the wait. After two commands queued_ is 3,
    // start-up included, and the wait ends when handled_ reaches 3.
    const std::uint64_t target = queued_;
    idle_.wait(lock, [&] { return handled_ >= target || gone_; });
}

bool CommandWorker::Quitting() {
    std::lock_guard lock(mutex_);
    return quitting_;
}

void CommandWorker::Run(WorkerTasks& tasks) {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return begun_ || quitting_; });
        // Asked to finish before it began: neither Start nor Finish runs.
        if (quitting_) {
            gone_ = true;
            idle_.notify_all();
            return;
        }
    }
    tasks.Start();
    std::unique_lock lock(mutex_);
    ++handled_;
    idle_.notify_all();
    for (;;) {
        if (queue_.empty() && !quitting_) {
            if (!tasks.Sounding()) {
                wake_.wait(lock, [&] { return quitting_ || !queue_.empty(); });
            } else {
                // On a timeout the loop goes on with an empty batch, so Upkeep still runs and
                // handled_ stays as it was.
                wake_.wait_for(lock, kUpkeepInterval, [&] { return quitting_ || !queue_.empty(); });
            }
        }
        if (quitting_) break;
        std::deque<TuneCommand> batch;
        // Taking the whole queue under the lock lets senders go on queueing while the batch is
        // handled unlocked.
        batch.swap(queue_);
        lock.unlock();
        for (TuneCommand& command : batch) {
            if (Quitting()) break;  // the game is closing: leave the rest
            tasks.Handle(command);
        }
        tasks.Upkeep();
        lock.lock();
        // Counts the full batch even if quitting cut it short, so the abandoned commands can't
        // leave WaitIdle hanging.
        handled_ += batch.size();
        idle_.notify_all();
    }
    // Finish runs unlocked because Quitting takes this same mutex. gone_ is set only after it, so
    // StopBy's wait covers the clean-up too.
    lock.unlock();
    tasks.Finish();
    lock.lock();
    gone_ = true;
    idle_.notify_all();
}

bool CommandWorker::StopBy(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    quitting_ = true;
    wake_.notify_all();
    const bool ended = idle_.wait_until(lock, deadline, [&] { return gone_; });
    lock.unlock();
    if (thread_.joinable()) {
        if (ended) {
            // With gone_ set the thread has only to return, so this join is brief.
            thread_.join();
        } else {
            thread_.detach();
            // Remembered, so a later stop, which finds no joinable thread, still reports the
            // worker as left running.
            left_ = true;
        }
    }
    return !left_;
}

}  // namespace kodarashi
