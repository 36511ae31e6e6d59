/*
 * Checks the builder that lists where a class is used, by collecting rows from the class,
 * object-creation and argument tables of a snapshot into one result table. The fixture fills these
 * three tables with matching rows and near misses around App\Base. The tests run the builder for a
 * type, namespace and name and compare the result as text, or its row count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/where_used_data_set_builder.h"
#include "browse_test_support.h"

namespace qm::browse {
namespace {

using testing::MemorySnapshot;

// A row reads like E C App\Shop @2:5, which is usage type, object type, qualified name, file and
// line, with vendor added for vendor rows.
std::vector<std::string> rowsOf(MemTable& result) {
  std::vector<std::string> rows;
  for (result.first(); !result.eof(); result.next())
    rows.push_back(result.fieldByName("usage_type").asString() + " " +
                   result.fieldByName("object_type").asString() + " " +
                   result.fieldByName("object_namespace").asString() + "\\" +
                   result.fieldByName("object_name").asString() + " @" +
                   result.fieldByName("file_id").asString() + ":" +
                   result.fieldByName("line_nr").asString() +
                   (result.fieldByName("is_vendor").asBoolean() ? " vendor" : ""));
  return rows;
}

class WhereUsedTest : public ::testing::Test {
 protected:
  WhereUsedTest() : s_("where-used") {
    // Shop and Plugin extend App\Base. Other extends Lib\Base, so it shares the class name alone
    // and must not be listed; this catches a match that ignores the namespace.
    s_.fill("DataSetClass",
            {{{"name", "Base"}, {"namespace", "App"}, {"file_id", "1"}, {"line_nr", "3"}},
             {{"name", "Shop"}, {"namespace", "App"}, {"extends_namespace", "App"},
              {"extends_class_name", "Base"}, {"file_id", "2"}, {"line_nr", "5"}},
             {{"name", "Plugin"}, {"namespace", "Vendor"}, {"extends_namespace", "App"},
              {"extends_class_name", "Base"}, {"file_id", "3"}, {"line_nr", "7"},
              {"is_vendor", "1"}},
             {{"name", "Other"}, {"namespace", "Lib"}, {"extends_namespace", "Lib"},
              {"extends_class_name", "Base"}, {"file_id", "4"}, {"line_nr", "1"}}});
    s_.fill("DataSetObjectCreate",
            {{{"create_object_namespace", "App"}, {"create_object_class_name", "Base"},
              {"namespace", "App"}, {"object_name", "Factory"}, {"file_id", "5"},
              {"line_nr", "20"}},
             {{"create_object_namespace", "App"}, {"create_object_class_name", "Cart"},
              {"namespace", "App"}, {"object_name", "Factory"}, {"file_id", "5"},
              {"line_nr", "21"}}});
    // This row sets object_type, and the result shows its T. The rows of the other two tables
    // leave it unset and still come out as C.
    s_.fill("DataSetArgument",
            {{{"type_namespace", "App"}, {"type", "Base"}, {"object_type", "T"},
              {"namespace", "App"}, {"object_name", "Loggable"}, {"file_id", "6"},
              {"line_nr", "9"}}});
  }

  MemorySnapshot s_;
};

TEST_F(WhereUsedTest, ExtendingCreatingAndTypedArgumentsAreListed) {
  MemTable result("where_used");
  WhereUsedDataSetBuilder(s_.codeData).execute("C", "App", "Base", result);
  // The order is part of the check: extending classes first, then creations, then arguments.
  EXPECT_EQ(rowsOf(result),
            (std::vector<std::string>{"E C App\\Shop @2:5", "E C Vendor\\Plugin @3:7 vendor",
                                      "O C App\\Factory @5:20", "A T App\\Loggable @6:9"}));
}

TEST_F(WhereUsedTest, OtherTypesAndUnusedClassesGiveAnEmptyTable) {
  MemTable result("where_used");
  WhereUsedDataSetBuilder builder(s_.codeData);
  // Fills the result with four rows first, so the zero counts below also prove that each run
  // clears what the previous one left.
  builder.execute("C", "App", "Base", result);
  // Namespace and name are the same as before; the type alone makes the difference.
  builder.execute("I", "App", "Base", result);
  EXPECT_EQ(result.recordCount(), 0);
  // Shop exists and extends Base, but nothing uses it, and being declared is no usage.
  builder.execute("C", "App", "Shop", result);
  EXPECT_EQ(result.recordCount(), 0);
}

}  // namespace
}  // namespace qm::browse
