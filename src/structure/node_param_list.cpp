/*
 * Holds the lookups for parent ids and node-name params. buildNodeParamList fills a NodeParamList
 * from the param table row by row, and each add takes a new serial from one counter shared by all
 * lists, which lets a cache see that a list has changed.
 */
#include "structure/node_param_list.h"

#include <atomic>

#include "structure/data_set_node_def.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

bool IdToParentIdList::add(int id, int parentId) { return map_.emplace(id, parentId).second; }

int IdToParentIdList::getParentId(int id) const {
  auto it = map_.find(id);
  return it == map_.end() ? -1 : it->second;
}

std::vector<int> IdToParentIdList::getParentIds(int id) const {
  // With 3 -> 2, 2 -> 1 and 1 -> 0 the chain for 3 is 3, 2, 1, 0; an unknown id gives just itself.
  std::vector<int> chain{id};
  // Bounded by the map's size, so a cycle in a hand-edited file ends the walk.
  for (auto it = map_.find(id); it != map_.end() && chain.size() <= map_.size();
       it = map_.find(it->second))
    chain.push_back(it->second);
  return chain;
}

namespace {

std::uint64_t nextSerial() {
  // Atomic, so lists built in different threads don't draw the same number; the first serial is 1.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

NodeParamList::NodeParamList() : serial_(nextSerial()) {}

void NodeParamList::add(std::string name, bool useValues, std::vector<std::string> values,
                        int minCharCount, int maxCharCount) {
  params_.push_back({std::move(name), useValues, std::move(values), minCharCount, maxCharCount});
  serial_ = nextSerial();
}

const NodeParam* NodeParamList::getByName(std::string_view name) const {
  for (const NodeParam& param : params_)
    if (param.name == name) return &param;
  return nullptr;
}

NodeParamList buildNodeParamList(DataSetNodeParam& params) {
  NodeParamList list;
  KxDataSetState state = KxDataSetHelper::getState(params);
  // Params hidden by a filter would otherwise be missing from the list and count as undefined in
  // name checks.
  params.setFiltered(false);
  for (params.first(); !params.eof(); params.next()) {
    std::vector<std::string> values;
    const std::string text = params.fieldByName("values").asString();
    for (std::string_view line : text::splitLines(text))
      for (const std::string& piece : text::split(line, ','))
        if (std::string_view value = text::trim(piece); !value.empty()) values.emplace_back(value);
    list.add(params.fieldByName("name").asString(), params.fieldByName("use_values").asBoolean(),
             std::move(values), static_cast<int>(params.fieldByName("min_char_count").asInteger()),
             static_cast<int>(params.fieldByName("max_char_count").asInteger()));
  }
  KxDataSetHelper::setState(params, state);
  return list;
}

}  // namespace qm::structure
