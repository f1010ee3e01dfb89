// SPDX-License-Identifier: MIT
// What the image library's file tests on every system share: a fresh folder per test, removed
// after it, and the bytes and listing of a file there, all through std::filesystem so that the
// same code runs on Linux and under Wine.
#ifndef GLINTWORK_TESTS_UNIT_SGICODEC_IMAGE_FILES_H
#define GLINTWORK_TESTS_UNIT_SGICODEC_IMAGE_FILES_H

#include <gtest/gtest.h> // testing::Test

#include <algorithm>  // std::sort
#include <cstdint>    // std::uint8_t
#include <filesystem> // std::filesystem
#include <fstream>    // std::ifstream, std::ofstream
#include <iterator>   // std::istreambuf_iterator
#include <random>     // std::random_device
#include <string>     // std::string
#include <vector>     // std::vector

namespace fs = std::filesystem;

class ImageFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("glintwork-") + test->name() + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_, ignored);
    }

    // The UTF-8 path of name (itself UTF-8) in the test's folder.
    std::string PathOf(const std::string& name) const {
        return (dir_ / fs::u8path(name)).u8string();
    }
    fs::path NativePathOf(const std::string& name) const { return dir_ / fs::u8path(name); }

    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        std::ifstream in(NativePathOf(name), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(NativePathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // The UTF-8 names in the folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().u8string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path dir_;
};

#endif // GLINTWORK_TESTS_UNIT_SGICODEC_IMAGE_FILES_H
