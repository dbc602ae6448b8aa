// The media layer's one worker thread and the queue of play and stop commands it works through.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/command_text.h"

namespace kodarashi {

struct TuneCommand {
    MediaVerb verb = MediaVerb::kPlay;
    std::vector<std::string> keys;     // play: the one path; stop: every place it may be
    std::vector<unsigned char> bytes;  // play: the whole, checked file
};

// What the worker does, on its own thread.
class WorkerTasks {
public:
    virtual ~WorkerTasks() = default;
    // Once begun, before any command: the start-up, which counts as the first command.
    virtual void Start() = 0;
    virtual void Handle(TuneCommand& command) = 0;
    // After each batch of commands, and every kUpkeepInterval while Sounding().
    virtual void Upkeep() = 0;
    virtual bool Sounding() = 0;
    // Once the worker is asked to finish, after its start-up if it had begun.
    virtual void Finish() = 0;
};

// Commands are handled in the order sent, in batches: those queued while one batch is handled
// make the next. Once the worker is asked to finish, the rest of a batch is left.
class CommandWorker {
public:
    // How often Upkeep runs while the tasks are sounding and no command comes.
    static constexpr auto kUpkeepInterval = std::chrono::milliseconds(100);
    // How long Stop waits for the worker before leaving it behind.
    static constexpr auto kStopBound = std::chrono::milliseconds(1000);

    // begun false: nothing, not even the start-up, runs before Begin().
    explicit CommandWorker(bool begun);
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Starts the thread on the tasks, which must outlive it. false: no thread could be made, and
    // the worker is gone from the start. Either way the worker is among those a process exit
    // stops (exit() from inside the toolkit, with the engine never destroyed): the exit handler
    // is registered here, before the thread makes anything, so it runs before those statics go.
    bool Launch(WorkerTasks& tasks);
    void Begin();
    // Dropped once the worker has been asked to finish, or is gone.
    void Enqueue(TuneCommand command);
    // Returns once every command sent so far (and the start-up) has been handled, or the worker
    // is gone; with begun false, not before Begin().
    void WaitIdle();
    // The worker has been asked to finish; its tasks stop what they can.
    bool Quitting();
    // Asks the worker to finish and waits for it about a second. false: it was left running
    // (held up by a sound server that has stopped answering), and this object and its tasks must
    // then stay for it until the process ends.
    bool Stop();

private:
    void Run(WorkerTasks& tasks);
    bool StopBy(std::chrono::steady_clock::time_point deadline);
    static void StopAllAtExit();

    std::mutex mutex_;
    std::condition_variable wake_;  // wakes the worker
    std::condition_variable idle_;  // wakes WaitIdle and Stop
    std::deque<TuneCommand> queue_;
    std::uint64_t queued_ = 1;  // the start-up is queued from the beginning
    std::uint64_t handled_ = 0;
    bool begun_;
    bool quitting_ = false;
    bool gone_ = false;
    std::thread thread_;
    bool left_ = false;  // the thread outlived its stop
};

}  // namespace kodarashi
