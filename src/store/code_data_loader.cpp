#include "store/code_data_loader.h"

#include <algorithm>

#include "db/data_base.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "support/text.h"

namespace qm::store {

namespace {

bool hasProjectExtension(std::string_view fileName, const std::vector<std::string>& extensions) {
  size_t dot = fileName.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
  return std::any_of(extensions.begin(), extensions.end(), [extension](const std::string& e) {
    return text::equalsIgnoreCase(e, extension);
  });
}

}  // namespace

void CodeDataLoader::execute(const std::vector<std::string>& dataSetNames) {
  if (onStart) onStart(static_cast<int>(dataSetNames.size()));
  codeData_.isValid = true;
  std::vector<std::string> tables;
  codeData_.dataBase().getTableNames(tables);
  int nr = 0;
  for (const std::string& name : dataSetNames) {
    DataSetBase& dataSet = codeData_.getDataSet(name);
    if (onProgress) onProgress(++nr, name.size() > 7 ? name.substr(7) : std::string());
    std::string table = dataSet.getTableName();
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
      codeData_.isValid = false;
      continue;
    }
    if (name == "DataSetNode") {
      loadNodeTree();
      continue;
    }
    dataSet.disableControls();
    try {
      codeData_.loadWholeTable(dataSet);
    } catch (...) {
      dataSet.enableControls();
      throw;
    }
    dataSet.enableControls();
  }
  if (onComplete) onComplete(true);
}

void CodeDataLoader::loadNodeTree() {
  DataSetNode& nodes = codeData_.dataSetNode();
  MemTable stored("node");
  stored.copyStructure(nodes);
  codeData_.dataBase().loadDataSet(stored, "node", {}, "*", "id");

  const std::vector<std::string>& extensions = codeData_.project().fileExtensions;
  int typeField = stored.fieldIndex("node_type");
  int nameField = stored.fieldIndex("name");
  int levelField = stored.fieldIndex("level");
  nodes.disableControls();
  nodes.setFiltered(false);
  nodes.emptyDataSet();
  for (stored.first(); !stored.eof(); stored.next()) {
    std::string type = stored.asString(typeField);
    std::string name = stored.asString(nameField);
    if (type == "dir" && name.starts_with(".")) continue;
    if (type == "file" && !hasProjectExtension(name, extensions)) continue;
    std::int64_t level = stored.asInteger(levelField);
    nodes.append();
    nodes.copyFieldsFrom(stored);
    nodes.fieldByName("file_def_id").setAsInteger(0);
    nodes.fieldByName("is_valid").setAsBoolean(false);
    nodes.fieldByName("is_validated").setAsBoolean(false);
    nodes.fieldByName("is_visible").setAsBoolean(level <= 2);
    nodes.fieldByName("has_visible_childs").setAsBoolean(level == 1);
    nodes.fieldByName("__node_def_path").setAsString("-");
    nodes.fieldByName("__error_msg").setAsString("-");
    nodes.post();
  }
  nodes.isLoaded = true;
  nodes.setParentIds();
  nodes.first();
  nodes.setFilter("is_visible=true");
  nodes.setFiltered(true);
  nodes.enableControls();
}

}  // namespace qm::store
