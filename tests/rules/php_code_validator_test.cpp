// The validator's frame over small in-memory snapshot tables: value lookups, the
// rule-in-use test, result positions, progress pacing, vendor rows, the stop flag and the
// tables a run reads.
#include "rules/php_code_validator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/data_base.h"
#include "rules_test_support.h"
#include "store/code_data_to_sql.h"

namespace qm::rules::testing {
namespace {

using Cells = std::vector<std::pair<std::string, std::string>>;

// A snapshot container over an empty SQLite database whose tables the test fills in memory.
class ValidatorCore : public ::testing::Test {
 protected:
  // Each test gets its own directory, named after the test and the process id and emptied first,
  // so neither a parallel run nor an earlier one leaves rows behind. The tables are created before
  // the container is built over them. configure with no settings puts a row of value 0 for each
  // rule outside the structure set, so a test starts with those rules off and switches on just
  // what it needs.
  void SetUp() override {
    const fs::path dir = scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    db::DataBaseConfig config;
    config.storageDir = dir.string();
    db_ = std::make_unique<db::DataBase>(config);
    db_->createDatabase("core");
    db_->setDatabaseName("core");
    store::CodeDataToSql(*db_).createTables();
    store::SnapshotProjectInfo project;
    project.dataBaseName = "core";
    codeData_ = std::make_unique<store::CodeDbData>(*db_, project);
    configure(rules_, {});
  }

  // Appends a row (the table counts as read from the store).
  void add(const std::string& dataSetName, const Cells& cells) {
    // The cells are set between append and post, so one call makes one complete row. Cells a test
    // does not name stay unset, and several tests rely on how these read, for example a position
    // of 0:0.
    store::DataSetBase& table = codeData_->getDataSet(dataSetName);
    table.isLoaded = true;
    table.append();
    for (const auto& [field, value] : cells) table.fieldByName(field).setAsString(value);
    table.post();
  }
  // The extra cells come after id and name and are written in that order, so an extra cell with
  // the same field name would replace the earlier value.
  void addFile(int id, const std::string& name, const Cells& more = {}) {
    Cells cells{{"id", std::to_string(id)}, {"name", name}};
    cells.insert(cells.end(), more.begin(), more.end());
    add("DataSetFile", cells);
  }
  void set(const std::string& group, const std::string& rule, int value) {
    rules_.setRuleValue(group, rule, value);
  }
  // A test passes its own validator when it needs events or a stop flag; otherwise one is made
  // here with the same tables and rules. Both have to be built over results_, because the returned
  // lines are read from there and not from the validator.
  std::vector<std::string> run(PHPCodeValidator* validator = nullptr) {
    PHPCodeValidator own(*codeData_, rules_, results_);
    (validator ? *validator : own).execute();
    return resultLines(results_);
  }

  // The order of these members matters: they are destroyed in reverse, so the container goes
  // before the database it was built over.
  std::unique_ptr<db::DataBase> db_;
  std::unique_ptr<store::CodeDbData> codeData_;
  DataSetValidationRule rules_;
  DataSetValidationResult results_;
};

// The values are set after the validator is constructed, so the lookups must read the rule table
// when they are called. A copy taken in the constructor would still hold the zeros from SetUp.
TEST_F(ValidatorCore, RuleIsUsedWhenAConfiguredValueIsAtLeastOne) {
  PHPCodeValidator validator(*codeData_, rules_, results_);
  set("class", "block_stdclass", 1);
  set("method", "max_line_count", 7);
  set("file", "max_line_count", 0);
  EXPECT_FALSE(validator.ruleNotUsed("class", "block_stdclass"));
  EXPECT_FALSE(validator.ruleNotUsed("method", "max_line_count"));
  // This rule has a row, but its value 0 counts as off. The same rule name is on under method with
  // 7, so the group has to take part in the lookup.
  EXPECT_TRUE(validator.ruleNotUsed("file", "max_line_count"));
  // Without a group the first row of that rule name, whatever its set.
  EXPECT_EQ(validator.getValue("", "block_stdclass"), 1);
  EXPECT_EQ(validator.getValue("method", "max_line_count"), 7);
  EXPECT_EQ(validator.getValue("file", "max_line_count"), 0);
  EXPECT_TRUE(validator.getValueAsBoolean("class", "block_stdclass"));

  // A rule without a configuration row is not used and reads 0.
  DataSetValidationRule empty;
  // The catalogue still knows this rule, so a missing row means off, unlike a name outside the
  // catalogue, which throws.
  PHPCodeValidator bare(*codeData_, empty, results_);
  EXPECT_TRUE(bare.ruleNotUsed("class", "block_stdclass"));
  EXPECT_EQ(bare.getValue("class", "block_stdclass"), 0);
}

TEST_F(ValidatorCore, RuleOutsideTheCatalogueIsAnError) {
  PHPCodeValidator validator(*codeData_, rules_, results_);
  // A try block is used so that the message can be compared too. FAIL is reached only if nothing
  // was thrown, and an exception of another type leaves the test body and fails it.
  try {
    validator.ruleNotUsed("class", "block_everything");
    FAIL() << "no error";
  } catch (const CodeValidatorError& e) {
    EXPECT_STREQ(e.what(), "GroupName class and Rulename block_everything not found");
  }
}

// The three rules take their position from different places: the missing declaration has no place
// of its own and is put at 1:0, the close tag uses the two close_tag fields of the file row (9:3),
// and the object creation uses its own line_nr and char_nr (12:5). The file name of the last is
// found through file_id 4.
TEST_F(ValidatorCore, ResultsCarryTheRowsFileAndPosition) {
  addFile(4, "/src/A.php", {{"has_close_tag", "1"}, {"close_tag_line_nr", "9"},
                            {"close_tag_char_nr", "3"}, {"has_declare_strict_types", "0"}});
  add("DataSetObjectCreate", {{"file_id", "4"}, {"line_nr", "12"}, {"char_nr", "5"},
                              {"create_object_class_name", "stdClass"}, {"code", "new stdClass()"}});
  set("file", "block_close_tag", 1);
  set("file", "require_declare_strict_types", 1);
  set("class", "block_stdclass", 1);
  // The order is compared as well. The strict types rule was switched on after the close tag rule
  // and is still reported before it, so the results do not follow the order of the settings.
  EXPECT_TRUE(sameResults(
      {
          "file/require_declare_strict_types | /src/A.php:1:0 | Declaration not found",
          "file/block_close_tag | /src/A.php:9:3 | PHP close tag found",
          "class/block_stdclass | /src/A.php:12:5 | new stdClass()",
      },
      run()));
  // These fields are not part of a result line, so they are read through the cursor. All three
  // results belong to file 4, so the file_id check holds whichever row comes first.
  results_.first();
  EXPECT_EQ(results_.fieldByName("file_id").asInteger(), 4);
  EXPECT_EQ(results_.fieldByName("file_status").asString(), "ok");
  EXPECT_FALSE(results_.fieldByName("file_exists").asBoolean());
  EXPECT_FALSE(results_.fieldByName("is_ignored").asBoolean());
  EXPECT_EQ(results_.fieldByName("node_data").asString(), "");
}

TEST_F(ValidatorCore, ResultTableHasTheGivenColumnsAndOrder) {
  const std::vector<std::pair<std::string, int>> strings{{"file_status", 9}, {"node_type", 14},
                                                         {"msg", 255}};
  for (const auto& [name, size] : strings) {
    const FieldDef& def = results_.fieldDefs()[static_cast<size_t>(results_.fieldIndex(name))];
    EXPECT_EQ(def.size, size) << name;
  }
  // The column count and both index names are fixed here, so a change to the layout of the result
  // table has to be made in this test too.
  EXPECT_EQ(results_.fieldCount(), 18);
  EXPECT_EQ(results_.indexName(), "group_name__rule_name");
  EXPECT_TRUE(results_.hasIndex("file_name__group_name__rule_name__line_nr__char_nr"));
  // A status longer than the column is cut to 9 characters.
  results_.add("g", "r", {}, 0, 1, "m", "f", 1);
  results_.edit();
  // The text has ten characters, one more than the column holds, so only the exclamation mark is
  // lost.
  results_.fieldByName("file_status").setAsString("not found!");
  results_.post();
  EXPECT_EQ(results_.fieldByName("file_status").asString(), "not found");
}

// Traced through the cases: 100 / 200 = 0.5 rounds to 0 and is raised to 1, giving 100 events; 300
// / 200 = 1.5 rounds to 2, giving 150; 500 / 200 = 2.5 also rounds to 2, giving 250; 1000 / 200 =
// 5 gives 200. The first event comes at row 1, so a step of 2 over 300 rows fits rows 1, 3 and so
// on up to 299.
TEST_F(ValidatorCore, ProgressIsPacedAtAboutTwoHundredEventsPerWalk) {
  struct Case {
    int rows;
    int events;
  };
  // Step = rows / 200 rounded half to even, at least 1.
  for (Case c : {Case{100, 100}, Case{300, 150}, Case{500, 250}, Case{1000, 200}}) {
    SCOPED_TRACE(c.rows);
    store::DataSetBase& files = codeData_->getDataSet("DataSetFile");
    // The cases share one container, so the rows of the case before must go, or the counts would
    // add up and the ids would repeat.
    files.emptyDataSet();
    for (int i = 1; i <= c.rows; ++i) addFile(i, "/f" + std::to_string(i) + ".php");
    set("file", "max_line_count", 5);
    PHPCodeValidator validator(*codeData_, rules_, results_);
    // Starting at -1 tells a rule that was never announced from one announced with no records.
    int recordCount = -1;
    std::vector<int> rowNrs;
    validator.onStartValidation = [&](const std::string& group, const std::string& rule, int,
                                      int count) {
      // Rules that are off send a start event as well, so the count is taken from the one rule
      // under test.
      if (group == "file" && rule == "max_line_count") recordCount = count;
    };
    validator.onProgressValidation = [&](int rowNr) { rowNrs.push_back(rowNr); };
    validator.execute();
    EXPECT_EQ(recordCount, c.rows);
    EXPECT_EQ(static_cast<int>(rowNrs.size()), c.events);
    EXPECT_EQ(rowNrs.front(), 1);
  }
}

TEST_F(ValidatorCore, RulesSwitchedOffOnlyAnnounceThemselvesAndReadNoTable) {
  PHPCodeValidator validator(*codeData_, rules_, results_);
  std::vector<int> announced;
  int starts = 0;
  int lastRuleNumber = 0;
  bool anyRecords = false;
  // Collecting the counts in a vector also checks that this event comes exactly once.
  validator.onStart = [&](int count) { announced.push_back(count); };
  validator.onStartValidation = [&](const std::string&, const std::string&, int ruleNumber,
                                    int count) {
    ++starts;
    // The numbers run on without a gap from 1, across the repeated start events of a rule as well.
    // They therefore end at 106, above the 70 announced at the start, and a listener must not take
    // the announced count as their upper limit.
    EXPECT_EQ(ruleNumber, lastRuleNumber + 1);
    lastRuleNumber = ruleNumber;
    anyRecords = anyRecords || count != 0;
  };
  EXPECT_TRUE(run(&validator).empty());
  EXPECT_EQ(announced, std::vector<int>{70});
  // One start event per rule of a check, two per table for the two checks over function
  // and method calls.
  EXPECT_EQ(starts, 106);
  EXPECT_FALSE(anyRecords);
  // No test row was added here, so a table marked as loaded could only have been read by the run
  // itself.
  for (const std::string& name : codeData_->dataSetNames())
    EXPECT_FALSE(codeData_->getDataSet(name).isLoaded) << name;
  // The file table is required even when no rule is on.
  EXPECT_EQ(validator.requiredDataSets(), std::vector<std::string>{"DataSetFile"});
}

// The get and set rule needs two tables, because it looks up each method's property; the globals
// rule adds the variable usages. The list is compared in order.
TEST_F(ValidatorCore, RequiredDataSetsFollowTheSwitchedOnRules) {
  set("method", "block_property_get_and_set_methods", 1);
  set("var", "block_globals", 1);
  PHPCodeValidator validator(*codeData_, rules_, results_);
  EXPECT_EQ(validator.requiredDataSets(),
            (std::vector<std::string>{"DataSetFile", "DataSetMethod", "DataSetProperty",
                                      "DataSetVarUsage"}));
}

// The two rules treat is_vendor differently: the name format rule passes over vendorThing, while
// the get and set rule still reports getSize of that same class.
TEST_F(ValidatorCore, VendorRowsGiveNoResultsExceptWhereAllRowsAreWalked) {
  addFile(1, "/a.php");
  add("DataSetClass", {{"id", "1"}, {"file_id", "1"}, {"name", "vendorThing"}, {"name_case", "C"},
                       {"is_vendor", "1"}});
  add("DataSetClass", {{"id", "2"}, {"file_id", "1"}, {"name", "ownThing"}, {"name_case", "C"}});
  add("DataSetMethod", {{"id", "1"}, {"file_id", "1"}, {"name", "getSize"}, {"is_get", "1"},
                        {"is_vendor", "1"}, {"object_type", "C"}, {"object_name", "vendorThing"}});
  // The type letter and the type name differ in case from those of the method row, so getSize is
  // found only if both are compared without regard to case.
  add("DataSetProperty", {{"file_id", "1"}, {"name", "$Size"}, {"object_type", "c"},
                          {"object_name", "VENDORthing"}});
  // After "get_" or "set_" the property name is the rest; a method without a property of
  // that name in its type passes.
  add("DataSetMethod", {{"id", "2"}, {"file_id", "1"}, {"name", "set_total"}, {"is_set", "1"},
                        {"object_type", "C"}, {"object_name", "ownThing"}});
  add("DataSetMethod", {{"id", "3"}, {"file_id", "1"}, {"name", "getColor"}, {"is_get", "1"},
                        {"object_type", "C"}, {"object_name", "ownThing"}});
  add("DataSetProperty", {{"file_id", "1"}, {"name", "$total"}, {"object_type", "C"},
                          {"object_name", "ownThing"}});
  // The colour property belongs to otherThing, not to ownThing, which has getColor, so that method
  // is not reported.
  add("DataSetProperty", {{"file_id", "1"}, {"name", "$color"}, {"object_type", "C"},
                          {"object_name", "otherThing"}});
  set("class", "require_name_format", 2);
  set("method", "block_property_get_and_set_methods", 1);
  EXPECT_TRUE(sameResults(
      {
          "class/require_name_format | /a.php:0:0 | class ownThing is not formatted as PascalCase",
          "method/block_property_get_and_set_methods | /a.php:0:0 | Property set and get methods "
          "not allowed, found getSize",
          "method/block_property_get_and_set_methods | /a.php:0:0 | Property set and get methods "
          "not allowed, found set_total",
      },
      run()));
}

TEST_F(ValidatorCore, FiltersLeftOnTablesDoNotNarrowAnyCheck) {
  addFile(1, "/a.php");
  add("DataSetClass", {{"id", "1"}, {"file_id", "1"}, {"name", "one"}, {"name_case", "L"}});
  add("DataSetClass", {{"id", "2"}, {"file_id", "1"}, {"name", "two"}, {"name_case", "L"}});
  store::DataSetBase& classes = codeData_->getDataSet("DataSetClass");
  // With this filter in force only one of the two badly named classes would be visible, and the
  // run would give one result instead of two.
  classes.setFilter("name='one'");
  classes.setFiltered(true);
  set("class", "require_name_format", 2);
  EXPECT_EQ(run().size(), 2u);
}

TEST_F(ValidatorCore, StopFlagEndsTheRunAtTheNextRow) {
  addFile(1, "/a.php");
  for (int i = 0; i < 5; ++i)
    add("DataSetClass", {{"file_id", "1"}, {"name", "c" + std::to_string(i)}, {"name_case", "L"}});
  set("class", "require_name_format", 2);
  set("method", "max_line_count", 1);
  // The validator receives the address of this flag, so the flag is declared first and outlives
  // it.
  std::atomic<bool> stop{false};
  PHPCodeValidator validator(*codeData_, rules_, results_);
  validator.setStopFlag(&stop);
  // Five rows give a step of 1, so an event comes for each row. The flag is set during the event
  // of row 2; that row is still checked, and row 3 is not, which leaves two results.
  validator.onProgressValidation = [&](int rowNr) {
    if (rowNr == 2) stop = true;
  };
  int startsAfterStop = 0;
  // In a full run even rules that are off announce themselves, so a single start event after the
  // stop would show that the run went on.
  validator.onStartValidation = [&](const std::string&, const std::string&, int, int) {
    if (stop) ++startsAfterStop;
  };
  EXPECT_EQ(run(&validator).size(), 2u);
  EXPECT_TRUE(validator.isStopped());
  EXPECT_EQ(startsAfterStop, 0);
}

TEST_F(ValidatorCore, OptionValuesThatSelectNothing) {
  addFile(1, "/a.php", {{"elapsed_milliseconds", "80"}});
  add("DataSetClass", {{"file_id", "1"}, {"name", "lower"}, {"name_case", "L"}});
  add("DataSetIfCondition", {{"file_id", "1"}, {"complexity", "9"}, {"code", "if ($a)"}});
  // 1 makes the name format rule used, but it names no style; a limit of 0 is off.
  set("class", "require_name_format", 1);
  set("if_statement", "max_if_complexity", 0);
  set("file", "max_elapsed_milliseconds", 50);
  std::map<std::string, int> counts;
  PHPCodeValidator validator(*codeData_, rules_, results_);
  validator.onStartValidation = [&](const std::string& g, const std::string& r, int, int count) {
    counts[g + "/" + r] = count;
  };
  EXPECT_TRUE(sameResults({"file/max_elapsed_milliseconds | /a.php:1:0 | Elapsed parsing time 80 "
                           "of file /a.php exceeded max of 50"},
                          run(&validator)));
  // One badly named class is in the table, yet the count is 0: the value 1 passes the test for a
  // used rule but gives the check nothing to walk.
  EXPECT_EQ(counts["class/require_name_format"], 0);
  EXPECT_EQ(counts["if_statement/max_if_complexity"], 0);
}

// The limit is tested between methods, not between arguments: 33 methods give 99 results, which is
// not past 100, and the 34th is finished and brings the total to 102. Without the limit the 60
// methods would give 180.
TEST_F(ValidatorCore, AnonymousArgumentTypesStopAfterTheMethodPastOneHundredResults) {
  addFile(1, "/a.php");
  for (int m = 1; m <= 60; ++m) {
    add("DataSetMethod", {{"id", std::to_string(m)}, {"file_id", "1"}, {"name", "m"},
                          {"access", "public"}, {"has_anonymous_type_argument", "1"}});
    // An argument belongs to its method through owner_code, for example M7 for the method with id
    // 7. All arguments carry the same function_nr, so that field cannot tell the methods apart.
    for (int a = 0; a < 3; ++a)
      add("DataSetArgument", {{"file_id", "1"}, {"name", "$a"}, {"owner_code", "M" + std::to_string(m)},
                              {"function_nr", "999"}, {"is_anonymous_type", "1"}, {"type", "array"}});
  }
  set("function_argument", "block_anonymous_argument_types_for_public_method", 1);
  // 34 methods of 3 results each pass 100 for the first time.
  EXPECT_EQ(run().size(), 102u);
}

// With 1024 bytes to a kilobyte the sizes are 1.5, 2.5 and 3.5 and become 2, 2 and 4. The middle
// file tells the rounding modes apart, since rounding halves up would print 3.
TEST_F(ValidatorCore, FileSizesRoundToTheNearestKilobyteHalvesToEven) {
  addFile(1, "/a.php", {{"size", "1536"}});
  addFile(2, "/b.php", {{"size", "2560"}});
  addFile(3, "/c.php", {{"size", "3584"}});
  set("file", "max_file_size", 1);
  EXPECT_TRUE(sameResults(
      {
          "file/max_file_size | /a.php:1:0 | File size 2kB of file /a.php exceeded max of 1kB",
          "file/max_file_size | /b.php:1:0 | File size 2kB of file /b.php exceeded max of 1kB",
          "file/max_file_size | /c.php:1:0 | File size 4kB of file /c.php exceeded max of 1kB",
      },
      run()));
}

}  // namespace
}  // namespace qm::rules::testing
