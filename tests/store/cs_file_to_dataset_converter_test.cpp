/*
 * Runs PHP sources through the parser and the converter into an embedded snapshot, then compares
 * the stored rows as text. convert() hands a parsed or hand-built file model to the converter, and
 * rows() flushes the repository and queries the database. Each test has its own snapshot and
 * converter, so ids and dictionaries carry over between the convert() calls of one test but not
 * between tests. Most queries sort by id, because the expected rows are compared in order.
 */
#include "store/cs_file_to_dataset_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_test_support.h"

namespace qm::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query, every value as text.
Rows query(db::DataBase& dataBase, const std::string& sql) {
  Rows rows;
  auto cursor = dataBase.openQuery(sql);
  while (cursor->next()) {
    std::vector<std::string> row;
    // Each value is copied into a string of its own, so the rows stay usable after the cursor has
    // moved on or closed.
    for (int c = 0; c < cursor->columnCount(); ++c) row.emplace_back(cursor->text(c));
    rows.push_back(row);
  }
  return rows;
}

class ConverterTest : public ::testing::Test {
 protected:
  ConverterTest() : snapshot_("converter") {}

  // A failed assertion here only leaves this helper, not the calling test: the file is not
  // converted, and the row checks after it will most likely fail too. The first failure names the
  // file that did not parse.
  void convert(const std::string& name, const std::string& php) {
    const php::CSFile file = testing::parsePhp(name, php);
    ASSERT_EQ(file.errorMsg, "") << name;
    snapshot_.converter.execute(file);
  }
  // For models changed or built by hand, which the parser would not deliver in that form.
  void convert(const php::CSFile& file) { snapshot_.converter.execute(file); }
  Rows rows(const std::string& sql) {
    // Converted rows can still be waiting in the repository; a query without this flush could miss
    // them.
    snapshot_.repository.flush();
    return query(snapshot_.dataBase, sql);
  }

  testing::SqliteSnapshot snapshot_;
};

TEST_F(ConverterTest, DictionariesAndIdsRunOverTheFilesOfARun) {
  convert("/src/A.php",
          "<?php\nnamespace App;\nfunction a($user) { $user = $_GET['x']; }\n");
  convert("/src/B.php",
          "<?php\nnamespace App;\nclass B {\n"
          "  public function one($user) { return $user; }\n"
          "  private function two() { $this->x = 1; }\n}\n");

  // Both files declare App, yet the dictionary holds it once. Each file adds its own usage row,
  // which points back to that entry through namespace_nr.
  EXPECT_EQ(rows("SELECT id, name FROM name_space"), (Rows{{"1", "App"}}));
  EXPECT_EQ(rows("SELECT namespace_nr, file_id, name FROM name_space_usage ORDER BY id"),
            (Rows{{"1", "1", "App"}, {"1", "2", "App"}}));
  // One var row per name over the run; a usage per occurrence in a body; $this never.
  EXPECT_EQ(rows("SELECT id, name, is_global, usage_count FROM var ORDER BY id"),
            (Rows{{"1", "$user", "0", "1"}, {"2", "$_GET", "1", "1"}}));
  // A parameter in the signature gives no usage: $user occurs twice in function a, and only the
  // assignment in the body is listed.
  EXPECT_EQ(rows("SELECT name, function_nr, file_id, is_global FROM var_usage ORDER BY id"),
            (Rows{{"$user", "1", "1", "0"}, {"$_GET", "1", "1", "1"}, {"$user", "1", "2", "0"}}));
  // Method ids run on over the table, while nr restarts in every file; the statement rows
  // of a method carry its id.
  EXPECT_EQ(rows("SELECT id, nr, owner_code, access FROM method ORDER BY id"),
            (Rows{{"1", "1", "C1", "public"}, {"2", "2", "C1", "private"}}));
  EXPECT_EQ(rows("SELECT id, nr, owner_code FROM function"), (Rows{{"1", "1", ""}}));
  // function_nr alone does not identify the owner, since both arguments have 1. The owner code
  // tells them apart: F1 is the function of the first file, M1 the method of the second.
  EXPECT_EQ(rows("SELECT function_nr, owner_code, name FROM argument ORDER BY id"),
            (Rows{{"1", "F1", "$user"}, {"1", "M1", "$user"}}));
  EXPECT_EQ(rows("SELECT function_nr, code FROM return_statement"),
            (Rows{{"1", "return $user;"}}));
  EXPECT_EQ(rows("SELECT method_count, public_method_count, private_method_count, "
                 "protected_method_count FROM class"),
            (Rows{{"2", "1", "1", "0"}}));
}


TEST_F(ConverterTest, OnlyTheSuperglobalsAreGlobal) {
  convert("/src/G.php",
          "<?php\nfunction g() { $GLOBALS['a'] = $_SERVER['b'] . $_x . $Globals . $G . $_ENV; }\n");
  // Neither a leading underscore nor a similar spelling is enough: $_x is an ordinary variable,
  // and $Globals fails because the match is case-sensitive.
  EXPECT_EQ(rows("SELECT name, is_global FROM var ORDER BY id"),
            (Rows{{"$GLOBALS", "1"}, {"$_SERVER", "1"}, {"$_x", "0"}, {"$Globals", "0"}, {"$G", "0"}, {"$_ENV", "1"}}));
}
TEST_F(ConverterTest, UpdateRunsContinueTheStoredDictionaries) {
  // Must come before convert(): names remembered with their stored ids are taken as known. App
  // then gets no new dictionary row, and its usage refers to 7 instead of a fresh id.
  snapshot_.converter.rememberNameSpace("App", 7);
  snapshot_.converter.rememberVar("$user", 9);
  convert("/src/A.php", "<?php\nnamespace App;\nfunction a() { $user = 1; }\n");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM name_space"), (Rows{{"0"}}));
  EXPECT_EQ(rows("SELECT namespace_nr FROM name_space_usage"), (Rows{{"7"}}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM var"), (Rows{{"0"}}));
  EXPECT_EQ(rows("SELECT name FROM var_usage"), (Rows{{"$user"}}));
}

TEST_F(ConverterTest, FileNamesGiveDirectoryAndLevel) {
  convert("/index.php", "<?php\n");
  convert("/a/b/Shop_Cart.php", "<?php\n");
  convert("\\lib\\x.php", "<?php\n");
  // Backslashes are stored as slashes. The level is the number of directories above the file, 0
  // for /index.php and 2 for /a/b/Shop_Cart.php. The case is judged on the bare name without
  // directory and extension: Shop_Cart mixes capitals with an underscore, which gives U and no
  // words.
  EXPECT_EQ(rows("SELECT name, dir_name, level, name_case, name_word_count FROM file ORDER BY id"),
            (Rows{{"/index.php", "/", "0", "L", "0"},
                  {"/a/b/Shop_Cart.php", "/a/b", "2", "U", "0"},
                  {"/lib/x.php", "/lib", "1", "L", "0"}}));
}

TEST_F(ConverterTest, FileWithoutDeclarationsGetsItsFileRowOnly) {
  convert("/plain.php",
          "<?php\ndeclare(strict_types=1);\nnamespace Shop;\n// a comment\n$a = 1;\n");
  // The strict_types flag and the namespace are still kept on the file row itself, while the
  // assignment and the comment add nothing to the counts or to the detail tables.
  EXPECT_EQ(rows("SELECT has_declare_strict_types, namespace, class_count, function_count, "
                 "type_count, total_token_count FROM file"),
            (Rows{{"1", "Shop", "0", "0", "0", "0"}}));
  for (const char* table : {"name_space", "name_space_usage", "comment", "const"})
    EXPECT_EQ(rows(std::string("SELECT COUNT(*) FROM ") + table), (Rows{{"0"}})) << table;
}

TEST_F(ConverterTest, OnlyTheFirstBlockIsConverted) {
  // The file driver refuses files with a second block, so the model is put together here.
  php::CSFile file = testing::parsePhp("/two.php", "<?php\nclass First {}\n?>");
  ASSERT_EQ(file.spaceList.size(), 1u);
  php::CSSpace second;
  second.classList.emplace_back("Second", 5, 7);
  file.spaceList.push_back(second);
  convert(file);
  EXPECT_EQ(rows("SELECT space_count, class_count, has_close_tag, close_tag_line_nr FROM file"),
            (Rows{{"2", "1", "1", "3"}}));
  EXPECT_EQ(rows("SELECT name FROM class"), (Rows{{"First"}}));
}

// Source texts are Windows-1252: they are cut and counted in those characters, then stored
// as UTF-8.
TEST_F(ConverterTest, TextsAreCutAndCountedInWindows1252Characters) {
  const std::string longCode = std::string(250, 'x') + "\xE9\xE9\xE9\xE9\xE9\xE9";  // 256 chars
  // The file name is already UTF-8, unlike the source texts below, and must be stored without
  // being converted a second time.
  php::CSFile file("/caf\xC3\xA9.php");
  file.content = "<?php function f() {}";
  php::CSSpace space;
  // The texts hang on a function because a file without declarations gets only its file row.
  php::CSFunction f("f", 1, 7);
  f.scope.stringList.push_back({});
  f.scope.stringList.back().type = "sqstr";
  f.scope.stringList.back().value = "caf\xE9";
  f.scope.ternaryOperatorList.push_back({});
  f.scope.ternaryOperatorList.back().code = longCode;
  f.scope.commentList.push_back({});
  f.scope.commentList.back().value = "// " + std::string(300, '\x80');
  // push_back copies f, so its scope has to be filled before this line.
  space.functionList.push_back(f);
  space.nameSpace = "Caf\xE9";
  file.spaceList.push_back(space);
  convert(file);

  EXPECT_EQ(rows("SELECT name FROM file"), (Rows{{"/caf\xC3\xA9.php"}}));
  EXPECT_EQ(rows("SELECT name, segment_count FROM name_space"), (Rows{{"Caf\xC3\xA9", "1"}}));
  // Four characters, although the stored UTF-8 text takes five bytes.
  EXPECT_EQ(rows("SELECT value, length FROM string"), (Rows{{"caf\xC3\xA9", "4"}}));
  const Rows ternary = rows("SELECT code FROM ternary_operator");
  ASSERT_EQ(ternary.size(), 1u);
  EXPECT_EQ(text::utf8Length(ternary[0][0]), 254u);
  // Of the 256 characters 254 are kept: 250 times x and four of the six accented letters. These
  // take 258 bytes in UTF-8, so a cut by bytes would give a different text.
  EXPECT_EQ(ternary[0][0], std::string(250, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  // The comment keeps its full length; its text is cut to the column's 255 characters.
  const Rows comment = rows("SELECT value, length FROM comment");
  ASSERT_EQ(comment.size(), 1u);
  EXPECT_EQ(text::utf8Length(comment[0][0]), 255u);
  EXPECT_EQ(comment[0][0].substr(0, 6), "// \xE2\x82\xAC");  // 0x80 is the euro sign
  // Three characters for the slashes and the space, plus 300 euro signs.
  EXPECT_EQ(comment[0][1], "303");
}

TEST_F(ConverterTest, MetricsOfAMethodReachItsTypeAndFile) {
  convert("/m.php",
          "<?php\nclass Cart {\n"
          "  public static function total(array $items, int|string $mode) {\n"
          "    $sum = 0;\n"
          "    foreach ($items as $item) { if ($item > 0 && $mode) { $sum += $item; } }\n"
          "    return $sum;\n"
          "  }\n"
          "  protected function empty() {}\n"
          "}\n");
  const Rows method = rows(
      "SELECT name, is_static, argument_count, var_count, if_count, foreach_count, "
      "control_flow_statement_condition_count, complexity, max_open_brackets, total_open_brackets "
      "FROM method ORDER BY id");
  ASSERT_EQ(method.size(), 2u);
  // The if condition has one comparison, the loop none: complexity 1.
  EXPECT_EQ(method[0], (std::vector<std::string>{"total", "1", "2", "4", "1", "1", "3", "1", "2", "2"}));
  // Type totals: sums of the methods (var_count counts every occurrence), deepest nesting.
  const Rows cls = rows(
      "SELECT method_count, public_method_count, protected_method_count, static_method_count, "
      "argument_count, if_count, foreach_count, max_nesting_depth, total_open_brackets, "
      "control_flow_statement_condition_count FROM class");
  // The empty second method adds only to method_count and protected_method_count; the remaining
  // values come from total().
  EXPECT_EQ(cls, (Rows{{"2", "1", "1", "1", "2", "1", "1", "2", "2", "3"}}));
  const Rows varUsages = rows("SELECT COUNT(*) FROM var_usage");
  // Compared with the number of usage rows instead of a literal, which ties the class total to the
  // var_usage table.
  EXPECT_EQ(rows("SELECT var_count FROM class"), varUsages);
  EXPECT_EQ(rows("SELECT method_count, control_flow_statement_condition_count FROM file"),
            (Rows{{"2", "3"}}));
  // A union is not scalar as a whole, even when its parts are. The parts get rows of their own in
  // argument_type, where both carry argument_id 2 and each is scalar.
  EXPECT_EQ(rows("SELECT type, type_count, type_is_scalar FROM argument ORDER BY id"),
            (Rows{{"array", "1", "1"}, {"int|string", "2", "0"}}));
  EXPECT_EQ(rows("SELECT argument_id, type, type_is_scalar FROM argument_type ORDER BY id"),
            (Rows{{"1", "array", "1"}, {"2", "int", "1"}, {"2", "string", "1"}}));
}

}  // namespace
}  // namespace qm::store
