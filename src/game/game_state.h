// The one record of the game's state, and the data the game window's controls hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "world/tiles.h"

namespace kodarashi {

// Which way the player's sprite looks. 8 bits wide with the record's values; 0 before the
// first game, and any other value shows no sprite.
enum class Facing : std::uint8_t { Down = 1, Up = 2, Left = 3, Right = 4 };

struct GameState {
    std::string CurrentTune;
    std::string MciCommand;
    std::string MciResult;
    std::int16_t PlayerX = 0;
    std::int16_t PlayerY = 0;
    std::int16_t ViewDX = 0;
    std::int16_t ViewDY = 0;
    std::string CellCode;
    kodarashi::Facing Facing{};
    std::array<std::string, 21> Hints;
    std::string NewLine;
    std::int16_t HasScroll = 0;
    std::array<std::string, 101> Map;
};

// The view shows the player's cell and kViewReach cells on every side of it.
inline constexpr int kViewReach = 3;
inline constexpr int kViewSide = 2 * kViewReach + 1;
inline constexpr int kViewSquares = kViewSide * kViewSide;
inline constexpr int kSquarePixels = 32;

// What the game window's controls hold, kept as plain data so the rules never need a window;
// each change is also told to the game's front end (game/controls.h).
struct FrmMainControls {
    bool Visible = false;
    std::string LblEquip = "Equipment: Nothing";
    std::string LblTime = "100";
    std::string TxtText;
    std::size_t TxtSelStart = 0;
    bool Timer1Enabled = true;
    bool Timer2Enabled = true;
    // Each square of the 7x7 view keeps the picture last painted on it; none before the first paint.
    std::array<std::optional<Picture>, kViewSquares> View{};
};

// Index into FrmMainControls::View of the view cell at offsets (dx, dy), each -kViewReach..kViewReach.
constexpr int ViewIndex(int dx, int dy) { return (dy + kViewReach) * kViewSide + (dx + kViewReach); }

}  // namespace kodarashi
