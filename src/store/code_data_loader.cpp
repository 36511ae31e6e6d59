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
  std::vector<DataSetColumns> dataSets;
  for (const std::string& name : dataSetNames) dataSets.push_back({name, {}});
  executeColumns(dataSets);
}

void CodeDataLoader::executeColumns(const std::vector<DataSetColumns>& dataSets) {
  if (onStart) onStart(static_cast<int>(dataSets.size()));
  codeData_.isValid = true;
  std::vector<std::string> tables;
  codeData_.dataBase().getTableNames(tables);
  int nr = 0;
  for (const DataSetColumns& wanted : dataSets) {
    const std::string& name = wanted.dataSetName;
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
      if (wanted.columns.empty())
        codeData_.loadWholeTable(dataSet);
      else
        codeData_.loadColumns(dataSet, wanted.columns);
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
  db::DataBase& dataBase = codeData_.dataBase();
  // Rows go straight from the query into the tree, with every field resolved once: the
  // tree is the largest table the validation reads.
  auto cursor = dataBase.openQuery("SELECT * FROM " + dataBase.quoteIdentifier("node") + " ORDER BY id");
  std::vector<std::pair<int, int>> copies;  // field, column
  for (int f = 0; f < nodes.fieldCount(); ++f) {
    int c = cursor->columnIndex(nodes.fieldDefs()[static_cast<size_t>(f)].name);
    if (c >= 0) copies.emplace_back(f, c);
  }
  const int typeColumn = cursor->columnIndex("node_type");
  const int nameColumn = cursor->columnIndex("name");
  const int levelColumn = cursor->columnIndex("level");
  const int fileDefId = nodes.fieldIndex("file_def_id");
  const int isValid = nodes.fieldIndex("is_valid");
  const int isValidated = nodes.fieldIndex("is_validated");
  const int isVisible = nodes.fieldIndex("is_visible");
  const int hasVisibleChilds = nodes.fieldIndex("has_visible_childs");
  const int nodeDefPath = nodes.fieldIndex("__node_def_path");
  const int errorMsg = nodes.fieldIndex("__error_msg");

  const std::vector<std::string>& extensions = codeData_.project().fileExtensions;
  nodes.disableControls();
  nodes.setFiltered(false);
  nodes.emptyDataSet();
  try {
    while (cursor->next()) {
      std::string_view type = typeColumn < 0 ? std::string_view() : cursor->text(typeColumn);
      std::string_view name = nameColumn < 0 ? std::string_view() : cursor->text(nameColumn);
      if (type == "dir" && name.starts_with(".")) continue;
      if (type == "file" && !hasProjectExtension(name, extensions)) continue;
      std::int64_t level = levelColumn < 0 || cursor->isNull(levelColumn) ? 0 : cursor->integer(levelColumn);
      nodes.append();
      for (auto [f, c] : copies)
        if (!cursor->isNull(c)) db::copyValue(nodes, f, *cursor, c);
      nodes.setAsInteger(fileDefId, 0);
      nodes.setAsBoolean(isValid, false);
      nodes.setAsBoolean(isValidated, false);
      nodes.setAsBoolean(isVisible, level <= 2);
      nodes.setAsBoolean(hasVisibleChilds, level == 1);
      nodes.setAsString(nodeDefPath, "-");
      nodes.setAsString(errorMsg, "-");
      nodes.post();
    }
  } catch (...) {
    if (nodes.isEditing()) nodes.cancel();
    nodes.enableControls();
    throw;
  }
  nodes.isLoaded = true;
  nodes.setParentIds();
  nodes.first();
  nodes.setFilter("is_visible=true");
  nodes.setFiltered(true);
  nodes.enableControls();
}

}  // namespace qm::store
