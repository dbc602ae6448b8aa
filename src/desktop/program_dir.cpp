// The running program's folder from the kernel's own link to the executable.
#include "desktop/program_dir.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <vector>

namespace kodarashi {

std::string ProgramDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) break;
        if (static_cast<std::size_t>(length) == buffer.size()) {
            buffer.resize(buffer.size() * 2);  // perhaps cut short: read again with more room
            continue;
        }
        const std::string path(buffer.data(), static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) break;
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    // Without /proc, the toolkit's answer, turned back into the file system's bytes.
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

}  // namespace kodarashi
