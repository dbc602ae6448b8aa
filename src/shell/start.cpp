// The program's run from the title window to its end.
#include "shell/start.h"

#include <QApplication>
#include <QIcon>

#include <memory>

#include "shell/fonts.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/game.h"
#include "world/random.h"

namespace kodarashi {

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("Kodarashi"));
    QApplication::setDesktopFileName(QStringLiteral("kodarashi"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/icon.xpm")));
    // The title window's close box ends the run, but its own unloading on the click must not.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterFontSubstitutions();
}

int RunFromTitle(Mci& mci, const std::string& programDir, const std::function<void(QWidget&)>& beforeShow) {
    ClockRandom random;
    Game game(mci, random, programDir);
    std::unique_ptr<FrmMain> frmMain;
    FrmSplash frmSplash(
        game,
        [&]() {
            frmMain = std::make_unique<FrmMain>(game);
            frmMain->Form_Load();
            return frmMain.get();
        },
        [] { QCoreApplication::quit(); });
    frmSplash.Form_Load();
    if (beforeShow) beforeShow(frmSplash);
    frmSplash.show();
    const int status = QApplication::exec();
    frmMain.reset();  // the game window's release sends its last stop command
    return status;
}

}  // namespace kodarashi
