/*
 * Builds a catalogue that tells how each known column is labelled, sized, shown and typed. The
 * constructor walks the list of names and merges several tables keyed by name: visibility sets,
 * type sets, label overrides and value lists. Everything enters the map through insert, which also
 * remembers the item so that addValue can extend it. Lookups return the stored item, and describe
 * falls back to one derived from the name. Adding a column therefore means adding its name to
 * kFieldNames, plus entries in the other tables only where the defaults do not fit.
 */
#include "browse/field_info.h"

#include <set>
#include <vector>

#include "support/text.h"

namespace qm::browse {

namespace {

using Show = FieldInfoColumnShow;

// Every known column, in catalogue order.
const char* const kFieldNames[] = {
    "id", "nr", "error_char_nr", "error_line_nr", "function_nr", "dir_name", "space_count",
    "dependency_done", "return_statement_count", "md5", "file_id", "line_nr", "char_nr", "content",
    "name", "filename", "has_error", "error_msg", "access", "is_readonly", "is_static", "type",
    "class_name", "function_name", "property_count", "method_count", "public_method_count",
    "protected_method_count", "private_method_count", "static_method_count", "total_token_count",
    "total_open_brackets", "if_count", "switch_count", "foreach_count", "while_count", "var_count",
    "for_count", "argument_count", "file_count", "trait_count", "interface_count", "class_count",
    "function_count", "is_abstract", "is_final", "dependency_count", "related_dependency_count",
    "extends", "namespace", "description", "parent_count", "trait_name", "default", "namespace_nr",
    "value", "public_property_count", "protected_property_count", "private_property_count",
    "doc_comment_type", "namespace_count", "is_vendor", "structure_logic_factor", "type_count",
    "logic_token_count", "has_description", "is_anonymous_result_type", "object_create_count",
    "doc_comment_param_count", "has_anonymous_type_argument", "extends_namespace",
    "extends_class_name", "is_var", "is_magic", "doc_comment_result_type",
    "doc_comment_result_type_namespace", "return_type", "result_type_namespace", "is_scalar",
    "is_anonymous_type", "is_promoted_property", "is_internal", "is_multi_line", "has_assign",
    "has_numerical_expression", "has_string_expression", "has_brackets", "line_content",
    "var_name", "has_declare_strict_types", "has_access_modyfier", "array_dimensions",
    "segment_count", "result_type", "is_anonymous", "max_open_brackets", "max_nesting_depth",
    "bracket_block_count", "is_global", "doc_comment_type_namespace", "create_object_class_name",
    "create_object_namespace", "interface_name", "is_chained", "is_method", "is_reg_exp",
    "object_namespace", "object_name", "object_type", "use_trait_name", "use_trait_namespace",
    "has_null_save_operator", "code", "extends_interface_count", "has_access_modifier",
    "max_block_bracket_token_count", "has_anonymous_function", "line_count", "token_count",
    "value_count", "loop_type", "is_intern_call", "has_function_call", "has_method_call",
    "has_object_create", "type_namespace", "has_anonymous_return_type", "count", "size",
    "enum_count", "enum_type", "is_backed", "control_flow_statement_condition_count",
    "static_property_count", "dpc_object_type", "dpc_object_namespace", "dpc_object_name",
    "dpc_type", "class_id", "trait_id", "interface_id", "enum_id", "result_type_is_scalar",
    "doc_comment_result_type_is_scalar", "doc_comment_type_is_scalar", "type_is_scalar",
    "default_type_namespace", "default_type", "length", "elapsed_milliseconds",
    "error_handling_type", "has_parentheses", "is_promoted", "is_readonly_property", "complexity",
    "has_short_open_tag", "has_close_tag", "close_tag_line_nr", "close_tag_char_nr",
    "is_debug_statement", "parent_id", "level", "node_type", "code_type", "file_def_id",
    "is_valid"};

// Together with the next two sets this decides visibility; a name in none of them is shown by
// default and can be switched. A name should stand in one set only, because showOf stops at the
// first match.
const std::set<std::string_view> kShowOn = {
    "name", "filename", "has_error", "error_msg", "access", "is_readonly", "is_static", "type",
    "class_name", "function_name", "is_abstract", "is_final", "trait_name", "default", "value",
    "is_anonymous_result_type", "is_magic", "enum_id", "parent_id", "level"};

const std::set<std::string_view> kShowOff = {
    "id", "nr", "error_char_nr", "error_line_nr", "function_nr", "dir_name", "space_count",
    "dependency_done", "return_statement_count", "md5", "file_id", "line_nr", "char_nr", "content",
    "namespace_nr"};

// Being listed here only sets the starting state: these columns stay switchable, unlike those in
// the two sets above.
const std::set<std::string_view> kShowFalse = {
    "public_method_count", "protected_method_count", "private_method_count", "static_method_count",
    "total_open_brackets", "if_count", "switch_count", "foreach_count", "while_count", "for_count",
    "argument_count", "related_dependency_count", "description", "public_property_count",
    "protected_property_count", "private_property_count", "has_description", "extends_namespace",
    "doc_comment_result_type_namespace", "result_type_namespace", "has_declare_strict_types",
    "doc_comment_type_namespace", "static_property_count", "elapsed_milliseconds",
    "close_tag_line_nr", "close_tag_char_nr", "is_debug_statement"};

// Columns typed as Integer. A name in neither this set nor kBooleans is typed as String, so a new
// numeric column has to be entered here as well as in kFieldNames.
const std::set<std::string_view> kIntegers = {
    "line_nr", "char_nr", "property_count", "method_count", "public_method_count",
    "protected_method_count", "private_method_count", "static_method_count", "total_token_count",
    "total_open_brackets", "if_count", "switch_count", "foreach_count", "while_count", "var_count",
    "for_count", "argument_count", "file_count", "trait_count", "interface_count", "class_count",
    "function_count", "dependency_count", "related_dependency_count", "parent_count",
    "namespace_nr", "public_property_count", "protected_property_count", "private_property_count",
    "namespace_count", "type_count", "logic_token_count", "object_create_count",
    "doc_comment_param_count", "array_dimensions", "segment_count", "max_open_brackets",
    "max_nesting_depth", "bracket_block_count", "parent_id", "level", "file_def_id"};

// The constructor tests this set after kIntegers, so a name in both would end up Boolean.
const std::set<std::string_view> kBooleans = {
    "has_error", "is_readonly", "is_static", "is_abstract", "is_final", "is_vendor",
    "has_description", "is_anonymous_result_type", "has_anonymous_type_argument", "is_var",
    "is_magic", "is_scalar", "is_anonymous_type", "is_promoted_property", "is_internal",
    "is_multi_line", "has_assign", "has_numerical_expression", "has_string_expression",
    "has_brackets", "has_declare_strict_types", "has_access_modyfier", "is_anonymous", "is_global",
    "is_chained", "is_method", "is_reg_exp", "has_access_modifier", "has_anonymous_function",
    "is_intern_call", "has_function_call", "has_method_call", "has_object_create",
    "has_anonymous_return_type", "is_backed", "result_type_is_scalar",
    "doc_comment_result_type_is_scalar", "doc_comment_type_is_scalar", "type_is_scalar",
    "is_promoted", "is_readonly_property", "is_valid"};

// Columns whose texts are long enough to want a wide column by default.
const std::set<std::string_view> kWideColumns = {"code", "line_content", "value", "description"};

// Replaces label, width and help line together, so an entry has to repeat the values it does not
// want to change. An empty info is allowed: insert then makes the line from the label, and
// "file_id" gets "File nr.".
struct Telling {
  const char* label;
  int width;
  const char* info;
};

// Entries whose label, width or help line differ from what the name alone gives.
const std::map<std::string_view, Telling> kTelling = {
    {"file_id", {"File nr", 50, ""}},
    {"name", {"Name", 250, "Name of @type"}},
    {"has_error", {"Has error", 50, "Has import error"}},
    {"error_msg", {"Error message", 50, "Import error message."}},
    {"access", {"Access", 50, "Access of @type: private,protected or public."}},
    {"is_readonly", {"Is readonly", 50, "Is @type readonly."}},
    {"is_static", {"Is static", 50, "Is @type static."}},
    {"type", {"Type", 50, "Type: class, enum, interface or trait."}},
    {"class_name", {"Class", 50, "Class name."}},
    {"function_name", {"Function", 250, "Function name."}},
    {"property_count", {"Properties", 50, "Property count."}},
    {"method_count", {"Methods", 50, "Method count."}},
    {"if_count", {"If condtions", 50, "If condition count in @type."}},
    {"namespace", {"Namespace", 150, "Namespace of @type."}},
    {"trait_name", {"Trait", 50, "Trait name"}},
    {"default", {"Default", 50, "Default value."}},
    {"value", {"Value", 200, "Value."}},
    {"object_type", {"Owner type", 70, "Type of the code object that holds the @type."}},
    {"object_name", {"Object name", 150, "Name of the code object that holds the @type."}},
    {"line_count", {"Lines", 50, "Line count of @type."}},
    {"loop_type", {"Loop type", 70, ""}},
    {"enum_id", {"Enum ID", 50, ""}},
    {"error_handling_type",
     {"Error handling keyword", 120, "Error handling keyword: try, catch, finally, throw, trigger_error"}},
    {"parent_id", {"Parent ID", 50, ""}},
    {"size", {"Size", 60, "File size in kB."}},
    {"token_count", {"Tokens", 50, "Token count of @type."}},
    {"dependency_count", {"Dependencies", 70, "Number of code objects the @type depends on directly."}},
    {"related_dependency_count",
     {"Related dependencies", 70, "Number of code objects the @type depends on, directly or not."}},
    {"complexity", {"Complexity", 60, "Cyclomatic complexity of the @type."}},
    {"structure_logic_factor",
     {"Structure logic factor", 70, "Share of logic tokens among all tokens of the @type."}},
    {"is_vendor", {"Is vendor", 50, "The @type lies in a vendor directory."}},
};

// Stored values and their display texts for the list columns, in the order they are added to the
// value list. Each column named here must also be in kFieldNames, because the constructor uses the
// lookup result without testing it.
const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> kLists = {
    {"access", {{"private", "Private"}, {"protected", "Protected"}, {"public", "Public"}}},
    {"object_type",
     {{"C", "Class"}, {"G", "Global"}, {"E", "Enum"}, {"I", "Interface"}, {"T", "Trait"}}},
    {"loop_type", {{"for", "for"}, {"foreach", "foreach"}, {"while", "while"}, {"do_while", "do while"}}},
    {"error_handling_type",
     {{"try", "try"}, {"catch", "catch"}, {"throw", "throw"}, {"trigger_error", "trigger_error"}}},
};

// The sets are asked in the order On, Off, False, and the first hit wins. "level" gives On, "md5"
// gives Off, "if_count" gives False, and "method_count", which is in none of them, gives True.
Show showOf(std::string_view name) {
  if (kShowOn.contains(name)) return Show::On;
  if (kShowOff.contains(name)) return Show::Off;
  if (kShowFalse.contains(name)) return Show::False;
  return Show::True;
}

// Only a starting value: a kTelling entry overrides it, so "value" is in kWideColumns but ends up
// 200 wide, while "code" has no entry and keeps 250.
int defaultWidth(std::string_view name) { return kWideColumns.contains(name) ? 250 : 50; }

}  // namespace

// Only the first character is raised, so later words stay lower case: "max_nesting_depth" becomes
// "Max nesting depth". The test for an empty name keeps label[0] from writing into an empty
// string.
std::string labelFromFieldName(std::string_view fieldName) {
  std::string label = text::replaceAll(fieldName, "_", " ");
  if (!label.empty()) label[0] = text::asciiUpper(label[0]);
  return label;
}

// The stored info stays a template, so one shared item can serve several tables: "Name of @type"
// gives "Name of Class" for one and "Name of Trait" for another.
std::string FieldInfoItem::infoFor(std::string_view itemName) const {
  return text::replaceAll(info, "@type", itemName);
}

// Works in two passes, because value lists can only be attached to items that already exist. For
// "public_method_count" the first pass finds no override and stores the label "Public method
// count", width 50, Show::False and type Integer; for "method_count" the override changes the
// label to "Methods".
FieldInfo::FieldInfo() {
  for (const char* name : kFieldNames) {
    const std::string_view n = name;
    std::string label = labelFromFieldName(n);
    int width = defaultWidth(n);
    std::string info;
    // The overrides come after the derived defaults and replace all three of them, including the
    // width.
    if (auto t = kTelling.find(n); t != kTelling.end()) {
      label = t->second.label;
      width = t->second.width;
      info = t->second.info;
    }
    FieldDataType type = FieldDataType::String;
    if (kIntegers.contains(n)) type = FieldDataType::Integer;
    if (kBooleans.contains(n)) type = FieldDataType::Boolean;
    insert(name, std::move(label), showOf(n), width, std::move(info), type);
  }
  for (const auto& [name, values] : kLists) {
    // Edits the stored item in place through a reference. Going through insert again would replace
    // the whole item and lose the label, width and visibility set in the first pass.
    FieldInfoItem& item = items_.find(std::string_view(name))->second;
    item.isList = true;
    for (const auto& [value, text] : values) item.valueList.add(value, text);
  }
}

const FieldInfo& FieldInfo::instance() {
  // Built on the first call and kept until the program ends; C++ makes this initialization happen
  // once even when threads race for it. The constructor reads the namespace-level tables above, so
  // the first call must not come from the static initializer of another source file, which could
  // run before they are filled.
  static const FieldInfo catalogue;
  return catalogue;
}

// The single way into the map, used by the constructor and by the add methods. It starts from a
// fresh item, so inserting a name again drops the old settings, including isList and the value
// list. The returned reference lets the caller finish the item.
FieldInfoItem& FieldInfo::insert(std::string fieldName, std::string detailLabel, Show show,
                                 int width, std::string info, FieldDataType type) {
  FieldInfoItem item;
  item.fieldName = fieldName;
  // Title and label start out equal. The title has to be copied before the next statement moves
  // the text away.
  item.columnTitle = detailLabel;
  item.detailLabel = std::move(detailLabel);
  item.columnWidth = width;
  item.columnShow = show;
  item.dataType = type;
  // Reads the label from the item, since the parameter has already been moved from. An empty info
  // for the label "Enum ID" becomes "Enum ID.".
  item.info = info.empty() ? item.detailLabel + "." : std::move(info);
  // The name is moved into the key here, which is why the item took its own copy earlier.
  auto [it, inserted] = items_.insert_or_assign(std::move(fieldName), std::move(item));
  // A std::map does not move its elements when others are inserted, so this pointer stays good
  // while the catalogue grows.
  lastAdded_ = &it->second;
  return it->second;
}

FieldInfoItem& FieldInfo::add(std::string fieldName, std::string detailLabel, Show show, int width,
                              std::string info) {
  return insert(std::move(fieldName), std::move(detailLabel), show, width, std::move(info),
                FieldDataType::String);
}

FieldInfoItem& FieldInfo::addBoolean(std::string fieldName, std::string detailLabel, Show show,
                                     int width, std::string info) {
  return insert(std::move(fieldName), std::move(detailLabel), show, width, std::move(info),
                FieldDataType::Boolean);
}

FieldInfoItem& FieldInfo::addInteger(std::string fieldName, std::string detailLabel, Show show,
                                     int width, std::string info) {
  return insert(std::move(fieldName), std::move(detailLabel), show, width, std::move(info),
                FieldDataType::Integer);
}

// List columns are stored as String. The value list is empty at this point; calls to addValue fill
// it and must follow before another column is added, because that would redirect them.
FieldInfoItem& FieldInfo::addList(std::string fieldName, std::string detailLabel, Show show,
                                  int width, std::string info) {
  FieldInfoItem& item = insert(std::move(fieldName), std::move(detailLabel), show, width,
                               std::move(info), FieldDataType::String);
  item.isList = true;
  return item;
}

// Goes to the item inserted last, whatever its kind: isList is not checked here. The constructor's
// second pass does not move that pointer, since it fills its lists directly.
void FieldInfo::addValue(std::string value, std::string text) {
  if (lastAdded_ != nullptr) lastAdded_->valueList.add(std::move(value), std::move(text));
}

// The map's std::less<> comparator allows searching with a string_view, without building a
// std::string. The pointer refers to the stored item, so it must not outlive the catalogue, and
// adding the same name again changes what it shows.
const FieldInfoItem* FieldInfo::get(std::string_view fieldName) const {
  auto it = items_.find(fieldName);
  return it == items_.end() ? nullptr : &it->second;
}

std::string FieldInfo::getLabel(std::string_view fieldName) const {
  const FieldInfoItem* item = get(fieldName);
  return item ? item->detailLabel : std::string();
}

// Returns a copy, so callers may change it without touching the catalogue. For an unlisted name
// the fields not set here keep their member defaults: type String, shown by default, no list.
// "my_count" gives the label "My count" and the info "My count.".
FieldInfoItem FieldInfo::describe(std::string_view fieldName) const {
  if (const FieldInfoItem* item = get(fieldName)) return *item;
  FieldInfoItem item;
  item.fieldName = std::string(fieldName);
  item.detailLabel = labelFromFieldName(fieldName);
  item.columnTitle = item.detailLabel;
  item.columnWidth = defaultWidth(fieldName);
  item.info = item.detailLabel + ".";
  return item;
}

}  // namespace qm::browse
