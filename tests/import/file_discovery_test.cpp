/*
 * Runs the steps that decide which files an import reads against real directory trees. KxDirectory
 * lists a tree, FileListVendorFilter takes vendor directories out of such a list, and
 * FileListComparator sets the list against a stored snapshot to find what is new, changed or gone.
 * Trees are built in a ScratchDir, and describe turns file lists into strings, so order counts as
 * well as content. The last tests cover reading a file's bytes and the size limit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/file_list_comparator.h"
#include "import/file_list_vendor_filter.h"
#include "import/kx_directory.h"
#include "support/file_helper.h"
#include "support/file_reading.h"

namespace fs = std::filesystem;
using namespace qm::import;

namespace {

// Owns a temporary directory tree for one test and removes it in the destructor. The process id in
// the name keeps test processes running side by side apart, and the constructor clears whatever
// already stands at that path.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    const char* base = std::getenv("QM_TEST_TMP");
    root_ = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
            ("discovery-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScratchDir() { fs::remove_all(root_); }
  std::string path() const { return root_.string(); }
  void write(const std::string& rel, const std::string& content) const {
    // Names start with "/" like the stored ones. The slash has to go, because joining an absolute
    // path would replace root_ and write outside the tree.
    fs::path p = root_ / rel.substr(1);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const { fs::create_directories(root_ / rel.substr(1)); }

 private:
  fs::path root_;
};

// Gives one line per entry in list order: name below the root, "/" after a directory, extension
// and level. A directory has an empty extension, hence the two blanks in "/src/  1".
std::vector<std::string> describe(const std::string& root, const KxFiles& files) {
  std::vector<std::string> out;
  for (const auto& f : files)
    out.push_back(relativeName(root, f.path) + (f.isDir ? "/" : "") + " " + f.extension + " " +
                  std::to_string(f.level));
  return out;
}

}  // namespace

TEST(KxDirectoryTest, ListsSubdirectoriesFirstSortedByteWiseAndSkipsHiddenAndOtherExtensions) {
  ScratchDir tree("order");
  tree.write("/z.php", "<?php");
  tree.write("/B.php", "<?php");
  tree.write("/a.php", "<?php");
  tree.write("/upper.PHP", "<?php");
  tree.write("/notes.txt", "x");
  tree.write("/.hidden.php", "<?php");
  tree.write("/.code/project.php", "<?php");
  tree.write("/src/b/Deep.php", "<?php");
  tree.write("/src/a.php", "<?php");
  tree.write("/src/Zed/x.inc", "<?php");
  tree.mkdir("/Empty");
  // RECYCLED is in neither list below, while the equally empty directory Empty is in both.
  tree.mkdir("/RECYCLED");
  // The link points back at a directory above it, and following it would walk /src again inside
  // itself. It is in neither list, whereas the link to a file is listed like a file.
  fs::create_directory_symlink(tree.path() + "/src", tree.path() + "/src/b/loop");
  fs::create_symlink(tree.path() + "/a.php", tree.path() + "/src/link.php");

  KxDirectory lister;
  std::vector<std::string> found;
  lister.onFileFound = [&](const std::string& name, bool selected, bool, bool&) {
    found.push_back(relativeName(tree.path(), name) + (selected ? "+" : "-"));
  };
  // An extension may be given with or without its dot; its case matters, as upper.PHP is not
  // selected.
  KxFiles files = lister.getFiles(tree.path(), {"php", ".inc"});

  // Levels count from 1 directly below the root. Byte order puts upper case first: "Zed" before
  // "b", "B.php" before "a.php".
  EXPECT_EQ(describe(tree.path(), files),
            (std::vector<std::string>{"/Empty/  1", "/src/  1", "/src/Zed/  2", "/src/Zed/x.inc .inc 3",
                                      "/src/b/  2", "/src/b/Deep.php .php 3", "/src/a.php .php 2",
                                      "/src/link.php .php 2", "/B.php .php 1", "/a.php .php 1",
                                      "/z.php .php 1"}));
  // The event also hears of files with other extensions, marked "-" here, but not of hidden
  // entries.
  EXPECT_EQ(found, (std::vector<std::string>{"/Empty+", "/src+", "/src/Zed+", "/src/Zed/x.inc+", "/src/b+",
                                             "/src/b/Deep.php+", "/src/a.php+", "/src/link.php+", "/B.php+",
                                             "/a.php+", "/notes.txt-", "/upper.PHP-", "/z.php+"}));
}

TEST(KxDirectoryTest, StopFromTheEventEndsTheListing) {
  ScratchDir tree("stop");
  for (const char* name : {"/a.php", "/b.php", "/c.php"}) tree.write(name, "<?php");
  KxDirectory lister;
  // Entries arrive in sorted order, so stop is set at the second file. That file is still kept,
  // which gives 2 entries, and c.php is not reached.
  lister.onFileFound = [](const std::string& name, bool, bool, bool& stop) { stop = name.ends_with("/b.php"); };
  KxFiles files = lister.getFiles(tree.path(), {"php"});
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(lister.isStopped());
}

TEST(KxDirectoryTest, ReportsAMissingStartDirectory) {
  KxDirectory lister;
  KxFiles files = lister.getFiles("/nonexistent-quillmark-dir", {"php"});
  EXPECT_TRUE(files.empty());
  // A start directory that cannot be opened does not throw: the list stays empty and the reason is
  // kept as a skipped entry.
  ASSERT_EQ(lister.skippedEntries().size(), 1u);
  EXPECT_EQ(lister.skippedEntries()[0].message,
            "Directory not readable: /nonexistent-quillmark-dir: No such file or directory");
}

TEST(FileListVendorFilterTest, MatchesTheVendorDirectoryAndBelowButNotSiblings) {
  struct Case {
    std::string dirName;
    std::string vendor;
    bool expected;
  };
  // A match has to end at a "/" or at the end of the name, so "/vendorx" is not in "/vendor".
  // Surrounding blanks, backslashes and a trailing "/" in the vendor entry make no difference.
  // Case does, and an empty entry matches nothing.
  const Case cases[] = {
      {"/vendor", "/vendor", true},      {"/vendor/acme", "/vendor", true},  {"/vendorx", "/vendor", false},
      {"/vendor-old/a", "/vendor", false}, {"/lib/ext/x", "/lib/ext/", true}, {"/lib", "/lib/ext", false},
      {"/Vendor", "/vendor", false},     {"/lib/ext", " \\lib\\ext ", true}, {"/x", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isInVendorDir(c.dirName, c.vendor), c.expected) << c.dirName << " in " << c.vendor;
}

TEST(FileListVendorFilterTest, AddsAnExistingVendorDirectoryAndFiltersFilesAndDirectories) {
  ScratchDir tree("vendor");
  tree.write("/vendor/acme/A.php", "<?php");
  tree.write("/vendors.php", "<?php");
  tree.write("/vendorx/B.php", "<?php");
  tree.write("/lib/ext/C.php", "<?php");
  tree.write("/lib/D.php", "<?php");
  KxDirectory lister;
  KxFiles files = lister.getFiles(tree.path(), {"php"});
  // Only /lib/ext is passed in; /vendor is added because the tree has that directory. /lib stays
  // in the result, as only what is at or below an entry is dropped.
  FileListVendorFilter filter(tree.path(), {"/lib/ext"});
  EXPECT_EQ(filter.vendorDirs(), (std::vector<std::string>{"/lib/ext", "/vendor"}));
  EXPECT_EQ(describe(tree.path(), filter.execute(files)),
            (std::vector<std::string>{"/lib/  1", "/lib/D.php .php 2", "/vendorx/  1", "/vendorx/B.php .php 2",
                                      "/vendors.php .php 1"}));
}

// A file whose file_error row has its size and digest is unchanged and keeps its row; one that
// was too large to read, while its size stays and is still over the limit (1 kB here).
TEST(FileListComparatorTest, FindsNewChangedDeletedFilesIncludingSameSizeEdits) {
  ScratchDir tree("compare");
  tree.write("/same.php", "<?php echo 1;");
  tree.write("/edited.php", "<?php echo 2;");  // same size as stored, other bytes
  tree.write("/grown.php", "<?php echo 333;");
  tree.write("/src/User.php", "<?php");
  // Only User.php is stored, so user.php must come out as new: names are compared with their case.
  // This needs a file system that tells the two apart.
  tree.write("/src/user.php", "<?php");
  tree.write("/new/fresh.php", "<?php");
  tree.write("/broken.php", "<?php (");
  tree.write("/rebroken.php", "<?php )");
  tree.write("/huge.php", std::string(2048, ' '));
  tree.write("/shrunk.php", "<?php (");
  tree.write("/enlarged.php", std::string(4096, ' '));

  StoredSnapshotFiles stored;
  // The last number is the stored size. grown.php now has 15 bytes against 13, so its size gives
  // it away; edited.php still has 13 and only the digest shows the change.
  stored.files = {{1, "/same.php", qm::KxFileHelper::md5String("<?php echo 1;"), 13},
                  {2, "/edited.php", qm::KxFileHelper::md5String("<?php echo 1;"), 13},
                  {3, "/grown.php", qm::KxFileHelper::md5String("<?php echo 3;"), 13},
                  {4, "/deleted.php", qm::KxFileHelper::md5String("x"), 1},
                  {5, "/src/User.php", qm::KxFileHelper::md5String("<?php"), 5}};
  stored.dirs = {{1, "/src"}, {2, "/gone"}};
  // The large files are stored without a digest, so size must decide. huge.php still has 2048
  // bytes and stays; enlarged.php went from 2048 to 4096 and is tried again though still over the
  // limit; shrunk.php now fits.
  stored.errorFiles = {{0, "/broken.php", qm::KxFileHelper::md5String("<?php ("), 7},
                       {0, "/rebroken.php", qm::KxFileHelper::md5String("<?php ("), 7},
                       {0, "/vanished.php", qm::KxFileHelper::md5String("<?php ("), 7},
                       {0, "/huge.php", "", 2048},
                       {0, "/shrunk.php", "", 4096},
                       {0, "/enlarged.php", "", 2048}};

  KxDirectory lister;
  KxFiles listed = lister.getFiles(tree.path(), {"php"});
  FileListChanges changes = FileListComparator(tree.path(), 1, 1).execute(listed, stored);

  // A changed file is both removed and imported again, so ids 2 and 3 stand here and their names
  // in the list below, which keeps the order of the listing. Id 4 was only deleted.
  EXPECT_EQ(changes.removedFileIds, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(describe(tree.path(), changes.filesToImport),
            (std::vector<std::string>{"/new/fresh.php .php 2", "/src/user.php .php 2", "/edited.php .php 1",
                                      "/enlarged.php .php 1", "/grown.php .php 1", "/rebroken.php .php 1",
                                      "/shrunk.php .php 1"}));
  EXPECT_EQ(describe(tree.path(), changes.newDirs), (std::vector<std::string>{"/new/  1"}));
  EXPECT_EQ(changes.removedDirIds, (std::vector<int>{2}));
  // These follow the order of the stored rows; broken.php and huge.php are unchanged and so not
  // among them.
  EXPECT_EQ(changes.removedErrorNames,
            (std::vector<std::string>{"/rebroken.php", "/vanished.php", "/shrunk.php", "/enlarged.php"}));
}

TEST(FileListComparatorTest, ManyFilesOnSeveralThreadsGiveTheSameChanges) {
  ScratchDir tree("compare-many");
  StoredSnapshotFiles stored;
  std::vector<int> expected;
  for (int i = 1; i <= 300; ++i) {
    std::string name = "/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".php";
    std::string body = "<?php // " + std::to_string(i);
    // The digest is taken before the edit below, so the stored row describes the old content.
    stored.files.push_back({i, name, qm::KxFileHelper::md5String(body), static_cast<std::int64_t>(body.size())});
    if (i % 11 == 0) {
      expected.push_back(i);  // deleted
      continue;
    }
    if (i % 7 == 0) {
      // The last character is a digit of i, so replacing it keeps the length: 7 becomes 0, and 70
      // becomes 71.
      body.back() = body.back() == '0' ? '1' : '0';  // same size, other bytes
      expected.push_back(i);
    }
    tree.write(name, body);
  }
  KxDirectory lister;
  KxFiles listed = lister.getFiles(tree.path(), {"php"});
  for (int jobs : {1, 2, 8}) {
    std::atomic<int> firstChanges{0};
    FileListChanges changes =
        FileListComparator(tree.path(), jobs).execute(listed, stored, [&] { ++firstChanges; });
    EXPECT_EQ(changes.removedFileIds, expected) << jobs << " jobs";
    // Of 300 files 27 are deleted and 39 edited (42 multiples of 7 less 77, 154 and 231, which are
    // deleted). So 66 ids are removed and 66 - 27 = 39 files are imported.
    EXPECT_EQ(changes.filesToImport.size(), expected.size() - 300 / 11) << jobs << " jobs";
    EXPECT_EQ(firstChanges, 1) << jobs << " jobs";
  }
}

// The handler may be called on a comparing thread: what it throws reaches the caller there too.
TEST(FileListComparatorTest, AnErrorOfTheFirstChangeHandlerReachesTheCaller) {
  ScratchDir tree("first-change-error");
  StoredSnapshotFiles stored;
  for (int i = 1; i <= 256; ++i) {
    std::string name = "/f" + std::to_string(i) + ".php";
    tree.write(name, "<?php // " + std::to_string(i));
    // Nine fixed characters and three digits make 12 bytes, so from f100.php on the size matches
    // and the digest has to be compared; the shorter ones already differ in size.
    stored.files.push_back({i, name, qm::KxFileHelper::md5String("other"), 12});
  }
  KxDirectory lister;
  KxFiles listed = lister.getFiles(tree.path(), {"php"});
  EXPECT_THROW(FileListComparator(tree.path(), 8).execute(listed, stored, [] { throw std::runtime_error("refused"); }),
               std::runtime_error);
}

// Work that only a change needs starts at the first change found: told once whatever the kind
// of change, and never for a tree that matches the stored snapshot.
TEST(FileListComparatorTest, TellsOfTheFirstChangeOfEachKindAndOfNoneWithoutChanges) {
  struct Case {
    const char* name;
    // Alters the tree or the stored rows so that at most one thing differs between them.
    std::function<void(const ScratchDir&, StoredSnapshotFiles&)> change;
    int expected;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const ScratchDir&, StoredSnapshotFiles&) {}, 0},
      {"edited, same size", [](const ScratchDir& t, StoredSnapshotFiles&) { t.write("/a.php", "<?php echo 2;"); }, 1},
      {"deleted", [](const ScratchDir& t, StoredSnapshotFiles&) { fs::remove(t.path() + "/src/b.php"); }, 1},
      {"new file", [](const ScratchDir& t, StoredSnapshotFiles&) { t.write("/src/c.php", "<?php"); }, 1},
      {"new folder", [](const ScratchDir& t, StoredSnapshotFiles&) { t.mkdir("/empty"); }, 1},
      {"folder gone", [](const ScratchDir&, StoredSnapshotFiles& s) { s.dirs.push_back({2, "/gone"}); }, 1},
      {"error file edited", [](const ScratchDir& t, StoredSnapshotFiles&) { t.write("/bad.php", "<?php )"); }, 1},
  };
  for (const auto& c : cases) {
    ScratchDir tree("first-change");
    tree.write("/a.php", "<?php echo 1;");
    tree.write("/src/b.php", "<?php");
    tree.write("/bad.php", "<?php (");
    StoredSnapshotFiles stored;
    stored.files = {{1, "/a.php", qm::KxFileHelper::md5String("<?php echo 1;"), 13},
                    {2, "/src/b.php", qm::KxFileHelper::md5String("<?php"), 5}};
    stored.dirs = {{1, "/src"}};
    stored.errorFiles = {{0, "/bad.php", qm::KxFileHelper::md5String("<?php ("), 7}};
    // The change has to come after the matching state is set up and before the listing, or the
    // comparison would not see it.
    c.change(tree, stored);
    KxDirectory lister;
    KxFiles listed = lister.getFiles(tree.path(), {"php"});
    int firstChanges = 0;
    FileListChanges changes = FileListComparator(tree.path()).execute(listed, stored, [&] { ++firstChanges; });
    EXPECT_EQ(firstChanges, c.expected) << c.name;
    // The returned lists must agree with the handler: they hold something exactly when it was
    // called.
    EXPECT_EQ(changes.hasRemovals() || !changes.filesToImport.empty() || !changes.newDirs.empty(), c.expected == 1)
        << c.name;
  }
}

TEST(FileReadingTest, ReadsBytesAndReportsTheReasonOfAFailure) {
  ScratchDir tree("read");
  // The line end and the byte 0xE9, which is not valid UTF-8 on its own, must come back unchanged:
  // nothing is converted on reading.
  tree.write("/a.php", std::string("<?php\r\n\xe9", 8));
  std::string bytes, error;
  ASSERT_TRUE(qm::readFileBytes(tree.path() + "/a.php", bytes, error));
  EXPECT_EQ(bytes, std::string("<?php\r\n\xe9", 8));
  EXPECT_EQ(qm::KxFileHelper::md5String(""), "d41d8cd98f00b204e9800998ecf8427e");

  EXPECT_FALSE(qm::readFileBytes(tree.path() + "/missing.php", bytes, error));
  EXPECT_EQ(error, "No such file or directory");
  // Reading this process's memory at offset 0 fails with an I/O error for any user.
  fs::create_symlink("/proc/self/mem", tree.path() + "/io.php");
  EXPECT_FALSE(qm::readFileBytes(tree.path() + "/io.php", bytes, error));
  EXPECT_EQ(error, "Input/output error");
}

// The size limit is decided from the file's size, in kB with halves to the even number, and
// a file over it is not read; a special file is refused before it is opened.
TEST(FileReadingTest, SizeLimitIsDecidedBeforeReading) {
  ScratchDir tree("limit");
  // With 1024 bytes to the kB, 512512 is 500.5 and rounds to the even 500, within the limit; one
  // byte more rounds to 501 and is over. 513536 is 501.5, rounds to 502 and is over 501.
  struct Case {
    std::int64_t bytes;
    std::int64_t limitKb;
    bool overLimit;
  } cases[] = {{512000, 500, false}, {512512, 500, false}, {512513, 500, true}, {513536, 501, true}, {0, 11, false}};
  for (const Case& c : cases) {
    tree.write("/f.php", std::string(static_cast<size_t>(c.bytes), 'x'));
    qm::SourceFileRead read = qm::readSourceFile(tree.path() + "/f.php", c.limitKb);
    // A file over the limit still counts as readable and reports its size; only its bytes are left
    // empty.
    EXPECT_TRUE(read.readable) << c.bytes;
    EXPECT_EQ(read.size, c.bytes);
    EXPECT_EQ(read.overLimit, c.overLimit) << c.bytes;
    EXPECT_EQ(read.bytes.size(), c.overLimit ? 0u : static_cast<size_t>(c.bytes)) << c.bytes;
  }
  // Opening a FIFO for reading normally waits for a writer, so the test could hang if the type
  // were not checked first.
  ASSERT_EQ(::mkfifo((tree.path() + "/pipe.php").c_str(), 0644), 0);
  EXPECT_EQ(qm::readSourceFile(tree.path() + "/pipe.php", 500).error, "Not a regular file (FIFO)");
  EXPECT_EQ(qm::readSourceFile("/dev/null", 500).error, "Not a regular file (character device)");
}
