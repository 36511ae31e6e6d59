/*
 * Checks how the figures of single files add up into totals per directory. Directories are
 * registered with addDir first, then files are added, and of() reads back the sum for a directory
 * and what lies below it. The helper gives each file the same size, line and token figures, so
 * those sums are multiples of the file count, while the differing class counts tell which files
 * went in.
 */
#include "import/dir_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::import {
namespace {

FileFigures file(const std::string& dirName, const std::string& nameSpace, std::int64_t classes) {
  FileFigures f;
  f.dirName = dirName;
  f.ns = nameSpace;
  f.size = 100;
  f.lines = 10;
  f.classes = classes;
  f.tokens = 7;
  return f;
}

TEST(DirTotalsTest, AFileCountsForItsDirectoryAndEveryOneAboveIt) {
  DirTotals totals;
  for (const char* dir : {"/", "/a", "/a/b", "/a/b/c", "/ab", "/x"}) totals.addDir(dir);
  totals.add(file("/a/b/c", "App\\C", 1));
  totals.add(file("/a/b", "App\\B", 2));
  totals.add(file("/a/b", "App\\B", 0));
  totals.add(file("/ab", "", 4));  // a sibling whose name starts like "/a"
  // The root's total stays at zero: "/" is registered and this file lies directly in it, yet
  // nothing is summed there.
  totals.add(file("/", "Root", 8));
  totals.add(file("/a/unlisted", "App\\U", 16));  // a directory without a row still counts above

  struct Expected {
    const char* dir;
    std::int64_t files, classes, nameSpaces;
  };
  // For "/a" the classes are 1 + 2 + 0 + 16 = 19 from four files; "App\B" occurs twice but is one
  // namespace. "/ab" has none, as an empty namespace is not counted.
  for (const Expected& e : std::vector<Expected>{{"/a", 4, 19, 3},
                                                 {"/a/b", 3, 3, 2},
                                                 {"/a/b/c", 1, 1, 1},
                                                 {"/ab", 1, 4, 0},
                                                 {"/x", 0, 0, 0},
                                                 {"/", 0, 0, 0},
                                                 {"/a/unlisted", 0, 0, 0}}) {
    const DirTotal& t = totals.of(e.dir);
    EXPECT_EQ(t.files, e.files) << e.dir;
    EXPECT_EQ(t.classes, e.classes) << e.dir;
    EXPECT_EQ(static_cast<std::int64_t>(t.nameSpaces.size()), e.nameSpaces) << e.dir;
    EXPECT_EQ(t.size, 100 * e.files) << e.dir;
    EXPECT_EQ(t.lines, 10 * e.files) << e.dir;
    EXPECT_EQ(t.tokens, 7 * e.files) << e.dir;
  }
}

}  // namespace
}  // namespace qm::import
