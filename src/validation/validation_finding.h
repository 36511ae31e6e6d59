#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::validation {

// One validation result as the reports show it: a code rule finding or a structure finding,
// with the marks the run adds afterwards (ignored, file changed or gone).
struct ValidationFinding {
  std::string fileName;  // relative to the project root, as the result table holds it
  std::string groupName;
  std::string ruleName;
  std::string msg;
  int lineNr = 0;
  int charNr = 0;
  bool isIgnored = false;
  std::string fileStatus = "ok";  // "ok", "changed" or "not found"
  std::string nodeType;           // structure results: the node's type ("dir" for a folder)
  std::int64_t fileId = 0;

  bool isFileOutOfSync() const { return fileStatus != "ok"; }
};

// The order every report shows: file name in byte order, then line, column, set and rule
// (and the message, so equal positions never depend on the order the checks ran in).
bool findingLess(const ValidationFinding& a, const ValidationFinding& b);
void sortFindings(std::vector<ValidationFinding>& findings);

}  // namespace qm::validation
