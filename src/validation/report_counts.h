#pragma once

#include <string>
#include <vector>

#include "validation/report_writer.h"

namespace qm::validation {

// The figures of a report's summary: results shown, distinct files among them, and ignored
// results (shown and marked, or left out).
struct ReportCounts {
  int results = 0;
  int files = 0;
  int ignored = 0;
};

ReportCounts countFindings(const std::vector<ValidationFinding>& findings, const ReportContext& context);

// "3 results in 2 files, 1 ignored" (singular forms for 1).
std::string summaryLine(const ReportCounts& counts);

// The words a report adds to a result whose file no longer matches the snapshot:
// " (file changed)", " (file not found)", "" for a file that is as imported.
std::string fileStatusSuffix(const ValidationFinding& finding);

}  // namespace qm::validation
