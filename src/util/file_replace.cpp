// SPDX-License-Identifier: MIT
// Writing a file through a temporary file and a rename (see file_replace.h).
#include "util/file_replace.h"

#include <fcntl.h>    // open, O_*
#include <sys/stat.h> // stat, lstat, fchmod, umask, S_IS*
#include <unistd.h>   // readlink, fsync, close, unlink

#include <cerrno>  // errno, ENOENT, ELOOP, ENOMEM, EIO
#include <climits> // PATH_MAX
#include <cstdio>  // std::fopen, std::fgets, std::sscanf, std::fflush, std::fclose, std::rename
#include <memory>  // std::unique_ptr
#include <new>     // std::bad_alloc

namespace glintwork {
namespace {

constexpr int MaxLinks = 40;             // as the kernel's own limit on a path's links
constexpr std::size_t MaxTempBase = 200; // keeps ".BASE.XXXXXX" within NAME_MAX

struct StreamClose {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamClose>;

// Removes the temporary file unless it was renamed into place.
struct TempFile {
    std::string path;
    bool kept = false;
    ~TempFile() {
        if (!kept) {
            unlink(path.c_str());
        }
    }
};

// The folder part of path with its final '/', or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the final component of path through symbolic links to the name that the new file
// takes, so that a link stays a link and its target is rewritten. A dangling link gives the name
// it points to. Returns 0 or an errno.
int FollowLinks(std::string& path) {
    for (int i = 0; i < MaxLinks; ++i) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        target.resize(static_cast<std::size_t>(length));
        path = !target.empty() && target[0] == '/' ? target : FolderOf(path) + target;
    }
    return ELOOP;
}

// The process's umask, read without changing it (umask() sets it, racing other threads);
// the umask() round trip only where /proc does not tell.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

FileReplaceResult Failure(int error, const char* step) {
    return {error != 0 ? error : EIO, step};
}

// Runs write on stream, then flushes it; syncs too when asked. The stream stays open.
FileReplaceResult WriteStream(std::FILE* stream, bool (*write)(std::FILE*, void*), void* context,
                              bool sync) {
    errno = 0;
    if (!write(stream, context)) {
        return Failure(errno, "writing");
    }
    if (std::fflush(stream) != 0) {
        return Failure(errno, "writing");
    }
    if (sync && fsync(fileno(stream)) != 0) {
        return Failure(errno, "syncing");
    }
    return {};
}

// A device, a FIFO or the like: written where it is, never created or removed.
FileReplaceResult WriteInPlace(const std::string& path, bool (*write)(std::FILE*, void*),
                               void* context) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failure(errno, "opening the target");
    }
    Stream stream(fdopen(fd, "wb"));
    if (!stream) {
        const int error = errno;
        close(fd);
        return Failure(error, "opening the target");
    }
    const FileReplaceResult written = WriteStream(stream.get(), write, context, false);
    if (std::fclose(stream.release()) != 0 && written) {
        return Failure(errno, "closing the target");
    }
    return written;
}

// A regular file or a new name: a temporary file beside target, renamed over it when whole.
FileReplaceResult WriteAndRename(const std::string& target, mode_t mode,
                                 bool (*write)(std::FILE*, void*), void* context) {
    const std::string folder = FolderOf(target);
    TempFile temp;
    temp.kept = true; // nothing to remove until mkstemp has made it
    temp.path = folder + "." + target.substr(folder.size(), MaxTempBase) + ".XXXXXX";
    const int fd = mkstemp(temp.path.data());
    if (fd < 0) {
        return Failure(errno, "making a temporary file beside the target");
    }
    temp.kept = false;
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        return Failure(error, "setting the temporary file's permissions");
    }
    Stream stream(fdopen(fd, "wb"));
    if (!stream) {
        const int error = errno;
        close(fd);
        return Failure(error, "opening the temporary file");
    }
    const FileReplaceResult written = WriteStream(stream.get(), write, context, true);
    if (!written) {
        return written;
    }
    if (std::fclose(stream.release()) != 0) {
        return Failure(errno, "closing the temporary file");
    }
    if (std::rename(temp.path.c_str(), target.c_str()) != 0) {
        return Failure(errno, "renaming the temporary file over the target");
    }
    temp.kept = true;
    // The rename itself lasts once the folder is synced; the file is whole either way.
    if (const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
        dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}

} // namespace

FileReplaceResult ReplaceFile(const std::string& path, bool (*write)(std::FILE*, void*),
                              void* context) {
    try {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                return WriteInPlace(path, write, context);
            }
        } else if (errno != ENOENT) {
            return Failure(errno, "looking up the target");
        }
        const bool exists = S_ISREG(info.st_mode);
        std::string target = path;
        if (const int error = FollowLinks(target); error != 0) {
            return Failure(error, "following the target's links");
        }
        const mode_t mode = exists ? info.st_mode & 07777 : 0666 & ~CurrentUmask();
        return WriteAndRename(target, mode, write, context);
    } catch (const std::bad_alloc&) {
        return Failure(ENOMEM, "allocating the temporary file's name");
    }
}

} // namespace glintwork
