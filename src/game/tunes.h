// The four tunes the game plays, by the file names its play and stop commands give.
#pragma once

#include <array>
#include <string_view>

namespace kodarashi {

inline constexpr std::string_view kTitleTune = "kungfu.mid";  // named without a folder
inline constexpr std::string_view kWorldTune = "uyworld.mid";
inline constexpr std::string_view kVictoryTune = "lnbintro.mid";
inline constexpr std::string_view kDefeatTune = "haruumi1.mid";

// Every tune, in the order the build lists them (its tune list is checked against this one).
inline constexpr std::array<std::string_view, 4> kTunes = {kTitleTune, kWorldTune, kVictoryTune, kDefeatTune};

}  // namespace kodarashi
