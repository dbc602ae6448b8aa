// The view: which picture lands on which square, the sprite, and the pick-up.
#include "play/view.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/new_game.h"
#include "world/map_cells.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

void ExpectViewMatchesMap(const Game& game, Picture centre) {
    const GameState& s = game.State;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const auto& square = game.Controls.View[static_cast<std::size_t>(ViewIndex(dx, dy))];
            if (dx == 0 && dy == 0) {
                EXPECT_EQ(square, centre);
                continue;
            }
            EXPECT_EQ(square, PictureOfCode(CodeAt(s.Map, s.PlayerY + dy + 1, s.PlayerX + dx + 1))) << dx << "," << dy;
        }
    }
}

TEST(DrawPosition, PaintsTheMapAroundThePlayerAndTheSpriteForTheFacing) {
    GameFixture f;
    Init_Game(f.game);
    ExpectViewMatchesMap(f.game, Picture::ImgDownG);  // the start cell's forest is never painted
    const Picture sprites[] = {Picture::ImgDownG, Picture::ImgUpG, Picture::ImgLG, Picture::ImgRG};
    for (std::uint8_t facing = 1; facing <= 4; ++facing) {
        f.game.State.Facing = static_cast<Facing>(facing);
        f.game.State.PlayerX = 20;
        f.game.State.PlayerY = static_cast<std::int16_t>(10 + facing);
        Draw_Position(f.game);
        ExpectViewMatchesMap(f.game, sprites[facing - 1]);
    }
}

TEST(DrawPosition, EachCallPaintsFortyNineSquares) {
    GameFixture f;
    Init_Game(f.game);
    f.front.calls.clear();
    Draw_Position(f.game);
    EXPECT_EQ(f.front.Count("paint "), 49u);
}

TEST(DrawPosition, OutsideTheMapIsOpenSeaUnknownCodesAndFacingsKeepTheirSquare) {
    GameFixture f;
    Init_Game(f.game);
    f.game.State.Map[5][5] = 'x';  // row 5, column 6: just north of the start
    f.game.State.Facing = static_cast<Facing>(9);
    Draw_Position(f.game);
    EXPECT_EQ(f.game.Controls.View[ViewIndex(0, -1)], Picture::ImgForest);  // painted before, kept
    EXPECT_EQ(f.game.Controls.View[ViewIndex(0, 0)], Picture::ImgDownG);
    // Near the north-west corner of the map the view reaches outside it.
    f.game.State.PlayerX = 0;
    f.game.State.PlayerY = 0;
    Draw_Position(f.game);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (dy < -1 || dx < 0) {
                EXPECT_EQ(f.game.Controls.View[ViewIndex(dx, dy)], Picture::ImgBlack);
            }
    EXPECT_EQ(f.game.State.CellCode, "G");  // the last cell read: row 4, column 4
}

TEST(DrawPosition, StandingOnTheScrollPicksItUpAndLeavesTheCell) {
    GameFixture f;
    Init_Game(f.game);
    f.game.State.Map[6][6] = 'N';  // row 6, column 7: east of the start
    f.game.State.PlayerX = 6;
    Draw_Position(f.game);
    EXPECT_EQ(f.game.State.HasScroll, -1);
    EXPECT_EQ(f.game.Controls.LblEquip, "Equipment: Scroll");
    EXPECT_EQ(f.game.State.Map[6][6], 'N');
    // Walking on keeps it carried, and the scroll still shows where it lay.
    f.game.State.PlayerX = 7;
    Draw_Position(f.game);
    EXPECT_EQ(f.game.State.HasScroll, -1);
    EXPECT_EQ(f.game.Controls.View[ViewIndex(-1, 0)], Picture::ImgScroll);
}

}  // namespace
}  // namespace kodarashi
