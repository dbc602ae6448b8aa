// Renders the 36 embedded pictures on one sheet and the whole island drawn with them on another;
// on request also the title window and the game window as a player first sees them.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>

#include <cstdio>

#include "desktop/fonts.h"
#include "desktop/frm_main.h"
#include "desktop/frm_splash.h"
#include "desktop/pictures.h"
#include "desktop/start.h"
#include "sound/media_router.h"
#include "world/map_rows.h"
#include "world/random.h"

using namespace kodarashi;

namespace {

// Paints everything in memory with Qt and writes each image as a PNG. The Picture values double as
// indexes into the table from Pictures(), which Sheet walks in order and Island reaches through
// the map's codes. SaveWindows instead builds a real game with silent sound and grabs its two
// windows. The main function needs the QApplication alive before any of these run, and stops at
// the first image that can't be saved.
constexpr int kScale = 3;
constexpr int kColumns = 6;
constexpr int kCell = 32 * kScale + 24;

QImage Sheet() {
    // Rounds up, so a part-filled last row still gets its space: 36 pictures give (36 + 5) / 6 = 6
    // rows, and a 37th would open a seventh.
    const int rows = static_cast<int>((kPictureCount + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kCell + 16, rows * (kCell + 16) + 16, QImage::Format_RGB32);
    sheet.fill(QColor(96, 96, 96));
    QPainter painter(&sheet);
    // Without smoothing each source pixel becomes a clean 3x3 block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const auto& pictures = Pictures();
    for (std::size_t i = 0; i < kPictureCount; ++i) {
        const int x = 8 + static_cast<int>(i % kColumns) * kCell;
        // Rows step by 136: picture 7 is in column 1 of row 1, at x = 8 + 120 and y = 8 + 136.
        const int y = 8 + static_cast<int>(i / kColumns) * (kCell + 16);
        const Picture picture = static_cast<Picture>(i);
        painter.drawPixmap(QRect(x, y, 32 * kScale, 32 * kScale), pictures[i]);
        painter.drawPixmap(QRect(x + 32 * kScale + 4, y, 32, 32), pictures[i]);
        const std::string_view name = PictureName(picture);
        // Relies on kTiles running in the pictures' order; pictures past its end have no map code
        // and show a blank.
        const char code = i < kTiles.size() ? kTiles[i].code : ' ';
        painter.drawText(QRect(x, y + 32 * kScale + 2, kCell, 16), Qt::AlignLeft,
                         QString(QLatin1Char(code)) + QStringLiteral(" ") +
                             QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    return sheet;
}

QImage Island() {
    QImage island(static_cast<int>(kMapWidth) * 32, static_cast<int>(kMapRowCount) * 32, QImage::Format_RGB32);
    // Magenta stays visible wherever a map code has no picture.
    island.fill(Qt::magenta);
    QPainter painter(&island);
    const auto& pictures = Pictures();
    for (std::size_t row = 0; row < kMapRowCount; ++row) {
        for (std::size_t column = 0; column < kMapWidth; ++column) {
            const auto picture = PictureOfCode(MapRows[row].substr(column, 1));
            if (picture) {
                painter.drawPixmap(static_cast<int>(column) * 32, static_cast<int>(row) * 32,
                                   pictures[static_cast<std::size_t>(*picture)]);
            }
        }
    }
    return island;
}

// The title window, then the game window the click opens, each grabbed from its own paint.
bool SaveWindows(const QString& titlePath, const QString& gamePath) {
    RegisterFontSubstitutions();
    SilentMci mci;
    ClockRandom random;
    Game game(mci, random, ".");
    TitleAndGame windows(game, [] {});
    FrmSplash& frmSplash = windows.title();
    frmSplash.Form_Load();
    frmSplash.show();
    if (!frmSplash.grab().save(titlePath, "PNG")) return false;
    // Calls the click handler directly, with no mouse event.
    frmSplash.Form_Click();
    // The pointer is tested first, so a click that opened no game window counts as a failure.
    return windows.game() && windows.game()->grab().save(gamePath, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: contact_sheet SHEET.png ISLAND.png [TITLE_WINDOW.png GAME_WINDOW.png]\n");
        return 2;
    }
    // A build step says nothing unless it fails: no toolkit notes about the environment.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // Comes after the filter, so that start-up messages are muted too.
    QApplication app(argc, argv);
    if (!Sheet().save(QString::fromLocal8Bit(argv[1]), "PNG") ||
        !Island().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "contact_sheet: could not write the PNG files\n");
        return 1;
    }
    if (argc == 5 && !SaveWindows(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "contact_sheet: could not write the window pictures\n");
        return 1;
    }
    return 0;
}
