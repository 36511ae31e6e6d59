#pragma once

#include <string>
#include <vector>

namespace qm::browse {

// One table of the data browser: its item name (the dataset name without "DataSet"), tab
// caption, the column that stretches and the columns shown, in order.
struct BrowserTable {
  std::string item;
  std::string caption;
  std::string expandFieldName;
  std::vector<std::string> columns;
  bool hidden = false;  // set up like the others, but not offered as a tab

  std::string dataSetName() const { return "DataSet" + item; }
};

// The browser's tables in tab order.
const std::vector<BrowserTable>& browserTables();
const BrowserTable* findBrowserTable(const std::string& item);

// The tables that get filter inputs, in the order their cards are built.
const std::vector<std::string>& filterItems();

}  // namespace qm::browse
