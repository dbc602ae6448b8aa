// The key handler: the four moves, the dispatch table, and the village check after every key.
#include "play/keys.h"

#include <gtest/gtest.h>

#include <random>

#include "fakes.h"
#include "play/new_game.h"
#include "play/talk.h"
#include "world/map_cells.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// Both lines with their line endings, so that a visit can be added to the expected log as one
// string and the whole text compared.
const std::string kVillageLines =
    "Sensei: Have you found the scroll yet?\r\nYou: Not yet, this is a difficult task.\r\n";

// What one key must leave behind when pressed in a new game. x and y are the state's 0-based
// coordinates, so (5, 5) is row 6, column 6 of the map.
struct MoveCase {
    char key;
    bool moves;
    int x, y;
    Facing facing;
};

TEST(FormKeyPress, MovesFromTheStartCell) {
    const MoveCase cases[] = {
        {'8', false, 5, 5, Facing::Down},  // forest to the north
        {'4', false, 5, 5, Facing::Down},  // forest to the west
        {'2', true, 5, 6, Facing::Down},
        {'6', true, 6, 5, Facing::Right},
    };
    // A new game for each case, so that each key is pressed at (5, 5) facing Down and no case
    // depends on the one before.
    for (const auto& c : cases) {
        GameFixture f;
        Init_Game(f.game);
        // Loading the game paints the view too; without this the count below would include those
        // squares.
        f.front.calls.clear();
        Form_KeyPress(f.game, c.key);
        EXPECT_EQ(f.game.State.PlayerX, c.x) << c.key;
        EXPECT_EQ(f.game.State.PlayerY, c.y) << c.key;
        EXPECT_EQ(f.game.State.Facing, c.facing) << c.key;
        // A step repaints the whole view, 7 by 7 squares; a blocked key paints nothing.
        EXPECT_EQ(f.front.Count("paint "), c.moves ? 49u : 0u) << c.key;
    }
}

TEST(FormKeyPress, UpAndLeftSetTheirFacings) {
    GameFixture f;
    Init_Game(f.game);
    // The cells above and left of the start are forest, so the walk goes round: (6, 5), (7, 5),
    // (7, 6), then left to (6, 6). The '8' below ends at (6, 5).
    for (const char key : {'6', '6', '2', '4'}) Form_KeyPress(f.game, key);
    EXPECT_EQ(f.game.State.Facing, Facing::Left);
    Form_KeyPress(f.game, '8');
    EXPECT_EQ(f.game.State.Facing, Facing::Up);
    EXPECT_EQ(f.game.State.PlayerX, 6);
    EXPECT_EQ(f.game.State.PlayerY, 5);
}

TEST(FormKeyPress, EveryKeyOnTheVillageRunsTheVisitButEnter) {
    GameFixture f;
    Init_Game(f.game);
    Form_KeyPress(f.game, '6');
    Form_KeyPress(f.game, '8');  // onto the village at row 5, column 7
    // CodeAt takes the row first and counts from 1, hence y before x and the added ones.
    ASSERT_EQ(CodeAt(f.game.State.Map, f.game.State.PlayerY + 1, f.game.State.PlayerX + 1), "U");
    EXPECT_EQ(f.game.State.Facing, Facing::Up);
    std::string expected = f.game.Controls.TxtText;
    EXPECT_TRUE(expected.ends_with(kVillageLines));
    // '8' and '4' run into forest here, so the player stays on the village and each key adds just
    // one visit. int{} gives the list a single element type.
    for (const int key : {int{'5'}, int{'x'}, int{'8'}, int{'4'}, 0, 255, 200, 9}) {
        Form_KeyPress(f.game, static_cast<std::int16_t>(key));
        expected += kVillageLines;
        EXPECT_EQ(f.game.Controls.TxtText, expected) << key;
    }
    // The reply to the talk key comes before the visit's lines, because the village check follows
    // the key's own work.
    Form_KeyPress(f.game, 't');  // the cell above is forest
    expected += std::string(kNobodyThere) + "\r\n" + kVillageLines;
    EXPECT_EQ(f.game.Controls.TxtText, expected);
    Form_KeyPress(f.game, 13);
    EXPECT_FALSE(f.game.Controls.TxtText.ends_with(kVillageLines));
}

TEST(FormKeyPress, KeysOutsideTheTableOnlyRunTheVillageCheck) {
    GameFixture f;
    Init_Game(f.game);
    Form_KeyPress(f.game, '2');
    const GameState before = f.game.State;
    const FrmMainControls controlsBefore = f.game.Controls;
    const std::size_t paintsBefore = f.front.Count("paint ");
    // An int, not the handler's 16-bit type: the counter has to pass 32767 for the loop to end.
    for (int code = -32768; code <= 32767; code += (code >= -1 && code <= 256) ? 1 : 97) {
        // The keys that do something: 8, 2, 4, 6, Enter, T and t.
        if (code == 56 || code == 50 || code == 52 || code == 54 || code == 13 || code == 84 || code == 116) continue;
        Form_KeyPress(f.game, static_cast<std::int16_t>(code));
    }
    EXPECT_EQ(f.game.State.PlayerX, before.PlayerX);
    EXPECT_EQ(f.game.State.PlayerY, before.PlayerY);
    EXPECT_EQ(f.game.State.Map, before.Map);
    EXPECT_EQ(f.game.Controls.TxtText, controlsBefore.TxtText);
    EXPECT_EQ(f.front.Count("paint "), paintsBefore);
}

TEST(FormKeyPress, ARandomWalkNeverEntersABlockedCell) {
    GameFixture f;
    Init_Game(f.game);
    // A fixed seed gives the same walk on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char keys[] = {'8', '2', '4', '6', '8', '2', '4', '6', 'T', 13};
    for (int i = 0; i < 20000; ++i) {
        const auto x = f.game.State.PlayerX, y = f.game.State.PlayerY;
        // Enter is last in the list, so a remainder of 9 leaves it out. It can be drawn only when
        // i is a multiple of 500, which keeps the walks between long.
        const char key = keys[rng() % (i % 500 == 0 ? 10 : 9)];
        Form_KeyPress(f.game, key);
        const auto code = CodeAt(f.game.State.Map, f.game.State.PlayerY + 1, f.game.State.PlayerX + 1);
        // The start cell is itself forest, so standing there is allowed although its code is not
        // passable.
        const bool atStart = f.game.State.PlayerX == 5 && f.game.State.PlayerY == 5;
        ASSERT_TRUE(IsPassable(code) || atStart) << code;
        // The sum of both distances rules out a diagonal step as well as a long one; Enter may
        // carry the player back across the map.
        ASSERT_LE(std::abs(f.game.State.PlayerX - x) + std::abs(f.game.State.PlayerY - y), key == 13 ? 100 : 1);
        ASSERT_TRUE(f.game.State.PlayerY >= 3 && f.game.State.PlayerY <= 30);
        ASSERT_TRUE(f.game.State.PlayerX >= 4 && f.game.State.PlayerX <= 41);
    }
}

}  // namespace
}  // namespace kodarashi
