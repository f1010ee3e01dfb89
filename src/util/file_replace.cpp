// SPDX-License-Identifier: MIT
// Writing a file through a temporary file put in the target's place (see file_replace.h).
#include "util/file_replace.h"

#include "util/platform_io.h" // the system's calls

#include <cerrno>  // errno, ENOMEM, EIO
#include <cstdio>  // std::fflush, std::fclose
#include <cstring> // std::snprintf
#include <memory>  // std::unique_ptr
#include <new>     // std::bad_alloc

namespace glintwork {
namespace {

struct StreamClose {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamClose>;

// Removes the temporary file unless it was put in the target's place.
struct TempFile {
    std::string path;
    bool kept = false;
    ~TempFile() {
        if (!kept && !path.empty()) {
            platform::RemoveFile(path);
        }
    }
};

FileReplaceResult Failure(const platform::IoError& error, const char* step) {
    FileReplaceResult result;
    result.error = error.code != 0 ? error.code : EIO;
    result.step = error.step ? error.step : step;
    std::snprintf(result.reason, sizeof result.reason, "%s",
                  error.code != 0 ? error.text : platform::ErrnoError(EIO).text);
    return result;
}

FileReplaceResult Failure(int error, const char* step) {
    return Failure(platform::ErrnoError(error), step);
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
    if (sync) {
        if (const platform::IoError error = platform::SyncStream(stream)) {
            return Failure(error, "syncing");
        }
    }
    return {};
}

// A device, a FIFO or the like: written where it is, never created or removed.
FileReplaceResult WriteInPlace(const platform::WriteTarget& target,
                               bool (*write)(std::FILE*, void*), void* context) {
    std::FILE* opened = nullptr;
    if (const platform::IoError error = platform::OpenInPlace(target, opened)) {
        return Failure(error, "opening the target");
    }
    Stream stream(opened);
    const FileReplaceResult written = WriteStream(stream.get(), write, context, false);
    if (std::fclose(stream.release()) != 0 && written) {
        return Failure(errno, "closing the target");
    }
    return written;
}

// A regular file or a new name: a temporary file beside target, put in its place when whole.
FileReplaceResult WriteAndReplace(const platform::WriteTarget& target,
                                  bool (*write)(std::FILE*, void*), void* context) {
    TempFile temp;
    std::FILE* opened = nullptr;
    if (const platform::IoError error = platform::MakeTemporaryBeside(target, temp.path, opened)) {
        return Failure(error, "making a temporary file beside the target");
    }
    Stream stream(opened);
    const FileReplaceResult written = WriteStream(stream.get(), write, context, true);
    if (!written) {
        return written;
    }
    if (std::fclose(stream.release()) != 0) {
        return Failure(errno, "closing the temporary file");
    }
    if (const platform::IoError error = platform::ReplaceWith(temp.path, target)) {
        return Failure(error, "renaming the temporary file over the target");
    }
    temp.kept = true;
    return {};
}

} // namespace

FileReplaceResult ReplaceFile(const std::string& path, bool (*write)(std::FILE*, void*),
                              void* context) {
    try {
        platform::WriteTarget target;
        if (const platform::IoError error = platform::LookUpTarget(path.c_str(), target)) {
            return Failure(error, "looking up the target");
        }
        if (target.kind == platform::WriteTarget::Kind::Other) {
            return WriteInPlace(target, write, context);
        }
        if (const platform::IoError error = platform::FollowTargetLinks(target)) {
            return Failure(error, "following the target's links");
        }
        return WriteAndReplace(target, write, context);
    } catch (const std::bad_alloc&) {
        return Failure(ENOMEM, "allocating the temporary file's name");
    }
}

} // namespace glintwork
