// Starts the program: the application, the media layer and the title window.
#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/command_line.h"
#include "desktop/display_check.h"
#include "desktop/program_dir.h"
#include "desktop/start.h"
#include "game/mci.h"
#include "game/tunes.h"
#include "sound/fluid_mci.h"
#include "sound/media_router.h"

namespace {

QtMessageHandler toolkitHandler = nullptr;

// Messages go where the logging rules send them; but while it starts, the toolkit gives up
// only on a platform it cannot load or a display it cannot open, and the player reads our one
// line for that.
void WatchFatalMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && kodarashi::DisplayWatch::Starting())
        kodarashi::EndOnToolkitFailure(message.toStdString());
    toolkitHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    const kodarashi::CommandLine commandLine = kodarashi::ParseCommandLine(argc, argv);
    if (commandLine.action != kodarashi::CommandLine::Action::Play) {
        return kodarashi::PrintInformation(commandLine.action);
    }
    // A display connection dropped during set-up must end in our own message, not a silent SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Under a file-size limit (ulimit -f), the sound client's shared-memory file cannot be sized:
    // the call fails, and the client goes on through its socket, instead of the signal ending
    // the game.
    std::signal(SIGXFSZ, SIG_IGN);
    kodarashi::FitAddressLimit();
    // Without a display the toolkit would abort with its own messages, or wait for ever on one
    // that never answers; say it in one line.
    if (!kodarashi::DisplayOpens(argc, argv)) kodarashi::EndWithoutDisplay();
    // Under limits the toolkit or the sound library cannot start in, they hang or crash inside
    // themselves; say it in one line instead.
    if (const std::string refusal = kodarashi::LimitsRefusal(); !refusal.empty()) {
        std::fputs(refusal.c_str(), stderr);
        return 1;
    }
    // Without a session bus, the toolkit's accessibility bridge would have libdbus fork and run
    // dbus-launch; the game starts no other program.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    kodarashi::SetDefaultMessageRules();
    toolkitHandler = qInstallMessageHandler(WatchFatalMessages);
    kodarashi::DisplayWatch displayWatch;
    QApplication app(argc, argv);
    displayWatch.Opened();
    kodarashi::ConfigureApplication();
    const std::string programDir = kodarashi::ProgramDirectory();
    if (commandLine.noSound) {
        kodarashi::SilentMci mci;
        return kodarashi::RunFromTitle(mci, programDir);
    }
    kodarashi::FluidMciOptions options;
    options.programDir = programDir;
    options.startOnBegin = true;  // RunFromTitle says when
    for (std::string_view tune : kodarashi::kTunes)
        options.sharedCutTunes.push_back(std::filesystem::path(programDir) / tune);
    kodarashi::FluidMci mci(std::move(options));
    return kodarashi::RunFromTitle(mci, programDir, [&mci] { mci.Begin(); });
}
