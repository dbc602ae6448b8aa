// Prints walking keys for the real window: a tour over every cell the player can enter, from
// the start to the village, or (--home N) the shortest way to the village from where the
// first N keys of that tour leave the player.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "world/map_rows.h"

namespace {

using kodarashi::MapRows;

// 0-based row and column in the map rows.
struct Cell {
    int row;
    int column;
};

struct Step {
    int row;
    int column;
    char key;
    char back;
};
constexpr std::array<Step, 4> kSteps = {{{-1, 0, '8', '2'}, {1, 0, '2', '8'}, {0, -1, '4', '6'}, {0, 1, '6', '4'}}};

constexpr Cell kStart{6, 5};
constexpr Cell kVillage{5, 6};

// The scroll always lies on grass, so a walk over every open cell finds it wherever it is.
bool Open(Cell cell) {
    if (cell.row < 0 || cell.row >= static_cast<int>(MapRows.size())) return false;
    const std::string_view text = MapRows[static_cast<std::size_t>(cell.row)];
    if (cell.column < 0 || cell.column >= static_cast<int>(text.size())) return false;
    const char code = text[static_cast<std::size_t>(cell.column)];
    return code == '6' || code == '3' || code == 'U';
}

Cell Moved(Cell cell, char key) {
    for (const Step& step : kSteps) {
        if (step.key == key) return {cell.row + step.row, cell.column + step.column};
    }
    return cell;
}

// Right, then up onto the village; from there into each unvisited neighbour and back, so the
// tour ends where it began.
std::vector<char> Tour() {
    std::vector<char> keys{'6', '8'};
    std::vector<std::vector<bool>> seen(MapRows.size(), std::vector<bool>(64, false));
    struct Place {
        Cell cell;
        std::size_t next;
        char back;
    };
    std::vector<Place> path{{kVillage, 0, 0}};
    seen[kVillage.row][kVillage.column] = true;
    while (!path.empty()) {
        Place& here = path.back();
        if (here.next == kSteps.size()) {
            if (here.back != 0) keys.push_back(here.back);
            path.pop_back();
            continue;
        }
        const Step& step = kSteps[here.next++];
        const Cell next{here.cell.row + step.row, here.cell.column + step.column};
        if (!Open(next) || seen[static_cast<std::size_t>(next.row)][static_cast<std::size_t>(next.column)]) continue;
        seen[static_cast<std::size_t>(next.row)][static_cast<std::size_t>(next.column)] = true;
        keys.push_back(step.key);
        path.push_back({next, 0, step.back});
    }
    return keys;
}

// The keys of a shortest walk from `from` to the village, found backwards from the village.
std::vector<char> WayHome(Cell from) {
    std::vector<std::vector<char>> toward(MapRows.size(), std::vector<char>(64, 0));
    std::deque<Cell> open{kVillage};
    toward[kVillage.row][kVillage.column] = '.';
    while (!open.empty()) {
        const Cell here = open.front();
        open.pop_front();
        for (const Step& step : kSteps) {
            const Cell next{here.row + step.row, here.column + step.column};
            if (!Open(next) || toward[static_cast<std::size_t>(next.row)][static_cast<std::size_t>(next.column)] != 0)
                continue;
            // From next, the step back towards here leads home.
            toward[static_cast<std::size_t>(next.row)][static_cast<std::size_t>(next.column)] = step.back;
            open.push_back(next);
        }
    }
    std::vector<char> keys;
    Cell at = from;
    while (Open(at) && toward[static_cast<std::size_t>(at.row)][static_cast<std::size_t>(at.column)] != '.') {
        const char key = toward[static_cast<std::size_t>(at.row)][static_cast<std::size_t>(at.column)];
        keys.push_back(key);
        at = Moved(at, key);
    }
    return keys;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Open(kVillage) || MapRows[kVillage.row][kVillage.column] != 'U') return 1;
    const std::vector<char> tour = Tour();
    std::vector<char> keys = tour;
    if (argc == 3 && std::strcmp(argv[1], "--home") == 0) {
        const std::size_t sent = std::min<std::size_t>(std::strtoul(argv[2], nullptr, 10), tour.size());
        Cell at = kStart;
        for (std::size_t i = 0; i < sent; ++i) at = Moved(at, tour[i]);
        keys = WayHome(at);
    } else if (argc != 1) {
        std::fputs("usage: tour_keys [--home KEYS-SENT]\n", stderr);
        return 2;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) std::printf("%s%c", i == 0 ? "" : " ", keys[i]);
    std::printf("\n");
    return 0;
}
