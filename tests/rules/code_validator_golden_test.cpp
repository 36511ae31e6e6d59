// Each rule family's fixture tree runs through the real import and the validator; the
// results must equal the list beside the fixture, in order.
#include <gtest/gtest.h>

#include "rules_test_support.h"

namespace qm::rules::testing {
namespace {

const char* const kFamilies[] = {"naming_rules", "file_statement_rules", "size_limit_rules"};

class CodeValidatorGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(CodeValidatorGolden, SqliteSnapshotGivesTheListedResults) {
  const std::string family = GetParam();
  EXPECT_TRUE(sameResults(readLines(familyFixture(family) / "expected.txt"),
                          validateFamily(Store::Sqlite, family)));
}

// Reading only the columns the checks name changes nothing.
TEST_P(CodeValidatorGolden, RequiredColumnsAloneGiveTheSameResults) {
  const std::string family = GetParam();
  EXPECT_TRUE(sameResults(readLines(familyFixture(family) / "expected.txt"),
                          validateFamily(Store::Sqlite, family, Load::RequiredColumns)));
}

INSTANTIATE_TEST_SUITE_P(Families, CodeValidatorGolden, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param); });

// The same fixtures in a server's snapshot give the same results.
TEST(CodeValidatorGoldenMySql, EveryFamilyGivesTheSameResultsAsSqlite) {
  QM_REQUIRE_MYSQL_SERVER(server);
  (void)server;
  for (const char* family : kFamilies) {
    SCOPED_TRACE(family);
    EXPECT_TRUE(sameResults(readLines(familyFixture(family) / "expected.txt"),
                            validateFamily(Store::MySql, family)));
  }
}

}  // namespace
}  // namespace qm::rules::testing
