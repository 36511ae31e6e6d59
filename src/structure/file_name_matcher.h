#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "structure/node_param_list.h"

namespace qm::structure {

// The text a value group ("{dir}", "{Entity}") stands for while one name is matched;
// nullopt leaves the group in the pattern.
using ValueGroupLookup = std::function<std::optional<std::string>(std::string_view groupName)>;

// Matches an actual node name against a name pattern and extracts the parameter values.
//
// A pattern without parameters or value groups matches only the identical name. Otherwise it
// becomes a PCRE2 expression searched anywhere in the name (not anchored, empty matches
// refused): "[*]" is (\w*), "[+]" is (\w+), a param with values is the alternation of its
// values, any other param (\w+); the pattern's own characters keep their expression meaning.
// Text put in from outside (group values, param values) is quoted so it matches literally. A
// pattern that does not parse or does not compile matches nothing. Parsed patterns and
// compiled expressions are kept for the life of the matcher (while the param list stays the
// same), so matching many names against a few patterns costs one search per name.
class FileNameMatcher {
 public:
  FileNameMatcher();
  ~FileNameMatcher();
  FileNameMatcher(const FileNameMatcher&) = delete;
  FileNameMatcher& operator=(const FileNameMatcher&) = delete;

  // `valueList` is cleared and receives (param name, captured text) for each parameter in
  // order on a match.
  bool execute(std::string_view text, std::string_view nameTemplate, NodeValueList& valueList,
               const NodeParamList& paramList, const ValueGroupLookup& groups = {});

 private:
  struct Compiled;
  struct Prepared;
  std::shared_ptr<const Compiled> compile(const std::string& expression);
  const Prepared& prepare(std::string_view nameTemplate, const NodeParamList& paramList);

  // Looked up by string_view without building a key string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

  TextMap<std::shared_ptr<const Compiled>> compiled_;
  TextMap<std::unique_ptr<Prepared>> prepared_;
  std::uint64_t paramSerial_ = 0;
};

// The pattern with every value group that `groups` knows replaced by its text; the others
// stay as they are.
std::string fillValueGroups(std::string_view nameTemplate, const ValueGroupLookup& groups);

// `text` escaped so that PCRE2 reads every character literally.
std::string quoteForPcre2(std::string_view text);

}  // namespace qm::structure
