// SPDX-License-Identifier: MIT
// The image library's files on Windows, the counterparts of the Linux cases: NUL is a target
// written in place, a target held open without sharing or marked read-only makes the replacement
// fail with the system's message and stays whole, a pipe is read in order, a UTF-8 name is the
// file's wide name, and the standard streams keep the mode they had.
#include "util/file_replace.h"
#include "util/platform_io.h"
#include "util/sgi_codec.h"
#include "util/sgi_image.h"

#include "image_files.h" // ImageFilesTest

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <windows.h> // CreateFileW, SetFileAttributesW
#undef ReplaceFile   // <windows.h>'s macro for ReplaceFileA would rename glintwork's

#include <fcntl.h> // _O_BINARY, _O_TEXT
#include <io.h>    // _pipe, _write, _close, _setmode

#include <cerrno>  // EACCES
#include <cstdint> // std::uint8_t
#include <cstdio>  // std::FILE, std::fputs, _fileno
#include <cstring> // std::memcmp
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

using namespace glintwork;

const std::vector<std::uint8_t> Pixels = {10, 13, 10, 0, 255, 26, 10, 10, 13};

SgiImageView View() {
    return {Pixels.data(), 3, 1, 3, 1, SgiRowOrder::TopFirst};
}

TEST_F(ImageFilesTest, NulIsWrittenInPlaceAndNothingIsMadeBesideIt) {
    const fs::path before = fs::current_path();
    fs::current_path(NativePathOf(""));
    bool called = false;
    const FileReplaceResult result = ReplaceFile("NUL", [&](std::FILE* stream) {
        called = true;
        return std::fputs("bytes for nothing", stream) >= 0;
    });
    const SgiError error = SgiWriteFile("nul", View());
    fs::current_path(before);
    EXPECT_TRUE(result) << result.reason << " while " << result.step;
    EXPECT_TRUE(called);
    EXPECT_FALSE(error) << error.text;
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(ImageFilesTest, TargetsThatCannotBeReplacedFailWithTheirMessageAndStayWhole) {
    struct Case {
        const char* what;
        bool sharingLock; // else read-only
    };
    for (const Case& c : {Case{"held open without sharing", true}, Case{"read-only", false}}) {
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        Write("image.rgb", old);
        const std::wstring wide = NativePathOf("image.rgb").wstring();
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.sharingLock) {
            holder = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const FileReplaceResult result = ReplaceFile(PathOf("image.rgb"), [](std::FILE* stream) {
            return std::fputs("the new file", stream) >= 0;
        });
        const SgiError error = SgiWriteFile(PathOf("image.rgb").c_str(), View());
        if (c.sharingLock) {
            CloseHandle(holder);
        } else {
            SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        EXPECT_EQ(result.error, EACCES) << c.what;
        EXPECT_STREQ(result.step, "renaming the temporary file over the target") << c.what;
        EXPECT_STRNE(result.reason, "") << c.what;
        EXPECT_NE(std::string(error.text).find(result.reason), std::string::npos)
            << c.what << ": " << error.text;
        EXPECT_EQ(Bytes("image.rgb"), old) << c.what;
        EXPECT_EQ(Listing(), std::vector<std::string>{"image.rgb"}) << c.what;
    }
}

TEST_F(ImageFilesTest, APipeIsReadInOrderToTheImagesEnd) {
    const SgiEncoded encoded = SgiEncode(View());
    ASSERT_FALSE(encoded.error) << encoded.error.text;
    int fds[2];
    ASSERT_EQ(_pipe(fds, 65536, _O_BINARY), 0);
    platform::DescriptorExtent extent;
    EXPECT_FALSE(platform::DescribeDescriptor(fds[0], extent)) << "a pipe is no file";
    ASSERT_EQ(_write(fds[1], encoded.bytes.get(), static_cast<unsigned>(encoded.size)),
              int(encoded.size));
    ASSERT_EQ(_write(fds[1], "after", 5), 5);
    _close(fds[1]);
    const SgiDecoded decoded = SgiDecode(SgiFromDescriptor(fds[0]));
    ASSERT_FALSE(decoded.error) << decoded.error.text;
    EXPECT_EQ(std::memcmp(decoded.pixels.get(), Pixels.data(), Pixels.size()), 0);
    char rest[8] = {};
    EXPECT_EQ(platform::ReadDescriptor(fds[0], rest, sizeof rest), 5) << "read past the image";
    _close(fds[0]);
}

TEST_F(ImageFilesTest, TheOlderReaderOpensNoDeviceNorFolder) {
    // Neither is opened for reading (CON's read would wait for the keyboard), nor found again
    // by the base-name fallback.
    for (const std::string& name : {std::string("NUL"), std::string("CON"), PathOf("")}) {
        EXPECT_EQ(RawImageOpen(name.c_str()), nullptr) << name;
    }
}

TEST_F(ImageFilesTest, AUtf8NameIsTheFilesWideName) {
    ASSERT_FALSE(SgiWriteFile(PathOf("caf\xc3\xa9.rgb").c_str(), View()));
    const std::wstring wide = NativePathOf("").wstring() + L"\\caf\u00e9.rgb";
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST_F(ImageFilesTest, TheLibraryLeavesTheStandardStreamsModesAlone) {
    const int inBefore = _setmode(_fileno(stdin), _O_TEXT);
    const int outBefore = _setmode(_fileno(stdout), _O_TEXT);
    ASSERT_FALSE(SgiWriteFile(PathOf("image.rgb").c_str(), View()));
    ASSERT_FALSE(SgiDecode(SgiFromPath(PathOf("image.rgb").c_str())).error);
    EXPECT_EQ(_setmode(_fileno(stdout), outBefore), _O_TEXT);
    EXPECT_EQ(_setmode(_fileno(stdin), inBefore), _O_TEXT);
}

} // namespace
