#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::structure {

class DataSetNodeParam;

// Node id -> parent id, as read from a structure file.
class IdToParentIdList {
 public:
  // False (and nothing added) when the id is already present.
  bool add(int id, int parentId);
  bool hasId(int id) const { return map_.count(id) != 0; }
  // -1 for an id that is not in the map.
  int getParentId(int id) const;
  // `id` itself, then its parent, the parent's parent ... while the id reached is a key.
  std::vector<int> getParentIds(int id) const;

 private:
  std::map<int, int> map_;
};

// One parameter of node names, in the form the validators and the name matcher use.
struct NodeParam {
  std::string name;
  bool useValues = false;
  std::vector<std::string> values;
  int minCharCount = 0;
  int maxCharCount = 0;
};

class NodeParamList {
 public:
  NodeParamList();
  void add(std::string name, bool useValues, std::vector<std::string> values, int minCharCount,
           int maxCharCount);
  // Changes with every change of the list and differs between lists, so a cache of
  // expressions built from params can tell whether it still holds.
  std::uint64_t serial() const { return serial_; }
  int count() const { return static_cast<int>(params_.size()); }
  const NodeParam& get(int index) const { return params_.at(static_cast<size_t>(index)); }
  // The first param of exactly that name, nullptr when there is none.
  const NodeParam* getByName(std::string_view name) const;

 private:
  std::vector<NodeParam> params_;
  std::uint64_t serial_;
};

// A parameter value found in a name.
struct NodeValue {
  std::string paramName;
  std::string value;
};

class NodeValueList {
 public:
  void add(std::string paramName, std::string value) {
    values_.push_back({std::move(paramName), std::move(value)});
  }
  void clear() { values_.clear(); }
  int count() const { return static_cast<int>(values_.size()); }
  const NodeValue& get(int index) const { return values_.at(static_cast<size_t>(index)); }

 private:
  std::vector<NodeValue> values_;
};

// The param list of a param table: each param's `values` text split at commas and line
// breaks, each piece trimmed (empty pieces dropped). The table's view state is kept.
NodeParamList buildNodeParamList(DataSetNodeParam& params);

}  // namespace qm::structure
