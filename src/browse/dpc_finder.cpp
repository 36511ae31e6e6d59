#include "browse/dpc_finder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "store/code_db_data.h"

namespace qm::browse {

namespace {

// Enough bytes for the 255 characters of dpc_path in any UTF-8 text.
constexpr size_t kPathBytes = 1024;

using ObjectKey = std::tuple<std::string, std::string, std::string>;  // type, namespace, name

// Where a kind of dependency comes in the order its rows are made: extends, result types,
// property types, argument types, trait uses, interfaces, object creations.
int kindRank(const std::string& kind) {
  static const std::string kKinds = "ERPAUIO";
  auto pos = kKinds.find(kind.empty() ? ' ' : kind[0]);
  return pos == std::string::npos ? static_cast<int>(kKinds.size()) : static_cast<int>(pos);
}

// The dependency rows of every object, read once per search. Each object's rows are ordered by
// what they say (kind, then where they are declared, then the dependency), never by id, which
// an update hands out otherwise than a full import.
class DpcIndex {
 public:
  explicit DpcIndex(const MemTable& dpc) {
    type_ = dpc.fieldIndex("object_type");
    nameSpace_ = dpc.fieldIndex("object_namespace");
    name_ = dpc.fieldIndex("object_name");
    // Every stored row, whatever filter a screen has set on the table.
    for (RowId row = 0; row < dpc.rowLimit(); ++row) {
      if (!dpc.rowExists(row)) continue;
      rows_[{dpc.stringAt(row, type_), dpc.stringAt(row, nameSpace_), dpc.stringAt(row, name_)}]
          .push_back(row);
    }
    const int kind = dpc.fieldIndex("dpc_type"), file = dpc.fieldIndex("file_id"), line = dpc.fieldIndex("line_nr"),
              column = dpc.fieldIndex("char_nr"), type = dpc.fieldIndex("dpc_object_type"),
              nameSpace = dpc.fieldIndex("dpc_object_namespace"), name = dpc.fieldIndex("dpc_object_name");
    auto key = [&](RowId row) {
      return std::make_tuple(kindRank(dpc.stringAt(row, kind)), dpc.integerAt(row, file), dpc.integerAt(row, line),
                             dpc.integerAt(row, column), dpc.stringAt(row, type), dpc.stringAt(row, nameSpace),
                             dpc.stringAt(row, name));
    };
    for (auto& [object, rows] : rows_)
      std::stable_sort(rows.begin(), rows.end(), [&](RowId a, RowId b) { return key(a) < key(b); });
  }

  const std::vector<RowId>& rowsOf(const ObjectKey& object) const {
    static const std::vector<RowId> none;
    auto it = rows_.find(object);
    return it == rows_.end() ? none : it->second;
  }

 private:
  int type_ = -1, nameSpace_ = -1, name_ = -1;
  std::map<ObjectKey, std::vector<RowId>> rows_;
};

}  // namespace

DpcFinder::DpcFinder(store::CodeDbData& codeData, MemTable& result)
    : codeData_(codeData), result_(result) {}

void DpcFinder::defineFields(MemTable& table) {
  if (table.fieldCount() > 0) return;
  table.addField("object_type", FieldType::String, 10);
  table.addField("object_namespace", FieldType::String, 255);
  table.addField("object_name", FieldType::String, 255);
  table.addField("dpc_path", FieldType::String, 255);
  table.addField("dpc_type", FieldType::String, 20);
  table.addField("dpc_level", FieldType::Integer);
  table.addField("file_id", FieldType::Integer);
  table.addField("line_nr", FieldType::Integer);
  table.addField("char_nr", FieldType::Integer);
}

DpcFinderResult DpcFinder::execute(const std::string& objectType,
                                   const std::string& objectNameSpace,
                                   const std::string& objectName, bool onlyExtendsAndUses) {
  defineFields(result_);
  if (!result_.active()) result_.createDataSet();
  result_.disableControls();
  result_.emptyDataSet();

  DpcFinderResult counts;
  MemTable& dpc = codeData_.getDataSet("DataSetDpc", true);
  const DpcIndex index(dpc);
  const int fType = dpc.fieldIndex("dpc_object_type");
  const int fNameSpace = dpc.fieldIndex("dpc_object_namespace");
  const int fName = dpc.fieldIndex("dpc_object_name");
  const int fKind = dpc.fieldIndex("dpc_type");
  const int fFile = dpc.fieldIndex("file_id");
  const int fLine = dpc.fieldIndex("line_nr");
  const int fChar = dpc.fieldIndex("char_nr");

  std::set<std::tuple<std::string, std::string, std::string>> seen;  // namespace, name, kind
  struct Found {
    ObjectKey object;
    std::string path;
  };
  // One level's scan of one object, and the rows it appended still to descend into.
  struct Frame {
    int level;
    std::vector<Found> found;
    size_t next = 0;
  };
  auto collect = [&](const ObjectKey& object, int level, const std::string& path) {
    Frame frame{level, {}, 0};
    for (RowId row : index.rowsOf(object)) {
      std::string kind = dpc.stringAt(row, fKind);
      if (onlyExtendsAndUses && kind != "E" && kind != "U") continue;
      std::string nameSpace = dpc.stringAt(row, fNameSpace);
      std::string name = dpc.stringAt(row, fName);
      if (!seen.insert({nameSpace, name, kind}).second) continue;
      std::string type = dpc.stringAt(row, fType);
      std::string step = path + " " + kind + "> " + name;
      // The stored path keeps its first 255 characters; what lies beyond can never show,
      // and a long chain must not carry ever longer copies down its levels.
      if (step.size() > kPathBytes) step.resize(kPathBytes);
      result_.append();
      result_.fieldByName("object_type").setAsString(type);
      result_.fieldByName("object_namespace").setAsString(nameSpace);
      result_.fieldByName("object_name").setAsString(name);
      result_.fieldByName("dpc_path").setAsString(step);
      result_.fieldByName("dpc_type").setAsString(kind);
      result_.fieldByName("dpc_level").setAsInteger(level);
      result_.fieldByName("file_id").setAsInteger(dpc.integerAt(row, fFile));
      result_.fieldByName("line_nr").setAsInteger(dpc.integerAt(row, fLine));
      result_.fieldByName("char_nr").setAsInteger(dpc.integerAt(row, fChar));
      result_.post();
      frame.found.push_back({{std::move(type), std::move(nameSpace), std::move(name)}, step});
    }
    return frame;
  };

  // Depth first, as a recursive descent would go, on a stack of our own so that a long
  // chain of dependencies cannot exhaust the call stack.
  std::vector<Frame> stack;
  stack.push_back(collect({objectType, objectNameSpace, objectName}, 1, objectName));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.found.size()) {
      stack.pop_back();
      continue;
    }
    const Found found = top.found[top.next++];
    ++counts.scopeDpcCount;
    if (top.level == 1) ++counts.dpcCount;
    const int level = top.level + 1;
    stack.push_back(collect(found.object, level, found.path));
  }
  result_.first();
  result_.enableControls();
  return counts;
}

}  // namespace qm::browse
