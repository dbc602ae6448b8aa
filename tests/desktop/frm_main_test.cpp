// The game window on the offscreen platform: layout, painted view, keys, timers and closing.
#include "desktop/frm_main.h"

#include <QAbstractEventDispatcher>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <tuple>

#include "desktop/pictures.h"
#include "fakes.h"
#include "game/log.h"
#include "play/window_layout.h"
#include "world/map_cells.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// These tests drive the real game window over a game with recorded effects, and read the results
// off the widgets, the game state and the list of music commands. Keys enter through the window
// handle and timers are fired by hand, so a hundred seconds of play take no waiting. The fixture
// is the base class, so the game is built before the window and outlives it; a test may therefore
// destroy frm and still read what its destruction sent. Each test builds its own Window and so
// begins with a fresh game at cell (5, 5).
struct Window : GameFixture {
    // Nothing here calls show, so Form_Load has to bring the window up itself. The check is an
    // EXPECT because the fatal ASSERT macros cannot be used in a constructor.
    Window() : frm(std::make_unique<FrmMain>(game)) {
        frm->Form_Load();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    }
    // Qt numbers its letter keys by their capitals, so 't' is sent as key 84 (T) with the text
    // "t". The carriage return needs its own case, since Key_Return is not its character code.
    void Type(const QString& keys) {
        for (const QChar ch : keys) {
            const int key = ch == QLatin1Char('\r') ? int{Qt::Key_Return} : int{ch.toUpper().unicode()};
            QTest::sendKeyEvent(QTest::Click, frm->windowHandle(), Qt::Key(key), QString(ch), Qt::NoModifier);
        }
    }
    // Emits timeout directly, so the connected handlers have run when the call returns. The
    // timer's interval plays no part, and a stopped timer can be ticked too.
    void Tick(QTimer& timer, int times) {
        for (int i = 0; i < times; ++i) QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    }
    std::unique_ptr<FrmMain> frm;
};

TEST(FrmMainLayout, ControlsStandWhereTheyWereDesigned) {
    Window w;
    EXPECT_EQ(w.frm->size(), QSize(504, 399));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.frm->minimumSize(), w.frm->maximumSize());
    EXPECT_EQ(w.frm->windowTitle(), "Kodarashi");
    EXPECT_TRUE(w.frm->windowFlags() & Qt::Tool);
    // The mask covers both buttons, so the check fails if either one is there.
    EXPECT_FALSE(w.frm->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The sizes are in pixels: at 96 dots per inch 17.25 points make 23 pixels, 18 make 24 and
    // 9.75 make 13. A null family marks a control whose font is not checked.
    const struct {
        QWidget* control;
        QRect box;
        const char* family;
        int pixels;
        bool bold;
    } controls[] = {
        {w.frm->LblEquip(), {376, 88, 121, 81}, "Comic Neue", 23, false},
        {w.frm->Label1(), {368, 216, 65, 33}, "Liberation Sans", 13, true},
        {w.frm->LblTime(), {440, 208, 57, 41}, "Comic Neue", 24, true},
        {w.frm->TxtText(), {8, 256, 489, 129}, "Comic Neue", 13, true},
        {w.frm->Label2(), {152, 384, 225, 17}, "Liberation Sans Narrow", 11, false},
        {w.frm->ImgTitleThing(), {400, -120, 300, 200}, nullptr, 0, false},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(c.control->geometry(), c.box) << c.control->objectName().toStdString();
        // No control may take the focus, or it could receive keys meant for the window.
        EXPECT_EQ(c.control->focusPolicy(), Qt::NoFocus);
        if (c.family == nullptr) continue;
        // QFontInfo reports the face really used, where the font itself would only repeat what was
        // asked for.
        const QFontInfo info(c.control->font());
        EXPECT_EQ(info.family(), QString::fromLatin1(c.family)) << c.control->objectName().toStdString();
        EXPECT_EQ(info.pixelSize(), c.pixels);
        EXPECT_EQ(info.bold(), c.bold);
    }
    EXPECT_EQ(w.frm->LblEquip()->text(), "Equipment: Nothing");
    EXPECT_EQ(w.frm->Label1()->text(), "Seconds Left");
    EXPECT_EQ(w.frm->LblTime()->text(), "100");
    EXPECT_EQ(w.frm->Label1()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(w.frm->LblTime()->frameShape(), QFrame::Box);
    // The key help must fit its one line.
    const QFontMetrics help(w.frm->Label2()->font());
    EXPECT_LE(help.horizontalAdvance(w.frm->Label2()->text()), 225);
    EXPECT_LE(help.height(), 17);
    EXPECT_FALSE(w.frm->TxtText()->isEnabled());
    EXPECT_EQ(w.frm->TxtText()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The log is disabled, so it is painted from the Disabled group; a colour set for Active alone
    // would not show.
    for (auto group : {QPalette::Active, QPalette::Disabled}) {
        EXPECT_EQ(w.frm->TxtText()->palette().color(group, QPalette::Base), QColor(0, 0, 0));
        EXPECT_EQ(w.frm->TxtText()->palette().color(group, QPalette::Text), QColor(0, 0, 255));
    }
    EXPECT_EQ(w.frm->findChild<QLabel*>(QStringLiteral("ImgBB"))->isVisible(), false);
    // findChild compares names with their case, so this odd capital must match the object name. At
    // 456 the picture lies below the 399 pixels of the window.
    EXPECT_EQ(w.frm->findChild<QLabel*>(QStringLiteral("IMgVillage"))->y(), 456);
    EXPECT_EQ(w.frm->findChild<QLabel*>(QStringLiteral("ImgForest"))->y(), 392);
}

// The page draws from the same table (through the build's layout.js); a box set here by hand
// would put the two editions apart.
TEST(FrmMainLayout, EveryBoxTheTimersAndTheSizeComeFromTheCoresTable) {
    namespace wl = window_layout;
    Window w;
    EXPECT_EQ(w.frm->size(), QSize(wl::kFrmMainClient.width, wl::kFrmMainClient.height));
    // The table drives the loop, so a box added to it needs a control with the same object name.
    for (const wl::Box& box : wl::kFrmMainBoxes) {
        const QString name = QString::fromLatin1(box.name.data(), static_cast<qsizetype>(box.name.size()));
        if (name == QStringLiteral("View")) continue;  // painted, not a control
        const auto* control = w.frm->findChild<QWidget*>(name);
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->geometry(), QRect(box.x, box.y, box.width, box.height)) << name.toStdString();
    }
    EXPECT_EQ(w.frm->Timer1().interval(), wl::kTimer1IntervalMs);
    EXPECT_EQ(w.frm->Timer2().interval(), wl::kTimer2IntervalMs);
    // The table itself: a countdown of seconds, and the one redraw a second after the window opens.
    EXPECT_EQ(wl::kTimer1IntervalMs, 1000);
    EXPECT_EQ(wl::kTimer2IntervalMs, 1000);
    // The view's centre square is the player's, where the window paints the sprite.
    const QImage shown = w.frm->grab(QRect(wl::SquareLeft(0), wl::SquareTop(0), kSquarePixels, kSquarePixels))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // Two QImages are equal only if their formats are too, hence the conversion on both sides.
    EXPECT_EQ(shown,
              Pictures()[static_cast<std::size_t>(Picture::ImgDownG)].toImage().convertToFormat(QImage::Format_RGB32));
}

// Paints the view a second time, independently of the window: 7 by 7 squares of 32 pixels make
// 224. Each map code in that range must have a picture, as the optional is read directly.
QImage ExpectedView(const Game& game) {
    QImage expected(224, 224, QImage::Format_RGB32);
    expected.fill(Qt::magenta);  // what the window shows for a picture that failed to load
    QPainter painter(&expected);
    const GameState& s = game.State;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            // Map cells are counted from one and the player's place from zero, and the row comes
            // first. With the player at (5, 5) the top left square, dx = dy = -3, is row 3, column
            // 3, drawn at (0, 0). The centre shows the player in place of the map.
            const auto picture = dx == 0 && dy == 0
                                     ? std::optional<Picture>(Picture::ImgDownG)
                                     : PictureOfCode(CodeAt(s.Map, s.PlayerY + dy + 1, s.PlayerX + dx + 1));
            painter.drawPixmap((dx + 3) * 32, (dy + 3) * 32, Pictures()[static_cast<std::size_t>(*picture)]);
        }
    }
    return expected;
}

TEST(FrmMainView, ShowsThePicturesOfTheMapAroundTheStartAndKeepsThemWhenRepainted) {
    Window w;
    const QImage expected = ExpectedView(w.game);
    const QImage shown = w.frm->grab(QRect(0, 0, 224, 224)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, expected);
    w.frm->repaint();
    EXPECT_EQ(w.frm->grab(QRect(0, 0, 224, 224)).toImage().convertToFormat(QImage::Format_RGB32), expected);
}

TEST(FrmMainKeys, KeysSentToTheWindowMoveThePlayerAndReachTheVillage) {
    Window w;
    w.Type(QStringLiteral("4"));
    // West of the start is blocked, so X stays at 5. The next two keys then lead by (6, 5) to the
    // village at (6, 4).
    EXPECT_EQ(w.game.State.PlayerX, 5);
    w.Type(QStringLiteral("68"));
    EXPECT_EQ(w.game.State.PlayerX, 6);
    EXPECT_EQ(w.game.State.PlayerY, 4);
    EXPECT_TRUE(w.frm->TxtText()->toPlainText().endsWith(
        QStringLiteral("Sensei: Have you found the scroll yet?\nYou: Not yet, this is a difficult task.\n")));
    const QScrollBar* bar = w.frm->TxtText()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    w.Type(QStringLiteral("\r"));
    // Return starts the game over: the player is back at the start and the log is down to its
    // opening two lines, too short to scroll.
    EXPECT_EQ(w.game.State.PlayerX, 5);
    EXPECT_EQ(w.frm->TxtText()->toPlainText().count(QLatin1Char('\n')), 2);
    EXPECT_EQ(bar->value(), 0);
}

TEST(FrmMainKeys, NoKeyEventCanBreakTheGameOrEnterABlockedCell) {
    Window w;
    QWindow* window = w.frm->windowHandle();
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier,  Qt::ShiftModifier, Qt::ControlModifier,
                                               Qt::AltModifier, Qt::MetaModifier,  Qt::KeypadModifier};
    for (const auto modifier : modifiers) {
        for (int code = 0; code <= 255; ++code) {
            // A carriage return would restart the game and undo the walk so far; the place reached
            // carries over from one modifier to the next.
            if (code == 13) continue;
            // Qt has no key values below 32, so control characters go as an unknown key and only
            // the text carries them.
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key(code < 32 ? Qt::Key_unknown : code), QString(QChar(code)),
                                modifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key(code < 32 ? Qt::Key_unknown : code),
                                QString(QChar(code)), modifier);
        }
        for (const int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_F1, Qt::Key_F10, Qt::Key_Escape,
                              Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Up, Qt::Key_Home, Qt::Key_Menu}) {
            QTest::keyClick(window, Qt::Key(key), modifier);
        }
        const auto code = CodeAt(w.game.State.Map, w.game.State.PlayerY + 1, w.game.State.PlayerX + 1);
        // The player begins on (5, 5) without having stepped there, so that cell is accepted
        // whatever its code.
        EXPECT_TRUE(IsPassable(code) || (w.game.State.PlayerX == 5 && w.game.State.PlayerY == 5));
    }
    // Auto-repeat walks like separate presses.
    w.Type(QStringLiteral("\r"));
    // Two presses with no release between them, the second flagged as a repeat, must take the
    // player from row 5 to row 7.
    for (int i = 0; i < 2; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"), i > 0);
        QCoreApplication::sendEvent(w.frm.get(), &press);
    }
    EXPECT_EQ(w.game.State.PlayerY, 7);
    // Control chords are no characters: Ctrl+M would otherwise be a carriage return.
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_M, QStringLiteral("\r"), Qt::ControlModifier);
    // A restart would have put the player back on row 5.
    EXPECT_EQ(w.game.State.PlayerY, 7);
}

// What the key press handler was given, read off the game: the player's cell and facing, and the log.
std::tuple<int, int, int, std::string> Outcome(const Window& w) {
    const GameState& s = w.game.State;
    return {s.PlayerX, s.PlayerY, static_cast<int>(s.Facing), w.game.Controls.TxtText};
}

// The arrow keys and the pad with Num Lock off type nothing, and characters beyond the game's
// 8-bit set were dropped: each must reach the handler as the character named beside it.
TEST(FrmMainKeys, KeysWithoutAnEightBitCharacterArriveAsTheCharacterTheyStandFor) {
    // For the up arrow, both windows first walk "26" to (6, 6); then one gets Key_Up with no text
    // and the other types "8", and the two must end alike. An empty same means the key must change
    // nothing.
    const struct {
        const char* name;
        const char* walk;  // to a cell where the key shows: "26" free on all sides, "68" the village
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        const char* same;  // what typing it must equal; empty: as if nothing was typed
    } cases[] = {
        {"up arrow", "26", Qt::Key_Up, Qt::NoModifier, {}, "8"},
        {"down arrow", "26", Qt::Key_Down, Qt::NoModifier, {}, "2"},
        {"left arrow", "26", Qt::Key_Left, Qt::NoModifier, {}, "4"},
        {"right arrow", "26", Qt::Key_Right, Qt::NoModifier, {}, "6"},
        {"pad 8, Num Lock off", "26", Qt::Key_Up, Qt::KeypadModifier, {}, "8"},
        {"pad 2, Num Lock off", "26", Qt::Key_Down, Qt::KeypadModifier, {}, "2"},
        {"pad 4, Num Lock off", "26", Qt::Key_Left, Qt::KeypadModifier, {}, "4"},
        {"pad 6, Num Lock off", "26", Qt::Key_Right, Qt::KeypadModifier, {}, "6"},
        {"pad 5, Num Lock off", "68", Qt::Key_Clear, Qt::KeypadModifier, {}, "5"},
        {"pad 7, Num Lock off", "68", Qt::Key_Home, Qt::KeypadModifier, {}, "7"},
        {"pad 8, Num Lock on", "26", Qt::Key_8, Qt::KeypadModifier, QStringLiteral("8"), "8"},
        {"euro sign", "68", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20AC"), "?"},
        {"Cyrillic letter", "68", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u0436"), "?"},
        {"one character in two UTF-16 units", "68", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\U0001F600"), "?"},
        {"Home key", "68", Qt::Key_Home, Qt::NoModifier, {}, ""},
        {"Control and up arrow", "26", Qt::Key_Up, Qt::ControlModifier, {}, ""},
    };
    for (const auto& c : cases) {
        Window key;
        key.Type(QString::fromLatin1(c.walk));
        const auto before = Outcome(key);
        QTest::sendKeyEvent(QTest::Click, key.frm->windowHandle(), c.key, c.text, c.modifiers);
        // A second window repeats the same walk, so the last key is the one difference between the
        // two.
        Window typed;
        typed.Type(QString::fromLatin1(c.walk));
        typed.Type(QString::fromLatin1(c.same));
        EXPECT_EQ(Outcome(key), Outcome(typed)) << c.name;
        // The character itself must show, or the comparison could not tell it from nothing.
        if (*c.same != '\0') {
            EXPECT_NE(Outcome(typed), before) << c.name;
        }
    }
}

// The countdown passes zero before it ends: tick 100 shows 0 with the timer still running, and
// only tick 101 shows -1, stops the timer and logs the last line.
TEST(FrmMainTimers, TheCaptionAfterOneHundredAndOneHundredAndOneTicks) {
    Window w;
    w.Tick(w.frm->Timer1(), 100);
    EXPECT_EQ(w.frm->LblTime()->text(), "0");
    EXPECT_TRUE(w.frm->Timer1().isActive());
    w.Tick(w.frm->Timer1(), 1);
    EXPECT_EQ(w.frm->LblTime()->text(), "-1");
    EXPECT_FALSE(w.frm->Timer1().isActive());
    EXPECT_TRUE(w.frm->TxtText()->toPlainText().endsWith(QStringLiteral("You: My only hope is through Seppuku!\n")));
    w.Type(QStringLiteral("\r"));
    EXPECT_TRUE(w.frm->Timer1().isActive());
    EXPECT_EQ(w.frm->LblTime()->text(), "100");
}

TEST(FrmMainTimers, Timer2RepaintsOnceThenStops) {
    Window w;
    EXPECT_TRUE(w.frm->Timer2().isActive());
    // The recorder stands in front of the window and notes the calls the game makes, so the
    // repaint can be counted.
    fakes::RecordingFrontEnd seen(w.frm.get());
    w.game.Front = &seen;
    w.Tick(w.frm->Timer2(), 1);
    // The recorder is destroyed before the window, and the window still has a key to handle, so
    // the pointer must go back to it.
    w.game.Front = w.frm.get();
    // One paint for each of the 7 by 7 squares.
    EXPECT_EQ(seen.Count("paint "), 49u);
    EXPECT_FALSE(w.frm->Timer2().isActive());
    // A restart sets Timer1 going again but must leave Timer2 stopped.
    w.Type(QStringLiteral("\r"));
    EXPECT_FALSE(w.frm->Timer2().isActive());
}

TEST(FrmMainClose, ClosingSendsTheStopCommandFromUnloadAndFromTerminate) {
    Window w;
    // Fatal, because the next line reads the first command.
    ASSERT_EQ(w.mci.commands.size(), 1u);
    EXPECT_EQ(w.mci.commands[0], "play /opt/kodarashi\\uyworld.mid");
    EXPECT_TRUE(w.frm->close());
    EXPECT_EQ(w.mci.commands.size(), 2u);
    // Closing has sent one stop already; destroying the window sends another, which makes three
    // commands with the opening play.
    w.frm.reset();
    EXPECT_EQ(w.mci.commands,
              (std::vector<std::string>{"play /opt/kodarashi\\uyworld.mid", "stop /opt/kodarashi\\uyworld.mid",
                                        "stop /opt/kodarashi\\uyworld.mid"}));
}

// Guards against a window destroyed by another client leaving the game running unseen.
TEST(FrmMainClose, AWindowDestroyedByAnotherClientClosesAsByItsCloseBox) {
    Window w;
    // The event is made by hand and passed to the native filters under the name Qt gives xcb
    // events, so the test needs no X server.
    xcb_destroy_notify_event_t destroyed{};
    destroyed.response_type = XCB_DESTROY_NOTIFY;
    destroyed.event = destroyed.window = static_cast<xcb_window_t>(w.frm->internalWinId());
    // A zero id would mean there is no native window for the event to name.
    ASSERT_NE(destroyed.window, 0u);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &destroyed, &result);
    // Gives queued events their turn before the window's visibility is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.frm->isVisible());
    w.frm.reset();
    EXPECT_EQ(w.mci.commands,
              (std::vector<std::string>{"play /opt/kodarashi\\uyworld.mid", "stop /opt/kodarashi\\uyworld.mid",
                                        "stop /opt/kodarashi\\uyworld.mid"}));
}

TEST(FrmMainLog, ShowsTheLogWithoutCarriageReturnsAndScrollsToEachNewLine) {
    Window w;
    w.frm->TxtText()->resize(489, 129);
    for (int i = 0; i < 40; ++i) w.Type(QStringLiteral("t"));
    QString expected = QString::fromLatin1(w.game.Controls.TxtText.c_str());
    // The game ends its lines with a carriage return and a line feed, while the text box gives
    // back line feeds alone.
    expected.remove(QLatin1Char('\r'));
    EXPECT_EQ(w.frm->TxtText()->toPlainText(), expected);
    const QScrollBar* bar = w.frm->TxtText()->verticalScrollBar();
    // Without something to scroll, the next check would compare zero with zero.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// With the end in view the log kept a whole row empty under the caret's row, so it showed one
// line fewer than its box holds and scrolled the first story line out of a log that fitted.
TEST(FrmMainLog, WithTheEndInViewEveryWholeRowAboveTheCaretsRowHoldsText) {
    Window w;
    QPlainTextEdit* log = w.frm->TxtText();
    const int row = QFontMetrics(log->font()).lineSpacing();
    const int height = log->viewport()->height();
    // With at least five rows the loop below runs to 15 lines or more, from a log that fits its
    // box to one about three times as high.
    ASSERT_GE(height / row, 5);
    for (int lines = 3; lines <= 3 * height / row; ++lines) {
        AppendLog(w.game, "line " + std::to_string(lines));
        w.Type(QStringLiteral("5"));  // any key brings the window in line with the log
        // The top of the caret's row, measured within the viewport; the two checks after it want
        // that row wholly in view.
        const int caret = log->cursorRect().top();
        const std::string at = std::to_string(lines) + " lines";
        EXPECT_GE(caret, 0) << at;
        EXPECT_LE(caret + row, height) << at;
        // Climbs row by row from just above the caret and probes the middle of each. It ends when
        // a row's top would be cut off, so a partly visible row is not asked for text.
        for (int top = caret - row; top >= 0; top -= row) {
            EXPECT_FALSE(log->cursorForPosition(QPoint(10, top + row / 2)).block().text().isEmpty()) << at;
        }
        // A log that is not scrolled may leave rows empty below its end, so only a scrolled one is
        // held to this. With rows of 15 in a height of 125, a caret at 105 passes (135 > 125), but
        // one at 90 fails, since a whole row fits beneath it.
        if (log->verticalScrollBar()->value() > 0) {
            EXPECT_GT(caret + 2 * row, height) << at << ": a whole row left empty under the caret's";
        }
    }
}

}  // namespace
}  // namespace kodarashi
