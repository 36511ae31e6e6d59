/*
 * Checks facts about PHP code, held as table rows, against style rules and reports the offending
 * rows. Simple checks hand checkRows a group, a rule, a table name, a filter and a function that
 * builds the message from a row. Checks that need a second table or a comparison in code run the
 * steps themselves: test ruleNotUsed, raise the start event, prepare lookups, then walk the rows
 * and call addResult. These raise the start event for an unused rule as well, with nullptr in
 * place of a table, and fetch their tables after that test.
 */
#include "rules/file_statement_rules.h"

#include <functional>
#include <string>
#include <unordered_set>

#include "rules/php_code_validator.h"
#include "rules/table_row_index.h"
#include "support/text.h"

namespace qm::rules::file_statement_rules {

namespace {

using rule_text::quoted;
using store::DataSetBase;

// Messages built from a row. The column is looked up once, on the first row.
struct TextOf {
  std::string prefix;
  // A view, so the text must outlive this object; the callers here pass string literals.
  std::string_view column;
  // -1 means not looked up yet. It is mutable because operator() is const. Once set, the position
  // is kept for later rows, so one object must not be shared between tables with different column
  // layouts.
  mutable int field = -1;
  std::string operator()(const DataSetBase& table, RowId row) const {
    if (field < 0) field = table.fieldIndex(column);
    return prefix + std::string(table.textAt(row, field));
  }
};

// With an empty prefix the message is the bare column text.
TextOf columnText(std::string_view column) { return {{}, column}; }
TextOf prefixed(std::string prefix, std::string_view column) {
  return {std::move(prefix), column};
}

// A message that does not depend on the row. The text may be empty, as in blockTryCatch.
struct Fixed {
  std::string_view text;
  std::string operator()(const DataSetBase&, RowId) const { return std::string(text); }
};

// The text of a column, or of the fallback column when that is empty.
std::string_view textOrElse(const DataSetBase& table, RowId row, int field, int fallbackField) {
  std::string_view value = table.textAt(row, field);
  return value.empty() ? table.textAt(row, fallbackField) : value;
}

// Which calls a function call check walks, what it says and which rows it selects.
struct FunctionCallCheck {
  // Picks the table: method calls when true, plain function calls when false.
  bool isMethodCall;
  std::string_view label;
  std::string_view filter;
};

// The label opens the message and the source line follows: "Method chaining found" with
// line_content "$a->b()->c()" gives "Method chaining found - $a->b()->c()".
void validateFunctionCall(PHPCodeValidator& v, std::string_view group, std::string_view rule,
                          const FunctionCallCheck& check) {
  v.checkRows(group, rule, check.isMethodCall ? "DataSetMethodCall" : "DataSetFunctionCall",
              check.filter, prefixed(std::string(check.label) + " - ", "line_content"));
}

// Fixes the group, table and message column, so a caller names just the rule and the filter.
void validateIfCondition(PHPCodeValidator& v, std::string_view rule, std::string_view filter) {
  v.checkRows("if_statement", rule, "DataSetIfCondition", filter, columnText("code"));
}

// The same arrangement for loops, under the group loop_statement.
void validateLoopCondition(PHPCodeValidator& v, std::string_view rule, std::string_view filter) {
  v.checkRows("loop_statement", rule, "DataSetLoopCondition", filter, columnText("code"));
}

// One filter term per value, joined with " OR ".
std::string anyOf(std::string_view column, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::string_view value : values) {
    // The separator is added once out holds a term, so the filter never starts with OR. An empty
    // list would give an empty filter, which is what blockInterfaces passes to set no condition.
    if (!out.empty()) out += " OR ";
    out += std::string(column) + "=" + quoted(value);
  }
  return out;
}

// The name of the file without folder and extension (its last four characters).
std::string baseNameOf(std::string_view fileName) {
  size_t slash = fileName.rfind('/');
  std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // The cut is by length, not by looking for a dot, so it fits extensions of three letters:
  // "src/User.php" becomes "User.php" and then "User". A name shorter than four characters gives
  // an empty text instead of wrapping the unsigned subtraction.
  return std::string(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
}

// Compares the types declared in one file with its base name. Value 1 demands the same name, value
// 2 demands that the type name begins with the base name, and other values report nothing. Case
// matters in both. For the base name "User", value 1 reports "UserRole", while value 2 accepts
// "UserRole" and reports "AdminUser".
void checkTypesInFile(PHPCodeValidator& v, std::string_view typeName, std::int32_t value,
                      const DataSetBase& types, const TableRowIndex& typesByFile,
                      std::int64_t fileId, const std::string& baseName) {
  constexpr std::string_view group = "file";
  constexpr std::string_view rule = "require_file_type_check";
  const int nameField = types.fieldIndex("name");
  for (RowId row : typesByFile.rows(fileId)) {
    std::string_view name = types.textAt(row, nameField);
    if (value == 1 && name != baseName) {
      v.addResult(group, rule, types, row,
                  std::string(typeName) + " " + std::string(name) + " <> filename");
    } else if (value == 2 && name.substr(0, baseName.size()) != baseName) {
      // A type name shorter than the base name ends up here too: substr then returns the whole
      // name, which cannot be equal.
      v.addResult(group, rule, types, row,
                  "Postfix of " + std::string(typeName) + " " + std::string(name) +
                      " not equal to filename");
    }
  }
}

// Reports every row of a table whose `field` equals `word` in any case, with the row's
// `msgField` as the message. The table is asked for only when the rule is in use, so an
// unused rule reads nothing.
void reportRowsWhereTextIs(PHPCodeValidator& v, std::string_view group, std::string_view rule,
                           const std::function<DataSetBase&()>& tableOf, const std::string& field,
                           std::string_view word, const std::string& msgField) {
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& table = tableOf();
  v.raiseOnStartValidationEvent(group, rule, &table);
  // Both positions are resolved before the walk, so no row costs a lookup by name.
  const int matchField = table.fieldIndex(field);
  const int messageField = table.fieldIndex(msgField);
  v.walk(table, [&](RowId row) {
    // The whole text has to match apart from case: "THROW" equals "throw", but "throw new" does
    // not.
    if (!text::equalsIgnoreCase(table.textAt(row, matchField), word)) return;
    v.addResult(group, rule, table, row, table.textAt(row, messageField));
  });
}

}  // namespace

// ---- files ----

void requireDeclareStrictTypes(PHPCodeValidator& v) {
  v.checkRows("file", "require_declare_strict_types", "DataSetFile",
              "has_declare_strict_types=false", Fixed{"Declaration not found"});
}

void blockShortOpenTag(PHPCodeValidator& v) {
  // The file row already carries this fact as a flag, so the check selects rows and does not read
  // the source.
  v.checkRows("file", "block_short_open_tag", "DataSetFile", "has_short_open_tag=true",
              Fixed{"PHP short open tag found"});
}

void blockPHPCloseTag(PHPCodeValidator& v) {
  v.checkRows("file", "block_close_tag", "DataSetFile", "has_close_tag=true",
              Fixed{"PHP close tag found"});
}

// Compares declared type names with the file name, at a strictness set by the rule's value.
// Indexes by file_id are built once for classes, enums, interfaces and traits, so the walk over
// the files finds the types of a file without scanning four tables again. Value 1 also limits a
// file to one type; value 2 checks names alone.
void requireFileTypeCheck(PHPCodeValidator& v) {
  constexpr std::string_view group = "file";
  constexpr std::string_view rule = "require_file_type_check";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& files = *v.getDataSet(group);
  v.raiseOnStartValidationEvent(group, rule, &files);
  // Ties a type table to an index over that same table. Row ids from byFile have a meaning in this
  // table and no other, so both must be built from the same data set.
  struct TypeTable {
    std::string_view kind;
    DataSetBase& table;
    TableRowIndex byFile;
  };
  // Kinds as the messages spell them.
  TypeTable typeTables[] = {
      {"Class", v.dataSet("DataSetClass"), {v.dataSet("DataSetClass"), "file_id"}},
      {"Enum", v.dataSet("DataSetEnum"), {v.dataSet("DataSetEnum"), "file_id"}},
      {"Interace", v.dataSet("DataSetInterface"), {v.dataSet("DataSetInterface"), "file_id"}},
      {"Trait", v.dataSet("DataSetTrait"), {v.dataSet("DataSetTrait"), "file_id"}},
  };
  const std::int32_t value = v.getValueAsInteger(group, rule);
  const int idField = files.fieldIndex("id");
  const int nameField = files.fieldIndex("name");
  const int typeCountField = files.fieldIndex("type_count");
  v.walk(files, [&](RowId row) {
    // Under value 1 a file with several types gets this single result and its names are not
    // compared: a type_count of 3 yields one result, not one for each differing name.
    if (value == 1 && files.integerAt(row, typeCountField) > 1) {
      v.addResult(group, rule, files, row, "More then one type declared in file");
      return;
    }
    const std::string baseName = baseNameOf(files.textAt(row, nameField));
    const std::int64_t fileId = files.integerAt(row, idField);
    for (const TypeTable& types : typeTables)
      checkTypesInFile(v, types.kind, value, types.table, types.byFile, fileId, baseName);
  });
}

// ---- function calls ----

void blockMethodChaining(PHPCodeValidator& v) {
  validateFunctionCall(v, "method_call", "block_method_chaining",
                       {true, "Method chaining found", "is_chained=true"});
}

void blockNullSaveOperator(PHPCodeValidator& v) {
  validateFunctionCall(v, "method_call", "block_null_save_operator",
                       {true, "Null save operator found", "has_null_save_operator=true"});
}

void blockRegExpFunctions(PHPCodeValidator& v) {
  // The rule belongs to the group method_call, but the false here makes it look at plain function
  // calls.
  validateFunctionCall(v, "method_call", "block_regexp_functions",
                       {false, "Regexp function found", "is_reg_exp=true"});
}

// The rule covers both kinds of call, so the check runs twice under the same group and rule, first
// over function calls and then over method calls.
void blockAnonymousFunctionAsArgument(PHPCodeValidator& v) {
  for (bool isMethodCall : {false, true})
    validateFunctionCall(v, "method_call", "block_anonymous_function_as_argument",
                         {isMethodCall, "Anonymous function found", "has_anonymous_function=true"});
}

// Makes the same two passes as blockAnonymousFunctionAsArgument, selecting on has_function_call
// instead.
void blockFunctionCallAsArgument(PHPCodeValidator& v) {
  for (bool isMethodCall : {false, true})
    validateFunctionCall(v, "method_call", "block_function_call_as_argument",
                         {isMethodCall, "Function call found", "has_function_call=true"});
}

// ---- error handling ----

void blockThrowException(PHPCodeValidator& v) {
  reportRowsWhereTextIs(v, "error_handling", "block_throw_exception",
                        [&]() -> DataSetBase& { return v.dataSet("DataSetErrorHandling"); },
                        "error_handling_type", "throw", "code");
}

// The message names the extending class, not its parent. Since the whole parent name must match, a
// class whose extends_class_name is "RuntimeException" is not reported.
void blockExtendedExceptions(PHPCodeValidator& v) {
  reportRowsWhereTextIs(v, "error_handling", "block_extended_exceptions",
                        [&]() -> DataSetBase& { return *v.getDataSet("class"); }, "extends_class_name",
                        "exception", "name");
}

// The same table also serves the checks for throw and trigger_error, so the type filter is what
// limits this rule to try.
void blockTryCatch(PHPCodeValidator& v) {
  v.checkRows("error_handling", "block_try_catch", "DataSetErrorHandling",
              "error_handling_type=" + quoted("try"), Fixed{""});
}

// In PHP user_error is an alias of trigger_error, so both names have to be selected or the alias
// would slip past the rule.
void blockTriggerError(PHPCodeValidator& v) {
  v.checkRows("error_handling", "block_trigger_error", "DataSetErrorHandling",
              "error_handling_type=" + quoted("trigger_error") +
                  " OR error_handling_type=" + quoted("user_error"),
              Fixed{""});
}

// ---- strings ----

void blockDoctypeString(PHPCodeValidator& v) {
  // Heredoc and nowdoc are PHP's two block string forms. The message is the string's own value.
  v.checkRows("string", "block_doctype_string", "DataSetString",
              "type=" + quoted("heredoc") + " or type=" + quoted("nowdoc"), columnText("value"));
}

void blockMultiLineString(PHPCodeValidator& v) {
  v.checkRows("string", "block_multi_line_string", "DataSetString", "is_multi_line=true",
              Fixed{""});
}

// ---- conditions ----

void blockArithmeticOperatorInCondition(PHPCodeValidator& v) {
  validateIfCondition(v, "block_arithmetic_operator_in_condition",
                      "has_numerical_expression=true");
}

void blockStringOperatorInCondition(PHPCodeValidator& v) {
  validateIfCondition(v, "block_string_operator_in_condition", "has_string_expression=true");
}

void blockAssignInCondition(PHPCodeValidator& v) {
  validateIfCondition(v, "block_assign_in_condition", "has_assign=true");
}

void requireIfStatementBrackets(PHPCodeValidator& v) {
  validateIfCondition(v, "require_if_statement_brackets", "has_brackets=false");
}

// The empty filter sets no condition: a row in this table is itself the finding. The rule is
// listed under if_statement although it reads a table of its own.
void blockTernaryOperator(PHPCodeValidator& v) {
  v.checkRows("if_statement", "block_ternary_operator", "DataSetTernaryOperator", {},
              columnText("code"));
}

void requireLoopStatementBrackets(PHPCodeValidator& v) {
  validateLoopCondition(v, "require_loop_statement_brackets", "has_brackets=false");
}

// ---- arguments and properties ----

void requireTypeDeclaration(PHPCodeValidator& v, std::string_view groupName) {
  // Both columns must be empty for a result, so a type given just in a doc comment satisfies this
  // rule; blockDocCommentDeclaration deals with that case. dataSetNameOf turns the group into a
  // table name, which lets one check serve several groups as long as their tables have these
  // columns.
  v.checkRows(groupName, "require_type_declaration", PHPCodeValidator::dataSetNameOf(groupName),
              "type=" + quoted("") + " and doc_comment_type=" + quoted(""),
              prefixed("No type found for ", "name"));
}

// The native type is not part of the filter, so a doc comment type is reported even when the
// declaration has a type as well.
void blockDocCommentDeclaration(PHPCodeValidator& v, std::string_view groupName) {
  v.checkRows(groupName, "block_doc_comment_type_declaration", PHPCodeValidator::dataSetNameOf(groupName),
              "doc_comment_type<>" + quoted(""),
              prefixed("Found doccomment declaration for " + std::string(groupName) + " ", "name"));
}

// Walks the methods but reports their arguments. The flag on the method narrows the walk, and the
// flag on each argument then picks out the ones to report.
void blockAnonymousArgumentTypesForPublicMethod(PHPCodeValidator& v) {
  constexpr std::string_view group = "function_argument";
  constexpr std::string_view rule = "block_anonymous_argument_types_for_public_method";
  // The check stops after the method at which its results first exceed this.
  constexpr int kMaxResults = 100;
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& methods = *v.getDataSet("method");
  // Set before the start event, so the table handed over with the event is already limited to the
  // methods to be walked.
  v.filter(methods, "access=" + quoted("public") + " and has_anonymous_type_argument=true");
  v.raiseOnStartValidationEvent(group, rule, &methods);
  DataSetBase& arguments = *v.getDataSet("function_argument");
  // A method's arguments are those it owns ("M" + its id).
  const TableRowIndex argumentsByOwner(arguments, "owner_code");
  const int idField = methods.fieldIndex("id");
  const int anonymousField = arguments.fieldIndex("is_anonymous_type");
  const int typeField = arguments.fieldIndex("type");
  const int docTypeField = arguments.fieldIndex("doc_comment_type");
  const int nameField = arguments.fieldIndex("name");
  int resultCount = 0;
  std::string ownerCode;
  v.walk(methods, [&](RowId row) {
    // The method with id 12 is looked up as "M12".
    ownerCode = "M" + rule_text::toString(methods.integerAt(row, idField));
    for (RowId argument : argumentsByOwner.rows(ownerCode)) {
      // The method's flag does not say which argument is anonymous, so the ones with an ordinary
      // type are passed over here.
      if (!arguments.booleanAt(argument, anonymousField)) continue;
      v.addResult(group, rule, arguments, argument,
                  "Anonymous type \"" +
                      std::string(textOrElse(arguments, argument, typeField, docTypeField)) +
                      "\" found for argument " + std::string(arguments.textAt(argument, nameField)));
      ++resultCount;
    }
    // Returning false ends the walk. The test comes after all arguments of a method, so its
    // results stay together and the total may pass the limit: 99 results plus a method with 3 more
    // makes 102 and stops, while exactly 100 goes on.
    return resultCount <= kMaxResults;
  });
}

// ---- function results ----

void requireResultType(PHPCodeValidator& v) {
  // Magic methods are left out, and a result type given in a doc comment is enough to pass.
  // Without the last term such methods would be reported here.
  v.checkRows("function_result", "require_result_type", "DataSetMethod",
              "is_magic=0 AND result_type=" + quoted("") + " AND doc_comment_result_type=" +
                  quoted(""),
              columnText("name"));
}

// Looks at the doc comment alone, so a method with a native result type as well is still reported.
void blockDocCommentResultTypeDeclaration(PHPCodeValidator& v) {
  v.checkRows("function_result", "block_doc_comment_result_type_declaration", "DataSetMethod",
              "doc_comment_result_type<>" + quoted(""), columnText("name"));
}

// Judges just the returns whose return_type is "var": returning $data gives "Found $data",
// returning $result passes. Other kinds of return are not this rule's concern.
void requireResultName(PHPCodeValidator& v) {
  v.checkRows("function_result", "require_result_name", "DataSetReturnStatement",
              "return_type=" + quoted("var") + " and var_name<>" + quoted("$result"),
              prefixed("Found ", "var_name"));
}

// Selects on a different return_type than requireResultName, so one return statement cannot be
// reported by both rules.
void blockResultExpresion(PHPCodeValidator& v) {
  v.checkRows("function_result", "block_result_expresion", "DataSetReturnStatement",
              "return_type=" + quoted("expression"), prefixed("Found expression ", "code"));
}

// The message comes from a lambda because TextOf reads a single column, while here an empty
// result_type has to fall back to doc_comment_result_type.
void blockAnonymousResultTypesForPublicMethod(PHPCodeValidator& v) {
  v.checkRows("function_result", "block_anonymous_result_types_for_public_method",
              "DataSetMethod",
              "access=" + quoted("public") + " and has_anonymous_return_type=true",
              [](const DataSetBase& methods, RowId row) {
                return "Found anonymous result type: " +
                       std::string(textOrElse(methods, row, methods.fieldIndex("result_type"),
                                              methods.fieldIndex("doc_comment_result_type")));
              });
}

// ---- namespaces ----

void blockNameSpaces(PHPCodeValidator& v) {
  constexpr std::string_view group = "namespace";
  constexpr std::string_view rule = "block_namespaces";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& nameSpaces = *v.getDataSet("namespace");
  v.raiseOnStartValidationEvent(group, rule, &nameSpaces);
  DataSetBase& usages = *v.getDataSet("namespace_usage");
  // Results are attached to the usages, not to the namespace: a namespace with three usage rows
  // gives three results with the same message, and one without usage rows gives none.
  const TableRowIndex usagesByNameSpace(usages, "namespace_nr");
  const int idField = nameSpaces.fieldIndex("id");
  const int nameField = nameSpaces.fieldIndex("name");
  v.walk(nameSpaces, [&](RowId row) {
    std::string_view name = nameSpaces.textAt(row, nameField);
    // Usages filed under this name bring no result. The hyphens keep it apart from real
    // namespaces, since PHP does not allow a hyphen in a name.
    if (name == "-global-") return;
    const std::string msg = "Namespace found: " + std::string(name);
    for (RowId usage : usagesByNameSpace.rows(nameSpaces.integerAt(row, idField)))
      v.addResult(group, rule, usages, usage, msg);
  });
}

// ---- classes, interfaces, traits ----

void blockStdClass(PHPCodeValidator& v) {
  // Reads object creations, not class declarations, although the group is class. The two checks
  // below use the same table.
  v.checkRows("class", "block_stdclass", "DataSetObjectCreate",
              "create_object_class_name=" + quoted("stdClass"), columnText("code"));
}

void requireClassParentheses(PHPCodeValidator& v) {
  v.checkRows("class", "require_class_parentheses", "DataSetObjectCreate", "has_parentheses=false",
              columnText("code"));
}

void blockVarCreate(PHPCodeValidator& v) {
  v.checkRows("class", "block_var_create", "DataSetObjectCreate", "is_var=true",
              columnText("create_object_class_name"));
}

// For a group other than class or trait this returns before checkRows, so it produces no results.
void blockUseOfInterfaces(PHPCodeValidator& v, std::string_view groupName) {
  if (groupName != "class" && groupName != "trait") return;
  v.checkRows(groupName, "block_use_of_interfaces", PHPCodeValidator::dataSetNameOf(groupName), "interface_count > 0",
              prefixed("Found implements interface in " + std::string(groupName) + " ", "name"));
}

// No group is turned away here, so the caller must pass one whose table has a trait_count column.
void blockUseOfTraits(PHPCodeValidator& v, std::string_view groupName) {
  v.checkRows(groupName, "block_use_of_traits", PHPCodeValidator::dataSetNameOf(groupName), "trait_count > 0",
              prefixed("Found use trait in " + std::string(groupName) + " ", "name"));
}

// Goes through the classes twice: first to collect the abstract ones, then to look up the parent
// of each class that has one. A parent that does not appear in the table is not in the set either
// and therefore counts as not abstract.
void requireParentClassIsAbstract(PHPCodeValidator& v) {
  constexpr std::string_view group = "class";
  constexpr std::string_view rule = "require_parent_class_is_abstract";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& classes = *v.getDataSet("class");
  v.raiseOnStartValidationEvent(group, rule, &classes);
  const int nameSpaceField = classes.fieldIndex("namespace");
  const int nameField = classes.fieldIndex("name");
  const int abstractField = classes.fieldIndex("is_abstract");
  const int extendsNameSpaceField = classes.fieldIndex("extends_namespace");
  const int extendsField = classes.fieldIndex("extends_class_name");
  // Namespace and name joined, compared without regard to case.
  std::unordered_set<std::string> abstractClasses;
  // This pass must come before the filter below. That filter keeps classes with a parent, so an
  // abstract base class that extends nothing would be missing from the set and its children would
  // be reported.
  for (int i = 0, count = classes.recordCount(); i < count; ++i) {
    const RowId row = classes.rowAt(i);
    if (!classes.booleanAt(row, abstractField)) continue;
    // The walk below builds its lookup key in the same way, so both must change together.
    // Namespace "App" and name "Base" give "appbase", which is also what a child with
    // extends_namespace "App" and extends_class_name "base" looks for.
    abstractClasses.insert(text::toLowerAscii(std::string(classes.textAt(row, nameSpaceField)) +
                                              std::string(classes.textAt(row, nameField))));
  }
  // A class without a parent has nothing to check. Left in, it would look up an empty name, find
  // nothing and be reported.
  v.filter(classes, "extends_class_name <> " + quoted(""));
  v.walk(classes, [&](RowId row) {
    std::string_view parent = classes.textAt(row, extendsField);
    const std::string key =
        text::toLowerAscii(std::string(classes.textAt(row, extendsNameSpaceField)) +
                           std::string(parent));
    if (abstractClasses.count(key)) return;
    v.addResult(group, rule, classes, row,
                "Parent class " + std::string(parent) + " of class " +
                    std::string(classes.textAt(row, nameField)) + " is not abstract");
  });
}

// Like blockTraits, this passes no condition: the existence of a row is what gets reported.
void blockInterfaces(PHPCodeValidator& v) {
  v.checkRows("interface", "block_interfaces", "DataSetInterface", {},
              prefixed("Found interface: ", "name"));
}

void blockTraits(PHPCodeValidator& v) {
  v.checkRows("trait", "block_traits", "DataSetTrait", {}, prefixed("Found trait: ", "name"));
}

// ---- methods ----

void blockPropertyGetAndSetMethods(PHPCodeValidator& v) {
  constexpr std::string_view group = "method";
  constexpr std::string_view rule = "block_property_get_and_set_methods";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  DataSetBase& methods = *v.getDataSet("method");
  // The flags give candidates, not results. A method is reported when the walk also finds a
  // property of the matching name in the same object.
  v.filter(methods, "(is_set=" + quoted("1") + ") OR (is_get=" + quoted("1") + ")");
  v.raiseOnStartValidationEvent(group, rule, &methods);
  DataSetBase& properties = *v.getDataSet("property");
  // Namespace, object type, object name and name of a property, lower-cased, so the
  // lookup compares them ASCII case-insensitively as a table filter does.
  auto key = [](std::string_view nameSpace, std::string_view objectType,
                std::string_view objectName, std::string_view name) {
    std::string k = text::toLowerAscii(nameSpace);
    // The zero character keeps neighbouring parts apart. Without it "ab" followed by "c" and "a"
    // followed by "bc" would give the same key.
    k += '\0';
    k += text::toLowerAscii(objectType);
    k += '\0';
    k += text::toLowerAscii(objectName);
    k += '\0';
    k += text::toLowerAscii(name);
    return k;
  };
  // A multiset keeps duplicates, because the number of equal properties decides how many results a
  // method gets in the walk below: none for no match, two for two.
  std::unordered_multiset<std::string> propertyKeys;
  {
    const int ns = properties.fieldIndex("namespace"), ot = properties.fieldIndex("object_type"),
              on = properties.fieldIndex("object_name"), nm = properties.fieldIndex("name");
    for (int i = 0, count = properties.recordCount(); i < count; ++i) {
      const RowId row = properties.rowAt(i);
      propertyKeys.insert(key(properties.textAt(row, ns), properties.textAt(row, ot),
                              properties.textAt(row, on), properties.textAt(row, nm)));
    }
  }
  const int ns = methods.fieldIndex("namespace"), ot = methods.fieldIndex("object_type"),
            on = methods.fieldIndex("object_name"), nm = methods.fieldIndex("name");
  v.walk(
      methods,
      [&](RowId row) {
        std::string_view name = methods.textAt(row, nm);
        const std::string lower = text::toLowerAscii(name);
        const bool hasUnderscore = lower.starts_with("get_") || lower.starts_with("set_");
        // "getName" skips 3 characters and "get_name" skips 4, and both lead to "$name". The
        // minimum keeps the start within the text, since substr throws when it lies past the end:
        // the name "go" leaves just "$".
        const size_t skip = std::min(lower.size(), size_t{hasUnderscore ? 4u : 3u});
        const std::string propertyName = "$" + lower.substr(skip);
        const size_t matches = propertyKeys.count(
            key(methods.textAt(row, ns), methods.textAt(row, ot), methods.textAt(row, on),
                propertyName));
        for (size_t i = 0; i < matches; ++i)
          v.addResult(group, rule, methods, row,
                      "Property set and get methods not allowed, found " + std::string(name));
      },
      false);
}

void blockStaticMethods(PHPCodeValidator& v) {
  v.checkRows("method", "block_static_methods", "DataSetMethod", "is_static=true",
              columnText("name"));
}

// One check serves five rules: the table maps the rule name to the method it blocks, so
// "block_magic__call_static" leads to "__callStatic". A rule name that is not listed leaves
// blocked empty and takes the same exit as an unused rule.
void blockMagicMethod(PHPCodeValidator& v, std::string_view groupName, std::string_view ruleName) {
  struct MagicMethod {
    std::string_view rule;
    std::string_view method;
  };
  static constexpr MagicMethod kMagicMethods[] = {
      {"block_magic__get", "__get"},       {"block_magic__set", "__set"},
      {"block_magic__call", "__call"},     {"block_magic__invoke", "__invoke"},
      {"block_magic__call_static", "__callStatic"},
  };
  std::string_view blocked;
  for (const MagicMethod& magic : kMagicMethods)
    if (magic.rule == ruleName) blocked = magic.method;
  if (v.ruleNotUsed(groupName, ruleName) || blocked.empty()) {
    v.raiseOnStartValidationEvent(groupName, ruleName, nullptr);
    return;
  }
  DataSetBase& methods = *v.getDataSet("method");
  // Narrows the walk to magic methods in general; the name test in the loop then picks the one
  // this rule blocks.
  v.filter(methods, "is_magic=true");
  v.raiseOnStartValidationEvent(groupName, ruleName, &methods);
  const int nameField = methods.fieldIndex("name");
  v.walk(methods, [&](RowId row) {
    std::string_view name = methods.textAt(row, nameField);
    // PHP method names do not depend on case, so "__GET" is the same method as "__get". The
    // message keeps the spelling found in the row.
    if (text::equalsIgnoreCase(name, blocked)) v.addResult(groupName, ruleName, methods, row, name);
  });
}

void requireVisibilityDeclaration(PHPCodeValidator& v, std::string_view groupName) {
  std::string filter = "has_access_modifier=false";
  // Class constants only.
  if (groupName == "constant") filter += " and object_type=" + quoted("C");
  // The group name doubles as the first word of the message: group "method" with the name "run"
  // gives "method run".
  v.checkRows(groupName, "require_visibility_declaration", PHPCodeValidator::dataSetNameOf(groupName), filter,
              prefixed(std::string(groupName) + " ", "name"));
}

// ---- properties ----

void blockAnonymousTypeForProperty(PHPCodeValidator& v) {
  // The message needs several columns, so a lambda builds it. An empty type with doc_comment_type
  // "array" on the property $list gives: Found "array" for property: $list.
  v.checkRows("property", "block_anonymous_type_for_property", "DataSetProperty",
              "is_anonymous_type=true", [](const DataSetBase& properties, RowId row) {
                return "Found \"" +
                       std::string(textOrElse(properties, row, properties.fieldIndex("type"),
                                              properties.fieldIndex("doc_comment_type"))) +
                       "\" for property: " +
                       std::string(properties.textAt(row, properties.fieldIndex("name")));
              });
}

void blockStaticProperties(PHPCodeValidator& v) {
  v.checkRows("property", "block_static_properties", "DataSetProperty", "is_static=true",
              prefixed("Found static property: ", "name"));
}

// In PHP var is the older way to declare a public property. The message is fixed and does not name
// the property.
void blockVarPropertyDeclaration(PHPCodeValidator& v) {
  v.checkRows("property", "block_var_property_declaration", "DataSetProperty", "is_var=true",
              Fixed{"Private,protected keyword required, found \"var\""});
}

// PHP declares a promoted property in the constructor's argument list, so the rows come from the
// argument table although the rule belongs to the group property.
void blockPromotedProperty(PHPCodeValidator& v) {
  v.checkRows("property", "block_promoted_property", "DataSetArgument",
              "is_promoted_property=true", prefixed("Promoted property argument found for ", "name"));
}

// ---- variables ----

void blockGlobals(PHPCodeValidator& v) {
  // Rows stand for usages, so the same variable name can be reported more than once.
  v.checkRows("var", "block_globals", "DataSetVarUsage", "is_global=true", columnText("name"));
}

// One dimension passes; a row with array_dimensions of 2 is the first to be reported.
void blockMultiDimensionalArray(PHPCodeValidator& v) {
  v.checkRows("var", "block_multi_dimensional_array", "DataSetVarUsage", "array_dimensions > 1",
              columnText("name"));
}

// ---- other ----

void blockDebugStatements(PHPCodeValidator& v) {
  // Which functions count as debug statements is decided by a flag on the row, unlike the two
  // checks below, which list the names here.
  v.checkRows("other", "block_debug_statements", "DataSetFunctionCall", "is_debug_statement=true",
              columnText("function_name"));
}

// echo and print are language constructs in PHP, not functions, so this check depends on the call
// table having rows for them under these names.
void blockPrintStatements(PHPCodeValidator& v) {
  v.checkRows("other", "block_print_statements", "DataSetFunctionCall",
              anyOf("function_name", {"print", "printf", "vprintf", "echo", "flush"}),
              columnText("function_name"));
}

// A row is selected when its function_name equals one of the five names. To cover another
// function, add its name to this list.
void blockCommandExectueStatements(PHPCodeValidator& v) {
  v.checkRows("other", "block_command_execute_statements", "DataSetFunctionCall",
              anyOf("function_name", {"exec", "shell_exec", "passthru", "system", "proc_open"}),
              columnText("function_name"));
}

}  // namespace qm::rules::file_statement_rules
