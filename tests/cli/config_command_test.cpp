/*
 * Runs the config command against a configuration file in a fresh folder and checks what it
 * prints, what it stores and its exit code. Settings given as options are written to the file,
 * while with the word test they are tried for that run alone. Several tests run the command
 * repeatedly on one file, so later steps depend on what earlier ones stored. Two tests need a
 * MySQL server and take its login from the test environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/mysql_test_env.h"
#include "project/app_config.h"
#include "project/kx_encryption.h"
#include "settings_cli_run.h"

namespace qm::cli {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::readFileText;
using testing::runQuillmark;


// Puts the path of the test's own config file and the command name in front of the arguments, so
// the runs of one test share one file. The input is fed to stdin, where --password-stdin reads it,
// and envPassword stands for QUILLMARK_DB_PASSWORD.
testing::SettingsRun config(const fs::path& dir, std::vector<std::string> args, const std::string& input = {},
                            std::optional<std::string> envPassword = std::nullopt) {
  args.insert(args.begin(), {"--config", (dir / "config.ini").string(), "config"});
  return runQuillmark(args, dir / "run", input, {}, {{"QUILLMARK_DB_PASSWORD", envPassword}});
}

TEST(ConfigCommand, ShowsDefaultsWithoutAFile) {
  const fs::path dir = freshDir("show");
  const auto run = config(dir, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "config file: " + (dir / "config.ini").string() +
                         "\n"
                         "store:       embedded (SQLite files in each project's .code folder)\n"
                         "host:        \n"
                         "port:        3306\n"
                         "user:        \n"
                         "password:    not set\n");
  EXPECT_FALSE(fs::exists(dir / "config.ini")) << "showing writes nothing";
}

TEST(ConfigCommand, SetsAndStoresTheSettingsWithTheScrambledPassword) {
  const fs::path dir = freshDir("set");
  auto run = config(dir, {"--host", "db.example", "--port", "3310", "--user", "quill", "--password-stdin"},
                    "secret1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("host:        db.example\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("password:    set\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("secret1"), std::string::npos) << "the password is never shown";

  const std::string file = readFileText(dir / "config.ini");
  // The whole file is compared, so section order, CR LF line ends and the empty project folder are
  // fixed as well.
  EXPECT_EQ(file,
            "[database]\r\ntype=MySQL\r\nhost=db.example\r\nport=3310\r\nusername=quill\r\npassword=QfzMEDjT2A\r\n"
            "[project]\r\ndir=\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "config.ini").c_str(), &st), 0);
  // The mask keeps just the permission bits; 0600 lets the owner read and write and gives others
  // nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A file made readable by others is private again after the next write.
  ASSERT_EQ(::chmod((dir / "config.ini").c_str(), 0644), 0);
  // Host and password are emptied, while type, port and user keep their values. The file still
  // says MySQL, yet the store is now the embedded one.
  run = config(dir, {"--embedded"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(::stat((dir / "config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The embedded store needs no login: the scrambled password is gone from the file.
  EXPECT_EQ(readFileText(dir / "config.ini"),
            "[database]\r\ntype=MySQL\r\nhost=\r\nport=3310\r\nusername=quill\r\npassword=\r\n[project]\r\ndir=\r\n");
  EXPECT_NE(run.out.find("password:    not set\n"), std::string::npos) << run.out;
}

TEST(ConfigCommand, EditorCommandIsStoredShownAndCleared) {
  const fs::path dir = freshDir("editor");
  auto run = config(dir, {"--editor", "code --goto {file}:{line}"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("editor:      code --goto {file}:{line}\n"), std::string::npos) << run.out;
  // Reads the file back through AppConfig, which checks the stored value without relying on how it
  // is written.
  project::AppConfig stored((dir / "config.ini").string());
  stored.load();
  EXPECT_EQ(stored.editorCommand, "code --goto {file}:{line}");

  // An empty value clears the setting, and the editor line then disappears from the output.
  run = config(dir, {"--editor", ""});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("editor:"), std::string::npos) << run.out;
  stored.load();
  EXPECT_EQ(stored.editorCommand, "");
}

TEST(ConfigCommand, RefusesBadOptions) {
  const fs::path dir = freshDir("bad");
  // Port 0 and 70000 lie outside 1 to 65535 and abc is no number. A host contradicts --embedded,
  // and --password-stdin gets no input here.
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "0"}, {"--port", "70000"}, {"--port", "abc"}, {"--embedded", "--host", "h"}, {"--password-stdin"}};
  for (const auto& args : cases) {
    const auto run = config(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << run.err;
    // A refused call must not leave a file behind, not even one with defaults.
    EXPECT_FALSE(fs::exists(dir / "config.ini")) << args[0];
  }
}

TEST(ConfigCommand, TestWithTheEmbeddedStoreAlwaysConnects) {
  const fs::path dir = freshDir("embedded");
  const auto run = config(dir, {"test"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // With position 0, rfind can match only at the very start, so this tests how the output begins
  // and allows more text after it.
  EXPECT_EQ(run.out.rfind("Successfully connected to the database.\n", 0), 0u) << run.out;
}

TEST(ConfigCommand, TestAgainstAServer) {
  // Provides server, whose login data the rest of the test uses, so it has to come first.
  QM_REQUIRE_MYSQL_SERVER(server);
  const fs::path dir = freshDir("server");
  const std::string port = std::to_string(server.port);
  auto run = config(dir, {"--host", server.host, "--port", port, "--user", server.user, "--password-stdin"},
                    server.password + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Kept to prove after the failed attempt below that the file hasn't changed.
  const std::string saved = readFileText(dir / "config.ini");

  run = config(dir, {"test"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Successfully connected to the database.\n");

  // Values given with "test" are tried, not saved.
  run = config(dir, {"--password-stdin", "test"}, "wrong-password\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("Can't connect to MySQL server\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("Access denied"), std::string::npos) << run.err;
  EXPECT_EQ(readFileText(dir / "config.ini"), saved);

  // The port applies to this run alone. The stored login is still the working one, so the failure
  // comes from the port.
  run = config(dir, {"--port", "1", "test"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("Can't connect to MySQL server\n", 0), 0u) << run.err;
}

TEST(ConfigCommand, EnvironmentPasswordIsUsedAndNotWritten) {
  QM_REQUIRE_MYSQL_SERVER(server);
  const fs::path dir = freshDir("env");
  // Stores a password that differs from the server's, so the successful test below can only come
  // from the environment value.
  auto run = config(dir, {"--host", server.host, "--port", std::to_string(server.port), "--user", server.user,
                          "--password-stdin"},
                    "stale\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  run = config(dir, {"test"}, {}, server.password);
  EXPECT_EQ(run.exitCode, 0) << run.err;

  // Changing another setting rewrites the file while the environment password is in use. That
  // password must not slip into the file in place of the stored one.
  run = config(dir, {"--user", server.user}, {}, server.password);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("password:    set (from QUILLMARK_DB_PASSWORD)\n"), std::string::npos) << run.out;
  // The stored value is still the scrambled form of stale, without the line break that ended the
  // input.
  EXPECT_NE(readFileText(dir / "config.ini").find(
                "password=" + project::kx_encryption::encrypt("stale", project::kx_encryption::kConfigKey) + "\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qm::cli
