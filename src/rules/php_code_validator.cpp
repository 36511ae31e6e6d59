#include "rules/php_code_validator.h"

#include <algorithm>
#include <set>

#include "rules/file_statement_rules.h"
#include "rules/naming_rules.h"
#include "rules/size_limit_rules.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::rules {

namespace rule_text {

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

std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  const std::int64_t twice = 2 * (value % divisor);
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) ++quotient;
  return quotient;
}

}  // namespace rule_text

namespace {

struct GroupTable {
  std::string_view groupName;
  std::string_view dataSetName;
};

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
  ruleNumber_ = 0;
  stopped_ = false;
  if (onStart) onStart(kAnnouncedRuleCount);
  for (const CodeCheck& check : checkList()) {
    if (pollStop()) return;
    check.run(*this);
  }
}

std::vector<std::string> PHPCodeValidator::requiredDataSets() {
  std::set<std::string, std::less<>> wanted{"DataSetFile"};
  for (const CodeCheck& check : checkList()) {
    bool used = std::any_of(check.ruleNames.begin(), check.ruleNames.end(),
                            [&](const std::string& rule) { return !ruleNotUsed(check.groupName, rule); });
    if (used) wanted.insert(check.dataSetNames.begin(), check.dataSetNames.end());
  }
  std::vector<std::string> names;
  for (const std::string& name : codeData_.dataSetNames())
    if (wanted.count(name)) names.push_back(name);
  return names;
}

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

std::string_view PHPCodeValidator::dataSetNameOf(std::string_view groupName) {
  for (const GroupTable& entry : kGroupTables)
    if (entry.groupName == groupName) return entry.dataSetName;
  return {};
}

store::DataSetBase* PHPCodeValidator::getDataSet(std::string_view groupName) {
  std::string_view name = dataSetNameOf(groupName);
  return name.empty() ? nullptr : &dataSet(name);
}

store::DataSetBase& PHPCodeValidator::dataSet(std::string_view dataSetName) {
  store::DataSetBase& table = codeData_.getDataSet(dataSetName, true);
  table.setFiltered(false);
  return table;
}

void PHPCodeValidator::filter(store::DataSetBase& table, std::string_view filterText) {
  // Loaded whole first, so the filter runs in memory and nothing is sent to the store.
  if (!table.isLoaded) codeData_.loadWholeTable(table);
  codeData_.filter(table, filterText);
}

bool PHPCodeValidator::hasToValidate(const store::DataSetBase& table, RowId row) {
  return !table.booleanAt(row, table.fieldIndex("is_vendor"));
}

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

void PHPCodeValidator::raiseOnStartValidationEvent(std::string_view groupName,
                                                   std::string_view ruleName,
                                                   store::DataSetBase* table) {
  // A stopped run starts nothing more, not even the other rules of the current check.
  if (stopped_) return;
  minValue_ = 0;
  int recordCount = 0;
  if (table) {
    recordCount = table->recordCount();
    stepValue_ = static_cast<int>(rule_text::roundedQuotient(recordCount, 200));
    if (stepValue_ == 0) stepValue_ = 1;
  }
  ++ruleNumber_;
  if (onStartValidation)
    onStartValidation(std::string(groupName), std::string(ruleName), ruleNumber_, recordCount);
}

void PHPCodeValidator::raiseOnProgressValidationEvent(int rowNr) {
  if (minValue_ >= rowNr) return;
  minValue_ += stepValue_;
  if (onProgressValidation) onProgressValidation(rowNr);
}

namespace {

namespace fs = file_statement_rules;
namespace nr = naming_rules;
namespace sl = size_limit_rules;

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

std::vector<CodeCheck> buildCheckList() {
  const std::vector<std::string> kNameRules{"require_name_format", "max_name_word_count"};
  const std::vector<std::string> kTypeNameRules{"require_name_format", "require_type_postfix",
                                                "max_name_word_count"};
  return {
      {"file", kNameRules, {kFile}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "file"); }},
      {"file", {"require_declare_strict_types"}, {kFile}, fs::requireDeclareStrictTypes},
      {"file", {"require_file_type_check"}, {kFile, kClass, kEnum, kInterface, kTrait},
       fs::requireFileTypeCheck},
      {"file", {"block_short_open_tag"}, {kFile}, fs::blockShortOpenTag},
      {"file", {"block_close_tag"}, {kFile}, fs::blockPHPCloseTag},
      {"file", {"max_file_size"}, {kFile}, sl::checkMaxFileSize},
      {"file", {"max_elapsed_milliseconds"}, {kFile}, sl::checkMaxElapsedMilliseconds},
      {"file", {"max_line_count"}, {kFile}, [](PHPCodeValidator& v) { sl::checkMaxLineCount(v, "file"); }},
      {"file", {"max_token_count"}, {kFile}, [](PHPCodeValidator& v) { sl::checkMaxTokenCount(v, "file"); }},
      {"method_call", {"block_method_chaining"}, {kMethodCall}, fs::blockMethodChaining},
      {"method_call", {"block_null_save_operator"}, {kMethodCall}, fs::blockNullSaveOperator},
      {"method_call", {"block_regexp_functions"}, {kFunctionCall}, fs::blockRegExpFunctions},
      {"method_call", {"block_anonymous_function_as_argument"}, {kFunctionCall, kMethodCall},
       fs::blockAnonymousFunctionAsArgument},
      {"method_call", {"block_function_call_as_argument"}, {kFunctionCall, kMethodCall},
       fs::blockFunctionCallAsArgument},
      {"error_handling", {"block_throw_exception"}, {kErrorHandling}, fs::blockThrowException},
      {"error_handling", {"block_extended_exceptions"}, {kClass}, fs::blockExtendedExceptions},
      {"error_handling", {"block_try_catch"}, {kErrorHandling}, fs::blockTryCatch},
      {"error_handling", {"block_trigger_error"}, {kErrorHandling}, fs::blockTriggerError},
      {"string", {"block_doctype_string"}, {kString}, fs::blockDoctypeString},
      {"string", {"block_multi_line_string"}, {kString}, fs::blockMultiLineString},
      {"if_statement", {"block_arithmetic_operator_in_condition"}, {kIfCondition},
       fs::blockArithmeticOperatorInCondition},
      {"if_statement", {"block_string_operator_in_condition"}, {kIfCondition},
       fs::blockStringOperatorInCondition},
      {"if_statement", {"block_assign_in_condition"}, {kIfCondition}, fs::blockAssignInCondition},
      {"if_statement", {"block_ternary_operator"}, {kTernaryOperator}, fs::blockTernaryOperator},
      {"if_statement", {"require_if_statement_brackets"}, {kIfCondition},
       fs::requireIfStatementBrackets},
      {"if_statement", {"max_if_complexity"}, {kIfCondition}, sl::maxIfComplexityCount},
      {"loop_statement", {"require_loop_statement_brackets"}, {kLoopCondition},
       fs::requireLoopStatementBrackets},
      {"loop_statement", {"max_loop_complexity"}, {kLoopCondition}, sl::maxLoopComplexityCount},
      {"function_argument", kNameRules, {kArgument},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "function_argument"); }},
      {"function_argument", {"require_naming_convention"}, {kArgument},
       nr::requireFunctionArgumentNamingConvention},
      {"function_argument", {"require_type_declaration"}, {kArgument},
       [](PHPCodeValidator& v) { fs::requireTypeDeclaration(v, "function_argument"); }},
      {"function_argument", {"block_doc_comment_type_declaration"}, {kArgument},
       [](PHPCodeValidator& v) { fs::blockDocCommentDeclaration(v, "function_argument"); }},
      {"function_argument", {"block_anonymous_argument_types_for_public_method"},
       {kMethod, kArgument}, fs::blockAnonymousArgumentTypesForPublicMethod},
      {"function_argument", {"max_argument_count"}, {kMethod}, sl::checkMaxArgumentCount},
      {"function_result", {"require_result_type"}, {kMethod}, fs::requireResultType},
      {"function_result", {"block_doc_comment_result_type_declaration"}, {kMethod},
       fs::blockDocCommentResultTypeDeclaration},
      {"function_result", {"require_result_name"}, {kReturnStatement}, fs::requireResultName},
      {"function_result", {"block_result_expresion"}, {kReturnStatement}, fs::blockResultExpresion},
      {"function_result", {"block_anonymous_result_types_for_public_method"}, {kMethod},
       fs::blockAnonymousResultTypesForPublicMethod},
      {"namespace", {"block_namespaces"}, {kNameSpace, kNameSpaceUsage}, fs::blockNameSpaces},
      {"namespace", {"require_name_format"}, {kNameSpaceUsage}, nr::checkNameSpaceNameFormat},
      {"namespace", {"max_segment_count"}, {kNameSpace, kNameSpaceUsage}, sl::checkMaxSegmentCount},
      {"class", kNameRules, {kClass}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "class"); }},
      {"class", {"block_stdclass"}, {kObjectCreate}, fs::blockStdClass},
      {"class", {"block_var_create"}, {kObjectCreate}, fs::blockVarCreate},
      {"class", {"block_use_of_interfaces"}, {kClass},
       [](PHPCodeValidator& v) { fs::blockUseOfInterfaces(v, "class"); }},
      {"class", {"block_use_of_traits"}, {kClass},
       [](PHPCodeValidator& v) { fs::blockUseOfTraits(v, "class"); }},
      {"class", {"require_parent_class_is_abstract"}, {kClass}, fs::requireParentClassIsAbstract},
      {"class", {"max_public_method_count"}, {kClass},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "class", true); }},
      {"class", {"max_method_count"}, {kClass},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "class", false); }},
      {"class", {"max_public_property_count"}, {kClass},
       [](PHPCodeValidator& v) { sl::checkMaxProperties(v, "class", true); }},
      {"class", {"max_property_count"}, {kClass},
       [](PHPCodeValidator& v) { sl::checkMaxProperties(v, "class", false); }},
      {"class", {"max_dependency_count"}, {kClass},
       [](PHPCodeValidator& v) { sl::checkMaxDependencyCount(v, "class"); }},
      {"class", {"require_class_parentheses"}, {kObjectCreate}, fs::requireClassParentheses},
      {"interface", {"block_interfaces"}, {kInterface}, fs::blockInterfaces},
      {"interface", kTypeNameRules, {kInterface},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "interface"); }},
      {"trait", {"block_traits"}, {kTrait}, fs::blockTraits},
      {"trait", kTypeNameRules, {kTrait}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "trait"); }},
      {"trait", {"block_use_of_traits"}, {kTrait},
       [](PHPCodeValidator& v) { fs::blockUseOfTraits(v, "trait"); }},
      {"trait", {"max_method_count"}, {kTrait},
       [](PHPCodeValidator& v) { sl::checkMaxMethods(v, "trait", false); }},
      {"trait", {"max_dependency_count"}, {kTrait},
       [](PHPCodeValidator& v) { sl::checkMaxDependencyCount(v, "trait"); }},
      {"enum", kTypeNameRules, {kEnum}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "enum"); }},
      {"method", kNameRules, {kMethod}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "method"); }},
      {"method", {"block_property_get_and_set_methods"}, {kMethod, kProperty},
       fs::blockPropertyGetAndSetMethods},
      {"method", {"block_static_methods"}, {kMethod}, fs::blockStaticMethods},
      {"method",
       {"block_magic__get", "block_magic__set", "block_magic__call", "block_magic__invoke",
        "block_magic__call_static"},
       {kMethod},
       [](PHPCodeValidator& v) {
         for (const char* rule : {"block_magic__get", "block_magic__set", "block_magic__call",
                                  "block_magic__invoke", "block_magic__call_static"})
           fs::blockMagicMethod(v, "method", rule);
       }},
      {"method", {"require_visibility_declaration"}, {kMethod},
       [](PHPCodeValidator& v) { fs::requireVisibilityDeclaration(v, "method"); }},
      {"method", {"max_var_count"}, {kMethod}, sl::checkMaxVarCount},
      {"method", {"max_open_brackets"}, {kMethod}, sl::checkMaxOpenBrackets},
      {"method", {"max_token_count"}, {kMethod},
       [](PHPCodeValidator& v) { sl::checkMaxTokenCount(v, "method"); }},
      {"method", {"max_line_count"}, {kMethod},
       [](PHPCodeValidator& v) { sl::checkMaxLineCount(v, "method"); }},
      {"property", kNameRules, {kProperty},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "property"); }},
      {"property", {"require_type_declaration"}, {kProperty},
       [](PHPCodeValidator& v) { fs::requireTypeDeclaration(v, "property"); }},
      {"property", {"block_doc_comment_type_declaration"}, {kProperty},
       [](PHPCodeValidator& v) { fs::blockDocCommentDeclaration(v, "property"); }},
      {"property", {"block_anonymous_type_for_property"}, {kProperty},
       fs::blockAnonymousTypeForProperty},
      {"property", {"block_static_properties"}, {kProperty}, fs::blockStaticProperties},
      {"property", {"block_var_property_declaration"}, {kProperty}, fs::blockVarPropertyDeclaration},
      {"property", {"block_promoted_property"}, {kArgument}, fs::blockPromotedProperty},
      {"constant", kNameRules, {kConst},
       [](PHPCodeValidator& v) { nr::checkNameFormat(v, "constant"); }},
      {"constant", {"require_visibility_declaration"}, {kConst},
       [](PHPCodeValidator& v) { fs::requireVisibilityDeclaration(v, "constant"); }},
      {"var", kNameRules, {kVarUsage}, [](PHPCodeValidator& v) { nr::checkNameFormat(v, "var"); }},
      {"var", {"require_naming_convention"}, {kObjectCreate}, nr::requireVarNamingConvention},
      {"var", {"block_globals"}, {kVarUsage}, fs::blockGlobals},
      {"var", {"block_multi_dimensional_array"}, {kVarUsage}, fs::blockMultiDimensionalArray},
      {"other", {"block_debug_statements"}, {kFunctionCall}, fs::blockDebugStatements},
      {"other", {"block_print_statements"}, {kFunctionCall}, fs::blockPrintStatements},
      {"other", {"block_command_execute_statements"}, {kFunctionCall},
       fs::blockCommandExectueStatements},
  };
}

}  // namespace

const std::vector<CodeCheck>& PHPCodeValidator::checkList() {
  static const std::vector<CodeCheck> checks = buildCheckList();
  return checks;
}

}  // namespace qm::rules
