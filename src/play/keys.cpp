// Dispatches one character code, then checks whether the player stands on the village.
#include "play/keys.h"

#include "play/new_game.h"
#include "play/talk.h"
#include "play/view.h"
#include "play/village.h"
#include "world/map_cells.h"

namespace kodarashi {

namespace {

struct Move {
    int rowStep;
    int columnStep;
    Facing facing;
};

void TryMove(Game& game, const Move& move) {
    GameState& s = game.State;
    // The player's own cell is row PlayerY + 1, column PlayerX + 1 for CodeAt. From the starting
    // 5, 5 a step up tests row 5, column 6.
    const int row = s.PlayerY + 1 + move.rowStep;
    const int column = s.PlayerX + 1 + move.columnStep;
    // A blocked step leaves before the facing changes, so the player neither turns nor is redrawn.
    if (!IsPassable(CodeAt(s.Map, row, column))) return;
    s.PlayerY = static_cast<std::int16_t>(s.PlayerY + move.rowStep);
    s.PlayerX = static_cast<std::int16_t>(s.PlayerX + move.columnStep);
    s.Facing = move.facing;
    Draw_Position(game);
}

}  // namespace

void Form_KeyPress(Game& game, std::int16_t KeyAscii) {
    switch (KeyAscii) {
        case '8': TryMove(game, {-1, 0, Facing::Up}); break;
        case '2': TryMove(game, {1, 0, Facing::Down}); break;
        case '4': TryMove(game, {0, -1, Facing::Left}); break;
        case '6': TryMove(game, {0, 1, Facing::Right}); break;
        case '\r': Init_Game(game); break;
        case 'T':
        case 't': Talk_To_Others(game); break;
        default: break;
    }
    // Runs after every key, even an ignored or blocked one, so each key pressed while standing on
    // "U" calls At_Village again. After Enter it looks at the new game's map and position.
    if (CodeAt(game.State.Map, game.State.PlayerY + 1, game.State.PlayerX + 1) == "U") At_Village(game);
}

}  // namespace kodarashi
