#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../import/import_test_support.h"
#include "common/test_store.h"
#include "rules/data_set_validation_result.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "structure/data_set_node_def.h"
#include "structure/node_structure_validator.h"
#include "structure/structure_xml.h"

namespace qm::structure::testing {

namespace fs = std::filesystem;
using ::qm::testing::Store;

// A fixture tree imported through the real import into a store, a container on it (the
// validator loads the tables it walks), and a structure definition to validate it against.
class ImportedTree {
 public:
  ImportedTree(const std::string& fixture, Store store = Store::Sqlite)
      : dir_(import::testing::scratchDir("structure-" + fixture)),
        store_(store, dir_ / "store", "qm_structure_" + std::to_string(::getpid())) {
    fs::copy(fs::path(QM_FIXTURES_DIR) / "structure" / fixture, dir_ / "tree", fs::copy_options::recursive);
    import::ImportResult imported =
        import::testing::runImport(store_.db(), import::testing::settingsFor(dir_ / "tree", store_.name(), 1), false);
    EXPECT_TRUE(imported.success) << imported.errorMsg;
    codeData_ = std::make_unique<store::CodeDbData>(store_.db(), store::SnapshotProjectInfo{store_.name(), {"php"}, ""});
  }

  // Loads a structure.xml of the fixtures folder.
  void loadDefinition(const std::string& fileName) {
    const std::string error =
        loadStructureFile((fs::path(QM_FIXTURES_DIR) / "structure" / fileName).string(), nodeDef, nodeParam);
    ASSERT_EQ(error, "");
  }

  NodeStructureValidator validator() {
    return NodeStructureValidator(*codeData_, codeData_->dataSetNode(), nodeDef, nodeParam, nodeValue,
                                  codeData_->dataSetDpc(), results);
  }

  store::CodeDbData& codeData() { return *codeData_; }
  store::DataSetNode& nodes() { return codeData_->dataSetNode(); }

  DataSetNodeDef nodeDef;
  DataSetNodeParam nodeParam;
  DataSetNodeValue nodeValue;
  rules::DataSetValidationResult results;

 private:
  fs::path dir_;
  ::qm::testing::TestStore store_;
  std::unique_ptr<store::CodeDbData> codeData_;
};

// Every result as "rule file_name:line:char [node_type 'name' node def_id] msg", in the order
// they were written.
inline std::vector<std::string> resultLines(rules::DataSetValidationResult& results) {
  std::vector<std::string> lines;
  results.setFiltered(false);
  results.setIndexFieldNames("");
  for (results.first(); !results.eof(); results.next()) {
    auto f = [&](const char* name) { return results.fieldByName(name).asString(); };
    lines.push_back(f("group_name") + "/" + f("rule_name") + " " + f("file_name") + ":" + f("line_nr") + ":" +
                    f("char_nr") + " [" + f("node_type") + " '" + f("name") + "' def " + f("node_def_id") +
                    " file " + f("file_id") + "] " + f("msg"));
  }
  return lines;
}

}  // namespace qm::structure::testing
