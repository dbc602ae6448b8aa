// FluidSynth's functions, looked up in the library loaded at run time.
#include "sound/fluid_api.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kodarashi {
namespace {

void DropFluidLog(int, const char*, void*) {}
void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}
void DropGLibLog(const char*, int, const char*, void*) {}

// FluidSynth's errors are dropped too, but those off the workers are counted (fluid_api.h).
thread_local bool onWorker = false;
std::atomic<std::uint64_t> errorsOffWorkers{0};

void CountFluidError(int, const char*, void*) {
    if (!onWorker) errorsOffWorkers.fetch_add(1, std::memory_order_relaxed);
}

// Declared here rather than through their headers: only these two are needed, and only from
// inside FluidSynth's own dependency tree.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);
using GLibLogFunc = void (*)(const char*, int, const char*, void*);
using SetGLibDefaultHandler = GLibLogFunc (*)(GLibLogFunc, void*);
using SetOpenMpThreads = void (*)(int);
// The sound server's client library logs through its own logger, whose target is an opaque record.
struct PulseLogTarget;
using ParsePulseLogTarget = PulseLogTarget* (*)(const char*);
using SetPulseLogTarget = int (*)(PulseLogTarget*);
using FreePulseLogTarget = void (*)(PulseLogTarget*);

template <typename Function>
Function Find(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// The game must never write to the terminal, and these libraries all print their complaints
// (no device, no server, ...) to stderr by default. FluidSynth also prepares soundfont samples
// in OpenMP loops whose idle threads then spin on every core for a while after each load;
// loads happen on the worker, off the game's way, so one thread is plenty. Each is looked up
// in FluidSynth's dependency tree: a build without one has nothing to quiet or limit.
void Quiet(void* library, const FluidApi& api) {
    for (int level : {FLUID_PANIC, FLUID_ERR}) api.fluid_set_log_function(level, CountFluidError, nullptr);
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) api.fluid_set_log_function(level, DropFluidLog, nullptr);
    if (auto set = Find<SetAlsaErrorHandler>(library, "snd_lib_error_set_handler")) set(DropAlsaError);
    if (auto set = Find<SetGLibDefaultHandler>(library, "g_log_set_default_handler")) set(DropGLibLog, nullptr);
    if (auto set = Find<SetOpenMpThreads>(library, "omp_set_num_threads")) set(1);
    // The sound server's client complains of a missing cookie (a HOME that is no folder) or of
    // a shared-memory pool it cannot map (a tight address-space limit), and goes on without.
    // A user's own PULSE_LOG_SYSLOG or PULSE_LOG_JOURNAL still takes precedence over this.
    auto parse = Find<ParsePulseLogTarget>(library, "pa_log_parse_target");
    auto set = Find<SetPulseLogTarget>(library, "pa_log_set_target");
    auto release = Find<FreePulseLogTarget>(library, "pa_log_target_free");
    if (parse != nullptr && set != nullptr && release != nullptr) {
        if (PulseLogTarget* nowhere = parse("null")) {
            set(nowhere);
            release(nowhere);
        }
    }
}

std::unique_ptr<FluidApi> Load(const std::string& library) {
    // Never closed: its threads, handlers and sample cache live as long as the process.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    auto api = std::make_unique<FluidApi>();
    bool complete = true;
#define KODARASHI_FLUID_LOOKUP(name)                    \
    api->name = Find<decltype(&::name)>(handle, #name); \
    complete = complete && api->name != nullptr;
    KODARASHI_FLUID_FUNCTIONS(KODARASHI_FLUID_LOOKUP)
#undef KODARASHI_FLUID_LOOKUP
    if (!complete) return nullptr;
    Quiet(handle, *api);
    return api;
}

}  // namespace

void MarkFluidWorkerThread() { onWorker = true; }

std::uint64_t FluidErrorsOffWorkers() { return errorsOffWorkers.load(std::memory_order_relaxed); }

const FluidApi* LoadFluidApi(const std::string& library) {
    // Never destroyed: a worker or an audio thread may still call these functions while the
    // process exits, after its static objects are gone. A failed load is remembered too:
    // nothing is tried twice.
    static auto* const mutex = new std::mutex;
    static auto* const loaded = new std::map<std::string, std::unique_ptr<FluidApi>>;
    std::lock_guard lock(*mutex);
    auto found = loaded->find(library);
    if (found == loaded->end()) found = loaded->emplace(library, Load(library)).first;
    return found->second.get();
}

}  // namespace kodarashi
