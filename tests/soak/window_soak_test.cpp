// A hundred thousand random keys and ticks through the real game window on the offscreen platform.
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include "desktop/frm_main.h"
#include "desktop/pictures.h"
#include "event_mix.h"
#include "fakes.h"
#include "invariants.h"
#include "world/map_cells.h"

namespace kodarashi::soak {
namespace {

// The key a keyboard would report with each character code.
Qt::Key KeyOf(std::int16_t code) {
    switch (code) {
        case 8: return Qt::Key_Backspace;
        case 9: return Qt::Key_Tab;
        case 13: return Qt::Key_Return;
        case 27: return Qt::Key_Escape;
        default: break;
    }
    if (code < 32 || code == 127) return Qt::Key_unknown;
    return Qt::Key(QChar(code).toUpper().unicode());
}

QString FromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The view as the map and the facing say it must look; magenta where a picture is missing.
QImage ExpectedView(const GameState& s) {
    QImage expected(224, 224, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter painter(&expected);
    constexpr Picture kFacings[] = {Picture::ImgDownG, Picture::ImgUpG, Picture::ImgLG, Picture::ImgRG};
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            std::optional<Picture> picture;
            if (dx == 0 && dy == 0) {
                const int facing = static_cast<int>(s.Facing);
                if (facing >= 1 && facing <= 4) picture = kFacings[facing - 1];
            } else {
                picture = PictureOfCode(CodeAt(s.Map, s.PlayerY + dy + 1, s.PlayerX + dx + 1));
            }
            const QRect square((dx + 3) * 32, (dy + 3) * 32, 32, 32);
            const QPixmap* pixmap = picture ? &Pictures()[static_cast<std::size_t>(*picture)] : nullptr;
            if (pixmap == nullptr || pixmap->isNull()) {
                painter.fillRect(square, Qt::magenta);
            } else {
                painter.drawPixmap(square, *pixmap);
            }
        }
    }
    return expected;
}

// Where two texts part, with a little of each from there; empty when they are equal.
std::string FirstDifference(const QString& shown, const QString& expected) {
    if (shown == expected) return {};
    qsizetype at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
    return "the texts part at character " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           ": shown '" + shown.mid(at, 60).toStdString() + "', expected '" + expected.mid(at, 60).toStdString() + "'";
}

// The first pixel that differs, and how many do; empty when the pictures are equal.
std::string PixelDifference(const QImage& shown, const QImage& expected) {
    if (shown == expected) return {};
    if (shown.size() != expected.size()) return "the view is not 224x224";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (shown.pixel(x, y) == expected.pixel(x, y)) continue;
            if (count++ == 0) first = QPoint(x, y);
        }
    }
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first.x()) + ", " +
           std::to_string(first.y()) + ") in view square (" + std::to_string(first.x() / 32) + ", " +
           std::to_string(first.y() / 32) + ")";
}

TEST(WindowSoak, EveryInvariantAndTheShownLogAndViewHoldThroughAHundredThousandEvents) {
    const std::uint32_t seed = SoakSeed();
    const long events = SoakEvents(100'000, 50'000);
    constexpr long kCheckpoint = 10'000;
    // QTest's key click runs the event loop after the press and after the release, and the
    // repaint that comes with it costs the offscreen platform far more than the game's own
    // work. Every 100th key goes that way; the rest enter the window through the same call,
    // delivered at once, and their repaints gather until the next turn of the loop.
    constexpr long kLoopEvery = 100;
    SCOPED_TRACE("KODARASHI_SOAK_SEED=" + std::to_string(seed));

    fakes::RecordingMci mci;
    ClockRandom random;
    Game game(mci, random, "/opt/kodarashi");
    FrmMain frm(game);
    // The soak decides when the clock ticks, so a slow machine sees the same run as a fast one.
    frm.Timer1().setInterval(std::numeric_limits<int>::max());
    frm.Timer2().setInterval(std::numeric_limits<int>::max());
    frm.Form_Load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    QMetaObject::invokeMethod(&frm.Timer2(), "timeout", Qt::DirectConnection);
    QWindow* window = frm.windowHandle();
    ASSERT_NE(window, nullptr);

    Invariants invariants(game, mci.commands);
    ASSERT_EQ(invariants.CheckStart(), "");

    EventMix mix(seed);
    for (long i = 1; i <= events; ++i) {
        const bool running = frm.Timer1().isActive();
        if (running != game.Controls.Timer1Enabled)
            FAIL() << "event " << i << ": the window's timer " << (running ? "runs" : "stopped") << " against the game";
        const Event event = mix.Next(game.State, running);
        if (event.tick) {
            QMetaObject::invokeMethod(&frm.Timer1(), "timeout", Qt::DirectConnection);
        } else if (i % kLoopEvery == 0) {
            QTest::sendKeyEvent(QTest::Click, window, KeyOf(event.key), QString(QChar(event.key)), Qt::NoModifier);
        } else {
            const QString text(QChar(event.key));
            qt_handleKeyEvent(window, QEvent::KeyPress, KeyOf(event.key), Qt::NoModifier, text);
            qt_handleKeyEvent(window, QEvent::KeyRelease, KeyOf(event.key), Qt::NoModifier, text);
        }
        const std::string fault = invariants.Check(event);
        if (!fault.empty()) FAIL() << "event " << i << " (" << Describe(event) << "): " << fault;
        if (frm.LblTime()->text() != FromLatin1(game.Controls.LblTime) ||
            frm.LblEquip()->text() != FromLatin1(game.Controls.LblEquip))
            FAIL() << "event " << i << " (" << Describe(event) << "): the labels show '"
                   << frm.LblTime()->text().toStdString() << "' and '" << frm.LblEquip()->text().toStdString() << "'";

        if (i % kCheckpoint != 0 && i != events) continue;
        QCoreApplication::processEvents();
        QString log = FromLatin1(game.Controls.TxtText);
        log.remove(QLatin1Char('\r'));
        ASSERT_EQ(FirstDifference(frm.TxtText()->toPlainText(), log), "") << "event " << i << ": the log control";
        const QImage shown = frm.grab(QRect(0, 0, 224, 224)).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(PixelDifference(shown, ExpectedView(game.State)), "")
            << "event " << i << ": the view at (row " << game.State.PlayerY + 1 << ", column " << game.State.PlayerX + 1
            << ")";
    }

    ExpectEveryEnding(invariants.outcomes(), events);
}

}  // namespace
}  // namespace kodarashi::soak
