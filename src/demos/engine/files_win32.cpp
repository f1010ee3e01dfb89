// SPDX-License-Identifier: MIT
// Files start-up relies on, on Windows: the places the reflection texture is
// looked for. Paths are UTF-8 here and wide (UTF-16) at the system, so that a
// folder whose name lies outside the ANSI code page works.

#include "demos/engine/files.h"

#include <cstddef> // std::size_t
#include <string>  // paths
#include <vector>  // the module-name buffer

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h> // CreateFileW, GetModuleFileNameW, the conversions

// The relative path from the install's bindir to its datadir, set at
// configure time.
#ifndef GLINTWORK_DATA_FROM_BIN
#error "GLINTWORK_DATA_FROM_BIN must be defined (src/demos/engine/CMakeLists.txt)"
#endif

namespace {

// UTF-8 to UTF-16; false for text that is not UTF-8 (no file has that name).
bool Widen(const char* text, std::wstring* wide) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) {
        return false;
    }
    wide->assign(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide->data(), n);
    wide->pop_back(); // the terminator the count included
    return true;
}

std::string Narrow(const wchar_t* wide, int length) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), n, nullptr, nullptr);
    }
    return text;
}

} // namespace

// ---- Public functions -------------------------------------------------------

// Linux makes sure descriptors 0-2 are open because the X connection is a
// descriptor that would take a closed one; a Windows window needs no
// descriptor, so there is nothing to do.
void OpenStandardDescriptors() {}

bool IsReadableFile(const char* path) {
    std::wstring wide;
    if (!Widen(path, &wide)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    // A device (NUL, CON) or a pipe is no file: only what GetFileType calls a
    // disk file counts. Opening a pipe's client end fails rather than waits.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return regular;
}

std::string ExecutablePath() {
    // GetModuleFileNameW cuts the name to the buffer without saying how long
    // it is: grow until it fits.
    for (DWORD size = 256; size <= 32768; size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (n == 0) {
            return "";
        }
        if (n < size) {
            return Narrow(buffer.data(), static_cast<int>(n));
        }
    }
    return "";
}

std::string InstalledTexturePath(const std::string& executable) {
    const std::size_t separator = executable.find_last_of("\\/");
    if (separator == std::string::npos) {
        return "";
    }
    // Windows resolves "bin\.." itself; the path is kept as the user would
    // write it, with backslashes.
    std::string path = executable.substr(0, separator + 1) + GLINTWORK_DATA_FROM_BIN;
    path += "\\glintwork\\reflect.rgb";
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}
