// The fixed island map from which every new game refills the map rows.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kodarashi {

inline constexpr std::size_t kMapRowCount = 36;
inline constexpr std::size_t kMapWidth = 46;

extern const std::array<std::string_view, kMapRowCount> MapRows;

}  // namespace kodarashi
