// SPDX-License-Identifier: MIT
// Files start-up relies on, on Linux and other POSIX systems: the three
// standard descriptors and the places the reflection texture is looked for.

#include "demos/engine/files.h"

#include <cerrno>     // errno, EBADF
#include <cstddef>    // std::size_t
#include <filesystem> // std::filesystem::path
#include <vector>     // the link buffer

#include <fcntl.h>    // open, fcntl
#include <sys/stat.h> // stat, fstat
#include <unistd.h>   // close, readlink

// The relative path from the install's bindir to its datadir, set at
// configure time.
#ifndef GLINTWORK_DATA_FROM_BIN
#error "GLINTWORK_DATA_FROM_BIN must be defined (src/demos/engine/CMakeLists.txt)"
#endif

// ---- Public functions -------------------------------------------------------

// Linux only: Xlib's connection to the server is a descriptor, which would
// take a closed 0, 1 or 2. Windows has nothing like it (files_win32.cpp).
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open takes the lowest free descriptor: fd itself, the ones below
        // being open by now.
        if (open("/dev/null", O_RDWR) == -1) {
            return;
        }
    }
}

bool IsReadableFile(const char* path) {
    // stat first, so that nothing but a regular file is ever opened; the
    // non-blocking open keeps a FIFO put there meanwhile from stopping us.
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        return false;
    }
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

std::string ExecutablePath() {
    // readlink does not say how long the link is: grow until it fits.
    for (std::size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return "";
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    return "";
}

std::string InstalledTexturePath(const std::string& executable) {
    const std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    // The program's own path has its links resolved, so "bin/.." is its
    // parent folder and may be shortened to it.
    const std::filesystem::path folder = executable.substr(0, slash + 1);
    return (folder / GLINTWORK_DATA_FROM_BIN / "glintwork" / "reflect.rgb").lexically_normal();
}
