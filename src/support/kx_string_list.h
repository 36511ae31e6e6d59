#pragma once

#include <string>
#include <vector>

namespace qm {

struct KxListItem {
  std::string key;
  std::string value;
};

// A list of key/value pairs in insertion order; keys may repeat, and a lookup answers the
// value of the last pair with that key.
class KxStringList {
 public:
  void add(std::string key, std::string value);
  int count() const { return static_cast<int>(items_.size()); }
  // Value of the last pair whose key equals `key` exactly (case-sensitive); "" when none.
  std::string getValue(const std::string& key) const;
  const std::vector<KxListItem>& items() const { return items_; }

 private:
  std::vector<KxListItem> items_;
};

}  // namespace qm
