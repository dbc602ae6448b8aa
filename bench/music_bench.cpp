// Measures what the music costs the game: the time of a play/stop call, and the CPU a sounding tune takes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "sound/fluid_mci.h"
#include "sound/midi_fixture.h"

namespace kodarashi {
namespace {

using fixture::BuildMidi;
using fixture::kTicksPerQuarter;
using fixture::MidiNote;
using fixture::ScratchDir;

constexpr int kRate = 44100;

// Denser than the tests' tune: a melody on every quarter, a held three-note
// chord each bar and a bass on every half, about what a game tune asks for.
std::vector<std::uint8_t> BusyTune(int bars) {
    static constexpr int kChords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    std::vector<MidiNote> notes;
    const int bar = 4 * kTicksPerQuarter;
    for (int b = 0; b < bars; ++b) {
        const int start = b * bar;
        for (int key : kChords[b % 4]) notes.push_back({start, bar - 60, key, 70});
        for (int h = 0; h < 2; ++h) notes.push_back({start + h * bar / 2, bar / 2 - 60, kChords[b % 4][0] - 24, 90});
        for (int q = 0; q < 4; ++q) {
            notes.push_back({start + q * kTicksPerQuarter, kTicksPerQuarter - 40, 72 + (b * 3 + q * 2) % 12, 100});
        }
    }
    return BuildMidi(notes);
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

FluidMciOptions Offline(const std::filesystem::path& programDir) {
    FluidMciOptions options;
    options.programDir = programDir;
    options.audioOutput = false;
    return options;
}

struct Setup {
    Setup() : mci(Offline(dir.path())) {
        file = dir.Write("uyworld.mid", BusyTune(400));  // about 13 minutes
        play = "play " + dir.path().string() + "\\uyworld.mid";
        stop = "Stop " + dir.path().string() + "\\uyworld.mid";
    }
    ScratchDir dir;
    FluidMci mci;
    std::filesystem::path file;
    std::string play, stop;
};

// A play of a good file: find, read and check it, then queue it. The tune is
// already sounding, so the worker only notes that it goes on.
void BM_PlayCall(benchmark::State& state) {
    Setup s;
    s.mci.SendString(s.play);
    s.mci.WaitIdle();
    for (auto _ : state) benchmark::DoNotOptimize(s.mci.SendString(s.play));
    s.mci.WaitIdle();
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(s.file));
}
BENCHMARK(BM_PlayCall)->Unit(benchmark::kMicrosecond);

void BM_PlayMissingFileCall(benchmark::State& state) {
    Setup s;
    s.mci.WaitIdle();
    const std::string missing = "play " + s.dir.path().string() + "\\absent.mid";
    for (auto _ : state) benchmark::DoNotOptimize(s.mci.SendString(missing));
}
BENCHMARK(BM_PlayMissingFileCall)->Unit(benchmark::kMicrosecond);

void BM_StopCall(benchmark::State& state) {
    Setup s;
    s.mci.WaitIdle();
    for (auto _ : state) benchmark::DoNotOptimize(s.mci.SendString(s.stop));
    s.mci.WaitIdle();
}
BENCHMARK(BM_StopCall)->Unit(benchmark::kMicrosecond);

// One second of audio per iteration through the mixing the audio driver
// calls, with range(0) tunes sounding, fetched range(1) frames at a time as a
// driver with that period size would. core_pct is the CPU that second costs
// as a percent of one core; rms shows the tunes were really heard.
void BM_RenderOneSecond(benchmark::State& state) {
    Setup s;
    const auto tunes = static_cast<int>(state.range(0));
    const auto period = static_cast<std::size_t>(state.range(1));
    for (int i = 0; i < tunes; ++i) {
        const std::string name = "tune" + std::to_string(i) + ".mid";
        s.dir.Write(name, BusyTune(400));
        s.mci.SendString("play " + s.dir.path().string() + "\\" + name);
    }
    s.mci.WaitIdle();
    std::vector<float> left(kRate), right(kRate);
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = ThreadCpuSeconds();
        for (std::size_t at = 0; at + period <= left.size(); at += period) {
            s.mci.RenderOffline(std::span(left).subspan(at, period), std::span(right).subspan(at, period));
        }
        cpu += ThreadCpuSeconds() - before;
        benchmark::DoNotOptimize(left.data());
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) sum += double{left[i]} * left[i] + double{right[i]} * right[i];
    state.counters["core_pct"] = 100.0 * cpu / static_cast<double>(state.iterations());
    state.counters["rms"] = std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
}
BENCHMARK(BM_RenderOneSecond)
    ->ArgNames({"tunes", "period"})
    ->Args({0, 512})
    ->Args({1, 512})
    ->Args({2, 512})
    ->Args({1, 1024})
    ->Args({1, 64})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kodarashi

BENCHMARK_MAIN();
