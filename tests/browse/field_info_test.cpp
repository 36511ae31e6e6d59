/*
 * Checks the catalogue that gives each known column its label, width, default visibility and data
 * type, plus a value list for some columns. Most tests read the shared instance; the one that adds
 * entries builds a catalogue of its own, so the shared one stays as it was. Columns outside the
 * catalogue get a description derived from their name.
 */
#include <gtest/gtest.h>

#include "browse/field_info.h"

namespace qm::browse {
namespace {

using Show = FieldInfoColumnShow;

TEST(FieldInfoTest, CatalogueHoldsEveryKnownColumn) {
  // An entry added to or removed from the built-in catalogue changes this number, and also the 167
  // expected further down.
  EXPECT_EQ(FieldInfo::instance().count(), 166);
}

// One expected entry; label is compared with both the detail label and the column title.
struct Entry {
  const char* field;
  const char* label;
  int width;
  Show show;
  FieldDataType type;
  bool isList;
};

TEST(FieldInfoTest, EntriesCarryLabelWidthShowAndKind) {
  const Entry entries[] = {
      {"name", "Name", 250, Show::On, FieldDataType::String, false},
      {"file_id", "File nr", 50, Show::Off, FieldDataType::String, false},
      {"line_nr", "Line nr", 50, Show::Off, FieldDataType::Integer, false},
      {"if_count", "If condtions", 50, Show::False, FieldDataType::Integer, false},
      {"namespace", "Namespace", 150, Show::True, FieldDataType::String, false},
      {"value", "Value", 200, Show::On, FieldDataType::String, false},
      {"is_vendor", "Is vendor", 50, Show::True, FieldDataType::Boolean, false},
      {"object_type", "Owner type", 70, Show::True, FieldDataType::String, true},
      {"error_handling_type", "Error handling keyword", 120, Show::True, FieldDataType::String, true},
      {"level", "Level", 50, Show::On, FieldDataType::Integer, false},
      {"description", "Description", 250, Show::False, FieldDataType::String, false},
      {"line_content", "Line content", 250, Show::True, FieldDataType::String, false},
      {"has_declare_strict_types", "Has declare strict types", 50, Show::False,
       FieldDataType::Boolean, false},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.field);
    const FieldInfoItem* item = FieldInfo::instance().get(e.field);
    // get() returns null for an unknown column, so the test has to stop here before the pointer is
    // used.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->detailLabel, e.label);
    EXPECT_EQ(item->columnTitle, e.label);
    EXPECT_EQ(item->columnWidth, e.width);
    EXPECT_EQ(item->columnShow, e.show);
    EXPECT_EQ(item->dataType, e.type);
    EXPECT_EQ(item->isList, e.isList);
  }
}

TEST(FieldInfoTest, ListColumnsKeepTheirValuesInOrder) {
  const FieldInfoItem* loop = FieldInfo::instance().get("loop_type");
  ASSERT_NE(loop, nullptr);
  // The count is asserted first because items()[3] below needs four values.
  ASSERT_EQ(loop->valueList.count(), 4);
  EXPECT_EQ(loop->valueList.items()[3].key, "do_while");
  EXPECT_EQ(loop->valueList.items()[3].value, "do while");
  EXPECT_EQ(FieldInfo::instance().get("access")->valueList.getValue("protected"), "Protected");
}

TEST(FieldInfoTest, InfoDefaultsToTheLabelAndNamesTheTable) {
  const FieldInfo& catalogue = FieldInfo::instance();
  // The text for name includes the table it is asked for, while is_abstract gives its label with a
  // full stop.
  EXPECT_EQ(catalogue.get("name")->infoFor("Class"), "Name of Class");
  EXPECT_EQ(catalogue.get("is_abstract")->infoFor("Class"), "Is abstract.");
  EXPECT_EQ(catalogue.getLabel("no_such_column"), "");
}

TEST(FieldInfoTest, UnlistedColumnsAreDescribedFromTheirName) {
  const FieldInfo& catalogue = FieldInfo::instance();
  EXPECT_EQ(catalogue.get("dpc_level"), nullptr);
  // The label comes from the name, with the underscore turned into a blank and the first letter
  // raised: dpc_level becomes Dpc level. Width 50 and Show::True are the fallback values, whereas
  // a listed column such as name keeps its own 250.
  const FieldInfoItem level = catalogue.describe("dpc_level");
  EXPECT_EQ(level.detailLabel, "Dpc level");
  EXPECT_EQ(level.columnWidth, 50);
  EXPECT_EQ(level.columnShow, Show::True);
  EXPECT_EQ(catalogue.describe("name").columnWidth, 250);
}

TEST(FieldInfoTest, AddReplacesAnEntryAndAddValueFillsTheLastList) {
  FieldInfo catalogue;
  catalogue.addList("kind", "Kind", Show::True, 60);
  // addValue takes no column name and fills the list added last, so these calls must directly
  // follow their addList.
  catalogue.addValue("a", "Alpha");
  catalogue.addValue("b", "Beta");
  // The name column exists already, so this replaces it: 166 built-in entries plus kind make 167,
  // not 168.
  catalogue.addInteger("name", "Short name", Show::On, 80);
  EXPECT_EQ(catalogue.count(), 167);
  EXPECT_EQ(catalogue.get("kind")->valueList.getValue("b"), "Beta");
  EXPECT_EQ(catalogue.get("name")->dataType, FieldDataType::Integer);
  EXPECT_EQ(catalogue.getLabel("name"), "Short name");
}

}  // namespace
}  // namespace qm::browse
