/*
 * Checks the search that starts at one object, follows rows of a dependency table from owner to
 * target, and writes each dependency it enters to a result table with level, path and source
 * position. The tests fill the table in a memory snapshot, run the finder and compare the result
 * rows as text, in order, together with the two counts. They also cover cycles, row order, the
 * restriction to some kinds, filters left on the table and very long chains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/dpc_finder.h"
#include "browse_test_support.h"

namespace qm::browse {
namespace {

using testing::MemorySnapshot;

// Both ends are type C in namespace App, and file and character are fixed, so a test varies just
// the names, the kind and the line. The line also decides which of two rows counts as declared
// first.
MemorySnapshot::Row dpc(const std::string& from, const std::string& kind, const std::string& to,
                        int line) {
  return {{"object_type", "C"},      {"object_namespace", "App"}, {"object_name", from},
          {"dpc_object_type", "C"},  {"dpc_object_namespace", "App"},
          {"dpc_object_name", to},   {"dpc_type", kind},
          {"file_id", "7"},          {"line_nr", std::to_string(line)}, {"char_nr", "3"}};
}

// Rows as "level path (file:line)", in result order.
std::vector<std::string> rowsOf(MemTable& result) {
  // Walks the result with its own cursor, which is left at the end afterwards.
  std::vector<std::string> rows;
  for (result.first(); !result.eof(); result.next())
    rows.push_back(result.fieldByName("dpc_level").asString() + " " +
                   result.fieldByName("dpc_path").asString() + " (" +
                   result.fieldByName("file_id").asString() + ":" +
                   result.fieldByName("line_nr").asString() + ")");
  return rows;
}

TEST(DpcFinderTest, FollowsDependenciesDepthFirstWithPathsAndCounts) {
  MemorySnapshot s("dpc-depth");
  // Other depends on Shop and not the reverse, so its row must stay out of a search that starts at
  // Shop.
  s.fill("DataSetDpc", {dpc("Shop", "E", "Base", 3), dpc("Shop", "A", "Cart", 9),
                        dpc("Base", "U", "Logs", 4), dpc("Cart", "O", "Item", 12),
                        dpc("Other", "E", "Shop", 1)});
  MemTable result("dpc");
  DpcFinder finder(s.codeData, result);
  const DpcFinderResult counts = finder.execute("C", "App", "Shop", false);
  EXPECT_EQ(rowsOf(result),
            (std::vector<std::string>{"1 Shop E> Base (7:3)", "1 Shop A> Cart (7:9)",
                                      "2 Shop E> Base U> Logs (7:4)",
                                      "2 Shop A> Cart O> Item (7:12)"}));
  // The first count covers level one alone, here Base and Cart. The second covers all result rows:
  // two at level one plus two at level two gives 4.
  EXPECT_EQ(counts.dpcCount, 2);
  EXPECT_EQ(counts.scopeDpcCount, 4);

  // Searched again for another object, the table holds only the new result.
  finder.execute("C", "App", "Base", false);
  EXPECT_EQ(rowsOf(result), (std::vector<std::string>{"1 Base U> Logs (7:4)"}));
}

// The rows' order in the table (their ids, which an update hands out otherwise than a full
// import) changes nothing: the first of two rows for one target is the one declared first.
TEST(DpcFinderTest, TableOrderOfTheRowsChangesNothing) {
  const std::vector<MemorySnapshot::Row> rows = {dpc("Shop", "E", "Base", 3), dpc("Shop", "A", "Cart", 9),
                                                 dpc("Shop", "A", "Cart", 11), dpc("Base", "U", "Logs", 4),
                                                 dpc("Cart", "O", "Item", 12)};
  std::vector<std::vector<std::string>> results;
  for (bool reversed : {false, true}) {
    MemorySnapshot s(reversed ? "dpc-order-reversed" : "dpc-order");
    s.fill("DataSetDpc", reversed ? std::vector<MemorySnapshot::Row>(rows.rbegin(), rows.rend()) : rows);
    MemTable result("dpc");
    DpcFinder(s.codeData, result).execute("C", "App", "Shop", false);
    results.push_back(rowsOf(result));
  }
  EXPECT_EQ(results[0], (std::vector<std::string>{"1 Shop E> Base (7:3)", "1 Shop A> Cart (7:9)",
                                                  "2 Shop E> Base U> Logs (7:4)", "2 Shop A> Cart O> Item (7:12)"}));
  // Comparing with the first pass, which was checked in full above, shows that both orders give
  // the same rows.
  EXPECT_EQ(results[1], results[0]);
}

TEST(DpcFinderTest, CyclesEndBecauseEachTargetAndKindEntersOnce) {
  MemorySnapshot s("dpc-cycle");
  // From A the search enters B by E, then from B enters A twice, since kinds E and A are separate
  // entries. Going on from A would enter B by E again, which is already there, so it stops at
  // three rows.
  s.fill("DataSetDpc", {dpc("A", "E", "B", 1), dpc("B", "E", "A", 2), dpc("B", "A", "A", 3)});
  MemTable result("dpc");
  const DpcFinderResult counts = DpcFinder(s.codeData, result).execute("C", "App", "A", false);
  EXPECT_EQ(rowsOf(result),
            (std::vector<std::string>{"1 A E> B (7:1)", "2 A E> B E> A (7:2)",
                                      "2 A E> B A> A (7:3)"}));
  EXPECT_EQ(counts.dpcCount, 1);
  EXPECT_EQ(counts.scopeDpcCount, 3);
}

TEST(DpcFinderTest, OnlyExtendsAndUsesSkipsOtherKinds) {
  MemorySnapshot s("dpc-only");
  s.fill("DataSetDpc", {dpc("Shop", "A", "Cart", 1), dpc("Shop", "U", "Logs", 2),
                        dpc("Shop", "I", "Api", 3), dpc("Logs", "E", "Base", 4)});
  MemTable result("dpc");
  const DpcFinderResult counts = DpcFinder(s.codeData, result).execute("C", "App", "Shop", true);
  EXPECT_EQ(rowsOf(result),
            (std::vector<std::string>{"1 Shop U> Logs (7:2)", "2 Shop U> Logs E> Base (7:4)"}));
  EXPECT_EQ(counts.dpcCount, 1);
}

TEST(DpcFinderTest, AFilterOnTheDependencyTableDoesNotHideRows) {
  MemorySnapshot s("dpc-filtered");
  store::DataSetBase& table = s.fill("DataSetDpc", {dpc("Shop", "E", "Base", 1)});
  // No row matches this filter, so a finder that read through the table's current view would count
  // 0 instead of 1.
  table.setFilter("object_name = 'Nothing'");
  table.setFiltered(true);
  MemTable result("dpc");
  EXPECT_EQ(DpcFinder(s.codeData, result).execute("C", "App", "Shop", false).dpcCount, 1);
}

TEST(DpcFinderTest, LongChainsNeedNoDeepCallStack) {
  MemorySnapshot s("dpc-chain");
  store::DataSetBase& table = s.codeData.getDataSet("DataSetDpc");
  // The rows form one chain, N0 to N1 up to N4999 to N5000, so each adds a level. A search that
  // called itself once per level would nest 5000 calls deep.
  const int length = 5000;
  for (int i = 0; i < length; ++i) {
    table.append();
    table.fieldByName("object_type").setAsString("C");
    table.fieldByName("object_name").setAsString("N" + std::to_string(i));
    table.fieldByName("dpc_object_type").setAsString("C");
    table.fieldByName("dpc_object_name").setAsString("N" + std::to_string(i + 1));
    table.fieldByName("dpc_type").setAsString("E");
    table.post();
  }
  // The rows are appended without fill(), so the table has to be marked loaded by hand.
  table.isLoaded = true;
  MemTable result("dpc");
  const DpcFinderResult counts = DpcFinder(s.codeData, result).execute("C", "", "N0", true);
  EXPECT_EQ(counts.scopeDpcCount, length);
  result.last();
  // The last row is the deepest one, N4999 to N5000, at level 5000.
  EXPECT_EQ(result.fieldByName("dpc_level").asInteger(), length);
}

}  // namespace
}  // namespace qm::browse
