/*
 * Gives a test its own folder on disk. SetUp derives the path from the process id, suite name and
 * test name, so tests running in parallel processes stay apart. The helpers resolve names against
 * root_, so they depend on SetUp having run.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qm::project {

// A scratch folder per test under QM_TEST_TMP, removed afterwards.
class ProjectTestDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("QM_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(tmp ? tmp : "/tmp") /
            ("project_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // Process ids get reused, so files left by a killed run could otherwise show up in this test.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string path(const std::string& name) const { return (root_ / name).string(); }
  void writeBytes(const std::string& name, const std::string& bytes) const {
    // Creates missing parent folders first, so a name like "a/b.php" can be written directly.
    std::filesystem::create_directories((root_ / name).parent_path());
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path root_;
};

}  // namespace qm::project
