// Runs every tests/fixtures/php/NAME.php through the file driver and compares the dump of
// its code structure with NAME.expected. QM_UPDATE_GOLDEN=1 rewrites the expectations
// (review every change by hand before committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/code_structure_dump.h"
#include "php/php_code_to_cs_file_converter.h"

namespace qm::php {
namespace {

namespace fs = std::filesystem;

fs::path fixtureDir() { return fs::path(QM_FIXTURES_DIR) / "php"; }

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixtureDir())) {
    if (entry.path().extension() == ".php") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ParserGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(ParserGoldenTest, DumpMatchesExpectation) {
  const fs::path source = fixtureDir() / (GetParam() + ".php");
  const fs::path expectedPath = fixtureDir() / (GetParam() + ".expected");
  CSFile file(source.filename().string());
  PHPCodeToCSFileConverter converter;
  converter.execute(file, readAll(source));
  const std::string actual = dumpCodeStructure(file);

  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(expectedPath, std::ios::binary) << actual;
    GTEST_SKIP() << "rewrote " << expectedPath;
  }
  ASSERT_TRUE(fs::exists(expectedPath)) << "no expectation for " << source;
  EXPECT_EQ(readAll(expectedPath), actual);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParserGoldenTest, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace qm::php
