// SPDX-License-Identifier: MIT
// The standard descriptors: every closed one of 0, 1 and 2 ends up on
// /dev/null, and open ones are left as they are. Each case runs in a child
// process, whose descriptors it may close.

#include "demos/engine/files.h"

#include <gtest/gtest.h>

#include <cstdlib> // std::_Exit
#include <vector>  // the closed descriptors

#include <fcntl.h>    // open
#include <sys/stat.h> // fstat, stat
#include <unistd.h>   // close, dup2, pipe

namespace {

// The device and inode of descriptor fd, or of path.
bool SameFile(int fd, const struct stat& want) {
    struct stat got {};
    return fstat(fd, &got) == 0 && got.st_dev == want.st_dev && got.st_ino == want.st_ino;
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

} // namespace
