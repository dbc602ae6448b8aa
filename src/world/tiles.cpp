// The tile table: code, picture, passability.
#include "world/tiles.h"

namespace kodarashi {

// Holds the fixed data for map tiles and player sprites and answers lookups on it in two ways. A
// map code is searched for by its character, while a picture is turned straight into an array
// index. That index makes order matter: row n here must be the picture whose enum value is n, so a
// new tile has to go in at the same place in both. The tables are constant, and the names and
// files handed out are views of string literals, valid for the whole run.
const std::array<Tile, 32> kTiles = {{
    {'0', Picture::ImgBB, false, "ImgBB", "south_shore"},
    {'1', Picture::ImgBl, false, "ImgBl", "south_west_corner"},
    {'2', Picture::imgBr, false, "imgBr", "south_east_corner"},
    {'3', Picture::ImgBridge, true, "ImgBridge", "bridge"},
    {'4', Picture::ImgBush, false, "ImgBush", "bush"},
    {'5', Picture::ImgForest, false, "ImgForest", "forest"},
    {'6', Picture::ImgGrass, true, "ImgGrass", "grass"},
    {'7', Picture::ImgGuy1, false, "ImgGuy1", "villager_haji"},
    {'8', Picture::ImgGuy2, false, "ImgGuy2", "villager_dan"},
    {'9', Picture::ImgGuy3, false, "ImgGuy3", "villager_nezumi"},
    {'A', Picture::ImgGuy4, false, "ImgGuy4", "villager_shinji"},
    {'B', Picture::ImgGuy5, false, "ImgGuy5", "villager_cocoa"},
    {'C', Picture::ImgIlb, false, "ImgIlb", "inner_corner_lower_left"},
    {'D', Picture::ImgIlt, false, "ImgIlt", "inner_corner_upper_left"},
    {'E', Picture::ImgIrb, false, "ImgIrb", "inner_corner_lower_right"},
    {'F', Picture::ImgIrt, false, "ImgIrt", "inner_corner_upper_right"},
    {'G', Picture::ImgL, false, "ImgL", "west_shore"},
    {'H', Picture::ImgMount1, false, "ImgMount1", "big_mountain_upper_left"},
    {'I', Picture::ImgMount2, false, "ImgMount2", "big_mountain_upper_right"},
    {'J', Picture::ImgMount3, false, "ImgMount3", "big_mountain_lower_left"},
    {'K', Picture::ImgMount4, false, "ImgMount4", "big_mountain_lower_right"},
    {'L', Picture::ImgMountain, false, "ImgMountain", "mountain"},
    {'M', Picture::ImgR, false, "ImgR", "east_shore"},
    {'N', Picture::ImgScroll, true, "ImgScroll", "scroll"},
    {'O', Picture::ImgSign, false, "ImgSign", "sign"},
    {'P', Picture::ImgSkull, false, "ImgSkull", "skull"},
    {'Q', Picture::ImgTl, false, "ImgTl", "north_west_corner"},
    {'R', Picture::ImgTori, false, "ImgTori", "torii"},
    {'S', Picture::ImgTr, false, "ImgTr", "north_east_corner"},
    {'T', Picture::ImgTT, false, "ImgTT", "north_shore"},
    {'U', Picture::IMgVillage, true, "IMgVillage", "village"},
    {'V', Picture::ImgBlack, false, "ImgBlack", "sea"},
}};

// Entry k must be the picture with value 32 + k, as lookups subtract the tile count: ImgLG is 34,
// and 34 - 32 = 2 picks the third entry.
const std::array<SpriteInfo, 4> kSprites = {{
    {Picture::ImgDownG, "ImgDownG", "player_down"},
    {Picture::ImgUpG, "ImgUpG", "player_up"},
    {Picture::ImgLG, "ImgLG", "player_left"},
    {Picture::ImgRG, "ImgRG", "player_right"},
}};

std::optional<Picture> PictureOfCode(std::string_view code) {
    // CodeAt gives an empty view for a cell off the map, so the length is checked before code[0]
    // is read.
    if (code.size() != 1) return std::nullopt;
    for (const Tile& tile : kTiles) {
        if (tile.code == code[0]) return tile.picture;
    }
    return std::nullopt;
}

// The codes are spelled out instead of read from the table's passable column, so a change to
// either must be made in both. An empty code matches none and blocks.
bool IsPassable(std::string_view code) { return code == "6" || code == "3" || code == "U" || code == "N"; }

// The picture must be one of the enum's 36 values, since the sprite index is not range-checked.
std::string_view PictureName(Picture picture) {
    const auto i = static_cast<std::size_t>(picture);
    return i < kTiles.size() ? kTiles[i].name : kSprites[i - kTiles.size()].name;
}

std::string_view PictureFile(Picture picture) {
    const auto i = static_cast<std::size_t>(picture);
    return i < kTiles.size() ? kTiles[i].file : kSprites[i - kTiles.size()].file;
}

}  // namespace kodarashi
