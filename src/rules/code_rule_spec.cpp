/*
 * Builds the catalogue of validator rules in memory and looks rules up by set name and rule name.
 * The CodeRuleSpec constructor adds the sets one after another and fills each through the
 * reference it gets back, so the order of its statements is the catalogue order. Sets and rules
 * are held by unique_ptr, which keeps those references valid while the owning vectors grow. A
 * lookup first finds the set by a linear scan and then the rule through that set's name index.
 */
#include "rules/code_rule_spec.h"

#include <stdexcept>

#include "support/text.h"

namespace qm::rules {

void CodeRule::add(std::string_view value, std::string_view optionText) {
  // The list takes strings, so both views are copied here. add("x", "") stores "x" as both key and
  // label.
  valueList.add(std::string(value), std::string(optionText.empty() ? value : optionText));
}

std::string CodeRule::getValue(std::string_view key) const {
  // An unknown key gives an empty string, which looks the same as an option with an empty label;
  // hasOption tells the two apart.
  return valueList.getValue(std::string(key));
}

bool CodeRule::hasOption(std::string_view key) const {
  // Keys are compared as exact text, not as numbers, so "02" does not match "2".
  for (const KxListItem& option : valueList.items())
    if (option.key == key) return true;
  return false;
}

CodeRule& CodeRuleList::addRule(std::string_view name, std::string_view text,
                                CodeRuleValueType valueType) {
  // Checked before anything is stored, so a rejected duplicate leaves both the vector and the
  // index unchanged. The transparent std::less<> comparator lets the view be searched without
  // building a string.
  if (index_.find(name) != index_.end())
    throw std::logic_error("Duplicate code rule \"" + std::string(name) + "\"");
  rules_.push_back(std::make_unique<CodeRule>(std::string(name), std::string(text), valueType));
  // The index stores a position, so the rule must be pushed first: the first rule gets 0, the
  // second 1. Removing or reordering entries of rules_ would make these positions wrong.
  index_.emplace(std::string(name), rules_.size() - 1);
  return *rules_.back();
}

const CodeRule* CodeRuleList::getRuleByName(std::string_view name) const {
  auto it = index_.find(name);
  // The pointer refers to a rule owned by this list and must not outlive it.
  return it == index_.end() ? nullptr : rules_[it->second].get();
}

CodeRule& CodeRuleSet::addRule(std::string_view ruleName, std::string_view ruleText,
                               std::int32_t def, CodeRuleValueType valueType) {
  CodeRule& rule = ruleList.addRule(ruleName, ruleText, valueType);
  // The list's addRule takes no default, so the rule is created with 0 and gets its real default
  // here.
  rule.defaultValue = def;
  return rule;
}

CodeRuleSet& CodeRuleSetList::addSet(std::string_view name, std::string_view text) {
  std::string label(text);
  // addSet("namespace") is labelled "Namespace". The inner check keeps an empty name from being
  // indexed. Set names, unlike rule names, are not checked for duplicates.
  if (label.empty()) {
    label = std::string(name);
    if (!label.empty()) label[0] = text::asciiUpper(label[0]);
  }
  sets_.push_back(std::make_unique<CodeRuleSet>(std::string(name), std::move(label)));
  return *sets_.back();
}

int CodeRuleSetList::getRuleCount() const {
  int count = 0;
  // Adds up the rules of every set, so a rule name used in three sets counts three times.
  for (const auto& set : sets_) count += static_cast<int>(set->ruleList.count());
  return count;
}

namespace {
// Short names that keep the one-line rule entries of the constructor readable.
constexpr CodeRuleValueType B = CodeRuleValueType::CTBoolean;
constexpr CodeRuleValueType I = CodeRuleValueType::CTIntRange;
constexpr CodeRuleValueType O = CodeRuleValueType::CTOptionList;
}  // namespace

void CodeRuleSpec::addRequireNameFormat(CodeRuleSet& ruleSet, std::int32_t codeFormattingTypeDefault,
                                        bool useMaxWordCount) {
  // The default must be one of the option keys added below, since nothing checks it: 2 starts a
  // set with PascalCase, 3 with camelCase, 5 with ALL_CAPS.
  CodeRule& rule =
      ruleSet.addRule("require_name_format", "Require name format", codeFormattingTypeDefault, O);
  // The keys skip 1, so hasOption("1") is false. They are values in their own right, not positions
  // in the list, and renumbering them would change what an existing setting selects.
  rule.add("0", "none");
  rule.add("2", "PascalCase");
  rule.add("3", "camelCase");
  rule.add("4", "snake_case");
  rule.add("5", "ALL_CAPS");
  // A separate integer rule with a limit of 10 words, placed right after the format rule in the
  // catalogue.
  if (useMaxWordCount) ruleSet.addRule("max_name_word_count", "Max name word count", 10, I);
}

CodeRuleSpec::CodeRuleSpec() {
  // In the entries below, the number is the default and the last argument tells how to read it: on
  // or off for B, a limit for I, an option key for O. Names need to be unique within one set only;
  // "max_method_count" occurs in the class, interface and trait sets.
  CodeRuleSetList& sets = ruleSetList_;

  // The name has to stay equal to kStructureSet, which other code can use to single out this set.
  // Every rule in it is off by default.
  CodeRuleSet& structure = sets.addSet("structure", "Structure");
  structure.addRule("required_node_not_found", "Required node not found", 0, B);
  structure.addRule("node_is_wrong_type", "Node is wrong type", 0, B);
  structure.addRule("node_attribute_has_wrong_value", "Node attribute has wrong value", 0, B);
  structure.addRule("node_definition_not_found", "Node definition not found", 0, B);
  structure.addRule("node_used_outside_unit", "Node used outside unit", 0, B);

  CodeRuleSet& file = sets.addSet("file", "File");
  addRequireNameFormat(file, 2, true);
  file.addRule("require_declare_strict_types", "Require \"declare(strict_types=1)\"", 0, B);
  CodeRule& fileTypeCheck =
      file.addRule("require_file_type_check", "Require file name and type name check", 1, O);
  // Default 1 selects "one type per file". Options are added through the returned reference, which
  // stays valid while later rules are added to the set.
  fileTypeCheck.add("0", "none");
  fileTypeCheck.add("1", "one type per file");
  fileTypeCheck.add("2", "multiple types using prefix");
  file.addRule("block_short_open_tag", "Block PHP short open tag - <?", 1, B);
  file.addRule("block_close_tag", "Block PHP close tag - ?>", 1, B);
  file.addRule("block_functions", "Block functions declarations", 0, B);
  file.addRule("block_anonymous_function", "Block anonymous function", 0, B);
  file.addRule("require_type_keywords_in_short_form", "Require keywords in short form", 0, B);
  // The unit of a limit appears only in its label: 100 means kilobytes here and 50 means
  // milliseconds in the next rule.
  file.addRule("max_file_size", "Max file size in kB", 100, I);
  file.addRule("max_elapsed_milliseconds", "Max parse time in ms", 50, I);
  file.addRule("max_line_count", "Max line count", 1000, I);
  file.addRule("max_token_count", "Max token count", 5000, I);

  CodeRuleSet& ns = sets.addSet("namespace");
  ns.addRule("block_namespaces", "Block namespace declarations", 0, B);
  // The only set that leaves out the word count rule; it limits the number of segments instead.
  addRequireNameFormat(ns, 2, false);
  ns.addRule("max_segment_count", "Max segment count", 10, I);

  CodeRuleSet& constant = sets.addSet("constant");
  // Default 5, ALL_CAPS, is used by this set alone.
  addRequireNameFormat(constant, 5, true);
  constant.addRule("require_visibility_declaration", "Require class const visibility declaration", 1, B);

  CodeRuleSet& var = sets.addSet("var");
  // Default 3 is camelCase, which methods, arguments and properties start with as well; files,
  // namespaces and type declarations start with PascalCase.
  addRequireNameFormat(var, 3, true);
  var.addRule("require_naming_convention", "Require object var naming based on class", 1, B);
  var.addRule("block_globals", "Block use of globals", 1, B);
  var.addRule("block_multi_dimensional_array", "Block multi dimensional array", 1, B);

  CodeRuleSet& cls = sets.addSet("class");
  addRequireNameFormat(cls, 2, true);
  cls.addRule("require_abstract_prefix", "Require \"abstract\" prefix when abstract", 1, B);
  cls.addRule("block_anonymous_class", "Block anonymous class", 0, B);
  cls.addRule("block_use_of_constantes", "Block use of constantes in class", 0, B);
  cls.addRule("block_use_of_interfaces", "Block use of interfaces", 0, B);
  // The trait set has a rule of this same name that is on by default, while this one is off, so a
  // rule name without its set is ambiguous.
  cls.addRule("block_use_of_traits", "Block use of traits", 0, B);
  cls.addRule("require_parent_class_is_abstract", "Require parent class is abstract", 1, B);
  cls.addRule("block_stdclass", "Block use of stdClass", 1, B);
  cls.addRule("require_class_parentheses", "Require parentheses instantiating a class", 1, B);
  cls.addRule("block_var_create", "Block new $class() statements", 1, B);
  // The public and the total method count are separate limits with equal defaults; lowering one
  // leaves the other at 100. The property counts work the same way.
  cls.addRule("max_public_method_count", "Max public method count", 100, I);
  cls.addRule("max_method_count", "Max method count", 100, I);
  cls.addRule("max_public_property_count", "Max public property count", 100, I);
  cls.addRule("max_property_count", "Max property count", 100, I);
  cls.addRule("max_dependency_count", "Max direct dependency count", 100, I);

  CodeRuleSet& enumSet = sets.addSet("enum");
  addRequireNameFormat(enumSet, 2, true);
  // Interfaces and traits carry their own rule of this name, each with a label that names its own
  // postfix.
  enumSet.addRule("require_type_postfix", "Require \"enum\" postfix", 1, B);

  CodeRuleSet& interfaceSet = sets.addSet("interface");
  interfaceSet.addRule("block_interfaces", "Block interface declarations", 0, B);
  addRequireNameFormat(interfaceSet, 2, true);
  interfaceSet.addRule("require_type_postfix", "Require \"interface\" postfix", 1, B);
  interfaceSet.addRule("max_method_count", "Max method count", 100, I);

  CodeRuleSet& trait = sets.addSet("trait");
  trait.addRule("block_traits", "Block trait declarations", 0, B);
  addRequireNameFormat(trait, 2, true);
  trait.addRule("require_type_postfix", "Require \"trait\" postfix", 1, B);
  trait.addRule("block_use_of_traits", "Block use of other traits in trait", 1, B);
  trait.addRule("max_method_count", "Max method count", 100, I);
  trait.addRule("max_property_count", "Max property count", 100, I);
  trait.addRule("max_dependency_count", "Max direct dependency count", 100, I);

  CodeRuleSet& method = sets.addSet("method");
  addRequireNameFormat(method, 3, true);
  method.addRule("require_visibility_declaration", "Require visibility declaration", 1, B);
  method.addRule("block_property_get_and_set_methods", "Block property get and set methods", 1, B);
  method.addRule("block_static_methods", "Block static methods", 1, B);
  // Of the magic method rules, __get, __set and __call are on by default; the four that follow
  // start switched off.
  method.addRule("block_magic__get", "Block magic __get", 1, B);
  method.addRule("block_magic__set", "Block magic __set", 1, B);
  method.addRule("block_magic__call", "Block magic __call", 1, B);
  method.addRule("block_magic__isset", "Block magic __isset", 0, B);
  method.addRule("block_magic__unset", "Block magic __unset", 0, B);
  method.addRule("block_magic__invoke", "Block magic __invoke", 0, B);
  method.addRule("block_magic__call_static", "Block magic __callStatic", 0, B);
  method.addRule("max_var_count", "Max var count", 50, I);
  method.addRule("max_open_brackets", "Max nesting depth", 10, I);
  // The file set holds token and line limits with the same names and defaults, but as separate
  // rules: changing 5000 here does not move the limit for files.
  method.addRule("max_token_count", "Max token count", 5000, I);
  method.addRule("max_line_count", "Max line count", 1000, I);

  // The label is given explicitly because the fallback would only upper-case the first letter and
  // show "Method_call".
  CodeRuleSet& call = sets.addSet("method_call", "Function call");
  call.addRule("block_method_chaining", "Block method chaining", 1, B);
  call.addRule("block_null_save_operator", "Block null save operator a()?->b;", 0, B);
  call.addRule("block_regexp_functions", "Block use of regexp functions", 0, B);
  call.addRule("block_anonymous_function_as_argument", "Block anonymous function as argument", 1, B);
  call.addRule("block_function_call_as_argument", "Block function call as argument", 0, B);

  CodeRuleSet& argument = sets.addSet("function_argument", "Function argument");
  addRequireNameFormat(argument, 3, true);
  argument.addRule("require_naming_convention", "Require argument naming based on class", 1, B);
  argument.addRule("require_type_declaration", "Require argument type declaration in code", 1, B);
  argument.addRule("block_doc_comment_type_declaration",
                   "Block doccomment argument type declarations", 1, B);
  argument.addRule("block_anonymous_argument_types_for_public_method",
                   "Block anonymous argument types for public method", 1, B);
  argument.addRule("max_argument_count", "Max argument count", 10, I);

  CodeRuleSet& result = sets.addSet("function_result", "Function result");
  result.addRule("require_result_type", "Require function result type declaration", 1, B);
  // The name says "result_type" where the argument and property sets use
  // "block_doc_comment_type_declaration", so a lookup has to use each set's own spelling.
  result.addRule("block_doc_comment_result_type_declaration",
                 "Block doccomment result type declarations", 1, B);
  result.addRule("require_result_name", "Require $result as only name for return variabele", 1, B);
  result.addRule("block_result_expresion", "Block expression as return statement", 1, B);
  result.addRule("block_anonymous_result_types_for_public_method",
                 "Block anonymous result types for public method", 1, B);

  CodeRuleSet& property = sets.addSet("property");
  addRequireNameFormat(property, 3, true);
  property.addRule("require_type_declaration", "Require property type declaration", 1, B);
  property.addRule("block_promoted_property", "Block promoted properties", 1, B);
  property.addRule("block_doc_comment_type_declaration",
                   "Block doccomment property type declaration", 1, B);
  property.addRule("block_anonymous_type_for_property", "Block anonymous type for property", 0, B);
  property.addRule("block_static_properties", "Block static properties", 1, B);
  property.addRule("block_var_property_declaration", "Block var property declaration", 1, B);

  CodeRuleSet& str = sets.addSet("string", "String");
  str.addRule("block_multi_line_string", "Block multiline string", 1, B);
  str.addRule("block_doctype_string", "Block heredoc, nowdoc multiline string", 0, B);

  CodeRuleSet& loop = sets.addSet("loop_statement", "Loop statement");
  loop.addRule("require_loop_statement_brackets", "Require brackets", 1, B);
  loop.addRule("max_loop_complexity", "Max loop condition complexity", 20, I);

  CodeRuleSet& ifs = sets.addSet("if_statement", "If statement");
  ifs.addRule("require_if_statement_brackets", "Require brackets", 1, B);
  // Only assignment is blocked in conditions by default; the arithmetic, string and ternary
  // operator rules have to be switched on.
  ifs.addRule("block_assign_in_condition", "Block assign in condition", 1, B);
  ifs.addRule("block_arithmetic_operator_in_condition", "Block arithmetic operator in condition", 0, B);
  ifs.addRule("block_string_operator_in_condition", "Block string operator in condition", 0, B);
  ifs.addRule("block_ternary_operator", "Block ternary operator", 0, B);
  ifs.addRule("max_if_complexity", "Max if condition complexity", 20, I);

  // Every rule of this set starts at 0, so error handling is unrestricted until one is enabled.
  CodeRuleSet& errors = sets.addSet("error_handling", "Error handling");
  errors.addRule("block_throw_exception", "Block throw exception", 0, B);
  errors.addRule("block_extended_exceptions", "Block extended exception", 0, B);
  errors.addRule("block_try_catch", "Block try catch", 0, B);
  errors.addRule("block_trigger_error", "Block trigger_error", 0, B);

  CodeRuleSet& other = sets.addSet("other");
  other.addRule("block_debug_statements", "Block debug statements", 1, B);
  other.addRule("block_print_statements", "Block print and echo statements", 1, B);
  other.addRule("block_command_execute_statements", "Block command execute statements", 1, B);
}

const CodeRuleSet* CodeRuleSpec::getRuleSet(std::string_view groupName) const {
  const CodeRuleSet* found = nullptr;
  // The scan runs to the end without stopping at a match, so if two sets shared a name the later
  // one would be returned.
  for (const auto& set : ruleSetList_)
    if (set->name == groupName) found = set.get();
  return found;
}

const CodeRule* CodeRuleSpec::getRule(std::string_view groupName, std::string_view ruleName) const {
  const CodeRuleSet* set = getRuleSet(groupName);
  // An unknown set and an unknown rule both give nullptr. getRule("class", "max_line_count") is
  // null even though that rule exists, because it belongs to the file and method sets.
  return set ? set->ruleList.getRuleByName(ruleName) : nullptr;
}

}  // namespace qm::rules
