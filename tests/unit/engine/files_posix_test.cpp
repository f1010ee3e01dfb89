// SPDX-License-Identifier: MIT
// The standard descriptors: every closed one of 0, 1 and 2 ends up on
// /dev/null, and open ones are left as they are (each case in a child
// process, whose descriptors it may close). The texture's places: what counts
// as a readable file, the program's own path, and the installed texture's
// path from it.

#include "demos/engine/files.h"

#include <gtest/gtest.h>

#include <cstdlib> // std::_Exit, mkdtemp
#include <fstream> // a regular file
#include <string>  // paths
#include <vector>  // the closed descriptors

#include <fcntl.h>    // open
#include <sys/stat.h> // fstat, stat
#include <unistd.h>   // close, dup2, pipe, rmdir, unlink

namespace {

// Whether descriptor fd, or path, is the file want describes.
bool SameFile(int fd, const struct stat& want) {
    struct stat got {};
    return fstat(fd, &got) == 0 && got.st_dev == want.st_dev && got.st_ino == want.st_ino;
}

bool SameFileAt(const std::string& path, const struct stat& want) {
    struct stat got {};
    return stat(path.c_str(), &got) == 0 && got.st_dev == want.st_dev && got.st_ino == want.st_ino;
}

// Closes the given descriptors, puts a pipe's ends on the others so that
// "left alone" is visible, runs OpenStandardDescriptors and exits 0 when every
// descriptor refers to what it should.
[[noreturn]] void CloseAndReopen(const std::vector<int>& closed) {
    struct stat null {};
    struct stat kept {};
    int ends[2];
    if (stat("/dev/null", &null) != 0 || pipe(ends) != 0 || fstat(ends[0], &kept) != 0) {
        std::_Exit(10);
    }
    for (int fd = 0; fd <= 2; ++fd) {
        dup2(ends[0], fd);
    }
    for (int fd : closed) {
        close(fd);
    }
    OpenStandardDescriptors();
    for (int fd = 0; fd <= 2; ++fd) {
        bool isClosed = false;
        for (int c : closed) {
            isClosed = isClosed || c == fd;
        }
        if (!SameFile(fd, isClosed ? null : kept)) {
            std::_Exit(20 + fd);
        }
    }
    std::_Exit(0);
}

TEST(StandardDescriptors, ClosedOnesGoToDevNullOpenOnesStay) {
    const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(testing::PrintToString(closed));
        // Exit 20 + n: descriptor n refers to the wrong file.
        EXPECT_EXIT(CloseAndReopen(closed), testing::ExitedWithCode(0), "");
    }
}

TEST(TexturePlaces, OnlyARegularFileIsReadableAndAFifoDoesNotBlock) {
    char dir[] = "/tmp/files_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string file = folder + "/reflect.rgb";
    const std::string fifo = folder + "/fifo.rgb";
    std::ofstream(file) << "x";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_TRUE(IsReadableFile(file.c_str()));
    // A FIFO without a writer would hold an ordinary open for reading forever.
    EXPECT_FALSE(IsReadableFile(fifo.c_str()));
    EXPECT_FALSE(IsReadableFile(folder.c_str()));
    EXPECT_FALSE(IsReadableFile((folder + "/missing.rgb").c_str()));
    EXPECT_FALSE(IsReadableFile("/dev/null"));

    unlink(file.c_str());
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(TexturePlaces, ExecutablePathIsThisProgram) {
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    struct stat self {};
    ASSERT_EQ(stat("/proc/self/exe", &self), 0);
    EXPECT_TRUE(SameFileAt(path, self));
}

// The installed texture sits in the install's datadir wherever the tree was
// put: in place, staged under another root, or moved as a whole.
TEST(TexturePlaces, InstalledTextureFromTheProgramsFolder) {
    const std::string bin = GLINTWORK_TEST_BINDIR;
    const std::string data = GLINTWORK_TEST_DATADIR;
    for (const std::string root : {"", "/tmp/stage", "/home/user/moved tree"}) {
        EXPECT_EQ(InstalledTexturePath(root + bin + "/engine-demo"),
                  root + data + "/glintwork/reflect.rgb");
    }
    EXPECT_EQ(InstalledTexturePath("engine-demo"), "");
}

} // namespace
