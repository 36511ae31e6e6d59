#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "support/mem_table.h"

namespace qm::browse {

struct DataSetExportConfigField {
  std::string name;         // column of the table
  std::string columnTitle;  // header text
};

// The columns of an export, in order.
class DataSetExportConfig {
 public:
  void addField(std::string fieldName, std::string columnTitle);
  const std::vector<DataSetExportConfigField>& fields() const { return fields_; }

 private:
  std::vector<DataSetExportConfigField> fields_;
};

// A configured field the table does not have.
class CsvExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the rows of a table's current view (its filter and order) as CSV text: titles and
// values separated by ";", lines by CR LF, no line end after the last row. A value or title
// holding ";", a double quote, CR or LF is put in double quotes with its quotes doubled, so
// every row reads back as one record.
class DataSetToCsvExporter {
 public:
  static constexpr char kSeparator = ';';

  // Throws CsvExportError "Field <name>not found in dataset" before writing anything. The
  // table's cursor is not moved.
  static std::string execute(const DataSetExportConfig& config, const MemTable& dataSet);
};

}  // namespace qm::browse
