/*
 * Checks the file helpers against real files in a scratch folder made for each test. Reading
 * covers line ends and character sets; writing covers the rule that strToFile either replaces the
 * whole file or leaves the old one intact, with no temporary file behind. Several tests change
 * state of the whole process, such as the file size limit, the current directory or PATH, and must
 * put it back before the next test runs. Starting programs is checked with small shell scripts
 * that leave a marker file, since the started program runs on its own.
 */
#include "support/file_helper.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/scoped_env.h"
#include "qm_version.h"

namespace fs = std::filesystem;

namespace qm {
namespace {

// The folder name combines process id and test name, so parallel runs don't share one. SetUp also
// removes what an earlier crashed run with the same name may have left.
class FileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("QM_TEST_TMP");
    dir_ = fs::path(tmp ? tmp : "/tmp") / ("file_helper_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void writeBytes(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts direct entries only, not those in subfolders. The write tests use it to notice a
  // leftover temporary file.
  int entryCount() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
};

TEST_F(FileHelperTest, FileSize) {
  EXPECT_EQ(KxFileHelper::getFileSize(path("missing")), -1);
  writeBytes("five", "12345");
  EXPECT_EQ(KxFileHelper::getFileSize(path("five")), 5);
}

TEST_F(FileHelperTest, FileToStrEndsEveryLineWithCrLf) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\r\rb", "a\r\n\r\nb\r\n"},
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9\r\n"},
      {"caf\xE9", "caf\xC3\xA9\r\n"},  // older Windows-1252 file
  };
  for (const auto& c : cases) {
    writeBytes("f.txt", c.bytes);
    EXPECT_EQ(KxFileHelper::fileToStr(path("f.txt")), c.text) << c.bytes;
  }
  EXPECT_EQ(KxFileHelper::fileToStr(path("missing")), "");
}

TEST_F(FileHelperTest, FileToStr2DecodesWindows1252AndKeepsLineEnds) {
  writeBytes("f.php", "a\nb\r\x80\xE9");
  // In Windows-1252 the byte 80 is the euro sign, which takes three bytes in UTF-8, and E9 is an e
  // with acute, which takes two.
  EXPECT_EQ(KxFileHelper::fileToStr2(path("f.php")), "a\nb\r\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(KxFileHelper::fileToStr2(path("missing")), "");
}

TEST_F(FileHelperTest, StrToFileWritesExactlyAndKeepsTheMode) {
  EXPECT_EQ(KxFileHelper::strToFile("x\r\ny", path("new.txt")), "");
  EXPECT_EQ(readBytes("new.txt"), "x\r\ny");

  EXPECT_EQ(KxFileHelper::strToFile("secret", path("private.ini"), 0600), "");
  struct stat st {};
  ASSERT_EQ(::stat(path("private.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(::chmod(path("new.txt").c_str(), 0640), 0);
  // The mode argument applies to new files only: the existing file keeps 0640 although 0600 is
  // passed.
  EXPECT_EQ(KxFileHelper::strToFile("replaced", path("new.txt"), 0600), "");
  EXPECT_EQ(readBytes("new.txt"), "replaced");
  ASSERT_EQ(::stat(path("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entryCount(), 2) << "no temporary file is left";
}

TEST_F(FileHelperTest, StrToFileWritesThroughALink) {
  writeBytes("real.txt", "old");
  // The link target is relative and resolves against the folder of the link. Renaming a new file
  // over the link itself would turn it into a regular file and leave real.txt with the old text.
  fs::create_symlink("real.txt", dir_ / "link.txt");
  EXPECT_EQ(KxFileHelper::strToFile("new", path("link.txt")), "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(readBytes("real.txt"), "new");
}

TEST_F(FileHelperTest, StrToFileFailuresLeaveNothingBehind) {
  EXPECT_EQ(KxFileHelper::strToFile("x", path("nodir/f.txt")), "Error saving file: directory not found.");
  EXPECT_FALSE(fs::exists(dir_ / "nodir"));

  // A folder in the way makes the final rename fail: the message carries the system's reason.
  fs::create_directory(dir_ / "taken");
  writeBytes("taken/keep.txt", "kept");
  EXPECT_EQ(KxFileHelper::strToFile("x", path("taken")), "Error saving file: Is a directory");
  EXPECT_EQ(readBytes("taken/keep.txt"), "kept");
  EXPECT_EQ(entryCount(), 1) << "the temporary file is removed";
}

// Runs Body as an unprivileged user when the tests run as root (as in CI, where root may
// write any file), else as the current user; returns what Body returned.
std::string runUnprivileged(const std::function<std::string()>& body) {
  // The privileges are dropped in a forked child, because a process that gave up root can't take
  // it back for the remaining tests. The child has its own memory, so the result travels through a
  // pipe.
  if (::geteuid() != 0) return body();
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The group has to change first; after setuid the process may no longer change it.
    std::string out = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? body() : "could not drop privileges";
    [[maybe_unused]] ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  // Reads until the child's end of the pipe is closed, which works only because the parent has
  // closed its own write end. Reading comes before waitpid, since a child with more output than
  // the pipe holds would otherwise block forever.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

// The rename would replace a file that writing in place may not touch; it is refused the same
// way, and only a file the user may write is replaced.
TEST_F(FileHelperTest, StrToFileRefusesAFileTheUserMayNotWrite) {
  // The folder must be writable for the unprivileged user, so that a refusal comes from the file
  // itself and new.xml can be created.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  writeBytes("readonly.xml", "kept");
  ASSERT_EQ(::chmod(path("readonly.xml").c_str(), 0444), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    writeBytes("others.xml", "kept");  // root's, in a folder anybody may write
    ASSERT_EQ(::chmod(path("others.xml").c_str(), 0644), 0);
    // The unprivileged user becomes the owner, so for this file only the 0444 mode forbids
    // writing, while others.xml is refused because it belongs to root.
    ASSERT_EQ(::chown(path("readonly.xml").c_str(), 65534, 65534), 0);
  }
  const std::string results = runUnprivileged([&] {
    std::string out;
    for (const char* name : {"readonly.xml", "others.xml", "new.xml"}) {
      // Without root there is no second user to own this file, so it wasn't created; writing it
      // would make a new file and spoil the count.
      if (!root && std::string(name) == "others.xml") continue;
      out += std::string(name) + "=" + KxFileHelper::strToFile("new", path(name)) + ";";
    }
    return out;
  });
  // strerror supplies the system's text, so the expectation doesn't depend on its wording.
  const std::string refused = "Error saving file: " + std::string(std::strerror(EACCES));
  EXPECT_EQ(results, "readonly.xml=" + refused + ";" + (root ? "others.xml=" + refused + ";" : "") + "new.xml=;");
  EXPECT_EQ(readBytes("readonly.xml"), "kept");
  if (root) {
    EXPECT_EQ(readBytes("others.xml"), "kept");
  }
  EXPECT_EQ(readBytes("new.xml"), "new");
  EXPECT_EQ(entryCount(), root ? 3 : 2) << "no temporary file is left";
}

// A disk that fills up while writing: the write fails part way, the old file stays whole.
TEST_F(FileHelperTest, StrToFileOnAFullDiskKeepsTheOldFile) {
  writeBytes("project.xml", "old content");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
  // write fail with EFBIG instead.
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. At 64 bytes the
  // 4096 byte write can't complete.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = KxFileHelper::strToFile(std::string(4096, 'x'), path("project.xml"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and signal handling are put back before the checks, so that output written by the test
  // run itself isn't cut off.
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(message, std::string("Error saving file: ") + std::strerror(EFBIG));
  EXPECT_EQ(readBytes("project.xml"), "old content");
  EXPECT_EQ(entryCount(), 1) << "the temporary file is removed";
}

TEST_F(FileHelperTest, IsFileOpen) {
  EXPECT_FALSE(KxFileHelper::isFileOpen(path("missing")));
  writeBytes("f", "1");
  EXPECT_FALSE(KxFileHelper::isFileOpen(path("f")));
}

TEST_F(FileHelperTest, Md5IsLowerCaseHex) {
  writeBytes("abc", "abc");
  EXPECT_EQ(KxFileHelper::md5File(path("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(KxFileHelper::md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(KxFileHelper::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // A missing file gives an empty string, which can be told apart from the hash of empty content
  // above.
  EXPECT_EQ(KxFileHelper::md5File(path("missing")), "");
}

TEST_F(FileHelperTest, WorkDirIsTheProgramFolderWhateverTheCurrentDirectory) {
  const std::string before = KxFileHelper::getWorkDir();
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  const std::string after = KxFileHelper::getWorkDir();
  // The old directory is restored before the checks, because TearDown deletes dir_ and later tests
  // would otherwise run in a removed folder.
  fs::current_path(cwd);
  EXPECT_EQ(before, after);
  EXPECT_TRUE(fs::path(after).is_absolute());
  EXPECT_NE(after.back(), '/');
  EXPECT_TRUE(fs::exists(fs::path(after) / "qm_support_tests"));
}

TEST_F(FileHelperTest, ExeVersionFillsTheFormat) {
  EXPECT_EQ(KxFileHelper::getExeVersion("", "%d.%d.%d.%d"), kProgramVersion);
  const std::string version = kProgramVersion;
  const std::string major = version.substr(0, version.find('.'));
  // Only the %d placeholders are filled, from the first version number on, and other text such as
  // %s is copied as it stands. An empty file name means the running program.
  EXPECT_EQ(KxFileHelper::getExeVersion("", "v%d %s"), "v" + major + " %s");
  writeBytes("other", "x");
  EXPECT_EQ(KxFileHelper::getExeVersion(path("other"), "%d.%d.%d.%d"), "");
}

TEST_F(FileHelperTest, ExecuteFileStartsAProgramWithoutAShell) {
  // Results up to 32 mean failure and higher ones success, the convention of ShellExecute on
  // Windows.
  EXPECT_LE(KxFileHelper::executeFile(path("missing")), 32);

  const std::string marker = path("marker");
  // The script writes to a .part file and then renames it, so the marker never appears half
  // written to the loop that waits for it.
  writeBytes("run.sh", "#!/bin/sh\necho \"$1|$2|$(pwd)\" > \"" + marker + ".part\" && mv \"" + marker +
                           ".part\" \"" + marker + "\"\n");
  ASSERT_EQ(::chmod(path("run.sh").c_str(), 0755), 0);
  fs::create_directory(dir_ / "work");
  // The parameter text is split at the space into two arguments, and $HOME arrives unexpanded
  // because no shell handles it.
  EXPECT_GT(KxFileHelper::executeFile(path("run.sh"), "one $HOME", path("work")), 32);
  // The call doesn't wait for the program, so the marker is polled for up to 200 times 20 ms,
  // about 4 seconds.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readBytes("marker"), "one|$HOME|" + path("work") + "\n");
}

using qm::testing::ScopedEnv;

// A desktop with fake xdg-open and xdg-mime in PATH, and one application for PHP files.
TEST_F(FileHelperTest, DocumentsGoToTheDesktopHandler) {
  const std::string bin = path("bin");
  fs::create_directories(bin);
  fs::create_directories(dir_ / "share/applications");
  auto script = [&](const std::string& name, const std::string& body) {
    writeBytes("bin/" + name, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(path("bin/" + name).c_str(), 0755), 0);
  };
  // PATH will hold only the fake tools, so mv needs its full path; echo is built into the shell.
  script("xdg-open", "echo \"$1\" > \"" + path("opened.part") + "\" && /bin/mv \"" + path("opened.part") + "\" \"" +
                         path("opened") + "\"\n");
  // Answers both questions: "filetype" gives the MIME type of the file, and otherwise the name of
  // the default application for it.
  script("xdg-mime", "if [ \"$2\" = filetype ]; then echo application/x-php; else echo fake-editor.desktop; fi\n");
  script("fake-editor", "exit 0\n");
  writeBytes("share/applications/fake-editor.desktop", "[Desktop Entry]\nName=Fake\nExec=fake-editor %F\n");
  writeBytes("a.php", "<?php\n");

  ScopedEnv pathEnv("PATH", bin);
  ScopedEnv dataHome("XDG_DATA_HOME", path("share"));
  // The handler is looked up in two steps, file type and then .desktop file. From its Exec line
  // the program is taken without %F and resolved through PATH.
  EXPECT_EQ(KxFileHelper::findExe(path("a.php")), path("bin/fake-editor"));
  EXPECT_EQ(KxFileHelper::findExe(path("missing.php")), "");

  EXPECT_GT(KxFileHelper::executeFile(path("a.php")), 32);
  for (int i = 0; i < 200 && !fs::exists(path("opened")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readBytes("opened"), path("a.php") + "\n");

  // PATH now names a folder that doesn't exist, so neither xdg tool can be found: opening reports
  // failure and findExe returns an empty string.
  ScopedEnv noTools("PATH", path("nothing"));
  EXPECT_LE(KxFileHelper::executeFile(path("a.php")), 32);
  EXPECT_EQ(KxFileHelper::findExe(path("a.php")), "");
}

TEST(KxStringHelper, IsInteger) {
  struct Case {
    const char* text;
    // Only digits count, with spaces allowed around them, so a sign makes the text fail: "-1" is
    // not accepted.
    bool integer;
  } cases[] = {{"  42 ", true}, {"0", true}, {"1.5", false}, {"", false}, {"   ", false}, {"-1", false}, {"1a", false}};
  for (const auto& c : cases) EXPECT_EQ(KxStringHelper::isInteger(c.text), c.integer) << c.text;
}

}  // namespace
}  // namespace qm
