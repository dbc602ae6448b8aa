// Hiding the scroll: always exactly one, always on grass, every grass cell equally likely.
#include "world/scroll_place.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/new_game.h"
#include "world/map_rows.h"
#include "world/uniformity.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;
using fakes::RecordingMci;

std::vector<std::pair<int, int>> ScrollCells(const GameState& s) {
    std::vector<std::pair<int, int>> cells;
    for (int row = 0; row <= 100; ++row)
        for (std::size_t i = 0; i < s.Map[static_cast<std::size_t>(row)].size(); ++i)
            if (s.Map[static_cast<std::size_t>(row)][i] == 'N') cells.emplace_back(row, static_cast<int>(i) + 1);
    return cells;
}

TEST(ScrollPlace, ExactlyOneScrollOnGrassAfterAnyNumberOfNewGames) {
    RecordingMci mci;
    ClockRandom random;
    Game game(mci, random, "/x");
    for (int i = 0; i < 300; ++i) {
        Init_Game(game);
        const auto cells = ScrollCells(game.State);
        ASSERT_EQ(cells.size(), 1u);
        const auto [row, column] = cells[0];
        EXPECT_EQ(MapRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)], '6');
        EXPECT_TRUE(row >= 4 && row <= 31 && column >= 5 && column <= 42);
    }
}

TEST(ScrollPlace, DrawsTheColumnFirstAndReseedsBeforeEveryAttempt) {
    GameFixture f;
    Init_Game(f.game);
    for (std::size_t r = 0; r < MapRows.size(); ++r) f.game.State.Map[r] = MapRows[r];
    f.random.reseeds = 0;
    f.random.draws = 0;
    // Attempt 1: column 1 (sea); attempt 2: row 35 (sea); attempt 3: row 7, column 6 (grass).
    f.random.values = {0.0, 0.5, 0.5, 0.99999, 5.5 / 46, 6.5 / 35};
    Scroll_Place(f.game.State.Map, f.game.random);
    EXPECT_EQ(f.random.reseeds, 3);
    EXPECT_EQ(f.random.draws, 6);
    EXPECT_EQ(ScrollCells(f.game.State), (std::vector<std::pair<int, int>>{{7, 6}}));
    EXPECT_EQ(f.game.State.Map[7].size(), 46u);
}

TEST(ScrollPlace, RowZeroIsNeverDrawnAndEveryGrassCellCanBe) {
    GameFixture f;
    int grass = 0;
    for (int row = 1; row <= 35; ++row) {
        for (int column = 1; column <= 46; ++column) {
            if (MapRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)] != '6') continue;
            ++grass;
            for (std::size_t r = 0; r < MapRows.size(); ++r) f.game.State.Map[r] = MapRows[r];
            f.random.values = {(column - 1 + 0.5) / 46, (row - 1 + 0.5) / 35};
            Scroll_Place(f.game.State.Map, f.game.random);
            ASSERT_EQ(ScrollCells(f.game.State), (std::vector<std::pair<int, int>>{{row, column}}));
        }
    }
    EXPECT_EQ(grass, 750);
    // The lowest row draw lands on row 1, open sea: the attempt is retried.
    for (std::size_t r = 0; r < MapRows.size(); ++r) f.game.State.Map[r] = MapRows[r];
    f.random.values = {10.5 / 46, 0.0, 10.5 / 46, 5.5 / 35};
    f.random.reseeds = 0;
    Scroll_Place(f.game.State.Map, f.game.random);
    EXPECT_EQ(f.random.reseeds, 2);
    EXPECT_EQ(ScrollCells(f.game.State), (std::vector<std::pair<int, int>>{{6, 11}}));
}

TEST(ScrollPlace, RealDrawsAreUniformOverTheGrassCells) {
#ifdef __EMSCRIPTEN__
    // There the clock moves once a millisecond, so reseeds repeat; the web edition draws from
    // WebRandom instead, which tests/web/web_random_test.cpp holds to this same check.
    GTEST_SKIP() << "ClockRandom under emscripten's millisecond clock";
#endif
    ClockRandom random;
    fakes::ExpectUniformScrollPlacements(random);
}

}  // namespace
}  // namespace kodarashi
