// SPDX-License-Identifier: MIT
// The Windows entry of a Utf8Main program: wmain's UTF-16 arguments, converted to UTF-8 once.
// Linked with -municode, which makes wmain the entry.
#include "utf8_main.h"

#include <windows.h> // WideCharToMultiByte, CP_UTF8

#include <cstdio> // std::fputs
#include <string> // std::string
#include <vector> // std::vector

namespace {

// s in UTF-8; false for a name with a lone surrogate, which UTF-8 cannot carry.
bool ToUtf8(const wchar_t* s, std::string& out) {
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, s, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    out.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, s, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminator, which std::string keeps on its own
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments(static_cast<std::size_t>(argc));
    std::vector<char*> pointers;
    for (int i = 0; i < argc; ++i) {
        if (!ToUtf8(argv[i], arguments[static_cast<std::size_t>(i)])) {
            std::fputs("an argument is not valid UTF-16 and has no UTF-8 form\n", stderr);
            return 2;
        }
        pointers.push_back(arguments[static_cast<std::size_t>(i)].data());
    }
    pointers.push_back(nullptr);
    return Utf8Main(argc, pointers.data());
}
