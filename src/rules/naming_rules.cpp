/*
 * Checks names for case style, postfix and word count, and checks that variables are named after
 * their type. Most rules follow one path: leave early when the rule is off, fetch the table,
 * narrow it with a filter to the offending rows, announce the rule, then walk the rows and add a
 * result for each. Namespaces and type-based names cannot be decided by a filter alone, so their
 * walks test each row and report only the failures. Every path announces its rule, also when it is
 * off, which keeps the validator's rule numbering steady.
 */
#include "rules/naming_rules.h"

#include <string>

#include "rules/php_code_validator.h"
#include "rules/php_type_name.h"
#include "support/text.h"

namespace qm::rules::naming_rules {

namespace {

using rule_text::quoted;

// The name-format option values.
enum NameFormat { kPascalCase = 2, kCamelCase = 3, kSnakeCase = 4, kAllCaps = 5 };

std::string_view styleName(std::int32_t value) {
  switch (value) {
    case kPascalCase: return "PascalCase";
    case kCamelCase: return "camelCase";
    case kSnakeCase: return "snake_case";
    case kAllCaps: return "ALL_CAPS";
    default: return "";
  }
}

// The condition that selects names not in the style, over the stored name_case codes.
std::string styleViolationFilter(std::int32_t value) {
  // Code L is accepted by both camelCase and snake_case, so a name stored as L is reported by
  // neither. Each condition starts with AND because it is appended to the caller's base filter.
  switch (value) {
    case kPascalCase: return " AND name_case<>" + quoted("P");
    case kCamelCase:
      return " AND (name_case<>" + quoted("C") + ") AND (name_case<>" + quoted("L") + ")";
    case kSnakeCase:
      return " AND (name_case<>" + quoted("S") + ") AND (name_case<>" + quoted("L") + ")";
    case kAllCaps: return " AND (name_case<>" + quoted("A") + ")";
    default: return "";
  }
}

// Judges the text itself instead of the stored name_case code. The namespace check needs this
// because it tests a joined string that no row holds. A value outside 2 to 5 fails every name.
bool passesStyle(const PHPTypeName& name, std::int32_t value) {
  switch (value) {
    case kPascalCase: return name.isValidPascalCase();
    case kCamelCase: return name.isValidCamelCase();
    case kSnakeCase: return name.isValidSnakeCase();
    case kAllCaps: return name.isValidAllCaps();
    default: return false;
  }
}

void requireNameFormat(PHPCodeValidator& v, std::string_view groupName,
                       const std::string& baseFilter) {
  constexpr std::string_view rule = "require_name_format";
  const std::int32_t value = v.getValueAsInteger(groupName, rule);
  // A value of 1 counts as used for ruleNotUsed but selects no style, so it is treated here like a
  // rule that is off.
  if (v.ruleNotUsed(groupName, rule) || value <= 1) {
    v.raiseOnStartValidationEvent(groupName, rule, nullptr);
    return;
  }
  // The pointer is null for a group that has no table entry in the validator, so only groups with
  // one may be passed in.
  store::DataSetBase& table = *v.getDataSet(groupName);
  // Filtering comes before the announcement because the start event takes its record count from
  // the table as it then stands.
  v.filter(table, baseFilter + styleViolationFilter(value));
  v.raiseOnStartValidationEvent(groupName, rule, &table);
  const int nameField = table.fieldIndex("name");
  const std::string suffix = " is not formatted as " + std::string(styleName(value));
  v.walk(table, [&](RowId row) {
    std::string msg(groupName);
    msg += ' ';
    msg += table.textAt(row, nameField);
    msg += suffix;
    v.addResult(groupName, rule, table, row, msg);
  });
}

void requireTypePostFix(PHPCodeValidator& v, std::string_view groupName,
                        const std::string& baseFilter) {
  constexpr std::string_view rule = "require_type_postfix";
  if (v.ruleNotUsed(groupName, rule)) {
    v.raiseOnStartValidationEvent(groupName, rule, nullptr);
    return;
  }
  store::DataSetBase& table = *v.getDataSet(groupName);
  v.filter(table, baseFilter + " AND (name_has_postfix = " + quoted("0") + ")");
  v.raiseOnStartValidationEvent(groupName, rule, &table);
  const int nameField = table.fieldIndex("name");
  const std::string prefix = "Found missing postfix: " + std::string(groupName) + " ";
  v.walk(table, [&](RowId row) {
    v.addResult(groupName, rule, table, row, prefix + std::string(table.textAt(row, nameField)));
  });
}

void checkNameWordCount(PHPCodeValidator& v, std::string_view groupName,
                        const std::string& baseFilter) {
  constexpr std::string_view rule = "max_name_word_count";
  if (v.ruleNotUsed(groupName, rule)) {
    v.raiseOnStartValidationEvent(groupName, rule, nullptr);
    return;
  }
  const std::string limit = rule_text::toString(v.getValueAsInteger(groupName, rule));
  store::DataSetBase& table = *v.getDataSet(groupName);
  // The limit itself is still allowed: with a maximum of 4, a name of 4 words passes and one of 5
  // is reported.
  v.filter(table, baseFilter + " AND (name_word_count > " + limit + ")");
  v.raiseOnStartValidationEvent(groupName, rule, &table);
  const int nameField = table.fieldIndex("name");
  const std::string prefix = "Wordcount of " + std::string(groupName) + " ";
  const std::string suffix = " exceeds max of " + limit;
  v.walk(table, [&](RowId row) {
    v.addResult(groupName, rule, table, row,
                prefix + std::string(table.textAt(row, nameField)) + suffix);
  });
}

// Walks a table already filtered and announced; reports names not based on their type.
void checkRequireNamingConvention(PHPCodeValidator& v, std::string_view groupName,
                                  std::string_view nameFieldName, store::DataSetBase& table,
                                  std::string_view typeFieldName) {
  constexpr std::string_view rule = "require_naming_convention";
  if (!v.getValueAsBoolean(groupName, rule)) return;
  const int nameField = table.fieldIndex(nameFieldName);
  const int typeField = table.fieldIndex(typeFieldName);
  v.walk(table, [&](RowId row) {
    std::string_view name = table.textAt(row, nameField);
    const std::string_view fullTypeName = table.textAt(row, typeField);
    std::string_view typeName = fullTypeName;
    // The ending is dropped in any letter case. For StatusEnum the first comparison uses Status,
    // the second the full name, and a message would name Status.
    if (typeName.size() >= 4 && text::equalsIgnoreCase(typeName.substr(typeName.size() - 4), "enum"))
      typeName.remove_suffix(4);
    // Drops the leading "$"; the guard keeps substr(1) from throwing on an empty name.
    std::string_view varName = name.empty() ? name : name.substr(1);
    // $status and $statusEnum are both named after StatusEnum.
    if (isNameBasedOnType(varName, typeName) || isNameBasedOnType(varName, fullTypeName)) return;
    v.addResult(groupName, rule, table, row,
                "Name " + std::string(name) + " is not based on " + std::string(typeName));
  });
}

}  // namespace

// Two ways to match. A name at least as long as the type must end with it: currentUser fits User.
// Otherwise a name with fewer words must equal the type's last words: controller fits
// UserController.
bool isNameBasedOnType(std::string_view varName, std::string_view typeName) {
  // Equal, or ending with the type name (a shorter name compared whole), ASCII
  // case-insensitively.
  if (varName.size() >= typeName.size() &&
      text::equalsIgnoreCase(varName.substr(varName.size() - typeName.size()), typeName))
    return true;
  PHPTypeName varWords(varName);
  PHPTypeName typeWords(typeName);
  const int varCount = varWords.getWordCount();
  const int typeCount = typeWords.getWordCount();
  // With as many words as the type or more, only the ending test above could have matched. This
  // also keeps the type index in the loop from going below zero.
  if (varCount >= typeCount) return false;
  for (int i = 1; i <= varCount; ++i)
    if (!text::equalsIgnoreCase(varWords.getWord(varCount - i), typeWords.getWord(typeCount - i)))
      return false;
  return true;
}

// Global variables and magic methods are left out of both the format and the word count rule. The
// postfix rule runs for three groups only, since ruleNotUsed throws on a group and rule pair that
// the rule specification does not know.
void checkNameFormat(PHPCodeValidator& v, std::string_view groupName) {
  std::string baseFilter;
  if (groupName == "var") baseFilter = "is_global=false";
  else if (groupName == "method") baseFilter = "is_magic=false";
  requireNameFormat(v, groupName, baseFilter);
  if (groupName == "interface" || groupName == "trait" || groupName == "enum")
    requireTypePostFix(v, groupName, baseFilter);
  checkNameWordCount(v, groupName, baseFilter);
}

void checkNameSpaceNameFormat(PHPCodeValidator& v) {
  constexpr std::string_view group = "namespace";
  constexpr std::string_view rule = "require_name_format";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& usages = *v.getDataSet("namespace_usage");
  // Announced with every usage; the walk then skips those without a name.
  v.raiseOnStartValidationEvent(group, rule, &usages);
  v.filter(usages, "name<>" + quoted(""));
  const int nameField = usages.fieldIndex("name");
  const std::int32_t value = v.getValueAsInteger(group, rule);
  const std::string suffix = " is not formatted as " + std::string(styleName(value));
  PHPTypeName typeName;
  std::string joined;
  v.walk(usages, [&](RowId row) {
    // Without a style to test, rows are still walked but none is reported.
    if (value <= 1) return;
    std::string_view name = usages.textAt(row, nameField);
    // Separators are removed so that the path is tested as one name: App\Models becomes AppModels.
    // The message still shows the name as stored.
    joined.clear();
    for (char c : name)
      if (c != '\\') joined += c;
    typeName.setValue(joined);
    if (passesStyle(typeName, value)) return;
    v.addResult(group, rule, usages, row, "Namespace " + std::string(name) + suffix);
  });
}

void requireFunctionArgumentNamingConvention(PHPCodeValidator& v) {
  constexpr std::string_view group = "function_argument";
  constexpr std::string_view rule = "require_naming_convention";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& table = *v.getDataSet(group);
  // Scalar, anonymous and missing types give no class name to compare with, so those arguments are
  // left out.
  v.filter(table, "is_scalar=false and is_anonymous_type=false and type<>" + quoted(""));
  v.raiseOnStartValidationEvent(group, rule, &table);
  checkRequireNamingConvention(v, group, "name", table, "type");
}

void requireVarNamingConvention(PHPCodeValidator& v) {
  constexpr std::string_view group = "var";
  constexpr std::string_view rule = "require_naming_convention";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& table = *v.getDataSet("object_create");
  // Rows come from object creations, not from the variable table, because only these pair a
  // variable with the class created. Creations through a variable class, without a target
  // variable, or assigned to $result are exempt.
  v.filter(table, "is_var=false and var_name<>" + quoted("") + " and var_name<>" +
                      quoted("$result"));
  v.raiseOnStartValidationEvent(group, rule, &table);
  checkRequireNamingConvention(v, group, "var_name", table, "create_object_class_name");
}

}  // namespace qm::rules::naming_rules
