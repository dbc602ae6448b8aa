// One scripted game from the title to the close, through the rules alone and through both
// windows offscreen: short enough to run under valgrind's memcheck.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/frm_main.h"
#include "desktop/frm_splash.h"
#include "fakes.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "play/window_events.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// The scroll's draw lands on row 7, column 7: grass one step below the cell right of the start.
void HideTheScrollBelowTheVillageRoad(fakes::ScriptedRandom& random) { random.values = {6.5 / 46, 6.5 / 35}; }

// Blocked, right, down onto the scroll, talk, up twice onto the village: the victory. Then a
// new game, a talk, and the countdown run out.
constexpr std::string_view kWalk = "462t88";

std::vector<std::string> ExpectedCommands(bool withTitle) {
    const std::string dir = "/opt/kodarashi\\";
    std::vector<std::string> commands;
    if (withTitle) commands = {"play kungfu.mid", "stop kungfu.mid"};
    for (const char* command : {"play ", "Stop ", "play ", "Stop ", "play ", "stop ", "stop "})
        commands.push_back(command);
    const char* tunes[] = {"uyworld.mid",  "uyworld.mid",  "lnbintro.mid", "uyworld.mid",
                           "haruumi1.mid", "haruumi1.mid", "haruumi1.mid"};
    for (std::size_t i = 0; i < 7; ++i) commands[commands.size() - 7 + i] += dir + tunes[i];
    return commands;
}

TEST(ScriptedGame, TheRulesPlayAVictoryAndADefeat) {
    GameFixture f;
    HideTheScrollBelowTheVillageRoad(f.random);
    frm_main::Form_Load(f.game);
    for (const char key : kWalk) Form_KeyPress(f.game, key);
    EXPECT_EQ(f.game.State.HasScroll, -1);
    EXPECT_FALSE(f.game.Controls.Timer1Enabled);
    Form_KeyPress(f.game, 13);
    Form_KeyPress(f.game, 'T');
    for (int tick = 0; tick < 101 && f.game.Controls.Timer1Enabled; ++tick) Timer1_Timer(f.game);
    EXPECT_EQ(f.game.Controls.LblTime, "-1");
    frm_main::Form_Unload(f.game);
    frm_main::Form_Terminate(f.game);
    EXPECT_EQ(f.mci.commands, ExpectedCommands(false));
}

TEST(ScriptedGame, BothWindowsPlayAVictoryAndADefeatFromTheTitleToTheClose) {
    GameFixture f;
    HideTheScrollBelowTheVillageRoad(f.random);
    std::unique_ptr<FrmMain> frmMain;
    bool ended = false;
    FrmSplash splash(
        f.game,
        [&]() {
            frmMain = std::make_unique<FrmMain>(f.game);
            return frmMain.get();
        },
        [&] { ended = true; });
    splash.Form_Load();
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    QTest::mouseClick(splash.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    ASSERT_NE(frmMain, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));
    QWindow* window = frmMain->windowHandle();

    for (const char key : kWalk)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(QChar(key).toUpper().unicode()), QString(QChar(key)),
                            Qt::NoModifier);
    EXPECT_EQ(frmMain->LblEquip()->text(), "Equipment: Scroll");
    EXPECT_FALSE(frmMain->Timer1().isActive());
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_T, QStringLiteral("T"), Qt::NoModifier);
    for (int tick = 0; tick < 101 && frmMain->Timer1().isActive(); ++tick)
        QMetaObject::invokeMethod(&frmMain->Timer1(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(frmMain->LblTime()->text(), "-1");
    frmMain->grab();

    EXPECT_TRUE(frmMain->close());
    frmMain.reset();
    EXPECT_FALSE(ended);  // the click's own unloading of the title window does not end the run
    EXPECT_EQ(f.mci.commands, ExpectedCommands(true));
}

}  // namespace
}  // namespace kodarashi
