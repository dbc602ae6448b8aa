// The program's run from the title window to its end, shared by the game and its benchmarks.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/frm_splash.h"
#include "game/mci.h"
#include "play/key_input.h"

namespace kodarashi {

// The fewest descriptors, the least address space and the fewest processes of the user's the
// game plays in, with its game window open and a tune sounding: below them the toolkit or the
// sound library hangs, freezes or crashes inside itself. Measured under Xvfb with a sound server:
// the game window crashed in the sound library's event loop at 12 to 16 descriptors and played at
// 17 to 24 (a desktop session holds a few more connections: the floor leaves room for them);
// with FitAddressLimit it played, silent where the sound server's shared memory found no room,
// at every address-space limit from 120 MiB up; a thread that cannot start froze the game window
// at up to 8 processes.
inline constexpr std::uint64_t kFewestDescriptors = 24;
inline constexpr std::uint64_t kLeastAddressSpace = std::uint64_t{120} << 20;
inline constexpr std::uint64_t kFewestProcesses = 32;

// One line saying that the game cannot start under these limits (the soft RLIMIT_NOFILE,
// RLIMIT_AS and RLIMIT_NPROC, which binds no one with root's powers; RLIM_INFINITY for none), or
// empty when it can.
std::string LimitsRefusal(std::uint64_t descriptors, std::uint64_t addressSpace, std::uint64_t processes);
// The same for the limits this process runs under.
std::string LimitsRefusal();

// Under an address-space limit, every thread's memory reserves less of it: one malloc arena for
// all threads (each further one reserves 64 MiB) and 2 MiB stacks (8 MiB by default). Without
// the room, the toolkit's painting threads do not start and a window's painting waits for them
// for ever. Before any thread starts; nothing without a limit.
void FitAddressLimit();

// The toolkit's remarks (a missing runtime folder, an unusual input device) are not the player's
// business: by default none reaches the terminal, while a user's QT_LOGGING_RULES, applied after
// these rules, still shows what it asks for. Call before QApplication exists, so its own start
// is quiet too.
void SetDefaultMessageRules();

// The application's name, desktop entry and icon, the window faces, and the rule that the
// windows, not the toolkit, decide when the run ends. Call once, after QApplication exists.
void ConfigureApplication();

// The run's two windows: the title window, whose click creates the game window this holds (the
// rules then load it). endProgram ends the run.
class TitleAndGame {
public:
    TitleAndGame(Game& game, std::function<void()> endProgram);
    ~TitleAndGame();

    FrmSplash& title() { return frmSplash_; }
    // Null until the title's click.
    FrmMain* game() { return frmMain_.get(); }
    // Releases the game window (its release sends its last stop command).
    void ReleaseGame();
    // A controller's key: the game window's once it is there; Start or the south button click the
    // title before.
    void ControllerKey(KeyInput key);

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
