/*
 * Runs a list of checks over tables describing PHP code and gathers the findings as result rows.
 * One static list ties rules to the tables and columns they read and to the function that checks
 * them; execute walks it in order, and requiredColumns uses it to tell which data to load
 * beforehand. The check functions call back into the validator: they ask whether a rule is on,
 * fetch and filter a table, announce the rule and add results. The stop flag, rule number and
 * progress counters are shared by the whole run, so a rule is announced before its rows are
 * walked.
 */
#include "rules/php_code_validator.h"

#include <algorithm>
#include <map>
#include <set>

#include "rules/file_statement_rules.h"
#include "rules/naming_rules.h"
#include "rules/size_limit_rules.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::rules {

namespace rule_text {

// Builds a text literal for a filter. A single quote inside the value is doubled so that it does
// not end the literal early: it's becomes 'it''s'. An empty value gives two quotes, which the
// rules use to test for empty fields.
std::string quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string toString(std::int64_t value) { return std::to_string(value); }

// Rounds to the nearest whole number, with an exact half going to the even neighbour: 300 by 200
// gives 2, and 500 by 200 also gives 2. This holds for a value of zero or more and a divisor above
// zero; a negative remainder would never round, and a zero divisor is undefined.
std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  const std::int64_t twice = 2 * (value % divisor);
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) ++quotient;
  return quotient;
}

}  // namespace rule_text

namespace {

// Pairs the group name used by rules and results with the name of the table that holds its rows.
struct GroupTable {
  std::string_view groupName;
  std::string_view dataSetName;
};

// Not every group has an entry: method_call, string or function_result, for instance, have none,
// and getDataSet then returns null. Conversely, object_create and namespace_usage are no rule
// groups; they are here so that a rule can fetch those tables by a short name.
constexpr GroupTable kGroupTables[] = {
    {"file", "DataSetFile"},
    {"class", "DataSetClass"},
    {"interface", "DataSetInterface"},
    {"trait", "DataSetTrait"},
    {"method", "DataSetMethod"},
    {"function_argument", "DataSetArgument"},
    {"property", "DataSetProperty"},
    {"var", "DataSetVarUsage"},
    {"object_create", "DataSetObjectCreate"},
    {"enum", "DataSetEnum"},
    {"constant", "DataSetConst"},
    {"namespace", "DataSetNameSpace"},
    {"namespace_usage", "DataSetNameSpaceUsage"},
};

// The run announces this many checks, although it raises more start events.
constexpr int kAnnouncedRuleCount = 70;

}  // namespace

PHPCodeValidator::PHPCodeValidator(store::CodeDbData& codeData,
                                   DataSetValidationRule& dataSetValidationRule,
                                   DataSetValidationResult& dataSetValidationResult)
    : codeData_(codeData),
      dataSetValidationRule_(dataSetValidationRule),
      dataSetValidationResult_(dataSetValidationResult) {}

void PHPCodeValidator::execute() {
  // Both are reset so that the same validator can run again after a finished or stopped run.
  ruleNumber_ = 0;
  stopped_ = false;
  if (onStart) onStart(kAnnouncedRuleCount);
  for (const CodeCheck& check : checkList()) {
    // Asked before each check, so a stop leaves the rest of the list unrun. Results added up to
    // then stay in the result table.
    if (pollStop()) return;
    check.run(*this);
  }
}

std::vector<TableUse> PHPCodeValidator::requiredColumns() {
  // The file table is wanted even when no rule is on, because addResult needs a file name for
  // findings from the other tables.
  std::map<std::string, std::set<std::string>, std::less<>> wanted{{"DataSetFile", {}}};
  for (const CodeCheck& check : checkList()) {
    // One rule that is on is enough to need all tables of its check. The lookup goes through
    // ruleNotUsed, so a name in the list that the rule specification lacks throws here, before any
    // check has run.
    bool used = std::any_of(check.ruleNames.begin(), check.ruleNames.end(),
                            [&](const std::string& rule) { return !ruleNotUsed(check.groupName, rule); });
    if (!used) continue;
    for (const TableUse& table : check.tables)
      wanted[table.dataSetName].insert(table.columns.begin(), table.columns.end());
  }
  std::vector<TableUse> tables;
  // Walks the store's own table names, so the outcome follows their order and not that of the
  // checks. A wanted name that the store does not know is dropped without an error.
  for (const std::string& name : codeData_.dataSetNames()) {
    auto it = wanted.find(name);
    if (it == wanted.end()) continue;
    TableUse table{name, {}};
    // Every result names its file, so the file table is read whole.
    const bool whole = name == "DataSetFile";
    for (const FieldDef& field : codeData_.getFieldDefs(name)) {
      // These columns are taken wherever a table has them: is_vendor decides whether a row is
      // validated, file_id, line_nr and char_nr place a result, and name goes into the messages.
      // The check list therefore names only what a check reads beyond them. With just
      // max_method_count of class on, the class table gets these and method_count.
      const bool common = field.name == "id" || field.name == "name" || field.name == "is_vendor" ||
                          field.name == "file_id" || field.name == "line_nr" || field.name == "char_nr";
      if (whole || common || it->second.count(field.name)) table.columns.push_back(field.name);
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

// Same choice as requiredColumns, reduced to the table names and in the same order.
std::vector<std::string> PHPCodeValidator::requiredDataSets() {
  std::vector<std::string> names;
  for (const TableUse& table : requiredColumns()) names.push_back(table.dataSetName);
  return names;
}

// Returns the value of the first matching row; an empty group name matches a rule in any group. A
// rule without a row gives 0, which callers cannot tell from a stored 0. The scan goes by row id
// up to the row limit and skips ids that hold no row.
std::int32_t PHPCodeValidator::getValue(std::string_view groupName,
                                        std::string_view ruleName) const {
  const DataSetValidationRule& rules = dataSetValidationRule_;
  const int groupField = rules.fieldIndex("group_name");
  const int nameField = rules.fieldIndex("name");
  const int valueField = rules.fieldIndex("value");
  for (RowId row = 0; row < rules.rowLimit(); ++row) {
    if (!rules.rowExists(row) || rules.textAt(row, nameField) != ruleName) continue;
    if (!groupName.empty() && rules.textAt(row, groupField) != groupName) continue;
    return static_cast<std::int32_t>(rules.integerAt(row, valueField));
  }
  return 0;
}

// A rule is in use when at least one matching row has a value of 1 or more. Unlike getValue, the
// search goes on past a matching row with a lower value. A rule that is known but has no row
// counts as not used, while an unknown pair of group and rule throws, so a misspelt name shows up
// at once instead of passing for a rule that is off.
bool PHPCodeValidator::ruleNotUsed(std::string_view groupName, std::string_view ruleName) const {
  if (!codeRuleSpec_.getRule(groupName, ruleName))
    throw CodeValidatorError("GroupName " + std::string(groupName) + " and Rulename " +
                             std::string(ruleName) + " not found");
  const DataSetValidationRule& rules = dataSetValidationRule_;
  const int groupField = rules.fieldIndex("group_name");
  const int nameField = rules.fieldIndex("name");
  const int valueField = rules.fieldIndex("value");
  for (RowId row = 0; row < rules.rowLimit(); ++row) {
    if (!rules.rowExists(row) || rules.textAt(row, nameField) != ruleName) continue;
    if (!groupName.empty() && rules.textAt(row, groupField) != groupName) continue;
    if (rules.integerAt(row, valueField) >= 1) return false;
  }
  return true;
}

// Gives an empty view for an unknown group, which getDataSet turns into a null pointer.
std::string_view PHPCodeValidator::dataSetNameOf(std::string_view groupName) {
  for (const GroupTable& entry : kGroupTables)
    if (entry.groupName == groupName) return entry.dataSetName;
  return {};
}

// The group must have an entry in kGroupTables before the result may be dereferenced. Like
// dataSet, this switches off a filter on the table, so fetch first and filter afterwards.
store::DataSetBase* PHPCodeValidator::getDataSet(std::string_view groupName) {
  std::string_view name = dataSetNameOf(groupName);
  return name.empty() ? nullptr : &dataSet(name);
}

store::DataSetBase& PHPCodeValidator::dataSet(std::string_view dataSetName) {
  // Rows read before the run, with all columns or only those the checks need, are used as
  // they are.
  store::DataSetBase& table = codeData_.getDataSet(dataSetName);
  // Only a table not yet read is loaded here. One that was read with selected columns stays that
  // way, so a column missing from the check's entry in the list would not be there when the check
  // asks for it.
  if (!table.isLoaded) codeData_.loadWholeTable(table);
  // Tables are shared by the checks, so a filter from an earlier rule would otherwise hide rows
  // from the next. The name format and word count rules, for example, filter the same table one
  // after the other.
  table.setFiltered(false);
  return table;
}

void PHPCodeValidator::filter(store::DataSetBase& table, std::string_view filterText) {
  // Loaded whole first, so the filter runs in memory and nothing is sent to the store.
  if (!table.isLoaded) codeData_.loadWholeTable(table);
  codeData_.filter(table, filterText);
}

// Rows flagged as vendor code are not validated. The table must have its is_vendor column loaded,
// which is why requiredColumns adds it without being asked.
bool PHPCodeValidator::hasToValidate(const store::DataSetBase& table, RowId row) {
  return !table.booleanAt(row, table.fieldIndex("is_vendor"));
}

// Works out where a finding lies. A row of any other table carries its own line and character and
// points to its file through file_id; a row of the file table is the file itself, so its own id
// and name are used. The row must belong to the table passed in.
void PHPCodeValidator::addResult(std::string_view groupName, std::string_view ruleName,
                                 const store::DataSetBase& table, RowId row,
                                 std::string_view msg) {
  if (table.name() != "DataSetFile") {
    const std::int64_t fileId = table.integerAt(row, table.fieldIndex("file_id"));
    dataSetValidationResult_.add(groupName, ruleName, {},
                                 table.integerAt(row, table.fieldIndex("char_nr")),
                                 table.integerAt(row, table.fieldIndex("line_nr")), msg,
                                 codeData_.getFileName(fileId), fileId);
    return;
  }
  std::int64_t lineNr = 1;
  std::int64_t charNr = 0;
  if (ruleName == "block_close_tag") {
    lineNr = table.integerAt(row, table.fieldIndex("close_tag_line_nr"));
    charNr = table.integerAt(row, table.fieldIndex("close_tag_char_nr"));
  }
  dataSetValidationResult_.add(groupName, ruleName, {}, charNr, lineNr, msg,
                               table.textAt(row, table.fieldIndex("name")),
                               table.integerAt(row, table.fieldIndex("id")));
}

// Called once per rule, with a null table when the rule is off. Such a rule still takes a number
// and is reported with zero records, so the numbering does not depend on which rules are on.
void PHPCodeValidator::raiseOnStartValidationEvent(std::string_view groupName,
                                                   std::string_view ruleName,
                                                   store::DataSetBase* table) {
  // A stopped run starts nothing more, not even the other rules of the current check.
  if (stopped_) return;
  // Back to zero for each rule, so that its first row always gets past the test in
  // raiseOnProgressValidationEvent.
  minValue_ = 0;
  int recordCount = 0;
  if (table) {
    recordCount = table->recordCount();
    // Aims at about 200 progress events per table: 1000 rows give a step of 5. Small tables round
    // to 0, as 50 rows do, and are raised to 1, since a step of 0 would never move the threshold
    // forward.
    stepValue_ = static_cast<int>(rule_text::roundedQuotient(recordCount, 200));
    if (stepValue_ == 0) stepValue_ = 1;
  }
  ++ruleNumber_;
  if (onStartValidation)
    onStartValidation(std::string(groupName), std::string(ruleName), ruleNumber_, recordCount);
}

// Reports a row only once it has passed the threshold, then moves the threshold one step on. With
// a step of 5, row 1 is reported and sets it to 5, rows 2 to 5 are silent, and row 6 is reported
// and sets it to 10. The threshold moves even when no handler is set.
void PHPCodeValidator::raiseOnProgressValidationEvent(int rowNr) {
  if (minValue_ >= rowNr) return;
  minValue_ += stepValue_;
  if (onProgressValidation) onProgressValidation(rowNr);
}

namespace {

namespace fs = file_statement_rules;
namespace nr = naming_rules;
namespace sl = size_limit_rules;

// These names have to match the store's table names exactly, because requiredColumns leaves out a
// name it cannot find there without any message.
constexpr const char* kFile = "DataSetFile";
constexpr const char* kClass = "DataSetClass";
constexpr const char* kEnum = "DataSetEnum";
constexpr const char* kInterface = "DataSetInterface";
constexpr const char* kTrait = "DataSetTrait";
constexpr const char* kMethod = "DataSetMethod";
constexpr const char* kArgument = "DataSetArgument";
constexpr const char* kProperty = "DataSetProperty";
constexpr const char* kConst = "DataSetConst";
constexpr const char* kNameSpace = "DataSetNameSpace";
constexpr const char* kNameSpaceUsage = "DataSetNameSpaceUsage";
constexpr const char* kVarUsage = "DataSetVarUsage";
constexpr const char* kObjectCreate = "DataSetObjectCreate";
constexpr const char* kErrorHandling = "DataSetErrorHandling";
constexpr const char* kString = "DataSetString";
constexpr const char* kIfCondition = "DataSetIfCondition";
constexpr const char* kLoopCondition = "DataSetLoopCondition";
constexpr const char* kTernaryOperator = "DataSetTernaryOperator";
constexpr const char* kFunctionCall = "DataSetFunctionCall";
constexpr const char* kMethodCall = "DataSetMethodCall";
constexpr const char* kReturnStatement = "DataSetReturnStatement";

// A table a check walks with the columns it reads beyond the ones every check reads.
TableUse use(const char* dataSetName, std::string_view columns = {}) {
  TableUse table{dataSetName, {}};
  // Columns are given as one text separated by spaces. Empty pieces are skipped, so leaving the
  // text out gives a table with no extra columns.
  for (std::string_view column : text::split(columns, ' '))
    if (!column.empty()) table.columns.emplace_back(column);
  return table;
}

// Builds the entries that both execute and requiredColumns rely on. Each holds a group, the rules
// its function handles, the tables with their extra columns, and the function. When a check starts
// to read another column or table, its entry has to change too, or the data may not be loaded.
std::vector<CodeCheck> buildCheckList() {
  // checkNameFormat handles several rules in one call, so they share an entry, and its columns are
  // loaded as soon as one of them is on.
  const std::vector<std::string> kNameRules{"require_name_format", "max_name_word_count"};
  // For interface, trait and enum, where checkNameFormat also runs the postfix rule. These entries
  // ask for name_has_postfix as well.
  const std::vector<std::string> kTypeNameRules{"require_name_format", "require_type_postfix",
                                                "max_name_word_count"};
  // The order here is the order in which checks run and so in which rules are numbered. The group
  // does not tell which table is read: block_promoted_property belongs to property but reads
  // arguments, and block_extended_exceptions belongs to error_handling but reads classes.
  return {
      {"file", kNameRules, {use(kFile, "name_case name_word_count")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "file"); }},
      {"file", {"require_declare_strict_types"}, {use(kFile, "has_declare_strict_types")}, fs::requireDeclareStrictTypes},
      {"file", {"require_file_type_check"}, {use(kFile, "type_count"), use(kClass), use(kEnum), use(kInterface), use(kTrait)},
       fs::requireFileTypeCheck},
      {"file", {"block_short_open_tag"}, {use(kFile, "has_short_open_tag")}, fs::blockShortOpenTag},
      {"file", {"block_close_tag"}, {use(kFile, "has_close_tag close_tag_line_nr close_tag_char_nr")}, fs::blockPHPCloseTag},
      {"file", {"max_file_size"}, {use(kFile, "size")}, sl::checkMaxFileSize},
      {"file", {"max_elapsed_milliseconds"}, {use(kFile, "elapsed_milliseconds")}, sl::checkMaxElapsedMilliseconds},
      {"file", {"max_line_count"}, {use(kFile, "line_count")}, [](PHPCodeValidator& v) { sl::checkMaxLineCount(v, "file"); }},
      {"file", {"max_token_count"}, {use(kFile, "total_token_count")}, [](PHPCodeValidator& v) { sl::checkMaxTokenCount(v, "file"); }},
      {"method_call", {"block_method_chaining"}, {use(kMethodCall, "is_chained line_content")}, fs::blockMethodChaining},
      {"method_call", {"block_null_save_operator"}, {use(kMethodCall, "has_null_save_operator line_content")}, fs::blockNullSaveOperator},
      {"method_call", {"block_regexp_functions"}, {use(kFunctionCall, "is_reg_exp line_content")}, fs::blockRegExpFunctions},
      {"method_call", {"block_anonymous_function_as_argument"}, {use(kFunctionCall, "has_anonymous_function line_content"), use(kMethodCall, "has_anonymous_function line_content")},
       fs::blockAnonymousFunctionAsArgument},
      {"method_call", {"block_function_call_as_argument"}, {use(kFunctionCall, "has_function_call line_content"), use(kMethodCall, "has_function_call line_content")},
       fs::blockFunctionCallAsArgument},
      {"error_handling", {"block_throw_exception"}, {use(kErrorHandling, "error_handling_type code")}, fs::blockThrowException},
      {"error_handling", {"block_extended_exceptions"}, {use(kClass, "extends_class_name")}, fs::blockExtendedExceptions},
      {"error_handling", {"block_try_catch"}, {use(kErrorHandling, "error_handling_type")}, fs::blockTryCatch},
      {"error_handling", {"block_trigger_error"}, {use(kErrorHandling, "error_handling_type")}, fs::blockTriggerError},
      {"string", {"block_doctype_string"}, {use(kString, "type value")}, fs::blockDoctypeString},
      {"string", {"block_multi_line_string"}, {use(kString, "is_multi_line")}, fs::blockMultiLineString},
      {"if_statement", {"block_arithmetic_operator_in_condition"}, {use(kIfCondition, "has_numerical_expression code")},
       fs::blockArithmeticOperatorInCondition},
      {"if_statement", {"block_string_operator_in_condition"}, {use(kIfCondition, "has_string_expression code")},
       fs::blockStringOperatorInCondition},
      {"if_statement", {"block_assign_in_condition"}, {use(kIfCondition, "has_assign code")}, fs::blockAssignInCondition},
      {"if_statement", {"block_ternary_operator"}, {use(kTernaryOperator, "code")}, fs::blockTernaryOperator},
      {"if_statement", {"require_if_statement_brackets"}, {use(kIfCondition, "has_brackets code")},
       fs::requireIfStatementBrackets},
      {"if_statement", {"max_if_complexity"}, {use(kIfCondition, "complexity")}, sl::maxIfComplexityCount},
      {"loop_statement", {"require_loop_statement_brackets"}, {use(kLoopCondition, "has_brackets code")},
       fs::requireLoopStatementBrackets},
      {"loop_statement", {"max_loop_complexity"}, {use(kLoopCondition, "complexity")}, sl::maxLoopComplexityCount},
      {"function_argument", kNameRules, {use(kArgument, "name_case name_word_count")},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "function_argument"); }},
      {"function_argument", {"require_naming_convention"}, {use(kArgument, "is_scalar is_anonymous_type type")},
       nr::requireFunctionArgumentNamingConvention},
      {"function_argument", {"require_type_declaration"}, {use(kArgument, "type doc_comment_type")},
       [](PHPCodeValidator& v) { fs::requireTypeDeclaration(v, "function_argument"); }},
      {"function_argument", {"block_doc_comment_type_declaration"}, {use(kArgument, "doc_comment_type")},
       [](PHPCodeValidator& v) { fs::blockDocCommentDeclaration(v, "function_argument"); }},
      {"function_argument", {"block_anonymous_argument_types_for_public_method"},
       {use(kMethod, "access has_anonymous_type_argument"), use(kArgument, "owner_code is_anonymous_type type doc_comment_type")}, fs::blockAnonymousArgumentTypesForPublicMethod},
      {"function_argument", {"max_argument_count"}, {use(kMethod, "argument_count")}, sl::checkMaxArgumentCount},
      {"function_result", {"require_result_type"}, {use(kMethod, "is_magic result_type doc_comment_result_type")}, fs::requireResultType},
      {"function_result", {"block_doc_comment_result_type_declaration"}, {use(kMethod, "doc_comment_result_type")},
       fs::blockDocCommentResultTypeDeclaration},
      {"function_result", {"require_result_name"}, {use(kReturnStatement, "return_type var_name")}, fs::requireResultName},
      {"function_result", {"block_result_expresion"}, {use(kReturnStatement, "return_type code")}, fs::blockResultExpresion},
      {"function_result", {"block_anonymous_result_types_for_public_method"}, {use(kMethod, "access has_anonymous_return_type result_type doc_comment_result_type")},
       fs::blockAnonymousResultTypesForPublicMethod},
      {"namespace", {"block_namespaces"}, {use(kNameSpace), use(kNameSpaceUsage, "namespace_nr")}, fs::blockNameSpaces},
      {"namespace", {"require_name_format"}, {use(kNameSpaceUsage)}, nr::checkNameSpaceNameFormat},
      {"namespace", {"max_segment_count"}, {use(kNameSpace, "segment_count"), use(kNameSpaceUsage, "namespace_nr")}, sl::checkMaxSegmentCount},
      {"class", kNameRules, {use(kClass, "name_case name_word_count")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "class"); }},
      {"class", {"block_stdclass"}, {use(kObjectCreate, "create_object_class_name code")}, fs::blockStdClass},
      {"class", {"block_var_create"}, {use(kObjectCreate, "is_var create_object_class_name")}, fs::blockVarCreate},
      {"class", {"block_use_of_interfaces"}, {use(kClass, "interface_count")},
       [](PHPCodeValidator& v) { fs::blockUseOfInterfaces(v, "class"); }},
      {"class", {"block_use_of_traits"}, {use(kClass, "trait_count")},
       [](PHPCodeValidator& v) { fs::blockUseOfTraits(v, "class"); }},
      {"class", {"require_parent_class_is_abstract"}, {use(kClass, "namespace is_abstract extends_namespace extends_class_name")}, fs::requireParentClassIsAbstract},
      {"class", {"max_public_method_count"}, {use(kClass, "public_method_count")},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "class", true); }},
      {"class", {"max_method_count"}, {use(kClass, "method_count")},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "class", false); }},
      {"class", {"max_public_property_count"}, {use(kClass, "public_property_count")},
       [](PHPCodeValidator& v) { sl::checkMaxProperties(v, "class", true); }},
      {"class", {"max_property_count"}, {use(kClass, "property_count")},
       [](PHPCodeValidator& v) { sl::checkMaxProperties(v, "class", false); }},
      {"class", {"max_dependency_count"}, {use(kClass, "dependency_count")},
       [](PHPCodeValidator& v) { sl::checkMaxDependencyCount(v, "class"); }},
      {"class", {"require_class_parentheses"}, {use(kObjectCreate, "has_parentheses code")}, fs::requireClassParentheses},
      {"interface", {"block_interfaces"}, {use(kInterface)}, fs::blockInterfaces},
      {"interface", kTypeNameRules, {use(kInterface, "name_case name_word_count name_has_postfix")},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "interface"); }},
      {"trait", {"block_traits"}, {use(kTrait)}, fs::blockTraits},
      {"trait", kTypeNameRules, {use(kTrait, "name_case name_word_count name_has_postfix")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "trait"); }},
      {"trait", {"block_use_of_traits"}, {use(kTrait, "trait_count")},
       [](PHPCodeValidator& v) { fs::blockUseOfTraits(v, "trait"); }},
      {"trait", {"max_method_count"}, {use(kTrait, "method_count")},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "trait", false); }},
      {"trait", {"max_dependency_count"}, {use(kTrait, "dependency_count")},
       [](PHPCodeValidator& v) { sl::checkMaxDependencyCount(v, "trait"); }},
      {"enum", kTypeNameRules, {use(kEnum, "name_case name_word_count name_has_postfix")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "enum"); }},
      {"method", kNameRules, {use(kMethod, "is_magic name_case name_word_count")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "method"); }},
      {"method", {"block_property_get_and_set_methods"}, {use(kMethod, "is_set is_get namespace object_type object_name"), use(kProperty, "namespace object_type object_name")},
       fs::blockPropertyGetAndSetMethods},
      {"method", {"block_static_methods"}, {use(kMethod, "is_static")}, fs::blockStaticMethods},
      {"method",
       {"block_magic__get", "block_magic__set", "block_magic__call", "block_magic__invoke",
        "block_magic__call_static"},
       {use(kMethod, "is_magic")},
       [](PHPCodeValidator& v) {
         // The same five names as in the entry above, and the two lists must stay equal. A rule
         // named only there would cause the table to be loaded but never be checked; one named
         // only here could run without its columns.
         for (const char* rule : {"block_magic__get", "block_magic__set", "block_magic__call",
                                  "block_magic__invoke", "block_magic__call_static"})
           fs::blockMagicMethod(v, "method", rule);
       }},
      {"method", {"require_visibility_declaration"}, {use(kMethod, "has_access_modifier")},
       [](PHPCodeValidator& v) { fs::requireVisibilityDeclaration(v, "method"); }},
      {"method", {"max_var_count"}, {use(kMethod, "var_count")}, sl::checkMaxVarCount},
      {"method", {"max_open_brackets"}, {use(kMethod, "max_open_brackets")}, sl::checkMaxOpenBrackets},
      {"method", {"max_token_count"}, {use(kMethod, "token_count")},
       [](PHPCodeValidator& v) { sl::checkMaxTokenCount(v, "method"); }},
      {"method", {"max_line_count"}, {use(kMethod, "line_count")},
       [](PHPCodeValidator& v) { sl::checkMaxLineCount(v, "method"); }},
      {"property", kNameRules, {use(kProperty, "name_case name_word_count")},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "property"); }},
      {"property", {"require_type_declaration"}, {use(kProperty, "type doc_comment_type")},
       [](PHPCodeValidator& v) { fs::requireTypeDeclaration(v, "property"); }},
      {"property", {"block_doc_comment_type_declaration"}, {use(kProperty, "doc_comment_type")},
       [](PHPCodeValidator& v) { fs::blockDocCommentDeclaration(v, "property"); }},
      {"property", {"block_anonymous_type_for_property"}, {use(kProperty, "is_anonymous_type type doc_comment_type")},
       fs::blockAnonymousTypeForProperty},
      {"property", {"block_static_properties"}, {use(kProperty, "is_static")}, fs::blockStaticProperties},
      {"property", {"block_var_property_declaration"}, {use(kProperty, "is_var")}, fs::blockVarPropertyDeclaration},
      {"property", {"block_promoted_property"}, {use(kArgument, "is_promoted_property")}, fs::blockPromotedProperty},
      {"constant", kNameRules, {use(kConst, "name_case name_word_count")},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "constant"); }},
      {"constant", {"require_visibility_declaration"}, {use(kConst, "has_access_modifier object_type")},
       [](PHPCodeValidator& v) { fs::requireVisibilityDeclaration(v, "constant"); }},
      {"var", kNameRules, {use(kVarUsage, "is_global name_case name_word_count")}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "var"); }},
      {"var", {"require_naming_convention"}, {use(kObjectCreate, "is_var var_name create_object_class_name")}, nr::requireVarNamingConvention},
      {"var", {"block_globals"}, {use(kVarUsage, "is_global")}, fs::blockGlobals},
      {"var", {"block_multi_dimensional_array"}, {use(kVarUsage, "array_dimensions")}, fs::blockMultiDimensionalArray},
      {"other", {"block_debug_statements"}, {use(kFunctionCall, "is_debug_statement function_name")}, fs::blockDebugStatements},
      {"other", {"block_print_statements"}, {use(kFunctionCall, "function_name")}, fs::blockPrintStatements},
      {"other", {"block_command_execute_statements"}, {use(kFunctionCall, "function_name")},
       fs::blockCommandExectueStatements},
  };
}

}  // namespace

// Built on the first call and then shared by all validators. The list is constant and lives as
// long as the program, so callers may keep the reference; whatever differs between runs is held by
// the validator handed to each function.
const std::vector<CodeCheck>& PHPCodeValidator::checkList() {
  static const std::vector<CodeCheck> checks = buildCheckList();
  return checks;
}

}  // namespace qm::rules
