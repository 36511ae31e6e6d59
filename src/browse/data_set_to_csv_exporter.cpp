/*
 * Builds the CSV text in memory: configured names are resolved to column indexes once, then the
 * title line and each row of the view are appended in that column order.
 */
#include "browse/data_set_to_csv_exporter.h"

#include "support/text.h"

namespace qm::browse {

void DataSetExportConfig::addField(std::string fieldName, std::string columnTitle) {
  fields_.push_back({std::move(fieldName), std::move(columnTitle)});
}

std::string DataSetToCsvExporter::execute(const DataSetExportConfig& config,
                                          const MemTable& dataSet) {
  std::vector<int> columns;
  for (const DataSetExportConfigField& f : config.fields()) {
    const int index = dataSet.fieldIndex(f.name);
    if (index < 0) throw CsvExportError("Field " + f.name + "not found in dataset");
    columns.push_back(index);
  }
  std::string out;
  for (size_t i = 0; i < config.fields().size(); ++i) {
    if (i > 0) out += kSeparator;
    out += text::csvField(config.fields()[i].columnTitle);
  }
  // An inactive table still yields its title line.
  if (!dataSet.active()) return out;
  const int rows = dataSet.recordCount();
  for (int position = 0; position < rows; ++position) {
    // Positions count within the view, so each is mapped to its stored row before values are read.
    const RowId row = dataSet.rowAt(position);
    out += "\r\n";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += kSeparator;
      out += text::csvField(dataSet.stringAt(row, columns[i]));
    }
  }
  return out;
}

}  // namespace qm::browse
