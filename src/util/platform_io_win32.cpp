// SPDX-License-Identifier: MIT
// The file and memory calls of platform_io.h on Windows: UTF-8 paths through the wide functions,
// files opened with CreateFileW and handed to the C run-time as binary descriptors.
#include "util/platform_io.h"

#include <windows.h> // CreateFileW, ReadFile, MoveFileExW, GetFileType, ...

#include <fcntl.h>  // _O_BINARY, _O_RDONLY, _O_WRONLY
#include <io.h>     // _open_osfhandle, _get_osfhandle, _read, _close, _setmode
#include <malloc.h> // _aligned_malloc, _aligned_free

#include <atomic>  // std::atomic
#include <cerrno>  // errno, E*
#include <climits> // INT_MAX
#include <cstdio>  // _fdopen, _fileno, _ftelli64, _fseeki64, std::snprintf
#include <cstring> // std::strerror

namespace glintwork::platform {
namespace {

constexpr std::size_t MaxTempBase = 200; // keeps ".BASE.XXXXXX" well within MAX_PATH's parts
constexpr int TempAttempts = 100;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t MaxRead = std::size_t{1} << 30; // within ReadFile's DWORD and _read's int

// The errno closest to a Windows error, so that callers that test errno keep working.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
        return EPIPE;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    default:
        return EIO;
    }
}

// A failure of a Windows call: its errno and the system's text, without the final period and
// line break.
IoError WindowsError(DWORD code) {
    IoError error = ErrnoError(ErrnoOf(code));
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length > 0 && text) {
        DWORD end = length;
        while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' ||
                           text[end - 1] == L' ' || text[end - 1] == L'.')) {
            --end;
        }
        const int written =
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), error.text,
                                static_cast<int>(sizeof error.text - 1), nullptr, nullptr);
        error.text[written > 0 ? written : 0] = '\0';
        if (written <= 0) {
            std::snprintf(error.text, sizeof error.text, "%s", std::strerror(error.code));
        }
    }
    LocalFree(text);
    errno = error.code;
    return error;
}

// path as UTF-16 for the wide functions; false (errno EILSEQ) when it is not UTF-8.
bool Wide(const char* path, std::wstring& out) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (size <= 0) {
        errno = EILSEQ;
        return false;
    }
    out.assign(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out.data(), size);
    out.pop_back();
    return true;
}

// CreateFileW of a UTF-8 path; INVALID_HANDLE_VALUE with the error set.
HANDLE OpenHandle(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    std::wstring wide;
    if (!Wide(path, wide)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// A C run-time descriptor that owns handle (closed here when none can be made); -1 with errno.
int DescriptorOf(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

// A binary stream for writing on handle, which it owns.
IoError WritingStream(HANDLE handle, std::FILE*& stream) {
    const int fd = DescriptorOf(handle, _O_WRONLY);
    if (fd < 0) {
        return ErrnoError(errno);
    }
    stream = _fdopen(fd, "wb");
    if (!stream) {
        const IoError error = ErrnoError(errno);
        _close(fd);
        return error;
    }
    return {};
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A handle on a file of the disk, not a pipe, a console or a device such as NUL.
bool IsDiskFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of path with its final separator ('/', '\' or a drive's ':'), or "".
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Six hexadecimal digits that differ between processes, threads and calls.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    const unsigned long long mixed =
        (GetTickCount64() * 2654435761ull) ^ (std::uint64_t{GetCurrentProcessId()} << 20) ^
        (std::uint64_t{GetCurrentThreadId()} << 4) ^ counter.fetch_add(0x9e37u);
    char text[8];
    std::snprintf(text, sizeof text, "%06llx", mixed & 0xffffffull);
    return text;
}

} // namespace

// ---- Errors -----------------------------------------------------------------

IoError LastError() {
    return WindowsError(GetLastError());
}

IoError ErrnoError(int code) {
    IoError error;
    error.code = code;
    std::snprintf(error.text, sizeof error.text, "%s", std::strerror(code));
    return error;
}

// ---- Reading ----------------------------------------------------------------

// A folder opens too (backup semantics) and fails at its first read, as a POSIX open does.
int OpenForReading(const char* path) {
    const HANDLE handle =
        OpenHandle(path, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        WindowsError(GetLastError());
        return -1;
    }
    return DescriptorOf(handle, _O_RDONLY);
}

// Opening a pipe, a console or a device such as NUL neither waits nor acts; reading one could,
// so what the open gave is checked before anything reads it. A folder is told from its
// attributes, since CreateFileW does not open one without backup semantics.
OpenOutcome OpenRegularForReading(const char* path, int& fd) {
    std::wstring wide;
    if (!Wide(path, wide)) {
        return OpenOutcome::Failed;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return OpenOutcome::NotRegular;
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        WindowsError(GetLastError());
        return OpenOutcome::Failed;
    }
    if (!IsDiskFile(handle)) {
        CloseHandle(handle);
        return OpenOutcome::NotRegular;
    }
    fd = DescriptorOf(handle, _O_RDONLY);
    return fd < 0 ? OpenOutcome::Failed : OpenOutcome::Opened;
}

void CloseDescriptor(int fd) {
    _close(fd);
}

long long ReadDescriptor(int fd, void* buffer, std::size_t n) {
    return _read(fd, buffer, static_cast<unsigned>(n < MaxRead ? n : MaxRead));
}

// A synchronous ReadFile at an OVERLAPPED offset reads there but also moves the handle's file
// pointer past what it read, unlike pread. The pointer is shared by every descriptor, stream and
// duplicate handle of the same open (a duplicate handle moves it too), and a stream's next
// buffer fill reads from it: so it is read before and put back after. Two threads reading one
// descriptor at once must not rely on its position, as with any shared file pointer.
long long ReadDescriptorAt(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
    const HANDLE handle = HandleOf(fd);
    LARGE_INTEGER saved{};
    if (handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle, {}, &saved, FILE_CURRENT)) {
        WindowsError(GetLastError());
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const bool read =
        ReadFile(handle, buffer, static_cast<DWORD>(n < MaxRead ? n : MaxRead), &got, &at) != 0;
    const DWORD error = read ? ERROR_SUCCESS : GetLastError();
    SetFilePointerEx(handle, saved, nullptr, FILE_BEGIN);
    if (!read && error != ERROR_HANDLE_EOF) {
        WindowsError(error);
        return -1;
    }
    return read ? got : 0;
}

// Only a file of the disk is read with positioned reads; a pipe's seek may even succeed.
bool DescribeDescriptor(int fd, DescriptorExtent& extent) {
    const HANDLE handle = HandleOf(fd);
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !SetFilePointerEx(handle, {}, &position, FILE_CURRENT) || !GetFileSizeEx(handle, &size)) {
        return false;
    }
    extent.position = static_cast<std::uint64_t>(position.QuadPart);
    extent.end = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::int64_t StreamTell(std::FILE* stream) {
    return _ftelli64(stream);
}

bool StreamSeek(std::FILE* stream, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    return _fseeki64(stream, static_cast<__int64>(position), SEEK_SET) == 0;
}

// ---- Memory -----------------------------------------------------------------

void* AllocateAligned(std::size_t alignment, std::size_t size) {
    return _aligned_malloc(size, alignment);
}

void FreeAligned(void* block) {
    _aligned_free(block);
}

// Large pages on Windows need a privilege and VirtualAlloc's own blocks: none for heap blocks.
void AdviseHugePages(void* block, std::size_t size) {
    (void)block;
    (void)size;
}

// Windows maps fresh pages in on first touch only; nothing does it ahead for a heap block.
bool PrefaultForWriting(void* block, std::size_t size) {
    (void)block;
    (void)size;
    return false;
}

std::size_t PageSize() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// ---- Replacing a file -------------------------------------------------------

// Opened for nothing but a look (no access asked, every kind of sharing granted), so that a
// target another program holds open without sharing is still found to be a regular file. The
// console's names (CON) open only for reading or writing, which picks their buffer.
IoError LookUpTarget(const char* path, WriteTarget& target) {
    target.path = path;
    target.kind = WriteTarget::Kind::Missing;
    HANDLE handle = OpenHandle(path, 0, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return {};
        }
        handle = OpenHandle(path, GENERIC_WRITE, ShareAll, OPEN_EXISTING, 0);
        if (handle == INVALID_HANDLE_VALUE || IsDiskFile(handle)) {
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
            return WindowsError(error);
        }
    }
    target.kind = IsDiskFile(handle) ? WriteTarget::Kind::Regular : WriteTarget::Kind::Other;
    CloseHandle(handle);
    return {};
}

// A symbolic link on Windows is replaced itself, as by any program that saves through a
// temporary file there.
IoError FollowTargetLinks(WriteTarget& target) {
    (void)target;
    return {};
}

IoError OpenInPlace(const WriteTarget& target, std::FILE*& stream) {
    const HANDLE handle =
        OpenHandle(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        return WindowsError(GetLastError());
    }
    return WritingStream(handle, stream);
}

IoError MakeTemporaryBeside(const WriteTarget& target, std::string& tempPath, std::FILE*& stream) {
    const std::string folder = FolderOf(target.path);
    const std::string stem = folder + "." + target.path.substr(folder.size(), MaxTempBase) + ".";
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < TempAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::string candidate = stem + TempSuffix();
        const HANDLE handle =
            OpenHandle(candidate.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE) {
            tempPath = candidate;
            IoError opened = WritingStream(handle, stream);
            if (opened) {
                opened.step = "opening the temporary file";
            }
            return opened;
        }
        error = GetLastError();
    }
    return WindowsError(error);
}

IoError SyncStream(std::FILE* stream) {
    return FlushFileBuffers(HandleOf(_fileno(stream))) ? IoError{} : LastError();
}

// MoveFileExW replaces the target in one step, or fails leaving it as it was: a read-only target
// and one that another program holds open without sharing it for deletion both fail so.
// ReplaceFileW would keep the old file's attributes, but some of its failures leave the target
// moved away or renamed.
IoError ReplaceWith(const std::string& tempPath, const WriteTarget& target) {
    std::wstring from;
    std::wstring to;
    if (!Wide(tempPath.c_str(), from) || !Wide(target.path.c_str(), to)) {
        return ErrnoError(EILSEQ);
    }
    // Windows refuses to replace a read-only file so; Wine's MoveFileExW does not, so it is
    // refused here alike.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return WindowsError(ERROR_ACCESS_DENIED);
    }
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastError();
    }
    return {};
}

void RemoveFile(const std::string& path) {
    std::wstring wide;
    if (Wide(path.c_str(), wide)) {
        DeleteFileW(wide.c_str());
    }
}

} // namespace glintwork::platform
