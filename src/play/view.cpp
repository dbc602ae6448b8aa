// The view: 48 map cells around the player, then the player's sprite.
#include "play/view.h"

#include "game/controls.h"
#include "world/map_cells.h"
#include "world/map_rows.h"

namespace kodarashi {

namespace {

// The island's last row; past it, and past either end of a row, the view shows open sea.
constexpr int kLastMapRow = static_cast<int>(kMapRowCount) - 1;

void Paint(Game& game, int dx, int dy, Picture picture) { PaintSquare(game, dx, dy, picture); }

}  // namespace

void Blue(Game& game) { Paint(game, game.State.ViewDX, game.State.ViewDY, Picture::ImgBlack); }

void Draw_Position(Game& game) {
    GameState& s = game.State;
    const int width = static_cast<int>(s.Map[1].size());
    for (s.ViewDY = -kViewReach; s.ViewDY <= kViewReach; ++s.ViewDY) {
        for (s.ViewDX = -kViewReach; s.ViewDX <= kViewReach; ++s.ViewDX) {
            const int row = s.PlayerY + s.ViewDY + 1;
            const int column = s.PlayerX + s.ViewDX + 1;
            if (row < 0 || row > kLastMapRow || column < 1 || column > width) {
                Blue(game);
                continue;
            }
            s.CellCode = CodeAt(s.Map, row, column);
            if (s.ViewDX == 0 && s.ViewDY == 0) continue;
            // An unknown code leaves its square as it was.
            if (const auto picture = PictureOfCode(s.CellCode)) Paint(game, s.ViewDX, s.ViewDY, *picture);
        }
    }
    switch (s.Facing) {
        case Facing::Down: Paint(game, 0, 0, Picture::ImgDownG); break;
        case Facing::Up: Paint(game, 0, 0, Picture::ImgUpG); break;
        case Facing::Left: Paint(game, 0, 0, Picture::ImgLG); break;
        case Facing::Right: Paint(game, 0, 0, Picture::ImgRG); break;
        default: break;
    }
    if (CodeAt(s.Map, s.PlayerY + 1, s.PlayerX + 1) == "N") {
        s.HasScroll = -1;
        SetCaption(game, Caption::kLblEquip, "Equipment: Scroll");
    }
}

}  // namespace kodarashi
