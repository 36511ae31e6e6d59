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

// The resolution of getSourcePathByName with the import search supplied by the caller.
template <typename FindImport>
std::string resolveSourcePath(const CSSpace& space, std::string_view objectName,
                              FindImport findImport) {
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
    if (const CSUseSource* use = findImport(objectName)) return use->path;
    return concat(space.nameSpace, "\\", objectName);
  }
  // A qualified name relative to the block: its first segment may be an imported name.
  const std::string_view first = objectName.substr(0, separator);
  if (const CSUseSource* use = findImport(first)) {
    return concat(use->path, objectName.substr(separator));
  }
  if (space.nameSpace == kGlobalNameSpace) return std::string(objectName);
  return concat(space.nameSpace, "\\", objectName);
}

}  // namespace

std::string CSSpace::getSourcePathByName(std::string_view objectName) const {
  return resolveSourcePath(*this, objectName, [this](std::string_view word) {
    return findImport(useSourceList, word);
  });
}

void CSImportLookup::sync(const CSSpace& space) {
  for (; synced_ < space.useSourceList.size(); ++synced_) {
    const CSUseSource& use = space.useSourceList[synced_];
    // The first import with a word wins, as in the search in order.
    if (!use.alias.empty()) byAlias_.try_emplace(use.alias, synced_);
    if (!use.name.empty()) byName_.try_emplace(use.name, synced_);
  }
}

std::string CSImportLookup::getSourcePathByName(const CSSpace& space,
                                                std::string_view objectName) const {
  return resolveSourcePath(space, objectName, [&](std::string_view word) -> const CSUseSource* {
    auto found = byAlias_.find(word);
    if (found == byAlias_.end()) found = byName_.find(word);
    if (found == byName_.end()) return nullptr;
    return &space.useSourceList[found->second];
  });
}

}  // namespace qm::php
