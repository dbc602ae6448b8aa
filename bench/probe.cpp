// Starts a program and reports, from outside, when it painted, mapped its windows and ended.
//
//   probe [--x11] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Prints one "key=value ..." line per event, as it happens, times in milliseconds since
// just before the program was started (CLOCK_MONOTONIC):
//   pid=N
//   stamp ms=T                  the program wrote "painted <monotonic ns>" on its stdout
//   map ms=T size=WxH id=0x..   (--x11) a window whose _NET_WM_PID is the program was mapped
//   exit ms=T status=S maxrss_kb=K
// The map is seen through SubstructureNotify on the root window, selected before the program
// starts, so no map is missed and none is seen late by polling.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Usage() {
    std::fputs("usage: probe [--x11] [--timeout SECONDS] -- PROGRAM [ARGS...]\n", stderr);
    return 2;
}

class X11Watch {
public:
    bool Open() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) return false;
        // The program must not inherit the probe's connection.
        ::fcntl(xcb_get_file_descriptor(connection_), F_SETFD, FD_CLOEXEC);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = Atom("_NET_WM_PID");
        xcb_flush(connection_);
        return true;
    }

    // Must be known before the program starts, so that its first map is not missed.
    void SetChild(pid_t child) { child_ = child; }
    int Fd() const { return xcb_get_file_descriptor(connection_); }
    // A display that went away stops being watched; the program's exit is still awaited.
    bool Alive() const { return xcb_connection_has_error(connection_) == 0; }

    void Drain(double start) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto type = static_cast<std::uint8_t>(event->response_type & 0x7f);
            if (type == XCB_MAP_NOTIFY) OnMap(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, start);
            std::free(event);
        }
        xcb_flush(connection_);
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    bool OwnedByChild(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool owned = false;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
            std::uint32_t pid = 0;
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
            owned = static_cast<pid_t>(pid) == child_;
        }
        std::free(reply);
        return owned;
    }

    void OnMap(xcb_window_t window, double start) {
        const double at = NowMs() - start;
        if (!OwnedByChild(window)) return;
        std::string size = "?";
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)) {
            size = std::to_string(geometry->width) + "x" + std::to_string(geometry->height);
            std::free(geometry);
        }
        Say("map ms=%.2f size=%s id=0x%x", at, size.c_str(), window);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    pid_t child_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool x11 = false;
    double timeout = 600.0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--x11") {
            x11 = true;
        } else if (arg == "--timeout" && i + 1 < argc) {
            timeout = std::atof(argv[++i]);
        } else if (arg == "--") {
            ++i;
            break;
        } else {
            return Usage();
        }
    }
    if (i >= argc) return Usage();

    X11Watch watch;
    if (x11 && !watch.Open()) {
        std::fputs("probe: cannot open the X display\n", stderr);
        return 1;
    }
    int out[2];
    if (::pipe(out) != 0) return 1;

    const double start = NowMs();
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp(argv[i], argv + i);
        std::perror("probe: exec");
        std::_Exit(127);
    }
    ::close(out[1]);
    watch.SetChild(child);
    Say("pid=%d", child);

    std::string pending;
    bool open = true;
    bool killed = false;
    while (open) {
        std::vector<pollfd> fds{{out[0], POLLIN, 0}};
        if (x11 && watch.Alive()) fds.push_back({watch.Fd(), POLLIN, 0});
        const double left = timeout * 1e3 - (NowMs() - start);
        if (left <= 0) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        ::poll(fds.data(), fds.size(), static_cast<int>(left) + 1);
        if (x11 && watch.Alive()) watch.Drain(start);
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            long long ns = 0;
            if (std::sscanf(pending.c_str(), "painted %lld", &ns) == 1) {
                Say("stamp ms=%.2f", static_cast<double>(ns) * 1e-6 - start);
            }
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double at = NowMs() - start;
    if (x11 && watch.Alive()) watch.Drain(start);
    std::string how;
    if (killed) {
        how = "timeout";
    } else if (WIFEXITED(status)) {
        how = std::to_string(WEXITSTATUS(status));
    } else {
        how = "signal" + std::to_string(WTERMSIG(status));
    }
    Say("exit ms=%.2f status=%s maxrss_kb=%ld", at, how.c_str(), usage.ru_maxrss);
    return 0;
}
