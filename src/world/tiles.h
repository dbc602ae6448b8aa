// The tile codes: which picture shows each one and whether the player may enter it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kodarashi {

// The 32 tile pictures in code order "0".."9", "A".."V", then the four player sprites.
enum class Picture : std::uint8_t {
    ImgBB,
    ImgBl,
    imgBr,  // lower-case "img" on purpose: the control's name as it is; keep it
    ImgBridge,
    ImgBush,
    ImgForest,
    ImgGrass,
    ImgGuy1,
    ImgGuy2,
    ImgGuy3,
    ImgGuy4,
    ImgGuy5,
    ImgIlb,
    ImgIlt,
    ImgIrb,
    ImgIrt,
    ImgL,
    ImgMount1,
    ImgMount2,
    ImgMount3,
    ImgMount4,
    ImgMountain,
    ImgR,
    ImgScroll,
    ImgSign,
    ImgSkull,
    ImgTl,
    ImgTori,
    ImgTr,
    ImgTT,
    IMgVillage,  // "IMg" on purpose: the control's name as it is; keep it
    ImgBlack,
    ImgDownG,
    ImgUpG,
    ImgLG,
    ImgRG,
};

inline constexpr std::size_t kPictureCount = 36;

struct Tile {
    char code;
    Picture picture;
    bool passable;
    std::string_view name;  // the picture holder's name
    std::string_view file;  // the picture's source file, without extension
};

extern const std::array<Tile, 32> kTiles;

struct SpriteInfo {
    Picture picture;
    std::string_view name;
    std::string_view file;
};

extern const std::array<SpriteInfo, 4> kSprites;

// The picture of a one-character code; none for anything that is not one of the 32 codes.
std::optional<Picture> PictureOfCode(std::string_view code);

// Only grass, bridge, village and scroll can be entered.
bool IsPassable(std::string_view code);

std::string_view PictureName(Picture picture);
std::string_view PictureFile(Picture picture);

}  // namespace kodarashi
