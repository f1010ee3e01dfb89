// SPDX-License-Identifier: MIT
// Shared helpers of the image library's tests: a private temporary folder for
// fixture files and a capture of everything written to standard error.
#ifndef GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H
#define GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H

#include "sgi_write.h" // EncodeSgi, WriteSgiFile

#include <gtest/gtest.h> // testing::Test

#include <unistd.h> // dup, dup2, close, mkdtemp

#include <cstdio>     // std::fflush, std::FILE
#include <cstdlib>    // std::getenv
#include <filesystem> // std::filesystem::remove_all
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator
#include <string>     // std::string
#include <vector>     // std::vector

// ---- Types ------------------------------------------------------------------

// Redirects file descriptor 2 into a file from construction until Text().
class StderrCapture {
  public:
    explicit StderrCapture(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* sink = std::fopen(path.c_str(), "wb");
        dup2(fileno(sink), 2);
        std::fclose(sink);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture and gives what was written.
    std::string Text() {
        Restore();
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    void Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
    }
    std::string path_;
    int saved_ = -1;
};

// A test with a temporary folder of its own, removed afterwards.
class TempDirTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/readtex-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    // Writes bytes as dir/name and gives the path.
    std::string WriteFixture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = PathOf(name);
        EXPECT_TRUE(WriteSgiFile(path, bytes)) << path;
        return path;
    }

    std::string dir_;
};

#endif // GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H
