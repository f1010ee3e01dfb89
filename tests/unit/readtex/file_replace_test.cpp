// SPDX-License-Identifier: MIT
// glintwork::ReplaceFile on its own: a failed write (a false return or a throw) leaves the old
// file whole and nothing else in its folder; permission bits are the old file's or 0666 less the
// umask; a dangling link gets its target made; a FIFO is written in place.
#include "util/file_replace.h"

#include "support/image_fixture.h" // TempDirTest

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <fcntl.h>    // open, O_RDONLY, O_NONBLOCK
#include <sys/stat.h> // mkfifo, stat, umask, chmod
#include <unistd.h>   // read, close, symlink

#include <algorithm>  // std::sort
#include <cerrno>     // ENOSPC
#include <cstdio>     // std::FILE, std::fputs
#include <filesystem> // std::filesystem::directory_iterator, is_symlink, is_fifo
#include <fstream>    // std::ifstream, std::ofstream
#include <iterator>   // std::istreambuf_iterator
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string
#include <vector>     // std::vector

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
unsigned PermissionBits(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}
#endif

TEST_F(TempDirTest, FailedWriteLeavesTheOldFileWholeAndNothingElse) {
    // A write that fails midway, once by its result (as a full disk does) and once by a throw.
    const auto failing = [](std::FILE* stream) {
        std::fputs("half of the new file", stream);
        errno = ENOSPC;
        return false;
    };
    const auto throwing = [](std::FILE* stream) -> bool {
        std::fputs("half of the new file", stream);
        throw std::runtime_error("stopped");
    };
    for (const bool oldFile : {true, false}) {
        const std::string path = PathOf("out");
        if (oldFile) {
            std::ofstream(path) << "the old file";
        }
        const glintwork::FileReplaceResult result = glintwork::ReplaceFile(path, failing);
        EXPECT_EQ(result.error, ENOSPC) << oldFile;
        EXPECT_STREQ(result.step, "writing") << oldFile;
        EXPECT_THROW(glintwork::ReplaceFile(path, throwing), std::runtime_error) << oldFile;
        const std::vector<std::string> expected =
            oldFile ? std::vector<std::string>{"out"} : std::vector<std::string>{};
        EXPECT_EQ(Listing(dir_), expected) << oldFile;
        if (oldFile) {
            EXPECT_EQ(ReadText(path), "the old file");
            fs::remove(path);
        }
    }
}

TEST_F(TempDirTest, ReplacedFileKeepsItsModeANewOneTakesTheUmask) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits and the umask are POSIX's: Windows keeps no mode";
#else
    const auto write = [](std::FILE* stream) { return std::fputs("new", stream) >= 0; };
    const std::string old = PathOf("old");
    std::ofstream(old) << "old";
    ASSERT_EQ(chmod(old.c_str(), 0604), 0);
    ASSERT_TRUE(glintwork::ReplaceFile(old, write));
    EXPECT_EQ(ReadText(old), "new");
    EXPECT_EQ(PermissionBits(old), 0604u);

    const mode_t saved = umask(027);
    const bool written = static_cast<bool>(glintwork::ReplaceFile(PathOf("new"), write));
    umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(PermissionBits(PathOf("new")), 0640u);
#endif
}

TEST_F(TempDirTest, DanglingLinkGetsItsTargetAFifoIsWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symlink and mkfifo (POSIX); "
                    "sgicodec.ImageFilesTest.NulIsWrittenInPlaceAndNothingIsMadeBesideIt writes "
                    "NUL in place";
#else
    const auto write = [](std::FILE* stream) { return std::fputs("bytes", stream) >= 0; };
    ASSERT_EQ(symlink("made", PathOf("link").c_str()), 0);
    ASSERT_TRUE(glintwork::ReplaceFile(PathOf("link"), write));
    EXPECT_TRUE(fs::is_symlink(PathOf("link")));
    EXPECT_EQ(ReadText(PathOf("made")), "bytes");

    // A reader opened first, so that the writer's open does not wait.
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(glintwork::ReplaceFile(fifo, write));
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    close(reader);
    EXPECT_EQ(std::string(got), "bytes");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"fifo", "link", "made"}));
#endif
}

} // namespace
