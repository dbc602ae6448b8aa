// Starts the program: the application, the media layer and the title window.
#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "sound/fluid_mci.h"
#include "desktop/display_check.h"
#include "desktop/program_dir.h"
#include "desktop/start.h"

namespace {

// The game reports nothing of its own; the toolkit's remarks about the session (a missing
// runtime folder, an unusual input device) are not the player's business either.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        // While it starts, the toolkit gives up only on a display it cannot open.
        if (kodarashi::DisplayWatch::Starting()) kodarashi::EndWithoutDisplay();
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A display connection dropped during set-up must end in our own message, not a silent SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Without a display the toolkit would abort with its own messages, or wait for ever on one
    // that never answers; say it in one line.
    if (!kodarashi::DisplayOpens(argc, argv)) kodarashi::EndWithoutDisplay();
    // Without a session bus, the toolkit's accessibility bridge would have libdbus fork and run
    // dbus-launch; the game starts no other program.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qInstallMessageHandler(QuietMessages);
    kodarashi::DisplayWatch displayWatch;
    QApplication app(argc, argv);
    displayWatch.Opened();
    kodarashi::ConfigureApplication();
    const std::string programDir = kodarashi::ProgramDirectory();
    kodarashi::FluidMciOptions options;
    options.programDir = programDir;
    options.startOnBegin = true;  // RunFromTitle says when
    kodarashi::FluidMci mci(std::move(options));
    return kodarashi::RunFromTitle(mci, programDir);
}
