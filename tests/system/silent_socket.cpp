// A display that never answers, for the start-up runs: a local socket that takes connections and says nothing.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// usage: silent_socket PATH (a leading @ names an abstract socket, as X's own are on Linux).
// Prints "ready" once connections are taken, then holds each one open until it is killed.
int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs("usage: silent_socket PATH | silent_socket @NAME\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        std::fputs("silent_socket: the path is too long\n", stderr);
        return 2;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path[0] == '@') address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror("silent_socket");
        return 1;  // taken: the caller tries another name
    }
    std::puts("ready");
    std::fflush(stdout);
    // Accepted connections are never read, written or closed: the client waits for an answer.
    for (;;) {
        if (::accept(listener, nullptr, nullptr) < 0) ::pause();
    }
}
