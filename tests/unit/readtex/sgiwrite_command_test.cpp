// SPDX-License-Identifier: MIT
// The sgiwrite command's statuses and messages: an image too large for memory
// and an RLE file whose offsets would pass 4 GiB give status 1 with a message
// of their own and no file; a good one writes what EncodeSgi gives.
#include "sgi_write.h"

#include "support/image_fixture.h" // TempDirTest

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <sys/wait.h> // WIFEXITED, WEXITSTATUS

#include <cstdlib>    // std::system
#include <filesystem> // std::filesystem::exists
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator
#include <string>     // std::string
#include <vector>     // std::vector

#if defined(__SANITIZE_ADDRESS__)
#define SGIWRITE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SGIWRITE_ASAN 1
#endif
#endif

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TempDirTest, SgiwriteStatusesAndMessages) {
    struct Case {
        const char* args; // after OUT
        int status;
        std::string messages; // "OUT" stands for the output path
        bool asanSafe = true;
    };
    const Case cases[] = {
        // AddressSanitizer's operator new ends the process rather than throw.
        {"65535 65535 65535 rle", 1,
         "sgiwrite: not enough memory for a 65535 x 65535 x 65535 image\n", false},
        {"0 65535 65535 rle", 1,
         "sgiwrite: OUT: not written: its RLE rows would start beyond the 4 GiB that the file's "
         "32-bit offsets reach\n"},
        {"3 2 4 rle 9", 0, ""},
        {"3 2 4 verbatim 9", 0, ""},
    };
    for (const Case& c : cases) {
#ifdef SGIWRITE_ASAN
        if (!c.asanSafe) {
            continue;
        }
#endif
        const std::string out = PathOf("out.rgb");
        const std::string err = PathOf("err");
        std::filesystem::remove(out);
        const int status =
            std::system((std::string(SGIWRITE) + " " + out + " " + c.args + " 2>" + err).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
        std::string messages = c.messages;
        if (const std::size_t at = messages.find("OUT"); at != std::string::npos) {
            messages.replace(at, 3, out);
        }
        EXPECT_EQ(ReadText(err), messages) << c.args;
        EXPECT_EQ(std::filesystem::exists(out), c.status == 0) << c.args;
    }
    const std::string text = ReadText(PathOf("out.rgb"));
    const std::vector<std::uint8_t> expected =
        EncodeSgi(MakePatternImage(3, 2, 4, 9), SgiLayout::Verbatim);
    EXPECT_TRUE(std::vector<std::uint8_t>(text.begin(), text.end()) == expected);
}

} // namespace
