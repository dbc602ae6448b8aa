// Paints the desktop game window's view for a given game state and writes its 224x224 RGBA pixels.
//
// Usage: desktop_view OUT.rgba < STATE, where STATE is the 36 map rows, one a line, then a line
// "PlayerX PlayerY Facing". The web edition's browser test compares the page's view with this.
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "desktop/frm_main.h"
#include "game/game.h"
#include "play/view.h"
#include "sound/media_router.h"
#include "world/random.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: desktop_view OUT.rgba < STATE\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    kodarashi::SilentMci mci;
    kodarashi::ClockRandom random;
    kodarashi::Game game(mci, random, "/x");
    kodarashi::FrmMain window(game);
    window.Form_Load();

    kodarashi::GameState& state = game.State;
    for (std::size_t row = 0; row < 36; ++row) {
        if (!std::getline(std::cin, state.Map[row]) || state.Map[row].size() != 46) {
            std::fputs("desktop_view: the state needs 36 rows of 46 codes\n", stderr);
            return 1;
        }
    }
    int x = 0, y = 0, facing = 0;
    if (!(std::cin >> x >> y >> facing)) {
        std::fputs("desktop_view: the state needs a line \"PlayerX PlayerY Facing\"\n", stderr);
        return 1;
    }
    state.PlayerX = static_cast<std::int16_t>(x);
    state.PlayerY = static_cast<std::int16_t>(y);
    state.Facing = static_cast<kodarashi::Facing>(facing);
    kodarashi::Draw_Position(game);

    const QImage view = window.grab(QRect(0, 0, 224, 224)).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (view.width() != 224 || view.height() != 224) {
        std::fputs("desktop_view: the window gave no 224x224 view\n", stderr);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    for (int row = 0; row < 224; ++row) out.write(reinterpret_cast<const char*>(view.constScanLine(row)), 224 * 4);
    return out ? 0 : 1;
}
