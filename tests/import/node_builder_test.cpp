/*
 * Feeds hand-made NodeSource records to a NodeBuilder and compares the emitted tree nodes, in
 * order, with expected text. The build helper turns every onNode call into one line, so a single
 * vector comparison checks ids, parents, levels and positions together. Ids count up as nodes are
 * emitted and a parent comes before its children, so one added or moved row shifts the ids and
 * parent links of the rows after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/node_builder.h"

using namespace qm::import;

namespace {

// Uses a fresh builder and returns one text line per node, such as "5 class:A p4 l5 cf2 f4 @5,1
// final". If max is given, it receives the number passed to onStart; with a null pointer that
// number is ignored.
std::vector<std::string> build(const NodeSource& source, int* max = nullptr) {
  NodeBuilder builder;
  std::vector<std::string> rows;
  builder.onStart = [&](int m) {
    if (max) *max = m;
  };
  builder.onNode = [&](const NodeRow& r) {
    rows.push_back(std::to_string(r.id) + " " + r.nodeType + ":" + r.name + " p" + std::to_string(r.parentId) + " l" +
                   std::to_string(r.level) + " cf" + std::to_string(r.codeFileId) + " f" + std::to_string(r.fileId) +
                   " @" + std::to_string(r.lineNr) + "," + std::to_string(r.charNr) +
                   (r.access.empty() ? "" : " " + r.access) + (r.isStatic ? " static" : "") +
                   (r.isFinal ? " final" : "") + (r.isAbstract ? " abstract" : "") + (r.isReadonly ? " readonly" : ""));
  };
  builder.execute(source);
  return rows;
}

}  // namespace

TEST(NodeBuilderTest, AnEmptyProjectIsTheRootAlone) {
  EXPECT_EQ(build(NodeSource{}), (std::vector<std::string>{"1 dir:root p0 l1 cf0 f0 @0,0"}));
}

TEST(NodeBuilderTest, BuildsDirectoriesFilesTypesAndMembersDepthFirst) {
  NodeSource s;
  s.dirs = {{"/src", "/"}, {"/src/Sub", "/src"}};
  s.files = {{1, "/index.php", "/", 0, 0, 0, 0, 1}, {2, "/src/Sub/A.php", "/src/Sub", 2, 0, 0, 0, 0}};
  s.functions = {{1, 1, 3, 1, "main"}};
  s.classes = {{1, 2, 5, 1, "A", "Base", true, false, false}, {2, 2, 30, 1, "B", "", false, true, true}};
  // The second entry has class id 0, which matches neither class, so it yields no row, yet it is
  // counted in the maximum.
  s.interfaceImplements = {{1, "Countable"}, {0, "ForEnum"}};
  s.consts = {{2, 6, 5, "C", "A", "MAX"}, {2, 31, 5, "C", "B", "OTHER"}, {2, 1, 1, "G", "", "GLOBAL"}};
  s.traitUses = {{1, 7, 9, "Timestamps"}};
  s.properties = {{"C1", "$count", " int | null ", "private", 8, 5, true, true}};
  s.methods = {{1, 10, 5, "C1", "get", "int|string", "public", false, true}, {2, 31, 5, "C2", "run", "", "public", true, false}};
  // The key is a letter and an id: F1 is function 1 and M1 is method 1, so equal ids do not mix up
  // the two arguments.
  s.arguments = {{"F1", "$argv", "array", 3, 15}, {"M1", "$key", "", 10, 25}};
  // These counts are supplied apart from the records and go into the maximum, where directories,
  // files, functions and constants are left out.
  s.methodResultTypeCount = 2;
  s.propertyTypeCount = 2;
  s.argumentTypeCount = 1;

  int max = 0;
  EXPECT_EQ(build(s, &max),
            (std::vector<std::string>{
                "1 dir:root p0 l1 cf0 f0 @0,0",
                "2 dir:src p1 l2 cf0 f0 @0,0",
                "3 dir:Sub p2 l3 cf0 f0 @0,0",
                "4 file:A.php p3 l4 cf2 f0 @0,0",
                "5 class:A p4 l5 cf2 f4 @5,1 final",
                "6 extends:Base p5 l6 cf2 f4 @5,1",
                "7 use_interface:Countable p5 l6 cf2 f4 @5,1",
                "8 const:MAX p5 l6 cf2 f4 @6,5",
                "9 use_trait:Timestamps p5 l6 cf2 f4 @7,9",
                "10 property:$count p5 l6 cf2 f4 @8,5 private static readonly",
                "11 property_type:int p10 l7 cf2 f4 @8,5",
                "12 property_type:null p10 l7 cf2 f4 @8,5",
                "13 method:get p5 l6 cf2 f4 @10,5 public static",
                "14 argument:$key p13 l7 cf2 f4 @10,25",
                "15 result_type:int p13 l7 cf2 f4 @10,5",
                "16 result_type:string p13 l7 cf2 f4 @10,5",
                "17 class:B p4 l5 cf2 f4 @30,1 abstract readonly",
                "18 const:OTHER p17 l6 cf2 f4 @31,5",
                "19 method:run p17 l6 cf2 f4 @31,5 public abstract",
                "20 file:index.php p1 l2 cf1 f0 @0,0",
                "21 function:main p20 l3 cf1 f20 @3,1",
                "22 argument:$argv p21 l4 cf1 f20 @3,15",
                "23 argument_type:array p22 l5 cf1 f20 @3,15",
            }));
  // classes 2 + extending 1 + implements 2 + trait uses 1 + methods 2 + 2 + properties 1 + 2 + arguments 2 + 1
  EXPECT_EQ(max, 16);
}

TEST(NodeBuilderTest, FileCountsSkipKindsTheFileDoesNotHold) {
  NodeSource s;
  // The last number is 0 here but 1 for index.php above, whose function does appear. With 0 the
  // function record below is passed over, although its file id matches.
  s.files = {{1, "/a.php", "/", 0, 0, 0, 0, 0}};
  s.functions = {{1, 1, 3, 1, "hidden"}};
  EXPECT_EQ(build(s), (std::vector<std::string>{"1 dir:root p0 l1 cf0 f0 @0,0", "2 file:a.php p1 l2 cf1 f0 @0,0"}));
  // Parts are trimmed and blank ones dropped, which is why " int | null " above gives exactly two
  // types.
  EXPECT_EQ(splitTypeParts(" A | |B"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(splitTypeParts("").empty());
}
