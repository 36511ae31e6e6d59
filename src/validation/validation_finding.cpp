/*
 * Gives findings one fixed order by comparing six fields in turn, so the file name decides first
 * and the message last.
 */
#include "validation/validation_finding.h"

#include <algorithm>
#include <tuple>

namespace qm::validation {

bool findingLess(const ValidationFinding& a, const ValidationFinding& b) {
  // std::string compares as unsigned bytes through char_traits<char>::compare.
  return std::tie(a.fileName, a.lineNr, a.charNr, a.groupName, a.ruleName, a.msg) <
         std::tie(b.fileName, b.lineNr, b.charNr, b.groupName, b.ruleName, b.msg);
}

// Findings equal in all six fields keep their incoming order.
void sortFindings(std::vector<ValidationFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), findingLess);
}

}  // namespace qm::validation
