// Starts the program: the application, the media layer and the title window.
#include <QApplication>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "desktop/command_line.h"
#include "desktop/start.h"
#include "game/mci.h"
#include "sound/fluid_mci.h"

namespace {

// Without a display the toolkit would abort with its own messages; say it in one line.
bool DisplayReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform == nullptr || *platform == '\0') && wayland != nullptr && *wayland != '\0') return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const kodarashi::CommandLine commandLine = kodarashi::ParseCommandLine(argc, argv);
    if (commandLine.action != kodarashi::CommandLine::Action::Play) {
        return kodarashi::PrintInformation(commandLine.action);
    }
    // A display connection dropped during set-up must end in our own message, not a silent SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (!DisplayReachable()) {
        std::fputs("kodarashi: no display to open a window on; start the game from a desktop session\n", stderr);
        return 1;
    }
    // Without a session bus, the toolkit's accessibility bridge would have libdbus fork and run
    // dbus-launch; the game starts no other program.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    kodarashi::SetDefaultMessageRules();
    QApplication app(argc, argv);
    kodarashi::ConfigureApplication();
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    if (commandLine.noSound) {
        kodarashi::SilentMci silent;
        return kodarashi::RunFromTitle(silent, programDir);
    }
    kodarashi::FluidMciOptions options;
    options.programDir = programDir;
    options.startOnBegin = true;  // RunFromTitle says when
    kodarashi::FluidMci mci(std::move(options));
    return kodarashi::RunFromTitle(mci, programDir);
}
