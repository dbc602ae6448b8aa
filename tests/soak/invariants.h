// What must hold after every event of a soak: the map, the player, the scroll, the log, the
// countdown and the media commands.
#pragma once

#include <string>
#include <vector>

#include "event_mix.h"
#include "game/game.h"

namespace kodarashi::soak {

struct Outcomes {
    long newGames = 0;
    long pickups = 0;
    long victories = 0;
    long defeats = 0;
    long talks = 0;
};

// The run must have reached every ending, or it proved little about them; the counts go to
// the test's report.
void ExpectEveryEnding(const Outcomes& seen, long events);

class Invariants {
public:
    // game: just loaded by the game window's load; commands: every media command sent so far.
    Invariants(const Game& game, const std::vector<std::string>& commands);

    // The state right after the load; empty when it is right, else what is wrong.
    std::string CheckStart();
    // After each event: empty when every invariant holds, else the first one broken.
    std::string Check(const Event& event);

    const Outcomes& outcomes() const { return outcomes_; }

private:
    struct Seen {
        int row = 0;
        int column = 0;
        int caption = 100;
        int hasScroll = 0;
        bool countdownRunning = true;
        std::size_t commands = 0;
        bool movedSinceNewGame = false;
    };

    std::string CheckMap();
    std::string CheckNewGame();

    const Game& game_;
    const std::vector<std::string>& commands_;
    std::string stopWorld_;
    std::string playVictory_;
    std::string playDefeat_;
    std::string storyLines_;
    Seen seen_;
    int scrollRow_ = 0;
    int scrollColumn_ = 0;
    // The log as last seen: what the game's log must still begin with.
    std::string log_;
    long events_ = 0;
    Outcomes outcomes_;
};

}  // namespace kodarashi::soak
