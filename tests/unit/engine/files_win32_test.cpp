// SPDX-License-Identifier: MIT
// The texture's places on Windows: what counts as a readable file (a UTF-8
// path outside the ANSI code page included; a device or a pipe is none), the
// program's own path, and the installed texture's path from it.

#include "demos/engine/files.h"

#include <gtest/gtest.h>

#include <string> // paths

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h> // CreateDirectoryW, CreateFileW, CreateNamedPipeW

namespace {

// A folder of the temporary folder whose name holds an omega and a Cyrillic
// letter, which no Western code page has; removed with its file at the end.
class WideFolder : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        wideFolder_ = std::wstring(temp) + L"files_test_\u03a9\u0436";
        wideFile_ = wideFolder_ + L"\\reflect.rgb";
        CreateDirectoryW(wideFolder_.c_str(), nullptr);
        HANDLE file = CreateFileW(wideFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "x", 1, &written, nullptr);
        CloseHandle(file);
        folder_ = Utf8(wideFolder_);
    }
    void TearDown() override {
        DeleteFileW(wideFile_.c_str());
        RemoveDirectoryW(wideFolder_.c_str());
    }
    static std::string Utf8(const std::wstring& wide) {
        std::string text(wide.size() * 4, '\0');
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                text.data(), static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(static_cast<std::size_t>(n));
        return text;
    }

    std::wstring wideFolder_;
    std::wstring wideFile_;
    std::string folder_;
};

TEST_F(WideFolder, OnlyARegularFileIsReadableAndAPipeDoesNotBlock) {
    HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\glintwork_files_test", PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

    EXPECT_TRUE(IsReadableFile((folder_ + "\\reflect.rgb").c_str()));
    EXPECT_TRUE(IsReadableFile((folder_ + "/reflect.rgb").c_str()));
    EXPECT_FALSE(IsReadableFile(folder_.c_str()));
    EXPECT_FALSE(IsReadableFile((folder_ + "\\missing.rgb").c_str()));
    EXPECT_FALSE(IsReadableFile("NUL"));
    EXPECT_FALSE(IsReadableFile("\\\\.\\pipe\\glintwork_files_test"));
    // Not UTF-8: no file can have this name.
    EXPECT_FALSE(IsReadableFile("\xff\xfe.rgb"));

    CloseHandle(pipe);
}

TEST(TexturePlaces, ExecutablePathIsThisProgram) {
    const std::string path = ExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    EXPECT_NE(path.find("engine_files_test.exe"), std::string::npos) << path;
    EXPECT_TRUE(IsReadableFile(path.c_str())) << path;
}

// The archive's layout: bin\ and share\ side by side, wherever it is unpacked.
TEST(TexturePlaces, InstalledTextureFromTheProgramsFolder) {
    const struct {
        const char* executable;
        const char* texture;
    } cases[] = {
        {"C:\\glintwork\\bin\\engine-demo.exe",
         "C:\\glintwork\\bin\\..\\share\\glintwork\\reflect.rgb"},
        {"D:\\Users\\\xce\xa9\\bin\\engine-demo.exe",
         "D:\\Users\\\xce\xa9\\bin\\..\\share\\glintwork\\reflect.rgb"},
        {"C:/moved tree/bin/engine-demo.exe",
         "C:\\moved tree\\bin\\..\\share\\glintwork\\reflect.rgb"},
        {"engine-demo.exe", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstalledTexturePath(c.executable), c.texture) << c.executable;
    }
}

} // namespace
