// SPDX-License-Identifier: MIT
// util/platform_io.h: the file and memory calls of the image library and its tools that differ
// between systems (internal to glintwork, not installed). One source per system implements it:
// platform_io_posix.cpp and platform_io_win32.cpp; the code above it is written once.
//
// Paths are UTF-8 (Windows: converted once and given to the wide functions). Every file opens in
// binary mode and is not inherited by child processes. Descriptors are the C run-time's, so that
// they go to fdopen and to the decoder's descriptor source alike. A failing call sets errno; the
// calls that report an IoError also give the system's own text for what went wrong.
#ifndef GLINTWORK_UTIL_PLATFORM_IO_H
#define GLINTWORK_UTIL_PLATFORM_IO_H

#include <cstddef> // std::size_t
#include <cstdint> // std::uint64_t, std::int64_t
#include <cstdio>  // std::FILE
#include <string>  // std::string

namespace glintwork::platform {

// ---- Errors -----------------------------------------------------------------

// A failure: an errno value (0: none) and the system's message for it, which on Windows is the
// text of the Windows error behind it ("being used by another process" says more than EACCES).
struct IoError {
    int code = 0;
    char text[160] = "";
    const char* step = nullptr; // what failed, when a call takes several steps
    explicit operator bool() const noexcept { return code != 0; }
};

// The error of the call that just failed: errno's on POSIX, GetLastError's on Windows (errno set
// to match).
IoError LastError();

// An errno value with its strerror text.
IoError ErrnoError(int code);

// ---- Reading ----------------------------------------------------------------

// Opens path for reading; a descriptor, or -1 with errno set. Claims no terminal.
int OpenForReading(const char* path);

// What OpenRegularForReading found.
enum class OpenOutcome { Opened, NotRegular, Failed };

// Opens path for reading when it is a regular file. Anything else there (a folder, a FIFO, a
// device) is NotRegular, and is never opened in a way that could wait or act; Failed leaves errno
// set.
OpenOutcome OpenRegularForReading(const char* path, int& fd);

void CloseDescriptor(int fd);

// Reads up to n bytes where the descriptor stands (retrying interrupted reads); the count, 0 at
// the end, -1 with errno set.
long long ReadDescriptor(int fd, void* buffer, std::size_t n);

// Reads up to n bytes at offset without moving the descriptor's position, which stdio's buffer
// and other readers of the descriptor rely on; as ReadDescriptor otherwise.
long long ReadDescriptorAt(int fd, void* buffer, std::size_t n, std::uint64_t offset);

// Where a descriptor stands and how far its bytes go, for positioned reads.
struct DescriptorExtent {
    std::uint64_t position = 0;
    std::uint64_t end = 0; // its size, or where a seek to its end lands
};

// The extent of a file that positioned reads can serve; false for a pipe, a socket or a
// terminal, which are read in order.
bool DescribeDescriptor(int fd, DescriptorExtent& extent);

// A stream's position, or -1; and a seek to position from the start.
std::int64_t StreamTell(std::FILE* stream);
bool StreamSeek(std::FILE* stream, std::uint64_t position);

// ---- Memory -----------------------------------------------------------------

// A block of size bytes aligned to alignment (a power of two, at least a pointer's size), freed
// by FreeAligned alone; null on failure.
void* AllocateAligned(std::size_t alignment, std::size_t size);
void FreeAligned(void* block);

// Advice to back [block, block + size) with huge pages; nothing where the system has none.
void AdviseHugePages(void* block, std::size_t size);

// Maps in the pages of [block, block + size) for writing in one call; false where the system
// cannot, and the pages then fault in one by one as usual.
bool PrefaultForWriting(void* block, std::size_t size);

std::size_t PageSize();

// ---- Standard streams -------------------------------------------------------

// Puts standard input and output in binary mode (Windows translates 0a to 0d 0a otherwise; POSIX
// has no such mode). For commands whose image data goes through them: the library itself never
// changes a standard stream's mode.
void UseBinaryStandardStreams();

// ---- Replacing a file -------------------------------------------------------

// What a path to be written names.
struct WriteTarget {
    enum class Kind { Missing, Regular, Other } kind = Kind::Missing;
    std::string path;  // where the new file goes
    unsigned mode = 0; // POSIX: the permission bits the new file takes (the old file's)
};

// Looks the target up.
IoError LookUpTarget(const char* path, WriteTarget& target);

// Follows the target's symbolic links to the name the new file takes, so that a link stays a
// link and what it points to is rewritten (a dangling link: the name it points to).
IoError FollowTargetLinks(WriteTarget& target);

// Opens a target that is no regular file (a device, a FIFO, NUL or CON) for writing in place.
IoError OpenInPlace(const WriteTarget& target, std::FILE*& stream);

// Makes a new temporary file in target's folder, open for writing as stream, named in tempPath
// (empty when none was made). A failure after the file is made says which step failed.
IoError MakeTemporaryBeside(const WriteTarget& target, std::string& tempPath, std::FILE*& stream);

// Flushes a written stream's bytes to the disk.
IoError SyncStream(std::FILE* stream);

// Puts the closed temporary file in target's place in one step; on a failure the target is as
// it was.
IoError ReplaceWith(const std::string& tempPath, const WriteTarget& target);

// Removes a file this program made.
void RemoveFile(const std::string& path);

} // namespace glintwork::platform

#endif // GLINTWORK_UTIL_PLATFORM_IO_H
