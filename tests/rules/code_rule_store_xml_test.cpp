/*
 * Checks how rule values travel between a DataSetValidationRule table and the XML configuration
 * file. Loading starts from the catalogue defaults and overlays matching values from the file;
 * saving follows catalogue order and leaves out the "structure" set. Store calls report failure as
 * a non-empty message, and a failed load must leave the table as it was. Expected rows mostly come
 * from CodeRuleSpec, so these tests follow the catalogue except where a count or text is fixed.
 */
#include "common/scratch_files.h"
#include "rules/code_rule_store_xml.h"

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

fs::path scratchDir(const std::string& name) { return ::qm::testing::scratchDir("rules", name); }

using ::qm::testing::readBytes;


// The three columns compared. With the defaulted equality, comparing two vectors of rows also
// checks their order.
struct Row {
  std::string group, name;
  std::int64_t value;
  bool operator==(const Row&) const = default;
};

// Moves the table's own cursor and leaves it at the end, so a caller that needs a current row must
// position it again.
std::vector<Row> rowsOf(DataSetValidationRule& t) {
  std::vector<Row> rows;
  for (t.first(); !t.eof(); t.next())
    rows.push_back({t.fieldByName("group_name").asString(), t.fieldByName("name").asString(),
                    t.fieldByName("value").asInteger()});
  return rows;
}

// Every rule outside "structure" in catalogue order, at its default.
std::vector<Row> defaultRows() {
  CodeRuleSpec spec;
  std::vector<Row> rows;
  for (const auto& set : spec.ruleSetList())
    if (set->name != "structure")
      for (const auto& rule : set->ruleList) rows.push_back({set->name, rule->name, rule->defaultValue});
  return rows;
}

// The last argument is the name quoted in error messages. An empty result means success.
std::string fromXml(DataSetValidationRule& t, const std::string& xml) {
  CodeRuleStoreXML store;
  return store.fromXml(t, xml, "coderules.xml");
}

TEST(CodeRuleStoreXML, EmptyConfigGivesEveryRuleAtItsDefaultInCatalogueOrder) {
  DataSetValidationRule t;
  EXPECT_EQ(fromXml(t, "<config></config>"), "");
  std::vector<Row> rows = rowsOf(t);
  // The fixed number is 119 rules less the 5 in "structure". It is needed because defaultRows
  // reads the same catalogue as the store, so both could shrink together unnoticed.
  EXPECT_EQ(rows.size(), 114u);
  EXPECT_EQ(rows, defaultRows());
}

// Groups and rules are matched by exact name, and whatever the file doesn't match keeps its
// default.
TEST(CodeRuleStoreXML, FileValuesReplaceDefaultsOnlyWhereTheyMatchSetAndRule) {
  DataSetValidationRule t;
  // In "method", " 250 " is trimmed to 250, the repeated 7 is ignored and the unknown rule adds no
  // row. The value for "structure" is dropped. For "string" the result is -4, so negative numbers
  // are accepted. "Other" differs in case from "other", so block_debug_statements stays at 1.
  const std::string xml =
      "<config>\r\n"
      "  <group name=\"method\">\r\n"
      "    <rule name=\"max_line_count\"> 250 </rule>\r\n"
      "    <rule name=\"max_line_count\">7</rule>\r\n"
      "    <rule name=\"not_in_catalogue\">3</rule>\r\n"
      "  </group>\r\n"
      "  <group name=\"structure\">\r\n"
      "    <rule name=\"required_node_not_found\">1</rule>\r\n"
      "  </group>\r\n"
      "  <GROUP name=\"string\">\r\n"
      "    <rule name=\"block_doctype_string\">1</rule>\r\n"
      "  </GROUP>\r\n"
      "  <group name=\"string\">\r\n"
      "    <rule name=\"block_doctype_string\">-4</rule>\r\n"
      "  </group>\r\n"
      "  <group name=\"Other\">\r\n"
      "    <rule name=\"block_debug_statements\">0</rule>\r\n"
      "  </group>\r\n"
      "</config>\r\n";
  ASSERT_EQ(fromXml(t, xml), "");
  std::vector<Row> expected = defaultRows();
  for (Row& row : expected) {
    if (row.group == "method" && row.name == "max_line_count") row.value = 250;  // first match
    if (row.group == "string" && row.name == "block_doctype_string") row.value = -4;  // later group wins
  }
  EXPECT_EQ(rowsOf(t), expected);
  // The last argument is returned when there is no such row. Here the row exists at its default of
  // 1000, so -1 must not come back.
  EXPECT_EQ(t.getRuleValue("file", "max_line_count", -1), 1000);
  // Getting -1 shows that no "structure" row was created, although the file gives a value for one.
  EXPECT_EQ(t.getRuleValue("structure", "required_node_not_found", -1), -1);
}

TEST(CodeRuleStoreXML, SaveWritesTheLayoutAndSkipsRulesWithoutRows) {
  DataSetValidationRule t;
  loadDefaultCodeRules(t);
  CodeRuleStoreXML store;
  const std::string xml = store.toXml(t);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(xml.rfind("<config>\r\n  <group name=\"file\">\r\n    <rule name=\"require_name_format\">2</rule>\r\n", 0), 0u);
  EXPECT_NE(xml.find("  <group name=\"string\">\r\n"
                     "    <rule name=\"block_multi_line_string\">1</rule>\r\n"
                     "    <rule name=\"block_doctype_string\">0</rule>\r\n"
                     "  </group>\r\n"),
            std::string::npos);
  EXPECT_EQ(xml.find("structure"), std::string::npos);
  const std::string tail =
      "    <rule name=\"block_command_execute_statements\">1</rule>\r\n  </group>\r\n</config>\r\n";
  // Without this check, a text shorter than the tail would wrap the unsigned subtraction below and
  // make substr throw.
  ASSERT_GE(xml.size(), tail.size());
  EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);

  // A table with just two rows. Each set but "structure" still gets its group element, empty where
  // it has no rows, and missing rules are not filled in with defaults.
  DataSetValidationRule partial;
  partial.setRuleValue("string", "block_doctype_string", 1);
  partial.setRuleValue("other", "block_print_statements", 0);
  std::string expected = "<config>\r\n";
  CodeRuleSpec spec;
  for (const auto& set : spec.ruleSetList()) {
    if (set->name == "structure") continue;
    expected += "  <group name=\"" + set->name + "\">\r\n";
    if (set->name == "string") expected += "    <rule name=\"block_doctype_string\">1</rule>\r\n";
    if (set->name == "other") expected += "    <rule name=\"block_print_statements\">0</rule>\r\n";
    expected += "  </group>\r\n";
  }
  expected += "</config>\r\n";
  EXPECT_EQ(store.toXml(partial), expected);
}

// The grid may show a filtered view of the rules; the file gets all of them, and the view stays.
TEST(CodeRuleStoreXML, FilteredTableSavesEveryRule) {
  DataSetValidationRule t;
  loadDefaultCodeRules(t);
  CodeRuleStoreXML store;
  const std::string whole = store.toXml(t);
  t.setFilter("group_name = 'string'");
  t.setFiltered(true);
  // The "string" set has two rules, so a count below 10 proves that the filter is in force before
  // saving is tested.
  ASSERT_LT(t.recordCount(), 10);
  EXPECT_EQ(store.toXml(t), whole);
  const fs::path path = scratchDir("filtered") / "coderules.xml";
  ASSERT_EQ(store.save(t, path.string()), "");
  EXPECT_EQ(readBytes(path), whole);
  EXPECT_TRUE(t.filtered());
  EXPECT_LT(t.recordCount(), 10);
}

TEST(CodeRuleStoreXML, FileRoundTripKeepsValuesAndBytes) {
  fs::path dir = scratchDir("roundtrip");
  const std::string path = (dir / "coderules.xml").string();
  DataSetValidationRule t;
  loadDefaultCodeRules(t);
  // All three values differ from their defaults of 100, 2 and 1, so a load that merely restored
  // defaults would fail.
  t.setRuleValue("class", "max_method_count", 42);
  t.setRuleValue("file", "require_name_format", 0);
  t.setRuleValue("var", "block_globals", 0);
  CodeRuleStoreXML store;
  ASSERT_EQ(store.save(t, path), "");
  const std::string bytes = readBytes(path);
  EXPECT_EQ(bytes, store.toXml(t));

  DataSetValidationRule loaded;
  ASSERT_EQ(store.load(loaded, path), "");
  EXPECT_EQ(rowsOf(loaded), rowsOf(t));
  // Writes over the same file, so identical bytes also show that nothing of the first save is left
  // behind or appended.
  ASSERT_EQ(store.save(loaded, path), "");
  EXPECT_EQ(readBytes(path), bytes);
}

TEST(CodeRuleStoreXML, DefaultFileAndMissingFile) {
  fs::path dir = scratchDir("default");
  std::string error;
  ASSERT_TRUE(writeDefaultCodeRules((dir / "coderules.xml").string(), error)) << error;
  DataSetValidationRule t;
  CodeRuleStoreXML store;
  ASSERT_EQ(store.load(t, (dir / "coderules.xml").string()), "");
  EXPECT_EQ(rowsOf(t), defaultRows());
  EXPECT_NE(readBytes(dir / "coderules.xml").find("    <rule name=\"max_token_count\">5000</rule>\r\n"),
            std::string::npos);

  // Changes a value first, so the check after loading the absent file proves that the table is
  // reset to defaults and not just left alone. A missing file is not an error.
  t.setRuleValue("file", "max_line_count", 1);
  ASSERT_EQ(store.load(t, (dir / "absent.xml").string()), "");
  EXPECT_EQ(rowsOf(t), defaultRows());

  // Saving does not create missing folders; it fails with a message.
  EXPECT_FALSE(writeDefaultCodeRules((dir / "no" / "such" / "coderules.xml").string(), error));
  EXPECT_EQ(error, "Error saving file: directory not found.");
}

TEST(CodeRuleStoreXML, ValueThatIsNotAWholeNumberIsReportedAndChangesNothing) {
  // "99999999999" consists of digits but is too large for 32 bits, and it gets the same message as
  // text. "12abc" shows that a valid start is not enough.
  for (const char* value : {"abc", "1.5", "", "99999999999", "12abc", "0x10"}) {
    SCOPED_TRACE(value);
    DataSetValidationRule t;
    t.setRuleValue("file", "max_line_count", 77);
    const std::string xml = std::string("<config><group name=\"file\"><rule name=\"max_line_count\">") +
                            value + "</rule></group></config>";
    EXPECT_EQ(fromXml(t, xml), std::string("Error reading \"coderules.xml\": the value \"") + value +
                                   "\" of rule \"max_line_count\" in group \"file\" is not a whole number");
    // The table holds a single row, so this also shows that no defaults were filled in before the
    // bad value was found.
    EXPECT_EQ(rowsOf(t), (std::vector<Row>{{"file", "max_line_count", 77}}));
  }
}

TEST(CodeRuleStoreXML, UnreadableFileIsReportedAndChangesNothing) {
  fs::path path = scratchDir("unreadable") / "coderules.xml";
  // A path that exists but can't be read is an error, unlike a missing one, and must not reset the
  // table to defaults.
  fs::create_directory(path);  // a folder where the file should be
  DataSetValidationRule t;
  t.setRuleValue("file", "max_line_count", 9);
  CodeRuleStoreXML store;
  EXPECT_EQ(store.load(t, path.string()),
            "Error reading \"" + path.string() + "\": the file can't be read");
  EXPECT_EQ(rowsOf(t), (std::vector<Row>{{"file", "max_line_count", 9}}));
}

TEST(CodeRuleStoreXML, TruncatedFilesNeverFail) {
  DataSetValidationRule full;
  loadDefaultCodeRules(full);
  full.setRuleValue("file", "max_line_count", 5);
  CodeRuleStoreXML store;
  const std::string xml = store.toXml(full);
  // The cuts give an empty text, a broken <config> tag, a broken first <rule> tag and a broken
  // first </rule>, then half the file, and last a file that lacks just its closing </config>.
  // Rules lost by a cut still get a row, so the count stays at 114.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{40}, size_t{75}, xml.size() / 2, xml.size() - 12}) {
    SCOPED_TRACE(cut);
    DataSetValidationRule t;
    EXPECT_EQ(store.fromXml(t, xml.substr(0, cut), "coderules.xml"), "");
    EXPECT_EQ(rowsOf(t).size(), 114u);
  }
}

}  // namespace
}  // namespace qm::rules
