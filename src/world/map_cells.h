// Reading one cell of the map by (row, column), the column 1-based.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kodarashi {

// The game's copy of the island: rows 0 to 100, each a text of one-character codes.
using MapLines = std::array<std::string, 101>;

// The one-character code at (row, column), or the empty code for a cell that does not
// exist: a missing row or a column outside its row reads as nothing, which blocks a move.
inline std::string_view CodeAt(const MapLines& map, int row, int column) {
    if (row < 0 || row >= static_cast<int>(map.size())) return {};
    const std::string& text = map[static_cast<std::size_t>(row)];
    if (column < 1 || column > static_cast<int>(text.size())) return {};
    return std::string_view(text).substr(static_cast<std::size_t>(column - 1), 1);
}

}  // namespace kodarashi
