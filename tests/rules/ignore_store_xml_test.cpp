/*
 * Checks how the list of ignored results is written to XML and read back. An entry is a file name,
 * a group name and a rule name, stored as attributes of an item element; other columns are not
 * saved. Loading replaces what the table held, and a missing or broken file gives an empty list
 * without an error. A path that exists but can't be read is the exception: it returns a message
 * and keeps the entries.
 */
#include "common/scratch_files.h"
#include "rules/ignore_store_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qm::rules {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string fileName, groupName, ruleName;
  bool operator==(const Entry&) const = default;
};

// Runs the table's cursor to the end. The order of the rows is part of what the tests compare.
std::vector<Entry> entriesOf(DataSetIgnore& t) {
  std::vector<Entry> out;
  for (t.first(); !t.eof(); t.next())
    out.push_back({t.fieldByName("file_name").asString(), t.fieldByName("group_name").asString(),
                   t.fieldByName("rule_name").asString()});
  return out;
}

fs::path scratchDir(const std::string& name) { return ::qm::testing::scratchDir("ignore", name); }

using ::qm::testing::readBytes;

TEST(IgnoreStoreXml, EmptyListWritesTwoLines) {
  DataSetIgnore t;
  EXPECT_EQ(ignoreToXml(t), "  <list>\r\n  </list>\r\n");
}

TEST(IgnoreStoreXml, PlainNamesAreWrittenAsTheyAre) {
  DataSetIgnore t;
  t.add("src/Shop.php", "method", "max_line_count");
  t.add("lib/a b.php", "file", "block_close_tag");
  EXPECT_EQ(ignoreToXml(t),
            "  <list>\r\n"
            "    <item file_name=\"src/Shop.php\" group_name=\"method\" rule_name=\"max_line_count\">\r\n"
            "    </item>\r\n"
            "    <item file_name=\"lib/a b.php\" group_name=\"file\" rule_name=\"block_close_tag\">\r\n"
            "    </item>\r\n"
            "  </list>\r\n");
}

// Names may contain quotes, tags and text that already looks escaped. "&amp;&lt;.php" must come
// back literally, so its ampersands need escaping again, and the entry with three empty names must
// not be dropped.
TEST(IgnoreStoreXml, NamesWithMarkupCharactersSurviveSaveAndLoad) {
  // One literal is split after \x9F because a hex escape takes in all hex digits that follow, and
  // the "e" would become part of it.
  const std::vector<Entry> entries = {
      {"a&b=c.php", "file", "block_close_tag"},
      {"say \"hi\".php", "method", "max_var_count"},
      {"<tpl>/x</item>.php", "class", "block_stdclass"},
      {"&amp;&lt;.php", "var", "block_globals"},
      {"a/>b.php", "file", "max_file_size"},
      {"Stra\xC3\x9F""e/caf\xC3\xA9.php", "file", "max_line_count"},
      {"", "", ""},
  };
  DataSetIgnore t;
  for (const Entry& e : entries) t.add(e.fileName, e.groupName, e.ruleName);
  // Adding leaves the cursor elsewhere, so the first row is selected before its remarks are
  // edited. The text must be gone after loading.
  t.first();
  t.edit();
  t.fieldByName("remarks").setAsString("not stored");
  t.post();

  fs::path path = scratchDir("odd") / "ignore.xml";
  ASSERT_EQ(saveIgnore(t, path.string()), "");
  const std::string bytes = readBytes(path);
  EXPECT_NE(bytes.find("file_name=\"a&amp;b=c.php\""), std::string::npos);
  EXPECT_NE(bytes.find("file_name=\"say &quot;hi&quot;.php\""), std::string::npos);
  EXPECT_NE(bytes.find("file_name=\"&lt;tpl&gt;/x&lt;/item&gt;.php\""), std::string::npos);

  DataSetIgnore loaded;
  // A row that is not in the file, to show that loading replaces the list and does not add to it.
  loaded.add("stale", "x", "y");
  ASSERT_EQ(loadIgnore(loaded, path.string()), "");
  EXPECT_EQ(entriesOf(loaded), entries);
  loaded.first();
  EXPECT_EQ(loaded.fieldByName("remarks").asString(), "");
  ASSERT_EQ(saveIgnore(loaded, path.string()), "");
  EXPECT_EQ(readBytes(path), bytes);
}

TEST(IgnoreStoreXml, FilteredTableSavesEveryEntry) {
  DataSetIgnore t;
  t.add("a.php", "file", "max_line_count");
  t.add("b.php", "file", "max_line_count");
  t.setFilter("file_name = 'b.php'");
  t.setFiltered(true);
  // The filter shows b.php alone, yet both entries must be written, and the filter must still be
  // active afterwards.
  const std::string xml = ignoreToXml(t);
  EXPECT_NE(xml.find("a.php"), std::string::npos);
  EXPECT_NE(xml.find("b.php"), std::string::npos);
  EXPECT_TRUE(t.filtered());
  EXPECT_EQ(t.recordCount(), 1);
}

TEST(IgnoreStoreXml, FileOfAnOlderVersionInWindows1252) {
  fs::path path = scratchDir("cp1252") / "ignore.xml";
  // A lone \xE9 is "é" in Windows-1252 but not valid UTF-8; it must load as the two bytes C3 A9.
  // The stream is a temporary, so the file is closed before it is read.
  std::ofstream(path, std::ios::binary)
      << "  <list>\r\n    <item file_name=\"caf\xE9.php\" group_name=\"file\" rule_name=\"r\">\r\n"
         "    </item>\r\n  </list>\r\n";
  DataSetIgnore t;
  ASSERT_EQ(loadIgnore(t, path.string()), "");
  EXPECT_EQ(entriesOf(t), (std::vector<Entry>{{"caf\xC3\xA9.php", "file", "r"}}));
}

TEST(IgnoreStoreXml, HandEditedTruncatedAndMissingFiles) {
  struct Case {
    const char* name;
    std::string xml;
    std::vector<Entry> expected;
  };
  // A missing attribute becomes an empty string, attribute order is free and tag names ignore
  // case. An item that is not closed is left out, even if its attributes are complete.
  const std::vector<Case> cases = {
      {"missing attribute", "<list><item rule_name=\"r\" file_name=\"f\"></item></list>", {{"f", "", "r"}}},
      {"upper-case tags", "<LIST>\r\n<Item file_name=\"f\" group_name=\"g\" rule_name=\"r\"></ITEM></LIST>",
       {{"f", "g", "r"}}},
      {"no closing list", "  <list>\r\n    <item file_name=\"f\" group_name=\"g\" rule_name=\"r\">\r\n", {}},
      {"cut inside an item", "  <list>\r\n    <item file_name=\"f\" gro", {}},
      {"not markup", "just text", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSetIgnore t;
    // The old entry must disappear in each case, including those where nothing can be read.
    t.add("old", "g", "r");
    ignoreFromXml(t, c.xml);
    EXPECT_EQ(entriesOf(t), c.expected);
  }
  DataSetIgnore t;
  t.add("old", "g", "r");
  EXPECT_EQ(loadIgnore(t, (scratchDir("missing") / "ignore.xml").string()), "");
  EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(saveIgnore(t, (scratchDir("missing") / "none" / "ignore.xml").string()),
            "Error saving file: directory not found.");

  fs::path folder = scratchDir("unreadable") / "ignore.xml";
  // A folder in place of the file makes reading fail. The entry added next must survive, whereas
  // the missing file above emptied the table.
  fs::create_directory(folder);
  t.add("kept", "g", "r");
  EXPECT_EQ(loadIgnore(t, folder.string()),
            "Error reading \"" + folder.string() + "\": the file can't be read");
  EXPECT_EQ(entriesOf(t), (std::vector<Entry>{{"kept", "g", "r"}}));
}

}  // namespace
}  // namespace qm::rules
