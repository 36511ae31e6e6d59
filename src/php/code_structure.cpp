#include "php/code_structure.h"

namespace qm::php {

namespace {

// The import that a name (or a qualified name's first segment) stands for: aliases are
// searched before last words.
const CSUseSource* findImport(const std::vector<CSUseSource>& imports, std::string_view word) {
  for (const CSUseSource& use : imports) {
    if (use.alias == word) return &use;
  }
  for (const CSUseSource& use : imports) {
    if (use.name == word) return &use;
  }
  return nullptr;
}

std::string concat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string result;
  result.reserve(a.size() + b.size() + c.size());
  result.append(a).append(b).append(c);
  return result;
}

}  // namespace

std::string CSSpace::getSourcePathByName(std::string_view objectName) const {
  if (objectName.empty()) return {};
  const std::string globalPrefix = concat(kGlobalNameSpace, "\\");
  if (objectName.starts_with(globalPrefix)) return std::string(objectName);
  if (objectName.front() == '\\') {
    std::string_view rest = objectName.substr(1);
    if (rest.find('\\') == std::string_view::npos) return concat(kGlobalNameSpace, objectName);
    return std::string(rest);
  }
  const size_t separator = objectName.find('\\');
  if (separator == std::string_view::npos) {
    if (const CSUseSource* use = findImport(useSourceList, objectName)) return use->path;
    return concat(nameSpace, "\\", objectName);
  }
  // A qualified name relative to the block: its first segment may be an imported name.
  const std::string_view first = objectName.substr(0, separator);
  if (const CSUseSource* use = findImport(useSourceList, first)) {
    return concat(use->path, objectName.substr(separator));
  }
  if (nameSpace == kGlobalNameSpace) return std::string(objectName);
  return concat(nameSpace, "\\", objectName);
}

}  // namespace qm::php
