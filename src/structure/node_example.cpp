/*
 * Builds a sample tree from a definition table and writes it into two tables. generateExample
 * reads both definition tables into memory, expands the definitions level by level into a vector
 * in which a parent comes before its children, fills the remaining groups in a second pass over
 * that vector, and then writes and sorts the rows. An error stops the expansion, yet the later
 * steps still run on what was made. exampleTreeText reads the rows by their sequence, so it is
 * meant for a table that sortDataSet has ordered.
 */
#include "structure/node_example.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "structure/file_name_parser.h"
#include "structure/node_def_tree.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

namespace {

// Levels beyond this are not expanded; a definition is never that deep.
constexpr int kMaxLevels = 1000;

// A candidate name and the parameter values used to make it.
struct Variant {
  std::string fileName;
  std::vector<std::pair<std::string, std::string>> params;
};

// One example node while the example is built.
struct ExampleNode {
  int id = 0;
  int parent = -1;  // index
  int fileDefId = 0;
  std::string nodeType, name, parentIds;
  std::vector<std::pair<std::string, std::string>> values;
};

bool isTypeNode(const std::string& nodeType) {
  return nodeType == "class" || nodeType == "enum" || nodeType == "interface" || nodeType == "trait";
}

std::string withoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Nearest ancestor first and closed by 0: {3, 1} gives "3,1,0", no ancestors give "0".
std::string joinParentIds(const std::vector<int>& ancestors) {
  std::string out;
  for (int id : ancestors) out += std::to_string(id) + ",";
  return out + "0";
}

}  // namespace

DataSetNodeExampleValue::DataSetNodeExampleValue() : MemTable("DataSetParam") {
  addField("id", FieldType::AutoInc);
  addField("param_id", FieldType::Integer);
  addField("file_id", FieldType::Integer);
  addField("file_def_id", FieldType::Integer);
  addField("param_name", FieldType::String, 255);
  addField("value", FieldType::String, 255);
  createDataSet();
}

// Blanks separate as well, so "a, b;;c" gives a, b and c, while "first name" gives two values. The
// flush after the loop takes the last piece, which no separator ends.
std::vector<std::string> parseValues(std::string_view text) {
  std::vector<std::string> values;
  std::string piece;
  auto flush = [&] {
    if (std::string_view trimmed = text::trim(piece); !trimmed.empty()) values.emplace_back(trimmed);
    piece.clear();
  };
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == ',' || c == '|' || c == ';' || c == ':')
      flush();
    else
      piece.push_back(c);
  }
  flush();
  return values;
}

std::string NodeExampleGenerator::generateExample(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam) {
  example_.emptyDataSet();
  values_.emptyDataSet();
  const NodeDefTree tree(nodeDef);

  // A multimap keeps params that share a name, so a count other than 1 exposes both a missing and
  // a doubly defined param.
  std::multimap<std::string, std::string> paramValues;
  {
    const KxDataSetState state = KxDataSetHelper::getState(nodeParam);
    nodeParam.setFiltered(false);
    for (nodeParam.first(); !nodeParam.eof(); nodeParam.next())
      paramValues.emplace(nodeParam.fieldByName("name").asString(), nodeParam.fieldByName("values").asString());
    KxDataSetHelper::setState(nodeParam, state);
  }

  std::vector<ExampleNode> nodes;
  std::unordered_map<int, std::vector<int>> madeFrom;  // definition id -> example indexes
  std::string error;

  // Looks from the node at `index` up to the top, so the nearest value wins. The pointer goes into
  // `nodes` and holds only until the next push_back; the caller uses it before adding its node.
  auto recordedValue = [&](int index, std::string_view param) -> const std::string* {
    for (int i = index; i >= 0; i = nodes[i].parent)
      for (const auto& [name, value] : nodes[i].values)
        if (name == param) return &value;
    return nullptr;
  };

  auto variantsOf = [&](const NodeDefRow& def, std::vector<Variant>& variants) -> bool {
    const FileNameParserResult parsed = FileNameParser::execute(def.name);
    if (!parsed.ok()) {
      error = "Name \"" + def.name + "\" of node " + std::to_string(def.id) + ": " + parsed.errorMsg;
      return false;
    }
    // Starts from the unchanged name, so a name without parameters yields one variant.
    variants = {{def.name, {}}};
    std::vector<std::string> seen;
    for (const std::string& param : parsed.params) {
      // Every occurrence is replaced at once, so a repeated parameter adds no variants.
      if (std::find(seen.begin(), seen.end(), param) != seen.end()) continue;
      seen.push_back(param);
      std::vector<std::string> values;
      if (param == "*" || param == "+") {
        values = parseValues("any_a any_b");
      } else {
        if (paramValues.count(param) != 1) {
          error = "Param count is not equal 1 for param " + param;
          return false;
        }
        values = parseValues(paramValues.find(param)->second);
      }
      // Each value is combined with each variant so far: with A = x, y and B = 1, 2 the name
      // "[A][B]" becomes x1, y1, x2, y2. A param without values leaves no variants, and then
      // neither the definition nor anything below it gets an example.
      std::vector<Variant> next;
      for (const std::string& value : values)
        for (const Variant& previous : variants) {
          Variant v{text::replaceAll(previous.fileName, "[" + param + "]", value), previous.params};
          v.params.emplace_back(param, value);
          next.push_back(std::move(v));
        }
      variants = std::move(next);
    }
    return true;
  };

  // All definitions of one level are expanded before the next, so madeFrom is complete for a
  // parent when its children look it up. The first level without definitions ends the loop.
  for (int level = 1; level <= kMaxLevels && error.empty(); ++level) {
    bool any = false;
    for (const NodeDefRow& def : tree.rows()) {
      if (def.level != level) continue;
      any = true;
      // Definition 1 seeds the tree and its name is taken as it stands. Other definitions without
      // a made parent find an empty list in madeFrom and add no nodes.
      if (def.id == 1) {
        nodes.push_back({1, -1, def.id, def.nodeType, def.name, "", {}});
        madeFrom[def.id].push_back(static_cast<int>(nodes.size()) - 1);
        continue;
      }
      std::vector<Variant> variants;
      if (!variantsOf(def, variants)) break;
      const std::vector<int> parents = madeFrom[def.parentId];
      for (const Variant& variant : variants) {
        for (int parent : parents) {
          std::string name(text::trim(variant.fileName));
          // Value groups are filled from the parent upwards, so a node's own parameters don't
          // count: below a "[M]" made with M = Shop, "{M}Api" becomes "ShopApi". Groups without a
          // recorded value stay for the second pass.
          const FileNameParserResult groups = FileNameParser::execute(name);
          for (const std::string& group : groups.values)
            if (const std::string* value = recordedValue(parent, group))
              name = text::replaceAll(name, "{" + group + "}", *value);
          ExampleNode node;
          node.id = static_cast<int>(nodes.size()) + 1;
          node.parent = parent;
          node.fileDefId = def.id;
          node.nodeType = def.nodeType;
          node.name = std::move(name);
          // This reference must be done with before the push_back below, which can move the
          // vector's storage. The id list runs from the top down, "1,2" for a node below 2, the
          // reverse of joinParentIds.
          const ExampleNode& p = nodes[parent];
          node.parentIds = p.parentIds.empty() ? std::to_string(p.id) : p.parentIds + "," + std::to_string(p.id);
          node.values = variant.params;
          nodes.push_back(std::move(node));
          madeFrom[def.id].push_back(static_cast<int>(nodes.size()) - 1);
        }
      }
    }
    if (!any) break;
  }

  // Node data comes from the ancestors, whose names are final by the time a child is reached:
  // parents always precede their children.
  std::vector<std::string> dirName(nodes.size()), fileName(nodes.size()), typeName(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    ExampleNode& n = nodes[i];
    if (n.parent >= 0) {
      const ExampleNode& p = nodes[n.parent];
      // Looks at the parent and otherwise inherits its result, so a node never counts as its own
      // directory, file or type. A directory Shop with a file "{dir}Api.php" and a class "{file}"
      // in it gives "ShopApi.php" and then "ShopApi".
      dirName[i] = p.nodeType == "dir" ? p.name : dirName[n.parent];
      fileName[i] = p.nodeType == "file" ? withoutExtension(p.name) : fileName[n.parent];
      typeName[i] = isTypeNode(p.nodeType) ? p.name : typeName[n.parent];
    }
    n.name = text::replaceAll(n.name, "{dir}", dirName[i]);
    n.name = text::replaceAll(n.name, "{file}", fileName[i]);
    n.name = text::replaceAll(n.name, "{type}", typeName[i]);
  }

  example_.disableControls();
  values_.disableControls();
  for (const ExampleNode& n : nodes) {
    const NodeDefRow* def = tree.find(n.fileDefId);
    example_.append();
    example_.fieldByName("id").setAsInteger(n.id);
    example_.fieldByName("parent_id").setAsInteger(n.parent >= 0 ? nodes[n.parent].id : 0);
    example_.fieldByName("file_def_id").setAsInteger(n.fileDefId);
    example_.fieldByName("file_def_parent_id").setAsInteger(def->parentId);
    example_.fieldByName("file_def_parent_ids").setAsString(joinParentIds(def->ancestors));
    example_.fieldByName("level").setAsInteger(def->level);
    example_.fieldByName("node_type").setAsString(n.nodeType);
    example_.fieldByName("is_abstract").setAsBoolean(def->isAbstract);
    example_.fieldByName("is_final").setAsBoolean(def->isFinal);
    example_.fieldByName("is_readonly").setAsBoolean(def->isReadonly);
    example_.fieldByName("is_static").setAsBoolean(def->isStatic);
    example_.fieldByName("access").setAsString(def->access);
    example_.fieldByName("name").setAsString(n.name);
    example_.fieldByName("sequence").setAsInteger(0);
    example_.fieldByName("__parent_ids").setAsString(n.parentIds);
    example_.post();
    for (const auto& [param, value] : n.values) {
      values_.append();
      values_.fieldByName("file_id").setAsInteger(n.id);
      values_.fieldByName("file_def_id").setAsInteger(n.fileDefId);
      values_.fieldByName("param_name").setAsString(param);
      values_.fieldByName("value").setAsString(value);
      values_.post();
    }
  }
  // Rows were appended level by level; this sort brings children to their parents.
  sortDataSet(example_);
  values_.enableControls();
  example_.enableControls();
  return error;
}

void sortDataSet(DataSetNodeExample& example) { sortInTreeOrder(example); }

std::string exampleTreeText(DataSetNodeExample& example) {
  const KxDataSetState state = KxDataSetHelper::getState(example);
  example.setFiltered(false);
  example.setIndexFieldNames("sequence");
  std::string out;
  for (example.first(); !example.eof(); example.next()) {
    // Clamped to 1, as a level of 0 would turn into a huge blank count once cast to size_t.
    const auto level = std::max<std::int64_t>(example.fieldByName("level").asInteger(), 1);
    out += std::string(static_cast<size_t>(level - 1) * 2, ' ') + example.fieldByName("name").asString() + " [" +
           example.fieldByName("node_type").asString() + "]\n";
  }
  KxDataSetHelper::setState(example, state);
  return out;
}

}  // namespace qm::structure
