#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::db {
class DataBase;
}

namespace qm::store {

class CodeDbData;
class DataSetBase;

// A table to read and the columns to read of it; no columns means every column.
struct DataSetColumns {
  std::string dataSetName;
  std::vector<std::string> columns;
};

// Fills a chosen set of the container's datasets from the store in one go, reporting each
// dataset as it goes. A table missing from the database clears the container's isValid.
class CodeDataLoader {
 public:
  explicit CodeDataLoader(CodeDbData& codeData) : codeData_(codeData) {}

  std::function<void(int dataSetCount)> onStart;
  // 1-based number and the name without "DataSet" ("File", "Class" ...).
  std::function<void(int dataSetNr, const std::string& dataSetName)> onProgress;
  std::function<void(bool isSuccess)> onComplete;

  void execute(const std::vector<std::string>& dataSetNames);
  // The same with only the listed columns of each table (CodeDbData::loadColumns); the node
  // tree is always read whole.
  void executeColumns(const std::vector<DataSetColumns>& dataSets);

  // With more than one, executeColumns reads the tables on that many threads, each through a
  // connection of its own (the rows of every table are the same either way); progress is
  // then reported as tables complete, on the calling thread.
  int connectionCount = 1;

  // Reads the node tree: hidden directories and files of other extensions are left out,
  // the working columns are set, the top two levels are visible and the first unfolded.
  void loadNodeTree();

 private:
  void loadNodeTree(db::DataBase& from);
  void loadTable(const DataSetColumns& wanted, db::DataBase& from);
  void loadInParallel(const std::vector<const DataSetColumns*>& dataSets, int connections);

  CodeDbData& codeData_;
};

}  // namespace qm::store
