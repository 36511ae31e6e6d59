/*
 * Pins the rule catalogue down to its labels, order, value kinds and defaults. A hand-written
 * table of sets and rules is walked in step with the sets a CodeRuleSpec holds, so a rule that is
 * added, moved or relabelled on one side alone fails. Further tests cover the option lists,
 * lookups by set and rule name, and the building of sets and rules by hand. Tests that need the
 * full catalogue construct their own CodeRuleSpec, so they share no state but the constant table.
 */
#include "rules/code_rule_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::rules {
namespace {

// One expected rule. The meaning of def depends on kind: 0 or 1 for B, the limit itself for I, and
// the key of the preselected option for O. For example, kind 'O' with def 2 on a name format
// selects the option with key "2", PascalCase.
struct ExpectedRule {
  const char* name;
  const char* text;
  char kind;  // B, I, O
  int def;
};

// Position matters in both the list of sets and the rules inside a set, because the test compares
// by index and not by name.
struct ExpectedSet {
  const char* name;
  const char* text;
  std::vector<ExpectedRule> rules;
};

// The same rule appears in many sets and differs there only in its default. By the option keys, 2
// is PascalCase for types and files, 3 is camelCase for variables, methods, arguments and
// properties, and 5 is ALL_CAPS for constants.
const ExpectedRule kNameFormat2{"require_name_format", "Require name format", 'O', 2};
const ExpectedRule kNameFormat3{"require_name_format", "Require name format", 'O', 3};
const ExpectedRule kNameFormat5{"require_name_format", "Require name format", 'O', 5};
// Goes with the name format in each set that has one, except "namespace". LookupsAreExactAndPerSet
// relies on that gap for one of its misses.
const ExpectedRule kWordCount{"max_name_word_count", "Max name word count", 'I', 10};

// The whole catalogue as users see it, in its order.
const std::vector<ExpectedSet>& expectedCatalogue() {
  // Built once, on the first call, and handed out by const reference. A new catalogue rule needs a
  // row here at the same position, and also changes the fixed total of 119 below and the 114 rows
  // expected by the XML store tests.
  static const std::vector<ExpectedSet> sets = {
      {"structure", "Structure",
       {{"required_node_not_found", "Required node not found", 'B', 0},
        {"node_is_wrong_type", "Node is wrong type", 'B', 0},
        {"node_attribute_has_wrong_value", "Node attribute has wrong value", 'B', 0},
        {"node_definition_not_found", "Node definition not found", 'B', 0},
        {"node_used_outside_unit", "Node used outside unit", 'B', 0}}},
      {"file", "File",
       {kNameFormat2, kWordCount,
        {"require_declare_strict_types", "Require \"declare(strict_types=1)\"", 'B', 0},
        {"require_file_type_check", "Require file name and type name check", 'O', 1},
        {"block_short_open_tag", "Block PHP short open tag - <?", 'B', 1},
        {"block_close_tag", "Block PHP close tag - ?>", 'B', 1},
        {"block_functions", "Block functions declarations", 'B', 0},
        {"block_anonymous_function", "Block anonymous function", 'B', 0},
        {"require_type_keywords_in_short_form", "Require keywords in short form", 'B', 0},
        {"max_file_size", "Max file size in kB", 'I', 100},
        {"max_elapsed_milliseconds", "Max parse time in ms", 'I', 50},
        {"max_line_count", "Max line count", 'I', 1000},
        {"max_token_count", "Max token count", 'I', 5000}}},
      {"namespace", "Namespace",
       {{"block_namespaces", "Block namespace declarations", 'B', 0}, kNameFormat2,
        {"max_segment_count", "Max segment count", 'I', 10}}},
      {"constant", "Constant",
       {kNameFormat5, kWordCount,
        {"require_visibility_declaration", "Require class const visibility declaration", 'B', 1}}},
      {"var", "Var",
       {kNameFormat3, kWordCount,
        {"require_naming_convention", "Require object var naming based on class", 'B', 1},
        {"block_globals", "Block use of globals", 'B', 1},
        {"block_multi_dimensional_array", "Block multi dimensional array", 'B', 1}}},
      {"class", "Class",
       {kNameFormat2, kWordCount,
        {"require_abstract_prefix", "Require \"abstract\" prefix when abstract", 'B', 1},
        {"block_anonymous_class", "Block anonymous class", 'B', 0},
        {"block_use_of_constantes", "Block use of constantes in class", 'B', 0},
        {"block_use_of_interfaces", "Block use of interfaces", 'B', 0},
        {"block_use_of_traits", "Block use of traits", 'B', 0},
        {"require_parent_class_is_abstract", "Require parent class is abstract", 'B', 1},
        {"block_stdclass", "Block use of stdClass", 'B', 1},
        {"require_class_parentheses", "Require parentheses instantiating a class", 'B', 1},
        {"block_var_create", "Block new $class() statements", 'B', 1},
        {"max_public_method_count", "Max public method count", 'I', 100},
        {"max_method_count", "Max method count", 'I', 100},
        {"max_public_property_count", "Max public property count", 'I', 100},
        {"max_property_count", "Max property count", 'I', 100},
        {"max_dependency_count", "Max direct dependency count", 'I', 100}}},
      {"enum", "Enum",
       {kNameFormat2, kWordCount, {"require_type_postfix", "Require \"enum\" postfix", 'B', 1}}},
      {"interface", "Interface",
       {{"block_interfaces", "Block interface declarations", 'B', 0}, kNameFormat2, kWordCount,
        {"require_type_postfix", "Require \"interface\" postfix", 'B', 1},
        {"max_method_count", "Max method count", 'I', 100}}},
      {"trait", "Trait",
       {{"block_traits", "Block trait declarations", 'B', 0}, kNameFormat2, kWordCount,
        {"require_type_postfix", "Require \"trait\" postfix", 'B', 1},
        {"block_use_of_traits", "Block use of other traits in trait", 'B', 1},
        {"max_method_count", "Max method count", 'I', 100},
        {"max_property_count", "Max property count", 'I', 100},
        {"max_dependency_count", "Max direct dependency count", 'I', 100}}},
      {"method", "Method",
       {kNameFormat3, kWordCount,
        {"require_visibility_declaration", "Require visibility declaration", 'B', 1},
        {"block_property_get_and_set_methods", "Block property get and set methods", 'B', 1},
        {"block_static_methods", "Block static methods", 'B', 1},
        {"block_magic__get", "Block magic __get", 'B', 1},
        {"block_magic__set", "Block magic __set", 'B', 1},
        {"block_magic__call", "Block magic __call", 'B', 1},
        {"block_magic__isset", "Block magic __isset", 'B', 0},
        {"block_magic__unset", "Block magic __unset", 'B', 0},
        {"block_magic__invoke", "Block magic __invoke", 'B', 0},
        {"block_magic__call_static", "Block magic __callStatic", 'B', 0},
        {"max_var_count", "Max var count", 'I', 50},
        {"max_open_brackets", "Max nesting depth", 'I', 10},
        {"max_token_count", "Max token count", 'I', 5000},
        {"max_line_count", "Max line count", 'I', 1000}}},
      {"method_call", "Function call",
       {{"block_method_chaining", "Block method chaining", 'B', 1},
        {"block_null_save_operator", "Block null save operator a()?->b;", 'B', 0},
        {"block_regexp_functions", "Block use of regexp functions", 'B', 0},
        {"block_anonymous_function_as_argument", "Block anonymous function as argument", 'B', 1},
        {"block_function_call_as_argument", "Block function call as argument", 'B', 0}}},
      {"function_argument", "Function argument",
       {kNameFormat3, kWordCount,
        {"require_naming_convention", "Require argument naming based on class", 'B', 1},
        {"require_type_declaration", "Require argument type declaration in code", 'B', 1},
        {"block_doc_comment_type_declaration", "Block doccomment argument type declarations", 'B', 1},
        {"block_anonymous_argument_types_for_public_method",
         "Block anonymous argument types for public method", 'B', 1},
        {"max_argument_count", "Max argument count", 'I', 10}}},
      {"function_result", "Function result",
       {{"require_result_type", "Require function result type declaration", 'B', 1},
        {"block_doc_comment_result_type_declaration", "Block doccomment result type declarations",
         'B', 1},
        {"require_result_name", "Require $result as only name for return variabele", 'B', 1},
        {"block_result_expresion", "Block expression as return statement", 'B', 1},
        {"block_anonymous_result_types_for_public_method",
         "Block anonymous result types for public method", 'B', 1}}},
      {"property", "Property",
       {kNameFormat3, kWordCount,
        {"require_type_declaration", "Require property type declaration", 'B', 1},
        {"block_promoted_property", "Block promoted properties", 'B', 1},
        {"block_doc_comment_type_declaration", "Block doccomment property type declaration", 'B', 1},
        {"block_anonymous_type_for_property", "Block anonymous type for property", 'B', 0},
        {"block_static_properties", "Block static properties", 'B', 1},
        {"block_var_property_declaration", "Block var property declaration", 'B', 1}}},
      {"string", "String",
       {{"block_multi_line_string", "Block multiline string", 'B', 1},
        {"block_doctype_string", "Block heredoc, nowdoc multiline string", 'B', 0}}},
      {"loop_statement", "Loop statement",
       {{"require_loop_statement_brackets", "Require brackets", 'B', 1},
        {"max_loop_complexity", "Max loop condition complexity", 'I', 20}}},
      {"if_statement", "If statement",
       {{"require_if_statement_brackets", "Require brackets", 'B', 1},
        {"block_assign_in_condition", "Block assign in condition", 'B', 1},
        {"block_arithmetic_operator_in_condition", "Block arithmetic operator in condition", 'B', 0},
        {"block_string_operator_in_condition", "Block string operator in condition", 'B', 0},
        {"block_ternary_operator", "Block ternary operator", 'B', 0},
        {"max_if_complexity", "Max if condition complexity", 'I', 20}}},
      {"error_handling", "Error handling",
       {{"block_throw_exception", "Block throw exception", 'B', 0},
        {"block_extended_exceptions", "Block extended exception", 'B', 0},
        {"block_try_catch", "Block try catch", 'B', 0},
        {"block_trigger_error", "Block trigger_error", 'B', 0}}},
      {"other", "Other",
       {{"block_debug_statements", "Block debug statements", 'B', 1},
        {"block_print_statements", "Block print and echo statements", 'B', 1},
        {"block_command_execute_statements", "Block command execute statements", 'B', 1}}},
  };
  return sets;
}

// Maps the value type to the letter used in the table, so that a mismatch prints as two
// characters.
char kindLetter(CodeRuleValueType type) {
  switch (type) {
    case CodeRuleValueType::CTBoolean: return 'B';
    case CodeRuleValueType::CTIntRange: return 'I';
    case CodeRuleValueType::CTOptionList: return 'O';
  }
  // Reached only for a value outside the three enumerators. '?' equals none of the table's
  // letters, so such a rule fails the comparison. Leaving out a default label lets compilers warn
  // when an enumerator is added.
  return '?';
}

// Walks table and catalogue by index. The nested traces name the set and the rule, so a failure
// deep in the loops can be located.
TEST(CodeRuleSpec, CatalogueMatchesTheTableInOrderWithLabelsKindsAndDefaults) {
  CodeRuleSpec spec;
  const auto& expected = expectedCatalogue();
  const CodeRuleSetList& sets = spec.ruleSetList();
  // This has to be an assertion that stops the test: the loop indexes both lists with the same s,
  // and a shorter catalogue would be read past its end.
  ASSERT_EQ(sets.count(), expected.size());
  for (size_t s = 0; s < expected.size(); ++s) {
    const CodeRuleSet& set = sets[s];
    SCOPED_TRACE(expected[s].name);
    EXPECT_EQ(set.name, expected[s].name);
    EXPECT_EQ(set.text, expected[s].text);
    // Stops for the same reason as the set count, this time for the index r into the rule list.
    ASSERT_EQ(set.ruleList.count(), expected[s].rules.size());
    for (size_t r = 0; r < expected[s].rules.size(); ++r) {
      const CodeRule& rule = set.ruleList[r];
      const ExpectedRule& want = expected[s].rules[r];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(rule.name, want.name);
      EXPECT_EQ(rule.text, want.text);
      EXPECT_EQ(kindLetter(rule.valueType), want.kind);
      EXPECT_EQ(rule.defaultValue, want.def);
      // An option rule also has a numeric default, yet it must not count as an integer rule. Only
      // kind 'I' may return true here.
      EXPECT_EQ(rule.isInteger(), want.kind == 'I');
      // Checks both directions at once: an option rule must have at least one option, and a
      // boolean or integer rule must have none.
      EXPECT_EQ(rule.valueList.count() == 0, want.kind != 'O');
      // Compares addresses, not contents. The lookup has to return the very rule stored in this
      // set, which also rules out a rule of the same name from another set.
      EXPECT_EQ(spec.getRule(set.name, rule.name), &rule);
    }
  }
  // The total over all sets: 5 rules in "structure" and 114 in the others.
  EXPECT_EQ(sets.getRuleCount(), 119);
}

// Checks the keys and labels an option rule offers, including their order.
TEST(CodeRuleSpec, OptionListsInOrder) {
  CodeRuleSpec spec;
  using Options = std::vector<std::pair<std::string, std::string>>;
  // Flattens the items into plain pairs, so that one comparison covers keys, labels and order and
  // a failure prints readable text.
  auto options = [](const CodeRule* rule) {
    Options out;
    for (const KxListItem& o : rule->valueList.items()) out.emplace_back(o.key, o.value);
    return out;
  };
  // The keys are not list positions: "1" is absent, so PascalCase comes second but has key "2".
  // Defaults refer to the key.
  const Options nameFormats = {
      {"0", "none"}, {"2", "PascalCase"}, {"3", "camelCase"}, {"4", "snake_case"}, {"5", "ALL_CAPS"}};
  // Sets without a name format, such as "structure" and "string", give a null pointer here and are
  // skipped. The others must all offer the same five options.
  for (const auto& set : spec.ruleSetList())
    if (const CodeRule* rule = set->ruleList.getRuleByName("require_name_format")) {
      SCOPED_TRACE(set->name);
      EXPECT_EQ(options(rule), nameFormats);
      // The gap in the keys doubles as the test for an unknown option: hasOption denies it, and
      // getValue answers with an empty string.
      EXPECT_FALSE(rule->hasOption("1"));
      EXPECT_EQ(rule->getValue("1"), "");
    }
  const CodeRule* typeCheck = spec.getRule("file", "require_file_type_check");
  // The pointer is dereferenced below, so the test has to end here if the rule is not found.
  ASSERT_NE(typeCheck, nullptr);
  EXPECT_EQ(options(typeCheck),
            (Options{{"0", "none"}, {"1", "one type per file"}, {"2", "multiple types using prefix"}}));
  EXPECT_EQ(typeCheck->getValue("1"), "one type per file");
}

// Rule names repeat between sets, so a rule is identified by the set name and rule name together.
TEST(CodeRuleSpec, LookupsAreExactAndPerSet) {
  CodeRuleSpec spec;
  const CodeRule* inInterface = spec.getRule("interface", "max_method_count");
  const CodeRule* inTrait = spec.getRule("trait", "max_method_count");
  ASSERT_NE(inInterface, nullptr);
  ASSERT_NE(inTrait, nullptr);
  // Both rules have the same name and the same label, but each set owns a separate object. Merging
  // them would let one set's rule stand in for the other's.
  EXPECT_NE(inInterface, inTrait);
  EXPECT_EQ(inInterface->text, inTrait->text);

  struct Missing {
    const char* group;
    const char* rule;
  };
  // Each pair misses for a different reason: a rule that exists only in other sets, a set name in
  // the wrong case, a rule name in the wrong case, an unknown set, and an empty rule name. All
  // must give a null pointer.
  for (const Missing& m : {Missing{"namespace", "max_name_word_count"},
                           Missing{"File", "max_line_count"}, Missing{"file", "MAX_LINE_COUNT"},
                           Missing{"nothing", "max_line_count"}, Missing{"file", ""}}) {
    SCOPED_TRACE(std::string(m.group) + "/" + m.rule);
    EXPECT_EQ(spec.getRule(m.group, m.rule), nullptr);
  }
  // "Structure" is the label of the set and "structure" its name. Lookup goes by the name and
  // respects case.
  EXPECT_EQ(spec.getRuleSet("Structure"), nullptr);
  ASSERT_NE(spec.getRuleSet("structure"), nullptr);
}

// Covers the behaviour that the finished catalogue can't show: default labels, duplicate rules and
// repeated option keys.
TEST(CodeRuleSpec, BuildingBlocks) {
  CodeRuleSetList sets;
  // Without a label, the set takes its name with a capital first letter; a label passed in is used
  // as given.
  EXPECT_EQ(sets.addSet("namespace").text, "Namespace");
  EXPECT_EQ(sets.addSet("x", "Label").text, "Label");
  CodeRuleSet& set = sets.addSet("s");
  set.addRule("a", "A", 3, CodeRuleValueType::CTIntRange);
  // A repeated rule name in a set is an error even if its label and type differ, since lookup by
  // name could not tell the two apart.
  EXPECT_THROW(set.addRule("a", "again", 0, CodeRuleValueType::CTBoolean), std::logic_error);
  // Sums over the three sets, two of which are empty. A result of 1 also shows that the rejected
  // rule was not added before the throw.
  EXPECT_EQ(sets.getRuleCount(), 1);

  CodeRule rule("r", "R", CodeRuleValueType::CTOptionList);
  // An empty label falls back to the key, so this option reads "7". Adding the key again leaves
  // the first item as it was, while getValue returns the later label "seven".
  rule.add("7", "");
  rule.add("7", "seven");
  EXPECT_EQ(rule.valueList.items().front().value, "7");
  EXPECT_EQ(rule.getValue("7"), "seven");
}

}  // namespace
}  // namespace qm::rules
