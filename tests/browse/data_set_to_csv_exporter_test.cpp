/*
 * Checks the CSV text the exporter builds from an in-memory table: a header line of the configured
 * titles, then one record for each row of the table's current view. The fixture defines three
 * columns but configures two of them for export. The tests add rows, run the exporter and compare
 * its text directly, or parse it back with a small reader to show that quoting loses nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/data_set_to_csv_exporter.h"
#include "support/text.h"

namespace qm::browse {
namespace {

// A reader for the CSV the exporter writes: ";" between fields, CR LF between records,
// quoted fields with doubled quotes.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
  // One record with one empty field exists from the start, so back().back() is valid for the first
  // character.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = records.back().back();
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote. The second is skipped here, or it
      // would close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      // Reached only outside quotes, so the semicolon in a quoted a;b stays in the field.
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.emplace_back(1);
      ++i;
    } else {
      field += c;
    }
  }
  return records;
}

class CsvExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.addField("id", FieldType::AutoInc);
    table_.addField("name", FieldType::String, 255);
    table_.addField("is_vendor", FieldType::Boolean);
    table_.createDataSet();
    config_.addField("name", "Name");
    config_.addField("is_vendor", "Is vendor");
  }

  void add(const std::string& name, bool vendor) {
    table_.append();
    table_.fieldByName("name").setAsString(name);
    table_.fieldByName("is_vendor").setAsBoolean(vendor);
    table_.post();
  }

  MemTable table_{"DataSetFile"};
  DataSetExportConfig config_;
};

TEST_F(CsvExporterTest, EmptyTableGivesTheHeaderLineOnly) {
  EXPECT_EQ(DataSetToCsvExporter::execute(config_, table_), "Name;Is vendor");
}

TEST_F(CsvExporterTest, RowsFollowTheViewWithoutATrailingLineEnd) {
  add("src/b.php", false);
  add("vendor/a.php", true);
  add("src/a.php", false);
  // Sorted and filtered, the view is src/a.php, src/b.php, although b was added first;
  // vendor/a.php drops out.
  table_.setIndexFieldNames("name");
  table_.setFilter("is_vendor = false");
  table_.setFiltered(true);
  // Moves to the second record, so the export has to go back for the first one and then restore
  // the position.
  table_.first();
  table_.next();
  EXPECT_EQ(DataSetToCsvExporter::execute(config_, table_),
            "Name;Is vendor\r\nsrc/a.php;0\r\nsrc/b.php;0");
  EXPECT_EQ(table_.recNo(), 2);  // the cursor stays where it was
}

TEST_F(CsvExporterTest, ValuesThatWouldBreakTheRowAreQuotedAndReadBack) {
  const std::vector<std::string> names = {
      "plain", "a;b", "say \"hi\"", "two\r\nlines", "lone\nfeed", "", "\"", "tail;"};
  for (const std::string& n : names) add(n, false);
  const auto records = readCsv(DataSetToCsvExporter::execute(config_, table_));
  // One record more than the names, for the header; row i is therefore records[i + 1].
  ASSERT_EQ(records.size(), names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(records[i + 1].size(), 2u) << names[i];
    EXPECT_EQ(records[i + 1][0], names[i]);
  }
  EXPECT_EQ(text::csvField("a;b"), "\"a;b\"");
  EXPECT_EQ(text::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST_F(CsvExporterTest, UnknownFieldFailsBeforeWriting) {
  // The table has no size column, so execute must throw; FAIL() is reached only if it returns.
  config_.addField("size", "Size");
  try {
    DataSetToCsvExporter::execute(config_, table_);
    FAIL() << "expected CsvExportError";
  } catch (const CsvExportError& e) {
    EXPECT_STREQ(e.what(), "Field sizenot found in dataset");
  }
}

}  // namespace
}  // namespace qm::browse
