// SPDX-License-Identifier: MIT
// The file and memory calls of platform_io.h on Linux and other POSIX systems.
#include "util/platform_io.h"

#include <fcntl.h>    // open, fcntl, O_*
#include <sys/mman.h> // madvise, MADV_*
#include <sys/stat.h> // stat, lstat, fstat, fchmod, umask, S_IS*
#include <unistd.h>   // read, pread, lseek, readlink, fsync, close, unlink, sysconf

#include <cerrno>  // errno, ENOENT, ELOOP, EINTR
#include <climits> // PATH_MAX
#include <cstdio>  // fdopen, fseeko, ftello, std::fopen, std::fgets, std::sscanf, std::rename
#include <cstddef> // std::max_align_t
#include <cstdlib> // std::malloc, std::aligned_alloc, std::free, mkstemp
#include <cstring> // std::strerror, std::snprintf

namespace glintwork::platform {
namespace {

constexpr int MaxLinks = 40;             // as the kernel's own limit on a path's links
constexpr std::size_t MaxTempBase = 200; // keeps ".BASE.XXXXXX" within NAME_MAX

// The folder part of path with its final '/', or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the final component of path through symbolic links to the name that the new file
// takes. A dangling link gives the name it points to. Returns 0 or an errno.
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

// fdopen of fd, which is closed when that fails.
IoError StreamOf(int fd, std::FILE*& stream) {
    stream = fdopen(fd, "wb");
    if (!stream) {
        const IoError error = LastError();
        close(fd);
        return error;
    }
    return {};
}

} // namespace

// ---- Errors -----------------------------------------------------------------

IoError LastError() {
    return ErrnoError(errno);
}

IoError ErrnoError(int code) {
    IoError error;
    error.code = code;
    std::snprintf(error.text, sizeof error.text, "%s", std::strerror(code));
    return error;
}

// ---- Reading ----------------------------------------------------------------

int OpenForReading(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// The open itself does not block (a FIFO's would wait for a writer), and what it opened is
// checked again, in case the name changed hands in between.
OpenOutcome OpenRegularForReading(const char* path, int& fd) {
    struct stat status {};
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        return OpenOutcome::NotRegular;
    }
    fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return OpenOutcome::Failed;
    }
    const bool examined = fstat(fd, &status) == 0;
    if (examined && S_ISREG(status.st_mode) &&
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
        return OpenOutcome::Opened;
    }
    const int error = errno;
    const OpenOutcome outcome =
        examined && !S_ISREG(status.st_mode) ? OpenOutcome::NotRegular : OpenOutcome::Failed;
    close(fd);
    fd = -1;
    errno = error;
    return outcome;
}

void CloseDescriptor(int fd) {
    close(fd);
}

long long ReadDescriptor(int fd, void* buffer, std::size_t n) {
    ssize_t got;
    do {
        got = read(fd, buffer, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

long long ReadDescriptorAt(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
    ssize_t got;
    do {
        got = pread(fd, buffer, n, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool DescribeDescriptor(int fd, DescriptorExtent& extent) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    struct stat info {};
    if (at < 0 || fstat(fd, &info) != 0) {
        return false;
    }
    extent.position = static_cast<std::uint64_t>(at);
    if (S_ISREG(info.st_mode)) {
        extent.end = static_cast<std::uint64_t>(info.st_size);
        return true;
    }
    const off_t last = lseek(fd, 0, SEEK_END); // a block device tells its size so
    lseek(fd, at, SEEK_SET);
    extent.end = last < 0 ? 0 : static_cast<std::uint64_t>(last);
    return true;
}

std::int64_t StreamTell(std::FILE* stream) {
    return ftello(stream);
}

bool StreamSeek(std::FILE* stream, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

// ---- Memory -----------------------------------------------------------------

// malloc's own alignment needs no more than malloc; free() takes either kind of block.
void* AllocateAligned(std::size_t alignment, std::size_t size) {
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return rounded < size ? nullptr : std::aligned_alloc(alignment, rounded);
}

void FreeAligned(void* block) {
    std::free(block);
}

void AdviseHugePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE); // advice only: failure changes nothing
#else
    (void)block;
    (void)size;
#endif
}

bool PrefaultForWriting(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    return madvise(block, size, MADV_POPULATE_WRITE) == 0;
#else
    (void)block;
    (void)size;
    return false;
#endif
}

std::size_t PageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

void UseBinaryStandardStreams() {}

// ---- Replacing a file -------------------------------------------------------

IoError LookUpTarget(const char* path, WriteTarget& target) {
    struct stat info {};
    target.path = path;
    target.kind = WriteTarget::Kind::Missing;
    if (stat(path, &info) == 0) {
        target.kind = S_ISREG(info.st_mode) ? WriteTarget::Kind::Regular : WriteTarget::Kind::Other;
    } else if (errno != ENOENT) {
        return LastError();
    }
    // A new file gets what open's 0666 would give it.
    target.mode =
        target.kind == WriteTarget::Kind::Regular ? info.st_mode & 07777 : 0666 & ~CurrentUmask();
    return {};
}

IoError FollowTargetLinks(WriteTarget& target) {
    const int error = FollowLinks(target.path);
    return error != 0 ? ErrnoError(error) : IoError{};
}

IoError OpenInPlace(const WriteTarget& target, std::FILE*& stream) {
    const int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    return StreamOf(fd, stream);
}

IoError MakeTemporaryBeside(const WriteTarget& target, std::string& tempPath, std::FILE*& stream) {
    const std::string folder = FolderOf(target.path);
    tempPath = folder + "." + target.path.substr(folder.size(), MaxTempBase) + ".XXXXXX";
    const int fd = mkstemp(tempPath.data());
    if (fd < 0) {
        tempPath.clear(); // nothing made, nothing to remove
        return LastError();
    }
    if (fchmod(fd, target.mode) != 0) {
        IoError error = LastError();
        error.step = "setting the temporary file's permissions";
        close(fd);
        return error;
    }
    IoError error = StreamOf(fd, stream);
    if (error) {
        error.step = "opening the temporary file";
    }
    return error;
}

IoError SyncStream(std::FILE* stream) {
    return fsync(fileno(stream)) == 0 ? IoError{} : LastError();
}

IoError ReplaceWith(const std::string& tempPath, const WriteTarget& target) {
    if (std::rename(tempPath.c_str(), target.path.c_str()) != 0) {
        return LastError();
    }
    // The rename itself lasts once the folder is synced; the file is whole either way.
    const std::string folder = FolderOf(target.path);
    if (const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
        dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

} // namespace glintwork::platform
