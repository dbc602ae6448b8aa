// A new game: state, labels, log, map, scroll and view set afresh.
#include "play/new_game.h"

#include "game/controls.h"
#include "game/log.h"
#include "play/view.h"
#include "world/map_rows.h"
#include "world/scroll_place.h"

namespace kodarashi {

// Hints 7 and 8 spell "reigon" so on purpose: the game's texts as they stand. Do not correct them.
const std::array<std::string_view, 10> kHintTexts = {
    "Whoever has walked with truth generates life.",
    "Do not cut off the neck of that which has had its neck cut off.",
    "That which is given in submission becomes a medium of defiance.",
    "The destruction is from his own personal god; he knows no savior.",
    "Wealth is hard to come by, but poverty is always at hand.",
    "He acquires many things, he must keep close watch over them.",
    "Have you tried the Southwest reigon of Booken Island?",
    "The Northeast reigon of Booken Island might be promising.",
    "I have heard that the scroll has been seen in the Northwest.",
    "The elders believe the scroll lies in the Southeast",
};

// Overwrites the same Game in place, so it can run again after an earlier game. Draw_Position
// comes late because it reads the map, position and facing set here.
void Init_Game(Game& game) {
    GameState& s = game.State;
    ShowGameWindow(game);
    s.HasScroll = 0;
    SetCaption(game, Caption::kLblEquip, "Equipment: Nothing");
    // Slot 0 stays out of use: Talk_To_Others draws 1 to 10, so a random 0.37 gives floor(3.7) + 1
    // = 4, the fourth text.
    for (std::size_t i = 0; i < kHintTexts.size(); ++i) s.Hints[i + 1] = kHintTexts[i];
    // Must be set before the story lines below, which end with it.
    s.NewLine = "\r\n";
    // Fresh rows go in before Scroll_Place gets the map, so an earlier game's scroll does not
    // remain.
    for (std::size_t row = 0; row < MapRows.size(); ++row) s.Map[row] = MapRows[row];
    s.PlayerX = 5;
    s.PlayerY = 5;
    s.Facing = Facing::Down;
    SetLogText(game, "");
    // No ShowLogEnd follows, so the caret stays at the start of the story.
    SetLogText(game, std::string(kStoryLine1) + s.NewLine);
    AddToLogText(game, std::string(kStoryLine2) + s.NewLine);
    SetCaption(game, Caption::kLblTime, "100");
    Scroll_Place(s.Map, game.random);
    Draw_Position(game);
    // Lose and a victory in At_Village both switch this timer off.
    SetTimerEnabled(game, GameTimer::kTimer1, true);
}

}  // namespace kodarashi
