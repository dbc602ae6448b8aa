// The title window: its tune, where a click counts, and how it hands over to the game window.
#include "desktop/frm_splash.h"

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/frm_main.h"
#include "desktop/start.h"
#include "fakes.h"
#include "play/window_layout.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

struct Title : GameFixture {
    Title() {
        splash = std::make_unique<FrmSplash>(
            game,
            [this]() {
                main = std::make_unique<FrmMain>(game);
                return main.get();
            },
            [this] { ++ended; });
        splash->Form_Load();
        splash->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(splash.get()));
    }
    std::unique_ptr<FrmMain> main;
    std::unique_ptr<FrmSplash> splash;
    int ended = 0;
};

// The run as the program makes it: the media layer may start loading only once the title
// window is on the screen, and must be told so, or the game would stay silent.
TEST(RunFromTitle, TellsTheMediaLayerToBeginOnceAfterTheTitlesFirstPaint) {
    struct Watch final : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    } watch;
    struct Media final : Mci {
        std::uint32_t SendString(std::string_view command) override {
            commands.emplace_back(command);
            return kMciOk;
        }
        void Begin() {
            ++begun;
            paintedFirst = watch != nullptr && watch->painted;
            if (title != nullptr) QTimer::singleShot(50, title, [t = title] { t->close(); });
        }
        std::vector<std::string> commands;
        int begun = 0;
        bool paintedFirst = false;
        Watch* watch = nullptr;
        QWidget* title = nullptr;
    } media;
    media.watch = &watch;
    QObject guard;  // ends the run if nothing else does, and goes with this test
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::quit(); });
    const int status = RunFromTitle(
        media, "/opt/kodarashi", [&] { media.Begin(); },
        [&](QWidget& title) {
            title.installEventFilter(&watch);
            media.title = &title;
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(media.begun, 1);
    EXPECT_TRUE(media.paintedFirst);
    // The title tune was asked for before, and no game window was made after it.
    EXPECT_EQ(media.commands, std::vector<std::string>{"play kungfu.mid"});
}

TEST(FrmSplash, IsAWhiteFixedToolWindowWithItsCaptionBelowThePicture) {
    Title t;
    EXPECT_EQ(t.splash->size(), QSize(297, 260));
    EXPECT_EQ(t.splash->minimumSize(), t.splash->maximumSize());
    EXPECT_TRUE(t.splash->windowFlags() & Qt::Tool);
    EXPECT_EQ(t.splash->windowTitle(), "Kodarashi");
    EXPECT_EQ(t.splash->Label1()->geometry(), QRect(8, 200, 153, 57));
    // The same boxes as the core's table, which the page's title pane is drawn from.
    const auto& label = window_layout::kSplashLabel1;
    EXPECT_EQ(t.splash->Label1()->geometry(), QRect(label.x, label.y, label.width, label.height));
    EXPECT_EQ(t.splash->size(), QSize(window_layout::kFrmSplashClient.width, window_layout::kFrmSplashClient.height));
    EXPECT_EQ(t.splash->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(FrmSplash, TheCommandsFromStartToTheFirstKeyOfTheGame) {
    Title t;
    EXPECT_EQ(t.mci.commands, (std::vector<std::string>{"play kungfu.mid"}));
    QTest::mouseClick(t.splash->windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    ASSERT_NE(t.main, nullptr);
    EXPECT_TRUE(t.main->isVisible());
    EXPECT_FALSE(t.splash->isVisible());
    EXPECT_EQ(t.ended, 0);
    EXPECT_EQ(t.game.State.CurrentTune, "uyworld.mid");
    QTest::keyClick(t.main->windowHandle(), Qt::Key_6, Qt::NoModifier);
    EXPECT_EQ(t.mci.commands,
              (std::vector<std::string>{"play kungfu.mid", "stop kungfu.mid", "play /opt/kodarashi\\uyworld.mid"}));
    EXPECT_EQ(t.game.State.PlayerX, 6);
}

TEST(FrmSplash, AClickOnTheWhiteGroundCountsAClickOnTheCaptionDoesNot) {
    {
        Title t;
        QTest::mouseClick(t.splash->Label1(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(t.main, nullptr);
        EXPECT_EQ(t.mci.commands.size(), 1u);
        EXPECT_TRUE(t.splash->isVisible());
    }
    {
        Title t;
        QTest::mouseClick(t.splash->windowHandle(), Qt::LeftButton, {}, QPoint(250, 240));
        EXPECT_NE(t.main, nullptr);
    }
}

TEST(FrmSplash, KeysAndOtherButtonsDoNothing) {
    Title t;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_6, Qt::Key_T, Qt::Key_Escape})
        QTest::keyClick(t.splash->windowHandle(), key);
    QTest::mouseClick(t.splash->windowHandle(), Qt::RightButton, {}, QPoint(150, 100));
    EXPECT_EQ(t.main, nullptr);
    EXPECT_EQ(t.mci.commands.size(), 1u);
}

TEST(FrmSplash, ClosingItEndsTheRunWithoutTheGameOrAStopCommand) {
    Title t;
    EXPECT_TRUE(t.splash->close());
    EXPECT_EQ(t.ended, 1);
    EXPECT_EQ(t.main, nullptr);
    EXPECT_EQ(t.mci.commands, (std::vector<std::string>{"play kungfu.mid"}));
}

}  // namespace
}  // namespace kodarashi
