// Everything a rule procedure acts on, bundled so each can take it by reference.
#pragma once

#include <string>
#include <utility>

#include "game/front_end.h"
#include "game/game_state.h"
#include "game/mci.h"
#include "world/random.h"

namespace kodarashi {

struct Game {
    Game(Mci& mci_, Random& random_, std::string programDir)
        : mci(mci_), random(random_), ProgramDir(std::move(programDir)) {}

    GameState State;
    FrmMainControls Controls;
    Mci& mci;
    Random& random;
    std::string ProgramDir;  // the executable's folder, no separator at its end
    // The game window's controls as a front end shows them; the window sets itself here.
    FrontEnd* Front = &NoFrontEnd::Instance();
};

}  // namespace kodarashi
