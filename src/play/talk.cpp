// A greeting and a random hint from a villager or the sign, or nobody there.
#include "play/talk.h"

#include <array>
#include <cmath>
#include <optional>

#include "game/log.h"
#include "world/map_cells.h"

namespace kodarashi {

namespace {

struct Speaker {
    std::string_view code;
    std::string_view prefix;
};

constexpr std::array<Speaker, 6> kSpeakers = {{
    {"7", "Haji:"},
    {"8", "Mail-Man Dan:"},
    {"9", "Nezumi:"},
    {"A", "Shinji:"},
    {"B", "Cocoa:"},
    {"O", "The Sign Reads:"},
}};

}  // namespace

void Talk_To_Others(Game& game) {
    GameState& s = game.State;
    const std::string_view code = CodeAt(s.Map, s.PlayerY, s.PlayerX + 1);
    std::optional<std::string_view> prefix;
    for (const Speaker& speaker : kSpeakers) {
        if (code == speaker.code) {
            prefix = speaker.prefix;
            break;
        }
    }
    game.random.Randomize(game.random.Timer());
    if (prefix) {
        AddToLogText(game, std::string(kGreeting) + s.NewLine);
        const double drawn = std::floor(game.random.Rnd() * 10) + 1;
        // A draw outside [0, 1) would index past the hints; such a hint reads as empty.
        const bool inRange = drawn >= 0 && drawn < static_cast<double>(s.Hints.size());
        const std::string& hint = inRange ? s.Hints[static_cast<std::size_t>(drawn)] : s.Hints[0];
        AddToLogText(game, std::string(*prefix) + " " + hint + s.NewLine);
    } else {
        AddToLogText(game, std::string(kNobodyThere) + s.NewLine);
    }
    ShowLogEnd(game);
}

}  // namespace kodarashi
