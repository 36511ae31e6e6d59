// LOAD DATA LOCAL INFILE requests from the server: a connection sends only the rows a session
// offered for its statement, under the name made up for them, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "db/mysql_local_infile.h"
#include "db/mysql_row_session.h"
#include "db_test_support.h"

namespace qm::db {
namespace {

class MySqlLocalInfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QM_REQUIRE_MYSQL_SERVER(server);
    config_ = {server.host, server.port, server.user, server.password, "", ""};
    name_ = "qm_h3_infile_" + testing::currentTestName();
    if (name_.size() > 60) name_.resize(60);
    std::string error;
    mysql_ = openSession(config_, error);
    ASSERT_NE(mysql_, nullptr) << error;
    ASSERT_TRUE(run("DROP DATABASE IF EXISTS `" + name_ + "`"));
    ASSERT_TRUE(run("CREATE DATABASE `" + name_ + "`"));
    ASSERT_EQ(mysql_select_db(mysql_, name_.c_str()), 0);
    ASSERT_TRUE(run("CREATE TABLE t (id int PRIMARY KEY, name varchar(20))"));
  }

  void TearDown() override {
    if (!mysql_) return;
    run("DROP DATABASE IF EXISTS `" + name_ + "`");
    mysql_close(mysql_);
  }

  bool run(const std::string& sql) { return mysql_real_query(mysql_, sql.data(), sql.size()) == 0; }

  bool load(const std::string& fileName) {
    return run("LOAD DATA LOCAL INFILE '" + fileName + "' INTO TABLE t FIELDS TERMINATED BY ','");
  }

  long long rowCount() {
    if (!run("SELECT COUNT(*) FROM t")) return -1;
    MYSQL_RES* result = mysql_store_result(mysql_);
    MYSQL_ROW row = mysql_fetch_row(result);
    long long n = std::stoll(row[0]);
    mysql_free_result(result);
    return n;
  }

  DataBaseConfig config_;
  std::string name_;
  MYSQL* mysql_ = nullptr;
};

TEST_F(MySqlLocalInfileTest, OnlyTheOfferedRowsAreSentAndOnlyOnce) {
  LocalInfile source;
  LocalInfile::install(mysql_, source);
  const std::string rows = "1,one\n2,two\n";
  const std::string offered = source.offer(rows);
  // Names the server could ask for instead: machine files and near misses of ours.
  for (const std::string& other : {std::string("/etc/passwd"), std::string("/etc/hostname"), offered + "x",
                                   std::string("../") + offered, std::string("qm-rows-0")}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(load(other));
    EXPECT_NE(std::string(mysql_error(mysql_)).find("only rows offered"), std::string::npos) << mysql_error(mysql_);
    EXPECT_EQ(rowCount(), 0);
  }
  ASSERT_TRUE(load(offered)) << mysql_error(mysql_);
  EXPECT_EQ(rowCount(), 2);
  // Served once: asking again for the same name gets nothing.
  EXPECT_FALSE(load(offered));
  EXPECT_EQ(rowCount(), 2);
  // A withdrawn offer is not served either.
  const std::string next = source.offer("3,three\n");
  source.withdraw();
  EXPECT_FALSE(load(next));
  EXPECT_EQ(rowCount(), 2);
  LocalInfile::refuseAll(mysql_);
}

TEST_F(MySqlLocalInfileTest, AConnectionWithNothingOfferedRefusesEveryFile) {
  for (const char* file : {"/etc/passwd", "qm-rows-1"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(load(file));
    EXPECT_NE(std::string(mysql_error(mysql_)).find("none is sent"), std::string::npos) << mysql_error(mysql_);
  }
  EXPECT_EQ(rowCount(), 0);
}

}  // namespace
}  // namespace qm::db
