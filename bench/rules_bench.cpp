// Measures the rules on their own: moves, a new game, talking, hiding the scroll and the log.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "game/log.h"
#include "play/keys.h"
#include "play/new_game.h"
#include "play/talk.h"
#include "sound/media_router.h"
#include "walk.h"
#include "world/map_rows.h"
#include "world/random.h"
#include "world/scroll_place.h"

namespace kodarashi {
namespace {

constexpr std::int16_t kUp = '8';
constexpr std::int16_t kDown = '2';
constexpr std::int16_t kLeft = '4';
constexpr std::int16_t kRight = '6';

// The real random source: reseeding it is most of what talking and hiding the scroll cost.
struct Bench {
    Bench() { Init_Game(game); }
    SilentMci mci;
    ClockRandom random;
    Game game{mci, random, "/opt/kodarashi"};
};

// Counts the squares painted, and shows nothing: the rules' own cost.
class PaintCounter final : public FrontEnd {
public:
    void SetCaption(Caption, std::string_view) override {}
    void SetLogText(std::string_view) override {}
    void AddToLogText(std::string_view) override {}
    void PutLogCaret(bool) override {}
    void PaintSquare(int, int, Picture) override { ++squares; }
    void EnableTimer(GameTimer, bool) override {}
    void TakeFocus() override {}
    void ShowWindow() override {}
    std::uint64_t squares = 0;
};

// A step and the redraw of the whole view it causes.
void BM_Move(benchmark::State& state) {
    Bench b;
    const auto spot = bench::WalkableStep(b.game);
    if (!spot) return state.SkipWithError("no two grass cells side by side");
    bench::PlaceAt(b.game, spot->first, spot->second);
    PaintCounter painted;
    b.game.Front = &painted;
    bool right = true;
    for (auto _ : state) {
        Form_KeyPress(b.game, right ? kRight : kLeft);
        right = !right;
    }
    if (painted.squares == 0) state.SkipWithError("the moves did not redraw the view");
}
BENCHMARK(BM_Move);

// A step into a cell that stops it: only the checks, no redraw.
void BM_BlockedMove(benchmark::State& state) {
    Bench b;
    const int row = b.game.State.PlayerY + 1;
    const int column = b.game.State.PlayerX + 1;
    std::int16_t key = 0;
    for (const auto& [k, dr, dc] : {std::tuple{kUp, -1, 0}, {kDown, 1, 0}, {kLeft, 0, -1}, {kRight, 0, 1}}) {
        if (!bench::Passable(b.game, row + dr, column + dc)) key = k;
    }
    if (key == 0) return state.SkipWithError("every way out of the start is open");
    PaintCounter painted;
    b.game.Front = &painted;
    for (auto _ : state) Form_KeyPress(b.game, key);
    if (painted.squares != 0) state.SkipWithError("a blocked move redrew the view");
}
BENCHMARK(BM_BlockedMove);

void BM_InitGame(benchmark::State& state) {
    Bench b;
    for (auto _ : state) Init_Game(b.game);
}
BENCHMARK(BM_InitGame);

// Talking adds to the log, so the log is cut back now and then, outside the timing.
void TalkFrom(benchmark::State& state, Bench& b) {
    const std::size_t start = b.game.Controls.TxtText.size();
    for (auto _ : state) {
        Talk_To_Others(b.game);
        if (b.game.Controls.TxtText.size() > start + (1u << 20)) {
            state.PauseTiming();
            b.game.Controls.TxtText.resize(start);
            state.ResumeTiming();
        }
    }
}

// range(0): 1 with a villager straight above (greeting and a drawn hint), 0 with nobody there.
void BM_TalkToOthers(benchmark::State& state) {
    Bench b;
    if (state.range(0) == 1) {
        bool placed = false;
        for (int row = 1; row < static_cast<int>(MapRows.size()) && !placed; ++row) {
            const std::string& text = b.game.State.Map[static_cast<std::size_t>(row)];
            const auto column = text.find('7');  // Haji
            if (column == std::string::npos) continue;
            bench::PlaceAt(b.game, row + 1, static_cast<int>(column) + 1);
            placed = true;
        }
        if (!placed) return state.SkipWithError("no villager on the map");
    }
    TalkFrom(state, b);
}
BENCHMARK(BM_TalkToOthers)->ArgName("villager")->Arg(0)->Arg(1);

// Each call writes the scroll on one grass cell; the map is put back after it, or the
// grass would run out. Putting it back is a compare of 36 short rows.
void BM_ScrollPlace(benchmark::State& state) {
    Bench b;
    auto& map = b.game.State.Map;
    for (std::size_t row = 0; row < MapRows.size(); ++row) map[row] = MapRows[row];
    for (auto _ : state) {
        Scroll_Place(b.game.State.Map, b.game.random);
        for (std::size_t row = 0; row < MapRows.size(); ++row) {
            if (map[row] != MapRows[row]) map[row] = MapRows[row];
        }
    }
}
BENCHMARK(BM_ScrollPlace);

// One line added to a log already holding range(0) lines. The log is cut back to that
// size every 100 lines, so it always holds between range(0) and range(0) + 100 lines.
void BM_AppendLog(benchmark::State& state) {
    Bench b;
    const std::string line(kGreeting);
    const auto lines = static_cast<std::size_t>(state.range(0));
    SetLogText(b.game, "");
    for (std::size_t i = 0; i < lines; ++i) AppendLog(b.game, line);
    const std::size_t base = b.game.Controls.TxtText.size();
    const std::size_t limit = base + 100 * (line.size() + b.game.State.NewLine.size());
    for (auto _ : state) {
        AppendLog(b.game, line);
        if (b.game.Controls.TxtText.size() >= limit) b.game.Controls.TxtText.resize(base);
    }
    benchmark::DoNotOptimize(b.game.Controls.TxtText.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLog)->ArgName("lines")->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
}  // namespace kodarashi

BENCHMARK_MAIN();
