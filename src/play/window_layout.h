// The two windows' boxes, the view's place, the timers' periods and the picture sheet's shape:
// one table that the desktop windows, and through a file the build writes the page, both read.
#pragma once

#include <array>
#include <string_view>

#include "game/game_state.h"
#include "world/map_rows.h"

namespace kodarashi::window_layout {

// A control's box in client-area pixels; the name is the control's, and the page's element id.
struct Box {
    std::string_view name;
    int x, y, width, height;
};

struct Size {
    int width, height;
};

inline constexpr Size kFrmMainClient = {504, 399};
inline constexpr Size kFrmSplashClient = {297, 260};

// The view square the rules paint, at the game window's top left.
inline constexpr int kViewPixels = kViewSide * kSquarePixels;
inline constexpr Box kView = {"View", 0, 0, kViewPixels, kViewPixels};
inline constexpr Box kLblEquip = {"LblEquip", 376, 88, 121, 81};
inline constexpr Box kLabel1 = {"Label1", 368, 216, 65, 33};
inline constexpr Box kLblTime = {"LblTime", 440, 208, 57, 41};
inline constexpr Box kTxtText = {"TxtText", 8, 256, 489, 129};
// One line high; its lowest 2 pixels lie below the client area.
inline constexpr Box kLabel2 = {"Label2", 152, 384, 225, 17};
// Only its lower-left corner lies inside the client area.
inline constexpr Box kImgTitleThing = {"ImgTitleThing", 400, -120, 300, 200};

inline constexpr std::array<Box, 7> kFrmMainBoxes = {kView,    kLblEquip, kLabel1,       kLblTime,
                                                     kTxtText, kLabel2,   kImgTitleThing};

// The title window: its picture fills the top, the caption below it. The desktop names the
// caption's control Label1, as the game window has one too; the page calls it SplashLabel1.
inline constexpr Box kTitlePicture = {"TitlePicture", 0, 0, 300, 200};
inline constexpr Box kSplashLabel1 = {"SplashLabel1", 8, 200, 153, 57};

inline constexpr std::array<Box, 2> kFrmSplashBoxes = {kTitlePicture, kSplashLabel1};

// The hidden picture holders: rows of twelve, from the client area's bottom edge down.
inline constexpr int kHolderTop = 392;
inline constexpr int kHolderColumns = 12;

// Where the view paints the square at offsets (dx, dy) from the player, each -kViewReach to
// kViewReach: the player's own square is the view's centre.
inline constexpr int kViewCentre = kViewReach * kSquarePixels;
constexpr int SquareLeft(int dx) { return kView.x + kViewCentre + dx * kSquarePixels; }
constexpr int SquareTop(int dy) { return kView.y + kViewCentre + dy * kSquarePixels; }

// Timer1 is the countdown, Timer2 the one redraw after the window opens.
inline constexpr int kTimer1IntervalMs = 1000;
inline constexpr int kTimer2IntervalMs = 1000;

// The page's picture sheet: the view's pictures side by side, this many to a row.
inline constexpr int kSheetColumns = 6;

}  // namespace kodarashi::window_layout
