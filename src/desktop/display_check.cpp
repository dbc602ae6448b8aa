// Tries the display the toolkit will open, with a bounded wait, and reports a display that is lost.
#include "desktop/display_check.h"

#include <QGuiApplication>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kodarashi {
namespace {

// A display answers in milliseconds; one that has not answered in this time never will, and
// the toolkit would wait for it for ever.
constexpr auto kAnswerWait = std::chrono::seconds(5);

enum class Answer { kYes, kNo, kSilent };

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The value after a toolkit option, written -name or --name as the toolkit accepts both.
const char* OptionValue(int argc, char** argv, std::string_view name) {
    const char* value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') arg.remove_prefix(1);
        if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name) value = argv[++i];
    }
    return value;
}

// The platforms the toolkit will try, in its order: its -platform option, then QT_QPA_PLATFORM,
// then Wayland where a Wayland session is announced, then X.
std::vector<std::string> Platforms(int argc, char** argv) {
    std::string list;
    if (const char* option = OptionValue(argc, argv, "platform")) {
        list = option;
    } else if (const char* variable = Environment("QT_QPA_PLATFORM")) {
        list = variable;
    } else {
        const char* session = std::getenv("XDG_SESSION_TYPE");
        const bool wayland =
            std::getenv("WAYLAND_DISPLAY") != nullptr || (session != nullptr && std::strcmp(session, "wayland") == 0);
        list = wayland ? "wayland;xcb" : "xcb";
    }
    std::vector<std::string> platforms;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        entry = entry.substr(0, entry.find(':'));  // a platform's own settings follow a colon
        if (!entry.empty()) platforms.push_back(std::move(entry));
        start = end + 1;
    }
    return platforms;
}

bool XAnswers(const std::string& name) {
    xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

// The X connection's set-up waits for the server's reply with no limit of its own, so it runs
// on a thread of its own that is left behind if the server never answers.
Answer ProbeX(const char* displayName) {
    std::promise<bool> answered;
    std::future<bool> answer = answered.get_future();
    std::string name = displayName != nullptr ? displayName : "";
    try {
        std::thread([name, answered = std::move(answered)]() mutable { answered.set_value(XAnswers(name)); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare (a tight address-space or stack limit): ask here, unbounded, as the
        // toolkit itself would.
        return XAnswers(name) ? Answer::kYes : Answer::kNo;
    }
    if (answer.wait_for(kAnswerWait) != std::future_status::ready) return Answer::kSilent;
    return answer.get() ? Answer::kYes : Answer::kNo;
}

// A Wayland compositor answers a display sync request; its library would wait for the answer
// with no limit.
Answer ProbeWayland() {
    if (std::getenv("WAYLAND_SOCKET") != nullptr) return Answer::kYes;  // handed over by a parent
    std::string path = Environment("WAYLAND_DISPLAY") != nullptr ? Environment("WAYLAND_DISPLAY") : "wayland-0";
    if (path.front() != '/') {
        const char* runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime == nullptr) return Answer::kNo;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return Answer::kNo;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::kNo;
    Answer result = Answer::kNo;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        // wl_display (object 1) request 0, sync, of 12 bytes, with a new callback object 2.
        const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
        if (::send(fd, sync, sizeof(sync), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(sync))) {
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(kAnswerWait).count()));
            char reply[64];
            if (ready == 0) {
                result = Answer::kSilent;
            } else if (ready > 0 && ::recv(fd, reply, sizeof(reply), 0) > 0) {
                result = Answer::kYes;
            }
        }
    } else if (errno == EAGAIN) {
        result = Answer::kSilent;  // listening, but taking no one in
    }
    ::close(fd);
    return result;
}

// The platforms DisplayOpens read off the command line and the environment: by the time the
// toolkit gives up, it has taken its own options out of argv.
std::vector<std::string> askedPlatforms;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::atomic<bool> starting{false};
xcb_connection_t* watchedConnection = nullptr;

void ReportLostDisplay() {
    if (watchedConnection != nullptr && xcb_connection_has_error(watchedConnection) != 0)
        std::fputs("kodarashi: the connection to the display was lost; the game has ended\n", stderr);
}

// The toolkit also reads the connection through the X library, which prints two lines of its own
// ("XIO: fatal IO error ...", or "X connection to :0 broken ...") when it finds it broken before
// the toolkit does, as under a window manager. Ended here instead, the exit says the game's line.
// Looked up at run time: the X library comes with the toolkit's X platform, when it is loaded.
struct XDisplay;
using XIoErrorHandler = int (*)(XDisplay*);
using SetXIoErrorHandler = XIoErrorHandler (*)(XIoErrorHandler);

int EndOnXIoError(XDisplay*) { std::exit(1); }

}  // namespace

bool DisplayOpens(int argc, char** argv) {
    askedPlatforms = Platforms(argc, argv);
    for (const std::string& platform : askedPlatforms) {
        Answer answer = Answer::kYes;  // the offscreen, framebuffer and remote platforms need no display
        if (platform == "xcb") {
            const char* option = OptionValue(argc, argv, "display");
            answer = ProbeX(option != nullptr ? option : Environment("DISPLAY"));
        } else if (platform.rfind("wayland", 0) == 0) {
            answer = ProbeWayland();
        }
        if (answer == Answer::kYes) return true;
        // The toolkit would wait on this one for ever rather than go on to the next.
        if (answer == Answer::kSilent) return false;
    }
    return false;
}

std::string UnloadedPlatformLine(std::string_view toolkitMessage, const std::vector<std::string>& asked) {
    if (asked.empty() || toolkitMessage.find("no Qt platform plugin could be initialized") == std::string_view::npos)
        return {};
    // The toolkit ends its message with the platforms it has, when it has any.
    std::vector<std::string_view> available;
    constexpr std::string_view kListed = "Available platform plugins are: ";
    if (const std::size_t at = toolkitMessage.find(kListed); at != std::string_view::npos) {
        std::string_view list = toolkitMessage.substr(at + kListed.size());
        list = list.substr(0, list.find_first_of(".\n"));
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            std::string_view name = list.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            if (!name.empty()) available.push_back(name);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
    }
    std::string names;
    for (const std::string& platform : asked) {
        for (const std::string_view name : available) {
            if (SameName(platform, name)) return {};  // one it has failed: the display, not the platform
        }
        names += (names.empty() ? "\"" : ", \"") + platform + "\"";
    }
    std::string line = std::string("kodarashi: the window platform") + (asked.size() > 1 ? "s " : " ") + names +
                       " could not be loaded; the toolkit has ";
    if (available.empty()) return line + "none (Debian package qt6-qpa-plugins)\n";
    for (std::size_t i = 0; i < available.size(); ++i) line += (i == 0 ? "" : ", ") + std::string(available[i]);
    return line + "\n";
}

void EndWithoutDisplay() {
    std::fputs("kodarashi: no display to open a window on; start the game from a desktop session\n", stderr);
    std::fflush(nullptr);
    // Without atexit handlers: a display probe may still be waiting on its thread, and the
    // toolkit may be half-built.
    std::_Exit(1);
}

void EndOnToolkitFailure(std::string_view toolkitMessage) {
    const std::string line = UnloadedPlatformLine(toolkitMessage, askedPlatforms);
    if (line.empty()) EndWithoutDisplay();
    std::fputs(line.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

DisplayWatch::DisplayWatch() { starting = true; }

DisplayWatch::~DisplayWatch() {
    starting = false;
    watchedConnection = nullptr;  // the application, and with it the connection, is gone
}

void DisplayWatch::Opened() {
    starting = false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    watchedConnection = x11->connection();
    // The toolkit ends the program with exit() when the connection breaks; the handlers run then.
    static const bool registered = std::atexit(ReportLostDisplay) == 0;
    (void)registered;
    if (x11->display() != nullptr) {
        if (auto set = reinterpret_cast<SetXIoErrorHandler>(::dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"))) {
            set(EndOnXIoError);
        }
    }
}

bool DisplayWatch::Starting() { return starting; }

}  // namespace kodarashi
