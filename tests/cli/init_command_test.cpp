/*
 * Runs init on fresh folders and checks both what it prints and what it leaves on disk. Success
 * creates .code with the project, rule and structure files; a refusal or failure exits with 2 and
 * must leave no new .code behind. The settings file lies in the test's scratch folder and decides
 * whether a server is used; init reads it but does not write it. Without --yes the answer has to
 * come from a terminal, which one test supplies.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/mysql_test_env.h"
#include "project/app_project.h"
#include "rules/code_rule_store_xml.h"
#include "settings_cli_run.h"

namespace qm::cli {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::readFileText;
using testing::runQuillmark;

// Takes args by value, as the prefix is inserted in front and the caller's list must stay as it
// is. --config has to precede the command name. The password variable is passed without a value,
// so it supplies no password to these runs.
testing::SettingsRun init(const fs::path& dir, std::vector<std::string> args, const fs::path& cwd = {}) {
  args.insert(args.begin(), {"--config", (dir / "config.ini").string(), "init"});
  return runQuillmark(args, dir / "run", {}, cwd, {{"QUILLMARK_DB_PASSWORD", std::nullopt}});
}

// The temporary stream closes at the end of the statement, so the text is written before the
// program starts. The folder must exist already, since ofstream creates none.
void writeConfig(const fs::path& dir, const std::string& text) { std::ofstream(dir / "config.ini") << text; }

TEST(InitCommand, CreatesTheProjectFilesInTheCurrentFolder) {
  const fs::path dir = freshDir("create");
  fs::create_directories(dir / "My Shop!");
  // No folder argument: the project goes into the working directory. The space and exclamation
  // mark in its name try how the database name is made from it.
  const auto run = init(dir, {"--yes"}, dir / "My Shop!");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path code = dir / "My Shop!" / ".code";
  EXPECT_NE(run.out.find(code.string()), std::string::npos) << run.out;

  project::AppProject project;
  project.setDir((dir / "My Shop!").string());
  ASSERT_EQ(project.loadProject(), "");
  const std::string name = project.dataBaseName();
  // "tsn-", 10 hexadecimal digits and "-myshop" make 4 + 10 + 7 = 21 characters; the folder name
  // is put in lower case and loses its space and exclamation mark. ASSERT also guards substr(14),
  // which throws on a name shorter than 14.
  ASSERT_EQ(name.size(), 21u) << name;
  EXPECT_EQ(name.substr(0, 4), "tsn-");
  EXPECT_EQ(name.substr(4, 10).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  EXPECT_EQ(name.substr(14), "-myshop");
  EXPECT_EQ(project.maxFileSize, 500);
  EXPECT_EQ(project.maxTokenizerTime, 500);
  // Every rule at its default, and a structure of just the root.
  rules::DataSetValidationRule defaults;
  rules::loadDefaultCodeRules(defaults);
  EXPECT_EQ(readFileText(code / "coderules.xml"), rules::CodeRuleStoreXML().toXml(defaults));
  EXPECT_EQ(readFileText(code / "structure.xml"),
            "  <structure>\r\n    <nodes>\r\n    <node id=\"1\" parent_id=\"0\" node_type=\"dir\" name=\"root\" "
            "description=\"\" is_required=\"1\" code_rules_id=\"1\" is_unit=\"0\" />\r\n    </nodes>\r\n"
            "    <params>\r\n    </params>\r\n  </structure>\r\n");
  EXPECT_FALSE(fs::exists(dir / "config.ini")) << "init does not write the settings";
}

TEST(InitCommand, RefusalsCreateNothing) {
  const fs::path dir = freshDir("refuse");
  fs::create_directories(dir / "project/.code");
  fs::create_directories(dir / "plain");
  fs::create_directories(dir / "dotfile");
  // A plain file named .code blocks init just as a folder does. Its content is compared further
  // down to show that it was neither replaced nor removed.
  std::ofstream(dir / "dotfile/.code") << "editor settings";
  fs::create_directories(dir / "locked");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"already a project", {(dir / "project").string(), "--yes"},
       "quillmark init: Selected dir is already a project root, remove '.code' to start again\n"},
      {"a file named .code", {(dir / "dotfile").string(), "--yes"},
       "quillmark init: Selected dir is already a project root, remove '.code' to start again\n"},
      {"missing folder", {(dir / "missing").string(), "--yes"},
       "quillmark init: Project directory not found: " + (dir / "missing").string() + "\n"},
      {"read-only folder", {(dir / "locked").string(), "--yes"}, "quillmark init: Selected dir is readonly\n"},
      // Root may write there, so nothing but the check keeps a .code out of "/".
      {"drive root", {"/", "--yes"}, "quillmark init: Selected dir is a drive root; choose a folder below it\n"},
      {"drive root spelt otherwise", {"/tmp/..", "--yes"},
       "quillmark init: Selected dir is a drive root; choose a folder below it\n"},
  };
  // Recorded before the first run, so that the cleanup removes just a .code made by these runs and
  // not one that was there before. symlink_status does not follow links, so a dangling link counts
  // as present too.
  const bool rootHadCode = fs::exists(fs::symlink_status("/.code"));
  for (const auto& c : cases) {
    const auto run = init(dir, c.args);
    EXPECT_EQ(run.exitCode, 2) << c.name;
    EXPECT_EQ(run.err, c.message) << c.name;
  }
  if (!rootHadCode && fs::exists(fs::symlink_status("/.code"))) {
    ADD_FAILURE() << "init made a project in /";
    fs::remove_all("/.code");
  }
  // "check" makes a project where there is none: not in "/" either. (Where "/" is a project,
  // check would import the whole file system: not tried.)
  if (!rootHadCode && !fs::exists(fs::symlink_status("/.code"))) {
    qm::testing::RunOptions options;
    options.env = {{"QUILLMARK_DB_PASSWORD", std::nullopt}};
    // Once the project is made, the import of everything below "/" would follow: cut it short.
    options.whileRunning = [](const std::string&, pid_t pid) {
      if (fs::exists(fs::symlink_status("/.code"))) ::kill(pid, SIGKILL);
    };
    const auto check = qm::testing::runProgram(QM_CLI_PATH, {"--config", (dir / "config.ini").string(), "check", "/"},
                                               dir / "run", options);
    // The refusal has to come from the program itself: a run ended by SIGKILL has no exit code of
    // its own.
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_EQ(check.err, "quillmark check: Selected dir is a drive root; choose a folder below it\n");
    if (fs::exists(fs::symlink_status("/.code"))) {
      ADD_FAILURE() << "check made a project in /";
      fs::remove_all("/.code");
    }
  }
  EXPECT_FALSE(fs::exists(dir / "locked/.code"));
  EXPECT_EQ(readFileText(dir / "dotfile/.code"), "editor settings");

  // The disk fills up while the rule configuration is written: named, and no .code is left.
  fs::create_directories(dir / "full");
  // Called directly because init() cannot pass the last argument, a file size limit of 2000. The
  // rule file outgrows it, the write fails with EFBIG, and init has to take back the .code folder
  // it had begun.
  const auto full = runQuillmark({"--config", (dir / "config.ini").string(), "init", (dir / "full").string(), "--yes"},
                                 dir / "run", {}, {}, {{"QUILLMARK_DB_PASSWORD", std::nullopt}}, 2000);
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_EQ(full.err, "quillmark init: Error saving file: " + std::string(std::strerror(EFBIG)) + " (" +
                          (dir / "full/.code/coderules.xml").string() + ")\n");
  EXPECT_FALSE(fs::exists(dir / "full/.code"));

  // No terminal and no --yes: nobody can answer "Create project?".
  const auto unanswered = init(dir, {(dir / "plain").string()});
  EXPECT_EQ(unanswered.exitCode, 2);
  EXPECT_NE(unanswered.err.find("--yes"), std::string::npos) << unanswered.err;
  EXPECT_FALSE(fs::exists(dir / "plain/.code"));
  ::chmod((dir / "locked").c_str(), 0755);
}

// "script" gives the program a terminal, so init asks before creating anything.
TEST(InitCommand, AsksOnATerminal) {
  const fs::path dir = freshDir("ask");
  struct Case {
    const char* answer;
    int exitCode;
    bool created;
  } cases[] = {{"y\n", 0, true}, {"yes\n", 0, true}, {"n\n", 2, false}, {"\n", 2, false}};
  int n = 0;
  for (const auto& c : cases) {
    // A new folder for each answer, p0 to p3: a project made by one answer would turn the next run
    // into a refusal.
    const fs::path root = dir / ("p" + std::to_string(n++));
    fs::create_directories(root);
    const std::string command = "'" + std::string(QM_CLI_PATH) + "' --config '" + (dir / "config.ini").string() +
                                "' init '" + root.string() + "'";
    // -c hands the command to a shell, hence the quotes around its paths; -e passes on the exit
    // code of init, and /dev/null takes the recording. On a terminal stdout and stderr are one
    // stream, so the prompt is looked for in run.out.
    const auto run = testing::runProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, dir / "run", c.answer);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.answer << run.out;
    EXPECT_NE(run.out.find("Create project with root dir \"" + root.string() + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Create project? [y/N]"), std::string::npos) << run.out;
    // The empty line takes the default of [y/N], which is no.
    EXPECT_EQ(fs::exists(root / ".code/project.xml"), c.created) << c.answer;
  }
}

TEST(InitCommand, UnreachableServerIsReported) {
  const fs::path dir = freshDir("noserver");
  fs::create_directories(dir / "shop");
  // No server is expected on port 1, so connecting fails. The server has to be tried before
  // anything is created, or a .code would be left in the folder.
  writeConfig(dir, "[database]\nhost=127.0.0.1\nport=1\nusername=nobody\n");
  const auto run = init(dir, {(dir / "shop").string(), "--yes"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("quillmark init: Can't connect to server\n", 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(dir / "shop/.code"));
}

TEST(InitCommand, CreatesAProjectWithAServerSetUp) {
  QM_REQUIRE_MYSQL_SERVER(server);
  const fs::path dir = freshDir("server");
  fs::create_directories(dir / "shop");
  // config saves the connection first, and init is then given the same settings file. The password
  // goes in through stdin, ended by a newline, so it does not appear among the arguments.
  auto set = runQuillmark({"--config", (dir / "config.ini").string(), "config", "--host", server.host, "--port",
                           std::to_string(server.port), "--user", server.user, "--password-stdin"},
                          dir / "set", server.password + "\n");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  const auto run = init(dir, {(dir / "shop").string(), "--yes"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("MySQL server " + server.host), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(dir / "shop/.code/project.xml"));
}

}  // namespace
}  // namespace qm::cli
