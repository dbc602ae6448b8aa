// Starts the program: the application, the media layer and the title window.
#include <QApplication>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "sound/fluid_mci.h"
#include "desktop/start.h"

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

// The game reports nothing of its own; the toolkit's remarks about the session (a missing
// runtime folder, an unusual input device) are not the player's business either.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A display connection dropped during set-up must end in our own message, not a silent SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (!DisplayReachable()) {
        std::fputs("kodarashi: no display to open a window on; start the game from a desktop session\n", stderr);
        return 1;
    }
    // Without a session bus, the toolkit's accessibility bridge would have libdbus fork and run
    // dbus-launch; the game starts no other program.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    kodarashi::ConfigureApplication();
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    kodarashi::FluidMciOptions options;
    options.programDir = programDir;
    options.startOnBegin = true;  // RunFromTitle says when
    kodarashi::FluidMci mci(std::move(options));
    return kodarashi::RunFromTitle(mci, programDir);
}
