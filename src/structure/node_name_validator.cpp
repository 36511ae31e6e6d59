/*
 * Checks a name for a definition node in a chain of tests that returns at the first failure: form,
 * characters, params, wildcards, value groups and at last the siblings. The short overload takes
 * type, parent and id from the current row and hands over to the long one, which does the work.
 * Params are read afresh when that test is reached, and the sibling scan moves the definition
 * table's cursor, then puts it back.
 */
#include "structure/node_name_validator.h"

#include <optional>

#include "structure/data_set_node_def.h"
#include "structure/file_name_parser.h"
#include "structure/node_param_list.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

namespace {

NodeNameValidatorResult failure(std::string msg) { return {false, std::move(msg)}; }

bool isWildcardName(std::string_view name) { return name == "*" || name == "+"; }

// The name without its "[...]" and "{...}" parts.
std::string withoutBrackets(std::string_view name) {
  // A bracket of the other kind inside an open part is skipped with it. "[Name]{dir}x.php" leaves
  // "x.php".
  std::string out;
  char closing = '\0';
  for (char c : name) {
    if (closing != '\0') {
      if (c == closing) closing = '\0';
      continue;
    }
    if (c == '[') closing = ']';
    else if (c == '{') closing = '}';
    else out.push_back(c);
  }
  return out;
}

// The first character of `s` outside the permitted set, as its full UTF-8 sequence.
std::optional<std::string> firstForbiddenChar(std::string_view s, bool allowDotAndDash) {
  static constexpr std::string_view kAllowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_{}[]";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (kAllowed.find(c) != std::string_view::npos) continue;
    if (allowDotAndDash && (c == '.' || c == '-')) continue;
    // Takes the continuation bytes along, so the message shows a whole character: "é" is C3 A9 and
    // gives length 2.
    size_t length = 1;
    while (i + length < s.size() && (static_cast<unsigned char>(s[i + length]) & 0xC0) == 0x80) ++length;
    return std::string(s.substr(i, length));
  }
  return std::nullopt;
}

}  // namespace

NodeNameValidatorResult NodeNameValidator::execute(std::string_view nodeName, bool isRequired) {
  NodeDefPlace place;
  // With an empty table the place stays at its defaults: no type, parent 0, id 0.
  if (!nodeDef_.isEmpty()) {
    place.nodeType = nodeDef_.fieldByName("node_type").asString();
    place.parentId = static_cast<int>(nodeDef_.fieldByName("parent_id").asInteger());
    place.id = static_cast<int>(nodeDef_.fieldByName("id").asInteger());
  }
  return execute(nodeName, isRequired, place);
}

NodeNameValidatorResult NodeNameValidator::execute(std::string_view nodeName, bool isRequired,
                                                   const NodeDefPlace& place) {
  const std::string_view name = text::trim(nodeName);
  if (name.empty()) return failure("Name has no value.");
  if (name.front() >= '0' && name.front() <= '9') return failure("Name can't start with a number.");
  const FileNameParserResult parsed = FileNameParser::execute(name);
  if (!parsed.ok()) return failure(parsed.errorMsg);

  const bool isPath = place.nodeType == "dir" || place.nodeType == "file";
  if (auto c = firstForbiddenChar(withoutBrackets(name), isPath))
    return failure("Name contains not allowed char \"" + *c + "\".");

  const NodeParamList params = buildNodeParamList(nodeParam_);
  std::string undefined;
  // Runs on after a hit, so the last undefined param is the one reported.
  for (const std::string& param : parsed.params)
    if (!isWildcardName(param) && params.getByName(param) == nullptr) undefined = param;
  if (!undefined.empty()) return failure("Param \"[" + undefined + "]\" is not defined, click \"Add param\"");

  std::string firstWildcard;
  for (const std::string& param : parsed.params) {
    const NodeParam* defined = params.getByName(param);
    // A defined param whose useValues is off counts as a wildcard, just like "*" and "+".
    const bool isWildcard = isWildcardName(param) || (defined != nullptr && !defined->useValues);
    if (!isWildcard) continue;
    if (isRequired) return failure("Node can't be required; used param[" + param + "] is a wildcard ");
    if (!firstWildcard.empty())
      return failure("The is already a param \"" + firstWildcard +
                     "\" that is a wildcard, there can only be one per filename.");
    firstWildcard = param;
  }

  for (const std::string& value : parsed.values)
    if (value != "dir" && value != "file" && value != "type" && params.getByName(value) == nullptr)
      return failure("Value \"{" + value + "}\" is not defined, click \"Add param\"");

  const KxDataSetState state = KxDataSetHelper::getState(nodeDef_);
  // With the filter off, hidden siblings count too. The type is not compared, so a directory and a
  // file under one parent can't share a name; the node's own id is left out so that it may keep
  // its name.
  nodeDef_.setFiltered(false);
  bool clash = false;
  for (nodeDef_.first(); !nodeDef_.eof() && !clash; nodeDef_.next())
    clash = nodeDef_.fieldByName("parent_id").asInteger() == place.parentId &&
            nodeDef_.fieldByName("id").asInteger() != place.id &&
            text::trim(nodeDef_.fieldByName("name").asString()) == name;
  KxDataSetHelper::setState(nodeDef_, state);
  if (clash) return failure("Node with same name already exists");
  return {true, {}};
}

}  // namespace qm::structure
