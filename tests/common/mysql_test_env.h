#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "db/data_base.h"

namespace qm::testing {

// The MariaDB server that ./run-tests starts; its address arrives in the environment.
struct MySqlTestServer {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;

  // The connection settings for the server, without a database.
  db::DataBaseConfig config() const {
    db::DataBaseConfig c;
    c.host = host;
    c.port = port;
    c.userName = user;
    c.password = password;
    return c;
  }
};

inline std::optional<MySqlTestServer> mySqlTestServer() {
  const char* host = std::getenv("QM_TEST_MYSQL_HOST");
  if (!host || !*host) return std::nullopt;
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  MySqlTestServer s;
  s.host = host;
  s.port = std::atoi(env("QM_TEST_MYSQL_PORT").c_str());
  s.user = env("QM_TEST_MYSQL_USER");
  s.password = env("QM_TEST_MYSQL_PASSWORD");
  return s;
}

inline bool mySqlRequired() {
  const char* v = std::getenv("QM_TEST_REQUIRE_MYSQL");
  return v && std::string(v) == "1";
}

}  // namespace qm::testing

// Skips a test when no server is configured, except under ./run-tests, where it fails.
#define QM_REQUIRE_MYSQL_SERVER(var)                                                        \
  auto var##Opt = ::qm::testing::mySqlTestServer();                                          \
  if (!var##Opt) {                                                                           \
    if (::qm::testing::mySqlRequired()) FAIL() << "QM_TEST_MYSQL_HOST is not set";          \
    GTEST_SKIP() << "no MariaDB server: run ./run-tests, or set QM_TEST_MYSQL_HOST, "        \
                    "QM_TEST_MYSQL_PORT, QM_TEST_MYSQL_USER and QM_TEST_MYSQL_PASSWORD"; \
  }                                                                                          \
  const ::qm::testing::MySqlTestServer& var = *var##Opt
