// Key to repainted view through the real game window, and a talk key to repainted log.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include <string>

#include "desktop/fonts.h"
#include "desktop/frm_main.h"
#include "game/log.h"
#include "key_timing.h"
#include "offscreen_messages.h"
#include "play/talk.h"
#include "sound/media_router.h"
#include "walk.h"
#include "world/random.h"

namespace {

// Nobody stands above the player there, so every "t" adds one line to the log.
bool PlaceWhereNobodyTalks(kodarashi::Game& game) {
    const auto spot = bench::WalkableStep(game);
    if (!spot) return false;
    bench::PlaceAt(game, spot->first, spot->second);
    return true;
}

int LogLines(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--log-lines") return QByteArray(argv[i + 1]).toInt();
    }
    return -1;
}

}  // namespace

// Without --log-lines: steps back and forth, timing each key to the end of the view's
// repaint. With --log-lines N: the log first gets N lines, then each "t" is timed to the
// end of the log's repaint.
int main(int argc, char** argv) {
    const int presses = bench::Presses(argc, argv, 2000);
    const int logLines = LogLines(argc, argv);
    kodarashi::fakes::QuietOffscreenRaise();
    QApplication app(argc, argv);
    kodarashi::RegisterFontSubstitutions();
    kodarashi::SilentMci mci;
    kodarashi::ClockRandom random;
    kodarashi::Game game(mci, random, QCoreApplication::applicationDirPath().toStdString());
    kodarashi::FrmMain frm(game);
    frm.Form_Load();
    if (!QTest::qWaitForWindowExposed(&frm)) return 1;
    // The countdown and the one-off redraw would paint on their own in the middle of the run.
    frm.Timer1().stop();
    frm.Timer2().stop();
    game.Controls.Timer1Enabled = false;
    game.Controls.Timer2Enabled = false;
    if (!PlaceWhereNobodyTalks(game)) return 1;

    if (logLines < 0) {
        const std::vector<bench::Key> keys{{Qt::Key_6, QStringLiteral("6")}, {Qt::Key_4, QStringLiteral("4")}};
        bench::TimeKeys(frm.windowHandle(), &frm, keys, 200);  // warm the caches and the glyphs
        return bench::Report("game_key_to_view", bench::TimeKeys(frm.windowHandle(), &frm, keys, presses), presses) ? 0
                                                                                                                    : 1;
    }
    const std::string line(kodarashi::kNobodyThere);
    for (int i = 0; i < logLines; ++i) kodarashi::AppendLog(game, line);
    // A key the game ignores still brings the window in line with the game's data.
    const std::vector<bench::Key> idle{{Qt::Key_X, QStringLiteral("x")}};
    bench::TimeKeys(frm.windowHandle(), frm.TxtText()->viewport(), idle, 1);
    const std::vector<bench::Key> talk{{Qt::Key_T, QStringLiteral("t")}};
    bench::TimeKeys(frm.windowHandle(), frm.TxtText()->viewport(), talk, 20);
    const std::string name = "game_talk_to_log_" + std::to_string(logLines);
    const auto micros = bench::TimeKeys(frm.windowHandle(), frm.TxtText()->viewport(), talk, presses);
    return bench::Report(name.c_str(), micros, presses) ? 0 : 1;
}
