// The island map and the tile table: counts, shape, and what the player can reach.
#include "world/map_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>
#include <utility>

#include "world/tiles.h"

namespace kodarashi {
namespace {

// The checks read the built-in map directly: first its shape and code counts, then fixed cells,
// then what a walk from the start can reach, and last the tile table that decides which codes can
// be walked on. Rows count from 0 but columns from 1, so the cell at row 5, column 7 is
// MapRows[5][6]. The flood fill and the loops keep to the same numbering.
char At(int row, int column) { return MapRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)]; }

TEST(MapRows, HasThirtySixRowsOfFortySixCodes) {
    ASSERT_EQ(MapRows.size(), 36u);
    for (const auto row : MapRows) EXPECT_EQ(row.size(), 46u);
}

TEST(MapRows, CountsEveryCodeAsTheTileTableSays) {
    const std::map<char, int> expected = {
        {'0', 47}, {'1', 2},  {'2', 3},  {'3', 3}, {'4', 95}, {'5', 112}, {'6', 750}, {'7', 1},  {'8', 1}, {'9', 1},
        {'A', 1},  {'B', 1},  {'C', 1},  {'D', 1}, {'E', 2},  {'F', 3},   {'G', 31},  {'H', 1},  {'I', 1}, {'J', 1},
        {'K', 1},  {'L', 23}, {'M', 28}, {'O', 1}, {'P', 4},  {'Q', 2},   {'S', 4},   {'T', 46}, {'U', 1}, {'V', 488},
    };
    std::map<char, int> counted;
    for (const auto row : MapRows)
        for (const char code : row) ++counted[code];
    // Comparing whole maps also catches a code that is not listed, since counting it would add a
    // key.
    EXPECT_EQ(counted, expected);  // so no "N" and no "R" either
    int total = 0;
    for (const auto& [code, n] : counted) total += n;
    EXPECT_EQ(total, 1656);
}

TEST(MapRows, OpenSeaFramesTheIsland) {
    for (int row = 0; row < 36; ++row) {
        for (int column = 1; column <= 46; ++column) {
            // The frame is three cells deep on each side: rows 0 to 2 and 33 to 35, columns 1 to 3
            // and 44 to 46.
            if (row <= 2 || row >= 33 || column <= 3 || column >= 44) {
                EXPECT_EQ(At(row, column), 'V') << row << "," << column;
            }
        }
    }
}

TEST(MapRows, NotableCellsStandWhereTheStorySaysSo) {
    const struct {
        int row, column;
        char code;
    } cells[] = {
        {5, 7, 'U'},   {22, 6, '7'}, {27, 32, '8'}, {16, 40, '9'}, {11, 29, 'A'}, {4, 25, 'B'},
        {22, 11, 'O'}, {6, 9, 'P'},  {10, 42, 'P'}, {15, 27, 'P'}, {29, 22, 'P'}, {7, 39, '3'},
        {8, 39, '3'},  {9, 39, '3'}, {6, 6, '5'},   {28, 12, 'H'}, {28, 13, 'I'}, {29, 12, 'J'},
        {29, 13, 'K'}, {3, 4, 'Q'},  {3, 33, 'S'},  {32, 4, '1'},  {32, 43, '2'}, {9, 26, 'V'},
        {9, 33, 'F'},  {9, 43, 'S'}, {23, 38, 'E'}, {24, 38, 'F'}, {8, 25, 'E'},  {10, 27, 'D'},
    };
    for (const auto& cell : cells) EXPECT_EQ(At(cell.row, cell.column), cell.code) << cell.row << "," << cell.column;
}

using Cell = std::pair<int, int>;

// Breadth-first fill over the four straight neighbours, with blocked cells treated as walls. The
// start is put in without any test, so it is in the result even when its own code is not passable.
std::set<Cell> Reachable(Cell start, std::set<Cell> blocked = {}) {
    std::set<Cell> seen{start};
    std::queue<Cell> todo;
    todo.push(start);
    while (!todo.empty()) {
        const auto [row, column] = todo.front();
        todo.pop();
        for (const auto& [dr, dc] : {Cell{-1, 0}, Cell{1, 0}, Cell{0, -1}, Cell{0, 1}}) {
            const Cell next{row + dr, column + dc};
            // This has to come before the map lookup below, which does no bounds check of its own.
            if (next.first < 0 || next.first > 35 || next.second < 1 || next.second > 46) continue;
            if (blocked.count(next) || seen.count(next)) continue;
            if (!IsPassable(std::string_view(
                    &MapRows[static_cast<std::size_t>(next.first)][static_cast<std::size_t>(next.second - 1)], 1)))
                continue;
            // Cells are marked when queued, not when taken out, so no cell is queued twice.
            seen.insert(next);
            todo.push(next);
        }
    }
    return seen;
}

TEST(MapRows, EveryPassableCellIsReachableFromTheStartAndInsideTheRing) {
    const auto reached = Reachable({6, 6});
    int passable = 0;
    for (int row = 0; row < 36; ++row) {
        for (int column = 1; column <= 46; ++column) {
            if (!IsPassable(
                    std::string_view(&MapRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)], 1)))
                continue;
            ++passable;
            EXPECT_TRUE(reached.count({row, column})) << row << "," << column;
            // From inside this ring a single step ends in rows 3 to 32 and columns 4 to 43, so it
            // cannot leave the map.
            EXPECT_TRUE(row >= 4 && row <= 31 && column >= 5 && column <= 42) << row << "," << column;
        }
    }
    // These are the counts of the codes 6, 3 and U. N is passable too, but the map has none.
    EXPECT_EQ(passable, 750 + 3 + 1);
    // The start cell holds 5, which is not passable, so it adds one to the 754 passable cells.
    EXPECT_EQ(reached.size(), 754u + 1u);  // and the start cell itself
}

TEST(MapRows, TheIsletIsReachedOnlyOverTheBridge) {
    // The bridge is column 39, rows 7 to 9. Blocking its middle cell must cut off rows 5 and 6
    // beyond it; the test before this one shows that their passable cells are reached when it is
    // open.
    const auto reached = Reachable({6, 6}, {{8, 39}});
    for (int row = 5; row <= 6; ++row)
        for (int column = 37; column <= 41; ++column) EXPECT_FALSE(reached.count({row, column}));
}

TEST(MapRows, EverySpeakerHasGrassDirectlySouth) {
    // Stops at row 34 because the check reads the row below. Row 35 needs no check, as the frame
    // test requires it to be all sea.
    for (int row = 0; row < 35; ++row)
        for (int column = 1; column <= 46; ++column)
            if (std::string_view("789ABO").find(At(row, column)) != std::string_view::npos) {
                EXPECT_EQ(At(row + 1, column), '6');
            }
}

TEST(Tiles, CodesMapToPicturesInOrderAndOnlyFourArePassable) {
    ASSERT_EQ(kTiles.size(), 32u);
    const std::string_view codes = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    // A code's place in this string is also its picture's number: 0 gives 0, A gives 10 and V
    // gives 31. Adding or reordering pictures has to keep the two in step.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(kTiles[i].code, codes[i]);
        EXPECT_EQ(PictureOfCode(codes.substr(i, 1)), static_cast<Picture>(i));
        EXPECT_EQ(IsPassable(codes.substr(i, 1)), std::string_view("36NU").find(codes[i]) != std::string_view::npos);
        EXPECT_EQ(kTiles[i].passable, IsPassable(codes.substr(i, 1)));
    }
    EXPECT_EQ(PictureName(Picture::imgBr), "imgBr");
    EXPECT_EQ(PictureName(Picture::IMgVillage), "IMgVillage");
    EXPECT_EQ(PictureName(Picture::ImgRG), "ImgRG");
}

TEST(Tiles, AnythingElseIsNoTileCode) {
    // Codes are case-sensitive and exactly one character long: 66 fails though 6 is passable, and
    // W is one past the last code. The null character needs its explicit length, or the view would
    // be empty and repeat the first case.
    for (const std::string_view code :
         {std::string_view(""), std::string_view("a"), std::string_view("v"), std::string_view("n"),
          std::string_view("W"), std::string_view("66"), std::string_view(" "), std::string_view("\0", 1)}) {
        EXPECT_FALSE(PictureOfCode(code)) << code;
        EXPECT_FALSE(IsPassable(code)) << code;
    }
}

}  // namespace
}  // namespace kodarashi
