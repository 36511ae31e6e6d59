/*
 * Checks the small pattern language used for node names, where [x] stands for a param and {x} for
 * a value group. The parser splits a name into both lists or reports a bracket error, and the
 * matcher uses such patterns, together with a NodeParamList, to test a text and collect what the
 * params matched. The list can be built by hand or from a DataSetNodeParam table, whose values
 * text is split on the way. The validator applies the same syntax to names typed for a node and
 * adds rules about characters, wildcards and duplicates among siblings.
 */
#include "structure/data_set_node_def.h"
#include "structure/file_name_matcher.h"
#include "structure/file_name_parser.h"
#include "structure/node_name_validator.h"
#include "structure/node_param_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qm::structure {
namespace {

using Strings = std::vector<std::string>;

TEST(FileNameParser, SplitsParamsAndValueGroupsOrReportsTheBracket) {
  struct Case {
    const char* name;
    Strings params, values;
    int errorCharNr;
    const char* errorMsg;
  };
  // An error leaves both lists empty, even when an earlier bracket was complete: "[a][b" gives no
  // params although [a] was closed. The position is 1-based. For an unclosed bracket at the end it
  // is the place of the opening one, so "[a][b" reports 4; for a nested one it is the second
  // opening, so "a[b[c]]" also reports 4.
  const std::vector<Case> cases = {
      {"Shop.php", {}, {}, 0, ""},
      {"[Entity]Controller.php", {"Entity"}, {}, 0, ""},
      {"[a]_{b}_[]x[c]", {"a", "", "c"}, {"b"}, 0, ""},
      {"a[b[c]]", {}, {}, 4, "Vorige [ is nog niet gesloten"},
      {"ab]c", {}, {}, 3, "Er is geen [ actief"},
      {"[a][b", {}, {}, 4, "Vorige [ is nog niet gesloten"},
      {"x{dir", {}, {}, 2, "Vorige { is nog niet gesloten"},
      {"x}", {}, {}, 2, "Er is geen { actief"},
      // Positions count characters, not bytes.
      {"\xC3\xA9]", {}, {}, 2, "Er is geen [ actief"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileNameParserResult r = FileNameParser::execute(c.name);
    EXPECT_EQ(r.errorMsg, c.errorMsg);
    EXPECT_EQ(r.errorCharNr, c.errorCharNr);
    EXPECT_EQ(r.params, c.params);
    EXPECT_EQ(r.values, c.values);
  }
}

// Entity has no fixed values and takes free text of 3 to 20 characters, while the other three
// accept just their listed values. " Cart " and "" are there to exercise trimming and empty
// entries, "a.b" holds a character that is special in an expression, and Nothing has a list
// without entries, so it can't match.
NodeParamList params() {
  NodeParamList list;
  list.add("Entity", false, {}, 3, 20);
  list.add("Kind", true, {"Shop", " Cart ", ""}, 0, 255);
  list.add("Dotted", true, {"a.b"}, 0, 255);
  list.add("Nothing", true, {}, 0, 255);
  return list;
}

TEST(FileNameMatcher, MatchesPatternsAndCapturesValues) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
    std::vector<std::pair<std::string, std::string>> values;
  };
  // [*] may capture an empty text and [+] needs at least one character, which is why
  // "Controller.php" matches the first and not the second. A param used twice is captured twice,
  // in pattern order.
  const std::vector<Case> cases = {
      {"ShopController.php", "[Entity]Controller.php", true, {{"Entity", "Shop"}}},
      {"ShopController.php", "[Kind]Controller.php", true, {{"Kind", "Shop"}}},
      {"CartController.php", "[Kind]Controller.php", true, {{"Kind", "Cart"}}},
      {"UserController.php", "[Kind]Controller.php", false, {}},
      // Without parameters only the identical name matches.
      {"Shop.php", "Shop.php", true, {}},
      {"MyShop.php", "Shop.php", false, {}},
      {"Shopxphp", "Shop.php", false, {}},
      // With parameters the pattern keeps its expression meaning and is not anchored.
      {"ShopControllerXphp", "[Entity]Controller.php", true, {{"Entity", "Shop"}}},
      {"Controller.php", "[*]Controller.php", true, {{"*", ""}}},
      {"Controller.php", "[+]Controller.php", false, {}},
      {"a_bTest", "[+]Test", true, {{"+", "a_b"}}},
      {"Shop_Cart", "[Kind]_[Kind]", true, {{"Kind", "Shop"}, {"Kind", "Cart"}}},
      // Param values are literal text.
      {"a.b.php", "[Dotted].php", true, {{"Dotted", "a.b"}}},
      {"axb.php", "[Dotted].php", false, {}},
      {"x.php", "[Nothing].php", false, {}},
      {"x.php", "[Undefined].php", false, {}},
      // A pattern that does not parse or does not compile matches nothing.
      {"a[b", "a[b", false, {}},
      {"x(", "[+](", false, {}},
  };
  FileNameMatcher matcher;
  const NodeParamList list = params();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    NodeValueList found;
    // A leftover entry shows that execute clears the list first, also when the text doesn't match:
    // the failing cases expect an empty result.
    found.add("stale", "value");
    EXPECT_EQ(matcher.execute(c.text, c.pattern, found, list), c.matches);
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < found.count(); ++i) got.emplace_back(found.get(i).paramName, found.get(i).value);
    EXPECT_EQ(got, c.values);
  }
}

TEST(FileNameMatcher, ValueGroupsAreFilledInLiterally) {
  // The transparent std::less<> lets find take the string_view directly, without building a string
  // for the lookup.
  const std::map<std::string, std::string, std::less<>> known = {{"dir", "Shop"}, {"file", "a+b"}};
  ValueGroupLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
    auto it = known.find(name);
    if (it == known.end()) return std::nullopt;
    return it->second;
  };
  FileNameMatcher matcher;
  const NodeParamList list = params();
  NodeValueList found;
  EXPECT_TRUE(matcher.execute("ShopTest.php", "{dir}Test.php", found, list, lookup));
  // This pattern has no [ ] param, so after filling in {dir} the whole name must be equal;
  // "ShopTest.php.bak" differs from "ShopTest.php".
  EXPECT_FALSE(matcher.execute("ShopTest.php.bak", "{dir}Test.php", found, list, lookup));
  // In an expression the filled-in text is quoted: "+" is not a quantifier here.
  EXPECT_TRUE(matcher.execute("a+b_Test", "{file}_[+]", found, list, lookup));
  // Unquoted, "a+b" would mean one or more "a" followed by "b" and would accept "aab".
  EXPECT_FALSE(matcher.execute("aab_Test", "{file}_[+]", found, list, lookup));
  EXPECT_TRUE(matcher.execute("Shop5", "{dir}[+]", found, list, lookup));
  // Value groups are not captured: of "Shop5" only the "5" matched by [+] is stored. The count of
  // 1 also shows that results of the earlier calls on the same list are gone.
  ASSERT_EQ(found.count(), 1);
  EXPECT_EQ(found.get(0).value, "5");
  // A group without a value stays in the pattern and must appear as it is.
  EXPECT_TRUE(matcher.execute("x{type}", "x{type}", found, list, lookup));
  EXPECT_FALSE(matcher.execute("xShop", "x{type}", found, list, lookup));
}

TEST(NodeParamList, ValuesAreSplitAtCommasAndLineBreaksTrimmedAndEmptyPiecesDropped) {
  DataSetNodeParam table;
  table.append();
  table.fieldByName("name").setAsString("Kind");
  table.fieldByName("use_values").setAsBoolean(true);
  // The cut gives "Shop", " Cart", "", " User ", "", "" and "Order"; trimming and dropping the
  // empty pieces leaves four values in their original order.
  table.fieldByName("values").setAsString("Shop, Cart\r\n\r\n User ,,\r\nOrder");
  table.post();
  const NodeParamList list = buildNodeParamList(table);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.get(0).values, (Strings{"Shop", "Cart", "User", "Order"}));
}

// Builds root > src > index.php and Shop.php, with class Shop inside the latter. The root has id
// 1, which is why src is added with parent 1. The member params hides the function of the same
// name in these tests, and here Entity is the wildcard while Kind has a fixed list.
class NodeNames : public ::testing::Test {
 protected:
  void SetUp() override {
    defs.createRoot();
    src = defs.addNodeDef("dir", 1, "src");
    defs.addNodeDef("file", src, "index.php");
    cls = defs.addNodeDef("class", defs.addNodeDef("file", src, "Shop.php"), "Shop");
    params.add("Entity", false, {});
    params.add("Kind", true, {"Shop", "Cart"});
  }
  // With id 0 no stored row counts as the node itself, so a sibling with the same name is a clash.
  NodeNameValidatorResult check(const char* name, bool required, const char* type, int parent, int id = 0) {
    NodeNameValidator validator(defs, params);
    return validator.execute(name, required, {type, parent, id});
  }
  DataSetNodeDef defs;
  DataSetNodeParam params;
  int src = 0, cls = 0;
};

TEST_F(NodeNames, FirstFailingRuleGivesTheMessage) {
  struct Case {
    const char* name;
    bool required;
    const char* type;
    const char* msg;
  };
  // Hyphens are accepted for a file but not for a method, and a refused character is quoted as a
  // whole UTF-8 sequence. Only one wildcard may occur per name; [Kind] has fixed values, so it may
  // stand beside [Entity] and may be used in a required node. Names are compared after trimming,
  // and a dir clashes with a file of the same name.
  const std::vector<Case> cases = {
      {"  ", false, "file", "Name has no value."},
      {"1st.php", false, "file", "Name can't start with a number."},
      {"a[b.php", false, "file", "Vorige [ is nog niet gesloten"},
      {"my-file.php", false, "file", ""},
      {"my-method", false, "method", "Name contains not allowed char \"-\"."},
      {"caf\xC3\xA9.php", false, "file", "Name contains not allowed char \"\xC3\xA9\"."},
      {"[Other]_[Nope].php", false, "file", "Param \"[Nope]\" is not defined, click \"Add param\""},
      {"[Entity].php", true, "file", "Node can't be required; used param[Entity] is a wildcard "},
      {"[+].php", true, "file", "Node can't be required; used param[+] is a wildcard "},
      {"[Kind].php", true, "file", ""},
      {"[Entity]_[*].php", false, "file",
       "The is already a param \"Entity\" that is a wildcard, there can only be one per filename."},
      {"[Kind]_[Entity].php", false, "file", ""},
      {"{Kind}{dir}{file}{type}.php", false, "file", ""},
      {"{Nope}.php", false, "file", "Value \"{Nope}\" is not defined, click \"Add param\""},
      {" index.php ", false, "file", "Node with same name already exists"},
      {"index.php", false, "dir", "Node with same name already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeNameValidatorResult r = check(c.name, c.required, c.type, src);
    EXPECT_EQ(r.msg, c.msg);
    EXPECT_EQ(r.succces, std::string(c.msg).empty());
  }
}

TEST_F(NodeNames, ANodeDoesNotClashWithItselfAndTheCurrentRowIsUsed) {
  // Without the third argument, execute takes type, parent and id from the current row, so the
  // table must stand on the node being checked. "Shop" then finds only its own row, and "." is
  // refused because the row is a class.
  ASSERT_TRUE(defs.gotoId(cls));
  NodeNameValidator validator(defs, params);
  EXPECT_TRUE(validator.execute("Shop", false).succces);
  EXPECT_EQ(validator.execute("Sh.op", false).msg, "Name contains not allowed char \".\".");
  // The validator leaves the table where it was.
  EXPECT_EQ(defs.fieldByName("id").asInteger(), cls);
}

}  // namespace
}  // namespace qm::structure
