// The game's own start-up up to its title window, ending once that window is painted.
#include <QApplication>
#include <QIcon>

#include <memory>

#include "first_paint.h"
#include "music/fluid_mci.h"
#include "shell/fonts.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/game.h"
#include "world/random.h"

namespace {

// The offscreen platform cannot raise windows and says so when a window asks; that is the
// platform talking, not the game, and the probe reads this program's output.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support raise()"))) return;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

// The lines of src/main.cpp that run before the event loop, in the same order; only the
// display check is left out (the probe runs this on the offscreen platform).
int main(int argc, char** argv) {
    const bench::StartupOptions options = bench::ParseStartupOptions(argc, argv);
    previousHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kodarashi"));
    QApplication::setDesktopFileName(QStringLiteral("kodarashi"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/icon.xpm")));
    QApplication::setQuitOnLastWindowClosed(false);
    kodarashi::RegisterFontSubstitutions();

    const QString programDir = QCoreApplication::applicationDirPath();
    // --silent: what start-up costs without the media layer, to tell its share apart.
    std::unique_ptr<kodarashi::Mci> mci;
    if (options.silent) {
        mci = std::make_unique<kodarashi::SilentMci>();
    } else {
        mci = std::make_unique<kodarashi::FluidMci>(programDir.toStdString());
    }
    kodarashi::ClockRandom random;
    kodarashi::Game game(*mci, random, programDir.toStdString());

    std::unique_ptr<kodarashi::FrmMain> frmMain;
    kodarashi::FrmSplash frmSplash(
        game,
        [&]() {
            frmMain = std::make_unique<kodarashi::FrmMain>(game);
            frmMain->Form_Load();
            return frmMain.get();
        },
        [] { QCoreApplication::quit(); });
    bench::QuitAfterFirstPaint quit(&frmSplash, options.stamp, options.stay);
    frmSplash.Form_Load();
    frmSplash.show();
    const int status = QApplication::exec();
    frmMain.reset();
    return status;
}
