// The one record of the game's state, and the data the game window's controls hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "world/tiles.h"

namespace kodarashi {

struct GameState {
    std::string CurrentTune;
    std::string MciCommand;
    std::string MciResult;
    std::int16_t PlayerX = 0;
    std::int16_t PlayerY = 0;
    std::int16_t ViewDX = 0;
    std::int16_t ViewDY = 0;
    std::string CellCode;
    std::uint8_t Facing = 0;
    std::array<std::string, 21> Hints;
    std::string NewLine;
    std::int16_t HasScroll = 0;
    std::array<std::string, 101> Map;
};

inline constexpr int kViewSide = 7;
inline constexpr int kViewSquares = kViewSide * kViewSide;
inline constexpr int kSquarePixels = 32;

// What the game window shows, kept as plain data so the rules never need a window.
struct FrmMainControls {
    bool Visible = false;
    bool FocusWanted = false;  // the window should take the keyboard focus
    std::string LblEquip = "Equipment: Nothing";
    std::string LblTime = "100";
    std::string TxtText;
    std::size_t TxtSelStart = 0;
    // Bumped whenever the whole log text is replaced, so a view of it knows to start over.
    std::uint64_t TxtTextReplaced = 0;
    bool Timer1Enabled = true;
    bool Timer2Enabled = true;
    // Each square of the 7x7 view keeps the picture last painted on it; none before the first paint.
    std::array<std::optional<Picture>, kViewSquares> View{};
    std::uint64_t ViewPaints = 0;
};

// Index into FrmMainControls::View of the view cell at offsets (dx, dy), each -3..3.
constexpr int ViewIndex(int dx, int dy) { return (dy + 3) * kViewSide + (dx + 3); }

}  // namespace kodarashi
