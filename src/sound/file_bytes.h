// What the tune check and the soundfont reader share: big-endian fields and a file opened only if it is a regular one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kodarashi {

inline std::uint32_t Be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]}; }

inline std::uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }

// Owns one file descriptor and closes it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// Opens path for reading and keeps it only if it is a regular file, with its size in `size`.
// O_NONBLOCK: a pipe or a device put in the file's place opens at once and is refused here
// before anything is read, so a name can never block the caller or stir hardware.
inline FileDescriptor OpenRegularFile(const std::string& path, std::uint64_t& size) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return {};
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

}  // namespace kodarashi
