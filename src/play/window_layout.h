// The two windows' boxes, the view's place, the timers' periods and the picture sheet's shape:
// one table that the desktop windows, and through a file the build writes the page, both read.
#pragma once

#include <array>
#include <cstdint>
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

// A face as the windows were designed with it; the desktop's stand-ins for it and the page's own
// cut of one (`page`, the family the page loads) take its place.
struct Face {
    std::string_view design;
    std::string_view page;
};
inline constexpr Face kComic = {"Comic Sans MS", "Kodarashi Comic"};
inline constexpr Face kSans = {"MS Sans Serif", "Kodarashi Sans"};
inline constexpr Face kSansNarrow = {"Liberation Sans Narrow", "Kodarashi Sans Narrow"};

// The page's own cuts of the faces its game pane loads, and the site's files that hold them (the
// title pane's face, the regular comic, travels inside the page itself).
struct PageFace {
    Face face;
    bool bold;
    std::string_view file;
};
inline constexpr std::array<PageFace, 3> kGamePaneFaces = {{
    {kComic, true, "fonts/ComicNeue-Bold.otf"},
    {kSans, true, "fonts/LiberationSans-Bold.ttf"},
    {kSansNarrow, false, "fonts/LiberationSansNarrow-Regular.ttf"},
}};

// How a control with text looks: its face at a size in points (a game pixel is 3/4 of a point,
// as at 96 dots an inch), its colours as 0xRRGGBB, its caption where it is fixed (the rules set
// the others', FrmMainControls) and whether a line of its text colour boxes it in.
struct Look {
    std::string_view name;
    Face face;
    double points;
    bool bold;
    std::uint32_t text;
    std::uint32_t background;
    std::string_view caption;
    bool boxed = false;
};

inline constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xffffff, kBlue = 0x0000ff;
inline constexpr Look kLblEquipLook = {"LblEquip", kComic, 17.25, false, kBlack, kWhite, ""};
inline constexpr Look kLabel1Look = {"Label1", kSans, 9.75, true, kBlue, kWhite, "Seconds Left"};
inline constexpr Look kLblTimeLook = {"LblTime", kComic, 18, true, kBlue, kWhite, "", true};
inline constexpr Look kTxtTextLook = {"TxtText", kComic, 9.75, true, kBlue, kBlack, ""};
// The key help is one line 225 pixels wide; the regular stand-in face would wrap its end out of
// sight, so it uses the narrow cut of the same family.
inline constexpr Look kLabel2Look = {
    "Label2", kSansNarrow, 8.25, false, kBlack, kWhite, "Number Pad to move T to talk Enter to Restart"};
inline constexpr Look kSplashLabel1Look = {
    "SplashLabel1", kComic, 9.75, false, kBlack, kWhite, "Click to begin your quest for the sacred scroll."};

inline constexpr std::array<Look, 6> kLooks = {kLblEquipLook, kLabel1Look, kLblTimeLook,
                                               kTxtTextLook,  kLabel2Look, kSplashLabel1Look};

// What a square of the view shows whose picture could not be made: plainly not the island.
inline constexpr std::uint32_t kMissingPicture = 0xff00ff;

// Both windows' title.
inline constexpr std::string_view kWindowTitle = "Kodarashi";

// The page's phone column, as wide as the title pane: the view with the countdown beside it, then
// the equipment, the log and the key help; the same faces, in game pixels. The view keeps its
// place and the title picture is left out.
inline constexpr Size kPhoneColumn = {kFrmSplashClient.width, 424};
inline constexpr std::array<Box, 5> kPhoneBoxes = {{
    {"Label1", 228, 8, kLabel1.width, kLabel1.height},
    {"LblTime", 232, 48, kLblTime.width, kLblTime.height},
    {"LblEquip", 8, 228, 281, 40},
    {"TxtText", 4, 272, 289, kTxtText.height},
    {"Label2", 36, 404, kLabel2.width, kLabel2.height},
}};

// The page's touch pad, in CSS pixels (a thumb's size does not grow with the game): the arrows
// as a cross under the left thumb, T under the right, Enter in a corner of its own, away from both,
// so a thumb reaching for T or an arrow does not throw the game away. The cross's rows name the
// touch buttons' grid areas (kTouchButtons).
inline constexpr Size kTouchArrow = {60, 52};
inline constexpr int kTouchGap = 6;
inline constexpr std::array<std::string_view, 3> kTouchArrowRows = {". up .", "left . right", ". down ."};
inline constexpr Size kTouchArrows = {3 * kTouchArrow.width + 2 * kTouchGap, 3 * kTouchArrow.height + 2 * kTouchGap};
inline constexpr Size kTouchTalk = {76, 76};
inline constexpr Size kTouchEnter = {84, 40};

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
