/*
 * Appends pairs without looking for duplicates and settles repeated keys at lookup, by scanning
 * backwards from the newest pair.
 */
#include "support/kx_string_list.h"

namespace qm {

void KxStringList::add(std::string key, std::string value) {
  items_.push_back({std::move(key), std::move(value)});
}

std::string KxStringList::getValue(const std::string& key) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->key == key) return it->value;
  }
  return {};
}

}  // namespace qm
