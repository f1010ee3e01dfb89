// SPDX-License-Identifier: MIT
// util/file_replace.h: writing a file so that a failure destroys nothing (internal to glintwork,
// not installed; used by its writing tools).
//
// ReplaceFile(path, write) calls write(stream) once and reports how it went:
//   - path names a regular file, or nothing yet: the bytes go to a new temporary file in the
//     target's folder, which is flushed, synced and put in the target's place in one step. On
//     POSIX a symlink is followed to where it points (so the link stays a link), the new file gets
//     the old file's permission bits (a new file: 0666 less the umask) and a rename puts it in
//     place. On Windows MoveFileExW replaces the target, which fails, leaving it whole, when the
//     target is read-only or another program holds it open without sharing it. On any failure
//     the target is left as it was and only the temporary file is removed. When no temporary file
//     can be made there, nothing is touched.
//   - path names anything else (a character or block device, a FIFO, /dev/stdout on a pipe, NUL
//     or CON on Windows): the bytes are written to it in place, and it is never removed.
// write returns false on a failure, with errno set (as stdio does); it must not close the stream.
// The stream is in binary mode. Replacing gives the target a new file: other hard links to the
// old file keep the old bytes, and its owner becomes the writer.
#ifndef GLINTWORK_UTIL_FILE_REPLACE_H
#define GLINTWORK_UTIL_FILE_REPLACE_H

#include <cstdio>      // std::FILE
#include <string>      // std::string
#include <type_traits> // std::remove_reference_t

namespace glintwork {

// How a ReplaceFile went: error is 0 when the file was written, otherwise the errno of the first
// failure, reason the system's message for it (on Windows the Windows error's, such as a sharing
// violation's) and step what failed ("writing", "making a temporary file beside the target", ...).
struct FileReplaceResult {
    int error = 0;
    const char* step = "";
    char reason[160] = "";
    explicit operator bool() const noexcept { return error == 0; }
};

// The form with a plain callback and its context; the template below takes any callable. What
// write throws passes through, after the temporary file is removed, except std::bad_alloc: that,
// like running out of memory for the temporary file's name, is the result ENOMEM. Not exported
// by the shared library: the tools link the static archive.
FileReplaceResult ReplaceFile(const std::string& path, bool (*write)(std::FILE*, void*),
                              void* context);

template <class Write> FileReplaceResult ReplaceFile(const std::string& path, Write&& write) {
    using Callable = std::remove_reference_t<Write>;
    return ReplaceFile(
        path,
        [](std::FILE* stream, void* context) -> bool {
            return (*static_cast<Callable*>(context))(stream);
        },
        const_cast<void*>(static_cast<const void*>(&write)));
}

} // namespace glintwork

#endif // GLINTWORK_UTIL_FILE_REPLACE_H
