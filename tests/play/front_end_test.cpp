// What the rules tell the front end to show, call by call: a front end that keeps nothing of its
// own shows exactly these.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "play/new_game.h"
#include "play/window_events.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;
using fakes::kNewLine;

// The calls but the paints, which are counted apart.
std::vector<std::string> Shown(const fakes::RecordingFrontEnd& front) {
    std::vector<std::string> shown;
    for (const std::string& call : front.calls) {
        if (!call.starts_with("paint ")) shown.push_back(call);
    }
    return shown;
}

TEST(FrontEndCalls, EachChangeIsToldOnceInTheOrderTheRulesMakeIt) {
    GameFixture f;
    Init_Game(f.game);
    const std::string line1 = std::string(kStoryLine1) + std::string(kNewLine);
    const std::string line2 = std::string(kStoryLine2) + std::string(kNewLine);
    // Timer1 starts enabled: enabling it again is no change.
    EXPECT_EQ(Shown(f.front), (std::vector<std::string>{"show", "caption LblEquip Equipment: Nothing", "log= ",
                                                        "log= " + line1, "log+ " + line2, "caption LblTime 100"}));
    EXPECT_EQ(f.front.Count("paint "), 49u);
    EXPECT_EQ(f.front.calls.back(), "paint 0 0 ImgDownG") << "the player's sprite goes on last";

    f.front.calls.clear();
    Timer1_Timer(f.game);
    EXPECT_EQ(Shown(f.front), (std::vector<std::string>{"caption LblTime 99"}));

    f.game.Controls.LblTime = "0";
    f.front.calls.clear();
    Timer1_Timer(f.game);
    const std::vector<std::string> lost = Shown(f.front);
    // Each line added (which puts the caret at the start, as a text box's text does) shows the end.
    EXPECT_EQ(lost, (std::vector<std::string>{"caption LblTime -1", "Timer1 off",
                                              "log+ You: Oh no! I am too late! I have failed.\r\n", "caret end",
                                              "log+ You: My only hope is through Seppuku!\r\n", "caret end"}));

    f.front.calls.clear();
    Form_KeyPress(f.game, 13);
    EXPECT_EQ(Shown(f.front).back(), "Timer1 on") << "a new game starts the countdown again";
    EXPECT_EQ(Shown(f.front).front(), "caption LblEquip Equipment: Nothing") << "the window already shows";
}

// Records the title's click, step by step, with the media commands between the steps.
class RecordingWindows final : public Windows {
public:
    explicit RecordingWindows(GameFixture& f) : f_(f) {}
    void Load(Window window) override { Note("load", window); }
    void Show(Window window) override { Note("show", window); }
    void Hide(Window window) override { Note("hide", window); }
    void Unload(Window window) override { Note("unload", window); }
    std::vector<std::string> steps;

private:
    void Note(const char* verb, Window window) {
        for (; seenCommands_ < f_.mci.commands.size(); ++seenCommands_) steps.push_back(f_.mci.commands[seenCommands_]);
        steps.push_back(std::string(verb) + " " + std::string(WindowName(window)));
    }
    GameFixture& f_;
    std::size_t seenCommands_ = 0;
};

TEST(TitleClick, StopsTheTuneHidesLoadsTheGameShowsItAndUnloads) {
    GameFixture f;
    frm_splash::Form_Load(f.game);
    f.mci.commands.clear();
    RecordingWindows windows(f);
    frm_splash::Form_Click(f.game, windows);
    EXPECT_EQ(windows.steps,
              (std::vector<std::string>{"stop kungfu.mid", "hide FrmSplash", "load FrmMain",
                                        "play /opt/kodarashi\\uyworld.mid", "show FrmMain", "unload FrmSplash"}));
    EXPECT_EQ(f.front.Count("show"), 1u) << "the new game shows the game window as it loads";
}

}  // namespace
}  // namespace kodarashi
