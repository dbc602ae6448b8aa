// The program's run from the title window to its end, shared by the game and its benchmarks.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/frm_splash.h"
#include "game/mci.h"

namespace kodarashi {

// The fewest descriptors and the least address space the game starts in: below them the
// toolkit or the sound library hangs or crashes inside itself. Measured under Xvfb, the game
// failed at 12 descriptors and at 130,000 KB and played at 13 and at 140,000 KB; the floors are
// at or under the highest limit that failed, so no limit the game might start under is refused.
inline constexpr std::uint64_t kFewestDescriptors = 12;
inline constexpr std::uint64_t kLeastAddressSpace = std::uint64_t{120} << 20;

// One line saying that the game cannot start under these limits (the soft RLIMIT_NOFILE and
// RLIMIT_AS; RLIM_INFINITY for none), or empty when it can.
std::string LimitsRefusal(std::uint64_t descriptors, std::uint64_t addressSpace);
// The same for the limits this process runs under.
std::string LimitsRefusal();

// The toolkit's remarks (a missing runtime folder, an unusual input device) are not the player's
// business: by default none reaches the terminal, while a user's QT_LOGGING_RULES, applied after
// these rules, still shows what it asks for. Call before QApplication exists, so its own start
// is quiet too.
void SetDefaultMessageRules();

// The application's name, desktop entry and icon, the window faces, and the rule that the
// windows, not the toolkit, decide when the run ends. Call once, after QApplication exists.
void ConfigureApplication();

// The run's two windows: the title window, whose click creates and loads the game window this
// holds. endProgram ends the run.
class TitleAndGame {
public:
    TitleAndGame(Game& game, std::function<void()> endProgram);
    ~TitleAndGame();

    FrmSplash& title() { return frmSplash_; }
    // Null until the title's click.
    FrmMain* game() { return frmMain_.get(); }
    // Releases the game window (its release sends its last stop command).
    void ReleaseGame();

private:
    std::unique_ptr<FrmMain> frmMain_;
    FrmSplash frmSplash_;
};

// Loads and shows the title window, runs the event loop until a window ends the run, then
// releases the game window (its last stop command goes to mci) and returns the loop's status.
// beforeShow sees the title window after its load, before it is shown. begin (the media layer's
// cue to start its own loading) is called once, on the event loop's turn after the title window's
// first paint (at the latest a second after the show, for a window that is never exposed).
int RunFromTitle(Mci& mci, const std::string& programDir, const std::function<void()>& begin = {},
                 const std::function<void(QWidget&)>& beforeShow = {});

}  // namespace kodarashi
