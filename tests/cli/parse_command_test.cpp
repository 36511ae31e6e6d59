/*
 * Runs parse through a shell on small PHP files and checks stdout, stderr and exit code
 * separately. The text and JSON forms are tested on the same source, so the expected values of
 * those two tests belong together. Exit code 0 is a parse without errors, 1 a file that was read
 * but rejected, for which the structure is still printed with the error in it, and 2 a file that
 * cannot be opened.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Creates the folder but not the file. Must be called while a test runs, since current_test_info()
// is null elsewhere.
fs::path scratch(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  // One folder per test: CTest runs the tests of this program in parallel.
  const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path dir = fs::path(tmp ? tmp : "/tmp") / "parse_command" / test;
  fs::create_directories(dir);
  return dir / name;
}

struct ParseRun {
  // Stays -1 if the shell could not be started, and is set to -1 if it ended by a signal.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// args is shell text, so callers put paths in single quotes. popen delivers stdout alone, which is
// why stderr takes the way through a file.
ParseRun runParse(const std::string& args) {
  const fs::path errFile = scratch("stderr.txt");
  const std::string command =
      std::string("'") + QM_CLI_PATH + "' parse " + args + " 2>'" + errFile.string() + "'";
  ParseRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // Stdout was read to its end first, so the program cannot block on a full pipe. pclose waits for
  // it to finish, and only then is the error file complete, so it is read afterwards.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile, std::ios::binary);
  std::ostringstream err;
  // With an empty file this inserts nothing and sets failbit on err, but str() still returns the
  // empty string.
  err << in.rdbuf();
  run.err = err.str();
  return run;
}

fs::path writeFile(const std::string& name, const std::string& text) {
  const fs::path file = scratch(name);
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// The expected output depends on these exact bytes: 7 lines, 87 bytes and the md5 sum. Changing
// one character needs a new sum at least, and often new positions.
const char* const kSmall = "<?php\nnamespace App;\n\nfunction greet(string $who): string\n{\n    return 'Hi ' . $who;\n}\n";

TEST(ParseCommand, PrintsTheCodeStructure) {
  const fs::path file = writeFile("small.php", kSmall);
  const ParseRun run = runParse("'" + file.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "CSFile\n"
            "  filename: \"" + file.string() + "\"\n"
            "  lineCount: 7\n"
            "  md5: \"5183996f6dabf23f083bd936a1af1d33\"\n"
            "  size: 87\n"
            "  spaceList:\n"
            "    CSSpace @1:1\n"
            "      tokenCount: 19\n"
            "      nameSpace: \"App\"\n"
            "      functionList:\n"
            "        CSFunction \"greet\" @4:1\n"
            "          tokenCount: 15\n"
            "          lineCount: 4\n"
            "          access: \"public\"\n"
            "          resultType: \"string\"\n"
            "          argumentList:\n"
            "            CSArgument \"$who\" @4:23\n"
            "              varType: \"string\"\n"
            "          returnStatementList:\n"
            "            CSReturnStatement @6:5\n"
            "              last: @6:24\n"
            "              returnType: \"expression\"\n"
            "              hasStringExpression: true\n"
            "          scope: CSScope\n"
            "            tokenSurface: 5\n"
            "            tokenCount: 5\n"
            "            stringList:\n"
            "              CSString @6:12\n"
            "                type: \"sqstr\"\n"
            "                value: \"Hi \"\n"
            "            varList:\n"
            "              CSVar \"$who\" @6:20\n"
            "                last: @6:24\n"
            "                value: \"$who\"\n");
}

TEST(ParseCommand, JsonHoldsTheSameFields) {
  const fs::path file = writeFile("small.php", kSmall);
  const ParseRun run = runParse("--json '" + file.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["kind"], "CSFile");
  const nlohmann::json& function = doc["spaceList"][0]["functionList"][0];
  EXPECT_EQ(function["name"], "greet");
  EXPECT_EQ(function["lineNr"], 4);
  EXPECT_EQ(function["resultType"], "string");
  EXPECT_EQ(function["argumentList"][0]["varType"], "string");
  EXPECT_EQ(function["returnStatementList"][0]["lastCharNr"], 24);
  EXPECT_EQ(function["returnStatementList"][0]["hasStringExpression"], true);
  EXPECT_EQ(function["scope"]["varList"][0]["name"], "$who");
  // A flag that is not set is left out of the object, not written as false. contains() is needed
  // because operator[] on a const object requires the key to exist.
  EXPECT_FALSE(function.contains("isAnonymous"));
}

TEST(ParseCommand, FaultyFilePrintsMessageWithPositionAndExitsWithOne) {
  const fs::path file = writeFile("broken.php", "<?php\nclass A {\n  function () {}\n}\n");
  const ParseRun run = runParse("'" + file.string() + "'");
  EXPECT_EQ(run.exitCode, 1);
  // Two spaces and "function " are 11 characters, so the bracket found in place of a name is at
  // column 12.
  EXPECT_EQ(run.err, file.string() + ":3:12: Method has no name\n");
  EXPECT_NE(run.out.find("errorMsg: \"Method has no name\"\n  errorLineNr: 3\n  errorCharNr: 12\n"),
            std::string::npos)
      << run.out;
}

TEST(ParseCommand, RejectedFileWithoutPositionExitsWithOne) {
  const fs::path file = writeFile("page.php", "<html></html>\n");
  const ParseRun run = runParse("--json '" + file.string() + "'");
  EXPECT_EQ(run.exitCode, 1);
  // Here the path is followed by the message directly, without line and column, and stdout still
  // holds JSON that parses.
  EXPECT_EQ(run.err, file.string() + ": No PHP opening tag was found on the first line.\n");
  EXPECT_EQ(nlohmann::json::parse(run.out)["errorMsg"],
            "No PHP opening tag was found on the first line.");
}

TEST(ParseCommand, MissingFileIsAUsageError) {
  const ParseRun run = runParse("'" + scratch("missing.php").string() + "'");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing.php: No such file or directory"), std::string::npos) << run.err;
}

}  // namespace
