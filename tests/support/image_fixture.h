// SPDX-License-Identifier: MIT
// Shared helpers of the image library's tests: a private temporary folder for
// fixture files, a capture of everything written to standard error, the pixels
// a decode should give, and (POSIX) an address-space limit for allocation
// failures.
#ifndef GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H
#define GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H

#include "sgi_write.h" // SgiImage, SgiSample, WriteSgiFile

#include <gtest/gtest.h> // testing::Test

#ifndef _WIN32
#include <sys/resource.h> // setrlimit, rlim_t
#endif
#include <unistd.h> // dup, dup2, close

#include <cstdint>    // std::uint8_t
#include <cstdio>     // std::fflush, std::FILE
#include <filesystem> // std::filesystem::temp_directory_path, create_directory, remove_all
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator
#include <random>     // std::random_device
#include <string>     // std::string
#include <vector>     // std::vector

// An address-space limit breaks AddressSanitizer's shadow memory, and its
// allocator ends the process rather than fail: allocation-failure tests skip.
#if defined(__SANITIZE_ADDRESS__)
#define GLINTWORK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINTWORK_TEST_ASAN 1
#endif
#endif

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
    // In TMPDIR or /tmp (on Windows the user's temporary folder), under a name no other test
    // has.
    void SetUp() override {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const std::filesystem::path dir = base / ("readtex-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(dir, error)) {
                dir_ = dir.u8string();
            }
        }
        ASSERT_FALSE(dir_.empty()) << "no temporary folder in " << base;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    // Writes bytes as dir/name and gives the path.
    std::string WriteFixture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = PathOf(name);
        EXPECT_TRUE(WriteSgiFile(path, bytes)) << path;
        return path;
    }

    std::string dir_;
};

// ---- Public functions -------------------------------------------------------

// The interleaved pixels RawImageReadAll should give for image: channels 0
// to 2 (0 for those the image lacks), and 3 when there are four or more, row 0
// first.
inline std::vector<std::uint8_t> ExpectedPixels(SgiImage image) {
    const std::size_t perPixel = image.channels >= 4 ? 4 : 3;
    std::vector<std::uint8_t> out;
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            for (std::size_t z = 0; z < perPixel; ++z) {
                out.push_back(z < image.channels ? SgiSample(image, x, y, z) : 0);
            }
        }
    }
    return out;
}

#ifndef _WIN32
// The address space in use, from /proc/self/status.
inline rlim_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        rlim_t kib = 0;
        if (key == "VmSize:" && status >> kib) {
            return kib * 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// Leaves the process room bytes of address space beyond what it uses now (for
// the child of a death test).
inline void LimitAddressSpace(rlim_t room) {
    const rlim_t bytes = AddressSpaceInUse() + room;
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}
#endif

#endif // GLINTWORK_TESTS_SUPPORT_IMAGE_FIXTURE_H
