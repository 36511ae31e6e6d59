/*
 * Holds the snapshot's tables and columns as data and turns them into SQL for MySQL and SQLite.
 * The table list is built once, on first use, and lookups hand out pointers into it, so a found
 * table or column stays valid while the program runs. The CREATE, DROP and index statements are
 * derived from the same definitions, with `id` treated apart because the SQL tables have it even
 * where the list omits it. The index lists name columns of these tables, so a renamed column has
 * to be changed in both places. Nothing here runs a statement: the functions return text for the
 * caller to execute in the order given.
 */
#include "store/snapshot_schema.h"

#include "support/text.h"

#include <algorithm>

namespace qm::store {

namespace {

// These short helpers keep the table list readable. Only S takes a size, which sqlTypeOf turns
// into the varchar length; the others store 0, which nothing here reads.
ColumnDef A(std::string name) { return {std::move(name), ColumnType::AutoInc, 0}; }
ColumnDef I(std::string name) { return {std::move(name), ColumnType::Integer, 0}; }
ColumnDef S(std::string name, int size) { return {std::move(name), ColumnType::String, size}; }
ColumnDef B(std::string name) { return {std::move(name), ColumnType::Boolean, 0}; }
ColumnDef F(std::string name) { return {std::move(name), ColumnType::Float, 0}; }
ColumnDef M(std::string name) { return {std::move(name), ColumnType::Memo, 0}; }

TableDef table(std::string dataSetName, std::string tableName, std::vector<ColumnDef> columns) {
  return {std::move(dataSetName), std::move(tableName), std::move(columns)};
}

// For a table whose first columns are shared with other code: `head` is taken by value, so
// appending `rest` changes a copy and never the shared list behind it.
TableDef table(std::string dataSetName, std::string tableName, std::vector<ColumnDef> head,
               std::vector<ColumnDef> rest) {
  head.insert(head.end(), rest.begin(), rest.end());
  return table(std::move(dataSetName), std::move(tableName), std::move(head));
}

// Runs inside the initialisation of the static in snapshotTables, so it must not call
// snapshotTables, findTable or fileStageIndexes: entering that initialisation again is undefined
// behaviour. Column order matters, as RowBuilder counts positions by it and an `id` has to come
// first for hasIdInMemory to see it. Table names must be unique, because findTable stops at the
// first match.
std::vector<TableDef> buildTables() {
  std::vector<TableDef> tables;
  tables.push_back(table("DataSetDir", "dir", {
      A("id"), S("name", 255), S("dir_name", 255), S("name_case", 1), I("name_word_count"),
      I("level"), B("is_vendor"), I("size"), I("line_count"), I("file_count"),
      I("namespace_count"), I("function_count"), I("method_count"), I("class_count"),
      I("enum_count"), I("interface_count"), I("trait_count"), I("total_token_count")}));
  // This table has a `file_id` column of its own, yet fileStageIndexes leaves it out of the
  // `file_id` indexes by name. Its `name` and `dir_name` are compared with case, see
  // isBinaryPathColumn.
  tables.push_back(table("DataSetFile", "file", {
      A("id"), S("name", 255), S("name_case", 1), I("name_word_count"), S("md5", 255), I("level"),
      B("is_vendor"), I("line_count"), I("size"), S("namespace", 255),
      B("has_declare_strict_types"), S("dir_name", 255), I("file_id"), I("space_count"),
      I("function_count"), I("method_count"), I("class_count"), I("enum_count"),
      I("interface_count"), I("trait_count"), I("type_count"), I("total_token_count"),
      I("logic_token_count"), F("structure_logic_factor"),
      I("control_flow_statement_condition_count"), I("token_surface"), I("elapsed_milliseconds"),
      B("has_short_open_tag"), B("has_close_tag"), I("close_tag_line_nr"), I("close_tag_char_nr")}));
  tables.push_back(table("DataSetFileError", "file_error", {
      A("id"), S("name", 255), S("error_msg", 255), S("md5", 255), I("size"), B("is_vendor")}));
  // `id` is a plain integer in this definition, but sqlColumns replaces it by an AutoInc one, and
  // both CREATE TABLE writers skip it and write their own key column.
  tables.push_back(table("DataSetDpc", "dpc", {
      I("id"), S("object_type", 1), S("object_namespace", 255), S("object_name", 255),
      S("dpc_object_type", 1), S("dpc_object_namespace", 255), S("dpc_object_name", 255),
      S("dpc_type", 1), I("dpc_file_id"), I("file_id"), I("line_nr"), I("char_nr")}));
  // The eleven base columns come first, so `dir_name` is at position 11 of the SQL columns,
  // counted from `id` at 0. A column added to nodeBaseColumns moves all that follow here.
  tables.push_back(table("DataSetNode", "node", nodeBaseColumns(), {
      S("dir_name", 255), I("file_def_id"), B("is_validated"),
      B("is_valid"), B("is_visible"), B("has_visible_childs"), I("line_nr"), I("char_nr"),
      I("file_id"), I("code_file_id"), S("access", 10), B("is_abstract"), B("is_final"),
      B("is_magic"), B("is_readonly"), B("is_static"), B("is_unit"), S("__error_msg", 255),
      S("__node_def_path", 255)}));
  // There is no `id` in this list, so hasIdInMemory is false, while the SQL table still gets the
  // key column in front.
  tables.push_back(table("DataSetProject", "project", {
      S("version", 20), S("dir", 255), S("start_date_time", 20), S("end_date_time", 20),
      I("elapsed_time"), B("is_completed"), M("vendor_dirs")}));
  // Without a `file_id` column, this table gets no `idx_file_id` from fileStageIndexes; adding one
  // would create that index too.
  tables.push_back(table("DataSetNameSpace", "name_space", {
      A("id"), S("name", 255), B("is_vendor"), I("line_count"), I("file_count"), I("class_count"),
      I("enum_count"), I("interface_count"), I("trait_count"), I("segment_count")}));
  tables.push_back(table("DataSetNameSpaceUsage", "name_space_usage", {
      S("name", 255), B("is_vendor"), I("namespace_nr"), I("file_id"), I("line_nr"), I("char_nr")}));
  tables.push_back(table("DataSetSummary", "summary", {
      S("name", 20), I("t_value"), I("p_value"), I("v_value"), S("s_value", 255)}));
  // `namespace` and `name` are the columns of the `idx_name__namespace` index, which this table
  // shares with enum, interface and trait; all four need both.
  tables.push_back(table("DataSetClass", "class", {
      A("id"), I("file_id"), I("line_nr"), I("char_nr"), S("namespace", 255), B("has_description"),
      S("description", 255), S("name", 255), S("name_case", 1), I("name_word_count"),
      B("is_vendor"), S("extends_namespace", 255), S("extends_class_name", 255), I("parent_count"),
      I("property_count"), I("public_property_count"), I("protected_property_count"),
      I("private_property_count"), I("static_property_count"), I("method_count"),
      I("public_method_count"), I("protected_method_count"), I("private_method_count"),
      I("static_method_count"), I("interface_count"), I("trait_count"), I("line_count"),
      I("token_count"), I("logic_token_count"), F("structure_logic_factor"),
      I("control_flow_statement_condition_count"), I("token_surface"), I("total_open_brackets"),
      I("max_nesting_depth"), I("if_count"), I("foreach_count"), I("while_count"),
      I("switch_count"), I("for_count"), I("argument_count"), I("var_count"), B("is_abstract"),
      B("is_final"), B("is_readonly"), B("dependency_done"), I("dependency_count"),
      I("related_dependency_count")}));
  tables.push_back(table("DataSetFunction", "function", {
      A("id"), S("owner_code", 100), I("nr"), I("file_id"), S("name", 255), S("name_case", 1),
      I("name_word_count"), B("is_vendor"), B("is_get"), B("is_set"), S("namespace", 255),
      B("has_description"), S("description", 255), I("line_nr"), I("char_nr"),
      S("doc_comment_result_type_namespace", 255), S("doc_comment_result_type", 255),
      B("doc_comment_result_type_is_scalar"), S("result_type_namespace", 255),
      S("result_type", 255), I("result_type_count"), B("result_type_is_scalar"),
      B("is_anonymous_result_type"), I("line_count"), I("token_count"), I("logic_token_count"),
      F("structure_logic_factor"), I("control_flow_statement_condition_count"), I("token_surface"),
      I("total_open_brackets"), I("max_open_brackets"), I("bracket_block_count"),
      I("max_block_bracket_token_count"), I("if_count"), I("foreach_count"), I("while_count"),
      I("switch_count"), I("for_count"), I("argument_count"), B("has_anonymous_type_argument"),
      B("has_anonymous_return_type"), I("var_count"), I("object_create_count"),
      I("doc_comment_param_count"), I("return_statement_count"), I("complexity"),
      B("is_anonymous")}));
  tables.push_back(table("DataSetMethod", "method", {
      A("id"), I("nr"), S("owner_code", 100), I("file_id"), S("name", 255), S("name_case", 1),
      I("name_word_count"), B("is_vendor"), B("is_get"), B("is_set"), S("namespace", 255),
      B("has_description"), S("description", 255), I("line_nr"), I("char_nr"), S("object_type", 1),
      S("object_name", 255), B("is_abstract"), B("is_static"), B("is_final"), B("is_magic"),
      S("access", 100), B("has_access_modifier"), S("doc_comment_result_type_namespace", 255),
      S("doc_comment_result_type", 255), B("doc_comment_result_type_is_scalar"),
      S("result_type_namespace", 255), S("result_type", 255), I("result_type_count"),
      B("result_type_is_scalar"), B("is_anonymous_result_type"), I("line_count"), I("token_count"),
      I("logic_token_count"), F("structure_logic_factor"),
      I("control_flow_statement_condition_count"), I("token_surface"), I("total_open_brackets"),
      I("max_open_brackets"), I("bracket_block_count"), I("max_block_bracket_token_count"),
      I("if_count"), I("foreach_count"), I("while_count"), I("switch_count"), I("for_count"),
      I("argument_count"), B("has_anonymous_type_argument"), B("has_anonymous_return_type"),
      I("var_count"), I("object_create_count"), I("doc_comment_param_count"),
      I("return_statement_count"), I("complexity")}));
  // The column `default` is an SQL keyword, which works only because both CREATE TABLE writers
  // quote column names. The index loop in fileStageIndexes relies on `object_type`, `namespace`,
  // `object_name` and `owner_code` being here.
  tables.push_back(table("DataSetProperty", "property", {
      A("id"), S("name", 255), S("name_case", 1), I("name_word_count"), S("owner_code", 100),
      B("is_vendor"), S("namespace", 255), B("has_description"), S("description", 255),
      I("file_id"), I("line_nr"), I("char_nr"), S("object_type", 1), S("object_name", 255),
      B("is_static"), B("is_readonly"), S("type_namespace", 255), S("type", 255),
      S("type_is_scalar", 255), I("type_count"), S("doc_comment_type", 255),
      S("doc_comment_type_namespace", 255), B("doc_comment_type_is_scalar"), S("default", 255),
      S("access", 10), B("has_access_modifier"), B("is_var"), B("is_anonymous_type"),
      B("is_promoted")}));
  tables.push_back(table("DataSetEnum", "enum", {
      A("id"), S("name", 100), S("name_case", 1), I("name_word_count"), B("name_has_postfix"),
      B("is_vendor"), S("namespace", 255), I("file_id"), I("line_nr"), I("char_nr"),
      B("has_description"), S("description", 255), B("is_backed"), S("enum_type", 6),
      I("interface_count"), I("trait_count"), I("value_count"), I("method_count"), I("line_count"),
      I("token_count"), I("logic_token_count"), F("structure_logic_factor"),
      I("control_flow_statement_condition_count"), I("token_surface"), B("dependency_done"),
      I("dependency_count"), I("related_dependency_count")}));
  tables.push_back(table("DataSetInterface", "interface", {
      A("id"), I("file_id"), I("line_nr"), I("char_nr"), S("name", 100), S("name_case", 1),
      I("name_word_count"), B("name_has_postfix"), B("is_vendor"), S("namespace", 255),
      B("has_description"), S("description", 255), I("extends_interface_count"), I("method_count"),
      I("public_method_count"), I("static_method_count"), I("line_count"), I("token_count"),
      I("argument_count"), B("dependency_done"), I("dependency_count"),
      I("related_dependency_count")}));
  tables.push_back(table("DataSetInterfaceImplement", "interface_implement", {
      S("interface_name", 255), I("class_id"), I("enum_id"), I("trait_id"),
      S("interface_namespace", 255), B("is_vendor")}));
  tables.push_back(table("DataSetTrait", "trait", {
      A("id"), S("name", 255), S("name_case", 1), I("name_word_count"), B("name_has_postfix"),
      B("is_vendor"), I("file_id"), I("line_nr"), I("char_nr"), S("namespace", 255),
      B("has_description"), S("description", 255), I("property_count"), I("method_count"),
      I("public_method_count"), I("static_method_count"), I("trait_count"), I("line_count"),
      I("token_count"), I("logic_token_count"), F("structure_logic_factor"),
      I("control_flow_statement_condition_count"), I("total_open_brackets"),
      I("max_nesting_depth"), I("if_count"), I("foreach_count"), I("while_count"),
      I("switch_count"), I("for_count"), I("argument_count"), I("var_count"), B("dependency_done"),
      I("dependency_count"), I("related_dependency_count")}));
  tables.push_back(table("DataSetTraitUse", "trait_use", {
      S("use_trait_name", 255), I("file_id"), I("line_nr"), I("char_nr"),
      S("use_trait_namespace", 255), I("class_id"), I("enum_id"), I("trait_id")}));
  tables.push_back(table("DataSetArgument", "argument", {
      A("id"), S("name", 255), S("name_case", 1), I("name_word_count"), B("is_vendor"),
      S("namespace", 255), I("file_id"), I("line_nr"), I("char_nr"), S("object_type", 1),
      S("object_name", 255), S("function_name", 255), I("function_nr"), S("owner_code", 100),
      B("is_scalar"), B("is_internal"), S("doc_comment_type_namespace", 255),
      S("doc_comment_type", 255), B("doc_comment_type_is_scalar"), S("type_namespace", 255),
      S("type", 255), B("type_is_scalar"), S("default_type_namespace", 255),
      S("default_type", 255), S("default", 255), B("is_anonymous_type"), B("is_promoted_property"),
      B("is_readonly_property"), I("type_count")}));
  tables.push_back(table("DataSetArgumentType", "argument_type", {
      A("id"), I("function_nr"), I("argument_id"), B("is_vendor"), I("file_id"), I("line_nr"),
      I("char_nr"), B("is_scalar"), B("is_internal"), S("type_namespace", 255), S("type", 255),
      B("type_is_scalar")}));
  // This table has no `namespace` column, so it cannot take the object key that property, method
  // and argument share; its own index starts with `file_id` instead.
  tables.push_back(table("DataSetConst", "const", {
      I("function_nr"), S("name", 100), S("name_case", 1), I("name_word_count"), B("is_vendor"),
      I("file_id"), I("line_nr"), I("char_nr"), S("value", 255), S("access", 10), B("is_magic"),
      B("has_access_modifier"), S("object_type", 1), S("object_name", 255)}));
  tables.push_back(table("DataSetDocCommentParam", "doc_comment_param", {
      I("file_id"), I("line_nr"), I("char_nr"), S("namespace", 255), S("object_type", 1),
      S("object_name", 255), S("function_name", 255), I("function_nr"), S("name", 255),
      B("is_vendor"), S("type", 255), B("has_description"), S("description", 255)}));
  // `name` is the first column here but position 1 in SQL, behind the added `id`. Code that counts
  // columns has to use sqlColumns, not `columns`.
  tables.push_back(table("DataSetVar", "var", {
      S("name", 255), S("name_case", 1), I("name_word_count"), B("is_vendor"), B("is_global"),
      I("array_dimensions"), I("usage_count")}));
  tables.push_back(table("DataSetVarUsage", "var_usage", {
      S("name", 255), B("is_vendor"), B("is_global"), I("function_nr"), S("name_case", 1),
      I("name_word_count"), I("array_dimensions"), I("file_id"), I("line_nr"), I("char_nr")}));
  tables.push_back(table("DataSetString", "string", {
      S("value", 255), I("function_nr"), S("type", 8), B("is_multi_line"), I("file_id"),
      I("line_nr"), I("char_nr"), I("length"), S("object_type", 1), S("object_name", 255),
      S("function_name", 255), B("is_vendor")}));
  tables.push_back(table("DataSetComment", "comment", {
      S("value", 255), I("function_nr"), I("file_id"), I("line_nr"), I("char_nr"), I("length"),
      S("object_type", 1), S("object_name", 255), S("function_name", 255), B("is_vendor")}));
  tables.push_back(table("DataSetObjectCreate", "object_create", {
      S("create_object_class_name", 255), I("function_nr"), S("create_object_namespace", 255),
      I("file_id"), I("line_nr"), I("char_nr"), S("namespace", 255), S("object_type", 1),
      S("object_name", 255), S("function_name", 255), S("var_name", 255), B("is_var"),
      B("is_internal"), B("is_vendor"), B("has_parentheses"), S("code", 255)}));
  tables.push_back(table("DataSetIfCondition", "if_condition", {
      S("code", 255), I("function_nr"), I("file_id"), I("line_nr"), I("char_nr"), I("count"),
      B("has_assign"), B("has_numerical_expression"), B("has_string_expression"),
      B("has_brackets"), I("complexity"), S("object_type", 1), S("object_name", 255),
      S("function_name", 255), B("is_vendor")}));
  tables.push_back(table("DataSetTernaryOperator", "ternary_operator", {
      S("function_name", 255), I("function_nr"), I("file_id"), I("line_nr"), I("char_nr"),
      S("code", 255), I("count"), B("has_assign"), B("has_numerical_expression"),
      B("has_string_expression"), S("object_type", 1), S("object_name", 255), B("is_vendor")}));
  tables.push_back(table("DataSetFunctionCall", "function_call", {
      S("function_name", 255), I("function_nr"), I("file_id"), I("line_nr"), I("char_nr"),
      S("line_content", 255), S("object_type", 1), S("object_name", 255), B("is_reg_exp"),
      B("is_internal"), B("is_vendor"), B("has_anonymous_function"), B("has_function_call"),
      B("is_debug_statement")}));
  tables.push_back(table("DataSetMethodCall", "method_call", {
      S("function_name", 255), I("function_nr"), I("file_id"), I("line_nr"), I("char_nr"),
      S("line_content", 255), S("object_type", 1), S("object_name", 255), B("is_static"),
      B("is_chained"), B("has_null_save_operator"), B("is_vendor"), B("has_anonymous_function"),
      B("is_intern_call"), B("has_function_call")}));
  tables.push_back(table("DataSetInterfaceExtend", "interface_extend", {
      S("extend_interface_name", 255), I("interface_id"), S("extend_interface_namespace", 255)}));
  tables.push_back(table("DataSetErrorHandling", "error_handling", {
      S("error_handling_type", 14), I("file_id"), I("line_nr"), I("char_nr"), B("is_vendor"),
      S("code", 255), S("object_type", 1), S("object_name", 255), S("function_name", 255),
      I("function_nr")}));
  tables.push_back(table("DataSetReturnStatement", "return_statement", {
      S("var_name", 100), B("is_vendor"), S("code", 255), S("return_type", 15), B("has_assign"),
      B("has_numerical_expression"), B("has_string_expression"), B("has_object_create"),
      B("has_anonymous_function"), B("has_function_call"), B("has_method_call"),
      S("object_type", 1), S("object_name", 255), S("function_name", 255), I("function_nr"),
      I("file_id"), I("line_nr"), I("char_nr")}));
  tables.push_back(table("DataSetLoopCondition", "loop_condition", {
      S("loop_type", 8), I("file_id"), I("line_nr"), I("char_nr"), S("object_type", 1),
      S("object_name", 255), S("function_name", 255), S("code", 255), I("count"), B("has_assign"),
      B("has_numerical_expression"), B("has_string_expression"), I("complexity"), I("function_nr"),
      B("has_brackets"), B("is_vendor")}));
  // `id` comes first, so hasIdInMemory is true although the column is a plain integer. `node_data`
  // is a Memo, stored as longtext with no length of its own.
  tables.push_back(table("DataSetValidationResult", "validation_result", {
      I("id"), I("file_id"), S("dir_name", 255), S("file_name", 255), S("name", 255),
      S("error_msg", 255), S("group_name", 255), S("rule_name", 255), S("msg", 255),
      M("node_data"), I("line_nr"), I("char_nr"), B("is_ignored"), I("node_id"), I("node_def_id"),
      S("node_type", 12)}));
  return tables;
}

}  // namespace

// The static is made on the first call, so buildTables can use it whatever the order in which the
// program's files are initialised.
const std::vector<ColumnDef>& nodeBaseColumns() {
  static const std::vector<ColumnDef> columns = {
      I("id"), I("parent_id"), S("__parent_ids", 255), S("__rulename", 25), I("sequence"),
      I("level"), S("node_type", 14), S("name", 255), B("is_required"), B("__accept_all"),
      S("description", 255)};
  return columns;
}

// C++ makes the static once even if several threads call first, and the list is const afterwards.
// That is what lets findTable return, and RowBuilder keep, plain pointers to its elements.
const std::vector<TableDef>& snapshotTables() {
  static const std::vector<TableDef> tables = buildTables();
  return tables;
}

// Goes through the list in order and compares the exact spelling, case included. An unknown name
// gives null, which the caller has to check, as tableOf does before it throws.
const TableDef* findTable(std::string_view tableName) {
  for (const TableDef& t : snapshotTables())
    if (t.tableName == tableName) return &t;
  return nullptr;
}

// The same search by the other name: "DataSetFileError" finds the table that findTable finds as
// "file_error". Null if there is none.
const TableDef* findDataSet(std::string_view dataSetName) {
  for (const TableDef& t : snapshotTables())
    if (t.dataSetName == dataSetName) return &t;
  return nullptr;
}

// Searches only the columns listed in the definition. For a table that lists no `id`, such as var,
// asking for "id" gives null even though the SQL table has that column. The pointer belongs to
// this TableDef and ends with it.
const ColumnDef* TableDef::findColumn(std::string_view name) const {
  for (const ColumnDef& c : columns)
    if (c.name == name) return &c;
  return nullptr;
}

// Looks at the first column only, so an `id` listed further down would not count. An empty column
// list gives false, and that test must come first because front() needs an element.
bool TableDef::hasIdInMemory() const { return !columns.empty() && columns.front().name == "id"; }

// Puts one AutoInc `id` in front and drops the listed one by name, so it never appears twice and
// position 0 is `id` for every table. For var the result starts `id`, `name`, `name_case`; for dpc
// the integer `id` is replaced and `object_type` stays at position 1.
std::vector<ColumnDef> TableDef::sqlColumns() const {
  std::vector<ColumnDef> result{A("id")};
  for (const ColumnDef& c : columns)
    if (c.name != "id") result.push_back(c);
  return result;
}

// Cuts off the prefix by length alone, so the caller has to pass a name that begins with it. A
// name of seven characters or fewer, "DataSet" itself included, gives an empty string.
std::string tableNameOf(std::string_view dataSetName) {
  constexpr size_t prefixLength = 7;  // "DataSet"
  if (dataSetName.size() <= prefixLength) return {};
  std::string_view kind = dataSetName.substr(prefixLength);
  std::string result;
  for (size_t i = 0; i < kind.size(); ++i) {
    // Made unsigned because a plain char may be negative for bytes above 127, which would then
    // pass the test below as if they were capitals.
    const auto c = static_cast<unsigned char>(kind[i]);
    // Capitals sort before 'a' in ASCII, so each gets an underscore, except the first letter,
    // which would otherwise give a leading one. "DataSetFileError" leaves "FileError", becomes
    // "File_Error" and ends as "file_error". Digits also sort before 'a' and are split off in the
    // same way.
    if (i > 0 && c < 'a') result += '_';
    result += kind[i];
  }
  return text::toLowerAscii(result);
}

// One set of type names serves both stores. SQLite derives a column's affinity from words within
// the name: "int(11)" gives INTEGER, "varchar(255)", "char(1)" and "longtext" give TEXT, and
// "float(11,2)" gives REAL. It does not enforce the lengths, whereas MySQL applies them.
std::string sqlTypeOf(const ColumnDef& column) {
  switch (column.type) {
    case ColumnType::AutoInc:
    case ColumnType::Integer:
      return "int(11)";
    case ColumnType::String:
      return "varchar(" + std::to_string(column.size) + ")";
    case ColumnType::Boolean:
      return "char(1)";
    case ColumnType::Float:
      return "float(11,2)";
    case ColumnType::Memo:
      return "longtext";
  }
  return {};
}

// Names the path columns that must keep case in comparisons, since two paths that differ only in
// case can be different files. In SQLite they go without NOCASE. The same column names in other
// tables, such as `dir_name` in node, are not included.
bool isBinaryPathColumn(std::string_view tableName, std::string_view columnName) {
  if (tableName == "dir" || tableName == "file")
    return columnName == "name" || columnName == "dir_name";
  return tableName == "file_error" && columnName == "name";
}

namespace {

// Quoting lets SQL keywords serve as names, such as the column `default`.
std::string sqliteIdent(std::string_view name) { return "\"" + std::string(name) + "\""; }

bool isTextType(ColumnType type) { return type == ColumnType::String || type == ColumnType::Memo; }

// Writes the table with `id` as its first column and primary key, whatever the definition says
// about `id`. The `name` key goes into the statement only for NameKey::Inside; otherwise it has to
// be added by an index statement.
std::string createMySql(const TableDef& table, NameKey nameKey) {
  const std::string lineEnd = "\r\n";
  std::string sql = "CREATE TABLE " + table.tableName + " (" + lineEnd;
  sql += "`id` int(11) unsigned NOT NULL auto_increment," + lineEnd;
  for (const ColumnDef& c : table.columns) {
    if (c.name == "id") continue;
    // Each column line can end with a comma because the PRIMARY KEY line always follows, even for
    // a table with no other column.
    sql += "`" + c.name + "` " + sqlTypeOf(c) + "," + lineEnd;
  }
  sql += "PRIMARY KEY (`id`)" + lineEnd;
  // This key may be absent, so it brings its comma along in front; a comma at the end of the
  // PRIMARY KEY line would be a syntax error without it.
  if (table.hasNameKey() && nameKey == NameKey::Inside) sql += ", KEY `name` (`name`)" + lineEnd;
  sql += lineEnd + ")" + lineEnd + lineEnd;
  return sql;
}

std::string createSqlite(const TableDef& table) {
  std::string sql = "CREATE TABLE " + sqliteIdent(table.tableName) + " (\n";
  // The type has to be spelled INTEGER here: SQLite makes only an "INTEGER PRIMARY KEY" column an
  // alias of its row id, which it fills in when none is given. The "int(11)" of sqlTypeOf would
  // make an ordinary column with an index beside it.
  sql += "\"id\" INTEGER PRIMARY KEY";
  for (const ColumnDef& c : table.columns) {
    if (c.name == "id") continue;
    sql += ",\n" + sqliteIdent(c.name) + " " + sqlTypeOf(c);
    // NOCASE makes comparing and sorting ignore case for the letters A to Z only; other letters
    // still differ by case. An index that names no collation takes that of its column, so lookups
    // through the indexes below follow the same rule.
    if (isTextType(c.type) && !isBinaryPathColumn(table.tableName, c.name))
      sql += " COLLATE NOCASE";
  }
  sql += "\n)";
  return sql;
}

}  // namespace

// IF EXISTS lets the statement run on a new store as well. Dropping a table also drops its
// indexes, so they can be created again under the same names.
std::string dropTableSql(const TableDef& table, db::SqlDialect dialect) {
  switch (dialect) {
    case db::SqlDialect::MySql:
      return "DROP TABLE IF EXISTS " + table.tableName;
    case db::SqlDialect::Sqlite:
      return "DROP TABLE IF EXISTS " + sqliteIdent(table.tableName);
  }
  return {};
}

// The two results are not equal in content: for MySQL the `name` key is inside, while for SQLite
// it is missing, as its CREATE TABLE has no clause for a plain index. createTableStatements adds
// it.
std::string createTableSql(const TableDef& table, db::SqlDialect dialect) {
  switch (dialect) {
    case db::SqlDialect::MySql:
      return createMySql(table, NameKey::Inside);
    case db::SqlDialect::Sqlite:
      return createSqlite(table);
  }
  // Reached only for a value outside the enum. Leaving out a default case lets the compiler warn
  // here when a dialect is added.
  return {};
}

// Returns the statements in the order they have to run: drop, create, then the index on `name`
// where it is a statement of its own, since an index needs its table.
std::vector<std::string> createTableStatements(const TableDef& table, db::SqlDialect dialect, NameKey nameKey) {
  std::vector<std::string> statements{dropTableSql(table, dialect)};
  // SQLite cannot declare the key within CREATE TABLE, so there it is a separate statement
  // whatever `nameKey` says.
  const bool keyApart = dialect == db::SqlDialect::Sqlite || nameKey == NameKey::Apart;
  statements.push_back(dialect == db::SqlDialect::MySql ? createMySql(table, nameKey) : createSqlite(table));
  if (keyApart && table.hasNameKey()) statements.push_back(addIndexSql(nameKeyIndex(table), dialect));
  return statements;
}

std::vector<std::string> createTableStatements(const TableDef& table, const db::DataBase& db, NameKey nameKey) {
  return createTableStatements(table, db.dialect(), nameKey);
}

// The index is called `name` like its column, which matches the key that createMySql writes inside
// the table. In SQLite addIndexSql turns it into "file__name" for the table file.
TableIndex nameKeyIndex(const TableDef& table) { return {table.tableName, {"name", {"name"}}}; }

// Built once from fixed entries and from the table list. It includes tables that are written after
// the file phase: node and dpc have a `file_id` and so get an entry, and planFileTableIndexes
// sorts them out by table name. Entries of one table are not adjacent, so a caller who wants them
// together has to group them.
const std::vector<TableIndex>& fileStageIndexes() {
  static const std::vector<TableIndex> indexes = [] {
    const std::vector<std::string> objectKey{"object_type", "namespace", "object_name"};
    std::vector<TableIndex> list{
        {"dir", {"idx_dir_name", {"dir_name"}}},
        {"file", {"idx_dir_name", {"dir_name"}}},
    };
    // `namespace` leads although the index name puts it second. An index serves searches on its
    // leading columns, so this one helps with a namespace alone or with both, but not with a name
    // alone.
    for (const char* t : {"class", "enum", "interface", "trait"})
      list.push_back({t, {"idx_name__namespace", {"namespace", "name"}}});
    // Both tables have the three object columns and `owner_code`; a column missing from either
    // would show only when the store runs the statement.
    for (const char* t : {"property", "method"}) {
      list.push_back({t, {"idx_object_type__namespace__object_name", objectKey}});
      list.push_back({t, {"idx_owner_code", {"owner_code"}}});
    }
    list.push_back({"argument", {"idx_object_type__namespace__object_name", objectKey}});
    list.push_back({"argument", {"idx_function_nr", {"function_nr"}}});
    list.push_back({"argument", {"idx_owner_code", {"owner_code"}}});
    list.push_back(
        {"const", {"idx_file_id__object_type__object_name", {"file_id", "object_type", "object_name"}}});
    // Taken from the definitions instead of a fixed list, so a new table with a `file_id` gets its
    // index without a change here. The call to snapshotTables is allowed since building that list
    // does not depend on this one.
    for (const TableDef& t : snapshotTables())
      if (t.tableName != "file" && t.hasColumn("file_id"))
        list.push_back({t.tableName, {"idx_file_id", {"file_id"}}});
    return list;
  }();
  return indexes;
}

// Kept out of fileStageIndexes, so a caller that works through that list does not get this index
// and has to add it separately. The `file_id` index of the same table is in that list.
const TableIndex& dpcIndex() {
  static const TableIndex index{
      "dpc",
      {"idx_object_type__object_namespace__object_name",
       {"object_type", "object_namespace", "object_name"}}};
  return index;
}

namespace {

// "add index `name` (`a`, `b`)": one index of a server's ALTER TABLE.
std::string mySqlAddIndexClause(const TableIndex& index) {
  std::string clause = "add index `" + index.index.name + "` (";
  for (size_t i = 0; i < index.index.columns.size(); ++i)
    clause += (i ? ", `" : "`") + index.index.columns[i] + "`";
  return clause + ")";
}

}  // namespace

// MySQL index names count per table, while SQLite's share one space across the database. Hence the
// table name in front: `idx_dir_name` exists for both dir and file and becomes "dir__idx_dir_name"
// and "file__idx_dir_name". Without it the second CREATE INDEX would fail.
std::string addIndexSql(const TableIndex& index, db::SqlDialect dialect) {
  switch (dialect) {
    case db::SqlDialect::MySql:
      return "alter table " + index.tableName + " " + mySqlAddIndexClause(index);
    case db::SqlDialect::Sqlite: {
      std::string sql = "CREATE INDEX " + sqliteIdent(index.tableName + "__" + index.index.name) +
                        " ON " + sqliteIdent(index.tableName) + " (";
      for (size_t i = 0; i < index.index.columns.size(); ++i)
        sql += (i ? ", " : "") + sqliteIdent(index.index.columns[i]);
      return sql + ")";
    }
  }
  return {};
}

std::string addIndexSql(const TableIndex& index, const db::DataBase& db) { return addIndexSql(index, db.dialect()); }

// Gives one statement for MySQL and one per index for SQLite. For MySQL the indexes must all
// belong to one table, because the statement takes its table from the first entry;
// planFileTableIndexes groups them by table beforehand.
std::vector<std::string> addIndexStatements(const std::vector<TableIndex>& indexes, db::SqlDialect dialect) {
  std::vector<std::string> statements;
  // An empty list gives no statements; it has to leave here because front() below needs an
  // element.
  if (indexes.empty()) return statements;
  switch (dialect) {
    case db::SqlDialect::MySql: {
      // One ALTER TABLE for them all: "alter table T add index a (...), add index b (...)".
      std::string sql = "alter table " + indexes.front().tableName + " ";
      // Joined in one statement, the server alters the table once instead of once per index. Two
      // indexes on argument give "alter table argument add index ... (...), add index ... (...)".
      for (size_t i = 0; i < indexes.size(); ++i) sql += (i ? ", " : "") + mySqlAddIndexClause(indexes[i]);
      statements.push_back(std::move(sql));
      return statements;
    }
    case db::SqlDialect::Sqlite:
      // SQLite's CREATE INDEX makes one index at a time, so the result has as many statements as
      // the input has entries, in the same order.
      for (const TableIndex& index : indexes) statements.push_back(addIndexSql(index, dialect));
      return statements;
  }
  return statements;
}

std::vector<std::string> addIndexStatements(const std::vector<TableIndex>& indexes, const db::DataBase& db) {
  return addIndexStatements(indexes, db.dialect());
}

}  // namespace qm::store
