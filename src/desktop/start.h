// The program's run from the title window to its end, shared by the game and its benchmarks.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "game/mci.h"

namespace kodarashi {

// The toolkit's remarks (a missing runtime folder, an unusual input device) are not the player's
// business: by default none reaches the terminal, while a user's QT_LOGGING_RULES, applied after
// these rules, still shows what it asks for. Call before QApplication exists, so its own start
// is quiet too.
void SetDefaultMessageRules();

// The application's name, desktop entry and icon, the window faces, and the rule that the
// windows, not the toolkit, decide when the run ends. Call once, after QApplication exists.
void ConfigureApplication();

// Loads and shows the title window, runs the event loop until a window ends the run, then
// releases the game window (its last stop command goes to mci) and returns the loop's status.
// beforeShow sees the title window after its load, before it is shown. mci.Begin() is called
// on the event loop's turn after the title window's first paint (at the latest a second after
// the show, for a window that is never exposed).
int RunFromTitle(Mci& mci, const std::string& programDir, const std::function<void(QWidget&)>& beforeShow = {});

}  // namespace kodarashi
